#pragma once
// A map-coordinate box: corner 1 is (smallest x, largest y), corner 2 (largest x, smallest y).
#include <cstdint>

#include "Math/XYPoint.h"

class XYRect {
public:
    XYRect() = default;  // all zero
    XYRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    XYRect(const XYRect& o) : XYRect() { *this = o; }
    XYRect& operator=(const XYRect& o);
    bool operator==(const XYRect& o) const { return corner1 == o.corner1 && corner2 == o.corner2; }

    bool Read(ByteReader& r);
    void Write(ByteWriter& w) const;
    void SetInvalid();
    /// Bit 0 of selector picks x2 over x1, bit 1 y2 over y1 (same slots as Q7Rect::Corner).
    void Corner(unsigned selector, XYPoint& out) const;

    void ExpandToInclude(const XYPoint& p);
    bool Contains(const XYPoint& p) const;
    /// Clips this box to the other; disjoint boxes leave this box invalid.
    void Clip(const XYRect& other);

    XYPoint corner1;
    XYPoint corner2;
};
