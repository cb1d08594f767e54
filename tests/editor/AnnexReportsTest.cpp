// The entry reports and Print Annex over the fixture database, each report compared whole with its
// golden file in tests/editor/reports (ORVANEL_UPDATE_GOLDEN=1 rewrites them). Files go to a temporary
// current folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "annex/AnnexLists.h"
#include "editor/EntryWindowFixture.h"
#include "editor/database/AnnexReports.h"
#include "editor/database/EditorTools.h"
#include "editor/database/EditorWindows.h"
#include "editor/database/EntryActions.h"
#include "common/GameErrors.h"
#include "gameui/MessageWindow.h"

namespace {

using namespace annexdata;

class AnnexReports : public EntryWindows {
protected:
    // Filling comes last because FillEveryList follows the results of Find without a null check,
    // so the fixture entries must already exist. A fatal failure on the way makes gtest skip the
    // test body, so no report is printed into the wrong folder.
    void SetUp() override
    {
        EntryWindows::SetUp();
        FillFixtureAnnexes();
        folder = MakeTempFolder("reports");
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous = here;
        ASSERT_EQ(chdir(folder.c_str()), 0);
        FillEveryList();
    }
    void TearDown() override
    {
        // The process has to leave the temporary folder before it is removed. Otherwise it would
        // stand in a folder that no longer exists, and getcwd in the next SetUp would fail.
        ASSERT_EQ(chdir(previous.c_str()), 0);
        RemoveFolder(folder);
        EntryWindows::TearDown();
    }
    // Every list of the printed entries holds something, and the edge values the layouts treat apart.
    static void FillEveryList()
    {
        AnnexShip& ship = *ShipAnnex->Find(id::kDestroyer);
        ship.length_dm = 1234;
        // 70000 is more than 16 bits hold; a value cut to 16 bits would print as 4464 instead.
        ship.cargoCapacity = 70000;
        // The three values differ in width and sign so that a change in column padding shows up in
        // the text.
        ship.passiveSonar = {-5, 120, 7};
        ship.airFacilities = {id::kHangar};
        ship.magazines = {id::kSamMagazine};
        AnnexSub& sub = *SubAnnex->Find(id::kDieselSub);
        sub.length_dm = 1234;
        sub.maxDepth_10m = 45;
        sub.magazines = {id::kTorpedoRoom};
        AnnexPlane& plane = *PlaneAnnex->Find(id::kFighter);
        plane.visual = {-5, 10, 20};
        plane.loadedAirToAir_10ths = 15;
        AnnexFacility& facility = *FacilityAnnex->Find(id::kAirfield);
        facility.generalArmor = 2;
        facility.sensorArmor = 1;
        AnnexWeapon& weapon = *WeaponAnnex->Find(id::kSsm);
        weapon.cruiseAltitude_10m = -5;
        // A fraction of the ten-metre unit: 1.5 has to print as 15 m. Rounding before the
        // multiplication would give 10 or 20.
        weapon.maxLaunchAltitude_10m = 1.5;
        weapon.maxTargetAltitude_10m = 300;
        weapon.airToAirNear = -15;
        weapon.directors = {id::kAirSearchRadar};
    }
    static std::string Golden(const std::string& name)
    {
        // The tests run inside the temporary folder, so a relative golden directory would be
        // looked up there. The macro has to hold an absolute path.
        return std::string(ORVANEL_REPORT_GOLDEN_DIR) + "/" + name;
    }
    static void Compare(const std::string& written, const std::string& golden)
    {
        const std::string text = ReadBytes(written);
        // The check stands before the update, so an empty report never replaces a golden file. The
        // ASSERT leaves only this helper; the calling loop goes on with its next row.
        ASSERT_FALSE(text.empty()) << written;
        if (std::getenv("ORVANEL_UPDATE_GOLDEN")) WriteBytes(Golden(golden), text);
        // In update mode this compares the report with the file just written, so it then shows
        // only that the golden file could be stored, not that the layout is right.
        EXPECT_EQ(text, ReadBytes(Golden(golden))) << golden;
    }
    std::string folder, previous;
};

TEST_F(AnnexReports, EachTypeMatchesItsGoldenFile)
{
    struct Row {
        int code;
        std::uint16_t id;
        const char* file;
    };
    const Row rows[] = {
        {10035, id::kAirSearchRadar, "SEN1.TXT"}, {10038, id::kSsm, "WEP2.TXT"}, {10043, id::kFighter, "PLN1.TXT"},
        {10044, id::kDieselSub, "SUB1.TXT"},      {10046, id::kDestroyer, "SHP1.TXT"}, {10047, id::kAirfield, "FCT1.TXT"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        // The name is a prefix for the entry type followed by the plain id without padding, so it
        // serves both as the written file and as the golden file.
        EXPECT_EQ(EntryReportFileName(r.code, r.id), r.file);
        ASSERT_TRUE(PrintEntryReport(r.code, r.id));
        Compare(r.file, r.file);
    }
}

TEST_F(AnnexReports, LayoutDetails)
{
    EXPECT_EQ(TenthsText(-15), "-1.5");
    EXPECT_EQ(TenthsText(1234), "123.4");
    // Whole-number division turns -5 / 10 into 0 and loses the sign, so values between -9 and -1
    // need the minus added separately.
    EXPECT_EQ(TenthsText(-5), "-0.5");
    EXPECT_EQ(TenthsText(0), "0.0");
    ASSERT_TRUE(PrintEntryReport(10046, id::kDestroyer));
    const std::string ship = ReadBytes("SHP1.TXT");
    // rfind with position 0 can match only at the very start, so this asks whether the report
    // begins with two line breaks and the rule of 73 signs.
    EXPECT_EQ(ship.rfind("\n\n" + std::string(73, '=') + "\n", 0), 0u);
    EXPECT_NE(ship.find("Length                  : 123.4 m\n"), std::string::npos);
    EXPECT_NE(ship.find("Passive Sonar     -5    120    7\n"), std::string::npos);  // bow padded to 5
    EXPECT_NE(ship.find("Cargo Capacity          : 70000\n"), std::string::npos);
    // Armour "None" is the chosen row, value 0: no entry line under its label.
    ASSERT_EQ(ShipAnnex->Find(id::kDestroyer)->engineeringArmor, 0);
    EXPECT_NE(ship.find("Engineering Armor       : \nBridge Armor"), std::string::npos);
    ASSERT_TRUE(PrintEntryReport(10044, id::kDieselSub));
    const std::string sub = ReadBytes("SUB1.TXT");
    // The same 1234 decimetres print without a unit here, while the ship layout adds " m"; the two
    // layouts must stay apart.
    EXPECT_NE(sub.find("Length                  : 123.4\n"), std::string::npos);
    // The depth is stored as a positive count of ten-metre steps and printed as a negative height:
    // 45 becomes -450 m.
    EXPECT_NE(sub.find("Maximum Depth           : -450 m\n"), std::string::npos);
    ASSERT_TRUE(PrintEntryReport(10043, id::kFighter));
    EXPECT_NE(ReadBytes("PLN1.TXT").find("Visual Signature        -5    10    20\n"), std::string::npos);  // not padded
    ASSERT_TRUE(PrintEntryReport(10038, id::kSsm));
    const std::string weapon = ReadBytes("WEP2.TXT");
    EXPECT_NE(weapon.find("Cruise Altitude  : -50 m\n"), std::string::npos);
    EXPECT_NE(weapon.find("Max Launch Alt   : 15 m\n"), std::string::npos);
    EXPECT_NE(weapon.find("Max Target Alt   : 3000 m\n"), std::string::npos);
    // This rating prints as stored. Passing it through TenthsText would give -1.5.
    EXPECT_NE(weapon.find("Near ATA Rating  : -15\n"), std::string::npos);
    // A sensor without ECM types: the label and one empty line.
    SensorAnnex->Find(id::kHullSonar)->ecmType = 0;
    ASSERT_TRUE(PrintEntryReport(10035, id::kHullSonar));
    EXPECT_NE(ReadBytes("SEN2.TXT").find("ECM Type                  : \n\nRange"), std::string::npos);
}

TEST_F(AnnexReports, PrintingNeverMakesAnEntry)
{
    const std::size_t ships = ShipAnnex->Count();
    EXPECT_FALSE(PrintEntryReport(10046, 0));
    EXPECT_FALSE(PrintEntryReport(10046, 999));
    // A lookup that created missing entries would raise the count, even if the print itself
    // returned false.
    EXPECT_EQ(ShipAnnex->Count(), ships);
    struct stat st;
    EXPECT_NE(stat("SHP0.TXT", &st), 0);
    EXPECT_NE(stat("SHP999.TXT", &st), 0);
    // Through the select window: the choice is gone meanwhile.
    for (std::uint16_t other : ShipAnnex->Ids())
        if (other != id::kDestroyer) ShipAnnex->Remove(other);
    // Only the destroyer is left at this point, so the first row of the select window stands for
    // it.
    DBAnnexElementSelectWindow* select = OpenAnnexSelectWindow(10046);
    ASSERT_NE(select, nullptr);
    // The removal has to come after the window has filled its list and before its Ok; only then
    // does the chosen row name an entry that no longer exists.
    ShipAnnex->Remove(id::kDestroyer);
    Click(Entries(select->List())[0]);
    Click(select->OkButton());
    Pump();
    EXPECT_NE(stat("SHP1.TXT", &st), 0);
    // A folder in the report's place: reported, nothing written.
    ::mkdir("SUB1.TXT", 0755);
    std::vector<std::string> reports;
    SetGameMessageListener([&reports](const std::string& t) { reports.push_back(t); });
    EXPECT_FALSE(PrintEntryReport(10044, id::kDieselSub));
    // The listener holds a reference to the local vector, so it must be taken off before the test
    // returns.
    SetGameMessageListener(nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Cannot create the report file " + folder + "SUB1.TXT");
    EXPECT_EQ(stat("SUB1.TXT", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(AnnexReports, PrintAnnexWritesEveryEntryInOneFile)
{
    InterfaceWindowManager()->AddWindow(new Message_Window(0, 600, 1024, 160));
    // The mark is taken just before printing, so the lines read back later are those of this
    // command alone.
    const std::uint64_t mark = MessageLogMark();
    ASSERT_TRUE(PrintAnnex(10064));
    // One post per entry, in list order (the log gives the newest first).
    std::string posts;
    // Each line goes in front of the earlier ones: ids 1 and 2 would give the line for 2 first,
    // then the line for 1.
    for (std::uint16_t id : ShipAnnex->Ids()) posts = "Writing Ship # " + std::to_string(id) + "\n" + posts;
    EXPECT_EQ(MessageLinesSince(mark), posts);
    const std::string all = ReadBytes("SHIPANNX.TXT");
    std::string expected;
    for (std::uint16_t id : ShipAnnex->Ids()) {
        ASSERT_TRUE(PrintEntryReport(10046, id));
        expected += ReadBytes("SHP" + std::to_string(id) + ".TXT");
    }
    // The annex file has to be exactly the single reports joined in list order, with no heading,
    // separator or ending of its own.
    EXPECT_EQ(all, expected);
    // Three line breaks are the last one of the report before plus the two that open the carrier's
    // report, so this also shows that the carrier is not the first entry in the file.
    EXPECT_NE(all.find("\n\n\n" + std::string(73, '=') + "\nShip Annex ID           : " + std::to_string(id::kCarrier)),
              std::string::npos);
    // An empty list: an empty file.
    SensorAnnex->RemoveAll();
    const std::uint64_t beforeEmpty = MessageLogMark();
    ASSERT_TRUE(PrintAnnex(10053));
    EXPECT_EQ(MessageLinesSince(beforeEmpty), "");
    struct stat st;
    ASSERT_EQ(stat("SENSANNX.TXT", &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_FALSE(PrintAnnex(10054));
    // Through the menu command.
    ::unlink("FCTYANNX.TXT");
    // The file was unlinked just before, so any content found afterwards comes from this menu
    // command.
    RunDatabaseCommand(10065);
    EXPECT_GT(ReadBytes("FCTYANNX.TXT").size(), 0u);
}

}  // namespace
