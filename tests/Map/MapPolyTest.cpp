#include <gtest/gtest.h>

#include <cmath>

#include "Arena/CurrentSession.h"
#include "Map/Map_Poly.h"
#include "Math/FatalTrap.h"
#include "Math/NavMath.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"

TEST(MapPoly, CircleHas73PointsEndingWhereItStarts) {
    const Map_Poly circle(4096 * 20, DegPoint(10, 10));
    ASSERT_EQ(circle.Count(), Map_Poly::kCirclePoints);
    EXPECT_EQ(circle.GeoVertex(72), circle.GeoVertex(0));
    EXPECT_NE(circle.GeoVertex(1), circle.GeoVertex(0));
    EXPECT_TRUE(circle.IsClosed());
}

TEST(MapPoly, HullOnlyForMoreThanThreePoints) {
    const LatLonPoint tri[3] = {DegPoint(0, 0), DegPoint(1, 1), DegPoint(0, 2)};
    Map_Poly three(tri, 3);  // closed: 4 points
    Map_Poly open3;
    const std::string bytes = [] {
        ByteWriter w;
        for (const auto& [lat, lon] : {std::pair{0.0, 0.0}, {1.0, 1.0}, {0.0, 2.0}}) {
            w.u8(1);
            w.i32(DegToAngle(lat));
            w.i32(DegToAngle(lon));
        }
        return w.Data();
    }();
    ByteReader r(bytes);
    ASSERT_TRUE(open3.ReadTilePoints(3, r));
    open3.BuildHull();
    EXPECT_EQ(open3.Hull(), nullptr);
    LatLonPoint a, b;
    open3.TangentPoints(DegPoint(-1, 1), DegPoint(2, 1), a, b);
    EXPECT_EQ(open3.Hull(), nullptr);

    // A concave outline: the dent at (0.5, 1) is not on the hull.
    const LatLonPoint dent[5] = {DegPoint(0, 0), DegPoint(2, 0), DegPoint(2, 2), DegPoint(0.5, 1), DegPoint(0, 2)};
    Map_Poly concave(dent, 5);
    concave.BuildHull();
    ASSERT_NE(concave.Hull(), nullptr);
    EXPECT_EQ(concave.Hull()->Count(), 5);  // four corners, closed
    for (std::uint16_t i = 0; i < concave.Hull()->Count(); ++i) EXPECT_NE(concave.Hull()->GeoVertex(i), DegPoint(0.5, 1));
}

TEST(MapPoly, EmptyTilePolygonHasNoArraysAndDrawsNothing) {
    Map_Poly empty;
    const std::string none;
    ByteReader r(none);
    ASSERT_TRUE(empty.ReadTilePoints(0, r));
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_FALSE(empty.IsClosed());
    empty.Draw(XYRect(-1000, 1000, 1000, -1000), 1);
    empty.DrawAtLevel(1, 1);
    ByteReader shortPoints(std::string_view("\x01\x00\x00", 3));
    EXPECT_FALSE(empty.ReadTilePoints(1, shortPoints));
    EXPECT_EQ(empty.Count(), 0);
}

namespace {
// The session's map: an open coast line of three points across tile (11, 5), land to its north.
struct OpenCoast {
    FatalTrap trap;
    TempFolder dir{"mappoly"};
    Session session;
    Map_Poly* coast = nullptr;
    OpenCoast() {
        session.map = std::make_unique<Map>();
        SetCurrentSession(&session);
        MapTestData d(12, 4, 8, 8, 1, -5);
        d.Add(MapKind::Coast, 11, 5, MapTestData::Outline({{10.7, 5.2}, {10.7, 5.5}, {10.8, 5.9}}));
        d.FillElevation(11, 5, 11, 6, 20);
        EXPECT_TRUE(d.Load(*session.map, dir.Dir())) << FatalTrap::Nonfatal();
        coast = const_cast<Map_Poly*>(&session.map->Tiles()[0].Polys(MapKind::Coast)[0]);
    }
    ~OpenCoast() { SetCurrentSession(nullptr); }
};
}  // namespace

TEST(MapPoly, OpenLineTestsPointsFromAReferenceOutsideTheLand) {
    OpenCoast t;
    // The box's north-west corner is land and two corners are the line's own points: the south-east
    // corner (water) becomes the reference, so the land side of the line is "inside".
    EXPECT_TRUE(t.coast->Contains(DegPoint(10.75, 5.3)));
    EXPECT_FALSE(t.coast->Contains(DegPoint(10.72, 5.85)));
    EXPECT_FALSE(t.coast->Contains(DegPoint(10.5, 5.3)));  // outside the box
}

TEST(MapPoly, TangentsFromTheEndExtensionStandSquareToTheTarget) {
    OpenCoast t;
    Map_Poly& coast = *t.coast;
    ASSERT_FALSE(coast.IsClosed());
    const LatLonPoint last = coast.GeoVertex(2);

    // A leg crossing the last edge: the line's end is passed on its water side (south of the end point).
    LatLonPoint first, second;
    const LatLonPoint target = DegPoint(10.95, 5.7);
    coast.TangentPoints(DegPoint(10.2, 5.7), target, first, second);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first, LatLonPoint(last.latitude - 1024, last.longitude));
    ASSERT_TRUE(second.IsValid());

    // Standing on that offset point, the answer is the end extension beyond the last point.
    const LatLonPoint onOffset = first;
    coast.TangentPoints(onOffset, target, first, second);
    RangeBearing rb;
    NavMath::RangeAndBearing(coast.GeoVertex(1), last, rb);
    LatLonPoint extension;
    NavMath::FlatPointAtRangeBearing(1024, extension, last, rb.bearing);
    EXPECT_EQ(first, extension);

    // From the end extension: a tenth of the way to the target, square to its left and right.
    coast.TangentPoints(extension, target, first, second);
    RangeBearing toTarget, toFirst, toSecond;
    NavMath::RangeAndBearing(extension, target, toTarget);
    NavMath::RangeAndBearing(extension, first, toFirst);
    NavMath::RangeAndBearing(extension, second, toSecond);
    EXPECT_NEAR(toFirst.range, toTarget.range / 10, 20);
    EXPECT_NEAR(toSecond.range, toTarget.range / 10, 20);
    const double quarter = 22118400;
    EXPECT_NEAR(std::remainder(double(toTarget.bearing) - toFirst.bearing, 4 * quarter), quarter, quarter / 100);
    EXPECT_NEAR(std::remainder(double(toSecond.bearing) - toTarget.bearing, 4 * quarter), quarter, quarter / 100);
}
