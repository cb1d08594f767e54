/*
 * Turns one map outline, read from a tile or built from points, into something that can be drawn,
 * tested and steered around. Latitude and longitude points are the source. ProjectPoints derives
 * the map-plane points and box from them, and drawing uses only those, so it has to run after a
 * tile load and before drawing. Crossing counts, the point test and the steering points work on
 * the geographic points. Hull, line-end extensions and offset vertices are computed on first need
 * and kept, so each routine that replaces the points also resets what was derived from the old
 * ones.
 */
#include "Map/Map_Poly.h"

#include <algorithm>

#include "Map/MainMapPen.h"
#include "Map/Map.h"
#include "Map/MapTypes.h"
#include "Math/Angle.h"
#include "Math/FixedPoint.h"
#include "Math/NavMath.h"
#include "Math/SegmentGeometry.h"

using namespace fixedpoint;

namespace {
// The result is an invalid point when the segments do not meet; callers test IsValid on it.
// Passing the same point as a and b asks whether that single point lies on P-Q.
LatLonPoint Crossing(const LatLonPoint& p, const LatLonPoint& q, const LatLonPoint& a, const LatLonPoint& b) {
    LatLonPoint x;
    SegmentIntersection(p, q, a, b, x);
    return x;
}
}  // namespace

Map_Poly::Map_Poly(const LatLonPoint* points, std::uint16_t n) { SetPoints(points, n); }

// The circle's last point repeats its first, so the outline is closed without comparing them.
Map_Poly::Map_Poly(std::int32_t range, const LatLonPoint& centre) : Poly(range, centre) {
    closed_ = count_ > 0;
}

Map_Poly::~Map_Poly() = default;

// The vertices are replaced first because closed_ is read from the new ends. The count test guards
// front() and back(), which are undefined on an empty vector. A single point equals itself and so
// counts as closed.
void Map_Poly::SetPoints(const LatLonPoint* points, std::uint16_t n) {
    SetVertices(points, n);
    levels_.clear();
    hull_.reset();
    startExtension_.SetInvalid();
    endExtension_.SetInvalid();
    outside_.SetInvalid();
    closed_ = count_ > 0 && geo_.front() == geo_.back();
}

// Everything is decoded into local vectors and moved in only after the reader reports success,
// which is what leaves the polygon untouched on failure. The size check comes before the
// allocation: 100 points need 900 bytes. The new points have no map-plane position until
// ProjectPoints runs.
bool Map_Poly::ReadTilePoints(std::uint16_t n, ByteReader& r) {
    if (!r.Need(std::size_t{n} * tilefile::kPointBytes)) return false;
    std::vector<std::uint8_t> levels(n);
    std::vector<LatLonPoint> geo(n);
    for (std::uint16_t i = 0; i < n; ++i) {
        levels[i] = r.u8();
        // Separate statements fix the read order; as two arguments of one call the reads could
        // happen in either order and swap the coordinates.
        const std::int32_t lat = r.i32();
        const std::int32_t lon = r.i32();
        geo[i].latitude.SetRaw(lat);
        geo[i].longitude.SetRaw(lon);
    }
    if (!r.ok()) return false;
    count_.SetRaw(n);
    levels_ = std::move(levels);
    geo_ = std::move(geo);
    map_.assign(n, XYPoint());
    // An empty list no longer matches count_, so OffsetOf allocates a fresh one and does not hand
    // out offsets of the old points.
    offset_.clear();
    hull_.reset();
    outside_.SetInvalid();
    startExtension_.SetInvalid();
    endExtension_.SetInvalid();
    geoBox_.SetInvalid();
    mapBox_ = XYRect();
    closed_ = false;
    if (n == 0) return true;
    geoBox_.Span(geo_[0], geo_[0]);
    for (const LatLonPoint& p : geo_) geoBox_.ExpandToInclude(p);
    closed_ = geo_.front() == geo_.back();
    return true;
}

