/*
 * Holds a closed zone outline as geographic vertices and as projected map points, each with a
 * bounding box, and answers crossing, containment and detour questions on it. SetVertices installs
 * a new outline, and Recompute renews the map side when the projection changes. SetVertices
 * unwraps longitudes to within half a turn of the first vertex, so they may run past 180 degrees;
 * the crossing and containment tests bring their points into that frame first. The last vertex
 * repeats the first, which is why neighbour lookups wrap to count - 2 and 1. Offset vertices are
 * built on demand for TangentPoints.
 */
#include "Math/Poly.h"

#include <algorithm>
#include <string>

#include "Map/MainMapPen.h"
#include "Map/Map.h"
#include "Math/Angle.h"
#include "Math/FixedPoint.h"
#include "Math/NavMath.h"
#include "Math/SegmentGeometry.h"
#include "common/DiagnosticHandlers.h"
#include "common/ReadChecks.h"

using namespace fixedpoint;

namespace {
constexpr std::int32_t kFivedegrees = 1228800;

const MapProjection* CurrentProjection() {
    const Map* map = CurrentMap();
    return map ? map->Projection() : nullptr;
}

std::int32_t BearingFromTo(const LatLonPoint& from, const LatLonPoint& to) {
    RangeBearing rb;
    NavMath::RangeAndBearing(from, to, rb);
    return rb.bearing;
}
}  // namespace

Poly::Poly() = default;

Poly::Poly(const LatLonPoint* points, std::uint16_t n) { SetVertices(points, n); }

Poly::Poly(ByteReader& r) { Read(r); }

// offset_ and outside_ are not copied; the new polygon builds its own when a method first needs
// them.
Poly::Poly(const Poly& other)
    : geoBox_(other.geoBox_), mapBox_(other.mapBox_), count_(other.count_.Get()), geo_(other.geo_), map_(other.map_) {}

// Approximates a circle with 72 corners, 5 degrees of true direction apart, starting north. Points
// are placed by grid bearing, so each step converts to the true angle, adds 5 degrees and converts
// back: near 60 degrees north the first step is a grid bearing of about 10.
Poly::Poly(std::int32_t radius, const LatLonPoint& centre) {
    std::vector<LatLonPoint> pts(73);
    std::int32_t bearing = 0;
    NavMath::FlatPointAtRangeBearingTo(radius, pts[0], centre, bearing);
    for (int i = 1; i < 72; ++i) {
        bearing = NavMath::Get_Bearing_From_Real_Angle(NavMath::Get_Real_Angle_From_Bearing(bearing, centre) + kFivedegrees, centre);
        NavMath::FlatPointAtRangeBearingTo(radius, pts[static_cast<std::size_t>(i)], centre, bearing);
    }
    pts[72] = pts[0];
    SetVertices(pts.data(), 73);
}

Poly::~Poly() = default;

// Moves a longitude by one turn into the reference's frame. With the reference at 170 degrees,
// -170 is 340 away and becomes 190; with it at -170, 170 becomes -190. A difference of exactly 180
// stays.
void Poly::UnwrapLongitude(const LatLonPoint& reference, LatLonPoint& point) {
    const std::int64_t ref = reference.longitude, lon = point.longitude;
    if (ref >= 0 && ref - lon > kDeg180)
        point.longitude = static_cast<std::int32_t>(lon + kDeg360);
    else if (ref < 0 && ref - lon < -kDeg180)
        point.longitude = static_cast<std::int32_t>(lon - kDeg360);
}

// Undoes UnwrapLongitude with at most one turn: 190 degrees becomes -170.
void Poly::WrapLongitude(LatLonPoint& point) {
    const std::int64_t lon = point.longitude;
    if (lon > kDeg180)
        point.longitude = static_cast<std::int32_t>(lon - kDeg360);
    else if (lon < -kDeg180)
        point.longitude = static_cast<std::int32_t>(lon + kDeg360);
}

// Needs map_ as long as geo_, since emptiness is tested on geo_ alone. Both boxes grow from the
// first vertex.
void Poly::RebuildBoxes() {
    geoBox_.SetInvalid();
    mapBox_ = XYRect();
    if (geo_.empty()) return;
    geoBox_.Span(geo_[0], geo_[0]);
    for (const LatLonPoint& p : geo_) geoBox_.ExpandToInclude(p);
    mapBox_ = XYRect(map_[0].x, map_[0].y, map_[0].x, map_[0].y);
    for (const XYPoint& p : map_) mapBox_.ExpandToInclude(p);
}

