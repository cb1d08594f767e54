#pragma once
// A point in map coordinates (the output of a map projection); change-tracked; a default point is (0, 0).
#include <cstdint>

#include "common/Datatype.h"

class XYPoint {
public:
    static constexpr std::int32_t kInvalid = 0x7FFFFFFF;

    XYPoint() = default;
    XYPoint(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) {}
    XYPoint(const XYPoint& o) : XYPoint() { *this = o; }
    XYPoint& operator=(const XYPoint& o)
    {
        x = o.x.Get();
        y = o.y.Get();
        return *this;
    }
    bool operator==(const XYPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const XYPoint& o) const { return !(*this == o); }

    bool Read(ByteReader& r);
    void Write(ByteWriter& w) const;

    Datatype<std::int32_t> x;
    Datatype<std::int32_t> y;
};
