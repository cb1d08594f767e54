// The scenario editor's commands, map keys and map clicks on the memory display, over the fixture
// scenario with its forces and the main map open: what each command arms or says, what a click in each
// mode does to the world, Save and Save As under the scenario's name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/EditorBuild.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameSettings.h"
#include "Arena/SaveGame.h"
#include "Arena/Session.h"
#include "Event/EventTypes.h"
#include "Event/NewUnitEvent.h"
#include "Map/Map.h"
#include "Map/MapKeyCommand.h"
#include "Map/Zoom_Window.h"
#include "MISSION/MissionRec.h"
#include "MISSION/OperationsManager.h"
#include "common/PropertySetManager.h"
#include "common/StringRegistry.h"
#include "gameui/DialogWindow.h"
#include "scenario/Side.h"
#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexSettings.h"
#include "annex/DatabaseSignature.h"
#include "editor/WorkingFolder.h"
#include "editor/database/DatabaseEditLock.h"
#include "editor/database/DatabasePassword.h"
#include "editor/database/EditorProgram.h"
#include "editor/database/EditorTools.h"
#include "editor/database/EntryActions.h"
#include "editor/scenario/AddUnit.h"
#include "editor/scenario/EditorMapCommands.h"
#include "editor/scenario/ScenarioEditorProgram.h"
#include "editor/scenario/ScenarioMenu.h"
#include "editor/scenario/VictoryEditor.h"
#include "Map/MapDraw.h"
#include "scenario/VictoryConditions.h"
#include "scenario/VictoryManager.h"
#include "support/EditorRules.h"
#include "uikit/OrvanelDisplay.h"
#include <tuple>
#include "common/DialogSpec.h"
#include "gameui/FileRequester.h"
#include "gameui/FrontEnd.h"
#include "gameui/GameWindows.h"
#include "common/GameErrors.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/Game2UIQueries.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MenuBar.h"
#include "gameui/MessageWindow.h"
#include "gameui/ScenarioTextWindow.h"
#include "gameui/SideSelection.h"
#include "gameui/SidesWindow.h"
#include "gameui/Game2UI.h"
#include "gameui/UserEventQueue.h"
#include "navigation/PathPoint.h"
#include "scenario/SideManager.h"
#include "support/AnnexTestData.h"
#include "support/ScenarioFixtureTest.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIButton.h"
#include "uikit/UIMenu.h"
#include "uikit/UIWindowManager.h"

namespace {
using namespace fixture;

class EditorCommands : public ScenarioFileTest {
protected:
    void RegisterUnits() override
    {
        testunit::RegisterTestUnits();
        RegisterVesselClasses();
    }
    void SetUp() override
    {
        annexdata::FillFixtureAnnexes();
        annexdata::AddSampleFixtureRecords();
        ScenarioFileTest::SetUp();
        ScenarioFixtureOptions options;
        options.name = "Forces";
        options.withForces = true;
        forces = WriteFixtureScenario(dir.Dir(), options);
        ASSERT_FALSE(forces.empty());
        SelectProgram();
        ShowChangesOn() = true;
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        ASSERT_TRUE(LoadScenarioFile(forces));
        SetShowAllView(true);
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        if (!FindMessageWindow(InterfaceWindowManager())) InterfaceWindowManager()->AddWindow(new Message_Window);
        map = MainMap();
        if (!map) {
            map = new Zoom_Window(0, 7, 0, 22, 640, 458, true, 0);
            map->SetWorldRect(CurrentMap()->XYBoundary());
            map->FitWindowToWorld();
            InterfaceWindowManager()->AddWindow(map);
        }
        SetMapCommandMode(0);
        const Unit* ship = FindUnit(kShip);
        ASSERT_NE(ship, nullptr);
        openSea = LatLonPoint{ship->location.latitude - 60 * 4096 / 4, ship->location.longitude - 60 * 4096 / 4};
    }
    void TearDown() override
    {
        while (CancelOpenDialog()) {}
        RunUserEvents();
        SetGameMessageListener(nullptr);
        SetSelectedUnitId(0);
        SetSelectedUnitIds({});
        SetMapCommandMode(0);
        SaveNameBuffer().clear();
        LastAddedUnitRecord() = {};
        MarkedRectangle() = Q7Rect(0, 0, 0, 0);
        DestroyInterface();
        ResetEditorRules();
        ScenarioFileTest::TearDown();
        annexdata::ResetAnnexes();
    }
    /// The program's one start-up call, made before the menu bar is built.
    virtual void SelectProgram() { SelectScenarioEditorBuild(); }
    static Zoom_Window* MainMap()
    {
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* z = dynamic_cast<Zoom_Window*>(o); z && z->numberId == Map_Window::kMainMapId) return z;
        return nullptr;
    }
    Arena& World() { return *CurrentWorld(); }
    std::string Log() const
    {
        Message_Window* log = FindMessageWindow(InterfaceWindowManager());
        return log && log->Log().Text() ? log->Log().Text() : std::string();
    }
    bool Said(const std::string& text) const
    {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos) return true;
        return Log().find(text) != std::string::npos;
    }
    /// The screen point of a position on the main map.
    void ScreenOf(const LatLonPoint& p, int& x, int& y) const
    {
        XYPoint world, screen;
        CurrentMap()->ToMapXY(p, world);
        map->WorldToScreen(screen, world);
        x = screen.x, y = screen.y;
    }
    /// A left press (and its release) on the main map at a position.
    void ClickAt(const LatLonPoint& p)
    {
        int x = 0, y = 0;
        ScreenOf(p, x, y);
        for (int raw : {0x1100, 0x1000}) {
            UI_EVENT e(UIEventCode::Mouse, raw);
            e.position = {x, y};
            map->HandleEvent(e);
        }
    }
    /// Open sea a good way from every unit (where the ship stood at the start, a quarter degree off).
    LatLonPoint OpenSea() const { return openSea; }
    void Key(int code)
    {
        UI_EVENT e(UIEventCode::Keyboard);
        e.rawCode = code;
        e.key = {static_cast<std::uint16_t>(code), 0};
        map->HandleEvent(e);
    }
    int NewUnitEvents()
    {
        int n = 0;
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::NewUnit)); e; e = FindNextEvent(e, Code(EventType::NewUnit))) ++n;
        return n;
    }

    MemoryGraphics library;
    ScriptedInputSource input;
    std::string forces;
    std::vector<std::string> messages;
    Zoom_Window* map = nullptr;
    LatLonPoint openSea;
};

