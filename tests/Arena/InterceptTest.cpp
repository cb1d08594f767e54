/*
 * Checks the intercept solver against cases worked by hand near the equator, where flat geometry
 * is close enough. Each call passes the pursuer's speed, the target's position, course and speed,
 * then the pursuer's position; course, time in seconds and meeting point come back by reference.
 * Without a solution, time tells why: 0 when the target can't be caught, -1 when the run is too
 * long.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Arena/Intercept.h"
#include "Math/FatalTrap.h"
#include "Math/FixedPoint.h"
#include "Math/NavMath.h"

using namespace fixedpoint;

namespace {
using P = LatLonPoint;
std::int32_t Deg(double d) { return static_cast<std::int32_t>(std::llround(d * kDegree)); }

TEST(Intercept, NoSpeedNoSolution) {
    FatalTrap trap;
    // Starts nonzero so that the 0 expected below proves the call wrote it; the meeting point must
    // stay as it was.
    std::int32_t course = 7, time = 99;
    P meet(1, 2);
    EXPECT_FALSE(Intercept(0, P(0, Deg(1)), 0, 10, P(0, 0), course, time, meet));
    EXPECT_EQ(time, 0);
    EXPECT_EQ(meet, P(1, 2));
    EXPECT_FALSE(Intercept(-5, P(0, Deg(1)), 0, 10, P(0, 0), course, time, meet));
    EXPECT_TRUE(FatalTrap::Nonfatal().empty());
}

TEST(Intercept, StationaryTarget) {
    const P pursuer(0, 0), target(0, Deg(1));  // 60 nm due east
    std::int32_t course = 0, time = 0;
    P meet;
    ASSERT_TRUE(Intercept(30, target, 0, 0, pursuer, course, time, meet));
    EXPECT_NEAR(course, kDeg90, 10);
    // 60 nm at 30 knots is 2 hours.
    EXPECT_NEAR(time, 7200, 2);
    EXPECT_EQ(meet, target);
}

TEST(Intercept, FasterTargetAwayOrTowards) {
    const P pursuer(0, 0), target(Deg(1), 0);  // due north
    std::int32_t course = 0, time = 5;
    P meet;
    EXPECT_FALSE(Intercept(20, target, 0, 21, pursuer, course, time, meet));  // running north, away
    EXPECT_EQ(time, 0);
    ASSERT_TRUE(Intercept(20, target, kDeg180, 21, pursuer, course, time, meet));  // heading at us
    EXPECT_NEAR(course, 0, 10);
    EXPECT_NEAR(time, 3600.0 * 60 / 41, 3);  // closing at 41 knots
    // The target runs 21 of each 41 miles closed, leaving 20/41 of the degree (245760 units, 4096
    // per nm) to the pursuer.
    EXPECT_NEAR(meet.latitude, 245760.0 * 20 / 41, 50);
    EXPECT_NEAR(meet.longitude, 0, 5);
}

TEST(Intercept, BeyondTwoHundredFiftyFiveHours) {
    const P pursuer(0, 0), target(0, Deg(5));  // 300 nm
    std::int32_t course = 0, time = 0;
    P meet(3, 3);
    // 300 nm at 1 knot takes 300 hours, yet InterceptPossible below still answers true.
    EXPECT_FALSE(Intercept(1, target, 0, 0, pursuer, course, time, meet));
    EXPECT_EQ(time, -1);
    EXPECT_EQ(meet, P(3, 3));
    EXPECT_TRUE(InterceptPossible(target, 0, 0, pursuer, course, 1));
    EXPECT_FALSE(InterceptPossible(target, 0, 0, pursuer, course, 0));
}

TEST(Intercept, CrossingAtEqualSpeedCountsAsAway) {
    const P pursuer(0, 0), target(Deg(1), 0);
    std::int32_t course = 0, time = 5;
    P meet;
    // Matching the cross-track speed takes all 20 knots, so nothing is left to close the range.
    EXPECT_FALSE(Intercept(20, target, kDeg90, 20, pursuer, course, time, meet));
    EXPECT_EQ(time, 0);
}

TEST(Intercept, LeadAngleAndClosingSpeed) {
    // Target 2 degrees east, course 240: aspect 30 degrees, cross-track 15 of the pursuer's 20 knots.
    const P pursuer(0, 0), target(0, Deg(2));
    std::int32_t course = 0, time = 0;
    P meet;
    ASSERT_TRUE(Intercept(20, target, Deg(240), 30, pursuer, course, time, meet));
    const double lead = std::asin(0.75) * 180 / std::acos(-1.0);  // 48.59 degrees
    EXPECT_NEAR(course, Deg(90 + lead), 0.02 * kDegree);
    const double closing = 20 * std::cos(lead * std::acos(-1.0) / 180) + 30 * std::cos(std::acos(-1.0) / 6);
    // 13.2 knots from the pursuer plus 26.0 from the target.
    EXPECT_NEAR(closing, 39.2, 0.1);
    EXPECT_NEAR(time, 120.0 / closing * 3600, 5);
    // Both arrive at the meeting point at the same time: the target's run matches.
    RangeBearing rb;
    NavMath::RangeAndBearing(target, meet, rb);
    // Allows 1% of the run plus 200 units.
    EXPECT_NEAR(rb.range, 30.0 * 4096 * time / 3600, 0.01 * 4096 * 30 * time / 3600 + 200);
    EXPECT_NEAR(rb.bearing, Deg(240), 0.2 * kDegree);
}
}  // namespace
