/*
 * Builds a display-sized edit window from a dialog spec and a layout table, and puts the edited
 * values back into the spec when it is destroyed. Accepts checks that the two agree, because Build
 * and ReadBack index the spec's arrays through its order list without further tests. Clicks on
 * buttons and sub-records reach the static ButtonHandler, which finds the window and calls Act;
 * Act only posts the close. The destructor does the closing work in a fixed order: read back, call
 * the ok or discard hook, free the spec, then open the neighbouring record.
 */
#include "editor/database/EntryWindow.h"

#include <algorithm>

#include "zephlib/Logger.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "uikit/UIDataField.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIDisplay.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIStrings.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
// MakeList compares its flags argument with these words to tell choice lists from sub-record
// lists, so they select behaviour as well as looks.
constexpr std::uint16_t kOneChoiceEntry = BTF_NO_3D | BTF_RADIO_BUTTON;  // 0x140
constexpr std::uint16_t kCheckEntry = BTF_NO_3D | BTF_CHECK_BOX;         // 0xC0
constexpr std::uint16_t kSubRecordEntry = BTF_NO_3D | BTF_DOUBLE_CLICK;  // 0x50
// Code the handlers receive for a double click; 1002 is the one they take as a plain click.
constexpr int kDoubleClick = 1012;

// Ignores case. The casts are unchecked, so a list sorted with this may compare buttons only.
int ByText(UI_ELEMENT* a, UI_ELEMENT* b)
{
    return ui_stricmp(static_cast<UIW_BUTTON*>(a)->GetText(), static_cast<UIW_BUTTON*>(b)->GetText());
}

// Starts with the object itself and climbs its parents. An entry in a list that is not attached to
// a window yields null, and its click is then ignored.
DBEntryWindow* WindowOf(UI_WINDOW_OBJECT* object)
{
    for (UI_WINDOW_OBJECT* o = object; o; o = o->parent)
        if (auto* w = dynamic_cast<DBEntryWindow*>(o)) return w;
    return nullptr;
}

void Redisplay(UI_WINDOW_OBJECT* o)
{
    // Without a screenId the object is not on screen, so changing marks while the window is still
    // being built draws nothing.
    if (!o || !o->screenId) return;
    UI_EVENT redisplay(UIEventCode::Redisplay);
    o->HandleEvent(redisplay);
}

void Log(const std::string& line)
{
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << line << "\n";
}

std::vector<EntryButton*> Entries(UIW_VT_LIST* list)
{
    // A copy of the pointers in list order, so callers can add or remove entries while they walk
    // it. The cast passes over anything that is not an entry, such as a scroll bar.
    std::vector<EntryButton*> out;
    if (!list) return out;
    for (UI_WINDOW_OBJECT* o = list->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<EntryButton*>(o)) out.push_back(b);
    return out;
}

int DisplayWidth() { return Kit().display ? Kit().display->columns : 1024; }
int DisplayHeight() { return Kit().display ? Kit().display->lines : 768; }

std::string Clip(const std::string& text, int maxLength)
{
    // The limit counts one place more than the characters kept: 64 leaves at most 63. A limit of 0
    // or less leaves the text whole.
    return maxLength > 0 && text.size() > static_cast<std::size_t>(maxLength - 1) ? text.substr(0, maxLength - 1) : text;
}
}  // namespace

// Each entry carries two numbers: the value argument is the record id or arc bit that Value()
// gives back, while code becomes the button's value member, which Act uses to tell what was
// clicked.
EntryButton::EntryButton(UI_CALLBACK callback, std::uint16_t buttonFlags, int width, const std::string& text, std::uint32_t value, int code)
    : DataButton(callback, buttonFlags, 0, text.c_str(), reinterpret_cast<void*>(static_cast<std::uintptr_t>(value)), code)
{
    // Both edges belong to the region, so a width of 20 from column 0 ends at 19. A width below 1
    // is raised to a single cell.
    relativeRegion.right = relativeRegion.left + std::max(width, 1) - 1;
    // Record texts, not labels: an '&' in them ("Large Helo & VTOL Aircraft") is shown, not a hot key.
    fontId |= kFontNoHotKey;
}

