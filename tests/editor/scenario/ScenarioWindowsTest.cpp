// The scenario editor's windows on the memory display: the sonar conditions dialog and the map window
// the creator opens over a new scenario (with the overlays of GIS overlay mode).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "Arena/EditorBuild.h"
#include "Arena/GameSettings.h"
#include "Arena/ProgramSettings.h"
#include "Map/GISManager.h"
#include "Map/Map_Window.h"
#include "Map/Zoom_Window.h"
#include "annex/AnnexDatabaseLoad.h"
#include "editor/scenario/ScenarioCreator.h"
#include "editor/scenario/ScenarioEditorProgram.h"
#include "editor/scenario/BatchRebuild.h"
#include "editor/scenario/ScenarioMenu.h"
#include "editor/scenario/ScenarioSettings.h"
#include "editor/scenario/SonarConditionsDialog.h"
#include "common/DialogSpec.h"
#include "gameui/DialogWindow.h"
#include "gameui/FileRequester.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MenuBar.h"
#include "gameui/UserEventQueue.h"
#include "sensors/SonarData.h"
#include "support/EditorRules.h"
#include "support/MapTestData.h"
#include "support/ScenarioFixtureTest.h"
#include "support/ShapefileWriter.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIButton.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIMenu.h"
#include "uikit/UIWindowManager.h"

namespace {

// Drives the scenario editor's windows on an in-memory display by calling button callbacks
// directly, then reads the outcome from the window manager, the session's sonar data, the map
// windows and the files written. A press usually only queues the closing of its window;
// RunUserEvents carries the queue out, so a test calls it before it expects a window to be gone.
// The display, the current session and the game and program settings are shared global state,
// which is why SetUp and TearDown frame each test with their creation and reset.
class ScenarioWindows : public ScenarioFileTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT here leaves SetUp early and GoogleTest then skips the test body, but
        // TearDown still runs, so the teardown has to cope with a partly built fixture.
        ScenarioFileTest::SetUp();
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        ASSERT_TRUE(worldfiles::WriteWorldFiles(dir.Dir(), {{1, 80}}));
        // The map folder is the one the world files were just written to, and the scratch map goes
        // there too, so CreateScenario works wholly inside the fixture's directory.
        Game().mapDir = dir.Dir();
        Game().scratchFile = dir.Dir() + "temp.map";
    }
    void TearDown() override
    {
        // Closings still queued are run while the window manager exists; after DestroyInterface
        // they would refer to windows that are gone.
        RunUserEvents();
        DestroyInterface();
        // Overlay mode is a program-wide flag that one test switches on. Clearing it here keeps it
        // out of the next test even when that one stopped at a failed ASSERT.
        Program().gisOverlayMode = false;
        ResetGameSettings();
        ScenarioFileTest::TearDown();
    }
    // Calls the callback directly, without mouse or focus. 1002 is the code that makes a callback
    // act; the pull-down test below shows that an item called with 0 does nothing and returns 0.
    static int Press(UIW_BUTTON* button)
    {
        UI_EVENT e(UIEventCode::Select);
        return button->callback(button, e, 1002);
    }
    // Compares addresses and never dereferences w, so it may also be asked about a dialog that the
    // queued events have already closed.
    static bool Shown(UIW_WINDOW* w)
    {
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
            if (o == w) return true;
        return false;
    }
    static std::vector<Zoom_Window*> MainMaps()
    {
        std::vector<Zoom_Window*> maps;
        // The manager's list mixes windows of all kinds. The cast picks the zoom windows and the
        // id then keeps only main maps, so a zoom window with another id is not counted.
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* z = dynamic_cast<Zoom_Window*>(o); z && z->numberId == Map_Window::kMainMapId) maps.push_back(z);
        return maps;
    }
    // Both overlay and map window tests create their scenarios from this choice. It must stay one
    // that CreateScenario can satisfy with the world files written in SetUp.
    ScenarioCreatorChoice Choice()
    {
        ScenarioCreatorChoice c;
        c.selection = {1, 1, 0, 1, 0};
        c.weather = false;
        return c;
    }

    // The display and input source are handed to CreateDisplayAndDevices and must outlive the
    // interface. They do, as TearDown destroys the interface before the fixture's members go.
    MemoryGraphics library;
    ScriptedInputSource input;
};

