/*
 * Folds angles by whole turns and converts a table value back into an angle by bisection and
 * interpolation, in plain integers with no shared state.
 */
#include "Math/Angle.h"

#include "Math/FixedPoint.h"

using namespace fixedpoint;

std::int32_t NormalizeLongitude(std::int64_t a) {
    if (a >= -kDeg180 && a <= kDeg180) return static_cast<std::int32_t>(a);
    // Adds one turn for each 360 degrees, or part of it, below the limit: -190 degrees becomes
    // 170, and -540 becomes -180, not +180.
    if (a < -kDeg180) a += std::int64_t{kDeg360} * ((-std::int64_t{kDeg180} - 1 - a) / kDeg360 + 1);
    if (a > kDeg180) a -= std::int64_t{kDeg360} * ((a - kDeg180 - 1) / kDeg360 + 1);
    return static_cast<std::int32_t>(a);
}

std::int32_t NormalizeBearing(std::int64_t a) {
    if (a < 0) return static_cast<std::int32_t>(kDeg360 - 1 - ((-a - 1) % kDeg360));
    if (a <= kDeg360) return static_cast<std::int32_t>(a);
    return static_cast<std::int32_t>((a - kDeg360 - 1) % kDeg360 + 1);
}

std::int32_t InverseTableLookup(std::int64_t v, std::uint16_t n, const std::int32_t* table) {
    if (n < 2) return 0;
    std::uint16_t lo = 0;
    std::uint16_t up = static_cast<std::uint16_t>(n - 1);
    std::uint16_t probe = static_cast<std::uint16_t>(up >> 1);
    for (;;) {
        if (table[probe] == v) return std::int32_t{probe} * kArcMinute;
        if (table[probe] < v)
            lo = probe;
        else
            up = probe;
        probe = static_cast<std::uint16_t>((lo + up) >> 1);
        if (up - lo <= 1) break;
    }
    // lo and up are now neighbours: with lo = 3, entries 10 and 20 and v = 15, the result is 3 *
    // 4096 + 2048 = 14336.
    const std::int64_t span = std::int64_t{table[up]} - table[lo];
    if (span == 0) return std::int32_t{lo} * kArcMinute;  // flat table segment: no fraction to add
    return static_cast<std::int32_t>(std::int64_t{lo} * kArcMinute + ((v - table[lo]) * kArcMinute) / span);
}
