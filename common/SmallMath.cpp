/*
 * Formats numbers with leading zeros and tests screen rectangles whose edges count as inside.
 */
#include "common/SmallMath.h"

#include <cstdio>

std::string ZeroPaddedNumber(std::uint16_t number)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04u", static_cast<unsigned>(number));
    return text;
}

bool RegionContainsPoint(const ScreenRect& r, const ScreenPoint& p)
{
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

bool RectanglesIntersect(const ScreenRect& a, const ScreenRect& b)
{
    // The larger start must not pass the smaller end: 0..10 and 10..20 share 10, while 0..10 and
    // 11..20 share nothing.
    return std::max(a.left, b.left) <= std::min(a.right, b.right) && std::max(a.top, b.top) <= std::min(a.bottom, b.bottom);
}