// The stream form carries no level bytes, so the levels are emptied and Level answers 0 for each
// point.
bool Map_Poly::ReadPolygon(ByteReader& r) {
    if (!Poly::Read(r)) return false;
    levels_.clear();
    hull_.reset();
    outside_.SetInvalid();
    startExtension_.SetInvalid();
    endExtension_.SetInvalid();
    closed_ = count_ > 0 && geo_.front() == geo_.back();
    return true;
}

void Map_Poly::ProjectPoints(const MapProjection* projection) {
    if (count_ == 0) return;
    for (std::uint16_t i = 0; i < count_; ++i) {
        if (projection)
            projection->LatLon_to_XY(geo_[i], map_[i]);
        else
            map_[i] = XYPoint(0, 0);
    }
    // The box starts as the first point and grows. Starting from a default box could draw an
    // unrelated position into it.
    mapBox_ = XYRect(map_[0].x, map_[0].y, map_[0].x, map_[0].y);
    for (const XYPoint& p : map_) mapBox_.ExpandToInclude(p);
}

// Walks the edges and counts where each meets P-Q. A meeting at an edge's end is held in pending,
// because whether the outline passes through or only touches there depends on the edge that
// follows. The box test rejects distant outlines before any edge is examined.
std::uint16_t Map_Poly::CountCrossings(const LatLonPoint& p, const LatLonPoint& q) const {
    const std::uint16_t n = count_;
    if (n == 0 || !Q7Rect::SegmentCrosses(p, geoBox_, q)) return 0;
    const std::vector<LatLonPoint>& v = geo_;
    const bool closed = v[0] == v[n - 1];
    // 16-bit like the stored counts; only the parity matters to the callers, and it survives a wrap.
    std::uint16_t count = 0;
    LatLonPoint pending;  // crossing at an edge's last vertex, decided with the next edge
    for (std::uint16_t i = 1; i < n; ++i) {
        const LatLonPoint& a = v[i - 1];
        const LatLonPoint& b = v[i];
        LatLonPoint x = Crossing(p, q, a, b);
        // The next edge starts at the pending vertex, so when no crossing is reported for it the
        // vertex itself is used and is not lost.
        if (pending.IsValid() && !x.IsValid()) x = pending;
        if (!x.IsValid()) continue;
        // This edge meets P-Q somewhere other than the held vertex, so the vertex is counted by
        // itself before the new crossing is handled.
        if (pending.IsValid() && x != pending) ++count;
        pending.SetInvalid();
        bool onLine = false;
        if (x == a) {
            onLine = Crossing(p, q, b, b).IsValid();
            if (i == 1 && !closed) {
                ++count;
            } else {
                // The neighbours on both sides of the vertex decide: if the line joining them
                // meets P-Q the outline passes through and adds 1, otherwise it turns back and
                // adds 2, keeping the parity. For the first vertex of a closed outline the
                // neighbour is v[n - 2], since v[n - 1] is the same point.
                const LatLonPoint& w = i >= 2 ? v[i - 2] : v[n - 2];
                count = static_cast<std::uint16_t>(count + (Crossing(p, q, w, b).IsValid() ? 1 : 2));
            }
        } else if (x == b) {
            onLine = Crossing(p, q, a, a).IsValid();
            if (i == n - 1 && !closed) ++count;
            pending = x;
        } else {
            ++count;
        }
        if (onLine) {  // the whole edge lies on P-Q: a pass-through or a touch by its outer neighbours
            const LatLonPoint* after = i + 1 < n ? &v[i + 1] : (closed ? &v[1] : nullptr);
            const LatLonPoint* before = i >= 2 ? &v[i - 2] : (closed ? &v[n - 2] : nullptr);
            if (!after || !before || Crossing(p, q, *after, *before).IsValid()) --count;
        }
    }
    // The last vertex of a closed outline is also the first, which was handled with edge 1. Only a
    // crossing elsewhere on that first edge adds to the count here.
    if (pending.IsValid() && closed && n >= 2) {
        const LatLonPoint x = Crossing(p, q, v[0], v[1]);
        if (x.IsValid() && x != pending) ++count;
    }
    return count;
}

