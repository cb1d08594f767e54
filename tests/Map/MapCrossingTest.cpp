#include <gtest/gtest.h>

#include "Map/Map.h"
#include "Math/FatalTrap.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"

namespace {
TileOutline Square(double north, double west, double south, double east) {
    return MapTestData::Outline({{north, west}, {north, east}, {south, east}, {south, west}, {north, west}});
}

// Map 14N..6N, 0..10E, water. Island B in tile (11, 6) is listed before island A in tile (11, 3); an ice
// floe lies in B's tile west of B.
struct TwoIslands {
    FatalTrap trap;
    TempFolder dir{"mapx"};
    Map map;
    TwoIslands() {
        MapTestData d(14, 0, 6, 10, 1, -50);
        d.Add(MapKind::Coast, 11, 6, Square(10.7, 6.3, 10.3, 6.7));
        d.Add(MapKind::Ice, 11, 6, Square(10.6, 6.05, 10.4, 6.15));
        d.Add(MapKind::Coast, 11, 3, Square(10.7, 3.3, 10.3, 3.7));
        d.FillElevation(10.5, 3.5, 10.5, 3.5, 5);
        d.FillElevation(10.5, 6.5, 10.5, 6.5, 5);
        EXPECT_TRUE(d.Load(map, dir.Dir())) << FatalTrap::Nonfatal();
    }
};
}  // namespace

TEST(MapCrossings, NearestOrFirstFound) {
    TwoIslands t;
    LatLonPoint r;
    ASSERT_TRUE(t.map.FindCrossing(DegPoint(10.5, 2.5), 5, false, r, DegPoint(10.5, 7.5)));
    EXPECT_EQ(r, DegPoint(10.5, 3.3));  // nearest P whatever the tile order
    // Stop at first: B's tile comes first and its coast ends the search before its own ice floe.
    ASSERT_TRUE(t.map.FindCrossing(DegPoint(10.5, 2.5), 5, true, r, DegPoint(10.5, 7.5)));
    EXPECT_EQ(r, DegPoint(10.5, 6.7));
    ASSERT_TRUE(t.map.FindCrossing(DegPoint(10.5, 2.5), 4, false, r, DegPoint(10.5, 7.5)));
    EXPECT_EQ(r, DegPoint(10.5, 6.05));  // ice alone
    EXPECT_EQ(t.map.CountCrossingsAlong(1, DegPoint(10.5, 2.5), DegPoint(10.5, 7.5)), 4);
    EXPECT_EQ(t.map.CountCrossingsAlong(5, DegPoint(10.5, 2.5), DegPoint(10.5, 7.5)), 6);
}

TEST(MapCrossings, NearestObstacleNamesTheOutline) {
    TwoIslands t;
    LatLonPoint r;
    const MapPolyHandle coast = t.map.FindNearestObstacle(DegPoint(10.5, 7.5), 5, DegPoint(10.5, 2.5), r);
    EXPECT_EQ(coast, (0 << 16) | 1);  // tile 0, coast outline 0
    EXPECT_EQ(r, DegPoint(10.5, 6.7));
    EXPECT_EQ(t.map.GetPolyByHandle(coast), &t.map.Tiles()[0].Polys(MapKind::Coast)[0]);
    const MapPolyHandle ice = t.map.FindCrossingPolygon(r, DegPoint(10.5, 6.0), 5, DegPoint(10.5, 6.2));
    EXPECT_EQ(ice, (0 << 16) | 2);  // ice outline 0
    EXPECT_EQ(r, DegPoint(10.5, 6.05));
    ASSERT_NE(t.map.GetPolyByHandle(ice), nullptr);
    EXPECT_TRUE(t.map.GetPolyByHandle(ice)->IsIce());
    EXPECT_EQ(t.map.FindNearestObstacle(DegPoint(10.5, 2.5), 5, DegPoint(10.5, 3.5), r), (1 << 16) | 1);
    EXPECT_EQ(t.map.GetPolyByHandle((1 << 16) | 5), nullptr);  // no second outline
    EXPECT_EQ(t.map.GetPolyByHandle((7 << 16) | 1), nullptr);  // no such tile
    EXPECT_EQ(t.map.GetPolyByHandle(kNoMapPoly), nullptr);
}

TEST(MapCrossings, LegsThatCrossNothing) {
    TwoIslands t;
    LatLonPoint r;
    // Ending outside the map: the exit through the boundary.
    EXPECT_TRUE(t.map.FindCrossing(DegPoint(8, 8), 5, false, r, DegPoint(8, 12)));
    EXPECT_EQ(r, DegPoint(8, 10));
    EXPECT_EQ(t.map.FindNearestObstacle(DegPoint(8, 8), 5, DegPoint(8, 12), r), kNoMapPoly);
    EXPECT_EQ(r, DegPoint(8, 10));
    // Ending inside.
    EXPECT_FALSE(t.map.FindCrossing(DegPoint(8, 1), 5, false, r, DegPoint(8, 2)));
    EXPECT_FALSE(r.IsValid());
    EXPECT_EQ(t.map.FindNearestObstacle(DegPoint(8, 1), 5, DegPoint(8, 2), r), kNoMapPoly);
    EXPECT_FALSE(r.IsValid());
}

