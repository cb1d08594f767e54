/*
 * Lets the user edit the classes, units and service years of a country through three nested
 * windows for country, class and unit, all working on copies. A dialog spec carries one list per
 * kind of class, and each list member owns a copy of a class record. Ok only sets a commit flag;
 * each window hands its result on in its destructor, the unit to the class window, the class to
 * the spec, and the spec through StoreCountryEntry to the annex. A parent that closes first
 * detaches its children, so they write nothing. The file on disk changes only in SaveCountryList.
 */
#include "editor/database/CountryWindows.h"

#include <algorithm>

#include "annex/AnnexLists.h"
#include "annex/AnnexSettings.h"
#include "annex/FileReplace.h"
#include "common/ByteWriter.h"
#include "editor/database/DatabaseEditLock.h"
#include "editor/database/EditorTools.h"
#include "common/GameErrors.h"
#include "platform/Paths.h"
#include "editor/database/EditorWindows.h"
#include "editor/database/EntryWindow.h"
#include "editor/database/SelectionLists.h"
#include "gameui/InterfaceSetup.h"
#include "uikit/UIDataField.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIString.h"
#include "uikit/UIStrings.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::uint16_t kEntryFlags = BTF_NO_3D | BTF_DOUBLE_CLICK;
constexpr const char* kYears = "0..65535";
// Limit in characters for unit names, pennants and class names taken from the class lists. The
// class window itself accepts up to 64.
constexpr std::size_t kNameLength = 31;

// The width and height fall back to 1024 by 768 when there is no display, so the windows can still
// be constructed.
int DisplayWidth() { return Kit().display ? Kit().display->columns : 1024; }
int DisplayHeight() { return Kit().display ? Kit().display->lines : 768; }

// Sort order for the lists. The casts are unchecked, so both elements must be buttons.
int ByText(UI_ELEMENT* a, UI_ELEMENT* b)
{
    return ui_stricmp(static_cast<UIW_BUTTON*>(a)->GetText(), static_cast<UIW_BUTTON*>(b)->GetText());
}

// Finds the nearest window of type W, starting with the object itself and going up through its
// parents. The static handlers use it to get from a button to its window; it gives null when the
// object is null or not inside such a window.
template <class W>
W* RootOf(UI_WINDOW_OBJECT* object)
{
    for (UI_WINDOW_OBJECT* o = object; o; o = o->parent)
        if (auto* w = dynamic_cast<W*>(o)) return w;
    return nullptr;
}

void Redisplay(UI_WINDOW_OBJECT* o)
{
    // An object that is not on screen yet is left alone, so this can be called on lists of a
    // window that was never shown.
    if (!o || !o->screenId) return;
    UI_EVENT redisplay(UIEventCode::Redisplay);
    o->HandleEvent(redisplay);
}

// Collects the entries into a separate vector, so a caller may remove and re-insert them while
// looping without upsetting the walk. A null list gives an empty result.
std::vector<EntryButton*> Entries(UIW_VT_LIST* list)
{
    std::vector<EntryButton*> out;
    for (UI_WINDOW_OBJECT* o = list ? list->First() : nullptr; o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<EntryButton*>(o)) out.push_back(b);
    return out;
}

// The caller owns the new list until it adds it to a window. The region has inclusive corners:
// left 1 and width 64 end at column 64.
UIW_VT_LIST* MakeList(int left, int top, int width, int height)
{
    auto* list = new UIW_VT_LIST(left, top, width, height, ByText, WNF_NO_WRAP, 0);
    list->relativeRegion = {left, top, left + width - 1, top + height - 1};
    list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT | WOF_NON_FIELD_REGION));
    return list;
}

// Appends the years with a leading space, leaving out a year of 0: 1980 and 1995 give "
// 1980-1995", 1980 and 0 give " 1980-", and two zeros give " -".
void Years(std::string& text, std::uint16_t start, std::uint16_t end)
{
    text += ' ';
    if (start) text += std::to_string(start);
    text += '-';
    if (end) text += std::to_string(end);
}

// The year fields allow 0 to 65535, so the cut to 16 bits loses nothing for a value in that range.
std::uint16_t YearOf(UIW_INTEGER* field) { return static_cast<std::uint16_t>(field->AcceptedValue() & 0xFFFF); }

