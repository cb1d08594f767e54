#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Arena/CurrentSession.h"
#include "Map/MainMapPen.h"
#include "Map/Map.h"
#include "Math/FatalTrap.h"
#include "Math/FixedPoint.h"
#include "Math/NavMath.h"
#include "Math/Poly.h"

using namespace fixedpoint;

namespace {
using P = LatLonPoint;
std::int32_t Deg(double d) { return static_cast<std::int32_t>(std::llround(d * kDegree)); }
P D(double lat, double lon) { return P(Deg(lat), Deg(lon)); }

// A session whose map is the whole world through a Miller projection, current for the test's lifetime.
struct WorldSession {
    Session session;
    explicit WorldSession(const Q7Rect& boundary = Q7Rect(kDeg90, -kDeg180, -kDeg90, kDeg180)) {
        session.map = std::make_unique<Map>(boundary, 1, P(0, 0));
        SetCurrentSession(&session);
    }
    ~WorldSession() { SetCurrentSession(nullptr); }
};

Poly Square(double lat0, double lon0, double lat1, double lon1, bool closed = false) {
    std::vector<P> pts = {D(lat1, lon0), D(lat1, lon1), D(lat0, lon1), D(lat0, lon0)};  // clockwise from NW
    if (closed) pts.push_back(pts.front());
    return Poly(pts.data(), static_cast<std::uint16_t>(pts.size()));
}

TEST(Poly, RingClosing) {
    WorldSession world;
    const Poly open = Square(0, 0, 1, 1);
    EXPECT_EQ(open.Count(), 5);
    EXPECT_EQ(open.GeoVertex(4), open.GeoVertex(0));
    EXPECT_EQ(open.MapVertex(4), open.MapVertex(0));
    EXPECT_EQ(Square(0, 0, 1, 1, true).Count(), 5);
    EXPECT_EQ(open.GeoBox(), Q7Rect(Deg(1), 0, 0, Deg(1)));
    EXPECT_EQ(open.MapVertex(1).x, Deg(1));
    EXPECT_GT(open.MapBox().corner1.y, open.MapBox().corner2.y);
}

TEST(Poly, WithoutAProjectionMapVerticesAreZero) {
    const Poly p = Square(0, 0, 1, 1);
    EXPECT_EQ(p.MapVertex(1), XYPoint(0, 0));
    EXPECT_EQ(p.MapBox(), XYRect());
}

TEST(Poly, DateLineStorageAndContains) {
    WorldSession world;
    const P pts[] = {D(10, 170), D(10, -170), D(-10, -170), D(-10, 170)};
    Poly zone(pts, 4);
    ASSERT_EQ(zone.Count(), 5);
    const double want[] = {170, 190, 190, 170, 170};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(zone.GeoVertex(static_cast<std::uint16_t>(i)).longitude, Deg(want[i])) << i;
    P v;
    ASSERT_TRUE(Poly::GetVertex(v, 1, zone));
    EXPECT_EQ(v.longitude, Deg(-170));
    EXPECT_FALSE(Poly::GetVertex(v, -1, zone));
    EXPECT_FALSE(v.IsValid());
    EXPECT_FALSE(Poly::GetVertex(v, 5, zone));
    EXPECT_TRUE(zone.Contains(D(0, 180)));
    EXPECT_TRUE(zone.Contains(D(0, 175)));
    EXPECT_TRUE(zone.Contains(D(0, -175)));  // west of the date line: inside, as a zone across it must be
    EXPECT_TRUE(zone.Contains(D(5, -179.9)));
    EXPECT_FALSE(zone.Contains(D(0, -160)));
    EXPECT_FALSE(zone.Contains(D(0, 160)));
    EXPECT_FALSE(zone.Contains(D(20, -175)));
}

TEST(Poly, ContainsEdgesAndNotches) {
    const Poly sq = Square(0, 0, 2, 2);
    EXPECT_TRUE(sq.Contains(D(1, 1)));
    EXPECT_FALSE(sq.Contains(D(3, 1)));
    EXPECT_FALSE(sq.Contains(D(1, -1)));
    // U shape: notch from the north between longitudes 1 and 2.
    const P u[] = {D(3, 0), D(3, 1), D(1, 1), D(1, 2), D(3, 2), D(3, 3), D(0, 3), D(0, 0)};
    const Poly shape(u, 8);
    EXPECT_FALSE(shape.Contains(D(2, 1.5)));  // in the notch
    EXPECT_TRUE(shape.Contains(D(2, 0.5)));
    EXPECT_TRUE(shape.Contains(D(0.5, 1.5)));
    EXPECT_TRUE(shape.Contains(D(2, 2.5)));
    // On the box edge but outside the outline: the notch's mouth at latitude 3.
    EXPECT_FALSE(shape.Contains(D(3, 1.5)));
}

TEST(Poly, CrossingParityAtVertices) {
    const Poly diamond = [] {
        const P pts[] = {D(2, 0), D(0, 2), D(-2, 0), D(0, -2)};
        return Poly(pts, 4);
    }();
    // Through the convex vertex (2, 0) from outside to inside, past the chord of its neighbours: one
    // crossing (odd).
    EXPECT_FALSE(Poly::CrossingParity(diamond, D(3, 0), D(-1, 0)));
    // Touching the vertex from outside along a line tangent to it: counts twice (even).
    EXPECT_TRUE(Poly::CrossingParity(diamond, D(2, -1), D(2, 1)));
    // Right through: two crossings.
    EXPECT_TRUE(Poly::CrossingParity(diamond, D(0, -3), D(0, 3)));
    EXPECT_FALSE(Poly::CrossingParity(diamond, D(0, 0), D(0, 3)));
}

TEST(Poly, IntersectSegmentNearestOrFirst) {
    const Poly sq = Square(0, 0, 2, 2);  // edges in order: north, east, south, west
    P out;
    // From south of the square going north: the first edge in order is the north one, the nearest the south.
    ASSERT_TRUE(Poly::IntersectSegment(sq, false, D(-1, 1), D(3, 1), out));
    EXPECT_EQ(out.latitude, 0);
    ASSERT_TRUE(Poly::IntersectSegment(sq, true, D(-1, 1), D(3, 1), out));
    EXPECT_EQ(out.latitude, Deg(2));
    EXPECT_FALSE(Poly::IntersectSegment(sq, false, D(-1, 5), D(3, 5), out));
    EXPECT_FALSE(out.IsValid());
    // Toward a zone across the date line from the east side of 180 degrees.
    const P pts[] = {D(10, 170), D(10, -170), D(-10, -170), D(-10, 170)};
    const Poly zone(pts, 4);
    ASSERT_TRUE(Poly::IntersectSegment(zone, false, D(0, -160), D(0, 175), out));
    EXPECT_EQ(out.longitude, Deg(190));  // in the zone's unwrapped frame
}

TEST(Poly, StreamRoundTripAndDamagedInput) {
    WorldSession world;
    const P pts[] = {D(10, 170), D(10, -170), D(-10, -170), D(-10, 170)};
    const Poly zone(pts, 4);
    ByteWriter w;
    ASSERT_TRUE(zone.Write(w));
    ASSERT_EQ(w.Size(), 2u + 5 * 16 + 32);
    ByteReader r(w.Data());
    const Poly back(r);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.Left(), 0u);
    ASSERT_EQ(back.Count(), 5);
    for (std::uint16_t i = 0; i < 5; ++i) {
        EXPECT_EQ(back.GeoVertex(i), zone.GeoVertex(i));
        EXPECT_EQ(back.MapVertex(i), zone.MapVertex(i));
    }
    EXPECT_EQ(back.GeoBox(), zone.GeoBox());
    EXPECT_EQ(back.MapBox(), zone.MapBox());
    // Cut short, or a count larger than the bytes: rejected, the polygon keeps its outline.
    for (std::size_t cut : {std::size_t{1}, std::size_t{50}, w.Size() - 1}) {
        Poly keep = Square(0, 0, 1, 1);
        ByteReader shortRead(std::string_view(w.Data()).substr(0, cut));
        EXPECT_FALSE(keep.Read(shortRead)) << cut;
        EXPECT_EQ(keep.Count(), 5);
        EXPECT_EQ(keep.GeoVertex(1), D(1, 1));
    }
    std::string huge = w.Data();
    huge[0] = '\xFF';
    huge[1] = '\xFF';
    Poly keep;
    ByteReader bad(huge);
    EXPECT_FALSE(keep.Read(bad));
    EXPECT_EQ(keep.Count(), 0);
    ByteWriter failed;
    failed.Fail("earlier");
    EXPECT_FALSE(zone.Write(failed));
    EXPECT_EQ(failed.Size(), 0u);
}

