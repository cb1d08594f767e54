/*
 * Checks how a scenario's map section is cut out of a set of world files: which boxes are
 * accepted, which border and ice files a date selects, which one-degree tiles and half-degree
 * terrain samples fall inside, and what is reported when a file is missing or short. MapMaker does
 * its work in the constructor, so the tests look at `result` first and read the section only after
 * kDone. Two tests also feed the written bytes to Create_Map, which ties the writer to the loader.
 * World files go into the fixture's temporary folder, and game messages are gathered through a
 * listener shared by the whole program.
 */
#include "editor/scenario/MapMaker.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Map/Map.h"
#include "Map/TerrainGrid.h"
#include "common/GameErrors.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"

namespace {

// Stored units in one degree: a box one degree wide has a boundary of exactly this size.
constexpr std::int32_t kAngle = 245760;

class Creator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The listener captures `this`, so TearDown has to remove it before the fixture object
        // goes; a later message would otherwise reach a dead object.
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override { SetGameMessageListener(nullptr); }
    // The year is held in one byte as an offset from 1900: 1994 becomes 94 and 2154 becomes 254.
    // Years outside 1900 to 2155 would wrap round.
    StartDate Date(int year, int month)
    {
        StartDate d;
        d.year = static_cast<std::uint8_t>(year - 1900);
        d.month = static_cast<std::uint8_t>(month);
        return d;
    }
    TempFolder dir{"creator"};
    std::vector<std::string> messages;
};