// Clears every other marked entry of the same list before marking this one. Clicking the chosen
// entry again leaves it chosen, so this handler never empties a choice.
int PickOneEntry(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002 || !object) return code;
    if (auto* list = dynamic_cast<UIW_WINDOW*>(object->parent))
        for (UI_WINDOW_OBJECT* o = list->First(); o; o = UIW_WINDOW::Next(o))
            if (o != object && (o->statusFlags & WOS_SELECTED) && dynamic_cast<EntryButton*>(o)) {
                o->statusFlags &= ~WOS_SELECTED;
                Redisplay(o);
            }
    object->statusFlags |= WOS_SELECTED;
    return code;
}

int ToggleEntry(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code == 1002 && object) object->statusFlags ^= WOS_SELECTED;
    return code;
}

// Climbs to the topmost parent and queues the close behind the waiting events. The window is
// therefore not destroyed while the handler of one of its own buttons is still running.
void PostCloseOf(UI_WINDOW_OBJECT* object)
{
    UI_WINDOW_OBJECT* root = object;
    while (root && root->parent) root = root->parent;
    UI_EVENT close(UIEventCode::CloseFront);
    close.data = root;
    if (UI_EVENT_MANAGER* events = Kit().eventManager) events->Put(close, kQueueTail);
}

// Everything not named here must be a list in the spec, so a new item kind that is not a list
// needs its own case.
bool EntryItemMatches(EntryItem item, DialogItemKind kind)
{
    switch (item) {
    case EntryItem::Unsigned16:
    case EntryItem::Signed16:
    case EntryItem::Neighbour:
    case EntryItem::HiddenNumber: return kind == DialogItemKind::Number;
    case EntryItem::Big: return kind == DialogItemKind::BigNumber;
    case EntryItem::Real: return kind == DialogItemKind::Real;
    case EntryItem::Text: return kind == DialogItemKind::String;
    default: return kind == DialogItemKind::List;
    }
}

DBEntryWindow* DBEntryWindow::Create(std::unique_ptr<DialogSpec> spec, const EntryLayout& layout, Hook reopen, std::function<void()> discard)
{
    if (!Accepts(spec, layout, discard)) return nullptr;
    return new DBEntryWindow(std::move(spec), layout, std::move(reopen), std::move(discard));
}

// The spec comes by reference so that an accepted one stays with the caller. A refused one is
// freed here and discard is called, leaving the caller nothing to clean up; a null spec returns
// false without calling discard.
bool DBEntryWindow::Accepts(std::unique_ptr<DialogSpec>& spec, const EntryLayout& layout, const std::function<void()>& discard)
{
    if (!spec) return false;
    std::string refusal;
    // The sizes are compared first because the loop below uses the table's positions as indices
    // into order.
    if (spec->order.size() != layout.items.size()) {
        refusal = std::to_string(spec->order.size()) + " items for a table of " + std::to_string(layout.items.size());
    } else {
        for (std::size_t i = 0; i < layout.items.size() && refusal.empty(); ++i)
            if (!EntryItemMatches(layout.items[i].kind, spec->order[i].first)) refusal = "item " + std::to_string(i + 1) + " is of another kind";
        // Build takes the previous id from the last item but one and the next id from the last.
        // Testing for two items first keeps the unsigned subtraction from wrapping round.
        if (refusal.empty() && (layout.items.size() < 2 || layout.items[layout.items.size() - 1].kind != EntryItem::Neighbour ||
                                layout.items[layout.items.size() - 2].kind != EntryItem::Neighbour))
            refusal = "the table does not end with the two neighbour ids";
        for (const EntryCategory& c : layout.categories)
            if (c.currentItem >= layout.items.size() || c.annexItem >= layout.items.size()) refusal = "a category names no item";
        for (const EntryPair& p : layout.pairs)
            if (p.currentItem >= layout.items.size() || p.annexItem >= layout.items.size()) refusal = "a pair names no item";
    }
    if (!refusal.empty()) {
        Log(layout.caption + ": dialog data refused: " + refusal);
        FreeDialogSpec(std::move(spec));
        if (discard) discard();
        return false;
    }
    return true;
}

