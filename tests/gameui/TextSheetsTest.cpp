// The database text sheets over small records made here: lines and captions, tenths, the lookup
// tables (first row wins), the aircraft performance table, the facility's hangar and runway, the
// loadout's errors, a missing record, class titles, mount status lines and sensor role words.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Arena/Components/Mount.h"
#include "annex/AnnexLists.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "gameui/TextSheets.h"
#include "scenario/VictoryThings.h"
#include "support/AnnexTestData.h"

namespace {

// The tests fill the global annex lists with a few records, ask for a text by record id and
// compare it with fixed lines. SetUp starts from fresh lists and hooks the game message listener,
// so errors gathers what the called code reports. Records made by Add stay reachable by reference,
// which lets a test change a field and ask for the same sheet again. Text registers a description
// and notes its id; TearDown takes the noted ids out again, because resources and lists outlive a
// single test.
class TextSheetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        annexdata::ResetAnnexes();
        CreateAllAnnexes();
        // The lambda holds a pointer to this fixture, so TearDown must unhook it before the
        // fixture goes away.
        SetGameMessageListener([this](const std::string& t) { errors.push_back(t); });
    }
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        for (std::uint32_t id : registered) ResourceLoader::Unregister(id);
        annexdata::ResetAnnexes();
    }
    void Text(std::uint32_t id, const std::string& bytes)
    {
        ResourceLoader::Register(id, bytes);
        registered.push_back(id);
    }
    // Builds a record with default fields, sets its id and hands it to the list. The reference is
    // taken before the move because r is null afterwards; the record keeps its heap address, so
    // the reference is good for as long as the list keeps the record.
    template <class T>
    T& Add(AnnexList<T>* list, std::uint16_t id)
    {
        auto r = std::make_unique<T>();
        r->id = id;
        T& ref = *r;
        list->Insert(std::move(r));
        return ref;
    }
    // Cuts at each newline and keeps empty pieces, so line indexes count blank lines too. A text
    // ending in a newline yields a last empty entry; back() is whatever follows the final newline.
    static std::vector<std::string> Lines(const std::string& s)
    {
        std::vector<std::string> out;
        std::size_t from = 0;
        for (std::size_t at; (at = s.find('\n', from)) != std::string::npos; from = at + 1) out.push_back(s.substr(from, at - from));
        out.push_back(s.substr(from));
        return out;
    }

    std::vector<std::string> errors;
    std::vector<std::uint32_t> registered;
};

TEST_F(TextSheetsTest, TheShipSheetWritesTenthsTheFastestPlantAndItsDescription)
{
    auto& engine = Add(PropulsionAnnex, 1);
    // Two rows of one plant carry speeds: the sheet must pick the larger, 31, wherever it stands
    // in the table.
    engine.performance[5].speed_kt = 31;
    engine.performance[9].speed_kt = 28;
    auto& s = Add(ShipAnnex, 7);
    s.modelNumber = "DD-9";
    s.name = "Harrow";
    s.length_dm = 1234;
    s.displacement_t = 4100;
    s.damagePoints = 300;
    s.crew = 220;
    s.textIndex = 3;
    s.propulsion = {1, 99};  // a missing plant counts for nothing
    // The resource id is 0x400000 plus the ship's textIndex, here 3.
    Text(0x400003, "A destroyer.");
    const TextSheet sheet = ShipSheet(7);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(*sheet, "Class: DD-9 Harrow\nMax Speed     : 31 knots\nDisplacement  : 4100 tons\nDamage Points : 300 DP\n"
                      "Length        : 123.4 meters\nCrew          : 220\n\nA destroyer.");
    s.textIndex = 4;
    EXPECT_EQ(Lines(*ShipSheet(7)).at(7), "Ship Text Resource 4 Not Found!");
    EXPECT_FALSE(ShipSheet(8)) << "a record in neither set gives no sheet";
}

TEST_F(TextSheetsTest, TheSubmarineSheetWritesItsDepthAsMetresBelowTheSurface)
{
    auto& s = Add(SubAnnex, 2);
    s.name = "Pike";
    // Counted in tens of metres with the surface as zero: -45 is written as 450, without its sign.
    s.maxDepth_10m = -45;
    const auto lines = Lines(*SubSheet(2));
    EXPECT_EQ(lines.at(0), "Class Name   : Pike");
    EXPECT_EQ(lines.at(6), "Max Depth    : 450 meters");
    EXPECT_EQ(lines.back(), "Submarine Text Resource Not Found!");
}