TEST(MapCrossings, CoastAndSeaLinesOfSight) {
    TwoIslands t;
    struct Case {
        const char* what;
        LatLonPoint a, b;
        bool coast, sea;
    };
    const Case cases[] = {
        {"island between two ships", DegPoint(10.5, 2.5), DegPoint(10.5, 4.5), false, false},
        {"unit on the island and a ship off its coast", DegPoint(10.5, 3.5), DegPoint(10.5, 4.5), true, false},
        {"open water", DegPoint(8, 1), DegPoint(8, 9), true, true},
        {"ice floe between", DegPoint(10.5, 5.9), DegPoint(10.5, 6.25), true, false},
        {"one end outside the map", DegPoint(8, 1), DegPoint(8, 11), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(t.map.CoastLineOfSight(c.a, c.b), c.coast);
        EXPECT_EQ(t.map.SeaLineOfSight(c.a, c.b), c.sea);
    }
}

TEST(MapCrossings, LegsAcrossTheDateLine) {
    FatalTrap trap;
    TempFolder dir("mapdl");
    Map map;
    MapTestData d(12, 170, 8, -170, 1, -50);
    d.Section().origin = LatLonPoint(0, DegToAngle(180));
    d.Add(MapKind::Coast, 11, 179, MapTestData::Outline({{10.9, 179.7}, {10.1, 179.7}}));
    d.Add(MapKind::Coast, 11, -180, MapTestData::Outline({{10.9, -179.7}, {10.1, -179.7}}));
    ASSERT_TRUE(d.Load(map, dir.Dir())) << FatalTrap::Nonfatal();
    LatLonPoint r;
    ASSERT_TRUE(map.FindCrossing(DegPoint(10.5, 179.5), 1, false, r, DegPoint(10.5, -179.5)));
    EXPECT_EQ(r, DegPoint(10.5, 179.7));
    ASSERT_TRUE(map.FindCrossing(DegPoint(10.5, -179.5), 1, false, r, DegPoint(10.5, 179.5)));
    EXPECT_EQ(r, DegPoint(10.5, -179.7));
    EXPECT_EQ(map.FindNearestObstacle(DegPoint(10.5, -179.5), 1, DegPoint(10.5, 179.5), r), (1 << 16) | 1);
    EXPECT_EQ(map.CountCrossingsAlong(1, DegPoint(10.5, 179.5), DegPoint(10.5, -179.5)), 2);
    EXPECT_FALSE(map.CoastLineOfSight(DegPoint(10.5, 179.5), DegPoint(10.5, -179.5)));
}

namespace {
// Land from 14N to 6N and 0 to 10E at 100 m, with a ridge along one meridian.
struct Ridge {
    FatalTrap trap;
    TempFolder dir{"mapt"};
    Map map;
    explicit Ridge(double ridgeLon, std::int16_t ridgeTens) {
        MapTestData d(14, 0, 6, 10, 1, 10);
        d.FillElevation(14, ridgeLon, 6, ridgeLon, ridgeTens);
        EXPECT_TRUE(d.Load(map, dir.Dir())) << FatalTrap::Nonfatal();
    }
};
}  // namespace

TEST(MapCrossings, TerrainLineOfSight) {
    struct Case {
        const char* what;
        double ridgeLon;
        std::int16_t ridgeTens;
        double observer_m, target_m;
        bool sees;
    };
    // Observer at 2E, target at 8E; heights 1000 m and 1500 m, so the low end is 100, the high end 150.
    const Case cases[] = {
        {"ridge above both ends", 5, 200, 1000, 1500, false},
        {"ridge at or below the lower end", 5, 100, 1000, 1500, true},
        {"ridge between, near the observer: above the sight line", 3.5, 120, 1000, 1500, false},
        {"ridge between, near the target: below the sight line", 6.5, 120, 1000, 1500, true},
        {"ground above two low units", 8.5, 10, 20, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ridge t(c.ridgeLon, c.ridgeTens);
        double height = -1;
        EXPECT_EQ(t.map.TerrainLineOfSight(DegPoint(10.3, 8), height, DegPoint(10.2, 2), c.observer_m, c.target_m), c.sees);
        EXPECT_EQ(height, std::max(c.observer_m, c.target_m) / 10);  // the higher end, whatever the result
    }
}

TEST(MapCrossings, TerrainBlocksSightByTheEndHeightsAndTheSlope) {
    Ridge t(5, 120);
    const LatLonPoint b = DegPoint(10, 2);
    const LatLonPoint onRidge = DegPoint(10, 5);  // elevation 120; 3 degrees east of B
    const double perDegree = 1.0 / 245760;
    EXPECT_FALSE(t.map.TerrainBlocksSight(onRidge, b, 100, 120, 150, true, 0));  // at the low end
    EXPECT_TRUE(t.map.TerrainBlocksSight(onRidge, b, 100, 50, 110, true, 1e9));  // above the high end
    // Between: rise 20 over 3 degrees against the slope.
    EXPECT_TRUE(t.map.TerrainBlocksSight(onRidge, b, 100, 100, 150, true, 6 * perDegree));
    EXPECT_FALSE(t.map.TerrainBlocksSight(onRidge, b, 100, 100, 150, true, 7 * perDegree));
}