// What each command arms, or says instead, by the state it finds.
TEST_F(EditorCommands, CommandsArmTheirModesOnlyWhenTheirConditionsHold)
{
    struct Case {
        const char* what;
        int command;
        bool currentSide;
        std::uint16_t selected;
        std::vector<std::uint16_t> group;
        int mode;
        const char* said;
    };
    const Case cases[] = {
        {"place, with a side", kCommandAddUnit, true, 0, {}, editormode::kPlaceUnit, "Now click on spot to place this object."},
        {"place, no side", kCommandAddUnit, false, 0, {}, 0, "Cannot create unit, no side currently selected!"},
        {"delete", kCommandDeleteUnit, true, 0, {}, editormode::kDeleteUnit, nullptr},
        {"move, no unit", kCommandMoveUnit, true, 0, {}, 0, "No unit selected to move."},
        {"move", kCommandMoveUnit, true, kShip, {}, editormode::kMoveUnit, nullptr},
        {"new parent, ships only", kCommandSetParentUnit, true, 0, {kShip, kFacility}, 0, nullptr},
        {"new parent, a helicopter", kCommandSetParentUnit, true, kHelicopter, {}, editormode::kNewParent,
         "Select new parent unit for selected unit(s)"},
        {"pass through", kCommandPassThrough, true, 0, {}, editormode::kPassThrough, nullptr},
    };
    for (const Case& c : cases) {
        messages.clear();
        ClearMessageWindow();
        SetMapCommandMode(0);
        World().Sides().SetCurrentSide(static_cast<std::uint16_t>(c.currentSide ? kBlue : 0));
        SetSelectedUnitId(c.selected);
        SetSelectedUnitIds(c.group);
        RunScenarioEditorCommand(c.command);
        EXPECT_EQ(MapCommandMode(), c.mode) << c.what;
        if (c.said) EXPECT_TRUE(Said(c.said)) << c.what;
        else EXPECT_TRUE(messages.empty()) << c.what << ": " << messages.front();
    }
    // Without a scenario the unit commands do nothing at all.
    CloseCurrentSession();
    messages.clear();
    SetMapCommandMode(0);
    for (int command : {kCommandAddUnit, kCommandDeleteUnit, kCommandMoveUnit, kCommandSetParentUnit, kCommandPassThrough}) {
        RunScenarioEditorCommand(command);
        EXPECT_EQ(MapCommandMode(), 0) << command;
    }
    EXPECT_TRUE(messages.empty());
}

// The items' user function runs a command only on a selection (1002) and answers 1002 then, 0 else.
TEST_F(EditorCommands, TheUserFunctionRunsTheItemsCommandOnlyOnASelection)
{
    World().Sides().SetCurrentSide(kBlue);
    UIW_POP_UP_ITEM item("~Add Unit", 0, BTF_NO_TOGGLE, &Menu_Bar::OnEditorCommand, kCommandAddUnit);
    UI_EVENT e(UIEventCode::Select);
    for (int code : {0, 1001, 1003}) {
        EXPECT_EQ(Menu_Bar::OnEditorCommand(&item, e, code), 0) << code;
        EXPECT_EQ(MapCommandMode(), 0) << code;
    }
    EXPECT_EQ(Menu_Bar::OnEditorCommand(&item, e, 1002), 1002);
    EXPECT_EQ(MapCommandMode(), editormode::kPlaceUnit);
    // A command the editor shares with the game runs as the game's: the message log comes to the front.
    UIW_POP_UP_ITEM shared("~Message Log", 0, BTF_NO_TOGGLE, &Menu_Bar::OnEditorCommand, 1011);
    EXPECT_EQ(Menu_Bar::OnEditorCommand(&shared, e, 1002), 1002);
    EXPECT_NE(FindMessageWindow(InterfaceWindowManager()), nullptr);
}

// The exit question names the program the user leaves.
TEST_F(EditorCommands, TheExitQuestionNamesTheEditor)
{
    UIW_POP_UP_ITEM exit("E~xit", 0, BTF_NO_TOGGLE, &Menu_Bar::OnEditorCommand, 1033);
    UI_EVENT e(UIEventCode::Select);
    EXPECT_EQ(Menu_Bar::OnEditorCommand(&exit, e, 1002), 1002);
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_EQ(OpenDialog()->title, "Exit Orvanel 3 Scenario Editor");
    while (CancelOpenDialog()) {}
}