TEST_F(TextSheetsTest, TheLookupTablesTakeTheirFirstRow)
{
    struct Case {
        std::uint32_t code;
        const char* text;
    };
    // A code without a row, such as 18, must give an empty string; EXPECT_STREQ would fail on a
    // null pointer.
    for (const Case& c : {Case{12, "Ranging Sonar"}, Case{17, "Active-Only Sonar"}, Case{16, "Laser Designator"}, Case{18, ""}})
        EXPECT_STREQ(SensorTypeText(c.code), c.text) << c.code;
    for (const Case& c : {Case{0x2000, "Air-to-Air Missile"}, Case{0x1, "Surface Vessel"}, Case{0x4000, ""}})
        EXPECT_STREQ(TargetKindText(c.code), c.text) << c.code;
    // 0x166 & 0xFF is 0x66, which is 102, the arc value the mount status test uses as well.
    EXPECT_STREQ(MountArcText(0x166), "P&S  (45-135,225-315)") << "the low byte names the arc";
    EXPECT_STREQ(MountArcText(5), "");
    EXPECT_EQ(sheets::Tenths(1234), "123.4");
    EXPECT_EQ(sheets::Tenths(7), "0.7");
}

TEST_F(TextSheetsTest, TheSensorSheetNamesTypeCapabilitiesAndAnUnknownType)
{
    auto& s = Add(SensorAnnex, 4);
    s.name = "Bow array";
    s.sensorType = 12;
    s.maxRange_nm = 20;
    // Three bits, 0x29 together, give three capability lines; the order in which they are joined
    // here has no influence.
    s.searchType = 0x8 | 0x20 | 0x1;
    const auto lines = Lines(*SensorSheet(4));
    EXPECT_EQ(lines.at(1), "Type        : Ranging Sonar");
    EXPECT_EQ(lines.at(2), "Max Range   : 20 nm");
    EXPECT_EQ(lines.at(3), "Capabilities: ");
    EXPECT_EQ(lines.at(4), "   Surface Search") << "in table order";
    EXPECT_EQ(lines.at(5), "   Sub Search");
    EXPECT_EQ(lines.at(6), "   Bearing Information");
    EXPECT_EQ(lines.at(8), "Sensor Text Resource Not Found!");
    s.sensorType = 18;
    // For a code the type table lacks, the whole line is replaced, caption included.
    EXPECT_EQ(Lines(*SensorSheet(4)).at(1), "Unknown sensor type!");
}

TEST_F(TextSheetsTest, TheWeaponSheetListsItsTargetsInBitOrderAndSkipsZeroFigures)
{
    auto& w = Add(WeaponAnnex, 3);
    w.modelNumber = "AM-1";
    w.name = "Skimmer";
    // 0x2003 is the bits 0x2000, 0x2 and 0x1, so three target names are expected, lowest bit
    // first.
    w.legalTargets = 0x2003;
    w.length_dm = 47;
    w.surfaceHitNear_pct = 80;
    w.surfaceHitFar_pct = 60;
    // Air figures are written with 30 added: 10 becomes 40 and -5 becomes 25. The surface figures
    // are written as stored.
    w.airToAirNear = 10;
    w.airToAirFar = -5;
    w.maxLaunchRange_dnm = 655;
    w.minLaunchRange_dnm = 5;
    const std::string sheet = *WeaponSheet(3);
    const auto lines = Lines(sheet);
    EXPECT_EQ(lines.at(0), "Weapon Name : AM-1 Skimmer");
    EXPECT_EQ(lines.at(1), "Length               : 4.7 meters") << "no speed, span or weight lines";
    EXPECT_EQ(lines.at(2), "Surface % Hit (Near) : 80");
    EXPECT_EQ(lines.at(4), "Air     % Hit (Near) : 40");
    EXPECT_EQ(lines.at(5), "              (Far)  : 25");
    EXPECT_NE(sheet.find("Range (Maximum)      : 65.5 nm\n      (Minimum)      : 0.5 nm\n"), std::string::npos);
    EXPECT_NE(sheet.find("Legal Targets \n\tSurface Vessel\n\tSubmarine\n\tAir-to-Air Missile\n\n"), std::string::npos) << sheet;
    EXPECT_EQ(lines.back(), "Weapon Text Resource NotFound!");
}

