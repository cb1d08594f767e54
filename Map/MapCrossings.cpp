// Segment queries: crossings with the coast and ice outlines, and the lines of sight.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Map/Map.h"
#include "Math/FixedPoint.h"
#include "Math/NavMath.h"
#include "Math/SegmentGeometry.h"

using mapgrid::kHalfDegree;
using namespace fixedpoint;

namespace {
constexpr std::int32_t kCoastStep = 409;  ///< about 0.1 nm: the coastal walk's step past a crossing

// Integer division truncates toward zero, so a negative coordinate off a line needs one less: -1
// divides to 0 and becomes line -1, while exactly -kHalfDegree stays -1. Without the correction
// the cells on both sides of zero would share one index.
std::int32_t FloorLine(std::int32_t coordinate) {
    std::int32_t line = coordinate / kHalfDegree;
    if (coordinate < 0 && coordinate % kHalfDegree != 0) --line;
    return line;
}
}  // namespace

// Note the argument order: Q comes first and P last. When the projection yields no crossing, P
// itself is the answer, so the result is false only for an invalid P. The output is invalidated
// before P is read, so the two must be different objects.
bool Map::BoundaryCrossing(const LatLonPoint& q, LatLonPoint& out, const LatLonPoint& p) const {
    out.SetInvalid();
    if (projection_) projection_->FirstRectCrossing(boundary_, p, q, out);
    if (!out.IsValid()) out = p;
    return out.IsValid();
}

// Goes through the tiles that overlap the segment's box. Without stopAtFirst, Q is pulled in to
// each crossing found, so a later hit replaces the earlier one only from the remaining piece next
// to P. The box keeps the full span, which merely lets more tiles through the filter.
bool Map::FindCrossing(const LatLonPoint& p, std::uint8_t kind, bool stopAtFirst, LatLonPoint& out, LatLonPoint q) const {
    out.SetInvalid();
    if (!IsLoaded()) return false;
    // Q moves during the search, but the map-edge test below needs the end the caller asked about.
    const LatLonPoint given(q);
    if (!tiles_.empty()) {
        const Q7Rect box = projection_->SpanRect(q, p);
        for (const MapTile& tile : tiles_) {
            if (!projection_->RectsOverlap(tile.GeoBox(), box)) continue;
            LatLonPoint found;
            if (!tile.FindCrossing(kind, projection_->CrossesDateLine(q, p), stopAtFirst, found, p, q)) continue;
            out = found;
            if (stopAtFirst) break;
            q = found;  // the rest of the search looks only between P and this crossing
        }
    }
    // With nothing hit and the far end off the map, the map's edge stands in as the crossing. With
    // the far end on the map the output stays invalid and the result is false.
    if (!out.IsValid() && !Contains(given)) BoundaryCrossing(given, out, p);
    return out.IsValid();
}

// Like FindCrossing without stopAtFirst, but box and wrap are computed anew after each hit, so the
// shortened segment rules out more tiles. A map-edge crossing sets the output while the handle
// stays kNoMapPoly, so a caller has to look at both.
MapPolyHandle Map::FindNearestObstacle(const LatLonPoint& p, std::uint8_t kind, LatLonPoint q, LatLonPoint& out) const {
    out.SetInvalid();
    if (!IsLoaded()) return kNoMapPoly;
    const LatLonPoint given(q);
    MapPolyHandle handle = kNoMapPoly;
    Q7Rect box = projection_->SpanRect(q, p);
    bool wrap = projection_->CrossesDateLine(q, p);
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        if (!projection_->RectsOverlap(tiles_[i].GeoBox(), box)) continue;
        LatLonPoint found;
        const std::uint16_t code = tiles_[i].FindNearestCrossing(kind, wrap, found, p, q);
        if (code == kNoPolyCode) continue;
        out = found;
        q = found;
        box = projection_->SpanRect(q, p);
        wrap = projection_->CrossesDateLine(q, p);
        // The tile index goes in the high 16 bits and the polygon's code in the low 16: tile 2,
        // code 5 gives 0x00020005. GetPolyByHandle takes it apart the same way, so a handle holds
        // only as long as the tile order does.
        handle = static_cast<MapPolyHandle>((static_cast<std::uint32_t>(i) << 16) | code);
    }
    if (!out.IsValid() && !Contains(given)) BoundaryCrossing(given, out, p);
    return handle;
}