std::uint16_t Map_Poly::CountListCrossings(const Map_Poly* polys, std::int32_t count, const LatLonPoint& p,
                                           const LatLonPoint& q) {
    if (!polys || count <= 0) return 0;
    std::uint16_t total = 0;
    // The total wraps at 16 bits like the single counts, so only its parity is dependable for very
    // long lists.
    for (std::int32_t i = 0; i < count; ++i) total = static_cast<std::uint16_t>(total + polys[i].CountCrossings(p, q));
    return total;
}

void Map_Poly::DrawInView(const XYRect& view, std::int32_t colour) const {
    if (count_ == 0) return;
    // Corner 1 is the west and north corner, and y grows northward, so the y comparisons run
    // opposite to the x ones. Boxes that only share an edge count as overlapping.
    if (!(view.corner1.x <= mapBox_.corner2.x && view.corner2.x >= mapBox_.corner1.x &&
          view.corner1.y >= mapBox_.corner2.y && view.corner2.y <= mapBox_.corner1.y))
        return;
    MainMapMoveTo(map_[0]);
    for (std::uint16_t i = 1; i < count_; ++i) MainMapLineTo(map_[i], colour);
}

// A skipped point does not move the pen, so the next drawn point is joined straight to the last
// drawn one and the line gets coarser without gaps. An outline without level bytes is drawn only
// at level 0.
void Map_Poly::DrawAtLevel(std::uint8_t level, std::int32_t colour) const {
    if (count_ == 0) return;
    MainMapMoveTo(map_[0]);
    for (std::uint16_t i = 1; i < count_; ++i)
        if (Level(i) >= level) MainMapLineTo(map_[i], colour);
}

const Map* Map_Poly::OwnerMap() const { return owner_ ? owner_ : CurrentMap(); }

// Without a map the answer is false, so callers then treat any position as lying outside the land
// or ice.
bool Map_Poly::InKind(const LatLonPoint& p) const {
    const Map* map = OwnerMap();
    if (!map) return false;
    return ice_ ? map->IsIce(p) : map->IsLand(p);
}

void Map_Poly::Clamp(LatLonPoint& point, const LatLonPoint& from) const {
    if (const Map* map = OwnerMap()) Q7Rect::MoveToFirstCrossing(point, map->Boundary(), from);
}

void Map_Poly::Extension(LatLonPoint& out, std::uint16_t from, std::uint16_t end) const {
    RangeBearing rb;
    NavMath::RangeAndBearing(geo_[from], geo_[end], rb);
    NavMath::FlatPointAtRangeBearing(kOffsetDistance, out, geo_[end], rb.bearing);
    Clamp(out, geo_[end]);
}

// An invalid entry means not computed yet. The returned reference points into offset_ and lasts
// only until that vector is assigned again or cleared.
const LatLonPoint& Map_Poly::OffsetOf(std::uint16_t i) {
    if (offset_.size() != count_) offset_.assign(count_, LatLonPoint());
    if (!offset_[i].IsValid()) ComputeOffsetVertex(i);
    return offset_[i];
}