TEST_F(Creator, TheBoxIsCheckedInOrder)
{
    // The order here is east, west, north, south, as ValidateScenarioArea takes them. MapMaker's
    // braces in the other tests run projection, north, south, east, west.
    struct Case {
        std::int32_t east, west, north, south;
        int projection;
        const char* problem;  // empty: passes
    };
    // The first row breaks two rules, as its latitudes are equal too, yet it expects the longitude
    // message, so that check comes first. A span of 190 degrees fails while exactly 360 passes.
    // Crossing the date line, 170 to -170, is refused for projection 1 and accepted for 2.
    // Projection 3 needs a south latitude of at least 1, projection 4 a north latitude of at most
    // -1. The last row's span, 4294967295, does not fit in 32 bits.
    const Case cases[] = {
        {0, 0, 0, 0, 1, "Scenario Creator: Change in longitude exceeds 180 degrees.\n"},  // the defaults
        {180, -180, 10, 0, 1, ""},                                                          // span exactly 360
        {10, -180, 10, 0, 1, "Scenario Creator: Change in longitude exceeds 180 degrees.\n"},
        {10, 0, 5, 5, 1, "Scenario Creator: North latitude must be north of the southern latitude.\n"},
        {-170, 170, 10, 0, 1, "Scenario Creator: West longitude is greater than east longitude.\n"},
        {-170, 170, 10, 0, 2, ""},
        {10, -10, 10, 0, 2, "Scenario Creator: East longtiude must be negative and west longitude must be positive.\n"},
        {10, 0, 80, 0, 3, "Scenario Creator: South latitude must be positive.\n"},
        {10, 0, 80, 1, 3, ""},
        {10, 0, 0, -80, 4, "Scenario Creator: North latitude must be negative.\n"},
        {10, 0, -1, -80, 4, ""},
        {10, 0, 10, 0, 5, "Scenario Creator: Invalid projection type\n"},
        {10, 0, 10, 0, 0, "Scenario Creator: Invalid projection type\n"},
        {INT32_MAX, INT32_MIN, 10, 0, 1, "Scenario Creator: Change in longitude exceeds 180 degrees.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.west) + ".." + std::to_string(c.east) + " p" + std::to_string(c.projection));
        messages.clear();
        const bool ok = ValidateScenarioArea(c.east, c.west, c.north, c.south, static_cast<std::uint8_t>(c.projection));
        EXPECT_EQ(ok, std::string(c.problem).empty());
        // An accepted box must be silent. For a refused one it is enough that the expected text is
        // among the messages.
        if (ok) EXPECT_TRUE(messages.empty());
        else EXPECT_NE(std::find(messages.begin(), messages.end(), c.problem), messages.end());
    }
}

TEST_F(Creator, ASmallBoxCutsNamesBoxTileAndSamples)
{
    ASSERT_TRUE(worldfiles::WriteWorldFiles(dir.Dir(), {{1, 80}, {2, 90}, {3, 95}}));
    ByteWriter out;
    MapMaker maker({1, 1, 0, 1, 0}, out, Date(1994, 9), dir.Dir());
    ASSERT_EQ(maker.result, MapMaker::kDone);
    const MapSectionFields& s = maker.Section();
    EXPECT_EQ(s.coastName, "world");
    EXPECT_EQ(s.countryName, "bordr2");  // 94 is at or after 80 and 90: the highest-numbered of those
    EXPECT_EQ(s.iceName, "polar1");
    EXPECT_EQ(s.iceSelector, 1);
    // The first corner is north 1, west 0, the second south 0, east 1, each in stored units.
    EXPECT_EQ(s.boundary, Q7Rect(1 * kAngle, 0, 0, 1 * kAngle));
    EXPECT_EQ(s.xyBoundary, XYRect(0x7FFFFFFF, INT32_MIN, INT32_MIN, 0x7FFFFFFF));
    EXPECT_EQ(s.projectionId, 1);
    EXPECT_EQ(s.origin, LatLonPoint(0, 0));
    ASSERT_EQ(s.tiles.size(), 1u);
    // A tile is named by its north and west edges, so the box from 0 to 1 degree is the tile (1,
    // 0).
    EXPECT_EQ(s.tiles[0], (std::pair<std::int16_t, std::int16_t>(1, 0)));
    ASSERT_NE(s.grid, nullptr);
    ASSERT_EQ(s.grid->Rows(), 3);
    ASSERT_EQ(s.grid->Columns(), 3);
    // Samples lie half a degree apart and include both edges, which makes 3 by 3 for one degree.
    // Rows count from the north pole, (90 - 1) * 2 = 178, and columns from longitude -180, (0 +
    // 180) * 2 = 360.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(s.grid->Cell(r, c), worldfiles::TopoSample(178 + r, 360 + c));

    // The written bytes: length-counted names, then the rest as the loader reads it.
    const std::string bytes = out.Data();
    ASSERT_GE(bytes.size(), 22u);
    EXPECT_EQ(bytes.substr(0, 7), std::string("\x06world\0", 7));
    // The count includes the closing zero: six letters and the zero make 7. The literal is split
    // because "b" is a hex digit and would otherwise be read as part of the escape; the explicit
    // length keeps the zero in the string.
    EXPECT_EQ(bytes.substr(7, 8), std::string("\x07" "bordr2\0", 8));
    EXPECT_EQ(bytes.substr(15, 8), std::string("\x07polar1\0", 8));
    Map map;
    ByteReader r(bytes);
    ASSERT_TRUE(Create_Map(map, r, dir.Dir()));  // "world" finds WORLD.cst; the border file's year bytes are no fault
    EXPECT_TRUE(map.IsLoaded());
    // Nothing left over means that the loader read exactly as many bytes as were written.
    EXPECT_EQ(r.Left(), 0u);
}

TEST_F(Creator, BorderFileAndIceChoice)
{
    ASSERT_TRUE(worldfiles::WriteWorldFiles(dir.Dir(), {{1, 90}, {4, 70}, {6, 70}, {9, 85}}));
    ASSERT_TRUE(worldfiles::WriteFile(dir.Dir() + "bordr12.cty", "x"));  // too short to hold a year: passed over
    struct Case { int year, month; const char* border; const char* ice; std::uint16_t id; };
    // In 1990 file 1 matches the year exactly, but file 9, from 85, has the higher number and
    // wins. The ice file goes by month: February and May give polar3, September to November as
    // tested give polar1, the other months here polar2. The ids are 1, 2 and 4, so they are not
    // the file numbers.
    const Case cases[] = {
        {1950, 7, "bordr6", "polar2", 2},   // before every file: the smallest year, first met going down
        {1986, 1, "bordr9", "polar2", 2},   // at or after 85 and 70: the highest-numbered of those
        {1970, 12, "bordr6", "polar2", 2},
        {2154, 2, "bordr9", "polar3", 4},
        {1990, 5, "bordr9", "polar3", 4},
        {1990, 6, "bordr9", "polar2", 2},
        {1990, 11, "bordr9", "polar1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "/" + std::to_string(c.month));
        ByteWriter out;
        MapMaker maker({1, 1, 0, 1, 0}, out, Date(c.year, c.month), dir.Dir());
        ASSERT_EQ(maker.result, MapMaker::kDone);
        EXPECT_EQ(maker.Section().countryName, c.border);
        EXPECT_EQ(maker.Section().iceName, c.ice);
        EXPECT_EQ(maker.icePackId, c.id);
    }
}

TEST_F(Creator, TilesAndTerrainAcrossTheDateLineAndTheWholeWorld)
{
    ASSERT_TRUE(worldfiles::WriteWorldFiles(dir.Dir(), {{1, 0}}));
    {
        ByteWriter out;
        MapMaker maker({2, 10, 8, -170, 170}, out, Date(1994, 1), dir.Dir());
        ASSERT_EQ(maker.result, MapMaker::kDone);
        const MapSectionFields& s = maker.Section();
        // Twenty degrees by two rows. Within a row the tiles run upward from -180, so the part
        // east of the date line comes first and 170 follows at index 10.
        ASSERT_EQ(s.tiles.size(), 40u);
        EXPECT_EQ(s.tiles[0], (std::pair<std::int16_t, std::int16_t>(10, -180)));
        EXPECT_EQ(s.tiles[9], (std::pair<std::int16_t, std::int16_t>(10, -171)));
        EXPECT_EQ(s.tiles[10], (std::pair<std::int16_t, std::int16_t>(10, 170)));
        EXPECT_EQ(s.tiles[20], (std::pair<std::int16_t, std::int16_t>(9, -180)));
        // The origin's longitude is 180 degrees, 180 * 245760 = 0x2A30000, midway between the two
        // edges.
        EXPECT_EQ(s.origin, LatLonPoint(0, 0x2A30000));
        ASSERT_EQ(s.grid->Columns(), 41);
        // Unlike the tiles, the grid runs from the west edge eastward: longitude 170 is column
        // (170 + 180) * 2 = 700. Twenty columns on, 720 wraps to column 0.
        EXPECT_EQ(s.grid->Cell(0, 0), worldfiles::TopoSample(160, 700));
        EXPECT_EQ(s.grid->Cell(0, 19), worldfiles::TopoSample(160, 719));
        EXPECT_EQ(s.grid->Cell(0, 20), worldfiles::TopoSample(160, 0));
        EXPECT_EQ(s.grid->Cell(4, 40), worldfiles::TopoSample(164, 20));
        Map map;
        ByteReader r(out.Data());
        EXPECT_TRUE(Create_Map(map, r, dir.Dir()));
    }
    {
        ByteWriter out;
        MapMaker maker({1, 90, -90, 180, -180}, out, Date(1994, 1), dir.Dir());
        ASSERT_EQ(maker.result, MapMaker::kDone);
        const MapSectionFields& s = maker.Section();
        // 180 rows of 360 tiles. The grid has one sample more than two per degree each way, 361 by
        // 721.
        EXPECT_EQ(s.tiles.size(), 64800u);
        ASSERT_EQ(s.grid->Rows(), 361);
        ASSERT_EQ(s.grid->Columns(), 721);
        EXPECT_EQ(s.grid->Cell(360, 719), worldfiles::TopoSample(360, 719));
        EXPECT_EQ(s.grid->Cell(360, 720), worldfiles::TopoSample(360, 0));  // -180 again
    }
    {
        ByteWriter out;
        MapMaker maker({3, 80, 60, 180, 170}, out, Date(1994, 1), dir.Dir());
        ASSERT_EQ(maker.result, MapMaker::kDone);
        EXPECT_EQ(maker.Section().grid->Columns(), 21);
        // Here the origin is the north pole, not a point of the box, and projection type 3 is
        // stored under the id 2.
        EXPECT_EQ(maker.Section().origin, LatLonPoint(90 * kAngle, 0));
        EXPECT_EQ(maker.Section().projectionId, 2);
    }
}

TEST_F(Creator, MissingOrShortWorldFilesFailTheirStepAndWriteNothing)
{
    // One writer serves all three failures, so the check at the end covers each of them.
    ByteWriter out;
    {
        // The folder is still empty and lacks the terrain file too, yet the borders are reported:
        // that step comes first.
        MapMaker maker({1, 1, 0, 1, 0}, out, Date(1994, 1), dir.Dir());
        EXPECT_EQ(maker.result, MapMaker::kNoBorders);
    }
    ASSERT_TRUE(worldfiles::WriteWorldFiles(dir.Dir(), {{1, 0}}));
    // A single byte too few is refused, with the same result as having no file at all.
    ASSERT_TRUE(worldfiles::WriteFile(dir.Dir() + "topo.dat", std::string(MapMaker::kTopoBytes - 1, '\0')));
    {
        MapMaker maker({1, 1, 0, 1, 0}, out, Date(1994, 1), dir.Dir());
        EXPECT_EQ(maker.result, MapMaker::kNoTerrain);
    }
    std::filesystem::remove(dir.Dir() + "topo.dat");
    {
        MapMaker maker({1, 1, 0, 1, 0}, out, Date(1994, 1), dir.Dir());
        EXPECT_EQ(maker.result, MapMaker::kNoTerrain);
    }
    EXPECT_TRUE(out.Data().empty());
}

}  // namespace