TEST_F(TextSheetsTest, TheAircraftTableWritesEnduranceRangeAndSharedBands)
{
    auto& p = Add(PlaneAnnex, 5);
    p.name = "Hawk";
    p.unloadedAirToAir_10ths = 15;
    const double bands[4] = {1000, 5000, 0, 0};
    // Each flight profile owns four neighbouring entries, one per altitude band: loiter 0 to 3,
    // cruise 4 to 7. A bound of 0 means the band is unused, so two columns are left.
    for (int b = 0; b < 4; ++b) {
        p.tableAltitude_m[b] = bands[b];      // loiter
        p.tableAltitude_m[4 + b] = bands[b];  // cruise: the same bands, no header of its own
    }
    p.tableSpeed_kt[0] = 250;
    p.tableRange_nm[0] = 300;
    p.tableSpeed_kt[1] = 250;
    p.tableRange_nm[1] = 900;
    // Only the first cruise band gets figures, so the cruise rows have one column although the
    // second bound is set.
    p.tableSpeed_kt[4] = 400;
    p.tableRange_nm[4] = 450;
    // Full and reheat keep all bounds 0: not written.
    const std::string sheet = *PlaneSheet(5);
    EXPECT_NE(sheet.find("  Unloaded : 1.5\n"), std::string::npos);
    // A band starts one above the bound before it, hence 1001. The figures are not the plain
    // quotients: 300 nm at 250 kt takes 72 minutes, yet 79 is expected, and 450 nm appears as 500.
    // A tenth more fits all three: 79.2 minutes, 3.96 hours written as 3.5, and 495 nm.
    EXPECT_NE(sheet.find("Performance:\nAlt (m)    0-     1001-  \n           1000   5000 \n"
                         "Loiter Kts 250    250 \nEndurance  79 min 3.5 hr \nCruise Kts 400 \nCruise NM  500 \n\n\n"),
              std::string::npos)
        << sheet;
    EXPECT_EQ(sheet.find("Full"), std::string::npos);
    EXPECT_EQ(sheet.find("Alt (m)"), sheet.rfind("Alt (m)")) << "one band header";
}

TEST_F(TextSheetsTest, TheFacilitySheetCountsHangarSpaceAndTheLongestRunway)
{
    auto& hangar = Add(AirFacilityAnnex, 1);
    hangar.type = 5;
    // The high byte is the number of places and the low byte their size: 4 places of size 16,
    // which reads as small aircraft.
    hangar.sizeAndCapacity = (4 << 8) | 16;
    auto& strip = Add(AirFacilityAnnex, 2);
    strip.type = 1;
    strip.sizeAndCapacity = 32;
    auto& f = Add(FacilityAnnex, 6);
    f.name = "Field";
    // Facility 77 has no record and must add nothing to either line.
    f.airFacilities = {1, 2, 77};
    const auto lines = Lines(*FacilitySheet(6));
    EXPECT_EQ(lines.at(2), "Hangar Space  : 4 small aircraft.");
    EXPECT_EQ(lines.at(3), "Runway Length : Medium Aircraft.");
    // The runway still exists, but size 3 is not enough for a size name, so the line says None.
    strip.sizeAndCapacity = 3;
    EXPECT_EQ(Lines(*FacilitySheet(6)).at(3), "Runway Length : None.");
}

TEST_F(TextSheetsTest, MountAndLoadoutSheetsReportRateAndSkipBrokenEntries)
{
    auto& m = Add(MountAnnex, 1);
    m.name = "Gun";
    // A negative rate is converted, here from -2 to 60, while the 5 in the mount status test is
    // shown unchanged.
    m.rateOfFire = -2;
    m.capacity = 500;
    EXPECT_EQ(*MountSheet(1), "Mount Name   : Gun\nRate Of Fire : 60\nCapacity     : 500\n");

    auto& w = Add(WeaponAnnex, 2);
    w.modelNumber = "B-2";
    w.name = "Bomb";
    auto& good = Add(WeaponRecAnnex, 1);
    good.weaponId = 2;
    good.count = 4;
    auto& orphan = Add(WeaponRecAnnex, 2);
    orphan.weaponId = 99;
    auto& l = Add(LoadoutAnnex, 3);
    // Entry 1 leads to a weapon, entry 2 has a record whose weapon 99 does not exist, and entry 3
    // has no record. Each broken entry costs one message, and the sheet still lists the good one.
    l.weaponRecs = {1, 2, 3};
    l.readyTime_min = 45;
    EXPECT_EQ(*LoadoutSheet(3), " Weapon/Store           Quan.\n" + std::string(20, ' ') + "B-2 Bomb    4\n Ready Time: 45 minutes");
    EXPECT_EQ(errors, (std::vector<std::string>{"Loadout error: weapon record corrupt.", "Loadout error: weapon list corrupt"}));
    // Unlike a missing ship, a missing loadout still gives a text.
    EXPECT_EQ(*LoadoutSheet(9), "Internal fuel and stores only");
}

