#pragma once
// A latitude/longitude box: corner 1 is north-west (lat1 the larger latitude, lon1 the smaller
// longitude), corner 2 south-east. No date-line wrap: users move longitudes before they build boxes.
#include <cstdint>

#include "Math/LatLonPoint.h"

class Q7Rect {
public:
    Q7Rect() = default;  // all four coordinates invalid
    Q7Rect(std::int32_t lat1, std::int32_t lon1, std::int32_t lat2, std::int32_t lon2);
    Q7Rect(const Q7Rect& o) : Q7Rect() { *this = o; }
    Q7Rect& operator=(const Q7Rect& o);
    bool operator==(const Q7Rect& o) const { return corner1 == o.corner1 && corner2 == o.corner2; }

    /// lat1, lon1, lat2, lon2 as four little-endian i32; unchanged on a short stream.
    bool Read(ByteReader& r);
    void Write(ByteWriter& w) const;
    void SetInvalid();
    bool IsValid() const { return corner1.IsValid(); }
    /// Bit 0 of selector picks lat2 over lat1, bit 1 lon2 over lon1.
    void Corner(unsigned selector, LatLonPoint& out) const;

    void ExpandToInclude(const LatLonPoint& p);
    /// Both corners at a, then expanded to b: the way to start a box from points.
    void Span(const LatLonPoint& a, const LatLonPoint& b);
    bool Contains(const LatLonPoint& p) const;
    /// Clips this box to the other; disjoint boxes leave this box invalid.
    void Intersect(const Q7Rect& other);

    LatLonPoint corner1;
    LatLonPoint corner2;
};
