// The scenario editor's journey as a user makes it, in five short legs under a private Xvfb at
// 1024 x 768 (the editors' screen), each from a saved state the project's writers make:
// 1. a new scenario from the creator with the world files beside the scenarios and no MapDir, saved;
//    the game plays it, finding its map files by the same rule;
// 2. on the open-water scenario, a Blue ship placed from the database (Insert), given a path, saved:
//    read back it is there with its path;
// 3. the same for a Red submarine once Edit Sides made Red current;
// 4. on the fight scenario, a victory condition for one side (Blue: destroy Red's boat; in a leg of its
//    own, Red: protect it), saved; the game's automatic run ends 0 with that side's report naming its
//    condition and an after-action log that is not empty.
// Writes screens/scenario-editor/journey-*.png.
#include "programs/ScenarioEditorScreens.h"

#include "Arena/Entities/Unit.h"
#include "Arena/GameFile.h"
#include "scenario/VictoryConditions.h"
#include "scenario/VictoryManager.h"
#include "scenario/VictoryThings.h"

using namespace scenarioeditorscreens;

namespace {
/// Copies the creator's world files (and the coast file) of the map data into `folder`, as the sample
/// writer puts them beside the scenarios.
bool CopyWorldFiles(const std::string& folder)
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(sample::DefaultMapDataFolder(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("bordr", 0) == 0 || name.rfind("polar", 0) == 0 || name.rfind("WORLD", 0) == 0 || name == "topo.dat" || name == "atmbase.dat")
            std::filesystem::copy_file(e.path(), folder + name, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return false;
    }
    return !ec;
}

/// Fight.SCN, two game hours: the victory scenario's fight (Halyard's gun against Corvina a minute in,
/// a shot a minute: she sinks an hour and a quarter in) with no victory conditions yet, as a scenario
/// stands before the editor gives it some. The game's run keeps to the top compression's pace, a real
/// second for half an hour.
bool WriteFightScenario(const std::string& scenarioFolder)
{
    std::string error;
    const std::string path = sample::WriteVictoryScenario(scenarioFolder, sample::DefaultMapDataFolder(), error, {"Fight", 2 * 3600});
    if (path.empty()) return false;
    annexdata::FillFixtureAnnexes();
    annexdata::AddSampleFixtureRecords();
    RegisterVesselClasses();
    ScenarioHeader::SetEditorRules(true);
    bool ok = LoadScenarioFile(path);
    if (ok) {
        for (Side* s = CurrentWorld()->Sides().Sides().First(); s; s = SideList::Next(s)) s->victory.SetRoot(nullptr);
        ok = SaveAsTheEditorDoes(path, "Halyard has Corvina in sight.\n");
    }
    ScenarioHeader::SetEditorRules(false);
    CloseCurrentSession();
    annexdata::ResetAnnexes();
    return ok;
}

/// The text of a file (empty when missing).
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

class ScenarioEditorJourney : public ScenarioEditorEndToEnd {
protected:
    /// The editor on the open-water scenario (one game hour long).
    unsigned long StartOnOpenWater(ScreenDriver*& screen)
    {
        if (!WriteEditorFolder()) return 0;
        std::string error;
        sample::Options hour{"Open", 3600};
        if (sample::WriteOpenWaterScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error, hour).empty()) return 0;
        const unsigned long window = StartEditor({"-T", "Open.scn"});
        if (!window) return 0;
        driver = std::make_unique<ScreenDriver>(*reader, window, kWidth, kHeight);
        driver->Focus();
        screen = driver.get();
        return window;
    }
    /// Selects the unit at (x, y), presses the main map's Path button, clicks the first point and
    /// double-clicks the second, which ends the path.
    void GivePath(ScreenDriver& screen, int x, int y, std::pair<int, int> first, std::pair<int, int> second)
    {
        constexpr int kPathButtonX = 126, kBarY = 53;
        // Open sea beside it first: the map in front; then the unit.
        screen.Click(x, y + 30, x, y + 30);
        screen.Click(x, y, x, y);
        screen.Click(kPathButtonX, kBarY, 8, kHeight - 40);
        screen.Click(first.first, first.second, 8, kHeight - 40);
        screen.DoubleClick(second.first, second.second, 8, kHeight - 40);
    }
    /// Scenario > Victory Conditions for the current side (its name in the window's title): `add`
    /// ("Add Damage" / "Add Protect"), Add Unit and the picker's row `row` (shown as `unitRow`), Ok,
    /// Continue. Writes `png`.
    void AddUnitCondition(ScreenDriver& screen, const std::string& side, const std::string& add, const std::string& dialog, int row,
                          const std::string& unitRow, const std::string& png)
    {
        ASSERT_TRUE(ChooseUntil(screen, "Scenario", "Victory Conditions", ScreenDriver::Has("Add Damage")));
        const std::string title = "Victory Conditions: " + side;
        const std::string editor = screen.Screen(ScreenDriver::Has(title), std::chrono::seconds(10));
        EXPECT_NE(editor.find(title), std::string::npos) << editor;
        ASSERT_TRUE(ClickWord(screen, add, 0, ScreenDriver::Has(dialog)));
        ASSERT_TRUE(ClickWord(screen, "Add Unit", 0, ScreenDriver::Has("Choose one")));
        const std::string picker = screen.Screen(ScreenDriver::Has(unitRow), std::chrono::seconds(10));
        EXPECT_NE(picker.find(unitRow), std::string::npos) << picker;
        reader->SaveScreenshot(screen.Window(), png + "-picker");
        ASSERT_TRUE(ChooseRow(screen, row, [&](const std::string& t) { return t.find("Choose one") == std::string::npos && t.find("Unit :") != std::string::npos; }))
            << screen.Screen(ScreenDriver::Has(""), std::chrono::seconds(1));
        reader->SaveScreenshot(screen.Window(), png);
        ASSERT_TRUE(ClickWord(screen, "Ok", 300, ScreenDriver::Has("Continue")));
        ASSERT_TRUE(ClickWord(screen, "Continue", 0, ScreenDriver::Lacks("Victory Conditions")));
    }
    std::unique_ptr<ScreenDriver> driver;
};