// Replaces the outline, closing it when its ends differ: A B C is stored as A B C A. The points
// must not lie in this polygon's own geo_, which is overwritten before they are read. Without a
// projection the map points keep their default until Recompute.
void Poly::SetVertices(const LatLonPoint* points, std::uint16_t n) {
    const bool open = n > 0 && points[0] != points[n - 1];
    if (open && n == 0xFFFF) {  // closing it would need 65536 vertices, more than the count can say
        ReportError("Poly::SetVertices: too many vertices to close the ring");
        return;
    }
    offset_.clear();
    const std::uint16_t count = static_cast<std::uint16_t>(open ? n + 1 : n);
    count_ = count;
    geo_.assign(count, LatLonPoint());
    map_.assign(count, XYPoint());
    const MapProjection* projection = CurrentProjection();
    for (std::uint16_t i = 0; i < n; ++i) {
        geo_[i] = points[i];
        UnwrapLongitude(points[0], geo_[i]);
        // Projected from the longitude as given, because the unwrapped copy may lie past 180
        // degrees.
        if (projection) projection->LatLon_to_XY(points[i], map_[i]);
    }
    if (open) {
        geo_[count - 1] = geo_[0];
        map_[count - 1] = map_[0];
    }
    RebuildBoxes();
}

// Projects the stored vertices again. The offsets are dropped too, because ComputeOffsetVertex
// stops them at the map's boundary. Without a projection the old map points remain.
void Poly::Recompute() {
    offset_.clear();
    if (const MapProjection* projection = CurrentProjection()) {
        for (std::size_t i = 0; i < geo_.size(); ++i) {
            LatLonPoint v(geo_[i]);
            WrapLongitude(v);
            projection->LatLon_to_XY(v, map_[i]);
        }
    }
    RebuildBoxes();
}

bool Poly::Read(ByteReader& r) {
    const std::uint16_t n = r.u16();
    // A vertex takes 8 bytes as a position and 8 as a map point, the two boxes 16 each: five
    // vertices need 5 * 16 + 32 = 112 bytes. The arrays are sized only after this check.
    if (!r.ok() || !r.CheckCount(n, 16, "polygon vertices") || !r.Need(std::size_t{n} * 16 + 32)) return false;
    std::vector<LatLonPoint> geo(n);
    std::vector<XYPoint> map(n);
    for (auto& p : geo) p.Read(r);
    for (auto& p : map) p.Read(r);
    Q7Rect geoBox;
    XYRect mapBox;
    geoBox.Read(r);
    mapBox.Read(r);
    for (const LatLonPoint& p : geo)
        if (!CheckPosition(r, p.latitude, p.longitude, "polygon vertex")) return false;
    if (!r.ok()) return false;
    // Nothing was changed up to here, so a failed read leaves the old outline. The boxes come from
    // the stream and are not rebuilt.
    count_.SetRaw(n);
    geo_ = std::move(geo);
    map_ = std::move(map);
    geoBox_ = geoBox;
    mapBox_ = mapBox;
    offset_.clear();
    return true;
}

bool Poly::Write(ByteWriter& w) const {
    if (!w.ok()) return false;
    w.u16(count_);
    for (const auto& p : geo_) p.Write(w);
    for (const auto& p : map_) p.Write(w);
    geoBox_.Write(w);
    mapBox_.Write(w);
    return w.ok();
}

// Hands out the vertex with its longitude wrapped back. For three corners the indices run from 0
// to 3, and 3 repeats 0.
bool Poly::GetVertex(LatLonPoint& out, int index, const Poly& poly) {
    if (index < 0 || index >= poly.count_) {
        out.SetInvalid();
        return false;
    }
    out = poly.geo_[static_cast<std::size_t>(index)];
    WrapLongitude(out);
    return out.IsValid();
}

bool Poly::FirstMapPoint(XYPoint& out, const Poly& poly) {
    if (poly.count_ == 0) {
        out = XYPoint(XYPoint::kInvalid, XYPoint::kInvalid);
        return false;
    }
    out = poly.map_[0];
    return true;
}

