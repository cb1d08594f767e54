// The victory conditions editor over the fixture scenario on the memory display: levels, adding,
// deleting, the condition dialog's fields and its thing pickers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameFile.h"
#include "Arena/ProgramSettings.h"
#include "editor/scenario/ScenarioMenu.h"
#include "editor/scenario/VictoryEditor.h"
#include "common/DialogSpec.h"
#include "gameui/DialogWindow.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/SidesWindow.h"
#include "gameui/UserEventQueue.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryConditions.h"
#include "scenario/VictoryManager.h"
#include "scenario/VictoryThings.h"
#include "support/ScenarioFixtureTest.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIString.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {

class VictoryEditor : public ScenarioFileTest {
protected:
    void SetUp() override
    {
        ScenarioFileTest::SetUp();
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        ASSERT_TRUE(LoadScenarioFile(scenario));
        Arena* world = CurrentWorld();
        ASSERT_NE(world, nullptr);
        if (Side* s = world->Sides().Sides().First()) side = s->GetId();
        ASSERT_NE(side, 0);
        world->Sides().SetCurrentSide(side);
        world->Sides().Find(side)->victory.SetRoot(nullptr);
    }
    void TearDown() override
    {
        while (CancelOpenDialog()) {}
        RunUserEvents();
        DestroyInterface();
        SetGameMessageListener(nullptr);
        Program().editorAutoRun = false;
        ScenarioFileTest::TearDown();
    }
    static void Pump()
    {
        RunUserEvents();
        bool taken = true;
        for (int i = 0; i < 200 && taken; ++i) ProcessNextUIEvent(&taken);
        RunUserEvents();
    }
    // Marks the nth entry of the front dialog's list (as a click would), the others unmarked.
    static void ChooseEntry(std::size_t n)
    {
        auto* dialog = dynamic_cast<Dialog_Window*>(InterfaceWindowManager()->First());
        ASSERT_NE(dialog, nullptr);
        for (UI_WINDOW_OBJECT* o = dialog->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* list = dynamic_cast<UIW_VT_LIST*>(o)) {
                std::size_t i = 0;
                for (UI_WINDOW_OBJECT* e = list->First(); e; e = UIW_WINDOW::Next(e), ++i)
                    e->statusFlags = i == n ? (e->statusFlags | WOS_SELECTED) : (e->statusFlags & ~WOS_SELECTED);
                return;
            }
        FAIL() << "no list";
    }
    template <class W>
    static W* Front()
    {
        return dynamic_cast<W*>(InterfaceWindowManager()->First());
    }
    VictoryManager& Manager() { return CurrentWorld()->Sides().Find(side)->victory; }
    MemoryGraphics library;
    ScriptedInputSource input;
    std::uint16_t side = 0;
    std::vector<std::string> messages;
};