// Choosing a side switches the change display off, and the Scenario pull-down's item says so; a bar
// built while it is off starts with that text.
TEST_F(EditorCommands, TheSideChoiceSwitchesTheChangeDisplayOffAndItsItemFollows)
{
    auto itemText = [] {
        std::vector<UIW_POP_UP_ITEM*> found;
        std::vector<UIW_POP_UP_MENU*> menus;
        for (UI_WINDOW_OBJECT* o = Menu_Bar::Current()->PullDowns()->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* p = dynamic_cast<UIW_PULL_DOWN_ITEM*>(o)) menus.push_back(&p->menu);
        while (!menus.empty()) {
            UIW_POP_UP_MENU* m = menus.back();
            menus.pop_back();
            for (UI_WINDOW_OBJECT* o = m->First(); o; o = UIW_WINDOW::Next(o))
                if (auto* i = dynamic_cast<UIW_POP_UP_ITEM*>(o)) {
                    if (i->menu.First()) menus.push_back(&i->menu);
                    else if (i->value == kCommandDisplayOption) found.push_back(i);
                }
        }
        return found.size() == 1 ? std::string(found[0]->GetText(true)) : std::to_string(found.size()) + " items";
    };
    ASSERT_TRUE(ShowChangesOn());
    EXPECT_EQ(itemText(), "Show Changes [ON]");
    for (bool confirm : {false, true}) {
        SidesWindow* choice = OpenSideChoice();
        ASSERT_NE(choice, nullptr);
        ASSERT_FALSE(choice->ListedSides().empty());
        choice->Press(confirm ? SidesWindow::kConfirm : SidesWindow::kCancel);
        RunUserEvents();
        EXPECT_EQ(ShowChangesOn(), !confirm) << confirm;
        EXPECT_EQ(itemText(), confirm ? "Show Changes [OFF]" : "Show Changes [ON]") << confirm;
    }
    // The item turns it on again; off once more, a new bar shows it off.
    RunScenarioEditorCommand(kCommandDisplayOption);
    EXPECT_TRUE(ShowChangesOn());
    EXPECT_EQ(itemText(), "Show Changes [ON]");
    SetShowChanges(false);
    EXPECT_EQ(itemText(), "Show Changes [OFF]");
    DestroyInterface();
    ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
    EXPECT_EQ(itemText(), "Show Changes [OFF]");
}

// The change display item turns its own text over; the mission profile items ask first and act only
// on Ok: Save writes the registered sets into the profile folder, Join gives the current side's
// missions copies of their sets under the side's name.
TEST_F(EditorCommands, TheDisplayOptionAndMissionProfileItemsAct)
{
    UI_EVENT e(UIEventCode::Select);
    UIW_POP_UP_ITEM changes("Show ~Changes [ON]", 0, BTF_NO_TOGGLE, &Menu_Bar::OnEditorCommand, kCommandDisplayOption);
    ASSERT_TRUE(ShowChangesOn());
    for (const char* shown : {"Show Changes [OFF]", "Show Changes [ON]"}) {
        EXPECT_EQ(Menu_Bar::OnEditorCommand(&changes, e, 1002), 1002);
        EXPECT_EQ(changes.GetText(true), shown);
        EXPECT_EQ(ShowChangesOn(), std::string(shown).find("ON") != std::string::npos);
    }

    auto profile = AdoptSmart<PropertySet>(new PropertySet);
    profile->SetName("EditorTestProfile");
    profile->SetInteger("Mission_AirGroupSize", 3);
    ASSERT_TRUE(RegisterPropertySet(profile));
    const std::string folder = GetBaseDirectory();
    SetBaseDirectory(dir.Dir() + "/");
    const std::filesystem::path written = std::filesystem::path(dir.Dir()) / "EditorTestProfile.qvs";
    UIW_POP_UP_ITEM save("Save", 0, BTF_NO_TOGGLE, &Menu_Bar::OnEditorCommand, kCommandSaveMissionProfiles);
    for (bool ok : {false, true}) {
        EXPECT_EQ(Menu_Bar::OnEditorCommand(&save, e, 1002), 1002);
        ASSERT_NE(OpenDialog(), nullptr);
        EXPECT_EQ(OpenDialog()->prompt, "Save Mission Profiles");
        EXPECT_TRUE(ok ? ConfirmOpenDialog() : CancelOpenDialog());
        EXPECT_EQ(std::filesystem::exists(written), ok);
    }
    SetBaseDirectory(folder);

    Side* blue = World().Sides().Find(kBlue);
    ASSERT_NE(blue, nullptr);
    MissionRec* standing = blue->operations.FindMission(OperationsManager::kNoMission);
    ASSERT_NE(standing, nullptr);
    standing->UseParameterSet(GetId("EditorTestProfile"));
    UIW_POP_UP_ITEM join("Join", 0, BTF_NO_TOGGLE, &Menu_Bar::OnEditorCommand, kCommandJoinMissionProfiles);
    World().Sides().SetCurrentSide(static_cast<Side*>(nullptr));
    EXPECT_EQ(Menu_Bar::OnEditorCommand(&join, e, 1002), 1002);
    EXPECT_EQ(OpenDialog(), nullptr) << "no current side: nothing asked";
    World().Sides().SetCurrentSide(kBlue);
    for (bool ok : {false, true}) {
        EXPECT_EQ(Menu_Bar::OnEditorCommand(&join, e, 1002), 1002);
        ASSERT_NE(OpenDialog(), nullptr);
        EXPECT_EQ(OpenDialog()->prompt, "Join Mission Profiles");
        EXPECT_TRUE(ok ? ConfirmOpenDialog() : CancelOpenDialog());
        ASSERT_TRUE(standing->parameters);
        EXPECT_EQ(standing->parameters->GetName(), ok ? blue->name + "_EditorTestProfile" : "EditorTestProfile");
    }
    std::int32_t size = 0;
    EXPECT_TRUE(standing->parameters->GetInteger("Mission_AirGroupSize", size));
    EXPECT_EQ(size, 3);
}

