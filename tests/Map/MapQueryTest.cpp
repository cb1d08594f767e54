#include <gtest/gtest.h>

#include "Map/Map.h"
#include "common/ResourceLoader.h"
#include "Math/FatalTrap.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"
#include "support/ProgramTestData.h"

namespace {
std::unique_ptr<Map_Poly> TilePoly(std::initializer_list<std::pair<double, double>> degrees) {
    const TileOutline outline = MapTestData::Outline(degrees);
    ByteWriter w;
    for (const TilePoint& p : outline) {
        w.u8(p.level);
        w.i32(p.latitude);
        w.i32(p.longitude);
    }
    auto poly = std::make_unique<Map_Poly>();
    ByteReader r(w.Data());
    EXPECT_TRUE(poly->ReadTilePoints(static_cast<std::uint16_t>(outline.size()), r));
    return poly;
}
}  // namespace

TEST(MapPolyCrossings, VerticesOnTheSegmentCountByWhatTheOutlineDoes) {
    struct Case {
        const char* what;
        std::initializer_list<std::pair<double, double>> outline;
        int expected;
    };
    // The segment runs along latitude 0 from longitude 0 to 10.
    const Case cases[] = {
        {"plain crossing", {{1, 2}, {-1, 2}}, 1},
        {"spike touching from the north", {{1, 3}, {0, 4}, {1, 5}}, 2},
        {"spike touching from the south", {{-1, 3}, {0, 4}, {-1, 5}}, 2},
        {"passing through a vertex", {{1, 3}, {0, 4}, {-1, 5}}, 1},
        {"edge along the segment, passing", {{1, 3}, {0, 4}, {0, 5}, {-1, 6}}, 1},
        {"edge along the segment, touching", {{1, 3}, {0, 4}, {0, 5}, {1, 6}}, 2},
        {"open line ending on the segment", {{1, 3}, {0, 4}}, 1},
        {"closed square around the segment's end", {{1, 9}, {1, 11}, {-1, 11}, {-1, 9}, {1, 9}}, 1},
        {"closed square cut through", {{1, 4}, {1, 6}, {-1, 6}, {-1, 4}, {1, 4}}, 2},
        {"clear of the segment", {{2, 3}, {1, 4}}, 0},
    };
    const LatLonPoint p = DegPoint(0, 0), q = DegPoint(0, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TilePoly(c.outline)->CountCrossings(p, q), c.expected);
    }
    Map_Poly empty;
    EXPECT_EQ(empty.CountCrossings(p, q), 0);
    EXPECT_EQ(Map_Poly::CountListCrossings(nullptr, 3, p, q), 0);
}

namespace {
struct LoadedMap {
    FatalTrap trap;
    TempFolder dir{"mapq"};
    Map map;
};
}  // namespace

TEST(MapQueries, WholeDegreeLinesPickTheDocumentedTile) {
    // No tile has outlines, so each answer is the sign at the chosen tile's centre.
    LoadedMap t;
    MapTestData d(20, -20, -20, 20, 1, -5);
    struct Case {
        const char* what;
        double lat, lon;  // the query
        double centreLat, centreLon;  // centre of the tile that must decide
    };
    const Case cases[] = {
        {"parallel north of the equator: the tile north", 10, 5.3, 10.5, 5.5},
        {"the equator: the tile south", 0, 5.3, -0.5, 5.5},
        {"parallel south of the equator: the tile south", -10, 5.3, -10.5, 5.5},
        {"meridian west of Greenwich: the tile west", 5.3, -10, 5.5, -10.5},
        {"meridian east of Greenwich: the tile east", 5.3, 10, 5.5, 10.5},
        {"Greenwich: the tile east", 5.3, 0, 5.5, 0.5},
    };
    for (const Case& c : cases) d.SetElevation(c.centreLat, c.centreLon, 7);
    ASSERT_TRUE(d.Load(t.map, t.dir.Dir())) << FatalTrap::Nonfatal();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(t.map.IsLand(DegPoint(c.lat, c.lon)));  // the tile across the line has water at its centre
    }
}