// With firstOnly the first hit in outline order is returned. Otherwise each hit becomes the new
// end, so the hit nearest the start remains: after a hit at 8 miles the segment ends there, and
// one at 3 can still replace it. The result stays in the polygon's unwrapped frame.
bool Poly::IntersectSegment(const Poly& poly, bool firstOnly, const LatLonPoint& start, const LatLonPoint& end,
                            LatLonPoint& out) {
    out.SetInvalid();
    if (poly.count_ == 0) return false;
    LatLonPoint ws(start), we(end);
    UnwrapLongitude(poly.geo_[0], ws);
    UnwrapLongitude(poly.geo_[0], we);
    // Both ends unwrapped: a segment to a zone across 180 degrees must be judged in the zone's frame.
    if (!Q7Rect::SegmentCrosses(ws, poly.geoBox_, we)) return false;
    if (poly.count_ < 2) {
        out = poly.geo_[0];
        return out.IsValid();
    }
    for (std::uint16_t i = 1; i < poly.count_; ++i) {
        LatLonPoint c;
        if (!SegmentIntersection(ws, we, poly.geo_[i - 1], poly.geo_[i], c)) continue;
        out = c;
        if (firstOnly) break;
        we = c;  // later crossings must lie nearer the start
        if (c == ws) break;
    }
    return out.IsValid();
}

// True when the outline is crossed an even number of times between the two points, so both are on
// the same side. A crossing at a vertex belongs to two edges and needs the special cases below to
// keep the parity right.
bool Poly::CrossingParity(const Poly& poly, const LatLonPoint& aIn, const LatLonPoint& bIn) {
    const std::uint16_t count = poly.count_;
    if (count < 2) return true;
    const std::vector<LatLonPoint>& v = poly.geo_;
    LatLonPoint a(aIn), b(bIn);
    UnwrapLongitude(v[0], a);
    UnwrapLongitude(v[0], b);
    std::uint16_t crossings = 0;
    LatLonPoint pending;  // a crossing at an edge's end vertex, decided at the next edge
    auto meets = [&](const LatLonPoint& q1, const LatLonPoint& q2) {
        LatLonPoint x;
        SegmentIntersection(a, b, q1, q2, x);
        return x;
    };
    for (std::uint16_t i = 1; i < count; ++i) {
        const LatLonPoint& e0 = v[i - 1];
        const LatLonPoint& e1 = v[i];
        const LatLonPoint& before = v[i >= 2 ? i - 2 : count - 2];
        LatLonPoint x = meets(e0, e1);
        // The previous edge was hit at its end vertex. If this edge reports no hit, that one is
        // taken over as a hit on its start and judged below; if this edge is hit elsewhere, the
        // old one counts on its own.
        if (pending.IsValid()) {
            if (!x.IsValid())
                x = pending;
            else if (x != pending)
                ++crossings;
            pending.SetInvalid();
        }
        if (!x.IsValid()) continue;
        bool onLine = false;
        if (x == e0) {
            // An edge of zero length tests whether a single vertex lies on the segment. Adding 2
            // where the outline only touches leaves the parity as it was.
            onLine = meets(e1, e1).IsValid();
            // Through the vertex: a real crossing when the outline goes on to the other side.
            crossings = static_cast<std::uint16_t>(crossings + (meets(before, e1).IsValid() ? 1 : 2));
        } else if (x == e1) {
            onLine = meets(e0, e0).IsValid();
            pending = x;
        } else {
            ++crossings;
        }
        if (onLine) {  // the segment runs along the edge
            const LatLonPoint& next = v[i + 1 < count ? i + 1 : 1];
            // A run along the segment is counted at both its ends. Neighbours on opposite sides
            // take one count back, 1 - 1 + 1 = 1, a crossing; on the same side the total stays 2,
            // a touch.
            if (!next.IsValid() || !before.IsValid() || meets(next, before).IsValid()) --crossings;
        }
    }
    // The last edge ends at the first vertex. A hit there was already counted when the loop began
    // with the first edge, unless that edge was hit at another point.
    if (pending.IsValid()) {
        const LatLonPoint x = meets(v[0], v[1]);
        if (x.IsValid() && x != pending) ++crossings;
    }
    return crossings % 2 == 0;
}