DBEntryWindow::DBEntryWindow(std::unique_ptr<DialogSpec> spec, const EntryLayout& layout, Hook reopen, std::function<void()> discard)
    : UIW_WINDOW(0, 0, DisplayWidth(), DisplayHeight(), 4, 0xC0), m_spec(std::move(spec)), m_layout(layout),
      m_reopen(std::move(reopen)), m_discard(std::move(discard))
{
    statusFlags |= WOS_GRAPHICS;
    relativeRegion = {0, 0, DisplayWidth() - 1, DisplayHeight() - 1};
    Build();
}

// The flags decide how a list behaves: choice entries mark themselves through PickOneEntry or
// ToggleEntry, while sub-record entries report to ButtonHandler under the given code. The list is
// returned unattached, so the caller must add it to the window or delete it.
UIW_VT_LIST* DBEntryWindow::MakeList(std::size_t item, int left, int top, int width, int height, bool scrollBar, std::uint16_t buttonFlags,
                                     int code, bool sorted)
{
    // Check lists take several selections: a single-selection list would clear the others on each tick.
    const std::uint16_t listFlags = buttonFlags == kCheckEntry ? (WNF_NO_WRAP | WNF_SELECT_MULTIPLE) : WNF_NO_WRAP;
    auto* list = new UIW_VT_LIST(left, top, width, height, sorted ? ByText : nullptr, listFlags, 0);
    // The tables give heights in cells, which hold a row and a sliver of the next.
    list->wholeRows = true;
    list->relativeRegion = {left, top, left + width - 1, top + height - 1};
    // Five members in a height of six drop the bar, while seven keep the one asked for. Where a
    // bar stays, the entries are made one cell narrower.
    const bool oneChoice = buttonFlags == kOneChoiceEntry || buttonFlags == kCheckEntry;
    const DialogList& members = m_spec->lists[m_spec->order[item].second];
    // A choice list whose rows all show needs no bar beside them (the bar would cut their texts);
    // lists whose entries come and go keep theirs.
    if (oneChoice && members.size() <= static_cast<std::size_t>(std::max(height, 0))) scrollBar = false;
    if (scrollBar) list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT | WOF_NON_FIELD_REGION));
    // A sorted list takes its entries in its own order: each lands at the tail instead of being
    // searched for (thousands of records per list).
    std::vector<std::pair<std::string, const dialog_list_member*>> inOrder;
    inOrder.reserve(members.size());
    // The builders cut the texts (names to 31 characters, a name with its arcs to 63): shown whole.
    for (const dialog_list_member& m : members) inOrder.emplace_back(Clip(m.text, 64), &m);
    // This order has to match ByText, which compares the same clipped texts. Equal texts keep the
    // order they have in the spec.
    if (sorted)
        std::stable_sort(inOrder.begin(), inOrder.end(),
                         [](const auto& a, const auto& b) { return ui_stricmp(a.first.c_str(), b.first.c_str()) < 0; });
    for (const auto& [text, member] : inOrder) {
        const dialog_list_member& m = *member;
        UI_CALLBACK pick = buttonFlags == kOneChoiceEntry ? PickOneEntry : ToggleEntry;
        auto* entry = new EntryButton(oneChoice ? pick : ButtonHandler, buttonFlags, width - (scrollBar ? 1 : 0), text, m.id, code);
        // For a current list the member's state is the record's arc mask and not a selection, so
        // it goes into arcs and marks nothing.
        if (m_layout.items[item].kind == EntryItem::Current) entry->arcs = m.state;
        else if (oneChoice && m.Selected()) entry->statusFlags |= WOS_SELECTED;
        list->AddObject(entry);
    }
    // A record without entries of a kind opens on an empty list: "NONE" stands only for the last one removed.
    return list;
}

