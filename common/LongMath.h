#pragma once
// Ratio division of the geodesy code: (dividend * 2^23) / divisor with caller-named failure reports.
#include <cstdint>

class LongMath {
public:
    /// (dividend << 23) / divisor in 64 bits, truncated toward zero. Division by zero is fatal; a
    /// quotient outside the signed 32-bit range is fatal when `report` is set, else gives INT32_MIN.
    /// `file` and `line` name the caller in the report so the failing formula can be found.
    static std::int32_t LongDivLong_TableShiftLeft(std::int64_t divisor, std::int64_t dividend, bool report,
                                                   const char* file, int line);
};

/// Quotient of the 64-bit product a*b by c, truncated toward zero. A zero divisor gives INT32_MAX; a
/// quotient outside the 32-bit range saturates toward its true sign (INT32_MAX or INT32_MIN).
std::int32_t MulDivSaturated(std::int32_t a, std::int32_t b, std::int32_t c);
