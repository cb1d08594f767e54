#pragma once
// Fixed-point arctangent from a 0..45 degree tangent table (scale 2^23).
#include <cstdint>

class Tangent {
public:
    static constexpr int kEntries = 2701;  ///< 0..45 degrees in arc-minutes

    /// Arctangent of a ratio 0..8388607 (scaled 2^23) as 0..45 degrees; -1 above 8388607.
    static std::int32_t RatioArctan(std::int64_t ratio);
    /// Arctangent of y / x (a plain ratio, not a full-circle atan2), -90..+90 degrees. x = 0 with y
    /// non-zero gives +90 degrees; x = y = 0 gives 45 degrees.
    static std::int32_t Int_arctan(std::int64_t x, std::int64_t y);
    /// Entry i = trunc(tan(i arc-minutes) * 2^23); the last entry is 8388607.
    static const std::int32_t* Table();
};
