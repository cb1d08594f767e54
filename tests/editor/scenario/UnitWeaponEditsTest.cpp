// Unit weapon edits on the fixture scenario with its forces: the destroyer given a second launcher of
// the same kind, its loads changed, exported, rebuilt from the database and imported again.
#include "editor/scenario/UnitWeaponEdits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Arena/Arena.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "common/GameErrors.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexShip.h"
#include "editor/scenario/UnitRebuild.h"
#include "support/AnnexTestData.h"
#include "support/ScenarioFixtureTest.h"

namespace {
using namespace fixture;

// Checks that edited weapon counts are written to a text file beside the scenario, survive a
// rebuild of the units from the database, and come back when that file is applied. The fixture
// loads a scenario with forces, gives the destroyer's class a second copy of its first mount and
// rebuilds. Tests then change counts through Entry, write, rebuild, apply and compare. The ship
// pointer is looked up again after each rebuild, and game messages collect in reports so that
// refusals can be checked.
class WeaponEdits : public ScenarioFileTest {
protected:
    void RegisterUnits() override
    {
        testunit::RegisterTestUnits();
        RegisterVesselClasses();
    }
    void SetUp() override
    {
        // The annex records go in before the base set-up and are reset after the base tear-down,
        // so they are there for as long as the scenario is loaded.
        annexdata::FillFixtureAnnexes();
        annexdata::AddSampleFixtureRecords();
        ScenarioFileTest::SetUp();
        ScenarioFixtureOptions options;
        options.name = "Forces";
        options.withForces = true;
        forces = WriteFixtureScenario(dir.Dir(), options);
        ASSERT_FALSE(forces.empty());
        ASSERT_TRUE(LoadScenarioFile(forces));
        ship = FindUnit(kShip);
        ASSERT_NE(ship, nullptr);
        AnnexShip* cls = ShipAnnex->Find(static_cast<std::uint16_t>(ship->databaseId));
        ASSERT_NE(cls, nullptr);
        ASSERT_EQ(cls->mounts.front().id, annexdata::id::kSamLauncher);
        // The copy sits right behind the original, so mounts 0 and 1 share a database id and only
        // their instance number tells them apart.
        cls->mounts.insert(cls->mounts.begin() + 1, cls->mounts.front());  // a second launcher of that id
        RebuildUnitsFromDatabase(true);
        ship = FindUnit(kShip);
        // Set last, so messages from loading and rebuilding are not collected. The lambda captures
        // this fixture, so TearDown must remove it.
        SetGameMessageListener([this](const std::string& t) { reports.push_back(t); });
    }
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        ScenarioFileTest::TearDown();
        annexdata::ResetAnnexes();
    }
    /// The n-th mount (or magazine) of the destroyer.
    Mount& Entry(bool magazine, int n)
    {
        // n counts from zero and must be below the list's length, as the walk does not test for
        // the end.
        Mount* m = magazine ? ship->magazines.First() : ship->mounts.First();
        for (int i = 0; i < n; ++i) m = IDListOf<Mount>::Next(m);
        return *m;
    }
    std::string SemPath() const { return WeaponEditsPath(CurrentSession()->filePath); }
    static std::string Read(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string forces;
    Unit* ship = nullptr;
    std::vector<std::string> reports;
};

TEST(WeaponEditsPathTest, OnlyTheLastComponentsExtensionIsReplaced)
{
    EXPECT_EQ(WeaponEditsPath("/s/Baltic.scn"), "/s/Baltic.sem");
    EXPECT_EQ(WeaponEditsPath("/s/Baltic"), "/s/Baltic.sem");
    // The dot belongs to a folder, so the name has no extension to replace and .sem is appended.
    EXPECT_EQ(WeaponEditsPath("/s.v2/Baltic"), "/s.v2/Baltic.sem");
    // A backslash also ends a folder name.
    EXPECT_EQ(WeaponEditsPath("C:\\s.v2\\Baltic"), "C:\\s.v2\\Baltic.sem");
}

TEST_F(WeaponEdits, UnchangedLoadsWriteNoSection)
{
    ASSERT_TRUE(WriteUnitWeaponEdits());
    EXPECT_EQ(Read(SemPath()).find("[UNIT" + std::to_string(kShip) + "]"), std::string::npos);
}

TEST_F(WeaponEdits, EditsSurviveARebuildAndComeBackWithinTheNewMaximum)
{
    const std::uint16_t sam = Entry(false, 0).weapons.front().weaponId;
    // With one id shared by both mounts and the magazine, the keys differ only in their prefix and
    // instance number.
    ASSERT_EQ(Entry(false, 1).databaseId, Entry(false, 0).databaseId);
    ASSERT_EQ(Entry(true, 0).databaseId, Entry(false, 0).databaseId);
    Entry(false, 0).weapons.front().count = 5;
    Entry(false, 1).weapons.front().count = 3;
    Entry(true, 0).weapons.front().count = 20;
    ASSERT_TRUE(WriteUnitWeaponEdits());
    const std::string text = Read(SemPath());
    const std::string id = std::to_string(Entry(false, 0).databaseId), w = std::to_string(sam);
    const std::string section = "\n[UNIT" + std::to_string(kShip) + "]\n";
    // Instances count from 1, and magazines separately from mounts: Entry(false, 1) is written as
    // Mount Instance2, Entry(true, 0) as Magazine Instance1.
    EXPECT_NE(text.find(section + "Mount" + id + "Instance1Weapon" + w + "Count\t5\nMount" + id + "Instance2Weapon" + w +
                        "Count\t3\nMagazine" + id + "Instance1Weapon" + w + "Count\t20\n"),
              std::string::npos)
        << text;

    RebuildUnitsFromDatabase(true);
    ship = FindUnit(kShip);
    const std::uint16_t full = Entry(false, 0).weapons.front().count;
    // Shows that the rebuild discarded the edit, so the 5 found below can only come from the file.
    ASSERT_GT(full, 5);
    ApplyUnitWeaponEdits(SemPath());
    EXPECT_EQ(Entry(false, 0).weapons.front().count, 5);
    EXPECT_EQ(Entry(false, 1).weapons.front().count, 3);
    EXPECT_EQ(Entry(true, 0).weapons.front().count, 20);
    // The import must update the free space along with the count; each round takes one unit of
    // capacity.
    EXPECT_EQ(Entry(false, 0).freeCapacity, Entry(false, 0).capacity - 5);

    // A file with CR LF line ends (written elsewhere) reads the same.
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Binary mode keeps the stream from translating the line ends a second time on Windows.
    std::ofstream(SemPath(), std::ios::binary | std::ios::trunc) << crlf;
    RebuildUnitsFromDatabase(true);
    ship = FindUnit(kShip);
    ApplyUnitWeaponEdits(SemPath());
    EXPECT_EQ(Entry(false, 0).weapons.front().count, 5);
    EXPECT_EQ(Entry(true, 0).weapons.front().count, 20);

    // One above the maximum comes back as the maximum; a count no entry can hold is refused.
    const std::uint16_t max = Entry(false, 0).weapons.front().maxCount;
    // No rebuild comes before this import: the mounts still hold 5 and 3, so a refused -4 must
    // leave the 3 in place.
    std::ofstream(SemPath()) << section << "Mount" << id << "Instance1Weapon" << w << "Count\t" << max + 1 << "\nMount"
                             << id << "Instance2Weapon" << w << "Count\t-4\n";
    reports.clear();
    ApplyUnitWeaponEdits(SemPath());
    EXPECT_EQ(Entry(false, 0).weapons.front().count, max);
    EXPECT_EQ(Entry(false, 1).weapons.front().count, 3);
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports.back().find("Count -4"), std::string::npos) << reports.back();
}

