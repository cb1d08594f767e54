/*
 * Lays out the database editor's windows and collects what the user picks in them. The select and
 * export windows turn the list members of a spec into buttons. A handler or key records whether
 * the choice was accepted and posts a close; the destructor then reads the rows back into the
 * spec, calls its store-back and frees it. The country window follows the same order with a text
 * field and AddCountry, while the fuel window supplies a field table to its base class.
 */
#include "editor/database/EditorWindows.h"

#include <algorithm>

#include "editor/database/EditorTools.h"
#include "gameui/ListWidgets.h"
#include "uikit/UIDataField.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIString.h"
#include "uikit/UIStrings.h"
#include "uikit/UIVtList.h"

namespace {
int DisplayWidth() { return Kit().display ? Kit().display->columns : 1024; }
int DisplayHeight() { return Kit().display ? Kit().display->lines : 768; }
int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }

template <class W>
W* RootOf(UI_WINDOW_OBJECT* object)
{
    // Starts at the object itself and climbs the parents, so a button handler finds its window
    // however deep the button sits; null when the object is in no such window.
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
    // EditFuelStorageEntry adds its items in this same order, so the two have to change together.
    // displayOrder refers to these positions: 1, 0, 2 means capacity, fuel type, version; the
    // neighbour items aren't listed in it.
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
    // The check needs spec and discard while they are still whole; both are moved from in the next
    // statement.
    if (!Accepts(spec, Table(), discard)) return nullptr;
    return new DBFuelWindow(std::move(spec), std::move(reopen), std::move(discard));
}

DBAnnexElementSelectWindow::DBAnnexElementSelectWindow(std::unique_ptr<DialogSpec> spec, const std::string& caption)
    : UIW_WINDOW(0, 0, DisplayWidth(), DisplayHeight(), 4, 0xC0), m_spec(std::move(spec)),
      m_caption(caption.substr(0, kCaptionSize - 1))
{
    // The window's region is in pixels, hence WOS_GRAPHICS; the list clears the flag below because
    // its region is given in cells.
    statusFlags |= WOS_GRAPHICS;
    relativeRegion = {0, 0, DisplayWidth() - 1, DisplayHeight() - 1};
    m_spec->cursor = 0;
    // 32 rows of list and the buttons two rows under it; a screen with fewer rows keeps the buttons
    // on it and shortens the list.
    const int rows = DisplayHeight() / CellHeight();
    // At 48 rows the list gets 32 and the buttons stay on row 34. At 25 rows the list gets 21 and
    // the buttons move to row 23. The lower bound of 4 keeps some list on a tiny display, with the
    // buttons on row 6.
    const int listRows = std::clamp(rows - 4, 4, 32), buttonRow = std::min(34, std::max(listRows + 2, rows - 2));
    m_list = new ScanList(1, listRows);
    m_list->relativeRegion = {1, 1, 64, listRows};
    m_list->statusFlags &= ~WOS_GRAPHICS;
    m_list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, 0x224));
    if (!m_spec->lists.empty()) {
        for (const dialog_list_member& m : m_spec->lists[0]) {
            auto* entry = new EntryButton(RowPicked, BTF_NO_3D | BTF_RADIO_BUTTON | BTF_DOUBLE_CLICK, 63, m.text, m.id, 0);
            m_list->AddObject(entry);
        }
    }
    m_ok = new UIW_BUTTON(3, buttonRow, 12, "&Ok", BTF_AUTO_SIZE, 1, Handler, 0);
    m_cancel = new UIW_BUTTON(18, buttonRow, 12, "&Cancel", BTF_AUTO_SIZE, 1, Handler, 1);
    AddObject(m_list);
    AddObject(m_ok);
    AddObject(m_cancel);
}

int DBAnnexElementSelectWindow::Handler(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    auto* window = RootOf<DBAnnexElementSelectWindow>(object);
    if (!button || !window || code != 1002) return code;
    window->Close(button->value == 0);
    return code;
}

// Both codes pick the row, and 1012 is passed on as 1002 so that it selects in the same way; it
// then also closes the window with a commit, as if &Ok had been pressed.
int DBAnnexElementSelectWindow::RowPicked(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code)
{
    if (code != 1002 && code != 1012) return code;
    PickOneEntry(object, event, 1002);
    if (code == 1012)
        if (auto* window = RootOf<DBAnnexElementSelectWindow>(object)) window->Close(true);
    return code;
}