// The conditions are stored as 2, 1 and 3 before the dialog opens. None is 0, the entry a dialog
// without a scenario starts at, and all differ, so neither a default nor two swapped lists could
// pass for a correct preselection.
TEST_F(ScenarioWindows, SonarDialogPreselectsTheStoredConditionsAndOkWritesTheChoice)
{
    ASSERT_TRUE(LoadScenarioFile(scenario));
    SonarData& data = *CurrentSession()->arena->Sonar();
    ASSERT_TRUE(ApplySonarConditions(data, CurrentSession()->arena->Random(), 2, 1, 3));
    SonarConditionsDialog* dialog = OpenSonarConditionsDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Shown(dialog));
    EXPECT_EQ(SonarConditionsDialog::Selected(dialog->OceanList()), 2);
    EXPECT_EQ(SonarConditionsDialog::Selected(dialog->SeasonList()), 1);
    EXPECT_EQ(SonarConditionsDialog::Selected(dialog->BandList()), 3);
    EXPECT_STREQ(dialog->OceanList()->Text(), "North Pacific");
    EXPECT_STREQ(dialog->BandList()->Text(), "Mediterranean");

    // Each list moves to a value other than the stored one (2 to 5, 1 to 2, 3 to 0), so a choice
    // that OK failed to write would show.
    SonarConditionsDialog::Select(dialog->OceanList(), 5);
    SonarConditionsDialog::Select(dialog->SeasonList(), 2);
    SonarConditionsDialog::Select(dialog->BandList(), 0);
    Press(dialog->OkButton());
    EXPECT_EQ(data.Ocean(), 5u);
    EXPECT_EQ(data.Season(), 2u);
    EXPECT_EQ(data.ZoneBand(), 0u);
    // The three indexes alone are not enough: absorption, the zone band flag and the bottom depth
    // depend on them and have to be brought up to date by the same press.
    EXPECT_FLOAT_EQ(data.Absorption(4), 2.5853F);
    EXPECT_EQ(data.zoneBandFlag, 0);
    EXPECT_DOUBLE_EQ(data.BottomDepth(), -2135.0);
    // Until the main loop closes it, a second press does nothing.
    SonarConditionsDialog::Select(dialog->OceanList(), 0);
    Press(dialog->OkButton());
    EXPECT_EQ(data.Ocean(), 5u);
    EXPECT_EQ(ActiveSonarConditionsDialog(), dialog);
    RunUserEvents();
    EXPECT_EQ(ActiveSonarConditionsDialog(), nullptr);
    EXPECT_FALSE(Shown(dialog));

    // Reopened: the last choice.
    dialog = OpenSonarConditionsDialog();
    EXPECT_EQ(SonarConditionsDialog::Selected(dialog->OceanList()), 5);
    EXPECT_EQ(SonarConditionsDialog::Selected(dialog->SeasonList()), 2);
    EXPECT_EQ(SonarConditionsDialog::Selected(dialog->BandList()), 0);
    // Cancel writes nothing.
    SonarConditionsDialog::Select(dialog->BandList(), 3);
    // Band 3 is marked while 0 is stored, so a Cancel that wrote the lists would turn the zone
    // band into 3.
    Press(dialog->CancelButton());
    RunUserEvents();
    EXPECT_EQ(data.ZoneBand(), 0u);
    EXPECT_EQ(ActiveSonarConditionsDialog(), nullptr);
}

// No scenario is loaded, so there are no conditions to preselect and none to write. The lists
// stand at index 0, and OK has to cope with the absent session and still queue the closing.
TEST_F(ScenarioWindows, SonarDialogWithoutAScenarioStartsAtTheFirstEntriesAndOnlyCloses)
{
    SonarConditionsDialog* dialog = OpenSonarConditionsDialog();
    ASSERT_NE(dialog, nullptr);
    for (UIW_COMBO_BOX* list : {dialog->OceanList(), dialog->SeasonList(), dialog->BandList()})
        EXPECT_EQ(SonarConditionsDialog::Selected(list), 0);
    EXPECT_STREQ(dialog->SeasonList()->Text(), "Summer");
    Press(dialog->OkButton());
    RunUserEvents();
    EXPECT_EQ(ActiveSonarConditionsDialog(), nullptr);
}

