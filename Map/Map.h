#pragma once
// The scenario map as the core library sees it: its geographic boundary and its projection. The map
// window and tile data build on this.
#include <cstdint>
#include <memory>

#include "Map/MapProjection.h"
#include "Math/LatLonPoint.h"
#include "Math/Q7Rect.h"
#include "Math/XYRect.h"

class Map {
public:
    enum class ProjectionId : std::int32_t { MillerCylindrical = 1, Cassini = 2 };

    Map() = default;
    /// Projection id 1 Miller cylindrical, 2 Cassini, anything else none; both built from `origin`.
    Map(const Q7Rect& boundary, std::int32_t projectionId, const LatLonPoint& origin);

    static std::unique_ptr<MapProjection> CreateProjection(std::int32_t projectionId, const LatLonPoint& origin);

    const Q7Rect& Boundary() const { return boundary_; }
    void SetBoundary(const Q7Rect& boundary) { boundary_ = boundary; }
    /// Null when the map has no projection.
    const MapProjection* Projection() const { return projection_.get(); }
    void SetProjection(std::unique_ptr<MapProjection> projection) { projection_ = std::move(projection); }

    /// Within the geographic boundary, date-line aware through the projection.
    bool Contains(const LatLonPoint& p) const;
    /// The geographic box seen through a map rectangle; unchanged without a projection.
    void GetVisibleLatLonRect(const XYRect& view, Q7Rect& out) const;

private:
    Q7Rect boundary_;
    std::unique_ptr<MapProjection> projection_;
};

/// The current session's map, or null (no session, or no map loaded).
Map* CurrentMap();