// A new area condition starts with nothing marked; a selection box drawn on the map meanwhile is the
// marked rectangle: the maps draw it, Set Poly and Ok give it to the condition as its area, and
// showing that condition in the list marks its area again.
TEST_F(EditorCommands, TheSelectionBoxMarksTheAreaThatAreaConditionsTake)
{
    World().Sides().SetCurrentSide(kBlue);
    MainVictoryConditionsWindow* main = OpenVictoryConditionsEditor();
    ASSERT_NE(main, nullptr);
    main->Press(MainVictoryConditionsWindow::kAddStation);
    auto* sub = dynamic_cast<SubVictoryWindow*>(InterfaceWindowManager()->First());
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(HasMarkedRectangle()) << "the new condition's empty area";

    // Right of the victory windows, so the map shows there.
    const int ax = 372, ay = 120, bx = 440, by = 260;
    for (auto [raw, x, y] : {std::tuple{0x1100, ax, ay}, {0x0100, bx, by}, {0x1000, bx, by}}) {
        UI_EVENT e(UIEventCode::Mouse, raw);
        e.position = {x, y};
        map->HandleEvent(e);
    }
    ASSERT_TRUE(HasMarkedRectangle());
    const Q7Rect marked = VictoryMarkedArea();
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ScreenOf(marked.corner1, x1, y1);
    ScreenOf(marked.corner2, x2, y2);
    EXPECT_NEAR(x1, ax, 2);
    EXPECT_NEAR(y1, ay, 2);
    EXPECT_NEAR(x2, bx, 2);
    EXPECT_NEAR(y2, by, 2);

    // Drawn on the map in the editors only: the box's top edge, halfway along.
    GfxBitmap* back = InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
    const auto edges = [&] {
        map->MapUpdate_Window(map->screenRegion, true);
        return std::pair{library.GetPixel(back, (x1 + x2) / 2, y1), library.GetPixel(back, x2, (y1 + y2) / 2)};
    };
    const auto drawn = edges();
    SelectEditorBuild(false);
    const auto game = edges();
    EXPECT_NE(drawn.first, game.first);
    EXPECT_NE(drawn.second, game.second);
    SelectEditorBuild(true);
    // Set Poly takes the box and redraws the maps with it (they were last drawn without).
    sub->Press(SubVictoryWindow::kSetPoly);
    EXPECT_EQ(sub->Condition().GetArea(), marked);
    EXPECT_EQ(library.GetPixel(back, (x1 + x2) / 2, y1), drawn.first);
    EXPECT_EQ(library.GetPixel(back, x2, (y1 + y2) / 2), drawn.second);

    sub->Press(SubVictoryWindow::kOk);
    RunUserEvents();
    bool taken = true;
    for (int i = 0; i < 200 && taken; ++i) ProcessNextUIEvent(&taken);
    RunUserEvents();
    VictoryCondition* root = World().Sides().Find(kBlue)->victory.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetArea(), marked);
    MarkedRectangle() = Q7Rect(0, 0, 0, 0);
    main->RefreshList();
    EXPECT_EQ(VictoryMarkedArea(), marked) << "the shown area condition marks its area";
}

// Directive 7 is the editors' own: the game build reports it as unknown, like directive 1.
TEST_F(EditorCommands, OnlyTheEditorsKnowTheMarkedRectangleDirective)
{
    MarkedRectangle() = Q7Rect(OpenSea().latitude + 4096, OpenSea().longitude, OpenSea().latitude, OpenSea().longitude + 4096);
    const std::string unknown = "MapDraw::DrawPointOfInterest: unknown directive";
    for (auto [editor, directive, reported] : {std::tuple{true, 7, false}, {true, 1, true}, {false, 7, true}, {false, 1, true}}) {
        SelectEditorBuild(editor);
        messages.clear();
        MapDraw::DrawPointOfInterest(directive, map, mapcolours::kDragBox, XYPoint(0, 0));
        // Only this draw's messages: the log keeps the earlier ones.
        EXPECT_EQ(std::find(messages.begin(), messages.end(), unknown) != messages.end(), reported)
            << "editor " << editor << ", directive " << directive;
    }
    SelectEditorBuild(true);
}

TEST_F(EditorCommands, ClicksPlaceDeleteAndMoveUnits)
{
    World().Sides().SetCurrentSide(kBlue);
    // Mode 3: the unit-type choice for the clicked spot; the mode ends.
    RunScenarioEditorCommand(kCommandAddUnit);
    ClickAt(OpenSea());
    EXPECT_EQ(MapCommandMode(), 0);
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_EQ(OpenDialog()->title, "Select Unit Type");
    while (CancelOpenDialog()) {}

    // Mode 6: a click on a unit keeps the mode; one on open map moves the selected unit there.
    SetSelectedUnitId(kShip);
    RunScenarioEditorCommand(kCommandMoveUnit);
    const LatLonPoint sub = FindUnit(kDieselSub)->location;
    ClickAt(sub);
    EXPECT_EQ(MapCommandMode(), editormode::kMoveUnit);
    const LatLonPoint shipWas = FindUnit(kShip)->location;
    const LatLonPoint to = OpenSea();
    ClickAt(to);
    EXPECT_EQ(MapCommandMode(), 0);
    const Unit* ship = FindUnit(kShip);
    ASSERT_NE(ship, nullptr);
    EXPECT_NE(ship->location.latitude, shipWas.latitude);
    EXPECT_LT(std::abs(ship->location.latitude - to.latitude), 60 * 4096 / 20);  // within a pixel or two
    EXPECT_LT(std::abs(ship->location.longitude - to.longitude), 60 * 4096 / 20);

    // Mode 5 (grey Delete): the unit under the click goes at once; a click on open map deletes nothing.
    SetSelectedUnitId(0);
    Key(0x53E0);
    EXPECT_EQ(MapCommandMode(), editormode::kDeleteUnit);
    EXPECT_TRUE(Said("Now click on object to delete."));
    ClickAt(sub);
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(FindUnit(kDieselSub), nullptr);
    const std::size_t units = World().Units().Count();
    Key(0x53E0);
    ClickAt(shipWas);  // the ship has left it
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(World().Units().Count(), units);
}

TEST_F(EditorCommands, CtrlAPlacesTheLastUnitAgainAtTheClick)
{
    World().Sides().SetCurrentSide(std::uint16_t{0});
    Key(0x1E01);
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_TRUE(Said("Cannot create unit, no side currently selected!"));
    World().Sides().SetCurrentSide(kBlue);
    const AnnexShip* ddg = ShipAnnex->Find(annexdata::id::kDestroyer);
    ASSERT_NE(ddg, nullptr);
    LastAddedUnitRecord() = {"Second", 'S', static_cast<std::uint8_t>(kBlue), ddg->id, 0};
    const int before = NewUnitEvents();
    Key(0x1E01);
    EXPECT_EQ(MapCommandMode(), editormode::kPlaceAnother);
    EXPECT_TRUE(Said("Now click on spot to place this object."));
    ClickAt(OpenSea());
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(NewUnitEvents(), before + 1);
}