TEST_F(VictoryEditor, TheTreeIsBuiltLevelByLevel)
{
    RunScenarioEditorCommand(kCommandVictoryConditions);
    auto* main = Front<MainVictoryConditionsWindow>();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->Lines().empty());
    // Add Damage on the empty tree opens its dialog; Ok makes it the root, shown alone and marked.
    main->Press(MainVictoryConditionsWindow::kAddDamage);
    auto* sub = Front<SubVictoryWindow>();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->Type(), 3);
    EXPECT_EQ(sub->Field("Number of Units")->Text(), std::string("1"));
    EXPECT_EQ(sub->Field("Percent Damage")->Text(), std::string("100"));
    sub->Press(SubVictoryWindow::kOk);
    Pump();
    ASSERT_NE(Manager().Root(), nullptr);
    EXPECT_EQ(Manager().Root()->GetKind(), VictoryCondition::kDamage);
    EXPECT_EQ(main->Lines(), std::vector<std::string>{"Damage/Destroy"});
    EXPECT_EQ(main->MarkedLine(), 0);
    // Only one condition at the top; the refusals change nothing.
    messages.clear();
    main->Press(MainVictoryConditionsWindow::kAddDamage);
    main->Press(MainVictoryConditionsWindow::kAddComposite);
    main->Press(MainVictoryConditionsWindow::kUpLevel);
    main->Press(MainVictoryConditionsWindow::kDownLevel);
    EXPECT_EQ(messages, (std::vector<std::string>{"Cannot add multiple victory conditions to top level!",
                                                  "Cannot add multiple victory conditions to top level!",
                                                  "Already at top level", "Must select a Composite VC to navigate down"}));
    EXPECT_EQ(Front<SubVictoryWindow>(), nullptr);
    // Top-level Delete removes the whole tree.
    main->Press(MainVictoryConditionsWindow::kDelete);
    EXPECT_EQ(Manager().Root(), nullptr);
    EXPECT_TRUE(main->Lines().empty());
    // A composite root, three children inside it, Up Level shows the root again.
    main->Press(MainVictoryConditionsWindow::kAddComposite);
    ASSERT_NE(Manager().Root(), nullptr);
    EXPECT_EQ(main->Lines(), std::vector<std::string>{"Composite "});
    main->Press(MainVictoryConditionsWindow::kDownLevel);
    EXPECT_EQ(main->Depth(), 1u);
    EXPECT_TRUE(main->Lines().empty());
    for (int button : {MainVictoryConditionsWindow::kAddProtect, MainVictoryConditionsWindow::kAddStation,
                       MainVictoryConditionsWindow::kAddProtectStation}) {
        main->Press(button);
        ASSERT_NE(Front<SubVictoryWindow>(), nullptr) << button;
        Front<SubVictoryWindow>()->Press(SubVictoryWindow::kOk);
        Pump();
    }
    EXPECT_EQ(Manager().Root()->GetChildCount(), 3u);
    EXPECT_EQ(main->Lines(), (std::vector<std::string>{"Protect", "Reach Area", "Protect Area"}));
    // Cancel on a new condition leaves the tree.
    main->Press(MainVictoryConditionsWindow::kAddDamage);
    ASSERT_NE(Front<SubVictoryWindow>(), nullptr);
    Front<SubVictoryWindow>()->Press(SubVictoryWindow::kCancel);
    Pump();
    EXPECT_EQ(Manager().Root()->GetChildCount(), 3u);
    EXPECT_EQ(Front<MainVictoryConditionsWindow>(), main);
    // Deleting inside the composite: the children go one by one, the composite stays, empty.
    for (int i = 0; i < 3; ++i) main->Press(MainVictoryConditionsWindow::kDelete);
    EXPECT_EQ(Manager().Root()->GetChildCount(), 0u);
    EXPECT_TRUE(main->Lines().empty());
    main->Press(MainVictoryConditionsWindow::kUpLevel);
    EXPECT_EQ(main->Depth(), 0u);
    EXPECT_EQ(main->Lines(), std::vector<std::string>{"Composite "});
    // A composite without children offers 1..1.
    main->Press(MainVictoryConditionsWindow::kModify);
    sub = Front<SubVictoryWindow>();
    ASSERT_NE(sub, nullptr);
    sub->Field("Number of Conditions")->SetText(-1, "2");
    messages.clear();
    sub->Press(SubVictoryWindow::kOk);
    EXPECT_EQ(messages.size(), 1u) << "out of range: refused";
    sub->Press(SubVictoryWindow::kCancel);
    Pump();
    main->Press(MainVictoryConditionsWindow::kContinue);
    Pump();
    EXPECT_EQ(Front<MainVictoryConditionsWindow>(), nullptr);
}