UI_WINDOW_OBJECT* DBEntryWindow::MakeField(std::size_t item)
{
    const EntryFieldSpec& f = m_layout.items[item];
    const std::size_t i = m_spec->order[item].second;
    switch (f.kind) {
    case EntryItem::Unsigned16:
    case EntryItem::Signed16: {
        // The spec keeps both kinds as signed numbers. A stored -1 is shown as 65535 in an
        // unsigned field and as -1 in a signed one; ReadBack turns it round again.
        int value = f.kind == EntryItem::Unsigned16 ? static_cast<std::uint16_t>(m_spec->numbers[i]) : m_spec->numbers[i];
        return new UIW_INTEGER(f.column, f.row, f.width, &value, f.range, 0x804);
    }
    case EntryItem::Big: {
        std::uint32_t value = m_spec->bigNumbers[i];
        return new UIW_UNSIGNED(f.column, f.row, f.width, &value, f.range);
    }
    case EntryItem::Real: {
        double value = m_spec->reals[i];
        return new UIW_REAL(f.column, f.row, &value, f.range, 0x804, f.width);
    }
    case EntryItem::Text:
        return new UIW_STRING(f.column, f.row, f.width, Clip(m_spec->strings[i].text, f.maxLength).c_str(), f.maxLength, 0, 0x804);
    case EntryItem::OneChoice:
        return MakeList(item, f.column, f.row, f.width, f.height, f.scrollBar, kOneChoiceEntry, 0, false);
    case EntryItem::Check: return MakeList(item, f.column, f.row, f.width, f.height, f.scrollBar, kCheckEntry, 0, false);
    case EntryItem::View: {
        UIW_VT_LIST* list = MakeList(item, f.column, f.row, f.width, f.height, f.scrollBar, kCheckEntry, 0, false);
        // Without a callback a click no longer reaches ToggleEntry, and ReadBack does not read
        // this kind, so the spec's marks stay as they came.
        for (EntryButton* e : Entries(list)) e->callback = nullptr;  // the marks show what the record says
        return list;
    }
    // Neighbour ids and hidden numbers get no field. Sub-record and arc lists are also null here,
    // and Build makes them afterwards from the layout's pairs and categories.
    default: return nullptr;
    }
}

void DBEntryWindow::Build()
{
    m_fields.assign(m_layout.items.size(), nullptr);
    m_lists.assign(m_layout.items.size(), nullptr);
    const std::size_t n = m_layout.items.size();
    // Kept in members because Act later zeroes one or both to tell the destructor which record to
    // open next.
    m_previous = static_cast<std::uint16_t>(m_spec->numbers[m_spec->order[n - 2].second]);
    m_next = static_cast<std::uint16_t>(m_spec->numbers[m_spec->order[n - 1].second]);
    m_spec->cursor = 0;
    for (std::size_t item = 0; item < n; ++item, ++m_spec->cursor) {
        m_fields[item] = MakeField(item);
        if (auto* list = dynamic_cast<UIW_VT_LIST*>(m_fields[item])) m_lists[item] = list;
    }
    // Pairs shown at all times stand where their items say; the annex side sorted by text.
    for (const EntryPair& p : m_layout.pairs) {
        const EntryFieldSpec& cf = m_layout.items[p.currentItem];
        const EntryFieldSpec& af = m_layout.items[p.annexItem];
        m_lists[p.currentItem] =
            MakeList(p.currentItem, cf.column, cf.row, cf.width, cf.height, true, kSubRecordEntry, p.currentCode, p.currentSorted);
        m_lists[p.annexItem] = MakeList(p.annexItem, af.column, af.row, af.width, af.height, true, kSubRecordEntry, p.annexCode, true);
        // Being in m_fields as well, both lists are added to the window by the display loop below
        // and go down with it.
        m_fields[p.currentItem] = m_lists[p.currentItem];
        m_fields[p.annexItem] = m_lists[p.annexItem];
    }
    // Sub-record pairs and the arc list stand in the shared area.
    for (const EntryCategory& c : m_layout.categories) {
        // These lists are not entered in m_fields, so the display loop passes them by. Only the
        // shown category's pair is in the window at a time; the destructor deletes them all by
        // hand.
        m_lists[c.currentItem] = MakeList(c.currentItem, m_layout.currentColumn, m_layout.pairRow, m_layout.currentWidth, m_layout.pairHeight,
                                          true, kSubRecordEntry, c.currentCode, true);
        m_lists[c.annexItem] = MakeList(c.annexItem, m_layout.annexColumn, m_layout.pairRow, m_layout.annexWidth, m_layout.pairHeight,
                                        true, kSubRecordEntry, c.annexCode, true);
    }
    const bool arcs = std::any_of(m_layout.categories.begin(), m_layout.categories.end(), [](const EntryCategory& c) { return c.arcs; });
    if (arcs && m_layout.arcItem < n && m_layout.items[m_layout.arcItem].kind == EntryItem::Arcs) {
        UIW_VT_LIST* list = MakeList(m_layout.arcItem, m_layout.arcColumn, m_layout.pairRow, m_layout.arcWidth, m_layout.pairHeight, false,
                                     kCheckEntry, m_layout.arcCode, false);
        // MakeList gave the boxes ToggleEntry, which would change the mark but no record. Through
        // ButtonHandler a click also reaches ArcBoxClicked. The marks start empty because no entry
        // is selected yet.
        for (EntryButton* box : Entries(list)) {
            box->callback = ButtonHandler;
            box->statusFlags &= ~WOS_SELECTED;
        }
        m_lists[m_layout.arcItem] = list;
        m_fields[m_layout.arcItem] = list;
    }

    if (m_layout.titleBar) {
        AddObject(new UIW_BORDER);
        AddObject(new UIW_TITLE(m_layout.caption.c_str(), 5));
    }
    // Changes only the order in which fields join the window. The numbers remain item positions,
    // so the link to the spec is not affected; an empty table means item order.
    std::vector<std::size_t> order = m_layout.displayOrder;
    if (order.empty())
        for (std::size_t item = 0; item < n; ++item) order.push_back(item);
    for (const EntryHeading& h : m_layout.headings) AddObject(new UIW_PROMPT(h.column, h.row, h.text, 0));
    for (std::size_t item : order) {
        // Passes over numbers outside the table and items without a field. The arc list waits
        // until the first category's pair has been added.
        if (item >= n || !m_fields[item] || m_fields[item] == ArcList()) continue;
        const EntryFieldSpec& f = m_layout.items[item];
        if (f.prompt) AddObject(new UIW_PROMPT(f.promptColumn, f.promptRow, f.prompt, 0));
        AddObject(m_fields[item]);
    }
    for (const EntryCategory& c : m_layout.categories) {
        auto* b = new UIW_BUTTON(c.column, m_layout.categoryRow, 16, c.button, BTF_AUTO_SIZE, 1, ButtonHandler, c.buttonCode);
        m_categoryButtons.push_back(b);
        AddObject(b);
    }
    if (!m_layout.categories.empty()) {
        m_shown = 0;
        const EntryCategory& c = m_layout.categories[0];
        AddObject(m_lists[c.currentItem]);
        AddObject(m_lists[c.annexItem]);
        if (ArcList()) AddObject(ArcList());
    }
    const char* texts[4] = {"&Ok", "&Previous", "&Next", "&Cancel"};
    const int values[4] = {kOk, kPrevious, kNext, kCancel};
    for (int k = 0; k < 4; ++k) {
        auto* b = new UIW_BUTTON(m_layout.buttonColumns[k], m_layout.buttonRow, 16, texts[k], BTF_AUTO_SIZE, 1, ButtonHandler, values[k]);
        m_buttons.push_back(b);
        AddObject(b);
    }
}

