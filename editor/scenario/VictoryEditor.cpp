/*
 * Edits a side's tree of victory conditions through three layers of windows: the main list, the
 * dialog of one condition, and a picker that gives the dialog's condition its things. Each layer
 * takes the one below it off the screen and puts it back when it goes, so only the top one takes
 * presses. Presses arrive in the static OnButton handlers, which find their window and call Press.
 * The lists hold only texts and ids, so they are rebuilt from the tree after a change. The map's
 * marked rectangle is shared state: selecting or opening an area condition overwrites it, and the
 * dialog's Ok reads it back.
 */
#include "editor/scenario/VictoryEditor.h"

#include <algorithm>
#include <charconv>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/ProgramSettings.h"
#include "annex/AnnexLists.h"
#include "Map/MapDraw.h"
#include "common/DialogSpec.h"
#include "gameui/Game2UI.h"
#include "gameui/GameWindows.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryConditions.h"
#include "scenario/VictoryHooks.h"
#include "scenario/VictoryManager.h"
#include "scenario/VictoryThings.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIString.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {

// Height of one text row, at least 1 so that the layouts built on it always advance; 16 when there
// is no display.
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }

// Gives an object its place and returns it, so a new object can be placed inside the AddObject
// call. Right and bottom are inclusive: left 6 with width 140 ends at 145.
template <class T>
T* Placed(T* o, int left, int top, int width, int height)
{
    o->relativeRegion = {left, top, left + width - 1, top + height - 1};
    o->statusFlags |= WOS_GRAPHICS;
    return o;
}

std::string Cut(std::string text, std::size_t n)
{
    if (text.size() > n) text.resize(n);
    return text;
}

// Takes the window off the screen without deleting it, so OnScreen can add the same object again.
// Does nothing when there is no window manager.
void OffScreen(UIW_WINDOW* w)
{
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->RemoveWindow(w);
}
void OnScreen(UIW_WINDOW* w)
{
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->AddWindow(w);
}

Arena* World() { return CurrentWorld(); }

void Show(UIW_WINDOW* window)
{
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->AddWindow(window);
}

// The next condition under the same composite, null after the last one or for null.
VictoryCondition* NextSibling(VictoryCondition* c) { return c ? ConditionList::Next(c) : nullptr; }

std::string TypeText(char letter)
{
    switch (letter) {
    case ' ': return "NONE!!";
    case 'F': return "Facility";
    case 'P': return "Aircraft";
    case 'S': return "Ship";
    case 'U': return "Submarine";
    default: return {};
    }
}

// The class name behind a type letter and class id. A facility has no lookup and gives the same
// text for every id. An id not found, or an annex not loaded, gives an empty text for aircraft and
// submarines but "annex is broken" for ships.
std::string ClassText(char letter, std::uint16_t classId)
{
    switch (letter) {
    case ' ': return "NONE!!";
    case 'F': return "Facility";
    case 'P':
        if (PlaneAnnex)
            if (const AnnexPlane* p = PlaneAnnex->Find(classId)) return p->name;
        return {};
    case 'S':
        if (ShipAnnex)
            if (const AnnexShip* s = ShipAnnex->Find(classId)) return s->name;
        return "annex is broken";
    case 'U':
        if (SubAnnex)
            if (const AnnexSub* s = SubAnnex->Find(classId)) return s->name;
        return {};
    default: return {};
    }
}

}  // namespace

Q7Rect& VictoryMarkedArea() { return MarkedRectangle(); }

// Overwrites the shared marked rectangle, so whatever the user had marked before is gone
// afterwards.
void ShowMarkedArea(const Q7Rect& area)
{
    MarkedRectangle() = area;
    // At once, whatever the clock: the user asked to see it.
    UpdateAllWindows(1);
}

std::string VictoryListText(std::uint8_t kind)
{
    switch (kind) {
    case 3: return "Damage/Destroy";
    case 4: return "Protect";
    case 5: return "Reach Area";
    case 6: return "Protect Area";
    case 7: return "Composite ";
    default: return "Unknown VC Type ";
    }
}

