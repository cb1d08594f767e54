/*
 * Computes ranges, bearings and destination points, mostly from fixed-point sines and arctangents
 * with fractions scaled by 2^23. RangeAndBearing starts with the great circle and replaces that
 * result under one degree, where an arccosine is coarse; PointAtRangeBearing also picks a plane or
 * a spherical form by distance. True bearings and grid bearings, the latter drawn in the
 * latitude/longitude plane without a cosine correction, must not be mixed; two methods convert
 * between them. No state is kept between calls.
 */
#include "Math/NavMath.h"

#include <algorithm>
#include <cmath>

#include "Math/Angle.h"
#include "Math/FixedPoint.h"
#include "Math/Sine.h"
#include "Math/Tangent.h"
#include "common/DiagnosticHandlers.h"
#include "common/LongMath.h"

using namespace fixedpoint;

namespace {
const char* const kSource = "Math\\navmath";

std::int32_t Sin(std::int64_t a) { return FixedSine(a); }
std::int32_t Cos(std::int64_t a) { return Sine::Int_cos(a); }
std::int32_t Atan(std::int64_t x, std::int64_t y) { return Tangent::Int_arctan(x, y); }
std::int32_t Div(std::int64_t d, std::int64_t n, int line, bool report = true) {
    return LongMath::LongDivLong_TableShiftLeft(d, n, report, kSource, line);
}
std::int32_t Asin(std::int64_t v) {
    // Rounding of the products can put a value a unit past 1.0; the arcsine is only defined up to it.
    if (v > kOne) v = kOne;
    if (v < -kOne) v = -kOne;
    return FixedArcSine(v);
}

/// Direction of the vector (north = x, east = y) in -180..+180 degrees, clockwise from north. The
/// plain-ratio arctangent only covers -90..+90; the quadrant is restored from the sign of x.
std::int32_t Atan2Full(std::int64_t x, std::int64_t y) {
    if (x == 0 && y == 0) return 0;
    if (x == 0) return y > 0 ? kDeg90 : -kDeg90;
    const std::int32_t a = Atan(x, y);
    // A negative x needs half a turn more: x = -1, y = 1 gives a ratio angle of -45 degrees, and
    // adding 180 yields 135, south-east.
    if (x > 0) return a;
    return y >= 0 ? a + kDeg180 : a - kDeg180;
}

std::int32_t Lat(const LatLonPoint& p) { return p.latitude; }
std::int32_t Lon(const LatLonPoint& p) { return p.longitude; }
}  // namespace

Q7Rect NavMath::WorldBox() { return Q7Rect(kDeg90, -kDeg180, -kDeg90, kDeg180); }

// Spherical law of cosines: c is the cosine of the arc, and 90 degrees minus its arcsine is the
// arccosine. Equal points give c = 1 and range 0, opposite ones c = -1 and 180 degrees.
std::int32_t NavMath::GreatCircleRange(const LatLonPoint& p, const LatLonPoint& q) {
    const std::int64_t c = std::int64_t{MulFrac(MulFrac(Cos(Lat(p)), Cos(Lat(q))), Cos(std::int64_t{Lon(p)} - Lon(q)))} +
                           MulFrac(Sin(Lat(q)), Sin(Lat(p)));
    return kDeg90 - Asin(c);
}

std::int32_t NavMath::GreatCircleBearing(const LatLonPoint& p, const LatLonPoint& q, std::int32_t range) {
    if (range == 0) return 0;
    if (Lon(p) == Lon(q)) return Lat(p) > Lat(q) ? 0 : kDeg180;
    // A zero sine here covers opposite points, from which all courses lead to the target; no
    // direction is preferred, so 0 is returned.
    if (Sin(range) == 0) return 0;
    // Initial course of the great circle from q to p. The sine rule (arcsine of a ratio, half chosen by
    // the latitude difference) gives the wrong half on long routes whose first leg heads the other way
    // in latitude, and loses the quadrant near 90 degrees; this form keeps the quadrant.
    const std::int64_t dlon = std::int64_t{Lon(p)} - Lon(q);
    const std::int64_t east = MulFrac(Sin(dlon), Cos(Lat(p)));
    const std::int64_t north =
        std::int64_t{MulFrac(Cos(Lat(q)), Sin(Lat(p)))} - MulFrac(MulFrac(Sin(Lat(q)), Cos(Lat(p))), Cos(dlon));
    std::int32_t b = Atan2Full(north, east);
    if (b < 0) b += kDeg360;
    return b;
}