int DBEntryWindow::HandleEvent(UI_EVENT& event)
{
    // Scan code 01 with character 1B. Esc takes the same path as the Cancel button and is not
    // passed on to the base window.
    constexpr std::int32_t kEsc = 0x011B;
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kEsc) {
        if (UIW_BUTTON* cancel = Button(kCancel)) Act(cancel, 1002);
        return static_cast<int>(event.type);
    }
    return UIW_WINDOW::HandleEvent(event);
}

UIW_VT_LIST* DBEntryWindow::ArcList() const
{
    // Also null when the table has an arc item but no category uses arcs, since Build then makes
    // no list for it; callers have to test the result.
    if (m_layout.categories.empty() || m_layout.arcItem >= m_lists.size() || m_layout.items[m_layout.arcItem].kind != EntryItem::Arcs) return nullptr;
    return m_lists[m_layout.arcItem];
}

UIW_VT_LIST* DBEntryWindow::List(std::size_t item) const { return item < m_lists.size() ? m_lists[item] : nullptr; }

UIW_BUTTON* DBEntryWindow::Button(int value) const
{
    for (UIW_BUTTON* b : m_buttons)
        if (b->value == value) return b;
    return nullptr;
}

UIW_BUTTON* DBEntryWindow::CategoryButton(std::size_t category) const
{
    return category < m_categoryButtons.size() ? m_categoryButtons[category] : nullptr;
}