std::string VictoryDialogTitle(std::uint8_t kind)
{
    switch (kind) {
    case 3: return "Damage Enemies Victory Condition";
    case 4: return "Protect Friendlies Victory Condition";
    case 5: return "On Station Victory Condition";
    case 6: return "Defend Station Victory Condition";
    case 7: return "Composite Victory Condition";
    default: return {};
    }
}

// The limit of 30 characters includes the prefix: "Class: " takes 7, which leaves 23 for the class
// name. The casts rely on GetKind naming the object's real class.
std::string VictoryThingText(const SomeThing& thing)
{
    switch (thing.GetKind()) {
    case SomeThing::kClassId: {
        const auto& t = static_cast<const ClassIDThing&>(thing);
        return Cut("Class: " + ClassText(t.Letter(), t.classId.Get()), 30);
    }
    case SomeThing::kSubType: return Cut("SubType: " + static_cast<const SubTypeThing&>(thing).text, 30);
    case SomeThing::kUniqueId: return Cut("Unit : " + static_cast<const UniqueIDThing&>(thing).name, 30);
    case SomeThing::kUnitType: return Cut("Type: " + TypeText(static_cast<const UnitTypeThing&>(thing).Letter()), 30);
    default: return {};
    }
}

// ---- the main window

MainVictoryConditionsWindow::MainVictoryConditionsWindow(std::uint16_t sideId, VictoryManager& manager)
    : ListPickWindow(60, 40, 300, 400), m_sideId(sideId), m_manager(manager)
{
    // Keeps a reference to the manager, which must therefore outlive the window.
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    const int ch = CellHeight();
    AddObject(new UIW_BORDER);
    // The side the tree belongs to, in the title: the editor edits one side's tree at a time.
    const Side* side = FindSide(sideId);
    AddObject(new UIW_TITLE(side ? Cut("Victory Conditions: " + side->name, 36).c_str() : "Victory Conditions"));
    // With a cell height of 16 the list starts at 20 and is 224 high, so it ends above the first
    // button row at 256.
    m_list = MakeRowList(6, ch + 4, 280, 400 - 11 * ch);
    AddObject(m_list);
    struct B { const char* text; int value; };
    const B buttons[] = {{"Down Level", kDownLevel}, {"Up Level", kUpLevel}, {"Add Composite", kAddComposite},
                         {"Add Damage", kAddDamage}, {"Add Protect", kAddProtect}, {"Add Station", kAddStation},
                         {"Add Prot. Stat.", kAddProtectStation}, {"Modify", kModify}, {"Delete", kDelete}};
    // Two columns: the longest caption needs 15 cells.
    int y = 400 - 9 * ch;
    // Even indices go to the left column at 6, odd ones to the right at 149, and each even index
    // after 0 starts a new row. With a cell height of 16 the nine buttons fill five rows from 256
    // to 328, and Continue follows at 350.
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        const int x = 6 + static_cast<int>(i % 2) * 143;
        if (i && i % 2 == 0) y += ch + 2;
        AddObject(Placed(new UIW_BUTTON(x, y, 140, buttons[i].text, BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, &OnButton, buttons[i].value),
                         x, y, 140, ch));
    }
    y += ch + 6;
    AddObject(Placed(new UIW_BUTTON(101, y, 92, "Continue", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, &OnButton, kContinue), 101, y, 92, ch));
    // The window opens at the top level, where the list shows the root alone, or nothing when the
    // side has no conditions yet.
    m_first = m_manager.Root();
    RefreshList();
}

int MainVictoryConditionsWindow::HandleEvent(UI_EVENT& event)
{
    // In front again after a condition dialog or picker: the level may have changed.
    if (static_cast<int>(event.type) == -204) RefreshList();
    return ListPickWindow::HandleEvent(event);
}

