#pragma once
// One 1-degree tile of the map: its coast, country and ice outlines read from the three tile files,
// its lat/lon box and its box on the map plane. Tile (N, W) covers latitudes N-1..N, longitudes W..W+1.
#include <cstdint>
#include <memory>
#include <string>

#include "Map/MapTypes.h"
#include "Map/Map_Poly.h"
#include "Math/Q7Rect.h"
#include "Math/XYRect.h"
#include "common/Datatype.h"

class Map;
class MapProjection;
class TileFile;

class MapTile {
public:
    MapTile() = default;
    MapTile(MapTile&&) = default;
    MapTile& operator=(MapTile&&) = default;

    /// Reads the tile's outlines from the three files and projects them; false with `error` set when a
    /// record is missing, belongs to another tile or is cut short.
    bool Load(std::int16_t north, std::int16_t west, const TileFile& coast, const TileFile& country, const TileFile& ice,
              const MapProjection* projection, const Map* owner, std::string& error);
    /// The outlines of tile (north, west) in one file: their count, or -1 with `error` set. Only the
    /// table entry and the record are read; every count is checked against the bytes left.
    static std::int16_t BuildMapPolyList(const TileFile& file, std::int16_t north, std::int16_t west,
                                         std::unique_ptr<Map_Poly[]>& out, std::string& error);

    std::int16_t North() const { return north_; }
    std::int16_t West() const { return west_; }
    const Q7Rect& GeoBox() const { return geoBox_; }
    const XYRect& MapBox() const { return mapBox_; }
    /// Outlines of one kind (Coast, Country or Ice); null when the tile has none.
    const Map_Poly* Polys(MapKind kind) const { return lists_[Slot(kind)].get(); }
    std::int16_t Count(MapKind kind) const { return counts_[Slot(kind)]; }
    /// Whether the tile has outlines of at least one kind of the mask.
    bool HasKinds(std::uint8_t mask) const;
    bool HasPolygons() const { return HasKinds(1 | 2 | 4); }

    /// First (stop) or nearest crossing of P-Q with the coast (mask 1) and ice (mask 4) outlines; `wrap`
    /// moves the leg to this tile's side of the 180-degree meridian.
    bool FindCrossing(std::uint8_t kind, bool wrap, bool stopAtFirst, LatLonPoint& out, LatLonPoint p, LatLonPoint q) const;
    /// Code of the outline crossed nearest P (coast 1 + 4i, ice 2 + 4i) or 65535; `out` the crossing.
    std::uint16_t FindNearestCrossing(std::uint8_t kind, bool wrap, LatLonPoint& out, LatLonPoint p, LatLonPoint q) const;
    const Map_Poly* GetPolyByHandle(std::uint16_t code) const;
    /// Crossings of P-Q with the coast and ice outlines of the mask (Map_Poly::CountCrossings summed);
    /// `wrap` as for FindCrossing.
    std::uint16_t CountCrossings(std::uint8_t kind, LatLonPoint p, LatLonPoint q, bool wrap) const;

    /// Draws the outline kinds of `flags`: a tile wholly inside the view at the detail level, one that
    /// overlaps it with all its points, any other not at all.
    void Draw(std::uint8_t level, std::uint32_t flags, const XYRect& view) const { Draw(level, flags, view, view); }
    /// The same for a part `view` of a window showing `whole`: whether the tile keeps the detail level
    /// is asked of the whole, so a part draws the tile as the whole window does.
    void Draw(std::uint8_t level, std::uint32_t flags, const XYRect& view, const XYRect& whole) const;

    /// Set once the tile has reported that no reference point could vote (so it reports only once).
    bool TakeNoVoteReport() const;

private:
    static int Slot(MapKind kind) { return kind == MapKind::Coast ? 0 : kind == MapKind::Country ? 1 : 2; }
    void Unwrap(LatLonPoint& p, LatLonPoint& q) const;

    Datatype<std::int16_t> north_;
    Datatype<std::int16_t> west_;
    XYRect mapBox_;
    Q7Rect geoBox_;
    std::int16_t counts_[3] = {0, 0, 0};      ///< coast, country, ice
    std::unique_ptr<Map_Poly[]> lists_[3];    ///< same order; null when the count is 0
    mutable bool noVoteReported_ = false;
};