void FullScreen(UIW_WINDOW& w)
{
    w.statusFlags |= WOS_GRAPHICS;
    w.relativeRegion = {0, 0, DisplayWidth() - 1, DisplayHeight() - 1};
}

/// Takes a child window off the screen and deletes it (it was detached: it writes nothing).
void CloseChild(UIW_WINDOW* child)
{
    // The window manager must let go of the window before it is deleted, or it would be left with
    // a dangling pointer.
    if (UI_WINDOW_MANAGER* windows = Kit().windowManager) windows->RemoveWindow(child);
    delete child;
}

/// Puts a list back on screen after its entries changed.
void Refresh(UIW_VT_LIST* list) { Redisplay(list); }

/// Re-inserts an entry so its list keeps text order.
void Resort(UIW_VT_LIST* list, EntryButton* entry, const std::string& text)
{
    // The text is changed while the entry is outside the list, because its place is found by
    // comparing texts on insertion. Changing it in place would leave the entry at its old
    // position.
    list->RemoveObject(entry);
    entry->SetText(text.c_str());
    list->AddObject(entry);
    Refresh(list);
}
}  // namespace

// Fixes which kind of class each list index means. The spec lists, the list functions in
// BuildCountryClassList and the kind buttons of the country window use the same order and must
// change together. An index out of range is clamped: -1 gives ships.
CountryClassKind CountryKindOfList(int list)
{
    static constexpr CountryClassKind kinds[kCountryKinds] = {CountryClassKind::Ship, CountryClassKind::Plane, CountryClassKind::Sub,
                                                              CountryClassKind::Facility, CountryClassKind::Installation};
    return kinds[std::clamp(list, 0, kCountryKinds - 1)];
}

// Returns every class of the kind, not just those the country holds, and marks the held ones as
// selected. Each member gets its own copy of the record, so edits stay away from the country until
// StoreCountryEntry runs.
DialogList BuildCountryClassList(const Country& country, int list)
{
    DialogList (*const all[kCountryKinds])() = {ListAllShips, ListAllPlanes, ListAllSubs, ListAllFacilities, ListAllInstallations};
    DialogList out = all[std::clamp(list, 0, kCountryKinds - 1)]();
    const std::vector<ClassServiceRecord>& held = country.Classes(CountryKindOfList(list));
    for (dialog_list_member& m : out) {
        auto copy = std::make_shared<ClassServiceRecord>();
        const auto found = std::find_if(held.begin(), held.end(), [&m](const ClassServiceRecord& c) { return c.id == m.id; });
        if (found != held.end()) {
            *copy = *found;
            m.state = 1;
        } else {
            // A class the country does not hold still gets a record with its id and name, so it
            // can be put into service and edited like any other.
            copy->id = static_cast<std::uint16_t>(m.id);
            copy->className = m.text.substr(0, kNameLength);
            m.state = 0;
        }
        m.data = copy;
    }
    return out;
}

// The cast is unchecked, so the member must come from BuildCountryClassList. The member keeps
// ownership, and the result is null once FreeCountryClassCopies has run.
ClassServiceRecord* ClassCopyOf(const dialog_list_member& member) { return static_cast<ClassServiceRecord*>(member.data.get()); }

std::string InServiceText(const ClassServiceRecord& record)
{
    std::string text = record.className;
    Years(text, record.startYear, record.endYear);
    return text;
}

// The pennant comes first, so unit lists sort by pennant. Pennant "F10", name "Example" and years
// 1975 and 0 give "F10 Example 1975-".
std::string UnitText(const UnitServiceRecord& unit)
{
    std::string text = unit.pennant.substr(0, kNameLength) + ' ' + unit.unitName.substr(0, kNameLength);
    Years(text, unit.startYear, unit.endYear);
    return text;
}

