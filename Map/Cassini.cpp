/*
 * Converts between latitude/longitude and a flat map with a pole at (0, 0), in fixed point, with x
 * and y themselves angles in the units of latitude. originLatitude_ is set once and picks the
 * hemisphere, and with it the sign of y. VisibleLatLonRect inverts sample points through
 * XY_to_LatLon, while the grid lines project one-degree steps through LatLon_to_XY. Box longitudes
 * may run past 180 degrees, so that a box over the date line still reads from west to east.
 */
#include "Map/Cassini.h"

#include <algorithm>
#include <cstdlib>

#include "Map/MainMapPen.h"
#include "Math/FixedPoint.h"
#include "Math/Sine.h"
#include "Math/Tangent.h"
#include "common/LongMath.h"

using namespace fixedpoint;

namespace {
const char* const kSource = "Map\\cassini";
// About 89.776 degrees, where the cosine is near 1/256 and a tangent scaled by 2^23 reaches 2^31,
// one more than an int32 holds.
constexpr std::int32_t kPoleCap = 22063394;  ///< beyond this |latitude| the tangent leaves 32 bits
constexpr std::int32_t kGridColour = 3;
constexpr std::int32_t kTanLimitCos = kOne / 256;  ///< below this cosine a 2^23 tangent overflows

std::int32_t Sin(std::int64_t a) { return FixedSine(a); }
std::int32_t Cos(std::int64_t a) { return Sine::Int_cos(a); }
}  // namespace

Cassini::Cassini(const LatLonPoint& origin) : originLatitude_(origin.latitude) {}

// x is the same for lon and 180 - lon, so the sign of b has to separate the two halves in y. At
// the North Pole, 80 N on longitude 0 gives b = 80 and y = -10; on longitude 180 it gives b = -80
// and y = 10.
void Cassini::LatLon_to_XY(const LatLonPoint& in, XYPoint& out) const {
    const std::int32_t lat = in.latitude, lon = in.longitude;
    if (lat > kPoleCap || lat < -kPoleCap) {
        out.x = 0;
        out.y = 0;
        return;
    }
    out.x = FixedArcSine(MulFrac(Sin(lon), Cos(lat)));
    const std::int32_t tanLat = LongMath::LongDivLong_TableShiftLeft(Cos(lat), Sin(lat), true, kSource, 62);
    const std::int64_t b = Tangent::Int_arctan(Cos(lon), tanLat);
    std::int64_t y;
    if (originLatitude_ == kDeg90)
        y = b > 0 ? b - kDeg90 : b + kDeg90;
    else
        y = b < 0 ? b - originLatitude_ : b + originLatitude_;
    out.y = static_cast<std::int32_t>(y);
}

void Cassini::XY_to_LatLon(const XYPoint& in, LatLonPoint& out) const {
    const std::int32_t x = in.x;
    // An invalid point leaves out as it was, so the caller needs a value in it beforehand.
    if (x == XYPoint::kInvalid) return;
    const std::int64_t yc = std::int64_t{in.y} + originLatitude_;
    const std::int32_t cosX = Cos(x);
    out.latitude = FixedArcSine(MulFrac(cosX, Sin(yc)));
    std::int32_t d;
    if (cosX >= kTanLimitCos) {
        const std::int32_t tanX = LongMath::LongDivLong_TableShiftLeft(cosX, Sin(x), true, kSource, 164);
        d = Tangent::Int_arctan(Cos(yc), tanX);
    } else {
        // Within a quarter degree of x = +/-90 degrees the tangent does not fit 32 bits (and is
        // undefined at 90): use the same arctangent of sin(x) / (cos(x) cos(y + c)) without forming it.
        const std::int64_t cosYc = Cos(yc);
        const std::int64_t sinX = Sin(x);
        // With a zero cosine only the sign of the quotient is left, so the angle is 90 degrees
        // with the joint sign of cos(y + c) and sin(x).
        if (cosX == 0)
            d = (cosYc == 0 || (cosYc > 0) == (sinX > 0)) ? kDeg90 : -kDeg90;
        else
            d = Tangent::Int_arctan(MulFrac(cosX, cosYc), sinX);
    }
    std::int64_t lon = d;
    const std::int32_t y = in.y;
    // The arctangent covers only -90 to 90 degrees, so the half of the map beyond the pole is
    // turned by 180. At the North Pole, x = 0 and y = 10 give d = 0 and longitude -180.
    const bool nearSide = originLatitude_ == kDeg90 ? y <= 0 : y >= 0;
    if (!nearSide) lon = x > 0 ? lon + kDeg180 : lon - kDeg180;
    out.longitude = static_cast<std::int32_t>(lon);
}