TEST(MapQueries, TileWithoutOutlinesFollowsItsCentreCell) {
    LoadedMap t;
    MapTestData d(11, 5, 9, 7, 1, -5, 1);
    d.SetElevation(10.5, 5.5, 0);    // 0 counts as land
    d.SetElevation(9.5, 6.5, 0, 1);  // ice bit selected
    d.Add(MapKind::Country, 10, 5, MapTestData::Outline({{10, 5.5}, {9, 5.5}}));  // borders never count
    ASSERT_TRUE(d.Load(t.map, t.dir.Dir())) << FatalTrap::Nonfatal();
    EXPECT_TRUE(t.map.IsLand(DegPoint(10.2, 5.1)));
    EXPECT_FALSE(t.map.IsLand(DegPoint(9.2, 5.1)));
    EXPECT_TRUE(t.map.IsIce(DegPoint(9.2, 6.9)));
    EXPECT_FALSE(t.map.IsIce(DegPoint(10.2, 5.1)));
    EXPECT_FALSE(t.map.IsLand(DegPoint(12, 6)));  // outside the map
}

TEST(MapQueries, IslandIsDecidedByTheReferencePointsVotes) {
    LoadedMap t;
    MapTestData d(11, 5, 9, 7, 1, -5);
    // An island over the tile's centre; the centre grid point is land, the eight others water.
    d.Add(MapKind::Coast, 11, 5, MapTestData::Outline({{10.8, 5.2}, {10.8, 5.8}, {10.2, 5.8}, {10.2, 5.2}, {10.8, 5.2}}));
    d.SetElevation(10.5, 5.5, 12);
    // An ice floe in tile (10, 6) around the grid point (9.5, 6.5), which carries the ice bit.
    d.Add(MapKind::Ice, 10, 6, MapTestData::Outline({{9.7, 6.3}, {9.7, 6.7}, {9.3, 6.7}, {9.3, 6.3}, {9.7, 6.3}}));
    d.SetElevation(9.5, 6.5, -3, 1);
    ASSERT_TRUE(d.Load(t.map, t.dir.Dir())) << FatalTrap::Nonfatal();
    struct Case {
        double lat, lon;
        bool land, ice;
    };
    const Case cases[] = {{10.5, 5.5, true, false}, {10.3, 5.7, true, false}, {10.9, 5.1, false, false},
                          {10.1, 5.5, false, false}, {9.5, 6.5, false, true},  {9.6, 6.4, false, true},
                          {9.2, 6.5, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << " " << c.lon);
        EXPECT_EQ(t.map.IsLand(DegPoint(c.lat, c.lon)), c.land);
        EXPECT_EQ(t.map.IsIce(DegPoint(c.lat, c.lon)), c.ice);
    }
    EXPECT_TRUE(FatalTrap::Nonfatal().empty()) << FatalTrap::Nonfatal();
}

TEST(MapQueries, ElevationTakesItsSignFromTheOutlines) {
    LoadedMap t;
    MapTestData d(11, 5, 9, 7, 1, 12);
    // An island whose grid points all say water (its centre -3), and a lake in land at +12.
    d.Add(MapKind::Coast, 11, 5, MapTestData::Outline({{10.8, 5.2}, {10.8, 5.8}, {10.2, 5.8}, {10.2, 5.2}, {10.8, 5.2}}));
    d.FillElevation(11, 5, 10, 6, -2);
    d.SetElevation(10.5, 5.5, -3);
    d.Add(MapKind::Coast, 10, 6, MapTestData::Outline({{9.8, 6.2}, {9.8, 6.8}, {9.2, 6.8}, {9.2, 6.2}, {9.8, 6.2}}));
    ASSERT_TRUE(d.Load(t.map, t.dir.Dir()));
    EXPECT_TRUE(t.map.IsLand(DegPoint(10.5, 5.5)));
    EXPECT_EQ(t.map.GetElevation(DegPoint(10.5, 5.5)), 0.0f);  // land: -3 raised to 0
    EXPECT_FALSE(t.map.IsLand(DegPoint(9.4, 6.6)));
    EXPECT_EQ(t.map.GetElevation(DegPoint(9.4, 6.6)), -1.0f);  // water: +12 becomes -1
    EXPECT_EQ(t.map.GetElevation(DegPoint(10.9, 5.9)), -2.0f);  // water beside the island keeps its depth
    EXPECT_EQ(t.map.GetElevation(DegPoint(30, 6)), 0.0f);      // outside the map
}