// Rebuilds the rows from m_first and moves the selection to the first condition, whatever was
// selected before. Callers must set m_first first, because a condition that was added or removed
// may have changed which one leads the level.
void MainVictoryConditionsWindow::RefreshList()
{
    if (!m_list) return;
    // Each row leaves the list before it is deleted, so the list never points at a freed object
    // and First moves on to the next one.
    while (UI_WINDOW_OBJECT* o = m_list->First()) {
        m_list->RemoveObject(o);
        delete o;
    }
    m_selected = m_first;
    // Siblings are followed only inside a composite. At the top level the loop ends after the
    // root.
    for (VictoryCondition* c = m_first; c; c = Entered() ? NextSibling(c) : nullptr) {
        DataButton* row = AddListRow(*m_list, &OnButton, Cut(VictoryListText(c->GetKind()), 30), c->GetId(), kEntry);
        if (c == m_selected) row->statusFlags |= WOS_SELECTED;
    }
    // The new selection is shown on the maps just as a click on its row would show it, but only
    // for the two kinds that have an area.
    if (m_selected && (m_selected->GetKind() == 5 || m_selected->GetKind() == 6)) ShowMarkedArea(m_selected->GetArea());
    RelayoutList(*m_list);
}

std::vector<std::string> MainVictoryConditionsWindow::Lines() const
{
    std::vector<std::string> lines;
    for (UI_WINDOW_OBJECT* o = m_list->First(); o; o = Next(o))
        if (auto* b = dynamic_cast<UIW_BUTTON*>(o)) lines.push_back(b->GetText());
    return lines;
}

// Counts every object in the list, so the result is an index into Lines as long as the list holds
// nothing but buttons.
int MainVictoryConditionsWindow::MarkedLine() const
{
    int i = 0;
    for (UI_WINDOW_OBJECT* o = m_list->First(); o; o = Next(o), ++i)
        if (o->statusFlags & WOS_SELECTED) return i;
    return -1;
}

// Takes ownership and hands it to the composite entered or, at the top level, to the manager as
// the new root. SetRoot takes the place of any root there is, so Press lets an addition through at
// the top level only while that level is empty. Afterwards the first condition of the level is
// selected, not necessarily the new one.
void MainVictoryConditionsWindow::AddCondition(std::unique_ptr<VictoryCondition> condition)
{
    if (!condition) return;
    if (VictoryConditionComposite* top = Entered()) {
        top->AddChild(std::move(condition));
        m_first = top->GetFirstChild();
    } else {
        m_manager.SetRoot(std::move(condition));
        m_first = m_manager.Root();
    }
    RefreshList();
}

// Finds the condition by id and marks its row by position. That works because RefreshList adds
// exactly one row per condition in the same order. An id that is not on this level leaves the
// selection as it was.
void MainVictoryConditionsWindow::SelectEntry(std::uint16_t id)
{
    int i = 0;
    for (VictoryCondition* c = m_first; c; c = Entered() ? NextSibling(c) : nullptr, ++i)
        if (c->GetId() == id) {
            m_selected = c;
            int k = 0;
            // Every row is visited, so the old mark is cleared in the same pass that sets the new
            // one.
            for (UI_WINDOW_OBJECT* o = m_list->First(); o; o = Next(o), ++k)
                o->statusFlags = k == i ? (o->statusFlags | WOS_SELECTED) : (o->statusFlags & ~WOS_SELECTED);
            if (c->GetKind() == 5 || c->GetKind() == 6) ShowMarkedArea(c->GetArea());
            return;
        }
}

