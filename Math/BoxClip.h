#pragma once
// Edge-by-edge clipping shared by Q7Rect and XYRect: each step sees the edges already changed.
#include <cstdint>

/// Returns false when the boxes do not overlap (the caller then invalidates its box).
inline bool ClipBoxEdges(std::int32_t& top, std::int32_t& left, std::int32_t& bottom, std::int32_t& right,
                         std::int32_t oTop, std::int32_t oLeft, std::int32_t oBottom, std::int32_t oRight)
{
    if (bottom <= oTop && oTop <= top) top = oTop;
    else if (!(oBottom <= top && top <= oTop)) return false;
    if (left <= oLeft && oLeft <= right) left = oLeft;
    else if (!(oLeft <= left && left <= oRight)) return false;
    if (bottom <= oBottom && oBottom <= top) bottom = oBottom;
    if (left <= oRight && oRight <= right) right = oRight;
    return true;
}