TEST_F(TextSheetsTest, ClassTitlesJoinTypeCodeModelAndNameCutToTheBuffer)
{
    auto& s = Add(ShipAnnex, 1);
    s.typeCode = MakeTypeCode("DDG");
    s.modelNumber = "51";
    s.name = "Harrow";
    // The full title "DDG 51 Harrow" has 13 characters; 12 bytes hold 11 of them and the
    // terminator.
    char buffer[12];
    ASSERT_TRUE(GetShipClassTitle(buffer, 1, sizeof buffer));
    EXPECT_STREQ(buffer, "DDG 51 Harr");
    // The buffer still holds the earlier title, so the empty string shows that a failed call
    // clears it.
    EXPECT_FALSE(GetShipClassTitle(buffer, 2, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    // A victory item names its class by the title (cut to 31 characters).
    std::ostringstream printed;
    ClassIDThing(1, 'S').Print(printed, "");
    EXPECT_NE(printed.str().find("DDG 51 Harrow\n"), std::string::npos) << printed.str();
    auto& f = Add(FacilityAnnex, 1);
    f.name = std::string(40, 'f');
    char title[32];
    ASSERT_TRUE(GetFacilityClassTitle(title, 1));
    EXPECT_EQ(std::string(title), std::string(31, 'f'));
}

TEST_F(TextSheetsTest, TheMountStatusLineShowsArcLoadRateStateAndWeapons)
{
    auto& rec = Add(MountAnnex, 1);
    rec.name = "Launcher";
    auto& w = Add(WeaponAnnex, 2);
    w.name = "Dart";
    Mount m(1);
    // This id leads to the annex record, the only place where the name "Launcher" is set.
    m.databaseId = 1;
    m.arcs = 102;
    m.capacity = 8;
    m.rateOfFire = 5;
    m.state = 2;
    WeaponRec e;
    e.weaponId = 2;
    e.count = 6;
    e.maxCount = 8;
    m.weapons.push_back(e);
    // Its count stays 0, so it must add no weapon line.
    WeaponRec empty;
    empty.weaponId = 2;
    m.weapons.push_back(empty);
    EXPECT_EQ(MountStatusText(m, 'S'), "Launcher" + std::string(25, ' ') + " P&S     6/8      5     READY\n   Dart" +
                                           std::string(30, ' ') + "     " + "    6/8\n\n");
    // The state is still 2, so the allocation alone turns READY into ENGAGED.
    m.allocated = 2;
    EXPECT_NE(MountStatusText(m, 'S').find("ENGAGED"), std::string::npos);
    // The allocation is still set here, but state 9 gives "--" all the same.
    m.state = 9;
    EXPECT_NE(MountStatusText(m, 'S').find("5     --\n"), std::string::npos);
}

TEST_F(TextSheetsTest, TheSensorRoleWordFollowsTypeDirectorsAndSearchBits)
{
    struct Case {
        std::uint32_t type, search;
        std::uint8_t directors;
        const char* role;
    };
    for (const Case& c : {Case{7, 0, 0, "Offensive ECM"}, Case{1, 0x2, 2, "Fire Control or Illuminator"},
                          Case{10, 0x400, 0, "Air Search"}, Case{1, 0x4, 0, "Air Search"}, Case{1, 0x1, 0, "Surface Search"},
                          Case{1, 0, 0, ""}, Case{4, 0x2, 0, ""}}) {
        // Each pass adds a new record under id 1, and the expectations rely on the lookup finding
        // the one just added.
        auto& s = Add(SensorAnnex, 1);
        s.sensorType = c.type;
        s.searchType = c.search;
        s.maxTracks = c.directors;
        // Starting from "x" shows that an empty role is really written. The true result means the
        // record exists, not that a role was found.
        char role[40] = "x";
        EXPECT_TRUE(SensorRoleText(1, role, sizeof role));
        EXPECT_STREQ(role, c.role) << c.type << " " << c.search;
    }
    char cut[4];
    SensorRoleText(1, cut, sizeof cut);
    char none[8] = "x";
    EXPECT_FALSE(SensorRoleText(9, none, sizeof none));
    EXPECT_STREQ(none, "");
}

}  // namespace
