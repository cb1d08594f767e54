// The batch runs of the scenario editor over fixture scenarios with forces in a temporary scenario
// folder: scenlist.ini with its log, the battleset rebuild with backups and weapon edits, the
// battleset weapon-edits export, the names they write.
#include "editor/scenario/BatchRebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/FuelStorage.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameSettings.h"
#include "Arena/MainLoop.h"
#include "Arena/SaveGame.h"
#include "MPLR/Catalogue.h"
#include "annex/AnnexLists.h"
#include "editor/scenario/UnitRebuild.h"
#include "editor/scenario/UnitWeaponEdits.h"
#include "common/DialogSpec.h"
#include "common/GameErrors.h"
#include "support/AnnexTestData.h"
#include "support/SampleWorld.h"
#include "support/ScenarioFixtureTest.h"

namespace {
using namespace fixture;
using Lines = std::vector<std::string>;

// Reads in binary so comparisons are byte for byte. A file that cannot be opened reads as an empty
// string, so two missing files would compare equal.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Two scenarios with forces, One.SCN and Two.SCN, are written while the destroyer's record is
// whole. A test then cuts that record and runs a batch, so the ship's mount or sensor count in a
// file tells whether the file was rebuilt (new count) or is still as written (old count). The
// lists `messages`, `written` and `applied` collect what the batch said and which weapon edits it
// asked for.
class Batches : public ScenarioFileTest {
protected:
    void RegisterUnits() override
    {
        testunit::RegisterTestUnits();
        RegisterVesselClasses();
    }
    // The records are filled before the scenarios are written, and the tests change them only
    // afterwards; that order is what leaves the files older than the database.
    void SetUp() override
    {
        annexdata::FillFixtureAnnexes();
        annexdata::AddSampleFixtureRecords();
        ScenarioFileTest::SetUp();
        for (const char* name : {"One", "Two"}) {
            ScenarioFixtureOptions options;
            options.name = name;
            options.withForces = true;
            ASSERT_FALSE(WriteFixtureScenario(dir.Dir(), options).empty());
        }
        // The scenario folder and the working directory both become the temporary folder, since
        // the scenlist batch is started without a path. Both old values are kept for TearDown.
        folderBefore = Game().scenarioDir;
        Game().scenarioDir = dir.Dir();
        oldDir = std::filesystem::current_path();
        std::filesystem::current_path(dir.Dir());
        // The scenario editor's saves, as its start-up sets them.
        SelectGameFileVariant(EditorGameFiles());
        FuelStorage::SetEditorBuild(true);
        // The listener captures this fixture, so TearDown has to remove it before the fixture is
        // gone.
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        ASSERT_TRUE(LoadScenarioFile(Path("One")));
        mountsBefore = FindUnit(kShip)->mounts.Count();
        // More than one mount is needed: the tests cut the class to one, and with one to begin
        // with a rebuilt ship would look like an untouched one.
        ASSERT_GT(mountsBefore, 1u);
        CloseCurrentSession();
        // The database changed since the scenarios were written: the destroyer keeps one mount.
        Unit* ship = nullptr;
        ASSERT_TRUE(LoadScenarioFile(Path("One")));
        ship = FindUnit(kShip);
        // Only looked up here; each test cuts the mounts or sensors itself. The record belongs to
        // the annex list and not to the session, so the pointer stays usable after the session
        // closes.
        destroyer = ShipAnnex->Find(static_cast<std::uint16_t>(ship->databaseId));
        CloseCurrentSession();
        ASSERT_NE(destroyer, nullptr);
    }
    // Undoes the process-wide settings. The working directory leaves the temporary folder before
    // the base class tears down, because Windows does not remove a folder that is some process's
    // working directory.
    void TearDown() override
    {
        SetUnitWeaponEditsFiles({});
        FuelStorage::SetEditorBuild(false);
        SetGameMessageListener(nullptr);
        std::filesystem::current_path(oldDir);
        Game().scenarioDir = folderBefore;
        ScenarioFileTest::TearDown();
        annexdata::ResetAnnexes();
    }
    std::string Path(const std::string& name) const { return dir.Dir() + name + ".SCN"; }
    // The ship's mount count of a scenario file as it loads now (0 when it does not load).
    std::size_t ShipMounts(const std::string& path)
    {
        // Loading replaces the current session and the end of the method closes it, so call this
        // only when no open scenario is still needed. A failed load adds a failure but lets the
        // test go on.
        if (!LoadScenarioFile(path)) {
            ADD_FAILURE() << path << " does not load: " << (errors.empty() ? std::string() : errors.back())
                          << (messages.empty() ? std::string() : " / " + messages.back());
            return 0;
        }
        // Taken before the close, as the unit goes with its session. A scenario without the ship
        // also counts 0.
        const std::size_t n = FindUnit(kShip) ? FindUnit(kShip)->mounts.Count() : 0;
        CloseCurrentSession();
        return n;
    }
    // Looks for a part of a text in the posted messages and in the collected errors alike, so a
    // test need not know which way a batch reports.
    bool Said(const std::string& text) const
    {
        const auto has = [&](const std::string& m) { return m.find(text) != std::string::npos; };
        return std::any_of(messages.begin(), messages.end(), has) || std::any_of(errors.begin(), errors.end(), has);
    }
    // Weapon edits that record what they were asked; `write` puts the unit count of the open world.
    void StandInEdits(bool writes = true)
    {
        // The first function stands for writing a .sem and the second for applying one. The name
        // is recorded before the answer, so a refused write shows in `written` too. A successful
        // one leaves a real file behind, which a later rebuild then finds. Calling this again does
        // not empty the two lists.
        SetUnitWeaponEditsFiles({[this, writes](const std::string& sem) {
                                     written.push_back(sem);
                                     if (writes) std::ofstream(sem) << CurrentWorld()->Units().Count();
                                     return writes;
                                 },
                                 [this](const std::string& sem) { applied.push_back(sem); }});
    }
    // Each entry is a title and then a scenario file name; the tests leave the title empty to have
    // an entry skipped. Returns the full path the batches take.
    std::string WriteBattleset(const std::string& file, const std::string& title, std::vector<BattlesetFile::Entry> entries)
    {
        BattlesetFile set;
        set.name = title;
        set.entries = std::move(entries);
        EXPECT_TRUE(sample::WriteBattleSet(dir.Dir() + file, set));
        return dir.Dir() + file;
    }
    std::string folderBefore;
    std::filesystem::path oldDir;
    std::size_t mountsBefore = 0;
    AnnexShip* destroyer = nullptr;
    Lines messages, written, applied;
};

TEST_F(Batches, ScenlistRebuildsEachEntryAndRunsTheParameterStepsOnlyWhereNamed)
{
    // Names a parameter file without any unit to change, which is enough to make the parameter
    // steps run.
    std::ofstream(dir.File("params.ini")) << "[RebuildUnits]\nTotalUnitNumber=0\n";
    // Three kinds of entry: One has parameters, Two has none, and Broken.SCN exists but does not
    // load.
    std::ofstream(dir.File("scenlist.ini")) << "[Scenlist]\nTotalScenarioNumber=3\nScenario1=" << Path("One")
                                            << "\nRebuildP1=" << dir.File("params.ini") << "\nScenario2=" << Path("Two")
                                            << "\nScenario3=" << dir.File("Broken.SCN") << "\n";
    std::ofstream(dir.File("Broken.SCN")) << "not a scenario";
    // From here the database differs from both files: a rebuilt destroyer has one mount, an
    // untouched one still has `mountsBefore`.
    destroyer->mounts.resize(1);
    RebuildScenariosFromScenlist();
    EXPECT_EQ(CurrentSession(), nullptr);
    EXPECT_EQ(ShipMounts(Path("One")), 1u);
    EXPECT_EQ(ShipMounts(Path("Two")), 1u);
    // Each backup holds the scenario as it was.
    EXPECT_EQ(ShipMounts(dir.File("One.sbk")), mountsBefore);
    EXPECT_EQ(ShipMounts(dir.File("Two.sbk")), mountsBefore);
    // A scenario that does not load is neither rewritten nor backed up.
    EXPECT_EQ(ReadAll(dir.File("Broken.SCN")), "not a scenario");
    EXPECT_FALSE(std::filesystem::exists(dir.File("Broken.sbk")));

    const std::string log = ReadAll(dir.File("Q7RebuildingLog.txt"));
    const std::string stars(58, '*');
    // rfind from position 0 matches only at the very start, so the log has to begin with this
    // header and hold nothing from before it.
    EXPECT_EQ(log.rfind("The total number of scenarios is: 3\n\n" + stars + "\n\n", 0), 0u);
    for (const std::string& line : Lines
         {"Scenario # 1 is loaded: " + Path("One") + "\n", "Scenario # 1 rebuild parameters found: " + dir.File("params.ini") + "\n",
          "Scenario # 2 rebuild parameters NOT found\n", "\nRebuilding scenario...\n\n",
          "\nScenario # 2 is saved: " + Path("Two") + "\n\n" + stars + "\n\n",
          "\nSCENARIO " + dir.File("Broken.SCN") + " COULD NOT BE LOADED!!\n\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The name report of the parameter steps ran once, for scenario 1.
    const std::string report = ReadAll(dir.File(kRebuildLogName));
    const std::string head = "Unit name in Scenario ---> Vs <---  Unit name in Database\n";
    ASSERT_NE(report.find(head), std::string::npos);
    // The second search starts one character after the first hit; finding nothing there proves
    // that the report was written once.
    EXPECT_EQ(report.find(head, report.find(head) + 1), std::string::npos);
}

// The menu's scenlist batch: one scenario a main-loop pass, each step told in the message log with
// how far the batch is, the same files as the batch at once.
TEST_F(Batches, TheMenusScenlistBatchRunsAScenarioAStepAndTellsHowFarItIs)
{
    std::ofstream(dir.File("scenlist.ini")) << "[Scenlist]\nTotalScenarioNumber=2\nScenario1=" << Path("One") << "\nScenario2=" << Path("Two")
                                            << "\n";
    destroyer->mounts.resize(1);
    // Only sets the batch going; the work is done by the RunMainLoopStep calls below.
    StartScenlistRebuild();
    ASSERT_TRUE(BatchRunning());
    EXPECT_FALSE(std::filesystem::exists(dir.File("One.sbk")));  // nothing before the first step
    ASSERT_TRUE(RunMainLoopStep());
    EXPECT_TRUE(Said("Batch Rebuild: 1 of 2, " + Path("One")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("One.sbk")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("Two.sbk")));
    // This check loads and closes a session between two steps, so the batch must not count on a
    // session staying open from one step to the next.
    EXPECT_EQ(ShipMounts(Path("One")), 1u);
    ASSERT_TRUE(RunMainLoopStep());
    EXPECT_TRUE(Said("Batch Rebuild: 2 of 2, " + Path("Two")));
    // The end takes a step of its own: two scenarios make three steps that return true, and the
    // fourth call returns false.
    ASSERT_TRUE(RunMainLoopStep());
    EXPECT_TRUE(Said("Batch Rebuild: done, 2 of 2 scenarios."));
    EXPECT_FALSE(RunMainLoopStep());
    EXPECT_FALSE(BatchRunning());
    EXPECT_EQ(ShipMounts(Path("Two")), 1u);
    EXPECT_NE(ReadAll(dir.File("Q7RebuildingLog.txt")).find("Scenario # 2 is saved: " + Path("Two")), std::string::npos);
}

// Each case must leave One.SCN as it was and without a backup, whether the whole list is refused
// or just its entry.
TEST_F(Batches, ScenlistRefusesWhatItCannotUse)
{
    const std::string scenarioBefore = ReadAll(Path("One"));
    struct Case {
        std::string ini;  // empty: no scenlist.ini
        std::string said;
        std::string logged;
    };
    // The 100 letters and "One.SCN" make 107 characters before the folder is added, so the path is
    // over the limit wherever the temporary folder lies.
    const std::string longPath = dir.Dir() + std::string(100, 'x') + "One.SCN";
    // In order: no file at all; a list without its total, reported like a missing file; a total
    // above 65535; a path that is too long; and a total of 1 with no Scenario1, which logs an
    // empty name after the colon. The first three are told as messages, the last two in the log.
    for (const Case& c : {Case{"", dir.File("scenlist.ini") + " could not be found", ""},
                          Case{"[Scenlist]\nScenario1=One.SCN\n", "ScenList.ini could not be found!", ""},
                          Case{"[Scenlist]\nTotalScenarioNumber=70000\n", "is not a count from 0 to 65535", ""},
                          Case{"[Scenlist]\nTotalScenarioNumber=1\nScenario1=" + longPath + "\n", "",
                               "a path longer than 100 characters is not used"},
                          Case{"[Scenlist]\nTotalScenarioNumber=1\n", "", "Scenario # 1 could NOT be found: \n"}}) {
        // Removed first because the case with an empty `ini` writes nothing and needs the file to
        // be absent.
        std::filesystem::remove(dir.File("scenlist.ini"));
        if (!c.ini.empty()) std::ofstream(dir.File("scenlist.ini")) << c.ini;
        messages.clear();
        errors.clear();
        RebuildScenariosFromScenlist();
        if (!c.said.empty()) { EXPECT_TRUE(Said(c.said)) << c.ini; }
        if (!c.logged.empty()) { EXPECT_NE(ReadAll(dir.File("Q7RebuildingLog.txt")).find(c.logged), std::string::npos) << c.ini; }
        EXPECT_EQ(ReadAll(Path("One")), scenarioBefore) << c.ini;
        EXPECT_FALSE(std::filesystem::exists(dir.File("One.sbk"))) << c.ini;
    }
}

TEST_F(Batches, BattlesetRebuildSkipsUntitledEntriesKeepsEditsAndStaysInTheFolder)
{
    StandInEdits();
    // Takes the plain backup name, so the rebuild has to move on to Two.1.sbk and leave this file
    // alone.
    std::ofstream(dir.File("Two.sbk")) << "an older backup";
    const std::string one = ReadAll(Path("One"));
    // An untitled entry, a name in other letter case than the file Two.SCN, and a name that leads
    // out of the scenario folder.
    const std::string set = WriteBattleset("Set.dsd", "Set", {{"", "One.SCN"}, {"Two", "two.scn"}, {"Up", "..\\Outside.SCN"}});
    destroyer->mounts.resize(1);
    RebuildDatasetScenarios(set);
    EXPECT_EQ(CurrentSession(), nullptr);
    EXPECT_EQ(ReadAll(Path("One")), one);  // untitled: not touched, the next entry read all the same
    EXPECT_EQ(ShipMounts(Path("Two")), 1u);
    EXPECT_EQ(ReadAll(dir.File("Two.sbk")), "an older backup");
    EXPECT_EQ(ShipMounts(dir.File("Two.1.sbk")), mountsBefore);
    // No .sem yet: the edits were written before the rebuild, then applied after it.
    EXPECT_EQ(written, Lines{dir.File("Two.sem")});
    EXPECT_EQ(applied, Lines{dir.File("Two.sem")});
    EXPECT_TRUE(Said("Unable to load ..\\Outside.SCN"));
    // The refused entry must not have left a backup beside the temporary folder either.
    EXPECT_FALSE(std::filesystem::exists(dir.Path().parent_path() / "Outside.sbk"));

    // An existing .sem is applied as it is, not written again.
    written.clear();
    applied.clear();
    // Two.sem now exists from the first run, and both Two.sbk and Two.1.sbk are taken, so this
    // run's backup becomes Two.2.sbk.
    RebuildDatasetScenarios(set);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(applied, Lines{dir.File("Two.sem")});
    EXPECT_TRUE(std::filesystem::exists(dir.File("Two.2.sbk")));
}

TEST_F(Batches, BattlesetRebuildAbortsAScenarioItCannotBackUpOrWhoseEditsCannotBeSaved)
{
    const std::string set = WriteBattleset("Set.dsd", "Set", {{"One", "One.SCN"}});
    const std::string one = ReadAll(Path("One"));
    destroyer->mounts.resize(1);
    // Without saved edits a rebuild would lose them, so the scenario must stay byte for byte as it
    // was and nothing may be applied.
    StandInEdits(false);  // the .sem cannot be written
    RebuildDatasetScenarios(set);
    EXPECT_TRUE(Said("Unable to save the weapon edits of " + Path("One") + ", rebuild aborted"));
    EXPECT_EQ(ReadAll(Path("One")), one);
    EXPECT_TRUE(applied.empty());

    StandInEdits();
    // The refused attempt above was recorded too, so the list is emptied before the second half
    // counts on it.
    written.clear();
    std::ofstream(dir.File("One.sbk")) << "kept";
    // One.sbk and One.1.sbk to One.999.sbk make 1000 names in use, which leaves the backup no name
    // to take.
    for (int n = 1; n < 1000; ++n) std::ofstream(dir.File("One." + std::to_string(n) + ".sbk")) << "kept";
    RebuildDatasetScenarios(set);
    EXPECT_TRUE(Said("Unable to save backup of " + Path("One") + ", rebuild aborted"));
    EXPECT_EQ(ReadAll(Path("One")), one);
    // The backup comes before the weapon edits: when it fails, the edits are not even asked for.
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(CurrentSession(), nullptr);
}

TEST_F(Batches, WeaponEditsExportWritesEachTitledScenariosSemAndChangesNothing)
{
    StandInEdits();
    const std::string one = ReadAll(Path("One")), two = ReadAll(Path("Two"));
    // The untitled entry for Two.SCN is passed over and Gone.SCN does not exist, yet the batch
    // goes on to the last entry. Two.sem is therefore written once, after One.sem.
    const std::string set = WriteBattleset("Set.dsd", "Set", {{"One", "One.SCN"}, {"", "Two.SCN"}, {"Gone", "Gone.SCN"}, {"Two", "Two.SCN"}});
    ExportDatasetWeaponEdits(set);
    EXPECT_EQ(written, (Lines{dir.File("One.sem"), dir.File("Two.sem")}));
    EXPECT_TRUE(Said("Unable to load " + dir.Dir() + "Gone.SCN\n"));
    EXPECT_EQ(ReadAll(Path("One")), one);
    EXPECT_EQ(ReadAll(Path("Two")), two);
    // The export only reads the scenarios, so it makes no backup.
    EXPECT_FALSE(std::filesystem::exists(dir.File("One.sbk")));
    EXPECT_EQ(CurrentSession(), nullptr);
}

TEST_F(Batches, TheChoiceListCarriesEachBattlesetByItsPath)
{
    // Both files carry the same title, so only the path behind a row can tell them apart.
    const std::string a = WriteBattleset("a.dsd", "Same", {{"One", "One.SCN"}});
    const std::string b = WriteBattleset("b.DSD", "Same", {{"Two", "Two.SCN"}});
    auto spec = BattlesetChoice(false);
    ASSERT_NE(spec, nullptr);
    ASSERT_EQ(spec->lists.size(), 1u);
    // A reference into the spec, not a copy: the state set on a row below has to be what the
    // dialog's Ok function sees.
    DialogList& list = spec->lists.front();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, "Same");
    EXPECT_EQ(list[1].text, "Same");
    // The second of two equal titles runs the second file.
    StandInEdits();
    // Marks the second row as chosen, as a click in the dialog would.
    list[1].state = 1;
    spec->ok(*spec);
    // The chosen batch runs in main-loop steps: one scenario a step, then its end.
    EXPECT_TRUE(BatchRunning());
    // One scenario and the closing step make two steps that return true.
    int steps = 0;
    while (RunMainLoopStep()) ++steps;
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(BatchRunning());
    EXPECT_EQ(written, Lines{dir.File("Two.sem")});

    // With no battleset left in the folder there is nothing to choose from, and no dialog is
    // built.
    std::filesystem::remove(a);
    std::filesystem::remove(b);
    EXPECT_EQ(BattlesetChoice(true), nullptr);
}

// Both kinds of change have to survive together: the lost sensors come from the database, the cut
// load from the scenario. Two, whose load was not edited, is the control.
TEST_F(Batches, BattlesetRebuildTakesTheChangedDatabaseAndKeepsTheEditedCounts)
{
    // One's destroyer has its first launcher's load cut to 1; the database then loses the class's sensors.
    ASSERT_TRUE(LoadScenarioFile(Path("One")));
    Unit* ship = FindUnit(kShip);
    const std::size_t sensorsBefore = ship->sensors.Count();
    ASSERT_GT(sensorsBefore, 0u);
    ship->mounts.First()->weapons.front().count = 1;
    ASSERT_TRUE(SaveGame(Path("One")));
    CloseCurrentSession();
    // Done after One was saved, so both files still hold the sensors and the backups can be
    // checked for them.
    destroyer->sensors.clear();
    const std::string set = WriteBattleset("Set.dsd", "Set", {{"One", "One.SCN"}, {"Two", "Two.SCN"}});
    RebuildDatasetScenarios(set);
    EXPECT_EQ(CurrentSession(), nullptr);
    for (const char* name : {"One", "Two"}) {
        ASSERT_TRUE(LoadScenarioFile(Path(name)));
        ship = FindUnit(kShip);
        EXPECT_EQ(ship->sensors.Count(), 0u) << name;
        // Compares two truths: the first launcher's count is 1 in One and must not be 1 in Two. An
        // edit carried over to the wrong scenario fails here.
        EXPECT_EQ(ship->mounts.First()->weapons.front().count == 1, std::string(name) == "One") << name;
        CloseCurrentSession();
        ASSERT_TRUE(LoadScenarioFile(dir.File(std::string(name) + ".sbk")));
        EXPECT_EQ(FindUnit(kShip)->sensors.Count(), sensorsBefore) << name;
        CloseCurrentSession();
    }
}

TEST_F(Batches, WeaponEditsBatchWritesWhatTheSingleExportWrites)
{
    ASSERT_TRUE(LoadScenarioFile(Path("One")));
    FindUnit(kShip)->mounts.First()->weapons.front().count = 2;
    // Saved before either export, because the batch reads the scenario from its file while the
    // single export takes the open world.
    ASSERT_TRUE(SaveGame(Path("One")));
    ASSERT_TRUE(WriteUnitWeaponEdits(dir.File("single.sem")));
    CloseCurrentSession();
    ExportDatasetWeaponEdits(WriteBattleset("Set.dsd", "Set", {{"One", "One.SCN"}}));
    EXPECT_EQ(ReadAll(dir.File("One.sem")), ReadAll(dir.File("single.sem")));
    // Two missing or empty files would also be equal above; finding the edited count of 2 shows
    // that the edits really are in there.
    EXPECT_NE(ReadAll(dir.File("One.sem")).find("Count\t2\n"), std::string::npos);
}

TEST(BatchNames, TakeTheLastComponentsExtension)
{
    // Only a dot in the last component starts an extension, and both slashes separate components:
    // "dir.v2/noext" has no dot after the slash, so ".sbk" is appended. "x.tar.SCN" loses only its
    // last extension, and a trailing dot is replaced rather than doubled.
    for (auto [path, side] : {std::pair{"Baltic.scn", "Baltic.sbk"}, std::pair{"noext", "noext.sbk"},
                              std::pair{"dir.v2/noext", "dir.v2/noext.sbk"}, std::pair{"a\\b.c\\name", "a\\b.c\\name.sbk"},
                              std::pair{"x.tar.SCN", "x.tar.sbk"}, std::pair{"trailing.", "trailing.sbk"}})
        EXPECT_EQ(ScenarioSidePath(path, "sbk"), side) << path;
    TempFolder folder("batch-names");
    // The first free name is taken: the plain one, then .1, then .2 as each earlier one comes into
    // being.
    EXPECT_EQ(BackupPath(folder.File("Baltic.scn")), folder.File("Baltic.sbk"));
    folder.Write("Baltic.sbk", "old");
    EXPECT_EQ(BackupPath(folder.File("Baltic.scn")), folder.File("Baltic.1.sbk"));
    folder.Write("Baltic.1.sbk", "older");
    EXPECT_EQ(BackupPath(folder.File("Baltic.scn")), folder.File("Baltic.2.sbk"));
}

}  // namespace
