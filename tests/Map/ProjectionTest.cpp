/*
 * Checks the Cassini and Miller projections against fixed numbers, against their own inverses, and
 * in the rectangle and date line helpers called through MapProjection. Angles are integers with
 * 245760 units to the degree and x and y use the same scale, so results can be compared exactly or
 * within a few units. Four constant projections are shared by the tests, and two small helpers
 * turn the out-parameter calls into expressions. The drawing test also installs a pen for the main
 * map and takes it away again at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Map/Cassini.h"
#include "Map/MainMapPen.h"
#include "Map/Miller_Cylindrical.h"
#include "Math/FatalTrap.h"
#include "Math/FixedPoint.h"

using namespace fixedpoint;

namespace {
using P = LatLonPoint;
// Rounds to the nearest unit instead of truncating, so a fraction that a double holds inexactly
// still lands on its integer: Deg(0.1) is 24576.
std::int32_t Deg(double d) { return static_cast<std::int32_t>(std::llround(d * kDegree)); }

const Cassini kNorth(P(kDeg90, 0));
const Cassini kSouth(P(-kDeg90, 0));
const Miller_Cylindrical kGreenwich(P(0, 0));
// With the origin at 180 degrees, x is measured from the date line, and Greenwich falls on the
// left edge of the map.
const Miller_Cylindrical kPacific(P(0, kDeg180));

XYPoint Fwd(const MapProjection& m, const P& p) {
    XYPoint out;
    m.LatLon_to_XY(p, out);
    return out;
}
P Inv(const MapProjection& m, const XYPoint& xy) {
    P out;
    m.XY_to_LatLon(xy, out);
    return out;
}

TEST(Cassini, StatedForwardCases) {
    // From 22118400 - 22063395 = 55005 units short of the pole, points collapse to the origin and
    // their longitude is lost. The same limit applies near the opposite pole.
    EXPECT_EQ(Fwd(kNorth, P(22063395, Deg(40))), XYPoint(0, 0));
    EXPECT_EQ(Fwd(kNorth, P(-22063395, Deg(-40))), XYPoint(0, 0));
    EXPECT_NE(Fwd(kNorth, P(22063394, Deg(40))), XYPoint(0, 0));  // the last latitude still projected
    EXPECT_EQ(Fwd(kNorth, P(0, 0)), XYPoint(0, 22118400));
    // Along Greenwich y is minus the distance from the pole, here 89 degrees. The equator point
    // above, at exactly 90 degrees, comes out with a positive sign.
    EXPECT_EQ(Fwd(kNorth, P(Deg(1), 0)), XYPoint(0, -(22118400 - 245760)));
    EXPECT_EQ(Fwd(kNorth, P(Deg(45), 0)), XYPoint(0, -11059200));
    EXPECT_EQ(Fwd(kNorth, P(Deg(45), kDeg180)), XYPoint(0, 11059200));
    // The South Pole aspect is the mirror: Greenwich toward positive y, the 180-degree meridian negative.
    EXPECT_EQ(Fwd(kSouth, P(0, 0)), XYPoint(0, -22118400));
    EXPECT_EQ(Fwd(kSouth, P(-Deg(45), 0)), XYPoint(0, 11059200));
    EXPECT_EQ(Fwd(kSouth, P(-Deg(45), kDeg180)), XYPoint(0, -11059200));
    EXPECT_EQ(kNorth.GetOriginLatitude(), kDeg90);
    EXPECT_EQ(kSouth.GetOriginLatitude(), -kDeg90);
}

TEST(Cassini, InverseOfForwardAwayFromThePoles) {
    // Each aspect maps its own pole's hemisphere one to one (the other folds onto it).
    for (const Cassini* c : {&kNorth, &kSouth})
        for (double lat = 1; lat <= 85; lat += 12)
            for (double lon = -170; lon <= 170; lon += 23) {
                const P p(c == &kNorth ? Deg(lat) : -Deg(lat), Deg(lon));
                const P back = Inv(*c, Fwd(*c, p));
                // Longitude gets the wider tolerance because meridians converge toward the pole,
                // where a small error in x or y turns into a larger angle.
                EXPECT_NEAR(back.latitude, p.latitude, 300) << lat << " " << lon;
                EXPECT_NEAR(back.longitude, p.longitude, 1500) << lat << " " << lon;
            }
    const P back = Inv(kNorth, Fwd(kNorth, P(Deg(30), kDeg180)));
    // Both signs of 180 name the same meridian, and the inverse gives back the negative one.
    EXPECT_EQ(back.longitude, -kDeg180);
    EXPECT_NEAR(back.latitude, Deg(30), 300);
}

TEST(Cassini, InverseAtXNinetyDegreesIsClampedNotFatal) {
    // (0, 90E) projects to x = 90 degrees; the way back used to divide by cos(x) = 0.
    FatalTrap trap;
    const XYPoint edge = Fwd(kNorth, P(0, kDeg90));
    EXPECT_EQ(edge.x, kDeg90);
    const P back = Inv(kNorth, edge);
    EXPECT_NEAR(back.latitude, 0, 10);
    EXPECT_NEAR(back.longitude, kDeg90, 10);
    const P west = Inv(kNorth, Fwd(kNorth, P(0, -kDeg90)));
    EXPECT_NEAR(west.longitude, -kDeg90, 10);
    const P near = Inv(kNorth, Fwd(kNorth, P(Deg(0.1), Deg(89.9))));  // within the overflow band
    EXPECT_NEAR(near.latitude, Deg(0.1), 300);
    EXPECT_NEAR(near.longitude, Deg(89.9), 1500);
    // Called directly and not through Inv, because only a point with known contents can show that
    // an invalid x leaves the output alone.
    P untouched(5, 6);
    kNorth.XY_to_LatLon(XYPoint(XYPoint::kInvalid, 0), untouched);
    EXPECT_EQ(untouched, P(5, 6));
}

TEST(Miller, TableAndOrdinates) {
    const std::int32_t* t = Miller_Cylindrical::Table();
    EXPECT_EQ(t[0], 0);
    // Entries are 4096 units of latitude apart, so index 60 is one degree and index 5400 is the
    // pole.
    EXPECT_EQ(t[1], 4095);
    EXPECT_EQ(t[60], 245767);
    EXPECT_EQ(t[5400], 32434370);
    for (int i = 1; i < Miller_Cylindrical::kEntries; ++i) ASSERT_LT(t[i - 1], t[i]);
    EXPECT_EQ(Miller_Cylindrical::MillerY(kDeg90), 32434370);
    // A latitude beyond the pole takes the last entry instead of an index past the table.
    EXPECT_EQ(Miller_Cylindrical::MillerY(kDeg90 + 5000), 32434370);
    EXPECT_EQ(Miller_Cylindrical::MillerY(-kDeg90), -32434370);
    EXPECT_EQ(Miller_Cylindrical::MillerY(4096), 4095);
    // Halfway to the first entry the value is interpolated: 4095 / 2 = 2047.5, cut to 2047.
    EXPECT_EQ(Miller_Cylindrical::MillerY(2048), 2047);
}

TEST(Miller, OriginsAndRoundTrip) {
    EXPECT_EQ(Fwd(kPacific, P(0, 0)).x, -kDeg180);
    // -10 - 180 = -190 is off the map, so a full turn is added to give 170.
    EXPECT_EQ(Fwd(kPacific, P(0, Deg(-10))).x, Deg(170));
    EXPECT_EQ(Fwd(kGreenwich, P(Deg(10), Deg(-10))).x, Deg(-10));
    for (const Miller_Cylindrical* m : {&kGreenwich, &kPacific})
        for (double lat = -89; lat <= 89; lat += 11)
            for (double lon = -179; lon <= 180; lon += 29) {
                const P p(Deg(lat), Deg(lon));
                const P back = Inv(*m, Fwd(*m, p));
                // Latitude passes through the table and may lose a unit or two, while longitude is
                // only shifted and must return exactly.
                EXPECT_NEAR(back.latitude, p.latitude, 2) << lat;
                EXPECT_EQ(back.longitude, p.longitude) << lon;
            }
}

TEST(Miller, VisibleRectWidensByADegreeWithinTheBoundary) {
    // The arguments run north, west, south, east; the view below runs left, top, right, bottom.
    const Q7Rect boundary(Deg(60), Deg(-20), Deg(-10), Deg(40));
    const XYRect view(Deg(0), Miller_Cylindrical::MillerY(Deg(30)), Deg(10), Miller_Cylindrical::MillerY(Deg(20)));
    const Q7Rect r = kGreenwich.VisibleLatLonRect(view, boundary);
    EXPECT_NEAR(r.corner1.latitude, Deg(31), 2);
    EXPECT_EQ(r.corner1.longitude, Deg(-1));
    EXPECT_NEAR(r.corner2.latitude, Deg(19), 2);
    EXPECT_EQ(r.corner2.longitude, Deg(11));
    // Each side of this view lies outside the boundary, so the result is the boundary itself,
    // without a tolerance.
    const XYRect wide(Deg(-30), Miller_Cylindrical::MillerY(Deg(70)), Deg(50), Miller_Cylindrical::MillerY(Deg(-30)));
    EXPECT_EQ(kGreenwich.VisibleLatLonRect(wide, boundary), boundary);
}

TEST(Miller, VisibleRectAcrossTheDateLine) {
    // A Pacific map from 170E to 170W; the view spans 175E to 175W, so its east edge is carried past 180.
    const Q7Rect boundary(Deg(30), Deg(170), Deg(-30), Deg(-170));
    const XYRect view(Deg(-5), Miller_Cylindrical::MillerY(Deg(10)), Deg(5), Miller_Cylindrical::MillerY(Deg(-10)));
    // x from -5 to 5 around 180 means 175 to 185, widened to 174 to 186. The east edge stays at
    // 186 and not -174, which keeps west below east.
    const Q7Rect r = kPacific.VisibleLatLonRect(view, boundary);
    EXPECT_EQ(r.corner1.longitude, Deg(174));
    EXPECT_EQ(r.corner2.longitude, Deg(186));
    EXPECT_NEAR(r.corner1.latitude, Deg(11), 2);
    EXPECT_NEAR(r.corner2.latitude, Deg(-11), 2);
}

TEST(Cassini, VisibleRectWithThePoleInView) {
    const Q7Rect boundary(kDeg90, -kDeg180, Deg(50), kDeg180);
    // The pole projects to (0, 0), inside this view, so the full range of longitudes must be
    // returned whatever the corners say.
    const XYRect view(Deg(-10), Deg(10), Deg(10), Deg(-10));
    const Q7Rect r = kNorth.VisibleLatLonRect(view, boundary);
    EXPECT_EQ(r.corner1.latitude, kDeg90);
    EXPECT_EQ(r.corner1.longitude, -kDeg180);
    EXPECT_EQ(r.corner2.longitude, kDeg180);
    EXPECT_NEAR(r.corner2.latitude, Deg(75.9), Deg(0.5));  // the view's far corner, about 14 degrees out
}

TEST(Projections, DateLineBookkeeping) {
    // West is greater than east here, which marks a box running across 180 degrees.
    const Q7Rect across(Deg(10), Deg(170), Deg(-10), Deg(-170));
    for (const MapProjection* m : std::vector<const MapProjection*>{&kNorth, &kPacific}) {
        EXPECT_TRUE(m->RectContains(across, P(0, Deg(179))));
        EXPECT_TRUE(m->RectContains(across, P(0, Deg(-179))));
        EXPECT_FALSE(m->RectContains(across, P(0, 0)));
    }
    // The answer depends on the projection: 10E to 10W crosses for kPacific but not for kNorth,
    // and 170E to 170W crosses for kNorth but not for kGreenwich.
    EXPECT_TRUE(kNorth.CrossesDateLine(P(0, Deg(170)), P(0, Deg(-170))));
    EXPECT_FALSE(kNorth.CrossesDateLine(P(0, Deg(10)), P(0, Deg(-10))));
    EXPECT_TRUE(kPacific.CrossesDateLine(P(0, Deg(10)), P(0, Deg(-10))));
    EXPECT_FALSE(kGreenwich.CrossesDateLine(P(0, Deg(170)), P(0, Deg(-170))));
    const Q7Rect span = kNorth.SpanRect(P(Deg(5), Deg(170)), P(Deg(-5), Deg(-170)));
    EXPECT_EQ(span, Q7Rect(Deg(5), Deg(170), Deg(-5), Deg(190)));
    // Without a crossing the two longitudes are simply put in order, so the span covers the long
    // way round, from -170 to 170.
    EXPECT_EQ(kGreenwich.SpanRect(P(Deg(5), Deg(170)), P(Deg(-5), Deg(-170))), Q7Rect(Deg(5), Deg(-170), Deg(-5), Deg(170)));
    P aligned;
    kNorth.AlignLongitude(P(0, Deg(170)), P(0, Deg(-170)), aligned);
    EXPECT_EQ(aligned.longitude, Deg(190));
    kGreenwich.AlignLongitude(P(0, Deg(170)), P(0, Deg(-170)), aligned);
    EXPECT_EQ(aligned.longitude, Deg(-170));
    // Adding 360 turns -175 to -165 into 185 to 195, which meets 170 to 190. The box in the next
    // check becomes 260 to 270 and stays clear.
    EXPECT_TRUE(kNorth.RectsOverlap(Q7Rect(Deg(5), Deg(-175), Deg(-5), Deg(-165)), Q7Rect(Deg(10), Deg(170), Deg(-10), Deg(190))));
    EXPECT_FALSE(kNorth.RectsOverlap(Q7Rect(Deg(5), Deg(-100), Deg(-5), Deg(-90)), Q7Rect(Deg(10), Deg(170), Deg(-10), Deg(190))));
    // A segment across the date line leaves the box (170E to 170W) through its east edge, given back
    // as -170 degrees.
    P out;
    kNorth.FirstRectCrossing(across, P(0, Deg(175)), P(0, Deg(-160)), out);
    EXPECT_EQ(out, P(0, Deg(-170)));
    kPacific.FirstRectCrossing(across, P(0, Deg(175)), P(0, Deg(-160)), out);
    EXPECT_EQ(out, P(0, Deg(-170)));
    kGreenwich.FirstRectCrossing(Q7Rect(Deg(10), Deg(-10), Deg(-10), Deg(10)), P(0, 0), P(0, Deg(20)), out);
    EXPECT_EQ(out, P(0, Deg(10)));
    EXPECT_TRUE(kNorth.MatchesParity(2));
    EXPECT_FALSE(kNorth.MatchesParity(3));
    EXPECT_TRUE(kGreenwich.MatchesParity(3));
}

// Keeps moves and lines in separate vectors, so the order between the two kinds of call is not
// recorded. The colour is checked on every line as it arrives.
struct RecordingPen : IMainMapPen {
    std::vector<XYPoint> moves, lines;
    void MoveTo(const XYPoint& p) override { moves.push_back(p); }
    void LineTo(const XYPoint& p, std::int32_t colour) override {
        EXPECT_EQ(colour, 3);
        lines.push_back(p);
    }
};

TEST(Projections, GridLinesOnTheMainMap) {
    RecordingPen pen;
    kNorth.DrawMeridian(P(Deg(60), 0), P(Deg(50), 0));  // nothing without a main map window
    SetMainMapPen(&pen);
    kNorth.DrawMeridian(P(Deg(60), 0), P(Deg(50), 0));
    // The meridian is drawn in steps of one degree, so 60 down to 50 takes ten lines.
    EXPECT_EQ(pen.lines.size(), 10u);
    EXPECT_EQ(pen.moves.front(), Fwd(kNorth, P(Deg(60), 0)));
    EXPECT_EQ(pen.lines.back(), Fwd(kNorth, P(Deg(50), 0)));
    pen.lines.clear();
    kNorth.DrawParallel(P(Deg(60), Deg(10)), P(Deg(60), Deg(15)));
    EXPECT_EQ(pen.lines.size(), 5u);
    pen.lines.clear();
    // A parallel has constant y in this projection, so a single straight line is enough where
    // kNorth needed five.
    kGreenwich.DrawParallel(P(Deg(60), Deg(10)), P(Deg(60), Deg(15)));
    ASSERT_EQ(pen.lines.size(), 1u);
    EXPECT_EQ(pen.lines[0], Fwd(kGreenwich, P(Deg(60), Deg(15))));
    // The pen is a local object, so the pointer must be cleared before it goes out of scope.
    SetMainMapPen(nullptr);
}
}  // namespace