// Carries out a button's action. m_path holds the composites entered, outermost first, and is
// empty at the top level; m_first is always the first condition of the level it leads to. Each
// change of the path or the tree must set m_first again before RefreshList runs.
void MainVictoryConditionsWindow::Press(int button, std::uint16_t entryId)
{
    switch (button) {
    case kDownLevel:
        if (!m_selected || m_selected->GetKind() != VictoryCondition::kComposite) {
            ReportNonfatalError("Must select a Composite VC to navigate down");
            return;
        }
        // The cast relies on the kind check above. A composite without children can be entered
        // too: the list is then empty and the next addition becomes its first child.
        m_path.push_back(static_cast<VictoryConditionComposite*>(m_selected));
        m_first = m_path.back()->GetFirstChild();
        RefreshList();
        return;
    case kUpLevel:
        if (m_path.empty()) {
            ReportNonfatalError("Already at top level");
            return;
        }
        m_path.pop_back();
        m_first = m_path.empty() ? m_manager.Root() : m_path.back()->GetFirstChild();
        RefreshList();
        return;
    case kAddDamage: case kAddProtect: case kAddStation: case kAddProtectStation: case kAddComposite:
        // The tree has a single root, so the top level takes one condition. To have several, the
        // root must be a composite, with the others added after going down into it.
        if (m_first && m_path.empty()) {
            ReportNonfatalError("Cannot add multiple victory conditions to top level!");
            return;
        }
        // A composite is added at once without a dialog. The other four buttons have the values 3
        // to 6, which are also the condition kinds, so the button's value is passed on as the
        // type; changing one of those values would create another kind.
        if (button == kAddComposite) AddCondition(VictoryCondition::Create(VictoryCondition::kComposite));
        else Show(new SubVictoryWindow(*this, button));
        return;
    case kModify:
        if (!m_first || !m_selected) {
            ReportNonfatalError("No VC selected to edit!");
            return;
        }
        // Type 0 tells the dialog to edit the selected condition instead of making a new one.
        Show(new SubVictoryWindow(*this, 0));
        return;
    case kDelete:
        // Inside a composite the selected child goes. The composite gives it up first and it is
        // deleted here, after which m_first is read again because the child may have been the
        // first.
        if (VictoryConditionComposite* top = Entered()) {
            if (!m_selected) return;
            VictoryCondition* gone = m_selected;
            top->RemoveChild(gone);
            delete gone;
            m_first = top->GetFirstChild();
        } else {
            // At the top level there is only the root, so the whole tree below it goes as well,
            // whether or not a row is selected.
            m_manager.SetRoot(nullptr);
            m_first = nullptr;
        }
        RefreshList();
        return;
    case kEntry: SelectEntry(entryId); return;
    case kContinue: Close(); return;
    default: return;
    }
}

// Only code 1002 runs an action; others are handed back unchanged. The handler is static, so it
// climbs the parents from the button to the outermost object to find its window. A press that
// comes in while the window is closing is dropped.
int MainVictoryConditionsWindow::OnButton(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    auto* b = dynamic_cast<UIW_BUTTON*>(object);
    if (!b) return code;
    UI_WINDOW_OBJECT* top = object;
    while (top->parent) top = top->parent;
    auto* window = dynamic_cast<MainVictoryConditionsWindow*>(top);
    if (!window || window->Closing()) return code;
    // The row's id matters only for kEntry; the other actions ignore it.
    window->Press(b->value, static_cast<std::uint16_t>(RowData(object)));
    return code;
}

// ---- one condition