void Map_Poly::ComputeOffsetVertex(std::uint16_t index) {
    if (index >= count_) return;
    // Interior vertices, and all those of a closed outline, have two neighbours and use the base
    // method. With 5 points of an open line, indexes 1 to 3 go there and 0 and 4 stay here.
    if (closed_ || (index >= 1 && index + 2 <= count_)) {
        Poly::ComputeOffsetVertex(index);
        return;
    }
    if (offset_.size() != count_) offset_.assign(count_, LatLonPoint());
    const LatLonPoint& vertex = geo_[index];
    // Off the tile edge along it: north for a point inside a degree of latitude, else east.
    const bool northward = vertex.latitude % mapgrid::kDegree != 0;
    LatLonPoint off(vertex);
    if (northward) off.latitude = Shifted(vertex.latitude, kOffsetDistance);
    else off.longitude = Shifted(vertex.longitude, kOffsetDistance);
    Clamp(off, vertex);
    // If the first shift lands on the outline's own kind of ground, the opposite direction is
    // tried from the original vertex; if that fails too, the vertex itself is the offset.
    if (InKind(off)) {
        off = vertex;
        if (northward) off.latitude = Shifted(vertex.latitude, -kOffsetDistance);
        else off.longitude = Shifted(vertex.longitude, -kOffsetDistance);
        Clamp(off, vertex);
        if (InKind(off)) off = vertex;
    }
    offset_[index] = off;
}

// An open line does not enclose anything by itself, so a reference point off the land or ice is
// looked for before the base test runs. It is searched for once and kept until the points are
// replaced; closed outlines skip the search.
bool Map_Poly::Contains(const LatLonPoint& point) const {
    if (count_ == 0) return false;
    if (!closed_ && !outside_.IsValid()) {
        auto isVertex = [&](const LatLonPoint& c) { return std::find(geo_.begin(), geo_.end(), c) != geo_.end(); };
        const std::int32_t north = geoBox_.corner1.latitude, west = geoBox_.corner1.longitude;
        const std::int32_t south = geoBox_.corner2.latitude, east = geoBox_.corner2.longitude;
        const LatLonPoint corners[4] = {{north, west}, {south, west}, {north, east}, {south, east}};
        // Corners are tried in the order north-west, south-west, north-east, south-east. One that
        // is also a vertex is passed over, as it lies on the line itself.
        for (const LatLonPoint& c : corners)
            if (!isVertex(c) && !InKind(c)) {
                outside_ = c;
                break;
            }
        if (!outside_.IsValid()) {
            // Half-degree points of the degree cell at the box's south-west; each row's search would be
            // overwritten by the next, so only the northmost row decides.
            const std::int32_t lat0 = south / mapgrid::kDegree * mapgrid::kDegree;
            const std::int32_t lon0 = west / mapgrid::kDegree * mapgrid::kDegree;
            const std::int32_t lat = Shifted(lat0, mapgrid::kDegree);
            // When all three candidates are rejected the last one stays in outside_, so a
            // reference point is set either way.
            for (int k = 0; k < 3; ++k) {
                outside_ = LatLonPoint(lat, Shifted(lon0, std::int64_t{k} * mapgrid::kHalfDegree));
                if (!isVertex(outside_) && !InKind(outside_)) break;
            }
        }
    }
    return Poly::Contains(point);
}