// The editor acts for the side made current, whichever side the game's player plays: its units take
// paths and orders, the other sides' do not until one of them is made current.
TEST_F(EditorCommands, TheCurrentSidesUnitsAreTheOnesTheEditorCommands)
{
    struct Case {
        std::uint16_t current;
        std::uint16_t unit;
        bool commands;
    };
    const Case cases[] = {{kBlue, kShip, true},  {kBlue, kDieselSub, false}, {kRed, kDieselSub, true},
                          {kRed, kShip, false},  {kGreen, kNuclearSub, true}, {0, kShip, false}};
    for (const Case& c : cases) {
        World().Sides().SetCurrentSide(c.current);
        EXPECT_EQ(IsPlayerUnit(c.unit), c.commands) << "side " << c.current << ", unit " << c.unit;
        SetSelectedUnitId(c.unit);
        messages.clear();
        ClearMessageWindow();
        EXPECT_EQ(CanNavigate(), c.commands) << "side " << c.current << ", unit " << c.unit;
        EXPECT_EQ(Said("Can't navigate units you do not control!"), !c.commands) << "side " << c.current << ", unit " << c.unit;
    }
    SetSelectedUnitId(0);
    // In any network of the side: the ship stands on Blue's second one.
    SetShowAllView(false);
    World().Sides().SetCurrentSide(kBlue);
    EXPECT_TRUE(IsPlayerUnit(kShip));
    SetShowAllView(true);
}

// A unit just placed stands in a network of its own: the editor still shows it, picks it at a click
// and gives it a path, for the side it acts for (Show All off, as the editor starts).
TEST_F(EditorCommands, AUnitJustPlacedIsPickedAtAClickAndTakesAPath)
{
    SetShowAllView(false);
    World().Sides().SetCurrentSide(kRed);
    const AnnexShip* ddg = ShipAnnex->Find(annexdata::id::kDestroyer);
    ASSERT_NE(ddg, nullptr);
    LastAddedUnitRecord() = {"Placed", 'S', static_cast<std::uint8_t>(kRed), ddg->id, 0};
    std::vector<std::uint16_t> before;
    for (Unit* u = World().Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u)) before.push_back(u->GetId());
    Key(0x1E01);
    ClickAt(OpenSea());
    while (!World().Events().ProcessNext(0)) {}
    std::uint16_t placed = 0;
    for (Unit* u = World().Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u))
        if (std::find(before.begin(), before.end(), u->GetId()) == before.end()) placed = u->GetId();
    ASSERT_NE(placed, 0);
    const Unit* unit = FindUnit(placed);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->sideId, kRed);
    // Red had no current unit, so the placed one became it and its network the current one; the editor
    // commands a unit of any network, so the check is made with the unit outside the current one.
    std::uint16_t other = 0;
    for (Unit* u = World().Units().First(); u && other == 0; u = IDListOfFileMgr<Unit>::Next(u))
        if (u->sideId == kRed && u->networkId != 0 && u->networkId != unit->networkId) other = u->networkId;
    ASSERT_NE(other, 0) << "Red has a second network";
    World().SetCurrentNetworkId(other);
    EXPECT_NE(unit->networkId, World().CurrentNetworkId());
    SetSelectedUnitId(0);
    SetMapCommandMode(0);
    ClickAt(unit->location);
    EXPECT_EQ(SelectedUnitId(), placed);
    EXPECT_TRUE(IsPlayerUnit(placed));
    LatLonPoint shown;
    EXPECT_TRUE(GetDisplayPosition(placed, shown)) << "its selection box and its path start at it";
    // The Path button's mode: two clicks on the sea toward the ship, each a point of its path.
    SetMapCommandMode(mapmode::kEditPath);
    DeleteEditedPath();
    const LatLonPoint at = unit->location;
    ClickAt(LatLonPoint{at.latitude + 60 * 4096 / 20, at.longitude});
    ClickAt(LatLonPoint{at.latitude + 60 * 4096 / 10, at.longitude + 60 * 4096 / 20});
    unit = FindUnit(placed);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->path.Count(), 2u);
    SetMapCommandMode(0);
    DeleteEditedPath();
    SetShowAllView(true);
}

// End over the map with a unit and one of its waypoints selected hangs the unit's removal on that
// waypoint. The key reaches the editor through the map window, ahead of the window kit, which takes
// End for its own last-field move.
TEST_F(EditorCommands, EndHangsTheSelectedUnitsRemovalOnItsSelectedWaypoint)
{
    World().Sides().SetCurrentSide(kBlue);
    Unit* ship = FindUnit(kShip);
    ASSERT_NE(ship, nullptr);
    auto* first = new PathPoint;
    first->SetLocation(OpenSea());
    ship->SetPath(first);
    ASSERT_NE(ship->path.First(), nullptr);
    // The selected waypoint is the edited copy's point at the same place.
    PathPoint* copy = PathPoint::CopyPath(ship->path.First());
    SetEditedPath(copy, copy);
    SetSelectedUnitId(kShip);
    messages.clear();
    ClearMessageWindow();
    Key(0x4FE0);
    EXPECT_TRUE(Said("Remove unit event hung off this waypoint.")) << Log();
    ASSERT_EQ(ship->path.First()->events.Count(), 1u);
    EXPECT_EQ(ship->path.First()->events.First()->GetType(), Code(EventType::DeleteUnit));
    EXPECT_NE(FindUnit(kShip), nullptr);  // it goes when it gets there
    DeleteEditedPath();
}