SubVictoryWindow::SubVictoryWindow(MainVictoryConditionsWindow& main, int type)
    : ListPickWindow(80, 60, 300, 400), m_main(main)
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    if (type == 0) {
        // The selected condition is edited in place, without a copy. m_new stays empty, which is
        // how Ok later tells an edit from an addition.
        m_condition = main.Selected();
        m_type = m_condition ? m_condition->GetKind() : 0;
    } else {
        m_new = VictoryCondition::Create(static_cast<std::uint8_t>(type));
        m_condition = m_new.get();
        m_type = type;
        if (m_condition) {
            // A new condition starts with values its own fields accept: the number's range begins
            // at 1, and the percentage may be up to 100.
            m_condition->SetNumber(1);
            if (type == 5 || type == 6) {
                m_condition->SetArea(Q7Rect(0, 0, 0, 0));
                m_condition->SetAbsolute(false);
                m_condition->SetStartTime(0);
                m_condition->SetDeltaTime(0);
            } else if (type == 3 || type == 4) {
                m_condition->SetPercentDamage(100);
            }
        }
    }
    const int ch = CellHeight();
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE(VictoryDialogTitle(static_cast<std::uint8_t>(m_type)).c_str()));
    int y = ch + 4;
    VictoryCondition* c = m_condition;
    const bool things = m_type >= 3 && m_type <= 6;
    if (c && (m_type == 3 || m_type == 4)) {
        // Apply reads the fields by position, so the order of these calls must match the indices
        // it uses.
        AddField("Number of Units", c->GetNumber(), 1, 9999, y);
        AddField("Percent Damage", c->GetPercentDamage(), 0, 100, y);
    } else if (c && (m_type == 5 || m_type == 6)) {
        AddField("Number of Units", c->GetNumber(), 1, 9999, y);
        // Times are stored in seconds and shown as hours and minutes: 9000 gives 9000 / 3600 = 2
        // hours and (9000 / 60) % 60 = 30 minutes.
        AddField("Start Time: Hours", c->GetStartTime() / 3600, 0, 9999, y);
        AddField("Start Time: Minutes", (c->GetStartTime() / 60) % 60, 0, 59, y);
        AddField("Delta Time: Hours", c->GetDeltaTime() / 3600, 0, 9999, y);
        AddField("Delta Time: Minutes", (c->GetDeltaTime() / 60) % 60, 0, 59, y);
        m_timing = Placed(new UIW_BUTTON(6, y, 92, c->IsAbsolute() ? "Absolute" : "Relative", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER,
                                         &OnButton, kTiming), 6, y, 92, ch);
        AddObject(m_timing);
        AddObject(Placed(new UIW_BUTTON(101, y, 92, "Set Poly", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, &OnButton, kSetPoly), 101, y, 92, ch));
        y += ch + 4;
    } else if (c && m_type == 7) {
        // The number needed cannot exceed the children there are; a composite without any accepts
        // just 1. If a stored number is above the range, say 3 with two children left, Ok refuses
        // it until it is lowered to 1 or 2.
        const std::uint32_t children = std::max<std::uint32_t>(c->GetChildCount(), 1);
        AddField("Number of Conditions", c->GetNumber(), 1, children, y);
    }
    if (things) {
        // The list takes what is left after the fields, but at least four rows. With a cell height
        // of 16 a station condition's fields and buttons end at 130, so the list gets 400 - 130 -
        // 128 = 142.
        const int listHeight = std::max(4 * ch, 400 - y - 8 * ch);
        m_things = MakeRowList(6, y, 280, listHeight);
        AddObject(m_things);
        y += listHeight + 2;
        struct B { const char* text; int value; };
        const B buttons[] = {{"Add Type", kAddType}, {"Add SubType", kAddSubType}, {"Add Class", kAddClass},
                             {"Add Unit", kAddUnit}, {"Delete", kDeleteThing}};
        for (std::size_t i = 0; i < std::size(buttons); ++i) {
            const int x = 6 + static_cast<int>(i % 2) * 143;
            if (i && i % 2 == 0) y += ch + 2;
            AddObject(Placed(new UIW_BUTTON(x, y, 140, buttons[i].text, BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, &OnButton, buttons[i].value),
                             x, y, 140, ch));
        }
        y += ch + 4;
    }
    if (Program().editorAutoRun) {
        m_expected = Placed(new UIW_BUTTON(6, y, 200, "Expected To Be Met", BTF_CHECK_BOX, 0, nullptr, 0), 6, y, 200, ch);
        if (c && c->expectedState.Get()) m_expected->statusFlags |= WOS_SELECTED;
        AddObject(m_expected);
        y += ch + 2;
    }
    // Ok and Cancel sit at the bottom of the window, or lower when the contents above reach
    // further down.
    y = std::max(y, 400 - 2 * ch - 6);
    AddObject(Placed(new UIW_BUTTON(6, y, 92, "Ok", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, &OnButton, kOk), 6, y, 92, ch));
    AddObject(Placed(new UIW_BUTTON(196, y, 92, "Cancel", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, &OnButton, kCancel), 196, y, 92, ch));
    RefreshThingList();
    // The main window stays off the screen for as long as this dialog exists; the destructor
    // brings it back, however the dialog was closed.
    OffScreen(&m_main);
    // Makes the condition's own area the marked one. Ok stores the marked rectangle, so without
    // this step an untouched dialog would replace the area with whatever was marked before.
    if (c && (m_type == 5 || m_type == 6)) ShowMarkedArea(c->GetArea());
}