// Tests the box first, then parity: an odd number of crossings between the point and outside_
// means inside.
bool Poly::Contains(const LatLonPoint& point) const {
    if (count_ == 0) return false;
    if (!outside_.IsValid())
        outside_ = LatLonPoint(static_cast<std::int32_t>(ShiftRightFloor(geoBox_.corner1.latitude, 1) +
                                                        ShiftRightFloor(geoBox_.corner2.latitude, 1)),
                               Shifted(geoBox_.corner1.longitude, -kDegree));
    // The box holds unwrapped longitudes (a zone across 180 degrees runs past +180): compare the point
    // in the same frame, or every point west of the date line would be outside.
    LatLonPoint p(point);
    UnwrapLongitude(geo_[0], p);
    if (!geoBox_.Contains(p)) return false;
    return !CrossingParity(*this, p, outside_);
}

double Poly::Area() { return 0.0; }

// Inserts before the given index. count_ includes the closing vertex, so a new corner between the
// last and the first goes in at count_ - 1: A B C A with D at 3 becomes A B C D A. SetVertices
// closes the ring again if the insertion left its ends different.
void Poly::Expand(std::uint16_t index, const LatLonPoint& point) {
    if (index > count_) {
        ReportFatalError("Invalid Polygon Expansion attempted!");
        return;
    }
    std::vector<LatLonPoint> pts;
    pts.reserve(std::size_t{count_} + 1);
    for (std::uint16_t i = 0; i < count_; ++i) {
        if (i == index) pts.push_back(point);
        LatLonPoint v(geo_[i]);
        WrapLongitude(v);  // as given, so the map vertices are projected from real longitudes
        pts.push_back(v);
    }
    if (index == count_) pts.push_back(point);
    // Tested before the cast, which would turn 65536 into 0.
    if (pts.size() > 0xFFFF) {
        ReportError("Poly::Expand: too many vertices");
        return;
    }
    SetVertices(pts.data(), static_cast<std::uint16_t>(pts.size()));
}

LatLonPoint& Poly::OffsetVertex(std::uint16_t i) {
    if (offset_.size() != count_) offset_.assign(count_, LatLonPoint());
    return offset_[i];
}

// Places a point kOffsetDistance from vertex i, away from the interior. If the centroid of the
// vertex and its neighbours is inside the polygon, the corner points outward and the direction
// runs from centroid to vertex; otherwise the corner points inward and it runs from vertex to
// centroid. The point is then stopped at the map's boundary.
void Poly::ComputeOffsetVertex(std::uint16_t i) {
    if (i >= count_ || count_ < 3) return;
    const LatLonPoint& prev = geo_[i > 0 ? i - 1 : count_ - 2];
    const LatLonPoint& here = geo_[i];
    const LatLonPoint& next = geo_[i + 1 < count_ ? i + 1 : 1];
    const LatLonPoint c(prev.latitude / 3 + here.latitude / 3 + next.latitude / 3,
                        prev.longitude / 3 + here.longitude / 3 + next.longitude / 3);
    const std::int32_t bearing = Contains(c) ? BearingFromTo(c, here) : BearingFromTo(here, c);
    LatLonPoint& off = OffsetVertex(i);
    NavMath::FlatPointAtRangeBearing(kOffsetDistance, off, here, bearing);
    if (const Map* map = CurrentMap()) Q7Rect::MoveToFirstCrossing(off, map->Boundary(), here);
}