// Cancel leaves the first dialog's closing in the queue, and the second opens before that queue
// runs. When the first is then shut down it must give up only its own registration; clearing the
// active dialog blindly would lose the second.
TEST_F(ScenarioWindows, AReopenedSonarDialogOutlivesTheShutdownOfTheOneItReplaced)
{
    SonarConditionsDialog* first = OpenSonarConditionsDialog();
    Press(first->CancelButton());
    SonarConditionsDialog* second = OpenSonarConditionsDialog();  // before the main loop ran
    ASSERT_NE(second, nullptr);
    RunUserEvents();
    EXPECT_EQ(ActiveSonarConditionsDialog(), second);
    EXPECT_TRUE(Shown(second));
    int dialogs = 0;
    // Counting by type shows that the first dialog really left the manager; had it stayed behind
    // the second, the sum would be 2.
    for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
        dialogs += dynamic_cast<SonarConditionsDialog*>(o) != nullptr;
    EXPECT_EQ(dialogs, 1);
}

// CreateScenario opens the map window by itself; the test never asks for it before counting. The
// window begins at the left edge just below the bar's strip and shows the whole map, its world
// rectangle being the map's boundary.
TEST_F(ScenarioWindows, TheNewScenariosMapWindowLiesUnderTheMenuBarOnce)
{
    ASSERT_TRUE(CreateScenario(Choice()));
    std::vector<Zoom_Window*> maps = MainMaps();
    ASSERT_EQ(maps.size(), 1u);
    Zoom_Window* map = maps.front();
    EXPECT_EQ(map->relativeRegion.left, 0);
    EXPECT_EQ(map->relativeRegion.top, Menu_Bar::kTopStrip);
    EXPECT_EQ(map->WorldRect(), CurrentMap()->XYBoundary());
    // Asked again, the open map window stays the only one.
    OpenCreatedScenarioMap();
    EXPECT_EQ(MainMaps().size(), 1u);
}

TEST_F(ScenarioWindows, InOverlayModeTheNewScenarioLoadsTheOverlaysBesideIt)
{
    using shapefile::Shape;
    // One point on the new map, one off it.
    ASSERT_TRUE(shapefile::Write(dir.Dir() + "marks", shapefile::Coloured(1, {Shape{{0.5}, {0.5}, {}}, Shape{{5.0}, {5.0}, {}}}, 4)));
    // The flag and the shape file must both be in place before CreateScenario, since the overlays
    // are loaded while the scenario is created.
    Program().gisOverlayMode = true;
    ASSERT_TRUE(CreateScenario(Choice()));
    Session& s = *CurrentSession();
    ASSERT_NE(s.gis, nullptr);
    // Two points were written, at 0.5/0.5 and 5.0/5.0. A count of 1 means the second was left out
    // because it lies outside the new map.
    EXPECT_EQ(s.gis->Primitives().size(), 1u);
    // Without the mode, no manager.
    Program().gisOverlayMode = false;
    ASSERT_TRUE(CreateScenario(Choice()));
    // The session is fetched again, because s was bound before the second CreateScenario.
    EXPECT_EQ(CurrentSession()->gis, nullptr);
}

TEST_F(ScenarioWindows, TextExportAsksForAnSctNameInTheScenarioFolder)
{
    // Nothing to export without a map.
    EXPECT_EQ(OpenExportTextDataRequester(), nullptr);
    ASSERT_TRUE(LoadScenarioFile(scenario));
    const std::string folder = dir.Dir() + "texts";
    std::filesystem::create_directory(folder);
    // One file with the extension and one without it: the requester may list only old.sct.
    std::ofstream(folder + "/old.sct") << "x";
    std::ofstream(folder + "/other.txt") << "x";
    Game().scenarioDir = folder;
    File_Requester* r = OpenExportTextDataRequester();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Mode(), kRequestSaveInfo);
    EXPECT_EQ(r->Folder(), folder);
    EXPECT_EQ(r->ListedFiles(), std::vector<std::string>{"old.sct"});
    // A name without an extension gets ".SCT"; the file holds the scenario's title first.
    r->SetTypedName("briefing");
    r->Confirm();
    RunUserEvents();
    // Opened in binary so that line ends and the closing zero byte arrive unchanged. A carriage
    // return before the first newline would therefore break the title comparison below.
    std::ifstream in(folder + "/briefing.SCT", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.substr(0, text.find('\n')), CurrentSession()->header.Name());
    EXPECT_EQ(text.back(), '\0');
    // Cancelled: nothing written.
    r = OpenExportTextDataRequester();
    ASSERT_NE(r, nullptr);
    r->SetTypedName("never");
    r->Cancel();
    RunUserEvents();
    EXPECT_FALSE(std::filesystem::exists(folder + "/never.SCT"));
    // An empty answer exports nothing.
    ExportTextDataCallback("");
}