SubVictoryWindow::~SubVictoryWindow() { OnScreen(&m_main); }

// Adds a prompt with its entry field and moves y down to the next row. The range is kept with the
// field and checked only in Apply; the prompt also serves as the field's key and as the start of
// its error text.
void SubVictoryWindow::AddField(const std::string& prompt, std::uint32_t value, std::uint32_t low, std::uint32_t high, int& y)
{
    const int ch = CellHeight();
    AddObject(Placed(new UIW_PROMPT(6, y, prompt.c_str(), 0), 6, y, 170, ch));
    auto* field = Placed(new UIW_STRING(180, y, 100, std::to_string(value).c_str(), 6), 180, y, 100, ch);
    AddObject(field);
    m_fields.push_back({prompt, field, low, high});
    y += ch + 2;
}

UIW_STRING* SubVictoryWindow::Field(const std::string& prompt) const
{
    for (const auto& f : m_fields)
        if (f.prompt == prompt) return f.field;
    return nullptr;
}

std::string SubVictoryWindow::TimingText() const { return m_timing ? m_timing->GetText() : std::string(); }

int SubVictoryWindow::HandleEvent(UI_EVENT& event)
{
    if (static_cast<int>(event.type) == -204) RefreshThingList();
    return ListPickWindow::HandleEvent(event);
}

// Does nothing for a composite, whose dialog has no list of things.
void SubVictoryWindow::RefreshThingList()
{
    if (!m_things || !m_condition) return;
    while (UI_WINDOW_OBJECT* o = m_things->First()) {
        m_things->RemoveObject(o);
        delete o;
    }
    if (ThingManager* things = m_condition->GetThings())
        for (SomeThing* t = things->First(); t; t = ThingManager::Next(t))
            AddListRow(*m_things, &OnButton, VictoryThingText(*t), t->GetId(), kThing);
    RelayoutList(*m_things);
}

std::vector<std::string> SubVictoryWindow::ThingLines() const
{
    std::vector<std::string> lines;
    if (m_things)
        for (UI_WINDOW_OBJECT* o = m_things->First(); o; o = Next(o))
            if (auto* b = dynamic_cast<UIW_BUTTON*>(o)) lines.push_back(b->GetText());
    return lines;
}

// Checks all fields before it stores any, so a refused entry leaves the condition unchanged and
// the dialog open.
bool SubVictoryWindow::Apply()
{
    std::vector<std::uint32_t> values;
    for (const auto& f : m_fields) {
        const std::string text = f.field->Text();
        std::uint32_t v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole text must be a plain number. Empty text, a sign, a leading space, trailing
        // characters as in "12a" and a value too big for 32 bits are all refused, as is a number
        // outside the field's range.
        if (ec != std::errc() || end != text.data() + text.size() || v < f.low || v > f.high) {
            ReportNonfatalError(f.prompt + ": " + std::to_string(f.low) + ".." + std::to_string(f.high));
            return false;
        }
        values.push_back(v);
    }
    VictoryCondition* c = m_condition;
    // Without the check box the expected state is left as it was.
    if (m_expected) c->expectedState = (m_expected->statusFlags & WOS_SELECTED) ? 1 : 0;
    if (m_type == 5 || m_type == 6) {
        c->SetNumber(static_cast<std::uint16_t>(values[0]));
        // The button's caption is the only place where the choice is held until Ok, so the
        // captions here, in the constructor and in the kTiming case must stay the same.
        c->SetAbsolute(TimingText() != "Relative");
        // The reverse of the split in the constructor: 2 hours and 30 minutes become 2 * 3600 + 30
        // * 60 = 9000 seconds.
        c->SetStartTime(values[1] * 3600 + values[2] * 60);
        c->SetDeltaTime(values[3] * 3600 + values[4] * 60);
        c->SetArea(VictoryMarkedArea());
    } else if (m_type == 7) {
        c->SetNumber(static_cast<std::uint16_t>(values[0]));
    } else if (m_type == 3 || m_type == 4) {
        c->SetNumber(static_cast<std::uint16_t>(values[0]));
        c->SetPercentDamage(static_cast<std::uint16_t>(values[1]));
    }
    return true;
}

