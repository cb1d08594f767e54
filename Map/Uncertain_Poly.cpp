/*
 * Builds closed polygons around an uncertain position, as a sector, a circle or given vertices,
 * then grows them, finds where a segment crosses them and measures their area. Recompute refreshes
 * the base polygon's derived data and then copy_, a second vertex list that Area and Write read;
 * ComputeCentre calls it before averaging. Grow depends on the plane vertices and the centre
 * matching the current outline, so it moves the vertices first and recomputes both afterwards.
 */
#include "Map/Uncertain_Poly.h"

#include <cmath>
#include <numbers>
#include <string>

#include "Map/Map.h"
#include "Math/Angle.h"
#include "Math/FixedPoint.h"
#include "Math/NavMath.h"
#include "Math/Q7Rect.h"
#include "Math/SegmentGeometry.h"
#include "Math/Sine.h"
#include "common/DiagnosticHandlers.h"
#include "common/LongMath.h"

using namespace fixedpoint;

namespace {
// Angles run at 245760 units to the degree, and 15 * 245760 = 3686400.
constexpr std::int32_t kFifteenDegrees = 3686400;

const MapProjection* Projection()
{
    const Map* map = CurrentMap();
    return map ? map->Projection() : nullptr;
}

// The projection's inverse; without a projection the plane point is taken as latitude and longitude
// halves of the geographic midpoint the caller supplies in `fallback`.
LatLonPoint FromPlane(const XYPoint& p, const LatLonPoint& fallback)
{
    const MapProjection* projection = Projection();
    if (!projection) return fallback;
    LatLonPoint out;
    projection->XY_to_LatLon(p, out);
    return out;
}

// k is a fraction with 23 binary places: for k = 1 << 22, one half, 1000 becomes 1500.
std::int64_t Stretched(std::int64_t x, std::int64_t k) { return x + ((x * k) >> 23); }
}  // namespace

Uncertain_Poly::Uncertain_Poly() = default;

Uncertain_Poly::Uncertain_Poly(const LatLonPoint* points, std::int16_t count)
{
    if (count < 1 || !points) {
        ReportError("Uncertain_Poly::Uncertain_Poly(LatLonPoint *pointlist,INT16 number_of_points): number_of_points = " +
                    std::to_string(count));
        invalid_ = true;
        return;
    }
    SetVertices(points, static_cast<std::uint16_t>(count));
    MarkAllEqual();
    ComputeCentre();
    colour_ = kFirstColour;
}

Uncertain_Poly::Uncertain_Poly(const Uncertain_Poly& other)
    : Poly(other), copy_(other.copy_), centre_(other.centre_), colour_(other.colour_.Get()), invalid_(other.invalid_)
{
}

Uncertain_Poly::~Uncertain_Poly() = default;

// Replaces any earlier verdict. A polygon whose vertices coincide is invalid, and so is one with
// fewer than two vertices, since the loop then finds no difference.
void Uncertain_Poly::MarkAllEqual()
{
    invalid_ = true;
    for (std::uint16_t i = 1; i < count_; ++i)
        if (geo_[i] != geo_[0]) invalid_ = false;
}

void Uncertain_Poly::RefreshCopy()
{
    copy_.assign(geo_.begin(), geo_.end());
}

bool Uncertain_Poly::SameShape(const Uncertain_Poly& o) const
{
    // centre_ and invalid_ take no part, so equal outlines with different centres still match.
    return count_ == o.count_ && geo_ == o.geo_ && copy_ == o.copy_ && colour_ == o.colour_;
}