// Finds the points for passing the polygon on either side: the offsets of the vertices farthest
// left and right of the direct bearing. A vertex whose offset is the origin or target is no
// candidate, but is the fallback for a side without one. left and right keep their old values when
// nothing applies, so callers must be ready for that.
void Poly::TangentPoints(const LatLonPoint& origin, const LatLonPoint& target, LatLonPoint& left, LatLonPoint& right) {
    if (count_ < 3) return;
    OffsetVertex(0);  // creates the array
    const std::int32_t toTarget = BearingFromTo(origin, target);
    int o = -1, x = -1, leftIdx = -1, rightIdx = -1;
    std::int32_t maxRel = 0, minRel = 0;
    for (std::uint16_t i = 0; i < count_; ++i) {
        if (offset_[i] == origin) {
            o = i;
        } else if (offset_[i] == target) {
            x = i;
        } else {
            // The fold makes the angle signed, right positive: a vertex at 350 with the target at
            // 10 gives 340, folded to -20, so it lies left.
            const std::int32_t rel = NormalizeLongitude(std::int64_t{BearingFromTo(origin, geo_[i])} - toTarget);
            if (rel > maxRel) {
                maxRel = rel;
                rightIdx = i;
            } else if (rel < minRel) {
                minRel = rel;
                leftIdx = i;
            }
        }
    }
    auto offsetOf = [&](int i) -> const LatLonPoint& {
        const auto k = static_cast<std::uint16_t>(i);
        if (!offset_[k].IsValid()) ComputeOffsetVertex(k);
        return offset_[k];
    };
    auto beyond = [&](int v, LatLonPoint& out) {  // 1024 units past vertex v, coming from its neighbour
        const LatLonPoint& from = geo_[static_cast<std::size_t>(v > 0 ? v - 1 : 1)];
        NavMath::FlatPointAtRangeBearing(kOffsetDistance, out, geo_[static_cast<std::size_t>(v)],
                                         BearingFromTo(from, geo_[static_cast<std::size_t>(v)]));
    };
    auto toward = [&](int v, LatLonPoint& out) {  // 1024 units from vertex v toward its neighbour
        const LatLonPoint& to = geo_[static_cast<std::size_t>(v > 0 ? v - 1 : 1)];
        NavMath::FlatPointAtRangeBearing(kOffsetDistance, out, geo_[static_cast<std::size_t>(v)],
                                         BearingFromTo(geo_[static_cast<std::size_t>(v)], to));
    };
    bool oUsed = false, xUsed = false;
    if (leftIdx >= 0) {
        left = offsetOf(leftIdx);
    } else if (o >= 0) {
        beyond(o, left);
        oUsed = true;
    } else if (x >= 0) {
        toward(x, left);
        xUsed = true;
    }
    if (rightIdx >= 0)
        right = offsetOf(rightIdx);
    else if (o >= 0 && !oUsed)
        beyond(o, right);
    else if (x >= 0 && !xUsed)
        toward(x, right);
}

// Rules out the whole outline by its box, then draws the edges in view. For an edge out of view
// the pen only moves, so that the next drawn edge starts at the right vertex.
void Poly::Draw(const XYRect& visible, std::int32_t colour) {
    if (count_ == 0) return;
    const Map* map = CurrentMap();
    if (!map) return;
    const bool overlap = mapBox_.corner1.x <= visible.corner2.x && visible.corner1.x <= mapBox_.corner2.x &&
                         mapBox_.corner2.y <= visible.corner1.y && visible.corner2.y <= mapBox_.corner1.y;
    if (!overlap) return;
    MainMapMoveTo(map_[0]);
    bool prevInside = visible.Contains(map_[0]);
    for (std::uint16_t i = 1; i < count_; ++i) {
        const bool inside = visible.Contains(map_[i]);
        if (prevInside || inside != prevInside || XYRect::SegmentCrosses(visible, map_[i], map_[i - 1]))
            DrawMapCurve(visible, geo_[i - 1], map_[i - 1], geo_[i], map_[i], colour);
        else
            MainMapMoveTo(map_[i]);
        prevInside = inside;
    }
}