TEST(Poly, ExpandInsertsAndRecloses) {
    FatalTrap trap;
    Poly sq = Square(0, 0, 2, 2);
    sq.Expand(2, D(1, 3));  // between NE and SE corners
    ASSERT_EQ(sq.Count(), 6);
    EXPECT_EQ(sq.GeoVertex(2), D(1, 3));
    EXPECT_EQ(sq.GeoVertex(5), sq.GeoVertex(0));
    sq.Expand(sq.Count(), D(1, -1));  // after the old closing vertex, then closed again
    ASSERT_EQ(sq.Count(), 8);
    EXPECT_EQ(sq.GeoVertex(6), D(1, -1));
    EXPECT_EQ(sq.GeoVertex(7), sq.GeoVertex(0));
    EXPECT_EQ(FatalText([&] { sq.Expand(static_cast<std::uint16_t>(sq.Count() + 1), D(0, 0)); }),
              "Invalid Polygon Expansion attempted!");
}

TEST(Poly, RingAroundACentre) {
    const P centre = D(40, 10);
    const Poly ring(Deg(1), centre);
    ASSERT_EQ(ring.Count(), 73);
    EXPECT_EQ(ring.GeoVertex(0).latitude, Deg(41));
    EXPECT_TRUE(ring.Contains(centre));
    EXPECT_FALSE(ring.Contains(D(40, 12)));
    // The 72 sides step 5 degrees of true direction: every vertex lies about 1 grid degree of latitude or
    // its equivalent east-west distance away.
    for (std::uint16_t i = 0; i < 72; ++i) {
        RangeBearing rb;
        NavMath::RangeAndBearing(centre, ring.GeoVertex(i), rb);
        EXPECT_NEAR(rb.bearing, i * 1228800.0, 0.6 * kDegree) << i;
    }
}