TEST_F(VictoryEditor, AreaTimesAndTimingAreStoredInSeconds)
{
    auto* main = OpenVictoryConditionsEditor();
    ASSERT_NE(main, nullptr);
    main->Press(MainVictoryConditionsWindow::kAddStation);
    auto* sub = Front<SubVictoryWindow>();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->TimingText(), "Relative");
    sub->Field("Start Time: Hours")->SetText(-1, "1");
    sub->Field("Start Time: Minutes")->SetText(-1, "30");
    sub->Press(SubVictoryWindow::kTiming);
    EXPECT_EQ(sub->TimingText(), "Absolute");
    VictoryMarkedArea() = Q7Rect(10, 20, 30, 40);
    sub->Press(SubVictoryWindow::kOk);
    Pump();
    VictoryCondition* c = Manager().Root();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetStartTime(), 5400u);
    EXPECT_TRUE(c->IsAbsolute());
    EXPECT_EQ(c->GetArea(), Q7Rect(10, 20, 30, 40));
    main->Press(MainVictoryConditionsWindow::kModify);
    sub = Front<SubVictoryWindow>();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->Field("Start Time: Hours")->Text(), std::string("1"));
    EXPECT_EQ(sub->Field("Start Time: Minutes")->Text(), std::string("30"));
    sub->Press(SubVictoryWindow::kTiming);
    sub->Press(SubVictoryWindow::kOk);
    Pump();
    EXPECT_FALSE(c->IsAbsolute());
}

TEST_F(VictoryEditor, PickersAddThingsAndSkipGroupsAndDeletedUnits)
{
    Program().editorAutoRun = true;
    auto* main = OpenVictoryConditionsEditor();
    ASSERT_NE(main, nullptr);
    main->Press(MainVictoryConditionsWindow::kAddDamage);
    auto* sub = Front<SubVictoryWindow>();
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->ExpectedBox(), nullptr);
    EXPECT_STREQ(sub->ExpectedBox()->GetText(), "Expected To Be Met");
    // The fixed type list: none selected, so OK adds nothing; a chosen "Sub" adds a type thing.
    sub->Press(SubVictoryWindow::kAddType);
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_NE(Front<SubVictoryWindow>(), sub) << "the dialog leaves the screen";
    ASSERT_EQ(OpenDialog()->lists.size(), 1u);
    ASSERT_EQ(OpenDialog()->lists[0].size(), 4u);
    for (const dialog_list_member& m : OpenDialog()->lists[0]) EXPECT_EQ(m.state, 0);
    EXPECT_TRUE(ConfirmOpenDialog());
    Pump();
    EXPECT_TRUE(sub->ThingLines().empty());
    sub->Press(SubVictoryWindow::kAddType);
    ASSERT_NE(OpenDialog(), nullptr);
    ChooseEntry(1);
    EXPECT_TRUE(ConfirmOpenDialog());
    Pump();
    EXPECT_EQ(sub->ThingLines(), std::vector<std::string>{"Type: Submarine"});
    // The class picker: the first unit's class.
    sub->Press(SubVictoryWindow::kAddClass);
    ASSERT_NE(OpenDialog(), nullptr);
    ASSERT_FALSE(OpenDialog()->lists[0].empty());
    EXPECT_TRUE(ConfirmOpenDialog());
    Pump();
    ASSERT_EQ(sub->ThingLines().size(), 2u);
    EXPECT_EQ(sub->ThingLines()[1].rfind("Class: ", 0), 0u);
    // The unit pickers list the world's units that are not groups, the first selected.
    sub->Press(SubVictoryWindow::kAddUnit);
    ASSERT_NE(OpenDialog(), nullptr);
    DialogList& units = OpenDialog()->lists[0];
    ASSERT_FALSE(units.empty());
    EXPECT_EQ(units[0].state, 1);
    for (const dialog_list_member& m : units) {
        Unit* u = CurrentWorld()->Units().Find(static_cast<std::uint16_t>(m.id));
        ASSERT_NE(u, nullptr) << m.text;
        EXPECT_EQ(u->GroupType(), 0) << m.text;
        // Each row names the unit, its side and its id (units of one class share names).
        EXPECT_EQ(m.text, UnitPickText(*u));
        EXPECT_NE(m.text.find("#" + std::to_string(u->GetId()) + ")"), std::string::npos) << m.text;
        EXPECT_EQ(m.text.rfind(u->name.substr(0, 5), 0), 0u) << m.text;
        EXPECT_LE(m.text.size(), 31u) << m.text;
    }
    // The chosen unit is deleted meanwhile: nothing added.
    const std::uint16_t gone = static_cast<std::uint16_t>(units[0].id);
    Unit* goneUnit = CurrentWorld()->Units().Find(gone);
    CurrentWorld()->Units().Remove(goneUnit);
    delete goneUnit;
    EXPECT_TRUE(ConfirmOpenDialog());
    Pump();
    EXPECT_EQ(sub->ThingLines().size(), 2u);
    // A thing chosen and deleted; Ok with the box ticked sets the mark.
    ThingManager* things = sub->Condition().GetThings();
    ASSERT_NE(things, nullptr);
    sub->Press(SubVictoryWindow::kThing, things->First()->GetId());
    sub->Press(SubVictoryWindow::kDeleteThing);
    EXPECT_EQ(sub->ThingLines().size(), 1u);
    sub->ExpectedBox()->statusFlags |= WOS_SELECTED;
    sub->Press(SubVictoryWindow::kOk);
    Pump();
    ASSERT_NE(Manager().Root(), nullptr);
    EXPECT_EQ(Manager().Root()->expectedState.Get(), 1);
}