// Leg 1: New Scenario with the creator's files in the scenario folder and no MapDir in the ini (they
// once were looked for in MapDir alone, "Could not find country borders for the requested date"),
// saved; the game plays it, its map files found beside it.
TEST_F(ScenarioEditorJourney, ANewScenarioFromTheScenarioFoldersWorldFilesIsSavedAndPlayed)
{
    ASSERT_TRUE(WriteEditorFolder());
    ASSERT_TRUE(CopyWorldFiles(folder.Dir() + "SCENARIO/"));
    const unsigned long window = StartEditor({"-T"});
    ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
    ScreenDriver screen(*reader, window, kWidth, kHeight);
    screen.Focus();
    ASSERT_TRUE(screen.DismissStartRequester());
    const std::string form = OpenCreatorForm(screen);
    ASSERT_NE(form.find("Scenario Data Selection"), std::string::npos) << form;
    ASSERT_TRUE(FillCreatorForm(screen, 20, 14, -64, -80, 1));
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/journey-1-creator"));
    ASSERT_TRUE(Press(screen, "Ok", ScreenDriver::Lacks("Scenario Data Selection"))) << lastScreen;
    const std::string made = screen.Screen(ScreenDriver::Has("Main Map"), std::chrono::seconds(30));
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/journey-1-made"));
    ASSERT_NE(made.find("Main Map"), std::string::npos) << made;
    EXPECT_EQ(made.find("Could not find"), std::string::npos) << made;
    const std::string file = SaveAs(screen, "Journey");
    ASSERT_FALSE(file.empty()) << lastScreen << folder.Read("stderr.txt");
    CloseEditor(screen, window);
    // An hour of the empty scenario: it loads (map files beside it) and ends.
    EXPECT_EQ(RunGame(folder.Dir(), "-T -R -C1800 -O" + folder.Dir() + "out Journey.SCN"), 0) << folder.Read("debug_Q7_b0.txt").substr(0, 4000);
}