// The outline starts at the two near corners, or at the apex a when the near range is not
// positive, runs out along edgeR, across at the far range, back along edgeL and closes on its
// first point.
std::unique_ptr<Uncertain_Poly> Uncertain_Poly::Sector(std::int32_t halfAngle, std::int32_t rangeError,
                                                       std::int32_t minRange, std::int32_t maxRange,
                                                       const LatLonPoint& a, const LatLonPoint& b)
{
    RangeBearing rb;
    NavMath::FlatRangeBearingTo(b, a, rb);
    const std::int64_t range = rb.range;
    const std::int32_t bearing = rb.bearing;

    std::int64_t error = rangeError, lo = minRange, hi = maxRange;
    const std::int64_t s = std::llabs(FixedSine(bearing));
    // Sine of latitude plus 90 degrees is the cosine of the latitude. Zero is tested below because
    // it is used as a divisor.
    const std::int64_t c = std::llabs(FixedSine(std::int64_t{b.latitude} + kDeg90));
    if (s != 0 && c != 0) {
        // k is |sin bearing| * (1 / cos latitude - 1) with 23 fraction bits. At latitude 60 on a
        // due east bearing the cosine is one half, so k is 1.0 and the ranges double; on a due
        // north bearing the sine is 0 and they stay as they are.
        const std::int64_t k = (s * ((std::int64_t{1} << 46) / c - (std::int64_t{1} << 23))) >> 23;
        error = Stretched(error, k);
        lo = Stretched(lo, k);
        hi = Stretched(hi, k);
    }
    std::int64_t nearR = lo, farR = hi;
    // A positive error narrows the band to range +/- error within the limits: range 100, error 20
    // and limits 90 to 200 give 90 to 120. Otherwise the whole span from lo to hi is used.
    if (error > 0) {
        nearR = std::max(range - error, lo);
        farR = std::min(range + error, hi);
    }
    auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const std::int32_t nearRange = clamp32(nearR), farRange = clamp32(farR);

    // The half angle is applied to the real angle at a and then converted back, rather than being
    // added to the bearing itself.
    const std::int32_t r = NavMath::Get_Real_Angle_From_Bearing(bearing, a);
    const std::int32_t edgeL = NavMath::Get_Bearing_From_Real_Angle(r + halfAngle, a);
    const std::int32_t edgeR = NavMath::Get_Bearing_From_Real_Angle(r - halfAngle, a);
    std::int64_t arc = (3 * std::int64_t{halfAngle}) / kDeg90;
    if (arc < 0) arc = 0;
    // Fewer arc points leave more points for the two straight edges: with arc = 1, e is 7.
    const std::int64_t e = std::max<std::int64_t>((16 - arc) / 2, 0);
    // Counts the arc and edge points, two far corners, the closing point, and either two near
    // corners or one apex. With arc 1, e 7 and a near range this is 1 + 14 + 5 = 20.
    const std::size_t m = static_cast<std::size_t>(arc + 2 * e + (nearRange > 0 ? 5 : 4));

    std::vector<LatLonPoint> p;
    p.reserve(m);
    auto at = [&](std::int32_t rangeAt, std::int32_t bearingAt) {
        LatLonPoint q;
        NavMath::PlanePointAtRangeBearing(rangeAt, q, a, bearingAt);
        p.push_back(q);
    };
    std::int64_t start = 0;
    if (nearRange > 0) {
        at(nearRange, edgeL);
        at(nearRange, edgeR);
        start = nearRange;
    } else {
        p.push_back(a);
    }
    // Kept as a 16-bit step: the edge points spread evenly only while it fits.
    const std::uint16_t step = static_cast<std::uint16_t>((std::int64_t{farRange} - nearRange) / (e + 1));
    // Dividing by e + 1 leaves the last step for the corner: near range 0, far range 800 and e = 7
    // give a step of 100, with points at 100 to 700 and the corner at 800.
    for (std::int64_t i = 1; i <= e; ++i) at(clamp32(start + i * step), edgeR);
    at(farRange, edgeR);
    for (std::int64_t i = 1; i <= arc; ++i)
        at(farRange, NavMath::Get_Bearing_From_Real_Angle(static_cast<std::int32_t>(r - halfAngle + i * kFifteenDegrees), a));
    at(farRange, edgeL);
    for (std::int64_t i = 1; i <= e; ++i) at(clamp32(std::int64_t{farRange} - i * step), edgeL);
    p.push_back(p[0]);

    auto poly = std::make_unique<Uncertain_Poly>();
    poly->SetVertices(p.data(), static_cast<std::uint16_t>(p.size()));
    poly->MarkAllEqual();
    poly->ComputeCentre();
    poly->colour_ = kFirstColour;
    return poly;
}