// Things and the area set with Set Poly go into the condition at once, while the number fields,
// the timing and the check box wait for Ok.
void SubVictoryWindow::Press(int button, std::uint16_t thingId)
{
    if (Closing()) return;
    switch (button) {
    case kAddType: SelectVCThing(*this, 4); return;
    case kAddClass: SelectVCThing(*this, 1); return;
    case kAddSubType: SelectVCThing(*this, 2); return;
    case kAddUnit: SelectVCThing(*this, 3); return;
    case kThing: m_selectedThing = thingId; return;
    case kDeleteThing:
        // An id of 0 means that no thing is selected. It is reset after the removal so that a
        // second press does not ask for the same thing again.
        if (m_selectedThing && m_condition) {
            m_condition->RemoveThing(m_selectedThing);
            m_selectedThing = 0;
            RefreshThingList();
        }
        return;
    case kTiming:
        if (m_timing) m_timing->SetText(TimingText() == "Relative" ? "Absolute" : "Relative");
        return;
    case kSetPoly:
        if (!m_condition) return;
        m_condition->SetArea(VictoryMarkedArea());
        // The maps show the box the condition now holds.
        ShowMarkedArea(m_condition->GetArea());
        return;
    case kOk:
        if (!m_condition || !Apply()) return;
        // Ownership of a new condition passes to the main window, which puts it into the tree. An
        // edited one is already there, so the list is only refreshed. If the dialog closes without
        // Ok, m_new deletes the new condition with it.
        if (m_new) m_main.AddCondition(std::move(m_new));
        else m_main.RefreshList();
        Close();
        return;
    case kCancel: Close(); return;
    default: return;
    }
}

int SubVictoryWindow::OnButton(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    auto* b = dynamic_cast<UIW_BUTTON*>(object);
    if (!b) return code;
    UI_WINDOW_OBJECT* top = object;
    while (top->parent) top = top->parent;
    if (auto* window = dynamic_cast<SubVictoryWindow*>(top)) window->Press(b->value, static_cast<std::uint16_t>(RowData(object)));
    return code;
}

// ---- pickers

std::string UnitPickText(const Unit& unit)
{
    const Side* side = FindSide(unit.sideId);
    const std::string tail = " (" + (side ? Cut(side->name, 12) + " " : std::string()) + "#" + std::to_string(unit.GetId()) + ")";
    // The name gives way to the tail, which is kept whole. " (Blue #5)" takes 10 characters, so
    // the name is cut to 21. A side name of 12 characters and an id of five digits make a tail of
    // 22, which still leaves 9 for the name.
    return Cut(unit.name, 31 - std::min<std::size_t>(tail.size(), 31)) + tail;
}