// Legs 2 and 3: a unit from the database placed with Insert for the side acting, given a path with the
// Path button, saved and read back: a Blue ship on the side taken at the start, a Red submarine after
// Edit Sides made Red current (a unit just placed has a data-link network of its own: it is still
// shown, picked and ordered).
class ScenarioEditorUnitJourney : public ScenarioEditorJourney {
protected:
    static constexpr double kPerDegree = 60.0 * 4096.0;
    /// The open-water map: 5 degrees of longitude are 169 pixels from 80 W at x 342, of latitude 159
    /// from 15 N at y 387.
    static std::pair<int, int> At(double lat, double lon)
    {
        return {342 + static_cast<int>((lon + 80.0) * 169.0 / 5.0), 387 - static_cast<int>((lat - 15.0) * 159.0 / 5.0)};
    }
    /// Places a unit of `kind` (the type dialog's row) at (lat, lon) and gives it a path through the
    /// two points; saved as `name`, read back: one more unit of `letter` on `side`, with a path of two
    /// points.
    void PlaceWithPath(ScreenDriver& screen, unsigned long window, int kind, const std::string& classes, char letter, std::uint16_t side,
                       std::pair<double, double> spot, std::pair<double, double> first, std::pair<double, double> second,
                       const std::string& name, const std::string& png)
    {
        const auto [x, y] = At(spot.first, spot.second);
        ASSERT_TRUE(PlaceUnit(screen, kind, classes, 1, x, y, png + "-classes")) << lastScreen;
        GivePath(screen, x, y, At(first.first, first.second), At(second.first, second.second));
        EXPECT_TRUE(reader->SaveScreenshot(window, png + "-path"));
        const std::string file = SaveAs(screen, name);
        ASSERT_FALSE(file.empty()) << lastScreen << folder.Read("stderr.txt");
        CloseEditor(screen, window);

        annexdata::FillFixtureAnnexes();
        annexdata::AddSampleFixtureRecords();
        RegisterVesselClasses();
        ScenarioHeader::SetEditorRules(true);
        ASSERT_TRUE(LoadScenarioFile(file)) << (errors.empty() ? "" : errors.back());
        ScenarioHeader::SetEditorRules(false);
        int added = 0;
        for (Unit* u = CurrentWorld()->Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u)) {
            const std::uint16_t id = u->GetId();
            if (id == sample::kOpenBlueShips[0] || id == sample::kOpenBlueShips[1] || id == sample::kOpenRedSub || id == sample::kOpenRedFacility)
                continue;
            EXPECT_EQ(u->TypeLetter(), letter) << u->name;
            EXPECT_EQ(u->sideId, side) << u->name;
            // Its path ends where the second point was put (the file's path starts at the unit).
            ASSERT_GE(u->path.Count(), 2u) << u->name;
            const PathPoint* last = u->path.Last();
            EXPECT_NEAR(last->location.latitude / kPerDegree, second.first, 0.1) << u->name;
            EXPECT_NEAR(last->location.longitude / kPerDegree, second.second, 0.1) << u->name;
            ++added;
        }
        EXPECT_EQ(added, 1);
        CloseCurrentSession();
    }
};

TEST_F(ScenarioEditorUnitJourney, ABlueShipFromTheDatabaseTakesAPath)
{
    ScreenDriver* screen = nullptr;
    const unsigned long window = StartOnOpenWater(screen);
    ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
    ASSERT_NO_FATAL_FAILURE(WaitForMap(*screen));
    PlaceWithPath(*screen, window, 1, "Ship Select", 'S', sample::kBlue, {13.5, -79.0}, {13.0, -78.0}, {12.5, -77.0}, "Ship",
                  "scenario-editor/journey-2-ship");
}

TEST_F(ScenarioEditorUnitJourney, ARedSubmarineFromTheDatabaseTakesAPathOnceRedIsCurrent)
{
    ScreenDriver* screen = nullptr;
    const unsigned long window = StartOnOpenWater(screen);
    ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
    ASSERT_NO_FATAL_FAILURE(WaitForMap(*screen));
    ASSERT_TRUE(PickSide(*screen, "Red")) << lastScreen;
    PlaceWithPath(*screen, window, 2, "Sub Select", 'U', sample::kRed, {13.5, -72.0}, {13.0, -73.0}, {12.5, -74.0}, "Sub",
                  "scenario-editor/journey-3-sub");
}