// Packs the country into a spec: one list per kind in index order, the version as the first big
// number, and the neighbouring country ids as numbers. StoreCountryEntry reads the lists and the
// version back by position.
std::unique_ptr<DialogSpec> MakeCountrySpec(const Country& country)
{
    auto spec = NewDialogSpec(0, nullptr, 0, StoreCountryEntry, nullptr);
    spec->data = country.id;
    for (int k = 0; k < kCountryKinds; ++k) AddListDialData(*spec, BuildCountryClassList(country, k));
    AddBigNumberItem(*spec, country.versionNumber);
    std::uint16_t previous = 0, next = 0;
    // Keeps the last smaller id and the first larger one, which are the nearest neighbours when
    // the walk goes in ascending order. With ids 2, 5 and 9, country 5 gets 2 and 9, while country
    // 9 gets 5 and 0, where 0 means there is none.
    CountryAnnex.ForEach([&](const Country& c) {
        if (c.id < country.id) previous = c.id;
        if (c.id > country.id && next == 0) next = c.id;
    });
    AddNumberItem(*spec, static_cast<std::int16_t>(previous));
    AddNumberItem(*spec, static_cast<std::int16_t>(next));
    return spec;
}

// Writes the spec back into the country. The country is looked up again by id because it may have
// been deleted while its window was open, in which case nothing is stored.
void StoreCountryEntry(DialogSpec& spec)
{
    Country* country = CountryAnnex.Find(static_cast<std::uint16_t>(spec.data));
    if (!country || spec.lists.size() != kCountryKinds || spec.bigNumbers.empty()) return;
    for (int k = 0; k < kCountryKinds; ++k) {
        std::vector<ClassServiceRecord>& held = country->classes[static_cast<int>(CountryKindOfList(k))];
        const DialogList& members = spec.lists[static_cast<std::size_t>(k)];
        std::vector<bool> used(members.size(), false);
        std::vector<ClassServiceRecord> out;
        // Marks a member as handled even if it is not selected, so a class taken out of service is
        // not considered again by the last loop.
        auto take = [&](std::size_t i) {
            used[i] = true;
            if (members[i].Selected() && ClassCopyOf(members[i])) out.push_back(*ClassCopyOf(members[i]));
        };
        // Classes that stay keep the country's order; a class whose record is gone has no member and drops.
        for (const ClassServiceRecord& c : held)
            for (std::size_t i = 0; i < members.size(); ++i)
                if (!used[i] && members[i].id == c.id) {
                    take(i);
                    break;
                }
        // What is left was not held before, so newly added classes go to the end. If the country
        // holds 3, 1, 7 and the user drops 1 and adds 5, the result is 3, 7, 5.
        for (std::size_t i = 0; i < members.size(); ++i)
            if (!used[i]) take(i);
        held = std::move(out);
    }
    country->versionNumber = spec.bigNumbers[0];
}

// Drops the record copies but keeps the members. It must run after the spec has been stored,
// because StoreCountryEntry skips members without a copy.
void FreeCountryClassCopies(DialogSpec& spec)
{
    for (DialogList& list : spec.lists)
        for (dialog_list_member& m : list) m.data.reset();
}

// Returns null for an unknown id. Without a window manager the window is still created and
// returned, but not shown.
DBCountryWindow* EditCountry(std::uint16_t countryId)
{
    const Country* country = CountryAnnex.Find(countryId);
    if (!country) return nullptr;
    auto* window = new DBCountryWindow(MakeCountrySpec(*country), country->name);
    if (UI_WINDOW_MANAGER* windows = Kit().windowManager) windows->AddWindow(window);
    return window;
}

void EditCountryEntry(DialogSpec& selectSpec)
{
    if (selectSpec.lists.empty()) return;
    // Only the first selected country is opened.
    for (const dialog_list_member& m : selectSpec.lists[0])
        if (m.Selected()) {
            EditCountry(static_cast<std::uint16_t>(m.id));
            return;
        }
}

DBAnnexElementSelectWindow* OpenCountrySelectWindow()
{
    return OpenAnnexSelectWindow(kCommandEditCountry);
}

// Removes the first selected country from the list in memory; country.dat keeps it until
// SaveCountryList runs.
void DeleteCountry(DialogSpec& selectSpec)
{
    if (selectSpec.lists.empty()) return;
    for (const dialog_list_member& m : selectSpec.lists[0])
        if (m.Selected()) {
            CountryAnnex.Remove(static_cast<std::uint16_t>(m.id));
            return;
        }
}

