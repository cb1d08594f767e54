/*
 * Projects latitude and longitude onto the map plane and back with the Miller cylindrical formula.
 * x is the longitude relative to the origin, and y comes from a table with one entry per
 * arc-minute (4096 angle units), which the inverse searches too, so both directions agree. On a
 * map centred on 180 degrees the sign of longitude flips mid-map, so the rectangle and line
 * helpers add 360 degrees to negative longitudes before comparing.
 */
#include "Map/Miller_Cylindrical.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Map/MainMapPen.h"
#include "Math/Angle.h"
#include "Math/FixedPoint.h"

using namespace fixedpoint;

namespace {
using MillerTable = std::array<std::int32_t, Miller_Cylindrical::kEntries>;
constexpr std::int32_t kGridColour = 3;

// Scaling latitude by 0.8 (0.4 after halving) keeps the tangent finite at the pole, where its
// argument reaches only 0.45 pi.
MillerTable BuildTable() {
    // One radian taken as 3437.7461 arc-minutes: the constant that reproduces the map files' ordinates
    // (entries 1, 60 and 5400 are 4095, 245767 and 32434370); within 7 units of the exact formula.
    constexpr double kUnitsPerRadian = 3437.7461 * 4096;
    const double kArcMinuteRad = std::acos(-1.0) / 10800.0;
    const double kQuarterPi = std::acos(-1.0) / 4;
    MillerTable t{};
    for (int i = 0; i < Miller_Cylindrical::kEntries; ++i)
        t[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(1.25 * std::log(std::tan(kQuarterPi + 0.4 * i * kArcMinuteRad)) * kUnitsPerRadian);
    return t;
}

// Built on first use and kept for the whole run, so pointers from Table() stay valid.
const MillerTable& TableRef() {
    static const MillerTable table = BuildTable();
    return table;
}
}  // namespace

const std::int32_t* Miller_Cylindrical::Table() { return TableRef().data(); }

Miller_Cylindrical::Miller_Cylindrical(const LatLonPoint& origin) : originLongitude_(origin.longitude) {}

bool Miller_Cylindrical::DateLineCentred() const { return originLongitude_ == kDeg180; }

// Interpolates on the magnitude and restores the sign, so north and south mirror exactly: 2048
// lies halfway between entries 0 and 4095 and gives 2047, -2048 gives -2047.
std::int32_t Miller_Cylindrical::MillerY(std::int32_t latitude) {
    const std::int64_t a = latitude < 0 ? -std::int64_t{latitude} : latitude;
    const MillerTable& t = TableRef();
    const std::int64_t i = a >> 12;
    std::int64_t m;
    // Keeps k + 1 inside the table; latitudes at or past the last entry take its value.
    if (i > kEntries - 2) {
        m = t[kEntries - 1];
    } else {
        const auto k = static_cast<std::size_t>(i);
        m = t[k] + ShiftRightFloor((std::int64_t{t[k + 1]} - t[k]) * (a & 4095), 12);
    }
    return static_cast<std::int32_t>(latitude < 0 ? -m : m);
}

void Miller_Cylindrical::LatLon_to_XY(const LatLonPoint& in, XYPoint& out) const {
    std::int64_t x = in.longitude;
    if (originLongitude_ != 0) {
        x -= originLongitude_;
        // With origin 180, longitude -179 becomes -359 and wraps to 1, just right of centre.
        if (x < -kDeg180) x += kDeg360;
    }
    out.x = static_cast<std::int32_t>(x);
    out.y = MillerY(in.latitude);
}

void Miller_Cylindrical::XY_to_LatLon(const XYPoint& in, LatLonPoint& out) const {
    // An invalid point leaves `out` untouched, so callers must initialise it.
    if (in.x == XYPoint::kInvalid) return;
    std::int64_t lon = std::int64_t{in.x} + originLongitude_;
    if (lon > kDeg180) lon -= kDeg360;
    const std::int64_t y = in.y;
    const std::int32_t lat = InverseTableLookup(y < 0 ? -y : y, kEntries, Table());
    out.latitude = y < 0 ? -lat : lat;
    out.longitude = static_cast<std::int32_t>(lon);
}

// Widens the view by one degree per side, clamped to `m`; corner1 is northwest.
Q7Rect Miller_Cylindrical::VisibleLatLonRect(const XYRect& view, const Q7Rect& m) const {
    LatLonPoint p(0, 0), q(0, 0);
    XY_to_LatLon(view.corner1, p);
    XY_to_LatLon(view.corner2, q);
    const std::int32_t north = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{p.latitude} + kDegree, m.corner1.latitude));
    const std::int32_t west = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{p.longitude} - kDegree, m.corner1.longitude));
    const std::int32_t south = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{q.latitude} - kDegree, m.corner2.latitude));
    std::int32_t east = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{q.longitude} + kDegree, m.corner2.longitude));
    // East below west means the view spans the date line. With `m` from 100 to -100, a view from
    // 170 to -170 gives west 169 and east -169, which becomes 191.
    if (east < west) east = m.corner1.longitude >= m.corner2.longitude ? Shifted(east, kDeg360) : std::int32_t{m.corner2.longitude};
    return Q7Rect(north, west, south, east);
}

