#pragma once
// An outline of the map: a coast, country or ice line of a tile, read from a tile file with a detail
// level per point. Unlike a plain polygon it may be an open line that ends at the tile edge, so the
// navigator's steering operations (tangent points, point test, offset points) are replaced to cope.
#include <cstdint>
#include <memory>
#include <vector>

#include "Math/Poly.h"

class Map;
class MapProjection;

class Map_Poly : public Poly {
public:
    static constexpr std::uint16_t kCirclePoints = 73;

    Map_Poly() = default;
    Map_Poly(const LatLonPoint* points, std::uint16_t n);
    /// Circle of `range` (1/4096 nm) around `centre`: 72 steps of 5 degrees on the map, last = first.
    Map_Poly(std::int32_t range, const LatLonPoint& centre);
    Map_Poly(const Map_Poly&) = delete;
    Map_Poly& operator=(const Map_Poly&) = delete;
    ~Map_Poly() override;

    /// Replaces the points (closed as a plain polygon is); drops levels, offsets and hull.
    void SetPoints(const LatLonPoint* points, std::uint16_t n);
    /// n tile-file points (level byte, i32 latitude, i32 longitude); false, polygon untouched, when fewer
    /// than n points are left.
    bool ReadTilePoints(std::uint16_t n, ByteReader& r);
    /// The polygon's stream form (see Poly::Read), the outline's own state following the points read.
    bool ReadPolygon(ByteReader& r);
    /// Map-plane points and box through `projection` ((0, 0) each without one).
    void ProjectPoints(const MapProjection* projection);

    /// Times the segment P-Q crosses the outline: a vertex on P-Q counts once where the outline passes
    /// through it and twice where it only touches.
    std::uint16_t CountCrossings(const LatLonPoint& p, const LatLonPoint& q) const;
    static std::uint16_t CountListCrossings(const Map_Poly* polys, std::int32_t count, const LatLonPoint& p,
                                            const LatLonPoint& q);

    void Draw(const XYRect& visible, std::int32_t colour) override { DrawInView(visible, colour); }
    /// Every point when the outline's box overlaps the view.
    void DrawInView(const XYRect& visible, std::int32_t colour) const;
    /// Draws the points whose level byte is at least `level` (the first point always starts the line).
    void DrawAtLevel(std::uint8_t level, std::int32_t colour) const;

    void TangentPoints(const LatLonPoint& origin, const LatLonPoint& target, LatLonPoint& left, LatLonPoint& right) override;
    bool Contains(const LatLonPoint& point) const override;
    void ComputeOffsetVertex(std::uint16_t index) override;
    /// Convex hull around point 0 (a Graham scan by bearing); only for more than 3 points.
    void BuildHull();

    bool IsClosed() const { return closed_; }
    bool IsIce() const { return ice_; }
    void SetIce(bool ice) { ice_ = ice; }
    /// Level byte of point i; 0 for polygons made from point arrays.
    std::uint8_t Level(std::uint16_t i) const { return i < levels_.size() ? levels_[i] : 0; }
    const Poly* Hull() const { return hull_.get(); }
    /// The map whose boundary and land/ice tests this outline uses; the current session's when unset.
    void SetOwner(const Map* map) { owner_ = map; }

private:
    const Map* OwnerMap() const;
    bool InKind(const LatLonPoint& p) const;
    void Clamp(LatLonPoint& point, const LatLonPoint& from) const;
    /// The point 1024 units beyond vertex `end` coming from vertex `from`, clamped into the map.
    void Extension(LatLonPoint& out, std::uint16_t from, std::uint16_t end) const;
    const LatLonPoint& OffsetOf(std::uint16_t i);

    std::vector<std::uint8_t> levels_;  ///< one per point for tile outlines, else empty
    bool closed_ = false;
    bool ice_ = false;
    LatLonPoint startExtension_;  ///< invalid until first needed
    LatLonPoint endExtension_;
    std::unique_ptr<Poly> hull_;  ///< built on first need
    const Map* owner_ = nullptr;  ///< borrowed: the map holding this outline's tile
};

/// Every outline of the array that overlaps the view, in colour `kind` (nothing for null or count <= 0).
void DrawPolyList(const Map_Poly* polys, std::int32_t count, std::int32_t kind, const XYRect& view);