// Writes all countries to country.dat and returns whether that worked. Without the edit lock it
// stops before anything is written.
bool SaveCountryList()
{
    const std::string folder = AnnexDir();
    if (!RequireDatabaseEditLock(folder)) return false;
    ByteWriter w;
    // The whole content is built in memory first, so a failure while building it leaves the
    // existing file untouched.
    WriteAnnexFile(AnnexFileIndex::Country, w);
    const std::string path = plat::ResolveCaseInsensitive(folder + "country.dat");
    std::string error;
    if (!w.ok() || !ReplaceFileContents(path, w.Data().data(), w.Size(), &error)) {
        // If the writer is still ok the replacement failed and `error` has the reason; otherwise
        // the reason comes from the writer.
        ReportNonfatalError("Error writing to " + path + (w.ok() ? ": " + error : ": " + w.Error()));
        return false;
    }
    return true;
}

// Country window.

DBCountryWindow::DBCountryWindow(std::unique_ptr<DialogSpec> spec, const std::string& title)
    : UIW_WINDOW(0, 0, DisplayWidth(), DisplayHeight(), 4, 0xC0), m_spec(std::move(spec))
{
    // The spec must hold one list per kind, since the constructor indexes them without a check.
    FullScreen(*this);
    AddObject(new UIW_TITLE(title.c_str(), 5));
    std::uint32_t version = m_spec->bigNumbers.empty() ? 0 : m_spec->bigNumbers[0];
    m_version = new UIW_UNSIGNED(91, 0, 8, &version, "0..4000000");
    AddObject(new UIW_PROMPT(73, 0, "Version Number", 0));
    AddObject(m_version);
    // Both lists of every kind are filled up front, with classes in service on side 0 and the
    // others on side 1. Only the pair for kind 0 joins the window here; the rest wait in m_lists
    // for ShowKind, and the destructor deletes them all.
    for (int k = 0; k < kCountryKinds; ++k) {
        m_lists[k][0] = MakeList(1, 2, 64, 27);
        m_lists[k][1] = MakeList(73, 2, 32, 27);
        const DialogList& members = m_spec->lists[static_cast<std::size_t>(k)];
        for (std::size_t i = 0; i < members.size(); ++i) {
            const bool inService = members[i].Selected();
            m_lists[k][inService ? 0 : 1]->AddObject(MakeEntry(k, i, inService));
        }
    }
    AddObject(m_lists[0][0]);
    AddObject(m_lists[0][1]);
    static const char* const kinds[kCountryKinds] = {"&Ships", "&Planes", "S&ubs", "&Facilities", "&Installations"};
    // Each kind button carries kFirstKind plus its list index, so Act gets the index back by
    // subtraction.
    for (int k = 0; k < kCountryKinds; ++k)
        m_buttons.push_back(new UIW_BUTTON(1 + 18 * k, 32, 16, kinds[k], BTF_AUTO_SIZE, 1, Handler, kFirstKind + k));
    const char* const texts[5] = {"&Ok", "&Edit Class", "&Add Class", "&Delete Class", "&Cancel"};
    const int values[5] = {kOk, kEditClass, kAddClass, kDeleteClass, kCancel};
    for (int k = 0; k < 5; ++k) m_buttons.push_back(new UIW_BUTTON(1 + 18 * k, 34, 16, texts[k], BTF_AUTO_SIZE, 1, Handler, values[k]));
    for (UIW_BUTTON* b : m_buttons) AddObject(b);
}

// An entry carries two numbers. Value() is the index of its member in the spec list and stays
// valid however the list is sorted; the button's `value` encodes kind and side, so a submarine
// (kind 2) out of service gets 1001 + 4 + 1 = 1006.
EntryButton* DBCountryWindow::MakeEntry(int kind, std::size_t index, bool inService)
{
    const dialog_list_member& m = m_spec->lists[static_cast<std::size_t>(kind)][index];
    const ClassServiceRecord* copy = ClassCopyOf(m);
    const std::string text = inService && copy ? InServiceText(*copy) : (copy ? copy->className : m.text);
    return new EntryButton(Handler, kEntryFlags, 63, text, static_cast<std::uint32_t>(index), 1001 + 2 * kind + (inService ? 0 : 1));
}

UIW_BUTTON* DBCountryWindow::Button(int value) const
{
    for (UIW_BUTTON* b : m_buttons)
        if (b->value == value) return b;
    return nullptr;
}