// Picks the two points by which a path can pass the outline. The hull answers when both ends are
// outside it. Otherwise the nearest blocking edge is found and the offsets of its two vertices are
// returned. If no edge blocks, first and second keep the caller's values.
void Map_Poly::TangentPoints(const LatLonPoint& origin, const LatLonPoint& target, LatLonPoint& first,
                             LatLonPoint& second) {
    if (count_ > 3 && !hull_) BuildHull();
    if (hull_ && !hull_->Contains(origin) && !hull_->Contains(target)) {
        hull_->TangentPoints(origin, target, first, second);
        return;
    }
    // At a line-end extension there is no further vertex to steer for, so the choices are two
    // points square to the course, at a tenth of the distance to the target.
    if ((startExtension_.IsValid() && origin == startExtension_) || (endExtension_.IsValid() && origin == endExtension_)) {
        RangeBearing rb;
        NavMath::RangeAndBearing(origin, target, rb);
        const std::int32_t r = rb.range / 10;
        NavMath::FlatPointAtRangeBearing(r, first, origin, NormalizeBearing(std::int64_t{rb.bearing} - kDeg90));
        NavMath::FlatPointAtRangeBearing(r, second, origin, NormalizeBearing(std::int64_t{rb.bearing} + kDeg90));
        Clamp(first, origin);
        Clamp(second, origin);
        return;
    }
    if (count_ < 2) return;
    LatLonPoint end(target);
    int edge = -1;
    // Each hit shortens the tested segment to the crossing, so a later edge can replace the
    // earlier one only by meeting the path at least as near to the origin. The edge left at the
    // end is the nearest.
    for (std::uint16_t i = 0; i + 1 < count_; ++i) {
        const LatLonPoint x = Crossing(origin, end, geo_[i], geo_[i + 1]);
        if (!x.IsValid()) continue;
        end = x;
        edge = i;
    }
    if (edge < 0) return;
    const auto i = static_cast<std::uint16_t>(edge);
    const std::uint16_t last = static_cast<std::uint16_t>(count_ - 1);
    first = OffsetOf(static_cast<std::uint16_t>(i + 1));
    // The origin already stands on this offset point, and returning it would make no progress. The
    // next vertex along is taken, or the extension past the end of the line.
    if (first == origin) {
        if (i + 1 == last) {
            if (!endExtension_.IsValid()) Extension(endExtension_, static_cast<std::uint16_t>(last - 1), last);
            first = endExtension_;
        } else {
            first = OffsetOf(static_cast<std::uint16_t>(i + 2));
        }
    }
    second = OffsetOf(i);
    if (second == origin) {
        if (i == 0) {
            if (!startExtension_.IsValid()) Extension(startExtension_, 1, 0);
            second = startExtension_;
        } else {
            second = OffsetOf(static_cast<std::uint16_t>(i - 1));
        }
    }
}

// Sorts the points clockwise by bearing from point 0, then keeps a stack of hull points. The
// result replaces the earlier hull and does not repeat point 0 at its end.
void Map_Poly::BuildHull() {
    if (count_ <= 3) return;
    struct Entry {
        std::int32_t bearing;
        std::int32_t range;
        std::uint16_t index;
    };
    std::vector<Entry> sorted;
    const LatLonPoint& p0 = geo_[0];
    for (std::uint16_t j = 1; j < count_; ++j) {
        if (geo_[j] == p0) continue;  // the closing point repeats point 0
        RangeBearing rb;
        NavMath::RangeAndBearing(p0, geo_[j], rb);
        auto same = std::find_if(sorted.begin(), sorted.end(), [&](const Entry& e) { return e.bearing == rb.bearing; });
        if (same != sorted.end()) {
            if (same->range < rb.range) *same = Entry{rb.bearing, rb.range, j};  // keep the farther
            continue;
        }
        auto at = std::find_if(sorted.begin(), sorted.end(), [&](const Entry& e) { return e.bearing > rb.bearing; });
        sorted.insert(at, Entry{rb.bearing, rb.range, j});
    }
    std::vector<LatLonPoint> hull{p0};
    for (const Entry& e : sorted) {
        const LatLonPoint& c = geo_[e.index];
        while (hull.size() >= 2) {
            const LatLonPoint& a = hull[hull.size() - 1];
            const LatLonPoint& b = hull[hull.size() - 2];
            // Positive for a right turn b-a-c, zero for a straight line, negative for a left turn,
            // which drops a. North then east gives 10 x 10 - 0 x 0 = 100 and is kept. One-degree
            // differences of 245,760 units already multiply past 32 bits.
            const std::int64_t cross = (std::int64_t{a.latitude} - b.latitude) * (std::int64_t{c.longitude} - b.longitude) -
                                       (std::int64_t{c.latitude} - b.latitude) * (std::int64_t{a.longitude} - b.longitude);
            if (cross >= 0) break;
            hull.pop_back();
        }
        hull.push_back(c);
    }
    hull_ = std::make_unique<Poly>(hull.data(), static_cast<std::uint16_t>(hull.size()));
}