void Miller_Cylindrical::DrawMeridian(LatLonPoint a, LatLonPoint b) const {
    XYPoint pa, pb;
    LatLon_to_XY(a, pa);
    MainMapMoveTo(pa);
    LatLon_to_XY(b, pb);
    MainMapLineTo(pb, kGridColour);
}

// Parallels are straight on a cylindrical projection too, so two end points suffice.
void Miller_Cylindrical::DrawParallel(LatLonPoint a, LatLonPoint b) const { DrawMeridian(a, b); }

void Miller_Cylindrical::AlignLongitude(const LatLonPoint& reference, const LatLonPoint& in, LatLonPoint& out) const {
    out = in;
    if (DateLineCentred() && out.longitude < 0 && reference.longitude > 0) out.longitude = Shifted(out.longitude, kDeg360);
}

// Longitudes 170 and -170 span 170 to 190, not 340 degrees.
Q7Rect Miller_Cylindrical::SpanRect(LatLonPoint a, LatLonPoint b) const {
    if (DateLineCentred()) {
        if (a.longitude < 0 && b.longitude > 0) a.longitude = Shifted(a.longitude, kDeg360);
        else if (b.longitude < 0 && a.longitude > 0) b.longitude = Shifted(b.longitude, kDeg360);
    }
    Q7Rect r;
    r.Span(a, b);
    return r;
}

bool Miller_Cylindrical::RectsOverlap(Q7Rect box1, const Q7Rect& box2) const {
    // Both corners move together, preserving the width of the local copy.
    if (DateLineCentred() && box2.corner1.longitude > 0 && box1.corner1.longitude < 0) {
        box1.corner1.longitude = Shifted(box1.corner1.longitude, kDeg360);
        box1.corner2.longitude = Shifted(box1.corner2.longitude, kDeg360);
    }
    return BoxesOverlap(box1, box2);
}

// Opposite signs suffice because Greenwich is this map's edge; longitude 0 counts as neither side.
bool Miller_Cylindrical::CrossesDateLine(const LatLonPoint& a, const LatLonPoint& b) const {
    return DateLineCentred() && ((a.longitude < 0 && b.longitude > 0) || (a.longitude > 0 && b.longitude < 0));
}

void Miller_Cylindrical::FirstRectCrossing(Q7Rect box, LatLonPoint start, LatLonPoint end, LatLonPoint& out) const {
    // `out` stays invalid unless the search writes a crossing.
    out.SetInvalid();
    UnwrappedFirstCrossing(box, start, end, DateLineCentred(), out);
}
