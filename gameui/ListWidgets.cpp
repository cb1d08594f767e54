#include "gameui/ListWidgets.h"

#include <algorithm>
#include <cctype>

#include "uikit/RedrawNow.h"
#include "uikit/UIStrings.h"

namespace {
int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }

int ByText(UI_ELEMENT* a, UI_ELEMENT* b)
{
    return ui_stricmp(static_cast<UIW_BUTTON*>(a)->GetText(), static_cast<UIW_BUTTON*>(b)->GetText());
}

int Initial(const UI_WINDOW_OBJECT* o)
{
    const auto* b = dynamic_cast<const UIW_BUTTON*>(o);
    const char* text = b ? b->GetText() : nullptr;
    return text && *text ? std::toupper(static_cast<unsigned char>(*text)) : 0;
}

}  // namespace

DataButton::DataButton(UI_CALLBACK callback, std::uint16_t buttonFlags, int left, const char* text, void* data_, int value)
    : UIW_BUTTON(left, 0, 0, text, buttonFlags, WOF_JUSTIFY_CENTER, callback, value), data(data_)
{
}

int DataButton::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(2, event);
    const bool marks = !(buttonFlags & (BTF_CHECK_BOX | BTF_RADIO_BUTTON)) && (code == -204 || code == 1002 || code == 1005);
    if (marks && parent) {
        for (UI_WINDOW_OBJECT* o = parent->First(); o; o = UIW_WINDOW::Next(o)) {
            if (o == this || !dynamic_cast<UIW_BUTTON*>(o) || !(o->statusFlags & (WOS_SELECTED | WOS_CURRENT))) continue;
            o->statusFlags &= ~(WOS_SELECTED | WOS_CURRENT);
            RedrawNow(o);
        }
        statusFlags |= WOS_CURRENT;
    }
    return UIW_BUTTON::HandleEvent(event);
}

ScanList::ScanList(int top, int height)
    : UIW_VT_LIST(3 * CellWidth(), top, kWidth, height, ByText, WNF_NO_WRAP, 0)
{
}

UI_WINDOW_OBJECT* ScanList::EntryFor(int key) const
{
    key = std::toupper(key);
    UI_WINDOW_OBJECT* o = First();
    while (o && Initial(o) < key) o = Next(o);
    return o && Initial(o) == key ? o : nullptr;
}

int ScanList::HandleEvent(UI_EVENT& event)
{
    if (event.type == UIEventCode::Keyboard && !(event.key.shiftState & (0x4 | 0x8)) && std::isalnum(event.key.value & 0xFF)) {
        UI_WINDOW_OBJECT* entry = EntryFor(event.key.value & 0xFF);
        if (!entry) return 10;
        UI_EVENT make(UIEventCode::AddObject);
        make.data = entry;
        UIW_VT_LIST::HandleEvent(make);
        UI_EVENT select(UIEventCode::Select);
        entry->HandleEvent(select);
        return 1002;
    }
    return UIW_VT_LIST::HandleEvent(event);
}
