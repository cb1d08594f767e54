// Drawing the map model through the pen of the map window being drawn: tile outlines by detail level,
// the graticule (also across 180 degrees) and the projected curve of polygon edges.
#include <gtest/gtest.h>

#include <vector>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Map/MainMapPen.h"
#include "Map/Map.h"
#include "Math/FatalTrap.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"

namespace {
struct Segment {
    XYPoint from, to;
    std::int32_t colour;
};

struct RecordingPen : IMainMapPen {
    std::int32_t unitsPerPixel = 1000;
    XYPoint at{0, 0};
    std::vector<Segment> lines;
    void MoveTo(const XYPoint& p) override { at = p; }
    void LineTo(const XYPoint& p, std::int32_t colour) override {
        lines.push_back({at, p, colour});
        at = p;
    }
    std::int32_t WorldUnitsPerPixel() const override { return unitsPerPixel; }
};

class PenInstalled : public testing::Test {
protected:
    void SetUp() override { SetMainMapPen(&pen); }
    void TearDown() override { SetMainMapPen(nullptr); }
    RecordingPen pen;
    FatalTrap trap;
};

// One coast outline of six points inside tile (11, 3): levels 1, 2, 1, 2, 1, 2 after the first point.
TileOutline Levelled() {
    TileOutline o = MapTestData::Outline({{10.8, 3.2}, {10.8, 3.5}, {10.8, 3.8}, {10.5, 3.8}, {10.2, 3.8}, {10.2, 3.2}, {10.8, 3.2}});
    for (std::size_t i = 1; i < o.size(); ++i) o[i].level = static_cast<std::uint8_t>(i % 2 ? 1 : 2);
    return o;
}
}  // namespace

TEST_F(PenInstalled, TileInsideTheViewDrawsItsLevelAndAStraddlingTileEveryPoint) {
    TempFolder dir{"mapdraw"};
    Map map;
    MapTestData d(14, 0, 6, 10);
    d.Add(MapKind::Coast, 11, 3, Levelled());
    ASSERT_TRUE(d.Load(map, dir.Dir())) << FatalTrap::Nonfatal();
    const XYRect whole = map.XYBoundary();

    struct Case {
        std::int32_t u;
        std::size_t lines;
    } cases[] = {{6999, 6}, {7000, 3}, {9999, 3}, {10000, 0}, {22000, 0}};
    for (const Case& c : cases) {
        pen.lines.clear();
        pen.unitsPerPixel = c.u;
        map.Draw(1, whole);
        EXPECT_EQ(pen.lines.size(), c.lines) << "u " << c.u;
        for (const Segment& s : pen.lines) EXPECT_EQ(s.colour, 1);
    }
    // Country and ice flags alone draw no coast.
    pen.lines.clear();
    map.Draw(2 | 4, whole);
    EXPECT_TRUE(pen.lines.empty());

    // A view cutting the tile in half: every point, whatever the level.
    const MapTile& tile = map.Tiles().front();
    XYRect half = tile.MapBox();
    half.corner2.x = (tile.MapBox().corner1.x + tile.MapBox().corner2.x) / 2;
    pen.unitsPerPixel = 50000;
    pen.lines.clear();
    map.Draw(1, half);
    EXPECT_EQ(pen.lines.size(), 6u);

    // A view away from the tile: nothing.
    pen.lines.clear();
    XYRect away = whole;
    away.corner1.x = tile.MapBox().corner2.x + 10;
    map.Draw(1, away);
    EXPECT_TRUE(pen.lines.empty());

    // No window being drawn: nothing.
    SetMainMapPen(nullptr);
    map.Draw(1, whole);
    map.DrawGraticule(5, whole);
    EXPECT_TRUE(pen.lines.empty());
}

namespace {
std::vector<double> MeridianLongitudes(const Map& map, const std::vector<Segment>& lines) {
    std::vector<double> out;
    for (const Segment& s : lines) {
        if (s.from.x != s.to.x || s.from.y == s.to.y) continue;
        LatLonPoint p;
        map.Projection()->XY_to_LatLon(s.from, p);
        out.push_back(std::round(p.longitude / 245760.0));
    }
    return out;
}
}  // namespace

