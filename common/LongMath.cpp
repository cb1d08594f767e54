#include "common/LongMath.h"

#include <limits>
#include <string>

#include "common/DiagnosticHandlers.h"

namespace {
constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

std::string CalledFrom(const char* file, int line) {
    return std::string("Called from ") + (file ? file : "?") + " at line # " + std::to_string(line) + "\n";
}
}  // namespace

std::int32_t LongMath::LongDivLong_TableShiftLeft(std::int64_t divisor, std::int64_t dividend, bool report,
                                                  const char* file, int line) {
    if (divisor == 0) {
        ReportFatalError("LongMath::LongDivLong_TableShiftLeft: divide by zero error.  " + CalledFrom(file, line));
        return static_cast<std::int32_t>(kMin32);  // only reached when a test handler returns
    }
    // |dividend| < 2^40 in every caller (32-bit values); the shifted product then fits 64 bits. Larger
    // inputs are folded into the overflow case rather than wrapped.
    constexpr std::int64_t kShiftLimit = std::int64_t{1} << 40;
    bool overflow = dividend >= kShiftLimit || dividend <= -kShiftLimit;
    std::int64_t q = 0;
    if (!overflow) {
        q = (dividend * (std::int64_t{1} << 23)) / divisor;  // truncates toward zero
        overflow = q < kMin32 || q > kMax32;
    }
    if (overflow) {
        if (report)
            ReportFatalError("LongMath::LongDivLong_TableShiftLeft:  OverFlow Error.  " + CalledFrom(file, line));
        return static_cast<std::int32_t>(kMin32);
    }
    return static_cast<std::int32_t>(q);
}

std::int32_t MulDivSaturated(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) return static_cast<std::int32_t>(kMax32);
    const std::int64_t p = std::int64_t{a} * b;  // |p| <= 2^62, no overflow
    // INT64_MIN / -1 cannot happen: |p| <= 2^62.
    const std::int64_t q = p / c;
    if (q > kMax32) return static_cast<std::int32_t>(kMax32);
    if (q < kMin32) return static_cast<std::int32_t>(kMin32);
    return static_cast<std::int32_t>(q);
}