TEST(MapQueries, NoVotingPointFallsBackToTheCentreAndReportsOncePerTile) {
    const programdata::CompiledResources texts;  // the wording the game shows
    ASSERT_TRUE(texts.Usable());
    LoadedMap t;
    MapTestData d(11, 5, 9, 7, 1, 0);
    d.Add(MapKind::Coast, 11, 5, MapTestData::Outline({{10.8, 5.2}, {10.8, 5.8}, {10.2, 5.8}, {10.2, 5.2}, {10.8, 5.2}}));
    ASSERT_TRUE(d.Load(t.map, t.dir.Dir()));
    EXPECT_TRUE(t.map.IsLand(DegPoint(10.9, 5.1)));  // centre 0 counts as land
    EXPECT_TRUE(t.map.IsLand(DegPoint(10.5, 5.5)));
    const std::string& log = FatalTrap::Nonfatal();
    const std::string text = ResourceLoader::Load(mapres::kNoVotingPoint);
    ASSERT_NE(log.find(text), std::string::npos);
    EXPECT_EQ(log.find(text, log.find(text) + 1), std::string::npos);
    EXPECT_NE(log.find("(11, 5)"), std::string::npos);
}

TEST(MapQueries, BoundaryAcrossTheDateLine) {
    LoadedMap t;
    MapTestData d(10, 170, -10, -170, 1);
    d.Section().origin = LatLonPoint(0, DegToAngle(180));
    ASSERT_TRUE(d.Load(t.map, t.dir.Dir())) << FatalTrap::Nonfatal();
    EXPECT_EQ(t.map.Grid()->Columns(), 41);
    EXPECT_TRUE(t.map.Contains(DegPoint(0, 179)));
    EXPECT_TRUE(t.map.Contains(DegPoint(0, -179)));
    EXPECT_FALSE(t.map.Contains(DegPoint(0, 0)));
    EXPECT_FALSE(t.map.Contains(DegPoint(11, 179)));
}

TEST(MapQueries, PointsOnThe180DegreeMeridianUseTheTileBesideIt) {
    // The tile rule names a tile past the meridian (west edge -181 for -180, 180 for +180): the same tile
    // is taken from the other side, with the point moved into its frame. -180 goes to the tile west of
    // the meridian, +180 to the one east of it, as on every other meridian.
    LoadedMap t;
    MapTestData d(-10, 170, -20, -170, 1, -5);
    d.Section().origin = LatLonPoint(0, DegToAngle(180));
    // Land east of a coast along 179.6E in tile (-16, 179), on to 179W.
    d.Add(MapKind::Coast, -16, 179, MapTestData::Outline({{-16, 179.6}, {-17, 179.6}}));
    d.FillElevation(-16, 180, -17, 181, 20);
    ASSERT_TRUE(d.Load(t.map, t.dir.Dir())) << FatalTrap::Nonfatal();
    EXPECT_TRUE(t.map.IsLand(DegPoint(-16.3, 179.8)));
    EXPECT_TRUE(t.map.IsLand(DegPoint(-16.3, 180)));
    EXPECT_TRUE(t.map.IsLand(DegPoint(-16.3, -180)));
    EXPECT_FALSE(t.map.IsLand(DegPoint(-16.3, 179.3)));
    EXPECT_TRUE(t.map.IsLand(DegPoint(-16.3, -179.8)));
    EXPECT_TRUE(FatalTrap::Nonfatal().empty()) << FatalTrap::Nonfatal();
}