// Mid-latitude plane formula: the cosine of the middle latitude turns the longitude difference
// into an eastward distance, the arctangent gives the bearing, and the range is dlat over the
// cosine of that bearing.
std::int32_t NavMath::FlatRangeBearing(RangeBearing& out, const LatLonPoint& a, const LatLonPoint& b) {
    const std::int64_t dlon = NormalizeLongitude(std::int64_t{Lon(b)} - Lon(a));
    const std::int64_t dlat = std::int64_t{Lat(b)} - Lat(a);
    std::int64_t bearing = kDeg90 - Atan(dlon, dlat);
    std::int64_t range;
    if (dlat == 0) {
        range = MulFrac(Cos(Lat(a)), dlon);
    } else if (dlon == 0) {
        range = dlat;
    } else {
        const std::int64_t departure = MulFrac(dlon, Cos(ShiftRightFloor(std::int64_t{Lat(a)} + Lat(b), 1)));
        const std::int32_t t = Atan(departure, dlat);
        bearing = kDeg90 - t;
        const std::int32_t c = Cos(bearing);
        range = c != 0 ? Div(c, dlat, 342) : dlat;
    }
    // In the general case a negative range marks a target to the west. One unit west and one north
    // gives t = -45, bearing 135 and range -1.41, which become 315 and 1.41.
    if (range < 0) {
        bearing += kDeg180;
        range = -range;
    }
    out.range = static_cast<std::int32_t>(range + 1);
    out.bearing = static_cast<std::int32_t>(bearing);
    return static_cast<std::int32_t>(range);
}

void NavMath::RangeAndBearing(const LatLonPoint& origin, const LatLonPoint& target, RangeBearing& out) {
    out.range = GreatCircleRange(origin, target);
    // The target goes first because GreatCircleBearing measures at its second point, and the
    // bearing is wanted at the origin.
    out.bearing = GreatCircleBearing(target, origin, out.range);
    if (out.range >= kDegree) return;
    if (NeedsSphericalForm(origin, target))
        SphericalRangeBearing(origin, target, out);
    else
        FlatRangeBearing(out, origin, target);
}

bool NavMath::NeedsSphericalForm(const LatLonPoint& a, const LatLonPoint& b) {
    constexpr std::int64_t kPolarLatitude = 89 * std::int64_t{kDegree};
    constexpr std::int64_t kWideLongitude = 3 * std::int64_t{kDegree};
    const std::int64_t la = Lat(a), lb = Lat(b);
    if (la > kPolarLatitude || la < -kPolarLatitude || lb > kPolarLatitude || lb < -kPolarLatitude) return true;
    // Folding first keeps 179.9 E and 179.9 W 0.2 degrees apart instead of 359.8.
    const std::int64_t dlon = NormalizeLongitude(std::int64_t{Lon(b)} - Lon(a));
    return dlon > kWideLongitude || dlon < -kWideLongitude;
}