// Builds the rows for the kind and opens the picker over the dialog. The kind travels in the spec
// so that OnVCThingPicked knows how to read a row's value, and the dialog is passed as the owner,
// so it must exist until the picker has closed.
void SelectVCThing(SubVictoryWindow& window, int kind)
{
    if (kind < 1 || kind > 4) {
        PostGameMessage("vicpick::SelectVCThing: unknown type");
        return;
    }
    DialogList list;
    auto add = [&list](std::string text, std::uint32_t value) {
        dialog_list_member m;
        m.text = Cut(std::move(text), 31);
        m.id = value;
        list.push_back(std::move(m));
    };
    const char* title = "";
    if (kind == 4) {
        title = "Select Unit Type";
        add("Ship", 'S');
        add("Sub", 'U');
        add("Aircraft", 'P');
        add("Facility", 'F');
    } else {
        title = kind == 1 ? "Select Class ID" : kind == 2 ? "Select SubType" : "Select Unit";
        if (Arena* world = World())
            for (Unit* u = world->Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u)) {
                if (u->GroupType() != 0) continue;  // groups stand for their members
                std::string text = kind == 2 ? u->typeCode : u->name;
                if (Cut(text, 31).empty()) continue;
                // A class needs both its letter and its database id, packed into one number: 'P'
                // is 80, so id 17 gives 80 * 65536 + 17 = 5242897. A subtype has no number and is
                // recognised by its text.
                const std::uint32_t value =
                    kind == 1 ? static_cast<std::uint32_t>(static_cast<unsigned char>(u->TypeLetter())) * 65536u + u->databaseId
                    : kind == 2 ? 0u : u->GetId();
                // Units of one class often share their name: the unit's side and id tell them apart.
                if (kind == 3) text = UnitPickText(*u);
                add(text, value);
            }
        // The first row starts out selected here, but not in the list of unit types, where OK
        // without a choice adds nothing.
        if (!list.empty()) list.front().state = 1;
    }
    auto spec = NewDialogSpec(12, &window, static_cast<std::uint32_t>(kind), OnVCThingPicked, OnVCThingPickClosed);
    if (!spec) {
        PostGameMessage("vicpick::SelectVCThing: theAnnexDialog is NULL");
        return;
    }
    AddListDialData(*spec, std::move(list));
    // The dialog leaves the screen only once the picker's spec exists; after a failure above it
    // simply stays where it is.
    OffScreen(&window);
    ShowDialog(std::move(spec), 100, 80, title);
}

// Turns the selected row into a thing and hands it to the condition. With no row selected the
// value is 0 and nothing is added. The dialog's list is not touched here; that happens when the
// picker closes.
void OnVCThingPicked(DialogSpec& spec)
{
    auto* window = static_cast<SubVictoryWindow*>(spec.owner);
    if (!window || spec.lists.empty()) return;
    const dialog_list_member* chosen = nullptr;
    for (const dialog_list_member& m : spec.lists.front())
        if (m.state & 1) {
            chosen = &m;
            break;
        }
    const std::uint32_t value = chosen ? chosen->id : 0;
    std::unique_ptr<SomeThing> thing;
    switch (spec.value) {
    case 1:
        // Unpacks the class value: 5242897 / 65536 = 80, which is 'P', and the remainder 17 is the
        // database id.
        if (value) thing = std::make_unique<ClassIDThing>(static_cast<std::uint16_t>(value % 65536), static_cast<char>(value / 65536));
        break;
    case 2:
        if (chosen && !chosen->text.empty()) thing = std::make_unique<SubTypeThing>(chosen->text);
        break;
    case 3:
        // A unit deleted while the picker was open is not taken.
        if (value && World())
            if (const Unit* u = World()->Units().Find(static_cast<std::uint16_t>(value)))
                thing = std::make_unique<UniqueIDThing>(static_cast<std::uint16_t>(value), Cut(u->name, 31));
        break;
    case 4:
        if (value) thing = std::make_unique<UnitTypeThing>(static_cast<char>(value));
        break;
    default: break;
    }
    if (thing) window->Condition().AddThing(std::move(thing));
}

// Brings the dialog back and rebuilds its list, which then shows a thing added by OnVCThingPicked.
void OnVCThingPickClosed(DialogSpec& spec)
{
    auto* window = static_cast<SubVictoryWindow*>(spec.owner);
    if (!window) return;
    OnScreen(window);
    window->RefreshThingList();
}

// Returns null and opens nothing when there is no world, no current side (id 0) or no victory
// manager for that side.
MainVictoryConditionsWindow* OpenVictoryConditionsEditor()
{
    Arena* world = World();
    if (!world) return nullptr;
    const std::uint16_t side = world->Sides().GetCurrentSideId();
    if (!side) return nullptr;
    VictoryManager* manager = GetVictoryManager(side);
    if (!manager) return nullptr;
    auto* window = new MainVictoryConditionsWindow(side, *manager);
    Show(window);
    return window;
}
