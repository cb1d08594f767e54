#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Math/Angle.h"
#include "Math/FatalTrap.h"
#include "Math/FixedPoint.h"
#include "Math/NavMath.h"

using namespace fixedpoint;

namespace {
using P = LatLonPoint;
const double kPi = std::acos(-1.0);
double Rad(std::int64_t a) { return static_cast<double>(a) * kPi / kDeg180; }
std::int32_t Deg(double d) { return static_cast<std::int32_t>(std::llround(d * kDegree)); }

// Double-precision spherical reference: range in angle units, initial bearing in 0..360 degrees units.
double RefRange(const P& a, const P& b) {
    const double la = Rad(a.latitude), lb = Rad(b.latitude), dl = Rad(std::int64_t{b.longitude} - a.longitude);
    const double h = std::pow(std::sin((lb - la) / 2), 2) + std::cos(la) * std::cos(lb) * std::pow(std::sin(dl / 2), 2);
    return 2 * std::asin(std::min(1.0, std::sqrt(h))) * kDeg180 / kPi;
}
double RefBearing(const P& a, const P& b) {
    const double la = Rad(a.latitude), lb = Rad(b.latitude), dl = Rad(std::int64_t{b.longitude} - a.longitude);
    double t = std::atan2(std::sin(dl) * std::cos(lb), std::cos(la) * std::sin(lb) - std::sin(la) * std::cos(lb) * std::cos(dl));
    if (t < 0) t += 2 * kPi;
    return t * kDeg180 / kPi;
}
double AngleGap(double a, double b) {
    double d = std::fmod(std::fabs(a - b), double(kDeg360));
    return std::min(d, kDeg360 - d);
}

TEST(NavMath, IdenticalPointsAndShortEast) {
    RangeBearing rb;
    NavMath::RangeAndBearing(P(Deg(10), Deg(20)), P(Deg(10), Deg(20)), rb);
    EXPECT_EQ(rb.range, 1);
    EXPECT_EQ(rb.bearing, 11059200);
    NavMath::RangeAndBearing(P(0, 0), P(0, 4096), rb);
    EXPECT_EQ(rb.range, 4097);
    EXPECT_EQ(rb.bearing, 22118400);
    EXPECT_EQ(NavMath::FlatRangeBearing(rb, P(0, 0), P(0, -4096)), 4096);
    EXPECT_EQ(rb.bearing, kDeg270);
    NavMath::FlatRangeBearing(rb, P(0, 0), P(-4096, 0));
    EXPECT_EQ(rb.range, 4097);
    EXPECT_EQ(rb.bearing, kDeg180);
}

TEST(NavMath, GreatCircleBearingSameMeridianAndZeroRange) {
    EXPECT_EQ(NavMath::GreatCircleBearing(P(Deg(20), Deg(5)), P(Deg(10), Deg(5)), Deg(10)), 0);
    EXPECT_EQ(NavMath::GreatCircleBearing(P(Deg(-20), Deg(5)), P(Deg(10), Deg(5)), Deg(30)), kDeg180);
    EXPECT_EQ(NavMath::GreatCircleBearing(P(Deg(20), Deg(50)), P(Deg(10), Deg(5)), 0), 0);
}

TEST(NavMath, LongRouteBearingTakesTheGreatCircleHalf) {
    // From 40N 0E to 35N 120E the great circle first heads north of east although the target lies south.
    const P from(Deg(40), 0), to(Deg(35), Deg(120));
    RangeBearing rb;
    NavMath::RangeAndBearing(from, to, rb);
    EXPECT_LT(rb.bearing, kDeg90);
    EXPECT_NEAR(rb.bearing, RefBearing(from, to), 0.05 * kDegree);
}

TEST(NavMath, OracleRangeAndBearingOverGrid) {
    // Tolerances: range within 0.1% + 0.1 nm; bearing where the bearing is defined and
    // the great-circle formula applies (within 0.02 degree for ranges of 1..179 degrees, origin off the poles). Under one degree the
    // plane formula is used; there the bearing is checked within 0.5 degree away from the poles. Pairs
    // under one degree apart within a degree of a pole are skipped (plane formula, see below).
    const double lats[] = {-90, -89.5, -60, -30, -1, 0, 0.5, 30, 60, 89, 90};
    const double lons[] = {-180, -179.5, -90, -0.2, 0, 0.3, 90, 179.5, 180};
    std::vector<P> pts;
    for (double la : lats)
        for (double lo : lons) pts.emplace_back(Deg(la), Deg(lo));
    double worstRange = 0, worstBearing = 0;
    for (const P& a : pts)
        for (const P& b : pts) {
            RangeBearing rb;
            NavMath::RangeAndBearing(a, b, rb);
            const double r = RefRange(a, b);
            // The plane formula (under one degree) measures longitude at the mean latitude; beside a pole,
            // where meridians converge, it is not meant to hold and is left as it is.
            const bool nearPole = std::abs(std::int32_t{a.latitude}) >= Deg(89) || std::abs(std::int32_t{b.latitude}) >= Deg(89);
            if (nearPole && r < kDegree) continue;
            const double rangeTol = 0.001 * r + 0.1 * kArcMinute + 1;
            EXPECT_NEAR(rb.range, r, rangeTol) << a.latitude << "," << a.longitude << " -> " << b.latitude << "," << b.longitude;
            worstRange = std::max(worstRange, std::fabs(rb.range - r) - 0.001 * r);
            const bool poleOrigin = std::abs(std::int32_t{a.latitude}) >= Deg(89.5);
            if (poleOrigin || r < 0.01 * kDegree || r > 179 * double(kDegree)) continue;
            const double tol = r < kDegree ? 0.5 * kDegree : 0.02 * kDegree;
            const double gap = AngleGap(rb.bearing, RefBearing(a, b));
            EXPECT_LE(gap, tol) << a.latitude << "," << a.longitude << " -> " << b.latitude << "," << b.longitude;
            if (r >= kDegree) worstBearing = std::max(worstBearing, gap);
        }
    RecordProperty("worst_range_excess_units", std::to_string(worstRange));
    RecordProperty("worst_bearing_units", std::to_string(worstBearing));
}

TEST(NavMath, PointAtRangeNearAndOverThePole) {
    P out;
    const P nearPole(kDeg90 - 4096, Deg(33));
    NavMath::PointAtRangeBearing(40960, out, nearPole, 0);  // plane formula, then held at the pole
    EXPECT_EQ(out, P(kDeg90, Deg(33)));
    // Spherical: 2 degrees north from 89N crosses the pole and ends at 89N on the opposite meridian.
    NavMath::PointAtRangeBearing(Deg(2), out, P(Deg(89), Deg(10)), 0);
    EXPECT_NEAR(out.latitude, Deg(89), 300);  // the arcsine is coarse near 90 degrees
    EXPECT_NEAR(out.longitude, Deg(-170), 60);
    NavMath::PointAtRangeBearing(Deg(2), out, P(Deg(-89), Deg(-100)), kDeg180);
    EXPECT_NEAR(out.latitude, Deg(-89), 300);
    EXPECT_NEAR(out.longitude, Deg(80), 60);
}

TEST(NavMath, PointAtRangeAcrossTheDateLine) {
    P out;
    NavMath::PointAtRangeBearing(Deg(2), out, P(0, Deg(179)), kDeg90);
    EXPECT_NEAR(out.longitude, Deg(-179), 60);
    EXPECT_NEAR(out.latitude, 0, 60);
    NavMath::PointAtRangeBearing(4096, out, P(0, kDeg180 - 100), kDeg90);  // plane formula
    EXPECT_EQ(out.longitude, -kDeg180 - 100 + 4096);
}

TEST(NavMath, OraclePointAtLongRange) {
    // Destination by the double-precision direct formula; 100 to 170 degrees out, every quadrant.
    for (double lat0 : {-50.0, 0.0, 35.0, 70.0})
        for (double brg : {10.0, 80.0, 135.0, 200.0, 290.0, 350.0})
            for (double dist : {5.0, 100.0, 170.0}) {
                const P start(Deg(lat0), Deg(20));
                P out;
                NavMath::PointAtRangeBearing(Deg(dist), out, start, Deg(brg));
                const double la = Rad(start.latitude), d = dist * kPi / 180, b = brg * kPi / 180;
                const double lat2 = std::asin(std::sin(la) * std::cos(d) + std::cos(la) * std::sin(d) * std::cos(b));
                const double lon2 = Rad(start.longitude) +
                                    std::atan2(std::sin(b) * std::sin(d) * std::cos(la), std::cos(d) - std::sin(la) * std::sin(lat2));
                EXPECT_NEAR(out.latitude, lat2 * kDeg180 / kPi, 0.02 * kDegree) << lat0 << " " << brg << " " << dist;
                EXPECT_LE(AngleGap(out.longitude, lon2 * kDeg180 / kPi), 0.05 * kDegree) << lat0 << " " << brg << " " << dist;
            }
}

TEST(NavMath, FlatPointWhereMidLatitudeCosineIsZero) {
    P out;
    NavMath::FlatPointAtRangeBearing(4096, out, P(kDeg90, 1000), kDeg90);
    EXPECT_EQ(out.longitude, 1000 + kDeg180);
    EXPECT_EQ(out.latitude, kDeg90);
}

TEST(NavMath, GridAndRealAngles) {
    const P equator(0, 0);
    EXPECT_EQ(NavMath::Get_Real_Angle_From_Bearing(0, equator), 0);
    EXPECT_EQ(NavMath::Get_Real_Angle_From_Bearing(kDeg90, equator), kDeg90);
    EXPECT_EQ(NavMath::Get_Real_Angle_From_Bearing(kDeg360, equator), 0);
    EXPECT_EQ(NavMath::Get_Real_Angle_From_Bearing(kDeg180, equator), kDeg180);
    // At 60N a grid bearing of 45 degrees (equal latitude and longitude steps) is steeper in truth.
    const P north(Deg(60), 0);
    const double want = std::atan2(0.5, 1.0) * kDeg180 / kPi;
    EXPECT_NEAR(NavMath::Get_Real_Angle_From_Bearing(kDeg45, north), want, 0.3 * kDegree);
    for (double a : {10.0, 80.0, 170.0, 260.0, 300.0}) {
        const std::int32_t grid = NavMath::Get_Bearing_From_Real_Angle(Deg(a), north);
        EXPECT_NEAR(NavMath::Get_Real_Angle_From_Bearing(grid, north), Deg(a), 0.3 * kDegree) << a;
    }
    EXPECT_EQ(NavMath::RealAngleDifference(5, 5, north), 0);
    EXPECT_EQ(NavMath::RealAngleDifference(0, kDeg180, equator), kDeg180);
}

TEST(NavMath, GridBearingAtThePoleIsFatal) {
    // Due north from 100000 units short of the pole lands exactly on it, where a longitude step has no size.
    EXPECT_EQ(FatalText([] { NavMath::Get_Bearing_From_Real_Angle(0, P(kDeg90 - 100000, 0)); }),
              "NavMath::Get_Bearing_From_Real_Angle: tempDiv == 0");
    EXPECT_EQ(FatalText([] { NavMath::Get_Bearing_From_Real_Angle(0, P(Deg(60), 0)); }), "");
}

TEST(NavMath, FlatRangeBearingToIsGrid) {
    RangeBearing rb;
    NavMath::FlatRangeBearingTo(P(Deg(60) + 4096, 4096), P(Deg(60), 0), rb);
    EXPECT_NEAR(rb.bearing, kDeg45, 4);
    EXPECT_NEAR(rb.range, 4096 * std::sqrt(2.0) + 1, 2);
    NavMath::FlatRangeBearingTo(P(0, -4096), P(0, 0), rb);
    EXPECT_EQ(rb.bearing, kDeg270);
    EXPECT_EQ(rb.range, 4097);
    P out;
    NavMath::FlatPointAtRangeBearingTo(4096, out, P(0, kDeg180), kDeg90);
    EXPECT_EQ(out, P(0, -kDeg180 + 4096));
    NavMath::FlatPointAtRangeBearingTo(Deg(5), out, P(Deg(88), Deg(10)), 0);
    EXPECT_EQ(out, P(kDeg90, Deg(10)));
}
}  // namespace
