#pragma once
// Fixed-point conventions shared by the geodesy code: angles in 1/4096 arc-minute, fractions scaled 2^23.
#include <cstdint>

namespace fixedpoint {

inline constexpr std::int32_t kArcMinute = 4096;        ///< also one nautical mile of range
inline constexpr std::int32_t kDegree = 245760;
inline constexpr std::int32_t kDeg45 = 11059200;
inline constexpr std::int32_t kDeg90 = 22118400;
inline constexpr std::int32_t kDeg180 = 44236800;
inline constexpr std::int32_t kDeg270 = 66355200;
inline constexpr std::int32_t kDeg360 = 88473600;
inline constexpr std::int32_t kOne = 8388608;           ///< 1.0 in the 2^23 fraction scale
inline constexpr int kFractionBits = 23;

/// Arithmetic shift right: floors negative values (-1 >> n stays -1). C++20 defines this for signed
/// types; spelt out here so that no one "fixes" it into a division, which would truncate instead.
constexpr std::int64_t ShiftRightFloor(std::int64_t v, int bits) {
    return v >= 0 ? (v >> bits) : -((-(v + 1)) >> bits) - 1;
}

/// Product of two values of which at least one is a 2^23 fraction: 64-bit product, floored shift.
/// The result is narrowed to 32 bits; callers keep magnitudes within range (|fraction| <= 1.0).
constexpr std::int32_t MulFrac(std::int64_t a, std::int64_t b) {
    return static_cast<std::int32_t>(ShiftRightFloor(a * b, kFractionBits));
}

/// v + d in 64 bits, narrowed back to 32 (values outside the range wrap, as the stored form does);
/// keeps the invalid marker 0x7FFFFFFF from overflowing a 32-bit sum.
constexpr std::int32_t Shifted(std::int64_t v, std::int64_t d) { return static_cast<std::int32_t>(v + d); }

}  // namespace fixedpoint