std::unique_ptr<Uncertain_Poly> Uncertain_Poly::Circle(std::int32_t radius, const LatLonPoint& centre)
{
    radius = std::max(radius, kMinimumRadius);
    // Twenty-four points 15 degrees apart, plus the first one repeated to close the ring.
    std::vector<LatLonPoint> p(25);
    std::int32_t bearing = 0;
    NavMath::FlatPointAtRangeBearingTo(radius, p[0], centre, bearing);
    for (std::size_t i = 1; i < 24; ++i) {
        bearing = NavMath::Get_Bearing_From_Real_Angle(NavMath::Get_Real_Angle_From_Bearing(bearing, centre) + kFifteenDegrees,
                                                       centre);
        NavMath::FlatPointAtRangeBearingTo(radius, p[i], centre, bearing);
    }
    p[24] = p[0];
    auto poly = std::make_unique<Uncertain_Poly>();
    poly->SetVertices(p.data(), 25);
    // Recompute is used instead of ComputeCentre because the exact centre is given; averaging
    // rounded vertices could shift it.
    poly->Recompute();
    poly->centre_ = centre;
    poly->colour_ = kFirstColour;
    poly->MarkAllEqual();
    return poly;
}

std::unique_ptr<Uncertain_Poly> Uncertain_Poly::ReadNew(ByteReader& r)
{
    auto poly = std::make_unique<Uncertain_Poly>();
    if (!poly->Read(r)) {
        // The base reader can refuse a polygon without failing r, so the failure is recorded here
        // for callers that check the reader.
        if (r.ok()) r.Fail("Uncertain_Poly: damaged polygon");
        return nullptr;
    }
    const std::uint16_t n = poly->count_;
    // The count is checked at 8 bytes a vertex, two 32-bit coordinates, before the vector is
    // allocated.
    if (!r.CheckCount(n, 8, "Uncertain_Poly vertex copy")) return nullptr;
    std::vector<LatLonPoint> copy(n);
    for (auto& v : copy) v.Read(r);
    const std::int16_t colour = r.i16();
    if (!r.ok()) return nullptr;
    poly->copy_ = std::move(copy);
    poly->colour_.SetRaw(colour);
    poly->invalid_ = false;
    poly->ComputeCentre();
    return poly;
}

bool Uncertain_Poly::Write(ByteWriter& w) const
{
    const bool ok = Poly::Write(w);
    if (ok) {
        for (std::uint16_t i = 0; i < count_; ++i) {
            // A copy shorter than the outline is filled up from geo_, because ReadNew expects
            // exactly count_ vertices here.
            const LatLonPoint& v = i < copy_.size() ? copy_[i] : geo_[i];
            v.Write(w);
        }
        w.i16(colour_);
    }
    return ok;
}

void Uncertain_Poly::Recompute()
{
    Poly::Recompute();
    RefreshCopy();
}