Q7Rect Cassini::VisibleLatLonRect(const XYRect& view, const Q7Rect& m) const {
    const std::int32_t x1 = view.corner1.x, y1 = view.corner1.y, x2 = view.corner2.x, y2 = view.corner2.y;
    XYPoint probes[8] = {XYPoint(x1, y1), XYPoint(x2, y1), XYPoint(x2, y2), XYPoint(x1, y2)};
    auto mid = [](const XYPoint& a, const XYPoint& b) {
        // Halving before adding keeps the sum small but can lose one unit: 3 and 5 give 1 + 2 = 3.
        return XYPoint(static_cast<std::int32_t>(ShiftRightFloor(a.x, 1) + ShiftRightFloor(b.x, 1)),  // floored halves
                       static_cast<std::int32_t>(ShiftRightFloor(a.y, 1) + ShiftRightFloor(b.y, 1)));
    };
    probes[4] = mid(probes[0], probes[1]);  // top
    probes[5] = mid(probes[3], probes[2]);  // bottom
    probes[6] = mid(probes[0], probes[3]);  // left
    probes[7] = mid(probes[1], probes[2]);  // right
    std::int32_t north = 0, south = 0, east = 0, west = 0;
    bool crossing = false;
    for (int i = 0; i < 8; ++i) {
        LatLonPoint g(0, 0);
        XY_to_LatLon(probes[i], g);
        const std::int32_t lat = g.latitude, lon = g.longitude;
        if (i == 0) {
            north = south = lat;
            east = west = lon;
            continue;
        }
        north = std::max(north, lat);
        south = std::min(south, lat);
        // The two top corners decide whether the view spans the date line. Longitudes -170 and 170
        // lie 340 apart, so they are swapped to west = 170, east = -170; a later probe at -160
        // then moves east and one at 150 moves west.
        if (i == 1) {
            east = std::max(east, lon);
            west = std::min(west, lon);
            if (std::int64_t{east} - west > kDeg180) {
                crossing = true;
                std::swap(east, west);
            }
            continue;
        }
        if (crossing) {
            if (east < lon && lon < 0) east = lon;
            if (0 < lon && lon < west) west = lon;
        } else {
            east = std::max(east, lon);
            west = std::min(west, lon);
        }
    }
    const std::int32_t mLat1 = m.corner1.latitude, mLon1 = m.corner1.longitude;
    const std::int32_t mLat2 = m.corner2.latitude, mLon2 = m.corner2.longitude;
    north = std::min(north, mLat1);
    south = std::max(south, mLat2);
    west = std::max(west, mLon1);
    east = std::min(east, mLon2);
    if ((!crossing || (mLon1 == -kDeg180 && mLon2 == kDeg180)) && east < west && mLon2 >= mLon1) east = west;
    Q7Rect r(north, west, south, east);
    // A pole inside the view touches none of the edge probes. All meridians meet there, so the box
    // takes the map's whole longitude range and reaches its edge on the pole's side.
    if (x1 <= 0 && 0 <= x2 && y2 <= 0 && 0 <= y1) {  // the pole is in view
        if (originLatitude_ == -kDeg90)
            r = Q7Rect(north, mLon1, mLat2, mLon2);
        else
            r = Q7Rect(mLat1, mLon1, south, mLon2);
    }
    // Keeps corner2 from lying west of corner1: 170 to -170 becomes 170 to 190.
    if (r.corner2.longitude < r.corner1.longitude) r.corner2.longitude = Shifted(r.corner2.longitude, kDeg360);
    return r;
}