void NavMath::SphericalRangeBearing(const LatLonPoint& a, const LatLonPoint& b, RangeBearing& out) {
    constexpr double kToRadians = 3.14159265358979323846 / kDeg180;
    const double lat1 = Lat(a) * kToRadians, lat2 = Lat(b) * kToRadians;
    const double dlon = static_cast<double>(NormalizeLongitude(std::int64_t{Lon(b)} - Lon(a))) * kToRadians;
    const double sLat = std::sin((lat2 - lat1) / 2), sLon = std::sin(dlon / 2);
    // Rounding can lift h slightly above 1 for nearly opposite points, and asin would then return
    // NaN.
    const double h = std::min(1.0, sLat * sLat + std::cos(lat1) * std::cos(lat2) * sLon * sLon);
    const double arc = 2 * std::asin(std::sqrt(h));
    out.range = static_cast<std::int32_t>(std::llround(arc / kToRadians));
    if (out.range == 0) {
        out.bearing = 0;
        return;
    }
    const double y = std::sin(dlon) * std::cos(lat2);
    const double x = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dlon);
    std::int64_t bearing = std::llround(std::atan2(y, x) / kToRadians);
    if (bearing < 0) bearing += kDeg360;
    if (bearing >= kDeg360) bearing -= kDeg360;
    out.bearing = static_cast<std::int32_t>(bearing);
}

// Signed range as in FlatRangeBearing, but in raw grid units without a cosine. For dlon 3 and dlat
// 4, t is 53.13 degrees, the range 4 / 0.8 = 5 before the added unit, the bearing 36.87. For dlon
// -3 the range is -5 and the bearing 270 + 53.13 = 323.13.
void NavMath::FlatRangeBearingTo(const LatLonPoint& target, const LatLonPoint& origin, RangeBearing& out) {
    const std::int64_t dlon = NormalizeLongitude(std::int64_t{Lon(target)} - Lon(origin));
    const std::int64_t dlat = std::int64_t{Lat(target)} - Lat(origin);
    const std::int32_t t = Atan(dlon, dlat);
    std::int64_t range = dlon;
    if (t != 0 && Sin(t) != 0) range = Div(Sin(t), dlat, 421);
    std::int64_t bearing = kDeg90 - t;
    if (range < 0) {
        bearing = kDeg270 - t;
        range = -range;
    }
    out.range = static_cast<std::int32_t>(range + 1);
    out.bearing = static_cast<std::int32_t>(bearing);
}

void NavMath::PointAtRangeBearing(std::int32_t range, LatLonPoint& out, const LatLonPoint& start, std::int32_t bearing) {
    if (range <= 10 * kArcMinute)
        FlatPointAtRangeBearing(range, out, start, bearing);
    else
        SphericalPointAtRangeBearing(out, range, start, bearing);
    out.longitude = NormalizeLongitude(Lon(out));
    // The plane form can run past a pole. The point is then pulled back to where the line from
    // start leaves the world box.
    if (Lat(out) > kDeg90 || Lat(out) < -kDeg90) {
        const LatLonPoint beyond(out);
        Q7Rect::FirstCrossing(WorldBox(), out, start, beyond);
    }
}

void NavMath::FlatPointAtRangeBearing(std::int32_t range, LatLonPoint& out, const LatLonPoint& start, std::int32_t bearing) {
    if (range == 0) {
        out = start;
        return;
    }
    const std::int32_t dlat = MulFrac(range, Cos(bearing));
    // Dividing by the cosine at the middle latitude turns an eastward distance into longitude.
    // Going 6 nm east at 60 degrees north: 24576 / 0.5 = 49152 units, 12 arc-minutes. With a zero
    // cosine, or INT32_MIN from the division, the change is set to 180 degrees.
    const std::int32_t m = Cos(ShiftRightFloor(dlat, 1) + Lat(start));
    std::int32_t dlon = kDeg180;
    if (m != 0) {
        const std::int32_t departure = MulFrac(range, Sin(bearing));
        dlon = Div(m, departure, 660, false);
        if (dlon == INT32_MIN) dlon = kDeg180;
    }
    out.latitude = static_cast<std::int32_t>(std::int64_t{Lat(start)} + dlat);
    out.longitude = static_cast<std::int32_t>(std::int64_t{Lon(start)} + dlon);
}