namespace {
// Boundary edges a clamped point lies on, and the corners met walking clockwise W -> N -> E -> S.
enum Edge : int { kWest = 0, kNorth = 1, kEast = 2, kSouth = 3 };
// Inside is an original vertex, Exit and Entry are where the outline leaves and re-enters the map,
// Corner is a map corner put between them.
enum class Kind { Inside, Exit, Entry, Corner };

struct ClampPoint {
    LatLonPoint p;
    Kind kind;
    unsigned edges;  // bit per Edge
};

// Computed crossings are rounded, so a point one unit off still counts as on the edge.
bool Near(std::int64_t a, std::int64_t b) { return a - b <= 1 && b - a <= 1; }

unsigned EdgesOf(const LatLonPoint& p, const Q7Rect& m) {
    unsigned e = 0;
    if (Near(p.longitude, m.corner1.longitude)) e |= 1u << kWest;
    if (Near(p.latitude, m.corner1.latitude)) e |= 1u << kNorth;
    if (Near(p.longitude, m.corner2.longitude)) e |= 1u << kEast;
    if (Near(p.latitude, m.corner2.latitude)) e |= 1u << kSouth;
    return e;
}

// Corner after edge e clockwise: W -> NW, N -> NE, E -> SE, S -> SW.
LatLonPoint CornerAfter(int e, const Q7Rect& m) {
    switch (e) {
        case kWest: return LatLonPoint(m.corner1.latitude, m.corner1.longitude);
        case kNorth: return LatLonPoint(m.corner1.latitude, m.corner2.longitude);
        case kEast: return LatLonPoint(m.corner2.latitude, m.corner2.longitude);
        default: return LatLonPoint(m.corner2.latitude, m.corner1.longitude);
    }
}

// Corners passed walking clockwise from the exit point's edge to the entry point's edge.
std::vector<LatLonPoint> CornersBetween(const ClampPoint& exit, const ClampPoint& entry, const Q7Rect& m) {
    std::vector<LatLonPoint> out;
    int from = -1;
    for (int e = 0; e < 4 && from < 0; ++e)
        if (exit.edges & (1u << e)) from = e;
    if (from < 0 || entry.edges == 0) return out;
    if (entry.edges & (1u << from)) return out;  // same edge: nothing to go round
    // The search ends because the entry has an edge other than from. With the exit west and the
    // entry east, steps reaches 2 and the corners are north-west and north-east.
    int steps = 1;
    while (!(entry.edges & (1u << ((from + steps) % 4)))) ++steps;  // first entry edge clockwise
    for (int k = 0; k < steps; ++k) {
        const LatLonPoint c = CornerAfter((from + k) % 4, m);
        if (c != exit.p) out.push_back(c);
    }
    return out;
}
}  // namespace