const Map_Poly* Map::GetPolyByHandle(MapPolyHandle handle) const {
    if (handle < 0) return nullptr;
    const auto tile = static_cast<std::size_t>(static_cast<std::uint32_t>(handle) >> 16);
    if (tile >= tiles_.size()) return nullptr;
    return tiles_[tile].GetPolyByHandle(static_cast<std::uint16_t>(handle & 0xFFFF));
}

// The ends stay fixed here, so box and wrap are computed once for all tiles. An unloaded map
// counts 0, the same as a clear segment.
std::uint16_t Map::CountCrossingsAlong(std::uint8_t kind, const LatLonPoint& p, const LatLonPoint& q) const {
    if (!IsLoaded()) return 0;
    const Q7Rect box = projection_->SpanRect(p, q);
    const bool wrap = projection_->CrossesDateLine(p, q);
    std::uint16_t total = 0;
    for (const MapTile& tile : tiles_)
        if (projection_->RectsOverlap(tile.GeoBox(), box))
            total = static_cast<std::uint16_t>(total + tile.CountCrossings(kind, p, q, wrap));
    return total;
}

// One crossing is allowed, so a point at sea and one just ashore still see each other; a headland
// between two points at sea gives two crossings and blocks.
bool Map::CoastLineOfSight(const LatLonPoint& a, const LatLonPoint& b) const {
    return Contains(a) && Contains(b) && CountCrossingsAlong(KindBit(MapKind::Coast), a, b) <= 1;
}

// One crossing of either outline is enough to block, so the search stops at the first. Both ends
// are checked against the map beforehand; otherwise FindCrossing would report the map's edge as an
// obstacle.
bool Map::SeaLineOfSight(const LatLonPoint& a, const LatLonPoint& b) const {
    if (!Contains(a) || !Contains(b)) return false;
    LatLonPoint x;
    return !FindCrossing(a, KindBit(MapKind::Coast) | KindBit(MapKind::Ice), true, x, b);
}

// Compares the slope from observer to terrain with that of the sight line, both measured along the
// longer axis. With observer height 10, slope 0.001 and distance 100000, the line stands at 110
// there: elevation 60 gives 0.0005 and is clear, 150 gives 0.0014 and blocks.
bool Map::TerrainBlocksSight(const LatLonPoint& x, const LatLonPoint& observer, std::int32_t observerHeight,
                             std::int32_t lowEnd, std::int32_t highEnd, bool alongLongitude, double slope) const {
    const auto e = static_cast<std::int32_t>(GetElevation(x));
    // Terrain no higher than the lower end cannot block, and terrain above the higher end must;
    // only heights between them need the slope.
    if (e <= lowEnd) return false;
    if (e > highEnd) return true;
    const std::int64_t d = alongLongitude ? std::llabs(std::int64_t{x.longitude} - observer.longitude)
                                          : std::llabs(std::int64_t{x.latitude} - observer.latitude);
    const double rise = static_cast<double>(e - observerHeight);
    // No distance along the axis would mean dividing by zero, so higher ground counts as
    // infinitely steep and lower ground as infinitely falling.
    if (d == 0) {
        if (rise == 0) return false;
        return (rise > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity()) > slope;
    }
    return rise / static_cast<double>(d) > slope;
}