TEST_F(PenInstalled, GraticuleMeridiansReachOneStepPastTheViewInsideTheMap) {
    TempFolder dir{"mapgrat"};
    const Q7Rect view(DegToAngle(30), DegToAngle(12.3), DegToAngle(20), DegToAngle(27.8));
    {
        Map wide;
        MapTestData d(40, 0, 10, 40);
        ASSERT_TRUE(d.Load(wide, dir.Dir())) << FatalTrap::Nonfatal();
        wide.DrawGraticuleLines(0, view);
        EXPECT_TRUE(pen.lines.empty());
        wide.DrawGraticuleLines(5, view);
        EXPECT_EQ(MeridianLongitudes(wide, pen.lines), (std::vector<double>{5, 10, 15, 20, 25, 30}));
    }
    pen.lines.clear();
    {
        Map tight;
        MapTestData d(30, 12.3, 20, 27.8);
        ASSERT_TRUE(d.Load(tight, dir.Dir())) << FatalTrap::Nonfatal();
        tight.DrawGraticuleLines(5, view);
        EXPECT_EQ(MeridianLongitudes(tight, pen.lines), (std::vector<double>{10, 15, 20, 25}));
    }
}

TEST_F(PenInstalled, GraticuleAcrossTheDateLineDrawsItsMeridians) {
    Map pacific(Q7Rect(DegToAngle(10), DegToAngle(170), DegToAngle(-10), DegToAngle(-170)), 1, DegPoint(0, 180));
    pacific.DrawGraticuleLines(5, Q7Rect(DegToAngle(10), DegToAngle(170), DegToAngle(-10), DegToAngle(-170)));
    const std::vector<double> lons = MeridianLongitudes(pacific, pen.lines);
    EXPECT_EQ(lons.size(), 5u);  // 170, 175, 180, -175, -170
    for (double l : {170.0, 175.0, -175.0, -170.0}) EXPECT_NE(std::find(lons.begin(), lons.end(), l), lons.end()) << l;
}

TEST_F(PenInstalled, CurveIsStraightWhenShortOrFlatAndSplitWhereItBends) {
    Session session;
    SetCurrentSession(&session);
    session.map = std::make_unique<Map>(Q7Rect(DegToAngle(60), DegToAngle(-30), DegToAngle(0), DegToAngle(30)), 2,
                                        DegPoint(30, 0));
    const Map& map = *session.map;
    auto xy = [&](const LatLonPoint& p) {
        XYPoint out;
        map.ToMapXY(p, out);
        return out;
    };
    XYRect all(-2000000000, 2000000000, 2000000000, -2000000000);

    // Shorter than the chord in both directions: one line.
    const LatLonPoint a = DegPoint(30, 0), b = DegPoint(30, 0.05);
    DrawMapCurve(all, a, xy(a), b, xy(b), 9);
    ASSERT_EQ(pen.lines.size(), 1u);
    EXPECT_EQ(pen.lines[0].to, xy(b));
    EXPECT_EQ(pen.lines[0].colour, 9);

    // A long parallel far from the central meridian bends under Cassini: several pieces ending at B.
    pen.lines.clear();
    const LatLonPoint c = DegPoint(55, -25), e = DegPoint(55, 25);
    pen.MoveTo(xy(c));
    DrawMapCurve(all, c, xy(c), e, xy(e), 9);
    EXPECT_GT(pen.lines.size(), 2u);
    EXPECT_EQ(pen.lines.back().to, xy(e));

    // The same edge with a view over its western end only: the eastern half is not split.
    const std::size_t everywhere = pen.lines.size();
    pen.lines.clear();
    XYRect west = all;
    west.corner2.x = xy(DegPoint(55, -20)).x;
    pen.MoveTo(xy(c));
    DrawMapCurve(west, c, xy(c), e, xy(e), 9);
    EXPECT_LT(pen.lines.size(), everywhere);
    EXPECT_EQ(pen.at, xy(e));

    SetMainMapPen(nullptr);
    pen.lines.clear();
    DrawMapCurve(all, c, xy(c), e, xy(e), 9);
    EXPECT_TRUE(pen.lines.empty());
    SetCurrentSession(nullptr);
}