// The scenario editor's start-up puts its pull-down last on the bar; each item opens its command's window.
TEST_F(ScenarioWindows, TheScenarioEditorsPullDownOpensEachCommandsWindow)
{
    // The destructor also runs when an ASSERT leaves the test early, so the editor's rules cannot
    // reach later tests.
    struct Restore {
        ~Restore()
        {
            ResetEditorRules();
        }
    } restore;
    // SetUp built the interface before the editor build was selected, so its bar lacks the
    // editor's pull-down. The order has to be destroy, select the build, create again.
    DestroyInterface();
    const ProgramIdentity identity = SelectScenarioEditorBuild();
    EXPECT_EQ(identity.shortName, "Rirudivu");
    EXPECT_TRUE(EditorBuildSelected());
    EXPECT_FALSE(TakeDatabaseEditLockHook) << "the scenario editor takes no edit lock";
    ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
    Menu_Bar* bar = Menu_Bar::Current();
    ASSERT_NE(bar, nullptr);
    UIW_PULL_DOWN_ITEM* scenarioMenu = nullptr;
    // There is no break: each pull-down overwrites the one before, so the last on the bar remains,
    // which is where the editor puts its own.
    for (UI_WINDOW_OBJECT* o = bar->PullDowns()->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* p = dynamic_cast<UIW_PULL_DOWN_ITEM*>(o)) scenarioMenu = p;
    ASSERT_NE(scenarioMenu, nullptr);
    std::vector<int> values;
    std::vector<UIW_POP_UP_ITEM*> items;
    for (UI_WINDOW_OBJECT* o = scenarioMenu->menu.First(); o; o = UIW_WINDOW::Next(o))
        if (auto* item = dynamic_cast<UIW_POP_UP_ITEM*>(o)) {
            // A sub-menu's holder is recorded as 0 whatever its own value. Both vectors grow
            // together, so an index into values is also the index into items.
            values.push_back(item->menu.First() ? 0 : item->value);
            items.push_back(item);
        }
    const auto subCommands = [](UIW_POP_UP_ITEM* holder) {
        std::vector<int> commands;
        for (UI_WINDOW_OBJECT* o = holder->menu.First(); o; o = UIW_WINDOW::Next(o))
            if (auto* item = dynamic_cast<UIW_POP_UP_ITEM*>(o)) commands.push_back(item->value);
        return commands;
    };
    // Top to bottom (0: a separator or a sub-menu's holder), then each sub-menu's items.
    EXPECT_EQ(values, (std::vector<int>{kCommandNewScenario, 0, kCommandScenarioDuration, kCommandExportTextData,
                                        kCommandChangeStartDate, kCommandSonarConditions, kCommandEditSides,
                                        kCommandVictoryConditions, kCommandCopyThreatPoly, kCommandLockReferencePoints,
                                        kCommandUnlockReferencePoints, kCommandDisplayOption, 0, 0, 0, 0, 0, 0}));
    // An ASSERT, because the table below indexes items up to 17.
    ASSERT_EQ(items.size(), 18u);
    struct SubMenu { std::size_t at; const char* text; std::vector<int> commands; };
    const SubMenu subMenus[] = {
        {12, "Mission Profiles", {kCommandSaveMissionProfiles, kCommandJoinMissionProfiles}},
        {13, "&Unit", {kCommandAddUnit, kCommandDeleteUnit, kCommandEditAircraft, kCommandMoveUnit, kCommandAlternateLocation,
                       kCommandSetParentUnit, kCommandScrubLaunches, kCommandSetSide, kCommandLink16Setup, 0,
                       kCommandRebuildUnit, kCommandRebuildUnitMagazine}},
        {14, "Scenario Rebuild", {kCommandExportAllWeaponEdits, 0, kCommandRebuildAllUnits, kCommandRebuildAllMagazines,
                                  kCommandImportAllWeaponEdits}},
        {16, "Batch Rebuild", {kCommandRebuildFromScenlist, kCommandRebuildFromBattleset}},
        {17, "Batch Export Weapon Edits", {kCommandExportWeaponEditsFromBattleset}},
    };
    for (const SubMenu& m : subMenus) {
        EXPECT_STREQ(items[m.at]->GetText(), m.text);
        EXPECT_EQ(subCommands(items[m.at]), m.commands) << m.text;
    }
    // Every item of the bar, the game's pull-downs too, runs through the editor's user function; none
    // carries the rules of engagement (1082).
    std::function<int(UIW_POP_UP_ITEM*)> foreign = [&](UIW_POP_UP_ITEM* holder) {
        int n = 0;
        for (UI_WINDOW_OBJECT* o = holder->menu.First(); o; o = UIW_WINDOW::Next(o))
            if (auto* item = dynamic_cast<UIW_POP_UP_ITEM*>(o)) {
                // A holder is not tested itself, only the items below it, at any depth. Items of
                // value 0 are excused from the callback check but counted if they were 1082, which
                // they cannot be.
                if (item->menu.First()) n += foreign(item);
                else if (item->value == 1082 || (item->value != 0 && item->callback != &Menu_Bar::OnEditorCommand)) ++n;
            }
        return n;
    };
    int gameItems = 0;
    for (UI_WINDOW_OBJECT* o = bar->PullDowns()->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* p = dynamic_cast<UIW_PULL_DOWN_ITEM*>(o))
            for (UI_WINDOW_OBJECT* i = p->menu.First(); i; i = UIW_WINDOW::Next(i))
                if (auto* item = dynamic_cast<UIW_POP_UP_ITEM*>(i)) {
                    // foreign looks only inside an item's menu and gives 0 for one without a menu,
                    // so an item lying directly in the pull-down gets the same check here.
                    EXPECT_EQ(foreign(item) + (!item->menu.First() && (item->value == 1082 || (item->value != 0 && item->callback != &Menu_Bar::OnEditorCommand))), 0)
                        << item->GetText();
                    ++gameItems;
                }
    // More than the 18 items of the editor's pull-down proves that the loop reached the game's
    // pull-downs as well.
    EXPECT_GT(gameItems, static_cast<int>(items.size()));
    auto itemOf = [&](int command) {
        for (UIW_POP_UP_ITEM* item : items)
            if (item->value == command) return item;
        return static_cast<UIW_POP_UP_ITEM*>(nullptr);
    };
    // Works only for commands lying directly in the pull-down: itemOf does not search sub-menus
    // and returns null for theirs, which is dereferenced here. The first call, with code 0, must
    // do nothing; the second runs the command.
    auto press = [&](int command) {
        UIW_POP_UP_ITEM* item = itemOf(command);
        UI_EVENT e(UIEventCode::Select);
        EXPECT_EQ(item->callback(item, e, 0), 0) << "only a selection runs it";
        return item->callback(item, e, 1002);
    };

    ASSERT_TRUE(LoadScenarioFile(scenario));
    struct DialogCase { int command; std::uint32_t layout; };
    // With a scenario open the creator asks first (layout 28).
    for (const DialogCase& c : {DialogCase{kCommandNewScenario, 28}, DialogCase{kCommandScenarioDuration, 25},
                                DialogCase{kCommandChangeStartDate, 40}}) {
        EXPECT_EQ(press(c.command), 1002);
        ASSERT_NE(OpenDialog(), nullptr) << c.command;
        EXPECT_EQ(OpenDialog()->layout, c.layout) << c.command;
        // Repeats until no dialog is left to cancel, so the next case cannot mistake an old dialog
        // for its own.
        while (CancelOpenDialog()) {}
        RunUserEvents();
    }
    press(kCommandExportTextData);
    // The requester is expected at the head of the manager's list, in front of the bar and the
    // map.
    auto* requester = dynamic_cast<File_Requester*>(InterfaceWindowManager()->First());
    ASSERT_NE(requester, nullptr);
    EXPECT_EQ(requester->Mode(), kRequestSaveInfo);
    requester->Cancel();
    RunUserEvents();
    press(kCommandSonarConditions);
    ASSERT_NE(ActiveSonarConditionsDialog(), nullptr);
    Press(ActiveSonarConditionsDialog()->CancelButton());
    RunUserEvents();
    // Ctrl+F10 on the bar: a new staff note.
    UI_EVENT key(UIEventCode::Keyboard);
    key.rawCode = 0x6700;
    bar->HandleEvent(key);
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_EQ(OpenDialog()->layout, 35u);
    while (CancelOpenDialog()) {}
}

}  // namespace
