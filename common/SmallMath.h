#pragma once
// Small integer helpers used by records and screen code.
#include <algorithm>
#include <cstdint>
#include <string>

/// v := min(max(v, lo), hi).
inline void Clamp(std::int32_t lo, std::int32_t hi, std::int32_t& v)
{
    v = std::min(std::max(v, lo), hi);
}
inline std::int32_t Max(std::int32_t a, std::int32_t b)
{
    return std::max(a, b);
}
inline std::int32_t Min(std::int32_t a, std::int32_t b)
{
    return std::min(a, b);
}
inline std::uint32_t MinUnsigned(std::uint32_t a, std::uint32_t b)
{
    return std::min(a, b);
}

/// Decimal with leading zeros to four digits ("0042"); five digits from 10000 on.
std::string ZeroPaddedNumber(std::uint16_t number);

/// Inclusive rectangle on screen or map integer coordinates.
struct ScreenRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct ScreenPoint {
    std::int32_t x = 0, y = 0;
};
bool RegionContainsPoint(const ScreenRect& r, const ScreenPoint& p);
/// Touching rectangles intersect (edges are inclusive).
bool RectanglesIntersect(const ScreenRect& a, const ScreenRect& b);
