#include "editor/database/EditorWindows.h"

#include <algorithm>

#include "editor/database/EditorTools.h"
#include "gameui/ListWidgets.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIString.h"
#include "uikit/UIVtList.h"

namespace {
int DisplayWidth() { return Kit().display ? Kit().display->columns : 1024; }
int DisplayHeight() { return Kit().display ? Kit().display->lines : 768; }
int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }

template <class W>
W* RootOf(UI_WINDOW_OBJECT* object)
{
    for (UI_WINDOW_OBJECT* o = object; o; o = o->parent)
        if (auto* w = dynamic_cast<W*>(o)) return w;
    return nullptr;
}

EntryLayout MakeFuelTable()
{
    EntryLayout t;
    t.caption = "Fuel Storage Edit";
    t.titleBar = true;
    EntryFieldSpec type{EntryItem::OneChoice, "Fuel Type", 17, 3, 17, 4, 32, 16};
    EntryFieldSpec capacity{EntryItem::Big, "Capacity", 0, 1, 17, 1, 10, 1, "0..2000000"};
    EntryFieldSpec version{EntryItem::Big, "Version Number", 73, 0, 91, 0, 8, 1, "0..4000000"};
    EntryFieldSpec neighbour{EntryItem::Neighbour};
    t.items = {type, capacity, version, neighbour, neighbour};
    t.displayOrder = {1, 0, 2};
    t.buttonColumns[0] = 1;
    t.buttonColumns[1] = 17;
    t.buttonColumns[2] = 37;
    t.buttonColumns[3] = 55;
    return t;
}
}  // namespace

const EntryLayout& DBFuelWindow::Table()
{
    static const EntryLayout table = MakeFuelTable();
    return table;
}

DBFuelWindow::DBFuelWindow(std::unique_ptr<DialogSpec> spec, Hook reopen, std::function<void()> discard)
    : DBEntryWindow(std::move(spec), Table(), std::move(reopen), std::move(discard))
{
}

DBFuelWindow* DBFuelWindow::Create(std::unique_ptr<DialogSpec> spec, Hook reopen, std::function<void()> discard)
{
    if (!Accepts(spec, Table(), discard)) return nullptr;
    return new DBFuelWindow(std::move(spec), std::move(reopen), std::move(discard));
}

DBAnnexElementSelectWindow::DBAnnexElementSelectWindow(std::unique_ptr<DialogSpec> spec, const std::string& caption)
    : UIW_WINDOW(0, 0, DisplayWidth(), DisplayHeight(), 4, 0xC0), m_spec(std::move(spec)),
      m_caption(caption.substr(0, kCaptionSize - 1))
{
    statusFlags |= WOS_GRAPHICS;
    relativeRegion = {0, 0, DisplayWidth() - 1, DisplayHeight() - 1};
    m_spec->cursor = 0;
    m_list = new ScanList(1, 32);
    m_list->relativeRegion = {1, 1, 64, 32};
    m_list->statusFlags &= ~WOS_GRAPHICS;
    m_list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, 0x224));
    const std::size_t listIndex = m_spec->lists.empty() ? 0 : 0;
    if (!m_spec->lists.empty()) {
        for (const dialog_list_member& m : m_spec->lists[listIndex]) {
            auto* entry = new EntryButton(PickOneEntry, BTF_NO_3D | BTF_RADIO_BUTTON, 63, m.text, m.id, 0);
            m_list->AddObject(entry);
        }
    }
    m_ok = new UIW_BUTTON(3, 34, 12, "&Ok", BTF_AUTO_SIZE, 1, Handler, 0);
    m_cancel = new UIW_BUTTON(18, 34, 12, "&Cancel", BTF_AUTO_SIZE, 1, Handler, 1);
    AddObject(m_list);
    AddObject(m_ok);
    AddObject(m_cancel);
}

int DBAnnexElementSelectWindow::Handler(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    auto* window = RootOf<DBAnnexElementSelectWindow>(object);
    if (!button || !window || code != 1002) return code;
    if (button->value == 0) window->m_commit = true;
    PostCloseOf(window);
    return code;
}

DBAnnexElementSelectWindow::~DBAnnexElementSelectWindow()
{
    if (m_commit && !m_spec->lists.empty()) {
        m_spec->cursor = 0;
        DialogList& members = m_spec->lists[0];
        for (UI_WINDOW_OBJECT* o = m_list->First(); o; o = UIW_WINDOW::Next(o)) {
            auto* entry = dynamic_cast<EntryButton*>(o);
            if (!entry) continue;
            const auto low = static_cast<std::uint16_t>(entry->Value());
            const auto member = std::find_if(members.begin(), members.end(),
                                             [low](const dialog_list_member& m) { return static_cast<std::uint16_t>(m.id) == low; });
            if (member != members.end()) member->state = (entry->statusFlags & WOS_SELECTED) ? 1 : 0;
        }
        if (m_spec->ok) m_spec->ok(*m_spec);
    }
    FreeDialogSpec(std::move(m_spec));
}

AddCountryWindow::AddCountryWindow()
    : UIW_WINDOW(DisplayWidth() / 4, DisplayHeight() / 4, 50 * CellWidth(), 4 * CellHeight(), 4, 0xC0)
{
    statusFlags |= WOS_GRAPHICS;
    relativeRegion = {DisplayWidth() / 4, DisplayHeight() / 4, DisplayWidth() / 4 + 50 * CellWidth() - 1,
                      DisplayHeight() / 4 + 4 * CellHeight() - 1};
    m_name = new UIW_STRING(17, 0, 32, "New Country", 32, 0, 0x804);
    m_ok = new UIW_BUTTON(1, 2, 14, "&Ok", BTF_AUTO_SIZE, 1, Handler, kOk);
    m_cancel = new UIW_BUTTON(17, 2, 14, "&Cancel", BTF_AUTO_SIZE, 1, Handler, kCancel);
    AddObject(new UIW_TITLE("Add Country", 1));
    AddObject(new UIW_PROMPT(1, 0, "Country Name", 0));
    AddObject(m_name);
    AddObject(m_ok);
    AddObject(m_cancel);
}

int AddCountryWindow::Handler(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    auto* window = RootOf<AddCountryWindow>(object);
    if (!button || !window || code != 1002) return code;
    // Only &Ok adds: a window closed any other way asked for nothing.
    window->m_confirm = button->value == kOk;
    PostCloseOf(window);
    return code;
}

AddCountryWindow::~AddCountryWindow()
{
    if (m_confirm) AddCountry(std::string(m_name->Text()).substr(0, 31));
}