TEST_F(EditorCommands, CtrlDeleteDeletesTheWholeGroupSelectionAndClearsIt)
{
    SetSelectedUnitIds({kShip, kDieselSub});
    SetSelectedUnitId(kFacility);
    Key(0x93E0);
    EXPECT_EQ(FindUnit(kShip), nullptr);
    EXPECT_EQ(FindUnit(kDieselSub), nullptr);
    EXPECT_NE(FindUnit(kFacility), nullptr);  // the group selection goes, not the single unit
    EXPECT_TRUE(SelectedUnitIds().empty());
    EXPECT_EQ(SelectedUnitId(), 0);
    // Without a selection nothing goes; then the single selected unit.
    const std::size_t units = World().Units().Count();
    Key(0x93E0);
    EXPECT_EQ(World().Units().Count(), units);
    SetSelectedUnitId(kFacility);
    Key(0x93E0);
    EXPECT_EQ(FindUnit(kFacility), nullptr);
}

TEST_F(EditorCommands, SaveAsksForANameAfterANewScenarioThenSavesUnderIt)
{
    ASSERT_TRUE(IsWindowOpen(Map_Window::kMainMapId));
    RunScenarioEditorCommand(kCommandNewScenario);
    while (CancelOpenDialog()) {}
    RunUserEvents();
    EXPECT_EQ(SaveNameBuffer(), "*.SCN");
    RunScenarioEditorCommand(kCommandSave);
    auto* requester = dynamic_cast<File_Requester*>(InterfaceWindowManager()->First());
    ASSERT_NE(requester, nullptr);
    EXPECT_EQ(requester->Mode(), kRequestSaveAs);
    EXPECT_EQ(requester->TypedName(), "*.SCN");
    // A name typed without an extension is a scenario's; the answer asks for the scenario's name and
    // description, then writes the scenario.
    Game().scenarioDir = dir.Dir();
    requester->EnterFolder(dir.Dir());
    requester->SetTypedName("Made");
    requester->Confirm();
    RunUserEvents();
    const std::string made = dir.Dir() + "Made.SCN";
    ScenarioText_Window* text = nullptr;
    for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o && !text; o = UIW_WINDOW::Next(o))
        text = dynamic_cast<ScenarioText_Window*>(o);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Mode(), ScenarioText_Window::kEdit);
    text->SetEnteredName("Made");
    text->Continue();
    RunUserEvents();
    ASSERT_TRUE(std::filesystem::exists(made));
    EXPECT_EQ(SaveNameBuffer(), made);

    // Save now writes under that name as it stands, asking nothing.
    std::filesystem::remove(made);
    RunScenarioEditorCommand(kCommandSave);
    EXPECT_EQ(dynamic_cast<File_Requester*>(InterfaceWindowManager()->First()), nullptr);
    EXPECT_TRUE(std::filesystem::exists(made));
    EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "Made.SAV"));
    ASSERT_TRUE(LoadScenarioFile(made));
    EXPECT_EQ(CurrentSession()->header.Name(), "Made");
    EXPECT_FALSE(CurrentSession()->header.IsSavedGame());
}

// A save to a ".SAV" name writes a saved game played by the current side: read back, that side alone
// is the player's. The open world's flags stay as they were.
TEST_F(EditorCommands, ASavedGameFromTheEditorIsTheCurrentSidesGame)
{
    auto flags = [this] {
        std::vector<int> out;
        for (Side* side = World().Sides().Sides().First(); side; side = SideList::Next(side)) out.push_back(side->playerFlag.Get());
        return out;
    };
    World().Sides().SetCurrentSide(kRed);
    const std::vector<int> before = flags();
    const std::string saved = dir.Dir() + "x.SAV";
    ASSERT_TRUE(SaveGame(saved));
    EXPECT_EQ(flags(), before);
    ASSERT_TRUE(LoadScenarioFile(saved));
    ASSERT_TRUE(CurrentSession()->header.IsSavedGame());
    for (Side* side = World().Sides().Sides().First(); side; side = SideList::Next(side))
        EXPECT_EQ(side->playerFlag.Get(), side->GetId() == kRed ? 1 : 0) << "side " << side->GetId();
}

// The two editors as the random run meets them: the program's start-up call, the commands drawn
// from (ids, and every item under the pull-downs named), each run through its item on the bar.
struct EditorVariant {
    const char* name;
    ProgramIdentity (*select)();
    std::vector<int> commands;
    std::vector<std::string> pullDowns;
    /// The user function of an id the bar carries no item for (as a key or another window runs it).
    UI_CALLBACK loose;
};
void PrintTo(const EditorVariant& v, std::ostream* os) { *os << v.name; }

// The database editor over the open scenario, its database folder and working folder the test's own.
class DatabaseEditorCommands : public EditorCommands {
protected:
    void SelectProgram() override { SelectDatabaseEditorBuild(); }
    void SetUp() override
    {
        ASSERT_TRUE(here.Entered());
        annexDirBefore = AnnexDir();
        SetAnnexDir(here.Dir() + "ANNEX/");
        std::filesystem::create_directories(here.Dir() + "ANNEX/");
        AnnexFatalErrorHook = [this](const std::string& t) { messages.push_back(t); };
        EditorCommands::SetUp();
    }
    void TearDown() override
    {
        EditorCommands::TearDown();
        ProgramDatabaseEditLock().Release();
        ProgramDatabaseSignature().SetFolder({});
        AnnexFatalErrorHook = nullptr;
        SetAnnexDir(annexDirBefore);
    }
    ExportWorkingFolder here{"database-commands"};
    std::string annexDirBefore;
};

