#pragma once
// Angle folding and the table inversion behind the arcsine, arctangent and Miller inverse.
#include <cstdint>

/// Folds into -180..+180 degrees; exactly -180 or +180 degrees come back unchanged.
std::int32_t NormalizeLongitude(std::int64_t angle);

/// Folds into 0..360 degrees: positive multiples of 360 degrees give 360 degrees, 0 and negative ones 0.
std::int32_t NormalizeBearing(std::int64_t angle);

/// Position of `value` in the increasing `table` of `count` entries, as index * 4096 plus a linearly
/// interpolated fraction (the division truncates toward zero).
std::int32_t InverseTableLookup(std::int64_t value, std::uint16_t count, const std::int32_t* table);