void Uncertain_Poly::ComputeCentre()
{
    Recompute();
    const std::uint16_t n = count_;
    if (n == 0) {
        centre_.SetInvalid();
        return;
    }
    if (n <= 2) {
        centre_ = geo_[0];
        return;
    }
    // The three cases all amount to n - 1, leaving out the closing vertex, which would otherwise
    // count the first corner twice.
    const std::uint16_t k = n == 3 ? 2 : n == 4 ? 3 : static_cast<std::uint16_t>(n - 1);
    std::int64_t x = 0, y = 0, lat = 0, lon = 0;
    for (std::uint16_t i = 0; i < k; ++i) {
        // Terms are divided before they are summed, so each may lose a fraction of a unit: 5 / 2 +
        // 5 / 2 gives 4, not 5.
        x += map_[i].x / k;
        y += map_[i].y / k;
        lat += geo_[i].latitude / k;
        lon += geo_[i].longitude / k;
    }
    LatLonPoint geographic(static_cast<std::int32_t>(lat), static_cast<std::int32_t>(lon));
    WrapLongitude(geographic);
    // With a projection the centre is the average in the map plane; the geographic average serves
    // only as the fallback.
    centre_ = FromPlane(XYPoint(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)), geographic);
}

// Remembers a bad result but not a good one: once a vertex outside the world is found, later calls
// return at once, while a valid outline is tested again on each call.
bool Uncertain_Poly::IsInvalid()
{
    if (invalid_) return true;
    for (const LatLonPoint& v : geo_) {
        if (v.latitude < -kDeg90 || v.latitude > kDeg90 || v.longitude < -kDeg180 || v.longitude > kDeg180) {
            invalid_ = true;
            break;
        }
    }
    return invalid_;
}

void Uncertain_Poly::Grow(std::int32_t distance)
{
    if (IsInvalid() || count_ < 2) return;
    const std::uint16_t n = count_;
    std::vector<std::int32_t> b(n - 1u);
    for (std::uint16_t j = 0; j + 1 < n; ++j) {
        // Halving before adding avoids 32-bit overflow, at the cost of one unit when both values
        // are odd.
        const XYPoint mid((map_[j].x >> 1) + (map_[j + 1].x >> 1), (map_[j].y >> 1) + (map_[j + 1].y >> 1));
        LatLonPoint geographic;
        LatLonPoint u(geo_[j + 1]);
        LatLonPoint::Midpoint(geo_[j], geographic, u);
        WrapLongitude(geographic);
        // b[j] is the bearing from the centre to the middle of edge j, which joins vertices j and
        // j + 1.
        b[j] = NavMath::BearingFromTo(centre_, FromPlane(mid, geographic));
    }
    std::vector<LatLonPoint> moved(geo_.begin(), geo_.end());
    for (LatLonPoint& v : moved) WrapLongitude(v);
    // Pushes a vertex along the mean bearing d of its two neighbouring edges by distance / cos t,
    // where t is the angle from d to the later edge. For edge bearings 0 and 90 degrees, d and t
    // are 45, so the corner of a square moves 1.414 times the distance and its sides move by the
    // distance itself.
    auto move = [&](std::uint16_t v, std::int32_t before, std::int32_t after) {
        std::int32_t d = static_cast<std::int32_t>((std::int64_t{after} + before) / 2);
        // Corrects the mean when the bearings straddle north: 350 and 10 average to 180, and
        // adding 180 normalises to 0.
        if (after < before) d = NormalizeBearing(std::int64_t{d} + kDeg180);
        const std::int32_t t = NormalizeBearing(std::int64_t{after} - d);
        const std::int32_t tt = t <= kDeg180 ? t : kDeg360 - t;
        const std::int32_t divisor = FixedSine(std::int64_t{tt} + kDeg90);
        std::int32_t offset = distance;
        if (divisor != 0) {
            const std::int64_t q = (std::int64_t{distance} << 23) / divisor;
            // When the cosine is zero or the quotient does not fit in 32 bits, the plain distance
            // is used.
            if (q > INT32_MIN && q <= INT32_MAX) offset = static_cast<std::int32_t>(q);
        }
        const LatLonPoint old(moved[v]);
        NavMath::FlatPointAtRangeBearing(offset, moved[v], old, NormalizeBearing(d));
    };
    for (std::uint16_t v = 1; v + 1 < n; ++v) move(v, b[v - 1], b[v]);
    // Vertex 0 lies between the last edge and the first; copying it to the last vertex afterwards
    // keeps the ring closed.
    move(0, b[n - 2], b[0]);
    moved[n - 1] = moved[0];
    SetVertices(moved.data(), n);
    ComputeCentre();
    // Each growth moves the colour on by one until it reaches kLastColour.
    if (colour_ < kLastColour) colour_ = static_cast<std::int16_t>(colour_ + 1);
}