// Shared by all buttons and entries of the window, and static, so the window is found through the
// parents. Codes other than 1002 and 1012 are ignored, and the code is returned unchanged either
// way.
int DBCountryWindow::Handler(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    auto* window = RootOf<DBCountryWindow>(object);
    if (!button || !window || (code != 1002 && code != 1012)) return code;
    window->Act(button);
    return code;
}

void DBCountryWindow::Act(UIW_BUTTON* button)
{
    const int value = button->value;
    // The values 1001 to 1010 are list entries, two sides for each of five kinds. Clicking one
    // only selects it; the buttons act on the selection later.
    if (value >= 1001 && value <= 1010) {
        m_selected = dynamic_cast<EntryButton*>(button);
        return;
    }
    if (value >= kFirstKind && value < kFirstKind + kCountryKinds) {
        ShowKind(value - kFirstKind);
        return;
    }
    switch (value) {
    case kOk:
        // Nothing is stored yet: the destructor looks at this flag when the window goes away.
        m_commit = true;
        PostCloseOf(this);
        return;
    case kCancel: PostCloseOf(this); return;
    case kDeleteClass:
        // Switching the kind does not clear the selection, so it may be an entry of a hidden list.
        // Comparing its parent with the shown list keeps such an entry from being moved with the
        // wrong kind.
        if (m_selected && m_selected->parent == m_lists[m_shown][0]) Move(m_selected, false);
        return;
    case kAddClass:
        if (m_selected && m_selected->parent == m_lists[m_shown][1])
            Move(m_selected, true);
        else
            m_selected = nullptr;
        return;
    case kEditClass:
        if (m_selected && m_selected->parent == m_lists[m_shown][0]) {
            auto* child = new DBClassWindow(this, m_shown, m_selected->Value());
            // The child is remembered so that the destructor can detach and close it if it is
            // still open.
            m_children.push_back(child);
            if (UI_WINDOW_MANAGER* windows = Kit().windowManager) windows->AddWindow(child);
        }
        return;
    default: return;
    }
}

// Swaps the visible pair of lists. The old pair must come off before m_shown changes, as m_shown
// is the only record of which pair is attached.
void DBCountryWindow::ShowKind(int kind)
{
    if (kind == m_shown) return;
    RemoveObject(m_lists[m_shown][0]);
    RemoveObject(m_lists[m_shown][1]);
    m_shown = kind;
    AddObject(m_lists[kind][0]);
    AddObject(m_lists[kind][1]);
    // A window already on screen has had its own initialize and create events, so the newly
    // attached lists are sent theirs here, in that order, before the redraw.
    if (screenId) {
        for (UIW_VT_LIST* l : m_lists[kind]) {
            UI_EVENT init(UIEventCode::Initialize), create(UIEventCode::Create);
            l->HandleEvent(init);
            l->HandleEvent(create);
        }
        Redisplay(this);
    }
}

// Moves an entry of the shown kind between the two lists. The member's state is what
// StoreCountryEntry reads; the lists only display it.
void DBCountryWindow::Move(EntryButton* entry, bool toService)
{
    const std::size_t index = entry->Value();
    dialog_list_member& m = Member(m_shown, index);
    m.state = toService ? 1 : 0;
    // The copy keeps its years and units while out of service.
    UIW_VT_LIST* from = m_lists[m_shown][toService ? 1 : 0];
    UIW_VT_LIST* to = m_lists[m_shown][toService ? 0 : 1];
    from->RemoveObject(entry);
    const ClassServiceRecord* copy = ClassCopyOf(m);
    entry->SetText((toService && copy ? InServiceText(*copy) : (copy ? copy->className : m.text)).c_str());
    // The value has to follow the side: a plane (kind 1) gets 1003 in service and 1004 out of
    // service.
    entry->value = 1001 + 2 * m_shown + (toService ? 0 : 1);
    to->AddObject(entry);
    // An added class stays selected, so Edit Class works on it at once. A class taken out leaves
    // no selection.
    m_selected = toService ? entry : nullptr;
    Refresh(from);
    Refresh(to);
}

