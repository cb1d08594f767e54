/*
 * Checks the integer arithmetic helpers at their edges: rounding, saturation, overflow and
 * division by zero. Most tests compare results with fixed tables or limits, while the fatal cases
 * capture the report through FatalText and compare its whole text. A last test covers a
 * debug-information class that finds nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "Math/FatalTrap.h"
#include "common/CoffDebugInfo.h"
#include "common/Decibels.h"
#include "common/LongMath.h"

namespace {
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(Decibels, ToDecibelsTable) {
    // Results are in tenths of a decibel, near 100 * log10(v): 2 gives 30.1, so 30. Zero has no
    // logarithm and yields 0, as 1 does. The largest input gives 962, a little below the exact
    // 963.3.
    const struct { std::uint32_t v; std::int32_t db; } cases[] = {
        {0, 0}, {1, 0}, {2, 30}, {9, 95}, {10, 100}, {50, 170}, {99, 200}, {100, 200},
        {150, 218}, {1000, 300}, {4294967295u, 962}};
    for (const auto& c : cases) EXPECT_EQ(ToDecibels(c.v), c.db) << c.v;
}

TEST(Decibels, AddDecibelsRuleOfThumb) {
    // Whole decibels: the larger value gains 3 for a difference of 0 or 1, 2 for 2 or 3, 1 for 4
    // to 9, and nothing at 10. The order of the arguments does not matter.
    const struct { std::uint16_t a, b, sum; } cases[] = {
        {60, 60, 63}, {60, 59, 63}, {60, 57, 62}, {57, 60, 62}, {60, 58, 62}, {60, 56, 61},
        {60, 51, 61}, {70, 60, 70}, {0, 0, 3}};
    for (const auto& c : cases) EXPECT_EQ(AddDecibels(c.a, c.b), c.sum) << c.a << " " << c.b;
}

TEST(LongMath, RatiosTruncateTowardZero) {
    // The divisor comes first and the quotient is scaled by 2^23: 1 / 2 * 8388608 = 4194304.
    EXPECT_EQ(LongMath::LongDivLong_TableShiftLeft(2, 1, true, "f", 1), 4194304);
    EXPECT_EQ(LongMath::LongDivLong_TableShiftLeft(-2, 1, true, "f", 1), -4194304);
    EXPECT_EQ(LongMath::LongDivLong_TableShiftLeft(3, -1, true, "f", 1), -2796202);  // not -2796203
    EXPECT_EQ(LongMath::LongDivLong_TableShiftLeft(1, 255, true, "f", 1), 255 * 8388608);
}

TEST(LongMath, OverflowSilentOrReported) {
    EXPECT_EQ(LongMath::LongDivLong_TableShiftLeft(1, 256, false, "f", 1), kMin);
    EXPECT_EQ(LongMath::LongDivLong_TableShiftLeft(1, -257, false, "f", 1), kMin);
    // Scaled by 2^23 this is 2^73, too large even for 64 bits, so the overflow must be caught
    // before a plain shift.
    EXPECT_EQ(LongMath::LongDivLong_TableShiftLeft(1, std::int64_t{1} << 50, false, "f", 1), kMin);
    EXPECT_EQ(FatalText([] { LongMath::LongDivLong_TableShiftLeft(1, 256, true, "Math\\navmath", 342); }),
              "LongMath::LongDivLong_TableShiftLeft:  OverFlow Error.  Called from Math\\navmath at line # 342\n");
}

TEST(LongMath, DivideByZeroIsFatalAndNamesTheCaller) {
    // The false flag silences overflow only; a zero divisor is fatal regardless.
    EXPECT_EQ(FatalText([] { LongMath::LongDivLong_TableShiftLeft(0, 5, false, "Arena\\intrcept", 257); }),
              "LongMath::LongDivLong_TableShiftLeft: divide by zero error.  Called from Arena\\intrcept at line # 257\n");
}

TEST(MulDivSaturated, QuotientsAndSaturation) {
    // The product 10^10 does not fit 32 bits, though the quotient does.
    EXPECT_EQ(MulDivSaturated(100000, 100000, 1000), 10000000);
    EXPECT_EQ(MulDivSaturated(-7, 3, 2), -10);  // truncates toward zero
    EXPECT_EQ(MulDivSaturated(5, 5, 0), kMax);
    EXPECT_EQ(MulDivSaturated(kMax, kMax, 1), kMax);
    // Saturates toward the true sign rather than returning a positive value for a negative quotient.
    EXPECT_EQ(MulDivSaturated(kMax, kMax, -1), kMin);
    EXPECT_EQ(MulDivSaturated(kMin, 2, 1), kMin);
    // The exact result is 2^31, one more than kMax.
    EXPECT_EQ(MulDivSaturated(kMin, -1, 1), kMax);
    EXPECT_EQ(MulDivSaturated(kMin, 1, -1), kMax);
}

TEST(CoffDebugInfo, NeverHasInformation) {
    std::unique_ptr<DebugInfo> info = std::make_unique<CoffDebugInfo>();
    EXPECT_FALSE(info->FindAddress(0, 0));
    EXPECT_FALSE(info->FindAddress(0x401000, 0x400000));
    EXPECT_EQ(info->GetModuleName(), "Information not available");
    EXPECT_EQ(info->GetFileName(), "Information not available");
    EXPECT_EQ(info->GetSymbolName(), "Information not available");
    EXPECT_EQ(info->GetLineNumber(), "Information not available");
}
}  // namespace