// The units of the open scenario never keep a class record the database commands freed: a reload
// gives them the new lists' records, a deleted entry leaves them none.
TEST_F(DatabaseEditorCommands, TheOpenScenariosUnitsFollowAReloadAndADeletedEntry)
{
    auto* ship = dynamic_cast<Ship*>(FindUnit(kShip));
    ASSERT_NE(ship, nullptr);
    auto* plane = static_cast<Plane*>(World().Units().Insert(std::make_unique<Plane>(annexdata::id::kFighter, 40, 0)));
    ASSERT_NE(ship->classRecord, nullptr);
    ASSERT_NE(plane->planeRecord, nullptr);
    RunDatabaseCommand(kCommandSaveAnnexes);
    const AnnexShip* oldShip = ship->classRecord;
    RunDatabaseCommand(kCommandReloadDatabase);
    ASSERT_NE(ShipAnnex->Find(ship->databaseId), oldShip) << "the reload kept the old lists";
    EXPECT_EQ(ship->classRecord, ShipAnnex->Find(ship->databaseId));
    EXPECT_EQ(plane->planeRecord, FindAnnexPlane(plane->databaseId));
    EXPECT_NE(ship->classRecord, nullptr);
    EXPECT_TRUE(DeleteEntry(AnnexKind::Ship, ship->databaseId));
    EXPECT_EQ(ship->classRecord, nullptr);
    EXPECT_FALSE(ship->CanReplenishOthers());
    EXPECT_TRUE(DeleteEntry(AnnexKind::Plane, plane->databaseId));
    EXPECT_EQ(plane->planeRecord, nullptr);
}

// Delete Entry of a class the open scenario's ship is built from asks first, naming the ship (also
// for an entry only the class reaches); Cancel keeps it, Ok deletes it.
TEST_F(DatabaseEditorCommands, DeletingAnEntryTheOpenScenarioUsesAsksFirst)
{
    Unit* ship = FindUnit(kShip);
    ASSERT_NE(ship, nullptr);
    const auto classId = static_cast<std::uint16_t>(ship->databaseId);
    const std::vector<std::string> users = ScenarioUnitsUsing(AnnexKind::Ship, classId);
    EXPECT_NE(std::find(users.begin(), users.end(), ship->name), users.end());
    const AnnexShip* record = ShipAnnex->Find(classId);
    ASSERT_NE(record, nullptr);
    ASSERT_FALSE(record->sensors.empty());
    const std::vector<std::string> sensorUsers = ScenarioUnitsUsing(AnnexKind::Sensor, record->sensors.front().id);
    EXPECT_NE(std::find(sensorUsers.begin(), sensorUsers.end(), ship->name), sensorUsers.end());
    EXPECT_TRUE(ScenarioUnitsUsing(AnnexKind::Ship, 999).empty());

    auto choose = [&] {
        auto spec = NewDialogSpec(0, nullptr);
        spec->data = 10028;  // Ship Delete
        DialogList list;
        dialog_list_member m;
        m.id = classId;
        m.state = 1;
        list.push_back(m);
        AddListDialData(*spec, std::move(list));
        DeleteSelectedEntry(*spec);
    };
    choose();
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_NE(OpenDialog()->title.find("the open scenario's unit"), std::string::npos) << OpenDialog()->title;
    EXPECT_NE(OpenDialog()->title.find(ship->name), std::string::npos) << OpenDialog()->title;
    EXPECT_TRUE(CancelOpenDialog());
    RunUserEvents();
    EXPECT_NE(ShipAnnex->Find(classId), nullptr);
    choose();
    EXPECT_TRUE(ConfirmOpenDialog());
    RunUserEvents();
    EXPECT_EQ(ShipAnnex->Find(classId), nullptr);
    EXPECT_EQ(dynamic_cast<Ship*>(FindUnit(kShip))->classRecord, nullptr);
}