// Called from the class window's destructor after it has updated the copy, to refresh the entry's
// text. Both sides are searched because the class may have been moved while its window was open.
void DBCountryWindow::ClassCommitted(int kind, std::size_t index)
{
    dialog_list_member& m = Member(kind, index);
    const ClassServiceRecord* copy = ClassCopyOf(m);
    if (!copy) return;
    for (int side = 0; side < 2; ++side)
        for (EntryButton* e : Entries(m_lists[kind][side]))
            if (e->Value() == index) Resort(m_lists[kind][side], e, side == 0 ? InServiceText(*copy) : copy->className);
}

// A closing child calls this so the country window does not later close a window that is already
// gone.
void DBCountryWindow::Forget(DBClassWindow* child) { m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end()); }

DBCountryWindow::~DBCountryWindow()
{
    // Open class windows go uncommitted: their entries go with this window.
    std::vector<DBClassWindow*> children;
    // Swapping empties the member before the loop. The children are detached before they are
    // deleted, so they neither commit into the spec nor call Forget.
    children.swap(m_children);
    for (DBClassWindow* child : children) {
        child->Detach();
        CloseChild(child);
    }
    // The shown lists are taken out of the window because all lists are deleted by hand at the
    // end; left attached, they could be deleted twice.
    RemoveObject(m_lists[m_shown][0]);
    RemoveObject(m_lists[m_shown][1]);
    if (m_commit) {
        // The version has to be in the spec before the ok callback, since StoreCountryEntry copies
        // it from there. The class copies are freed only after that.
        m_spec->bigNumbers[0] = m_version->AcceptedValue();
        if (m_spec->ok) m_spec->ok(*m_spec);
    }
    FreeCountryClassCopies(*m_spec);
    FreeDialogSpec(std::move(m_spec));
    for (auto& pair : m_lists)
        for (UIW_VT_LIST* l : pair) delete l;
}

// Class window.

DBClassWindow::DBClassWindow(DBCountryWindow* parent, int kind, std::size_t index)
    : UIW_WINDOW(0, 0, DisplayWidth(), DisplayHeight(), 4, 0xC0), m_parent(parent), m_kind(kind), m_index(index)
{
    FullScreen(*this);
    // The member must have a copy, as the pointer is used unchecked. The copy is only read here
    // and stays unchanged until the destructor commits.
    const ClassServiceRecord& copy = *ClassCopyOf(parent->Member(kind, index));
    AddObject(new UIW_TITLE(copy.className.c_str(), 5));
    m_name = new UIW_STRING(19, 1, 64, copy.className.c_str(), 65, 0, 0x804);
    int start = copy.startYear, end = copy.endYear;
    m_years[0] = new UIW_INTEGER(19, 3, 8, &start, kYears, 0x804);
    m_years[1] = new UIW_INTEGER(19, 5, 8, &end, kYears, 0x804);
    m_units = MakeList(1, 9, 64, 20);
    for (const UnitServiceRecord& u : copy.units) {
        // Units are copied once more, so Cancel can discard unit changes as well. The entry's
        // Value() is the slot in m_unitCopies; slots are emptied or appended but not erased, so
        // these indexes stay valid.
        m_unitCopies.push_back(std::make_unique<UnitServiceRecord>(u));
        m_units->AddObject(new EntryButton(Handler, kEntryFlags, 63, UnitText(u), static_cast<std::uint32_t>(m_unitCopies.size() - 1), kUnit));
    }
    AddObject(new UIW_PROMPT(1, 1, "Class Name", 0));
    AddObject(m_name);
    AddObject(new UIW_PROMPT(1, 3, "Start Year", 0));
    AddObject(m_years[0]);
    AddObject(new UIW_PROMPT(1, 5, "End Year", 0));
    AddObject(m_years[1]);
    AddObject(new UIW_PROMPT(1, 7, "Units in Class", 0));
    AddObject(m_units);
    const char* const texts[5] = {"&Ok", "&Add Unit", "&Edit Unit", "&Delete Unit", "&Cancel"};
    const int values[5] = {kOk, kAddUnit, kEditUnit, kDeleteUnit, kCancel};
    for (int k = 0; k < 5; ++k) m_buttons.push_back(new UIW_BUTTON(1 + 18 * k, 31, 16, texts[k], BTF_AUTO_SIZE, 1, Handler, values[k]));
    for (UIW_BUTTON* b : m_buttons) AddObject(b);
}