TEST(Poly, TangentPointsStraddleTheArea) {
    WorldSession world;
    const Poly sq = Square(-1, -1, 1, 1);
    Poly area(sq);
    P left, right;
    area.TangentPoints(D(0, -5), D(0, 5), left, right);  // heading east at the area
    ASSERT_TRUE(left.IsValid());
    ASSERT_TRUE(right.IsValid());
    EXPECT_GT(left.latitude, Deg(1));   // passes north (left of the track)
    EXPECT_LT(right.latitude, Deg(-1)); // passes south
    EXPECT_FALSE(area.Contains(left));
    EXPECT_FALSE(area.Contains(right));
}

TEST(Poly, ClampToMapCutsAtTheNorthernEdge) {
    WorldSession world(Q7Rect(Deg(40.5), Deg(-20), Deg(20), Deg(40)));
    const P centre = D(40, 10);
    Poly ring(Deg(1), centre);
    ring.ClampToMap();
    EXPECT_LE(ring.GeoBox().corner1.latitude, Deg(40.5) + 1);
    EXPECT_EQ(ring.GeoVertex(0), ring.GeoVertex(static_cast<std::uint16_t>(ring.Count() - 1)));
    int onEdge = 0;
    for (std::uint16_t i = 0; i + 1 < ring.Count(); ++i)
        if (std::abs(ring.GeoVertex(i).latitude - Deg(40.5)) <= 1) ++onEdge;
    EXPECT_EQ(onEdge, 2);  // the two crossing points; the boundary between them is their straight edge
    EXPECT_TRUE(ring.Contains(centre));
    EXPECT_LT(ring.Count(), 73);
    const std::uint16_t before = Square(30, 0, 31, 1).Count();
    Poly inside = Square(30, 0, 31, 1);
    inside.ClampToMap();
    EXPECT_EQ(inside.Count(), before);
    EXPECT_EQ(inside.GeoVertex(1), D(31, 1));
}

TEST(Poly, ClampToMapInsertsCorners) {
    WorldSession world(Q7Rect(Deg(10), Deg(0), Deg(0), Deg(10)));
    Poly sq = Square(5, 5, 15, 15);  // pokes over the north-east corner
    sq.ClampToMap();
    ASSERT_EQ(sq.Count(), 5);
    EXPECT_EQ(sq.GeoBox(), Q7Rect(Deg(10), Deg(5), Deg(5), Deg(10)));
}

TEST(Poly, ClampToMapAroundACornerAndAcrossTheDateLine) {
    {
        WorldSession world(Q7Rect(Deg(40), Deg(10), Deg(20), Deg(40)));
        Poly ring(Deg(2), D(39.5, 10.5));  // over the north-west corner
        ring.ClampToMap();
        EXPECT_EQ(ring.GeoBox().corner1.latitude, Deg(40));
        EXPECT_EQ(ring.GeoBox().corner1.longitude, Deg(10));
        bool hasCorner = false;
        for (std::uint16_t i = 0; i < ring.Count(); ++i) hasCorner |= ring.GeoVertex(i) == D(40, 10);
        EXPECT_TRUE(hasCorner);
        EXPECT_TRUE(ring.Contains(D(39.5, 10.5)));
    }
    {
        // A map from 170E across the date line to 170W; a square reaching west of 170E is cut there.
        WorldSession world(Q7Rect(Deg(10), Deg(170), Deg(-10), Deg(-170)));
        const P pts[] = {D(5, 165), D(5, 175), D(-5, 175), D(-5, 165)};
        Poly sq(pts, 4);
        sq.ClampToMap();
        EXPECT_EQ(sq.GeoBox().corner1.longitude, Deg(170));
        EXPECT_EQ(sq.GeoBox().corner2.longitude, Deg(175));
        EXPECT_EQ(sq.Count(), 5);
    }
}

struct CountingPen : IMainMapPen {
    int lines = 0;
    void MoveTo(const XYPoint&) override {}
    void LineTo(const XYPoint&, std::int32_t) override { ++lines; }
};

TEST(Poly, DrawsOnlyWhatIsInView) {
    WorldSession world;
    CountingPen pen;
    SetMainMapPen(&pen);
    Poly sq = Square(0, 0, 1, 1);
    sq.Draw(XYRect(Deg(5), Deg(10), Deg(6), Deg(9)), 4);  // far away
    EXPECT_EQ(pen.lines, 0);
    sq.Draw(XYRect(Deg(-5), Deg(10), Deg(6), Deg(-9)), 4);
    EXPECT_GE(pen.lines, 4);
    SetMainMapPen(nullptr);
}
}  // namespace