TEST_F(WeaponEdits, AMissingDatabaseEntryIsNotedInTheFile)
{
    const std::uint16_t id = Entry(false, 0).databaseId;
    // Both mounts of the shared id are changed, so neither can be matched to an annex record under
    // 999.
    Entry(false, 0).databaseId = 999;
    Entry(false, 1).databaseId = 999;
    ASSERT_TRUE(WriteUnitWeaponEdits());
    const std::string text = Read(SemPath());
    EXPECT_NE(text.find("Mount 999 on Unit " + std::to_string(kShip) + " - " + ship->name + " not found in annex\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Mount999Instance"), std::string::npos);
    (void)id;
}

TEST_F(WeaponEdits, AnUnwritableFileIsReportedAndTheOldOneKept)
{
    const std::string path = dir.Dir() + "no-such-folder/x.sem";
    reports.clear();
    EXPECT_FALSE(WriteUnitWeaponEdits(path));
    EXPECT_FALSE(reports.empty());
    std::ofstream(SemPath()) << "old";
    // A directory occupying the temporary's name makes the write fail before the existing file is
    // replaced.
    std::filesystem::create_directory(SemPath() + ".tmp");  // the temporary cannot be made
    EXPECT_FALSE(WriteUnitWeaponEdits(SemPath()));
    EXPECT_EQ(Read(SemPath()), "old");
    std::filesystem::remove(SemPath() + ".tmp");
}

}  // namespace