// Cuts the outline to the map's boundary: collects inside vertices and boundary crossings, adds
// map corners, thins straight runs and keeps the clockwise turns. It works on copies and calls
// SetVertices last, so an early return leaves the polygon unchanged. A boundary whose west
// longitude exceeds its east one spans 180 degrees, and gap stands for the longitudes it leaves
// out.
void Poly::ClampToMap() {
    const Map* map = CurrentMap();
    if (!map || count_ < 2) return;
    const Q7Rect& m = map->Boundary();
    const std::int32_t mLat1 = m.corner1.latitude, mLon1 = m.corner1.longitude;
    const std::int32_t mLat2 = m.corner2.latitude, mLon2 = m.corner2.longitude;
    const std::int32_t lat1 = geoBox_.corner1.latitude, lon1 = geoBox_.corner1.longitude;
    const std::int32_t lat2 = geoBox_.corner2.latitude, lon2 = geoBox_.corner2.longitude;
    const bool north = lat1 > mLat1, south = lat2 < mLat2;
    const bool west = mLon1 < mLon2 && lon1 < mLon1;
    const bool east = mLon1 < mLon2 && lon2 > mLon2;
    const bool gap = mLon1 > mLon2 && mLon2 < lon1 && lon1 < mLon1;
    if (!north && !south && !west && !east && !gap) return;
    const bool cornerMode = (north || south) && (west || east || gap);
    // Six vertices give a cap of 2 * 6 + 4 = 16. append refuses to pass it, so the reserved pts
    // never reallocates and lastBoundary keeps pointing into it.
    const std::size_t capacity = std::min<std::size_t>(2 * std::size_t{count_} + 4, 2048);

    auto outside = [&](const LatLonPoint& v) {
        const std::int32_t lat = v.latitude, lon = v.longitude;
        return (north && lat > mLat1) || (south && lat < mLat2) || (west && lon < mLon1) || (east && lon > mLon2) ||
               (gap && mLon2 < lon && lon < mLon1);
    };
    std::vector<ClampPoint> pts;
    pts.reserve(capacity);
    bool overflow = false;
    auto append = [&](const ClampPoint& c) {
        if (pts.size() >= capacity) {
            if (!overflow)
                ReportError("ClampToMap: " + std::to_string(pts.size()) + " of " + std::to_string(capacity));
            overflow = true;
            return;
        }
        pts.push_back(c);
    };
    const ClampPoint* lastBoundary = nullptr;
    std::size_t lastBoundaryIndex = 0;
    for (std::uint16_t i = 0; i < count_ && !overflow; ++i) {
        const LatLonPoint& v = geo_[i];
        if (!outside(v)) {
            append({v, Kind::Inside, 0});
            continue;
        }
        // Entry counts like Inside: the line between two outside vertices may pass through the
        // map, and its exit is found at the second of them.
        if (!pts.empty() && (pts.back().kind == Kind::Inside || pts.back().kind == Kind::Entry)) {
            LatLonPoint exitPoint(v);
            const LatLonPoint prev = pts.back().p;
            if (Q7Rect::MoveToFirstCrossing(exitPoint, m, prev) && exitPoint != prev) {
                append({exitPoint, Kind::Exit, EdgesOf(exitPoint, m)});
                lastBoundaryIndex = pts.size() - 1;
                lastBoundary = &pts[lastBoundaryIndex];
            }
        }
        if (i + 1 < count_) {
            LatLonPoint entryPoint(v);
            const LatLonPoint& next = geo_[i + 1];
            if (Q7Rect::MoveToFirstCrossing(entryPoint, m, next) && entryPoint != next) {
                ClampPoint entry{entryPoint, Kind::Entry, EdgesOf(entryPoint, m)};
                if (cornerMode && !pts.empty() && pts.back().kind == Kind::Exit)
                    for (const LatLonPoint& c : CornersBetween(pts.back(), entry, m)) append({c, Kind::Corner, 0});
                append(entry);
                lastBoundaryIndex = pts.size() - 1;
                lastBoundary = &pts[lastBoundaryIndex];
            }
        }
    }
    if (overflow) return;
    // A ring that starts outside begins with an Entry. The gap from the last Exit to it spans the
    // end of the list, so its corners are added here.
    if (cornerMode && lastBoundary && pts[lastBoundaryIndex].kind == Kind::Exit && !pts.empty() &&
        pts.front().kind == Kind::Entry) {
        const ClampPoint exit = pts[lastBoundaryIndex];
        for (const LatLonPoint& c : CornersBetween(exit, pts.front(), m)) {
            append({c, Kind::Corner, 0});
            if (overflow) return;
        }
    }
    // Straight runs along a cut edge keep only their ends.
    std::vector<LatLonPoint> ring;
    ring.reserve(pts.size());
    for (const ClampPoint& c : pts) {
        ring.push_back(c.p);
        // Looks again after each removal: longitudes 10, 12 and 15 on one cut latitude leave 10
        // and 15.
        while (ring.size() >= 3) {
            const LatLonPoint& a = ring[ring.size() - 3];
            const LatLonPoint& b = ring[ring.size() - 2];
            const LatLonPoint& d = ring[ring.size() - 1];
            const bool sameLat = (north || south) && Near(a.latitude, b.latitude) && Near(b.latitude, d.latitude);
            const bool sameLon = (west || east || gap) && Near(a.longitude, b.longitude) && Near(b.longitude, d.longitude);
            if (!sameLat && !sameLon) break;
            ring.erase(ring.end() - 2);
        }
    }
    // The neighbours below are found modulo n, so the closing point must go; SetVertices puts it
    // back.
    if (ring.size() >= 2 && ring.front() == ring.back()) ring.pop_back();
    if (ring.size() < 3) return;
    // Keep only the points where the outline turns clockwise by at least a tenth of a degree.
    constexpr std::int32_t kMinTurn = 24576;
    std::vector<LatLonPoint> kept;
    const std::size_t n = ring.size();
    for (std::size_t k = 0; k < n; ++k) {
        const LatLonPoint& here = ring[k];
        std::size_t pk = (k + n - 1) % n;
        if (ring[pk] == here) pk = (pk + n - 1) % n;  // skip a duplicate previous point
        const LatLonPoint& next = ring[(k + 1) % n];
        // Arriving at 90 and leaving at 180 degrees is a turn of +90 and is kept; arriving at 10
        // and leaving at 350 is 340, folded to -20, and is dropped.
        const std::int32_t turn =
            NormalizeLongitude(std::int64_t{BearingFromTo(here, next)} - BearingFromTo(ring[pk], here));
        if (turn >= kMinTurn) kept.push_back(here);
    }
    if (kept.size() < 3 || kept.size() >= 0xFFFF) return;
    // SetVertices projects longitudes as given, so they must be back within 180 degrees.
    for (LatLonPoint& p : kept) WrapLongitude(p);
    SetVertices(kept.data(), static_cast<std::uint16_t>(kept.size()));
}
