/*
 * Streams, grows, tests and clips a map box. Corner 1 holds the top edge, so minimum and maximum
 * swap roles between x and y. Read fetches all four values before storing one, so a short stream
 * leaves the box unchanged.
 */
#include "Math/XYRect.h"

#include <algorithm>

#include "Math/BoxClip.h"

XYRect::XYRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) : corner1(x1, y1), corner2(x2, y2) {}

XYRect& XYRect::operator=(const XYRect& o)
{
    corner1.x = o.corner1.x.Get();
    corner1.y = o.corner1.y.Get();
    corner2.x = o.corner2.x.Get();
    corner2.y = o.corner2.y.Get();
    return *this;
}

bool XYRect::Read(ByteReader& r)
{
    const auto a = r.i32(), b = r.i32(), c = r.i32(), d = r.i32();
    if (!r.ok()) return false;
    corner1.x.SetRaw(a);
    corner1.y.SetRaw(b);
    corner2.x.SetRaw(c);
    corner2.y.SetRaw(d);
    return true;
}

void XYRect::Write(ByteWriter& w) const
{
    corner1.Write(w);
    corner2.Write(w);
}

void XYRect::SetInvalid()
{
    for (auto* v : {&corner1.x, &corner1.y, &corner2.x, &corner2.y}) *v = XYPoint::kInvalid;
}

void XYRect::Corner(unsigned selector, XYPoint& out) const
{
    out.x = (selector & 1) ? corner2.x.Get() : corner1.x.Get();
    out.y = (selector & 2) ? corner2.y.Get() : corner1.y.Get();
}

void XYRect::ExpandToInclude(const XYPoint& p)
{
    // The box must already hold a real point: a default box also takes in (0, 0), and one set
    // invalid keeps 0x7FFFFFFF as its right and top edges.
    corner1.x = std::min(corner1.x.Get(), p.x.Get());
    corner2.x = std::max(corner2.x.Get(), p.x.Get());
    corner1.y = std::max(corner1.y.Get(), p.y.Get());
    corner2.y = std::min(corner2.y.Get(), p.y.Get());
}

bool XYRect::Contains(const XYPoint& p) const
{
    // Points on an edge count as inside.
    return corner1.x <= p.x && p.x <= corner2.x && corner2.y <= p.y && p.y <= corner1.y;
}

void XYRect::Clip(const XYRect& o)
{
    // Works on copies, so the corners change only once the outcome is known.
    std::int32_t top = corner1.y, left = corner1.x, bottom = corner2.y, right = corner2.x;
    if (!ClipBoxEdges(top, left, bottom, right, o.corner1.y, o.corner1.x, o.corner2.y, o.corner2.x)) {
        SetInvalid();
        return;
    }
    corner1.y = top;
    corner1.x = left;
    corner2.y = bottom;
    corner2.x = right;
}