UIW_BUTTON* DBClassWindow::Button(int value) const
{
    for (UIW_BUTTON* b : m_buttons)
        if (b->value == value) return b;
    return nullptr;
}

int DBClassWindow::Handler(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    auto* window = RootOf<DBClassWindow>(object);
    if (!button || !window || (code != 1002 && code != 1012)) return code;
    window->Act(button);
    return code;
}

// Works on m_unitCopies and the unit list only. The parent's record is not touched until the
// destructor runs with m_commit set.
void DBClassWindow::Act(UIW_BUTTON* button)
{
    switch (button->value) {
    case kOk:
        m_commit = true;
        PostCloseOf(this);
        return;
    case kCancel: PostCloseOf(this); return;
    case kUnit: m_selected = dynamic_cast<EntryButton*>(button); return;
    case kDeleteUnit:
        if (!m_selected) return;
        m_units->RemoveObject(m_selected);
        // Emptying the slot instead of erasing it keeps the indexes of the other entries right.
        m_unitCopies[m_selected->Value()].reset();
        // An entry taken out of the list is no longer deleted with it, so it is parked in
        // m_lastRemoved and freed on the next removal or in the destructor.
        delete m_lastRemoved;  // never the entry whose handler runs now
        m_lastRemoved = m_selected;
        m_selected = nullptr;
        Refresh(m_units);
        return;
    case kAddUnit:
        // The entry comes only with the unit window's commit.
        m_unitCopies.push_back(nullptr);
        // The empty slot reserves an index for the new unit: with three units it is slot 3. If the
        // unit window is cancelled the slot stays empty and is skipped on commit.
        OpenUnit(m_unitCopies.size() - 1, true);
        return;
    case kEditUnit:
        if (m_selected) OpenUnit(m_selected->Value(), false);
        return;
    default: return;
    }
}

// For an edit the slot must hold a unit, otherwise no window opens. The blank unit for an addition
// may be a local, because the unit window's constructor reads it into its fields and keeps no
// reference.
void DBClassWindow::OpenUnit(std::size_t index, bool adding)
{
    const UnitServiceRecord blank;
    const UnitServiceRecord* unit = adding ? &blank : Unit(index);
    if (!unit) return;
    auto* child = new DBUnitWindow(this, index, *unit, adding);
    m_children.push_back(child);
    if (UI_WINDOW_MANAGER* windows = Kit().windowManager) windows->AddWindow(child);
}

// Gives null for an index out of range, for a deleted unit and for an added one that is not
// committed yet.
const UnitServiceRecord* DBClassWindow::Unit(std::size_t index) const
{
    return index < m_unitCopies.size() ? m_unitCopies[index].get() : nullptr;
}

// Receives the result from the unit window's destructor. An addition fills its reserved slot and
// only then gets a list entry; an edit overwrites the slot and re-sorts its entry, since the text
// may have changed.
void DBClassWindow::UnitCommitted(std::size_t index, const UnitServiceRecord& unit, bool adding)
{
    if (index >= m_unitCopies.size()) return;
    if (adding) {
        if (m_unitCopies[index]) return;
        m_unitCopies[index] = std::make_unique<UnitServiceRecord>(unit);
        m_units->AddObject(new EntryButton(Handler, kEntryFlags, 63, UnitText(unit), static_cast<std::uint32_t>(index), kUnit));
        Refresh(m_units);
        return;
    }
    if (!m_unitCopies[index]) return;  // deleted meanwhile
    *m_unitCopies[index] = unit;
    for (EntryButton* e : Entries(m_units))
        if (e->Value() == index) Resort(m_units, e, UnitText(unit));
}

void DBClassWindow::Forget(DBUnitWindow* child) { m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end()); }

// Cuts the link to the parent, so the destructor neither commits nor calls back. A parent calls it
// just before deleting the window.
void DBClassWindow::Detach()
{
    m_parent = nullptr;
    m_commit = false;
}