void NavMath::SphericalPointAtRangeBearing(LatLonPoint& out, std::int32_t range, const LatLonPoint& start, std::int32_t bearing) {
    if (range == 0) {
        out = start;
        return;
    }
    const std::int32_t lat0 = Lat(start);
    const std::int32_t cosBSinR = MulFrac(Cos(bearing), Sin(range));
    out.latitude = Asin(std::int64_t{MulFrac(Sin(lat0), Cos(range))} + MulFrac(Cos(lat0), cosBSinR));
    // Full-circle longitude change: past 90 degrees of longitude (long routes, routes over a pole) the
    // plain-ratio arctangent would fold the destination back onto the wrong side.
    const std::int64_t x = std::int64_t{MulFrac(Cos(range), Cos(lat0))} - MulFrac(Sin(lat0), cosBSinR);
    const std::int64_t y = MulFrac(Sin(bearing), Sin(range));
    out.longitude = static_cast<std::int32_t>(std::int64_t{Lon(start)} + Atan2Full(x, y));
}

// Spends the range in plain latitude and longitude units, so away from the equator an eastward
// step covers less ground than its number says.
void NavMath::FlatPointAtRangeBearingTo(std::int32_t range, LatLonPoint& out, const LatLonPoint& start, std::int32_t gridBearing) {
    out.longitude = NormalizeLongitude(std::int64_t{Lon(start)} + MulFrac(range, Sin(gridBearing)));
    out.latitude = static_cast<std::int32_t>(std::int64_t{Lat(start)} + MulFrac(range, Cos(gridBearing)));
    if (Lat(out) > kDeg90 || Lat(out) < -kDeg90) {
        const LatLonPoint beyond(out);
        Q7Rect::FirstCrossing(WorldBox(), out, start, beyond);
    }
}

// Walks 100000 units (about 24 nm) along the true direction, dividing the eastward part by the
// cosine of the trial latitude, and reads the grid bearing of the point reached. Near 60 degrees
// north a true 45 becomes about 64, as a degree of longitude is half as long there.
std::int32_t NavMath::Get_Bearing_From_Real_Angle(std::int32_t a, const LatLonPoint& p) {
    constexpr std::int32_t kStep = 100000;
    const std::int32_t east = MulFrac(Sin(a), kStep);
    LatLonPoint t(static_cast<std::int32_t>(std::int64_t{Lat(p)} + MulFrac(Cos(a), kStep)), Lon(p));
    const std::int32_t cosLat = Cos(Lat(t));
    if (cosLat == 0) {
        ReportFatalError("NavMath::Get_Bearing_From_Real_Angle: tempDiv == 0");
        return 0;
    }
    t.longitude = static_cast<std::int32_t>(std::int64_t{Lon(p)} + Div(cosLat, east, 902));
    RangeBearing rb;
    FlatRangeBearingTo(t, p, rb);
    return rb.bearing;
}

// Works the other way round: steps along the grid bearing, then shrinks the longitude change to an
// eastward distance. That distance gets its sign from the grid bearing, where more than 180
// degrees means west.
std::int32_t NavMath::Get_Real_Angle_From_Bearing(std::int32_t b, const LatLonPoint& p) {
    const std::int32_t folded = NormalizeBearing(b);
    if (folded == 0) return 0;
    LatLonPoint t;
    FlatPointAtRangeBearingTo(100000, t, p, folded);
    std::int64_t dlonAbs = std::int64_t{Lon(t)} - Lon(p);
    if (dlonAbs < 0) dlonAbs = -dlonAbs;
    std::int64_t east = MulFrac(Cos(Lat(t)), dlonAbs);
    if (folded > kDeg180) east = -east;
    const std::int64_t dlat = std::int64_t{Lat(t)} - Lat(p);
    const std::int32_t h = Atan(east, dlat);
    if (east < 0) return kDeg270 - h;
    if (east > 0) return kDeg90 - h;
    return dlat < 0 ? kDeg180 : 0;
}

std::int32_t NavMath::RealAngleDifference(std::int32_t a, std::int32_t b, const LatLonPoint& p) {
    // Equal inputs skip the conversion. Other results may exceed half a turn: from 350 to 10
    // degrees at the equator gives about -340.
    if (a == b) return 0;
    return Get_Real_Angle_From_Bearing(b, p) - Get_Real_Angle_From_Bearing(a, p);
}