// The first call decides: after a cancel, a later call with commit true changes nothing. The
// store-back itself waits for the destructor.
void DBAnnexElementSelectWindow::Close(bool commit)
{
    if (m_closing) return;  // one close event: a second would close the window under it
    m_closing = true;
    m_commit = commit;
    PostCloseOf(this);
}

int DBAnnexElementSelectWindow::HandleEvent(UI_EVENT& event)
{
    constexpr std::int32_t kEsc = 0x011B, kEnter = 0x1C0D;
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kEsc) {
        Close(false);
        return static_cast<int>(event.type);
    }
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kEnter && Current() == m_list) {
        // The row the list stands on is the one taken (on a button Enter presses the button).
        if (auto* row = dynamic_cast<EntryButton*>(m_list->Current())) {
            UI_EVENT pick(UIEventCode::Select);
            PickOneEntry(row, pick, 1002);
        }
        Close(true);
        return static_cast<int>(event.type);
    }
    return UIW_WINDOW::HandleEvent(event);
}

// The store-back runs in this body, before the base destructor, while the rows still exist. Each
// row's selected flag goes to the member with the same low 16 bits of id, so the callback gets the
// full list and finds the choice in the states. Without a commit both steps are skipped; the spec
// is freed either way, after the callback has used it.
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
    // The region's edges are inclusive, hence the -1: at 1024 by 768 with 8 by 16 cells the window
    // covers x 256 to 655 and y 192 to 255.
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
    // The text is read before the base destructor runs, while the name field still exists. The cut
    // to 31 characters matches the one in AddCountry, which reports a name already in use.
    if (m_confirm) AddCountry(std::string(m_name->Text()).substr(0, 31));
}

namespace {
int EntryByText(UI_ELEMENT* a, UI_ELEMENT* b)
{
    return ui_stricmp(static_cast<UIW_BUTTON*>(a)->GetText(), static_cast<UIW_BUTTON*>(b)->GetText());
}

std::uint32_t CountSelected(UIW_VT_LIST* list)
{
    std::uint32_t n = 0;
    for (UI_WINDOW_OBJECT* o = list->First(); o; o = UIW_WINDOW::Next(o))
        if (dynamic_cast<EntryButton*>(o) && (o->statusFlags & WOS_SELECTED)) ++n;
    return n;
}
}  // namespace

MakeAnnexesWindow::MakeAnnexesWindow(std::unique_ptr<DialogSpec> spec)
    : UIW_WINDOW(0, 0, DisplayWidth(), DisplayHeight(), 4, 0xC0), m_spec(std::move(spec))
{
    statusFlags |= WOS_GRAPHICS;
    relativeRegion = {0, 0, DisplayWidth() - 1, DisplayHeight() - 1};
    static const char* const prompts[kLists] = {"Ship Count", "Sub Count", "Plane Count", "Facility Count", "Installation Count"};
    static const char* const buttons[kLists] = {"&Ships", "S&ubs", "&Planes", "&Facilities", "&Installations"};
    for (int k = 0; k < kLists; ++k) {
        auto* list = new UIW_VT_LIST(1, 1, 48, 32, EntryByText, WNF_NO_WRAP | WNF_SELECT_MULTIPLE, 0);
        list->relativeRegion = {1, 1, 48, 32};
        list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, 0x224));
        if (static_cast<std::size_t>(k) < m_spec->lists.size())
            for (const dialog_list_member& m : m_spec->lists[static_cast<std::size_t>(k)]) {
                auto* entry = new EntryButton(Handler, BTF_NO_3D | BTF_CHECK_BOX, 47, m.text, m.id, kEntry);
                if (m.Selected()) entry->statusFlags |= WOS_SELECTED;
                list->AddObject(entry);
            }
        m_lists[k] = list;
        std::uint32_t count = CountSelected(list);
        m_counts[k] = new UIW_UNSIGNED(93, 1 + 2 * k, 8, &count, "0..65535", 0x404);
        // The value encodes the list: kShips + 2 shows list 2, the planes. These buttons go in
        // first, so &Ok lands at index kLists and &Cancel right after it, which the AddObject
        // calls below depend on.
        m_buttons.push_back(new UIW_BUTTON(55, 1 + 2 * k, 16, buttons[k], BTF_AUTO_SIZE, 1, Handler, kShips + k));
    }
    m_buttons.push_back(new UIW_BUTTON(19, 34, 16, "&Ok", BTF_AUTO_SIZE, 1, Handler, kOk));
    m_buttons.push_back(new UIW_BUTTON(55, 34, 16, "&Cancel", BTF_AUTO_SIZE, 1, Handler, kCancel));
    AddObject(new UIW_TITLE("Select Annex Entries", 5));
    // Just one list is a child of the window at a time; the others wait in m_lists until ShowList
    // swaps them in.
    AddObject(m_lists[0]);
    for (int k = 0; k < kLists; ++k) AddObject(m_buttons[static_cast<std::size_t>(k)]);
    for (int k = 0; k < kLists; ++k) AddObject(new UIW_PROMPT(73, 1 + 2 * k, prompts[k], 0));
    for (int k = 0; k < kLists; ++k) AddObject(m_counts[k]);
    AddObject(m_buttons[kLists]);
    AddObject(m_buttons[kLists + 1]);
}