// edge works both ways: on entry it names an edge to ignore, on return it holds the crossed edge
// or 0xFFFF for none. Edge k - 1 joins vertices k - 1 and k.
void Uncertain_Poly::FindNearestCrossing(std::uint16_t& edge, LatLonPoint& result, const LatLonPoint& aIn,
                                         const LatLonPoint& bIn) const
{
    const std::uint16_t skip = edge;
    edge = 0xFFFF;
    result.SetInvalid();
    if (count_ < 2) return;
    LatLonPoint a(aIn), b(bIn);
    // Brings both ends onto the same side of the 180-degree meridian as vertex 0, so that plain
    // comparisons with the box and the edges hold; the result is wrapped back at the end.
    UnwrapLongitude(geo_[0], a);
    UnwrapLongitude(geo_[0], b);
    if (!Q7Rect::SegmentCrosses(a, geoBox_, b)) return;
    std::int64_t best = 0x7FFFFFFF;
    for (std::uint16_t k = 1; k < count_; ++k) {
        if (k - 1 == skip) continue;
        LatLonPoint x;
        if (!SegmentIntersection(a, b, geo_[k - 1], geo_[k], x) || !x.IsValid()) continue;
        // The sum of latitude and longitude differences is no true range, but it grows steadily
        // along a straight segment, which is enough to rank crossings from a.
        const std::int64_t dist = std::llabs(std::int64_t{x.latitude} - a.latitude) +
                                  std::llabs(std::int64_t{x.longitude} - a.longitude);
        // A crossing at a itself is passed over, so a segment starting on an edge does not report
        // its own start. On a tie the earlier edge stays.
        if (dist != 0 && dist < best) {
            best = dist;
            result = x;
            edge = static_cast<std::uint16_t>(k - 1);
        }
    }
    if (result.IsValid()) WrapLongitude(result);
}

double Uncertain_Poly::Area()
{
    // A vertex outside the world has no range to measure (as it has no growth).
    if (copy_.empty() || count_ <= 1 || IsInvalid()) return 0.0;
    double sum = 0.0;
    // Adds up signed triangles formed by the centre and an edge: half the product of two sides and
    // the sine of the angle between them at v1. Sides of 3 and 4 at a right angle add 6. The sign
    // follows the direction of turn, so the order of the vertices decides the sign of the area.
    for (std::size_t i = 0; i + 1 < count_ && i + 1 < copy_.size(); ++i) {
        const LatLonPoint& v0 = copy_[i];
        const LatLonPoint& v1 = copy_[i + 1];
        if (!v0.IsValid() || !v1.IsValid()) break;
        RangeBearing edgeRb, centreRb;
        NavMath::RangeAndBearing(v0, v1, edgeRb);
        NavMath::RangeAndBearing(v1, centre_, centreRb);
        const std::int32_t c = NavMath::RangeFromTo(centre_, v1);
        const std::int32_t p = edgeRb.bearing, q = centreRb.bearing;
        const double f = p == q ? 0.0
                                : double(NavMath::Get_Real_Angle_From_Bearing(q, v1)) -
                                      double(NavMath::Get_Real_Angle_From_Bearing(p, v1));
        sum += std::sin(f * std::numbers::pi / kDeg180) * double(c) * double(edgeRb.range) * 0.5;
    }
    return sum;
}

void Uncertain_Poly::Expand(std::uint16_t index, const LatLonPoint& point)
{
    Poly::Expand(index, point);
    // copy_ has to follow the changed outline, as Area measures it and Write stores it.
    RefreshCopy();
}