class EditorRandomRun : public DatabaseEditorCommands, public testing::WithParamInterface<EditorVariant> {
protected:
    void SelectProgram() override { GetParam().select(); }
    static void Collect(UIW_POP_UP_MENU& menu, std::vector<UIW_POP_UP_ITEM*>& out)
    {
        for (UI_WINDOW_OBJECT* o = menu.First(); o; o = UIW_WINDOW::Next(o))
            if (auto* item = dynamic_cast<UIW_POP_UP_ITEM*>(o)) {
                if (item->menu.First()) Collect(item->menu, out);
                else if (item->callback) out.push_back(item);
            }
    }
    static void Buttons(UIW_WINDOW* w, std::vector<UIW_BUTTON*>& out)
    {
        for (UI_WINDOW_OBJECT* o = w->First(); o; o = UIW_WINDOW::Next(o)) {
            if (auto* b = dynamic_cast<UIW_BUTTON*>(o)) out.push_back(b);
            if (auto* inner = dynamic_cast<UIW_WINDOW*>(o)) Buttons(inner, out);
        }
    }
    /// The items the run draws from: the variant's ids in its order (the bar's item, else one of the
    /// test's), then every item of its pull-downs.
    std::vector<UIW_POP_UP_ITEM*> Items() const
    {
        Menu_Bar* bar = Menu_Bar::Current();
        std::vector<UIW_POP_UP_ITEM*> all, out;
        std::vector<UIW_POP_UP_ITEM*> named;
        for (UI_WINDOW_OBJECT* o = bar ? bar->PullDowns()->First() : nullptr; o; o = UIW_WINDOW::Next(o))
            if (auto* p = dynamic_cast<UIW_PULL_DOWN_ITEM*>(o)) {
                const std::size_t before = all.size();
                Collect(p->menu, all);
                if (std::find(GetParam().pullDowns.begin(), GetParam().pullDowns.end(), p->GetText()) != GetParam().pullDowns.end())
                    named.insert(named.end(), all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
            }
        for (int id : GetParam().commands) {
            auto it = std::find_if(all.begin(), all.end(), [id](UIW_POP_UP_ITEM* i) { return i->value == id; });
            if (it != all.end()) {
                out.push_back(*it);
                continue;
            }
            loose.push_back(std::make_unique<UIW_POP_UP_ITEM>("", 0, BTF_NO_TOGGLE, GetParam().loose, id));
            out.push_back(loose.back().get());
        }
        out.insert(out.end(), named.begin(), named.end());
        return out;
    }
    mutable std::vector<std::unique_ptr<UIW_POP_UP_ITEM>> loose;
};

// A seeded run of menu commands, keys, clicks and answers in any order: nothing crashes, and the
// world saved afterwards reads back with the units left in it.
TEST_P(EditorRandomRun, ARunOfCommandsKeysAndClicksLeavesAWorldThatSavesAndReadsBack)
{
    const std::vector<UIW_POP_UP_ITEM*> items = Items();
    ASSERT_FALSE(items.empty());
    const int keys[] = {0x52E0, 0x1E01, 0x53E0, 0x93E0, 0x4FE0, 0x92E0, 0x1910, 0x011B, 0x3920, 0x0E08, 0x1C0D, 0x4B00};
    std::mt19937 random(7401);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    UI_REGION client{};
    ASSERT_TRUE(map->ClientArea(client));
    for (int step = 0; step < 400; ++step) {
        switch (pick(7)) {
        case 0: {
            // The item's own user function, as a selection on the bar runs it.
            UIW_POP_UP_ITEM* item = items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))];
            UI_EVENT select(UIEventCode::Select);
            item->callback(item, select, 1002);
            break;
        }
        case 1: Key(keys[pick(static_cast<int>(std::size(keys)))]); break;
        case 2:
        case 3: {
            // Mostly on the units, now and then anywhere in the window.
            const std::vector<std::uint16_t> ids{kShip, kHelicopter, kDieselSub, kFacility, kNuclearSub, 1};
            int x = client.left + pick(client.right - client.left + 1), y = client.top + pick(client.bottom - client.top + 1);
            if (const Unit* u = FindUnit(ids[pick(static_cast<int>(ids.size()))]); u && pick(3) != 0) ScreenOf(u->location, x, y);
            for (int raw : {0x1100, 0x1000}) {
                UI_EVENT e(UIEventCode::Mouse, raw);
                e.position = {x, y};
                map->HandleEvent(e);
            }
            break;
        }
        case 4: {
            const std::vector<std::uint16_t> ids{0, kShip, kHelicopter, kGroup, kAirGroup, kDieselSub, kFacility, 999};
            SetSelectedUnitId(ids[pick(static_cast<int>(ids.size()))]);
            SetSelectedUnitIds(pick(2) ? std::vector<std::uint16_t>{} : std::vector<std::uint16_t>{kHelicopter, kAirGroup, kShip});
            World().Sides().SetCurrentSide(static_cast<std::uint16_t>(pick(4)));
            break;
        }
        case 5:
            // An open dialog is answered either way; windows and requesters take Esc.
            if (OpenDialog()) pick(2) ? ConfirmOpenDialog() : CancelOpenDialog();
            else if (UI_WINDOW_OBJECT* front = InterfaceWindowManager()->First(); front && front != map) {
                UI_EVENT esc(UIEventCode::Keyboard);
                esc.rawCode = 0x011B;
                esc.key = {0x011B, 0};
                front->HandleEvent(esc);
            }
            break;
        default:
            // A button of the front window (its rows are buttons too): Ok, Cancel, a choice. The file
            // requester only takes Esc: its folder buttons lead out of the test's folder.
            if (auto* front = dynamic_cast<UIW_WINDOW*>(InterfaceWindowManager()->First());
                front && front != map && !dynamic_cast<File_Requester*>(front)) {
                std::vector<UIW_BUTTON*> buttons;
                Buttons(front, buttons);
                if (!buttons.empty()) {
                    UI_EVENT select(UIEventCode::Select);
                    UIW_BUTTON* b = buttons[static_cast<std::size_t>(pick(static_cast<int>(buttons.size())))];
                    b->HandleEvent(select);
                }
            }
            break;
        }
        RunUserEvents();
        bool taken = true;
        for (int i = 0; i < 200 && taken; ++i) ProcessNextUIEvent(&taken);
    }
    while (CancelOpenDialog()) {}
    RunUserEvents();
    SetMapCommandMode(0);
    // The database editor's lock item still tells the lock state, whatever the pass-phrase dialogs did.
    if (UIW_PULL_DOWN_ITEM* state = Menu_Bar::Current()->DatabaseStateItem()) {
        EXPECT_STREQ(state->GetText(), DatabaseStateText(MenuBarDatabaseLocked()));
    }
    std::vector<std::uint16_t> left;
    for (Unit* u = World().Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u)) left.push_back(u->GetId());
    const std::string saved = dir.Dir() + "Random.SCN";
    ASSERT_TRUE(SaveGame(saved));
    ASSERT_TRUE(LoadScenarioFile(saved));
    std::vector<std::uint16_t> read;
    for (Unit* u = World().Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u)) read.push_back(u->GetId());
    EXPECT_EQ(read, left);
}

INSTANTIATE_TEST_SUITE_P(
    BothEditors, EditorRandomRun,
    testing::Values(
        // The scenario editor's own commands and a few of the game's it shares.
        EditorVariant{"ScenarioEditor", SelectScenarioEditorBuild,
                      {kCommandAddUnit, kCommandDeleteUnit, kCommandMoveUnit, kCommandSetParentUnit, kCommandPassThrough,
                       kCommandCopyThreatPoly, kCommandLockReferencePoints, kCommandUnlockReferencePoints,
                       kCommandAlternateLocation, kCommandScrubLaunches, kCommandEditAircraft, kCommandSetSide,
                       kCommandRebuildUnit, kCommandRebuildUnitMagazine, kCommandRebuildAllUnits,
                       kCommandRebuildAllMagazines, kCommandEditSides, kCommandVictoryConditions, kCommandLink16Setup,
                       kCommandScenarioDuration, kCommandChangeStartDate, kCommandSonarConditions,
                       kCommandExportTextData, kCommandSaveAs, kCommandDisplayOption, 1004, 1011, 1012, 1013},
                      {}, &Menu_Bar::OnEditorCommand},
        // The database editor: every item of its two pull-downs, and the same game commands.
        EditorVariant{"DatabaseEditor", SelectDatabaseEditorBuild, {1004, 1011, 1012, 1013}, {"&Database", "&Countries"},
                      &Menu_Bar::DispatchCommand}),
    [](const testing::TestParamInfo<EditorVariant>& info) { return std::string(info.param.name); });

}  // namespace
