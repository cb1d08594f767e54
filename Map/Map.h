#pragma once
// The scenario map: the part of the world a scenario covers (its lat/lon boundary), its projection
// onto the map plane, the coast, country and ice outlines of the 1-degree tiles it needs and the
// half-degree terrain grid. Filled from the map section of a scenario or saved game by Create_Map,
// written back by Write, read-only in between: the land, ice, elevation, crossing and line-of-sight
// queries only read it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Map/MapProjection.h"
#include "Map/MapTile.h"
#include "Map/MapTypes.h"
#include "Map/TerrainGrid.h"
#include "Math/LatLonPoint.h"
#include "Math/Q7Rect.h"
#include "Math/XYRect.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"

class Map {
public:
    enum class ProjectionId : std::int32_t { MillerCylindrical = 1, Cassini = 2 };
    static constexpr std::size_t kMaxFileNameLength = 8;  ///< base names of the tile files, without NUL

    /// An empty map: zero boundaries, no projection, no tiles, no grid.
    Map() = default;
    /// Projection id 1 Miller cylindrical, 2 Cassini, anything else none; both built from `origin`.
    Map(const Q7Rect& boundary, std::int32_t projectionId, const LatLonPoint& origin);
    ~Map();
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    static std::unique_ptr<MapProjection> CreateProjection(std::int32_t projectionId, const LatLonPoint& origin);

    const Q7Rect& Boundary() const { return boundary_; }
    void SetBoundary(const Q7Rect& boundary) { boundary_ = boundary; }
    /// Map-plane boundary (smallest x, largest y)-(largest x, smallest y), widened by the tiles.
    const XYRect& XYBoundary() const { return xyBoundary_; }
    /// Null when the map has no projection.
    const MapProjection* Projection() const { return projection_.get(); }
    void SetProjection(std::unique_ptr<MapProjection> projection) { projection_ = std::move(projection); }
    std::uint8_t ProjectionIdValue() const { return projectionId_; }
    const LatLonPoint& Origin() const { return origin_; }
    const std::vector<MapTile>& Tiles() const { return tiles_; }
    /// Null until a map section has been read.
    const TerrainGrid* Grid() const { return grid_.get(); }
    const std::string& CoastFileName() const { return fileNames_[0]; }
    const std::string& CountryFileName() const { return fileNames_[1]; }
    const std::string& IceFileName() const { return fileNames_[2]; }
    /// The boundary is set: neither invalid nor all zero (a failed Create_Map leaves it all zero).
    bool HasBoundary() const;
    /// True after a successful Create_Map: projection and grid exist and the boundary is set.
    bool IsLoaded() const;

    /// Reads the map section and loads the tiles from the tile files in `mapDir` (joined to the base
    /// names as written, so it ends with its separator). On any failure the error is reported, the map
    /// is left empty with zero boundaries, and the result is false.
    friend bool Create_Map(Map& map, ByteReader& r, const std::string& mapDir);
    /// Writes the map section: tiles without outlines are left out. False, nothing written, without a
    /// loaded map.
    bool Write(ByteWriter& w) const;

    // Drawing on the map window being drawn (nothing without one).
    /// Map drawing flags: the outline kinds (1 coast, 2 country, 4 ice) and the terrain grid's point
    /// layers (8 elevation, 0x10 depth, 0x40 ice pack).
    void Draw(std::uint32_t flags, const XYRect& view) const { Draw(flags, view, view); }
    /// The same for a part `view` of a window showing `whole` (MapTile::Draw).
    void Draw(std::uint32_t flags, const XYRect& view, const XYRect& whole) const;
    /// Latitude/longitude lines every `increment` whole degrees over the view; nothing for 0.
    void DrawGraticule(std::uint8_t increment, const XYRect& view) const;
    /// The lines over a lat/lon box (north-west corner first).
    void DrawGraticuleLines(std::uint8_t increment, const Q7Rect& box) const;
    /// Tile detail level for world units per pixel: 1 (closest) to 5.
    static std::uint8_t DetailLevel(std::int32_t unitsPerPixel);

