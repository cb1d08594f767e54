// Drawing the map model on the map window being drawn: tile outlines at the zoom's detail level, the
// terrain grid's point layers and the latitude/longitude lines.
#include <algorithm>

#include "Map/MainMapPen.h"
#include "Map/Map.h"
#include "Math/Angle.h"

using fixedpoint::kDegree;

void DrawPolyList(const Map_Poly* polys, std::int32_t count, std::int32_t kind, const XYRect& view) {
    if (!polys || count <= 0) return;
    for (std::int32_t i = 0; i < count; ++i) polys[i].DrawInView(view, kind);
}

// Corner1 is the upper left and corner2 the lower right, with y growing upwards, which is why the
// y tests run the other way from the x ones. A tile wholly inside `whole` is drawn polygon by
// polygon at the detail level; one that sticks out goes through DrawInView with the view instead.
void MapTile::Draw(std::uint8_t level, std::uint32_t flags, const XYRect& view, const XYRect& whole) const {
    const bool inside = mapBox_.corner1.x >= whole.corner1.x && mapBox_.corner2.x <= whole.corner2.x &&
                        mapBox_.corner1.y <= whole.corner1.y && mapBox_.corner2.y >= whole.corner2.y;
    const bool overlaps = view.corner1.x <= mapBox_.corner2.x && view.corner2.x >= mapBox_.corner1.x &&
                          view.corner1.y >= mapBox_.corner2.y && view.corner2.y <= mapBox_.corner1.y;
    if (!overlaps) return;
    for (MapKind kind : {MapKind::Coast, MapKind::Country, MapKind::Ice}) {
        if (!(flags & KindBit(kind))) continue;
        const Map_Poly* polys = Polys(kind);
        const std::int16_t count = Count(kind);
        if (inside) {
            for (std::int16_t i = 0; polys && i < count; ++i) polys[i].DrawAtLevel(level, KindBit(kind));
        } else {
            DrawPolyList(polys, count, KindBit(kind), view);
        }
    }
}

// The argument is world units per pixel, so a higher level belongs to a view zoomed further out:
// 6999 gives 1, 7000 gives 2, and 22000 or more gives 5.
std::uint8_t Map::DetailLevel(std::int32_t u) {
    if (u < 7000) return 1;
    if (u < 10000) return 2;
    if (u < 14000) return 3;
    if (u < 22000) return 4;
    return 5;
}

void Map::Draw(std::uint32_t flags, const XYRect& view, const XYRect& whole) const {
    IMainMapPen* pen = MainMapPen();
    if (!pen) return;
    // 0x58 is 0x8, 0x10 and 0x40 together, so the visible rectangle is worked out when at least
    // one grid layer is wanted. The points are drawn before the tiles, so the outlines lie over
    // them.
    if ((flags & 0x58) && grid_) {
        Q7Rect box = boundary_;
        GetVisibleLatLonRect(view, box);
        if (flags & 0x8) grid_->DrawElevationPoints(box);
        if (flags & 0x10) grid_->DrawDepthPoints(box);
        if (flags & 0x40) grid_->DrawIcePackPoints(box);
    }
    if (tiles_.empty()) return;
    const std::uint8_t level = DetailLevel(pen->WorldUnitsPerPixel());
    for (const MapTile& tile : tiles_) tile.Draw(level, flags, view, whole);
}

void Map::DrawGraticule(std::uint8_t increment, const XYRect& view) const {
    if (increment == 0 || !projection_) return;
    Q7Rect box = boundary_;
    GetVisibleLatLonRect(view, box);
    DrawGraticuleLines(increment, box);
}

namespace {
// Towards zero to whole degrees, then to a multiple of k degrees.
std::int64_t TruncateTo(std::int64_t angle, std::int64_t k) { return angle / kDegree / k * k * kDegree; }
}  // namespace

void Map::DrawGraticuleLines(std::uint8_t increment, const Q7Rect& box) const {
    if (increment == 0 || !projection_ || !MainMapPen()) return;
    const std::int64_t k = increment;
    const std::int64_t d = k * kDegree;
    const std::int64_t N = box.corner1.latitude, S = box.corner2.latitude;
    const std::int64_t mapNorth = boundary_.corner1.latitude, mapSouth = boundary_.corner2.latitude;
    const std::int64_t top = N < mapNorth ? std::min(N + d, mapNorth) : N;
    const std::int64_t bottom = S > mapSouth ? std::max(S - d, mapSouth) : S;

    std::int64_t west = TruncateTo(NormalizeLongitude(box.corner1.longitude), k);
    std::int64_t east = TruncateTo(NormalizeLongitude(box.corner2.longitude), k);
    const std::int64_t mapWest = NormalizeLongitude(boundary_.corner1.longitude);
    std::int64_t mapEast = NormalizeLongitude(boundary_.corner2.longitude);
    // Across 180 degrees the east side is counted on past the west one, or no meridian would be drawn.
    if (east < west) east += 360 * std::int64_t{kDegree};
    if (mapEast < mapWest) mapEast += 360 * std::int64_t{kDegree};
    // Truncation goes towards zero and can land inside the view: with k = 10 a west edge at -75
    // degrees becomes -70. One more step out, to -80, covers the gap, but never beyond the map's
    // own edge.
    if (mapWest < west) west = std::max(west - d, mapWest);
    if (east < mapEast) east = std::min(east + d, mapEast);

    for (std::int64_t L = west; L <= east; L += d) {
        // L can run past 180 degrees when the view crosses it, so each meridian is brought back
        // into range before it becomes a point.
        const std::int32_t lon = NormalizeLongitude(L);
        projection_->DrawMeridian(LatLonPoint(std::int32_t(top), lon), LatLonPoint(std::int32_t(bottom), lon));
    }
    const std::int32_t wLon = std::int32_t(std::int64_t{box.corner1.longitude} / kDegree * kDegree);
    const std::int32_t eLon = std::int32_t(std::int64_t{box.corner2.longitude} / kDegree * kDegree);
    // Both ends are multiples of k: with k = 10, a top of 47 and a bottom of 12 degrees give
    // parallels at 40, 30, 20 and 10.
    for (std::int64_t lat = TruncateTo(top, k); lat >= TruncateTo(bottom, k); lat -= d)
        projection_->DrawParallel(LatLonPoint(std::int32_t(lat), wLon), LatLonPoint(std::int32_t(lat), eLon));
}
