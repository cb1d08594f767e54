/*
 * Supplies the rows, lists and base window that the pick windows are made of. MakeRowList creates
 * a list with its scroll bar, AddListRow fills it with DataButtons that carry the caller's value,
 * RowData reads that value back, and RelayoutList shows the rows after they change. ScanList sorts
 * its entries by text, and its keyboard jump depends on that order. ListPickWindow turns Esc into
 * Cancel and closes through the event queue.
 */
#include "gameui/ListWidgets.h"

#include <algorithm>
#include <cctype>

#include "gameui/InterfaceSetup.h"
#include "uikit/RedrawNow.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"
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
    // Check boxes and radio buttons are left out because they keep their own marks. For the rest,
    // the siblings lose theirs before the base class handles the event, so its handling already
    // finds this button as the one marked.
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

// Skips entries whose initial is below the key, which works because ByText keeps them in ascending
// order. With "Alpha", "Bravo" and "Delta", the key c becomes C, the walk stops at "Delta", and
// the unequal initial gives null. An entry without text counts as 0 and is passed over.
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
        // A letter or digit that no entry starts with is used up here and does not reach the base
        // list.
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

UIW_VT_LIST* MakeRowList(int left, int top, int width, int height)
{
    auto* list = new UIW_VT_LIST(left, top, width, height, nullptr, WNF_NO_WRAP, 0);
    list->wholeRows = true;
    // The region's edges are inclusive: left 10 and width 100 give a right edge of 109.
    list->relativeRegion = {left, top, left + width - 1, top + height - 1};
    list->statusFlags |= WOS_GRAPHICS;
    list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT));
    return list;
}

DataButton* AddListRow(UIW_VT_LIST& list, UI_CALLBACK callback, const std::string& text, std::uintptr_t data, int code)
{
    auto* b = new DataButton(callback, BTF_NO_TOGGLE | BTF_NO_3D, 0, text.c_str(), reinterpret_cast<void*>(data), code);
    b->objectFlags &= ~WOF_JUSTIFY_CENTER;
    list.AddObject(b);
    return b;
}

// A row that was added with the value 0 can't be told from something that is no row, so callers
// need nonzero values where that matters.
std::uintptr_t RowData(const UI_WINDOW_OBJECT* row)
{
    const auto* b = dynamic_cast<const DataButton*>(row);
    return b ? reinterpret_cast<std::uintptr_t>(b->data) : 0;
}

void RelayoutList(UIW_VT_LIST& list)
{
    if (!list.screenId) return;
    list.statusFlags |= WOS_REDISPLAY;
    list.Request(6, nullptr, 0);
    UI_EVENT redisplay(UIEventCode::Redisplay);
    list.HandleEvent(redisplay);
    RedrawNow(&list);
}

int ListPickWindow::HandleEvent(UI_EVENT& event)
{
    constexpr int kEsc = 283;
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kEsc) {
        Cancel();
        return 0;
    }
    return UIW_WINDOW::HandleEvent(event);
}

void ListPickWindow::Close()
{
    // The flag goes up before anything is posted, so a repeated request queues no second close
    // event.
    if (m_closing) return;
    m_closing = true;
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows || !Kit().eventManager) return;
    windows->AddWindow(this);  // to the front, where the close applies
    UI_EVENT close(UIEventCode::CloseFront);
    close.data = this;
    Kit().eventManager->Put(close, kQueueTail);
}