    // Point queries.
    /// Within the geographic boundary, date-line aware through the projection; false for an empty map.
    bool Contains(const LatLonPoint& p) const;
    /// Map-plane point of a position; (0, 0) without a projection.
    void ToMapXY(const LatLonPoint& p, XYPoint& out) const;
    /// The geographic box seen through a map rectangle; unchanged without a projection.
    void GetVisibleLatLonRect(const XYRect& view, Q7Rect& out) const;
    bool IsLand(const LatLonPoint& p) const { return IsInKind(KindBit(MapKind::Coast), p); }
    bool IsIce(const LatLonPoint& p) const { return IsInKind(KindBit(MapKind::Ice), p); }
    /// Land (mask 1) or ice (mask 4) at a position, by the votes of the tile's reference points.
    bool IsInKind(std::uint8_t kind, const LatLonPoint& p) const;
    /// Elevation in tens of metres: never negative on land, always negative on water, 0 outside the map.
    float GetElevation(const LatLonPoint& p) const;

    // Segment queries (kind: 1 coast, 4 ice, 5 both).
    /// The first (stopAtFirst) or nearest crossing of P-Q with the outlines; without one and with Q
    /// outside the map, the point where the leg leaves the map. True when `out` is valid.
    bool FindCrossing(const LatLonPoint& p, std::uint8_t kind, bool stopAtFirst, LatLonPoint& out, LatLonPoint q) const;
    /// The outline crossed nearest P (handle: tile index << 16 | polygon code) and the crossing; -1 when
    /// none (then `out` is the exit through the boundary when Q lies outside the map, else invalid).
    MapPolyHandle FindNearestObstacle(const LatLonPoint& p, std::uint8_t kind, LatLonPoint q, LatLonPoint& out) const;
    /// The navigator's name for FindNearestObstacle.
    MapPolyHandle FindCrossingPolygon(LatLonPoint& out, const LatLonPoint& from, std::uint8_t kind,
                                      const LatLonPoint& to) const {
        return FindNearestObstacle(from, kind, to, out);
    }
    /// The outline a handle names, or null.
    const Map_Poly* GetPolyByHandle(MapPolyHandle handle) const;
    /// Where the leg from P towards Q leaves the boundary; P when it does not. True when `out` is valid.
    bool BoundaryCrossing(const LatLonPoint& q, LatLonPoint& out, const LatLonPoint& p) const;
    /// Outline crossings of P-Q over all tiles (country borders never count).
    std::uint16_t CountCrossingsAlong(std::uint8_t kind, const LatLonPoint& p, const LatLonPoint& q) const;
    /// Both inside the map and at most one coast crossing between them.
    bool CoastLineOfSight(const LatLonPoint& a, const LatLonPoint& b) const;
    /// Both inside the map and no coast or ice crossing between them.
    bool SeaLineOfSight(const LatLonPoint& a, const LatLonPoint& b) const;
    /// Whether the observer at B (height in metres) sees the target at A over the terrain grid and the
    /// coast; `outHeight` is the higher end's height in tens of metres.
    bool TerrainLineOfSight(const LatLonPoint& target, double& outHeight, const LatLonPoint& observer,
                            double observerHeight_m, double targetHeight_m) const;
    /// Whether the ground at X rises into the sight line from B (heights in tens of metres).
    bool TerrainBlocksSight(const LatLonPoint& x, const LatLonPoint& observer, std::int32_t observerHeight,
                            std::int32_t lowEnd, std::int32_t highEnd, bool alongLongitude, double slope) const;

private:
    void Reset();
    void ResetBoundaries();
    /// Index of the first tile (north, west) with outlines of a kind of the mask, or -1.
    int FindTile(std::int16_t north, std::int16_t west, std::uint8_t mask) const;
    bool TerrainWalkBlocked(const LatLonPoint& a, const LatLonPoint& b, std::int32_t h1, std::int32_t low,
                            std::int32_t high, bool alongLongitude, double slope) const;

    std::vector<MapTile> tiles_;
    /// Per tile-file slot the first tile of that id, or -1; -2 where the list names the id twice (then
    /// the list is searched in order). Built with the tiles; not saved.
    std::vector<std::int32_t> tileIndex_;
    std::unique_ptr<TerrainGrid> grid_;
    std::unique_ptr<MapProjection> projection_;
    std::uint8_t projectionId_ = 0;
    Q7Rect boundary_{0, 0, 0, 0};        ///< (north, west)-(south, east); east < west across 180 degrees
    XYRect xyBoundary_;
    LatLonPoint origin_{0, 0};
    Datatype<std::uint16_t> tileCount_;
    std::string fileNames_[3];  ///< coast, country, ice base names (at most 8 characters)
};

bool Create_Map(Map& map, ByteReader& r, const std::string& mapDir);

/// The current session's map, or null (no session, or no map loaded).
Map* CurrentMap();