// Leg 4, in two: a condition for one side, saved, and the game's automatic run of it with the
// after-action log on, which plays the two hours: Halyard's gun sinks Corvina.
class ScenarioEditorVictoryJourney : public ScenarioEditorJourney {
protected:
    /// The editor on Fight.SCN.
    void StartOnFight()
    {
        ASSERT_TRUE(WriteEditorFolder());
        ASSERT_TRUE(WriteFightScenario(folder.Dir() + "SCENARIO/"));
        window = StartEditor({"-T", "Fight.scn"});
        ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
        driver = std::make_unique<ScreenDriver>(*reader, window, kWidth, kHeight);
        driver->Focus();
        ASSERT_NO_FATAL_FAILURE(WaitForMap(*driver));
    }
    /// Saved as Fought.SCN, the editor closed, the game's run of it: each side's report (Blue's first).
    std::pair<std::string, std::string> SaveAndPlay()
    {
        const std::string file = SaveAs(*driver, "Fought");
        EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/journey-4-saved"));
        EXPECT_FALSE(file.empty()) << lastScreen << folder.Read("stderr.txt");
        if (file.empty()) return {};
        CloseEditor(*driver, window);
        std::filesystem::create_directories(folder.Path() / "options");
        folder.Write("options/AALog.opt", "");
        const std::string results = PlayAndCheck("Fought", {"Blue", "Red"});
        const auto blue = results.find("Victory report for Blue:"), red = results.find("Victory report for Red:");
        EXPECT_LT(blue, red) << results;
        if (results.empty() || blue >= red || red == std::string::npos) return {};
        // The after-action log of the run holds the fight.
        std::size_t logged = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder.Path() / "out", ec))
            if (e.path().filename().string().rfind("AALog_", 0) == 0) logged += ReadText(e.path()).size();
        EXPECT_GT(logged, 0u);
        return {results.substr(blue, red - blue), results.substr(red)};
    }
    unsigned long window = 0;
};

// Blue: destroy Red's boat (the unit picker lists the world's units by id: Halyard, Bowline, Corvina);
// Blue has met its condition, its report naming it.
TEST_F(ScenarioEditorVictoryJourney, BluesConditionToDestroyRedsBoatIsMetInTheGamesRun)
{
    ASSERT_NO_FATAL_FAILURE(StartOnFight());
    ASSERT_NO_FATAL_FAILURE(AddUnitCondition(*driver, "Blue", "Add Damage", "Damage Enemies Victory Condition", 2, "Corvina (Red #40)",
                                             "scenario-editor/journey-4-blue"));
    const auto [blueReport, redReport] = SaveAndPlay();
    ASSERT_FALSE(blueReport.empty());
    EXPECT_NE(blueReport.find("Destroy 1 enemy unit."), std::string::npos) << blueReport;
    EXPECT_NE(blueReport.find("Corvina"), std::string::npos) << blueReport;
    EXPECT_NE(blueReport.find("Your side has met its victory conditions."), std::string::npos) << blueReport;
}

// Red, made current in Edit Sides: protect its boat; Red has not met its condition, its report
// naming it.
TEST_F(ScenarioEditorVictoryJourney, RedsConditionToProtectItsBoatIsNotMetInTheGamesRun)
{
    ASSERT_NO_FATAL_FAILURE(StartOnFight());
    ASSERT_TRUE(PickSide(*driver, "Red")) << lastScreen;
    ASSERT_NO_FATAL_FAILURE(AddUnitCondition(*driver, "Red", "Add Protect", "Protect Friendlies Victory Condition", 2, "Corvina (Red #40)",
                                             "scenario-editor/journey-4-red"));
    const auto [blueReport, redReport] = SaveAndPlay();
    ASSERT_FALSE(redReport.empty());
    EXPECT_NE(redReport.find("Lose fewer than "), std::string::npos) << redReport;
    EXPECT_NE(redReport.find("Corvina"), std::string::npos) << redReport;
    EXPECT_NE(redReport.find("Your side has not met its victory conditions."), std::string::npos) << redReport;
}