void Cassini::DrawMeridian(LatLonPoint a, LatLonPoint b) const {
    // Southward in whole degrees from a's latitude to b's, one projected step per degree.
    const std::int32_t n = Shifted(a.latitude, 24576) / kDegree;
    const std::int32_t bLatBefore = b.latitude;
    // The 0.1 degree added above lets a start just short of a whole degree count as that degree:
    // 79.95 gives n = 80, and an end at 60 then makes 20 steps.
    a.latitude = n * kDegree;
    b.latitude = Shifted(a.latitude, -kDegree);
    const std::int32_t steps = n - bLatBefore / kDegree;
    for (std::int32_t i = 0; i < steps; ++i) {
        XYPoint pa, pb;
        LatLon_to_XY(a, pa);
        MainMapMoveTo(pa);
        LatLon_to_XY(b, pb);
        if (MainMapWindowExists()) MapLineTo(pb, kGridColour);
        a.latitude = Shifted(a.latitude, -kDegree);
        b.latitude = Shifted(b.latitude, -kDegree);
    }
}

void Cassini::DrawParallel(LatLonPoint a, LatLonPoint b) const {
    const std::int32_t bLonBefore = b.longitude;
    b.longitude = Shifted(a.longitude, kDegree);
    // The parallel keeps a's fraction of a degree: 10.5 to 20.9 takes 20 - 10 = 10 steps and ends
    // at 20.5. A b west of a draws nothing.
    const std::int32_t steps = bLonBefore / kDegree - a.longitude / kDegree;
    for (std::int32_t i = 0; i < steps; ++i) {
        XYPoint pa, pb;
        LatLon_to_XY(a, pa);
        MainMapMoveTo(pa);
        LatLon_to_XY(b, pb);
        if (MainMapWindowExists()) MapLineTo(pb, kGridColour);
        a.longitude = Shifted(a.longitude, kDegree);
        b.longitude = Shifted(b.longitude, kDegree);
    }
}

void Cassini::AlignLongitude(const LatLonPoint& reference, const LatLonPoint& in, LatLonPoint& out) const {
    out = in;
    if (out.longitude < 0 && reference.longitude > 0) out.longitude = Shifted(out.longitude, kDeg360);
}

Q7Rect Cassini::SpanRect(LatLonPoint a, LatLonPoint b) const {
    // Unwrapping makes the box take the short way round: 170 and -170 become 170 and 190, 20
    // degrees wide.
    if (std::llabs(std::int64_t{a.longitude} - b.longitude) > kDeg180) {
        if (a.longitude < 0 && b.longitude > 0) a.longitude = Shifted(a.longitude, kDeg360);
        else if (b.longitude < 0 && a.longitude > 0) b.longitude = Shifted(b.longitude, kDeg360);
    }
    Q7Rect r;
    r.Span(a, b);
    return r;
}

bool Cassini::RectsOverlap(Q7Rect box1, const Q7Rect& box2) const {
    // box2 is the one that may arrive unwrapped. Against 170 to 190, a box1 of -175 to -165 is
    // moved to 185 to 195 so that the overlap is found.
    if (box2.corner2.longitude > kDeg180 && box2.corner1.longitude > 0 && box1.corner1.longitude < 0) {
        box1.corner1.longitude = Shifted(box1.corner1.longitude, kDeg360);
        box1.corner2.longitude = Shifted(box1.corner2.longitude, kDeg360);
    }
    return BoxesOverlap(box1, box2);
}

bool Cassini::CrossesDateLine(const LatLonPoint& a, const LatLonPoint& b) const {
    return std::llabs(std::int64_t{a.longitude} - b.longitude) > kDeg180;
}

void Cassini::FirstRectCrossing(Q7Rect box, LatLonPoint start, LatLonPoint end, LatLonPoint& out) const {
    UnwrappedFirstCrossing(box, start, end, CrossesDateLine(start, end), out);
}
