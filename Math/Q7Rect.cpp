/*
 * Keeps a latitude/longitude box as two corners and grows, tests, clips and streams it. A box is
 * started from real points and then widened by min and max, so corner 1 stays north-west. Clipping
 * that finds no overlap invalidates both corners, so callers check validity before using the
 * result.
 */
#include "Math/Q7Rect.h"

#include <algorithm>

#include "Math/BoxClip.h"

Q7Rect::Q7Rect(std::int32_t lat1, std::int32_t lon1, std::int32_t lat2, std::int32_t lon2)
    : corner1(lat1, lon1), corner2(lat2, lon2)
{
}

Q7Rect& Q7Rect::operator=(const Q7Rect& o)
{
    corner1.latitude = o.corner1.latitude.Get();
    corner1.longitude = o.corner1.longitude.Get();
    corner2.latitude = o.corner2.latitude.Get();
    corner2.longitude = o.corner2.longitude.Get();
    return *this;
}

bool Q7Rect::Read(ByteReader& r)
{
    // Separate declarators run left to right, which fixes the stream order; nothing is stored
    // until all four reads succeed.
    const auto a = r.i32(), b = r.i32(), c = r.i32(), d = r.i32();
    if (!r.ok()) return false;
    corner1.latitude.SetRaw(a);
    corner1.longitude.SetRaw(b);
    corner2.latitude.SetRaw(c);
    corner2.longitude.SetRaw(d);
    return true;
}

void Q7Rect::Write(ByteWriter& w) const
{
    corner1.Write(w);
    corner2.Write(w);
}

void Q7Rect::SetInvalid()
{
    corner1.SetInvalid();
    corner2.SetInvalid();
}

// Selector 0 gives north-west, 1 south-west, 2 north-east, 3 south-east.
void Q7Rect::Corner(unsigned selector, LatLonPoint& out) const
{
    out.latitude = (selector & 1) ? corner2.latitude.Get() : corner1.latitude.Get();
    out.longitude = (selector & 2) ? corner2.longitude.Get() : corner1.longitude.Get();
}

void Q7Rect::ExpandToInclude(const LatLonPoint& p)
{
    // Latitudes 10 to 0 and longitudes 5 to 8, expanded by (12, 3), become 12 to 0 and 3 to 8.
    corner1.latitude = std::max(corner1.latitude.Get(), p.latitude.Get());
    corner2.latitude = std::min(corner2.latitude.Get(), p.latitude.Get());
    corner1.longitude = std::min(corner1.longitude.Get(), p.longitude.Get());
    corner2.longitude = std::max(corner2.longitude.Get(), p.longitude.Get());
}

void Q7Rect::Span(const LatLonPoint& a, const LatLonPoint& b)
{
    corner1 = a;
    corner2 = a;
    ExpandToInclude(b);
}

bool Q7Rect::Contains(const LatLonPoint& p) const
{
    // Edges count as inside.
    return corner2.latitude <= p.latitude && p.latitude <= corner1.latitude && corner1.longitude <= p.longitude &&
           p.longitude <= corner2.longitude;
}

void Q7Rect::Intersect(const Q7Rect& o)
{
    // Works on copies, so the corners change only once the outcome is known.
    std::int32_t top = corner1.latitude, left = corner1.longitude, bottom = corner2.latitude,
                 right = corner2.longitude;
    if (!ClipBoxEdges(top, left, bottom, right, o.corner1.latitude, o.corner1.longitude, o.corner2.latitude,
                      o.corner2.longitude)) {
        SetInvalid();
        return;
    }
    corner1.latitude = top;
    corner1.longitude = left;
    corner2.latitude = bottom;
    corner2.longitude = right;
}