DBClassWindow::~DBClassWindow()
{
    // Open unit windows go uncommitted.
    std::vector<DBUnitWindow*> children;
    // Unit windows must go first: while attached, their destructors call back into this window.
    children.swap(m_children);
    for (DBUnitWindow* child : children) {
        child->Detach();
        CloseChild(child);
    }
    if (m_parent) {
        if (m_commit) {
            ClassServiceRecord& copy = *ClassCopyOf(m_parent->Member(m_kind, m_index));
            copy.className = std::string(m_name->Text()).substr(0, 64);
            copy.startYear = YearOf(m_years[0]);
            copy.endYear = YearOf(m_years[1]);
            copy.units.clear();
            // The units are rebuilt from the list entries, so deleted ones drop out and the stored
            // order becomes the displayed one, by unit text, rather than the original order.
            for (EntryButton* e : Entries(m_units))
                if (const UnitServiceRecord* u = Unit(e->Value())) copy.units.push_back(*u);
            // Comes after the copy is filled, because the parent builds the new entry text from
            // it.
            m_parent->ClassCommitted(m_kind, m_index);
        }
        // Needed after Cancel too, or the parent would keep a pointer to a deleted window.
        m_parent->Forget(this);
    }
    delete m_lastRemoved;
}

// Unit window.

DBUnitWindow::DBUnitWindow(DBClassWindow* parent, std::size_t index, const UnitServiceRecord& unit, bool adding)
    : UIW_WINDOW(0, 0, DisplayWidth(), DisplayHeight(), 4, 0xC0), m_parent(parent), m_index(index), m_adding(adding)
{
    // Fills the fields from the given unit, with names cut to kNameLength. Nothing refers to the
    // unit afterwards; the destructor reads the fields back.
    FullScreen(*this);
    AddObject(new UIW_TITLE(adding ? "NEW UNIT" : UnitText(unit).c_str(), 5));
    m_texts[0] = new UIW_STRING(19, 1, 34, unit.unitName.substr(0, kNameLength).c_str(), 32, 0, 0x804);
    m_texts[1] = new UIW_STRING(19, 3, 34, unit.pennant.substr(0, kNameLength).c_str(), 32, 0, 0x804);
    int start = unit.startYear, end = unit.endYear;
    m_years[0] = new UIW_INTEGER(19, 5, 8, &start, kYears, 0x804);
    m_years[1] = new UIW_INTEGER(19, 7, 8, &end, kYears, 0x804);
    m_ok = new UIW_BUTTON(1, 9, 16, "&Ok", BTF_AUTO_SIZE, 1, Handler, kOk);
    m_cancel = new UIW_BUTTON(19, 9, 16, "&Cancel", BTF_AUTO_SIZE, 1, Handler, kCancel);
    AddObject(new UIW_PROMPT(1, 1, "Unit Name", 0));
    AddObject(m_texts[0]);
    AddObject(new UIW_PROMPT(1, 3, "Pennant Number", 0));
    AddObject(m_texts[1]);
    AddObject(new UIW_PROMPT(1, 5, "Start Year", 0));
    AddObject(m_years[0]);
    AddObject(new UIW_PROMPT(1, 7, "End Year", 0));
    AddObject(m_years[1]);
    AddObject(m_ok);
    AddObject(m_cancel);
}

// There are just two buttons, so no separate action method is needed: either one closes the
// window, and only Ok sets the commit flag.
int DBUnitWindow::Handler(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    auto* window = RootOf<DBUnitWindow>(object);
    if (!button || !window || (code != 1002 && code != 1012)) return code;
    window->m_commit = button->value == kOk;
    PostCloseOf(window);
    return code;
}

// After this the destructor returns at once, so the parent may delete the window without getting a
// callback.
void DBUnitWindow::Detach()
{
    m_parent = nullptr;
    m_commit = false;
}

// The commit happens here, while the fields still exist. UnitCommitted decides between adding and
// editing by m_adding, and ignores an edit whose unit was deleted in the meantime.
DBUnitWindow::~DBUnitWindow()
{
    if (!m_parent) return;
    if (m_commit) {
        UnitServiceRecord unit;
        unit.unitName = std::string(m_texts[0]->Text()).substr(0, kNameLength);
        unit.pennant = std::string(m_texts[1]->Text()).substr(0, kNameLength);
        unit.startYear = YearOf(m_years[0]);
        unit.endYear = YearOf(m_years[1]);
        m_parent->UnitCommitted(m_index, unit, m_adding);
    }
    // Tells the parent to drop its pointer, whether or not the unit was committed.
    m_parent->Forget(this);
}