int DBEntryWindow::ButtonHandler(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    DBEntryWindow* window = WindowOf(object);
    if (!button || !window || (code != 1002 && code != kDoubleClick)) return code;
    UI_EVENT none;
    // The box must flip before Act runs, because ArcBoxClicked reads the new mark to decide
    // whether to set or clear the bit.
    if (button->value == window->m_layout.arcCode && dynamic_cast<EntryButton*>(button)) ToggleEntry(button, none, 1002);
    return window->Act(button, code);
}

// Tells by the code which side of a category was clicked. The first match wins, so codes must
// differ between categories; current is written only on a match.
const EntryCategory* DBEntryWindow::CategoryOfCode(int code, bool& current) const
{
    for (const EntryCategory& c : m_layout.categories) {
        if (c.currentCode == code) return current = true, &c;
        if (c.annexCode == code) return current = false, &c;
    }
    return nullptr;
}

int DBEntryWindow::Act(UIW_BUTTON* button, int code)
{
    // The four closing buttons differ only in m_commit and in which neighbour id survives. Next
    // clears the previous id, Previous clears the next one, and Ok and Cancel clear both. Next on
    // the last record, where m_next is 0, stores the record and opens nothing.
    switch (button->value) {
    case kOk:
        m_commit = true;
        m_previous = m_next = 0;
        PostCloseOf(this);
        return code;
    case kCancel:
        m_previous = m_next = 0;
        PostCloseOf(this);
        return code;
    case kNext:
        m_commit = true;
        m_previous = 0;
        PostCloseOf(this);
        return code;
    case kPrevious:
        m_commit = true;
        m_next = 0;
        PostCloseOf(this);
        return code;
    default: break;
    }
    // Codes below 1001 belong to no category, pair or entry; the placeholder's 0 is one of them.
    if (button->value < 1001) return code;
    for (std::size_t k = 0; k < m_layout.categories.size(); ++k)
        if (m_layout.categories[k].buttonCode == button->value) {
            ShowCategory(k);
            return 0;
        }
    auto* entry = dynamic_cast<EntryButton*>(button);
    if (!entry) return 0;
    if (button->value == m_layout.arcCode) {
        ArcBoxClicked(entry);
        return 0;
    }
    bool current = false;
    if (const EntryPair* p = PairOfCode(button->value, current)) {
        // In a pair shown at all times a plain click already moves the entry, so the double-click
        // code is dropped and does not move another.
        if (code != 1002) return 0;
        const int width = m_layout.items[p->currentItem].width - 1;
        if (current)
            RemoveFrom(m_lists[p->currentItem], entry, width);
        else
            AddTo(m_lists[p->currentItem], entry, p->currentCode, width);
        return 0;
    }
    const EntryCategory* c = CategoryOfCode(button->value, current);
    // Only entries of the category on show may act, as the add and remove steps below work on the
    // lists of m_shown.
    if (!c || m_layout.categories[m_shown].buttonCode != c->buttonCode) return 0;
    if (!current) {
        // On the annex side a plain click does nothing and a double click adds. On the current
        // side a double click removes, and a plain click selects the entry for the arc boxes if
        // the category has arcs.
        if (code == kDoubleClick) AddFromAnnex(entry);
    } else if (code == kDoubleClick) {
        RemoveCurrent(entry);
    } else if (c->arcs) {
        SelectCurrent(entry);
    }
    return 0;
}

void DBEntryWindow::ShowCategory(std::size_t category)
{
    if (category >= m_layout.categories.size()) return;
    const EntryCategory& old = m_layout.categories[m_shown];
    const EntryCategory& now = m_layout.categories[category];
    if (category != m_shown) {
        // The old pair is taken out but not deleted, so its entries and edits are still there when
        // the category is shown again.
        RemoveObject(m_lists[old.currentItem]);
        RemoveObject(m_lists[old.annexItem]);
        m_shown = category;
        AddObject(m_lists[now.currentItem]);
        AddObject(m_lists[now.annexItem]);
        // Lists added to a window already on screen have missed its set-up events, so they get
        // Initialize and Create here before the redraw.
        if (screenId) {
            for (UIW_VT_LIST* l : {m_lists[now.currentItem], m_lists[now.annexItem]}) {
                UI_EVENT init(UIEventCode::Initialize), create(UIEventCode::Create);
                l->HandleEvent(init);
                l->HandleEvent(create);
            }
            Redisplay(this);
        }
    }
    // The selected entry may stand in the list just hidden. Clicking the button of the category
    // already shown also ends up here and drops the selection.
    m_selected = nullptr;
    RefreshArcs();
}