// Walks half-degree cells from observer B toward A, testing the terrain where the line leaves each
// cell and, in some cells, where it cuts a diagonal.
bool Map::TerrainWalkBlocked(const LatLonPoint& a, const LatLonPoint& b, std::int32_t h1, std::int32_t low,
                             std::int32_t high, bool alongLongitude, double slope) const {
    std::int32_t south = FloorLine(b.latitude), west = FloorLine(b.longitude);
    // Every step leaves the cell across one edge toward A, so the cells between the ends bound the walk.
    const std::int64_t steps = std::llabs(std::int64_t{FloorLine(a.latitude)} - south) +
                               std::llabs(std::int64_t{FloorLine(a.longitude)} - west) + 2;
    auto blocks = [&](const LatLonPoint& x) { return TerrainBlocksSight(x, b, h1, low, high, alongLongitude, slope); };
    const bool east = a.longitude > b.longitude, north = a.latitude > b.latitude;
    for (std::int64_t step = 0; step < steps; ++step) {
        const std::int32_t s = south * kHalfDegree, n = (south + 1) * kHalfDegree;
        const std::int32_t w = west * kHalfDegree, e = (west + 1) * kHalfDegree;
        // Corners in visiting order: north-west, south-west, north-east, south-east.
        const LatLonPoint corner[4] = {{n, w}, {s, w}, {n, e}, {s, e}};
        int order[4] = {0, 1, 2, 3};
        int value[4];
        for (int k = 0; k < 4; ++k) value[k] = static_cast<int>(grid_->CellValue(corner[k]));
        // The stable sort keeps equal corners in visiting order, so ties give the same result each
        // time.
        std::stable_sort(order, order + 4, [&](int x, int y) { return value[x] > value[y]; });
        const int hi1 = order[0], hi2 = order[1], hi3 = order[2];
        // Corner indices on one diagonal add up to 3. Values NW 50, SW 10, NE 20, SE 40 sort to 0,
        // 3, 2, 1, so the top two are diagonal and the line is tested where it cuts SW to NE.
        const bool diagonal = (hi1 + hi2 == 3);  // {NW, SE} or {SW, NE}
        if (value[hi1] > low && value[hi2] != value[hi3] && diagonal) {
            const int c1 = (hi1 == 0 || hi1 == 3) ? 1 : 0;  // the other diagonal
            const int c2 = 3 - c1;
            LatLonPoint x;
            if (SegmentIntersection(b, a, corner[c1], corner[c2], x) && blocks(x)) return true;
        }
        LatLonPoint x;
        int dLat = 0, dLon = 0;
        auto tryEdge = [&](bool lonEdge) {
            if (lonEdge) {
                const std::int32_t edge = east ? e : w;
                if (SegmentIntersection(b, a, LatLonPoint(n, edge), LatLonPoint(s, edge), x)) dLon = east ? 1 : -1;
            } else {
                const std::int32_t edge = north ? n : s;
                if (SegmentIntersection(b, a, LatLonPoint(edge, w), LatLonPoint(edge, e), x)) dLat = north ? 1 : -1;
            }
            return x.IsValid();
        };
        // The edge across the longer axis is tried first, and the second only if that one is
        // missed. So one step changes either the row or the column, and a line through a corner
        // takes two steps.
        if (!tryEdge(alongLongitude) && !tryEdge(!alongLongitude)) return false;  // A's cell reached
        if (blocks(x)) return true;
        south += dLat;
        west += dLon;
    }
    return false;
}

// Heights become whole tens of metres, truncated, so 25 m counts as 2. The terrain walk comes
// first, then for low ends a walk along the coast crossings. An unloaded map blocks nothing, but
// the output height is set even then.
bool Map::TerrainLineOfSight(const LatLonPoint& target, double& outHeight, const LatLonPoint& observer,
                             double observerHeight_m, double targetHeight_m) const {
    const auto h1 = static_cast<std::int32_t>(observerHeight_m / 10);
    const auto h2 = static_cast<std::int32_t>(targetHeight_m / 10);
    const std::int32_t high = std::max(h1, h2), low = std::min(h1, h2);
    outHeight = high;
    if (!IsLoaded()) return true;
    LatLonPoint a(target);
    Poly::UnwrapLongitude(observer, a);  // a pair across 180 degrees is walked the short way
    const std::int64_t dLon = std::llabs(std::int64_t{a.longitude} - observer.longitude);
    const std::int64_t dLat = std::llabs(std::int64_t{a.latitude} - observer.latitude);
    const bool alongLongitude = dLon > dLat;
    const std::int64_t d = std::max(dLon, dLat);
    const double slope = d > 0 ? static_cast<double>(h2 - h1) / static_cast<double>(d) : 0.0;
    if (TerrainWalkBlocked(a, observer, h1, low, high, alongLongitude, slope)) return false;
    // Both ends at 10 m or more skip the coastal phase.
    if (low > 0) return true;
    // Coastal phase: every coast crossing between the ends is tested too.
    RangeBearing total;
    NavMath::RangeAndBearing(observer, target, total);
    // Caps the walk should it stop advancing: a range of 40900 allows 2 * 100 + 64 = 264 rounds.
    const std::int64_t limit = 2 * (std::int64_t{total.range} / kCoastStep) + 64;
    LatLonPoint c(observer);
    for (std::int64_t i = 0; i < limit; ++i) {
        LatLonPoint x;
        if (!FindCrossing(c, KindBit(MapKind::Coast), false, x, target)) break;
        if (TerrainBlocksSight(x, observer, h1, low, high, alongLongitude, slope)) return false;
        if (x == target) break;
        // The search gave back its own starting point, so the walk moves one step toward the
        // target; otherwise the next round would find the same crossing. Within one step of the
        // target it is finished.
        if (x == c) {
            RangeBearing rb;
            NavMath::RangeAndBearing(c, target, rb);
            if (rb.range <= kCoastStep) break;
            NavMath::FlatPointAtRangeBearing(kCoastStep, x, c, rb.bearing);
        }
        c = x;
    }
    return true;
}