// The main window names the side whose tree it edits; a unit picked for a condition keeps the unit's
// own name (the picker's row adds its side and id).
TEST_F(VictoryEditor, TheWindowNamesItsSideAndAPickedUnitKeepsItsName)
{
    auto* main = OpenVictoryConditionsEditor();
    ASSERT_NE(main, nullptr);
    std::string title;
    // The title bar is one of the window's support objects.
    for (UI_ELEMENT* e = main->supportList.First(); e; e = e->Next())
        if (auto* t = dynamic_cast<UIW_TITLE*>(e)) title = t->GetText();
    EXPECT_EQ(title, "Victory Conditions: " + CurrentWorld()->Sides().Find(side)->name);
    main->Press(MainVictoryConditionsWindow::kAddDamage);
    auto* sub = Front<SubVictoryWindow>();
    ASSERT_NE(sub, nullptr);
    sub->Press(SubVictoryWindow::kAddUnit);
    ASSERT_NE(OpenDialog(), nullptr);
    ASSERT_FALSE(OpenDialog()->lists[0].empty());
    const Unit* picked = CurrentWorld()->Units().Find(static_cast<std::uint16_t>(OpenDialog()->lists[0][0].id));
    ASSERT_NE(picked, nullptr);
    EXPECT_TRUE(ConfirmOpenDialog());
    Pump();
    EXPECT_EQ(sub->ThingLines(), std::vector<std::string>{("Unit : " + picked->name).substr(0, 30)});
    // Cancel puts the main window back on the screen, where the interface's end deletes it.
    sub->Press(SubVictoryWindow::kCancel);
    Pump();
}

TEST_F(VictoryEditor, WithoutACurrentSideNothingOpens)
{
    CurrentWorld()->Sides().SetCurrentSide(static_cast<Side*>(nullptr));
    EXPECT_EQ(OpenVictoryConditionsEditor(), nullptr);
    EXPECT_EQ(Front<MainVictoryConditionsWindow>(), nullptr);
}

// The sides item opens the side window's editing form over the open scenario.
TEST_F(VictoryEditor, EditSidesOpensTheSideWindowsEditingForm)
{
    RunScenarioEditorCommand(kCommandEditSides);
    auto* sides = Front<SidesWindow>();
    ASSERT_NE(sides, nullptr);
    EXPECT_EQ(sides->Mode(), 1);
    InterfaceWindowManager()->RemoveWindow(sides);
    delete sides;
}

}  // namespace