const EntryPair* DBEntryWindow::PairOfCode(int code, bool& current) const
{
    for (const EntryPair& p : m_layout.pairs) {
        if (p.currentCode == code) return current = true, &p;
        if (p.annexCode == code) return current = false, &p;
    }
    return nullptr;
}

// Copies the annex entry's text and id into a new row; the annex row stays where it is. Duplicates
// are not looked for, so adding an entry twice gives two rows.
void DBEntryWindow::AddTo(UIW_VT_LIST* list, EntryButton* annexEntry, int currentCode, int width)
{
    std::vector<EntryButton*> entries = Entries(list);
    // A single row with id 0 is the placeholder, which has to make way for the first real entry.
    if (entries.size() == 1 && entries[0]->Value() == 0) {
        list->RemoveObject(entries[0]);
        delete entries[0];
    }
    list->AddObject(new EntryButton(ButtonHandler, kSubRecordEntry, width, annexEntry->GetText(), annexEntry->Value(), currentCode));
    Redisplay(list);
}

void DBEntryWindow::RemoveFrom(UIW_VT_LIST* list, EntryButton* entry, int width)
{
    // Id 0 alone does not make a placeholder here: the row must also lack a callback, as the one
    // made below does.
    if (entry->Value() == 0 && entry->callback == nullptr) return;  // the placeholder stays
    list->RemoveObject(entry);
    delete m_lastRemoved;  // never the entry whose handler runs now
    // The entry is out of the list but may be the button whose click is being handled, so it is
    // kept alive until the next removal or the destructor. From here on m_lastRemoved owns it.
    m_lastRemoved = entry;
    if (m_selected == entry) m_selected = nullptr;
    // Keeps an emptied list from standing blank. The row gets no callback and code 0, so clicking
    // it does nothing.
    if (Entries(list).empty()) list->AddObject(new EntryButton(nullptr, kSubRecordEntry, width, kPlaceholder, 0, 0));
    Redisplay(list);
}

void DBEntryWindow::AddFromAnnex(EntryButton* annexEntry)
{
    const EntryCategory& c = m_layout.categories[m_shown];
    AddTo(m_lists[c.currentItem], annexEntry, c.currentCode, m_layout.currentWidth - 1);
}

void DBEntryWindow::RemoveCurrent(EntryButton* entry)
{
    RemoveFrom(m_lists[m_layout.categories[m_shown].currentItem], entry, m_layout.currentWidth - 1);
    // RemoveFrom may just have dropped the selected entry; its arcs must then vanish from the
    // boxes.
    RefreshArcs();
}

void DBEntryWindow::SelectCurrent(EntryButton* entry)
{
    m_selected = entry;
    RefreshArcs();
    Redisplay(m_lists[m_layout.categories[m_shown].currentItem]);
}

void DBEntryWindow::ArcBoxClicked(EntryButton* box)
{
    // ToggleEntry has already flipped the box, so with no entry to hold the arc the refresh takes
    // the mark off again.
    if (!m_selected) {
        RefreshArcs();
        return;
    }
    // Each box stands for one bit pattern in the entry's mask. With arcs at 0x05, ticking box 0x02
    // gives 0x07, and clearing box 0x04 after that leaves 0x03.
    const auto bit = static_cast<std::uint8_t>(box->Value());
    if (box->statusFlags & WOS_SELECTED)
        m_selected->arcs |= bit;
    else
        m_selected->arcs &= static_cast<std::uint8_t>(~bit);
}

void DBEntryWindow::RefreshArcs()
{
    UIW_VT_LIST* arcs = ArcList();
    if (!arcs) return;
    for (EntryButton* box : Entries(arcs)) {
        // A box is marked when it shares any bit with the selected entry's mask; without a
        // selection all boxes are cleared.
        const bool on = m_selected && (m_selected->arcs & box->Value());
        if (on)
            box->statusFlags |= WOS_SELECTED;
        else
            box->statusFlags &= ~WOS_SELECTED;
    }
    Redisplay(arcs);
}