UIW_BUTTON* MakeAnnexesWindow::Button(int value) const
{
    for (UIW_BUTTON* b : m_buttons)
        if (b->value == value) return b;
    return nullptr;
}

void MakeAnnexesWindow::ShowList(int kind)
{
    if (kind == m_shown || kind < 0 || kind >= kLists) return;
    // The old list is detached but not deleted, so its ticks survive until it is shown again or
    // read by the destructor.
    RemoveObject(m_lists[m_shown]);
    m_shown = kind;
    AddObject(m_lists[kind]);
    // On a window already on screen the new list has missed the start-up events, so it gets
    // Initialize and then Create before the window is redrawn.
    if (screenId) {
        UI_EVENT init(UIEventCode::Initialize), create(UIEventCode::Create), redisplay(UIEventCode::Redisplay);
        m_lists[kind]->HandleEvent(init);
        m_lists[kind]->HandleEvent(create);
        HandleEvent(redisplay);
    }
}

int MakeAnnexesWindow::Act(int value)
{
    if (value >= kShips && value < kShips + kLists) {
        ShowList(value - kShips);
        return 0;
    }
    switch (value) {
    case kOk: m_confirm = true; PostCloseOf(this); return value;
    case kCancel: m_confirm = false; PostCloseOf(this); return value;
    case kEntry: {
        std::uint32_t n = CountSelected(m_lists[m_shown]);
        m_counts[m_shown]->SetValue(&n);
        return 0;
    }
    default: return value;
    }
}

int MakeAnnexesWindow::Handler(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code)
{
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    auto* window = RootOf<MakeAnnexesWindow>(object);
    if (!button || !window || (code != 1002 && code != 1012)) return code;
    // Toggling comes before Act, whose count reads the new state; 1012 is passed as 1002 so that
    // it toggles too.
    if (button->value == kEntry) ToggleEntry(button, event, code == 1012 ? 1002 : code);
    return window->Act(button->value);
}

MakeAnnexesWindow::~MakeAnnexesWindow()
{
    // Detaches the shown list so that no list is left as a child of the window; m_lists then owns
    // them all, and the loop at the end deletes each exactly once.
    RemoveObject(m_lists[m_shown]);
    // Only &Ok hands the choice over: a window closed any other way chose nothing.
    if (m_confirm) {
        m_spec->cursor = 0;
        for (int k = 0; k < kLists && static_cast<std::size_t>(k) < m_spec->lists.size(); ++k) {
            DialogList& members = m_spec->lists[static_cast<std::size_t>(k)];
            // Unlike the select window, this one rebuilds the list from the ticked rows alone:
            // with 3 of 200 ticked, the store-back sees 3 members. With none ticked it still runs,
            // on empty lists.
            members.clear();
            for (UI_WINDOW_OBJECT* o = m_lists[k]->First(); o; o = UIW_WINDOW::Next(o)) {
                auto* entry = dynamic_cast<EntryButton*>(o);
                if (!entry || !(entry->statusFlags & WOS_SELECTED)) continue;
                dialog_list_member m;
                m.id = entry->Value();
                m.state = 1;
                members.push_back(std::move(m));
            }
        }
        if (m_spec->ok) m_spec->ok(*m_spec);
    }
    FreeDialogSpec(std::move(m_spec));
    for (UIW_VT_LIST* list : m_lists) delete list;
}
