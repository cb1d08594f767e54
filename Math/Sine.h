#pragma once
// Fixed-point sine and cosine from one quarter-wave table of whole arc-minutes (scale 2^23).
#include <cstdint>

class Sine {
public:
    static constexpr int kEntries = 5401;  ///< 0..90 degrees in arc-minutes

    /// Cosine of an angle in 1/4096 arc-minute, scaled 2^23.
    static std::int32_t Int_cos(std::int64_t angle);
    /// The shared table: entry i = trunc(sin(i arc-minutes) * 2^23); entry 5400 is exactly 2^23.
    static const std::int32_t* Table();
};

/// Sine of any angle in 1/4096 arc-minute, scaled 2^23 (-8388608..8388608).
std::int32_t FixedSine(std::int64_t angle);

/// Arcsine of a 2^23-scaled value (|v| <= 2^23), as an angle in -90..+90 degrees.
std::int32_t FixedArcSine(std::int64_t value);