// Must run while the fields and lists still exist. Views, annex lists, arc boxes, hidden numbers
// and neighbour ids are not read, so the spec keeps for them what it was opened with.
void DBEntryWindow::ReadBack()
{
    DialogSpec& s = *m_spec;
    s.cursor = 0;
    for (std::size_t item = 0; item < m_layout.items.size(); ++item, ++s.cursor) {
        const std::size_t i = s.order[item].second;
        const EntryFieldSpec& f = m_layout.items[item];
        switch (f.kind) {
        case EntryItem::Unsigned16:
        case EntryItem::Signed16:
            // The low 16 bits are kept and stored as signed, the reverse of MakeField: 65535 goes
            // back as -1 and 40000 as -25536.
            if (auto* field = dynamic_cast<UIW_INTEGER*>(m_fields[item]))
                s.numbers[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(field->AcceptedValue() & 0xFFFF));
            break;
        case EntryItem::Big:
            if (auto* field = dynamic_cast<UIW_UNSIGNED*>(m_fields[item])) s.bigNumbers[i] = field->AcceptedValue();
            break;
        case EntryItem::Real:
            if (auto* field = dynamic_cast<UIW_REAL*>(m_fields[item])) s.reals[i] = field->AcceptedValue();
            break;
        case EntryItem::Text:
            if (auto* field = dynamic_cast<UIW_STRING*>(m_fields[item])) s.strings[i].text = Clip(field->Text(), f.maxLength);
            break;
        case EntryItem::OneChoice:
        case EntryItem::Check: {
            std::vector<EntryButton*> entries = Entries(m_lists[item]);
            DialogList& members = s.lists[i];
            // Rows and members are matched by position. That holds only because choice lists are
            // built unsorted and never gain or lose rows; sorting one would give the marks to the
            // wrong members.
            for (std::size_t k = 0; k < members.size() && k < entries.size(); ++k)
                members[k].state = (entries[k]->statusFlags & WOS_SELECTED) ? 1 : 0;
            break;
        }
        case EntryItem::Current: {
            DialogList& members = s.lists[i];
            // Rebuilt from the rows because entries may have come and gone. Only id and arc mask
            // are filled in, in the order the list shows, and a list emptied by the user gives one
            // member with id 0 from its placeholder.
            members.clear();
            for (EntryButton* e : Entries(m_lists[item])) {
                dialog_list_member m;
                m.id = e->Value();
                m.state = e->arcs;
                members.push_back(std::move(m));
            }
            break;
        }
        default: break;
        }
    }
    s.cursor = 0;
}

DBEntryWindow::~DBEntryWindow()
{
    // The shown pair leaves the window first: every list is destroyed here, once.
    if (!m_layout.categories.empty()) {
        const EntryCategory& c = m_layout.categories[m_shown];
        RemoveObject(m_lists[c.currentItem]);
        RemoveObject(m_lists[c.annexItem]);
    }
    // The pointer is fetched while m_lists is in use and deleted further down, since ReadBack
    // still has to find its lists intact.
    UI_WINDOW_OBJECT* arcList = ArcList();
    if (arcList) RemoveObject(arcList);
    delete m_lastRemoved;
    m_lastRemoved = nullptr;
    // Ok, Previous and Next store the record. Any other way of closing the window calls the
    // discard hook, if there is one.
    if (m_commit) {
        ReadBack();
        if (m_spec->ok) m_spec->ok(*m_spec);
    } else if (m_discard) {
        m_discard();
    }
    // The spec goes only after the ok hook has used it; nothing below reads it.
    FreeDialogSpec(std::move(m_spec));
    // All categories' lists are outside the window by now, shown or not, so the base destructor
    // will not delete them a second time.
    for (const EntryCategory& c : m_layout.categories) {
        delete m_lists[c.currentItem];
        delete m_lists[c.annexItem];
    }
    delete arcList;
    // At most one of the two ids is left after a committing button, and none after Ok. The
    // neighbour opens last, when the ok hook has already run for this record.
    const std::uint16_t neighbour = m_commit ? (m_previous ? m_previous : m_next) : 0;
    if (neighbour && m_reopen) {
        if (UIW_WINDOW* w = m_reopen(neighbour))
            if (UI_WINDOW_MANAGER* windows = Kit().windowManager) windows->AddWindow(w);
    }
}
