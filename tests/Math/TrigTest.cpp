/*
 * Checks the fixed-point trigonometry against exact stated values and against the double-precision
 * library functions. Angles count 245760 units to the degree and sines and ratios are scaled by
 * 2^23, so 8388608 stands for 1.0. The forward functions interpolate in tables with one entry per
 * 4096 units, a sixtieth of a degree, and the inverse ones search the same kind of table
 * backwards. The folding functions bring angles of any size into one turn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "Math/Angle.h"
#include "Math/FixedPoint.h"
#include "Math/Sine.h"
#include "Math/Tangent.h"

using namespace fixedpoint;

namespace {
const double kPi = std::acos(-1.0);
double ToRad(std::int64_t a) { return static_cast<double>(a) * kPi / kDeg180; }

TEST(FixedPoint, ShiftFloorsNegatives) {
    // Division would truncate this to 0; flooring keeps rounding in one direction across zero.
    EXPECT_EQ(ShiftRightFloor(-1, 23), -1);
    EXPECT_EQ(ShiftRightFloor(-(std::int64_t{1} << 23), 23), -1);
    EXPECT_EQ(ShiftRightFloor(-(std::int64_t{1} << 23) - 1, 23), -2);
    EXPECT_EQ(ShiftRightFloor(12345, 4), 12345 >> 4);
    EXPECT_EQ(MulFrac(-3, kOne / 2), -2);  // -1.5 floors to -2
}

TEST(SineTable, StatedEntriesAndMonotone) {
    const std::int32_t* t = Sine::Table();
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 2440);
    // The table covers a quarter turn: 5400 * 4096 = 22118400, which is 90 degrees.
    EXPECT_EQ(t[5400], 8388608);
    // The order must be strict, since the inverse lookup interpolates between neighbours and equal
    // ones would leave a gap of zero to divide by.
    for (int i = 1; i < Sine::kEntries; ++i) ASSERT_LT(t[i - 1], t[i]) << i;
    const std::int32_t* tan = Tangent::Table();
    EXPECT_EQ(tan[0], 0);
    // The tangent table ends at 45 degrees (2700 * 4096 = 11059200), one unit below 1.0.
    EXPECT_EQ(tan[2700], 8388607);
    for (int i = 1; i < Tangent::kEntries; ++i) ASSERT_LT(tan[i - 1], tan[i]) << i;
}

TEST(FixedSine, QuadrantPointsAndSymmetry) {
    const struct { std::int64_t a; std::int32_t s; } cases[] = {
        {0, 0}, {kDeg90, 8388608}, {kDeg180, 0}, {kDeg270, -8388608}, {kDeg360, 0}, {-kDeg90, -8388608},
        {4096, 2440}, {kDeg180 - 4096, 2440}, {kDeg180 + 4096, -2440}};
    for (const auto& c : cases) EXPECT_EQ(FixedSine(c.a), c.s) << c.a;
    for (std::int64_t k : {1, 777, 12345678, 44236799, 88473599}) {
        // Exact equality means negative angles must round as mirror images of positive ones;
        // flooring the negative side would be off by one between entries.
        EXPECT_EQ(FixedSine(-k), -FixedSine(k)) << k;
        EXPECT_EQ(FixedSine(kDeg360 + k), FixedSine(k)) << k;
        EXPECT_EQ(FixedSine(k - 3 * std::int64_t{kDeg360}), FixedSine(k)) << k;
    }
    EXPECT_EQ(Sine::Int_cos(0), 8388608);
    EXPECT_EQ(Sine::Int_cos(kDeg180), -8388608);
    // Twenty-five turns are the fewest that lift INT32_MIN above zero, to 64356352, so folding has
    // to work in 64 bits.
    EXPECT_EQ(FixedSine(INT32_MIN), FixedSine(std::int64_t{INT32_MIN} + 25 * std::int64_t{kDeg360}));
}

TEST(FixedSine, MatchesDoubleSineWithinThreeUnits) {
    // The step is odd, so the samples fall mostly between table entries and exercise the
    // interpolation.
    for (std::int64_t a = -kDeg360; a <= kDeg360; a += 98765) {
        const double want = std::sin(ToRad(a)) * kOne;
        EXPECT_NEAR(FixedSine(a), want, 3.0) << a;  // truncated entries plus chord error
    }
}

TEST(FixedArcSine, StatedValuesAndRoundTrip) {
    EXPECT_EQ(FixedArcSine(8388608), 22118400);
    EXPECT_EQ(FixedArcSine(-8388608), -22118400);
    // 2440 is entry 1 of the sine table, so the answer is exactly one step of 4096.
    EXPECT_EQ(FixedArcSine(2440), 4096);
    EXPECT_EQ(FixedArcSine(-2440), -4096);
    EXPECT_EQ(FixedArcSine(0), 0);
    // Away from 90 degrees the table is steep enough for the arcsine to invert the sine closely.
    for (std::int64_t a = -kDeg90 + 5 * kDegree; a < kDeg90 - 5 * kDegree; a += 123457)
        EXPECT_NEAR(FixedArcSine(FixedSine(a)), a, 100) << a;
}

TEST(Tangent, IntArctanStatedCases) {
    // The result depends on the ratio y / x alone, so opposite quadrants agree: (3, 3) and (-3,
    // -3) both give 45 degrees. A zero x gives plus 90 degrees whatever the sign of y, and 0 / 0
    // gives 45.
    const struct { std::int64_t x, y; std::int32_t a; } cases[] = {
        {0, 0, 11059200}, {0, -5, 22118400}, {0, 5, 22118400}, {-3, 3, -11059200}, {3, -3, -11059200},
        {3, 3, 11059200}, {-3, -3, 11059200}, {5, 0, 0}, {-5, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(Tangent::Int_arctan(c.x, c.y), c.a) << c.x << "," << c.y;
    // A ratio of 1.0 lies just past the last table entry, 8388607, and is answered with -1 instead
    // of an angle.
    EXPECT_EQ(Tangent::RatioArctan(8388608), -1);
    EXPECT_EQ(Tangent::RatioArctan(0), 0);
    EXPECT_EQ(Tangent::RatioArctan(8388607), 11059200);
    EXPECT_EQ(Tangent::Int_arctan(INT32_MIN, INT32_MIN), 11059200);
    EXPECT_EQ(Tangent::Int_arctan(INT32_MIN, 0), 0);
    // The inverse ratio, 1 / 2^31 scaled by 2^23, is less than one unit and truncates to 0,
    // leaving exactly minus 90 degrees.
    EXPECT_EQ(Tangent::Int_arctan(1, INT32_MIN), -(22118400 - 0));
}

TEST(Tangent, MatchesDoubleArctan) {
    for (double deg = -89.5; deg < 90; deg += 3.7) {
        const double r = std::tan(deg * kPi / 180);
        const std::int64_t x = 1000000, y = std::llround(r * 1000000);
        // The expected angle comes from the rounded y, so that rounding does not use up the
        // tolerance of 60 units.
        const double want = std::atan2(static_cast<double>(y), static_cast<double>(x)) * kDeg180 / kPi;
        EXPECT_NEAR(Tangent::Int_arctan(x, y), want, 60) << deg;
        EXPECT_NEAR(Tangent::Int_arctan(-x, -y), want, 60) << deg;  // plain ratio: same answer
    }
}

TEST(Normalize, LongitudeFolding) {
    // Both ends of the range are kept: plus and minus 180 degrees stay distinct, and one unit
    // beyond either end wraps to the other side.
    const struct { std::int64_t in; std::int32_t out; } cases[] = {
        {0, 0}, {kDeg180, kDeg180}, {-kDeg180, -kDeg180}, {kDeg180 + 1, -kDeg180 + 1},
        {-kDeg180 - 1, kDeg180 - 1}, {kDeg360, 0}, {-kDeg360, 0}, {3 * std::int64_t{kDeg360} + 5, 5},
        {kDeg360 + kDeg180, kDeg180}, {-kDeg360 - kDeg180, -kDeg180}};
    for (const auto& c : cases) EXPECT_EQ(NormalizeLongitude(c.in), c.out) << c.in;
}

TEST(Normalize, BearingFolding) {
    // Zero and 360 degrees are both valid results. Two full turns fold to 360, because folding
    // stops once the value is no longer above it, while negative full turns come up to 0.
    const struct { std::int64_t in; std::int32_t out; } cases[] = {
        {-1, 88473599}, {0, 0}, {kDeg360, kDeg360}, {kDeg360 + 1, 1}, {2 * std::int64_t{kDeg360}, kDeg360},
        {-kDeg360, 0}, {-2 * std::int64_t{kDeg360}, 0}, {kDeg90, kDeg90}, {-kDeg90, kDeg270}};
    for (const auto& c : cases) EXPECT_EQ(NormalizeBearing(c.in), c.out) << c.in;
}

TEST(InverseTableLookup, InterpolatesBetweenEntries) {
    const std::int32_t t[] = {0, 100, 300, 600};
    EXPECT_EQ(InverseTableLookup(0, 4, t), 0);
    EXPECT_EQ(InverseTableLookup(100, 4, t), 4096);
    // 200 lies halfway from 100 to 300, so half a step of 4096 is added to the position of entry
    // 1.
    EXPECT_EQ(InverseTableLookup(200, 4, t), 4096 + 2048);
    // The last entry must resolve to its own index, although no following entry exists to
    // interpolate towards.
    EXPECT_EQ(InverseTableLookup(600, 4, t), 3 * 4096);
    EXPECT_EQ(InverseTableLookup(450, 4, t), 2 * 4096 + 2048);
}
}  // namespace
