/*
 * Turns the map section of a scenario into a ready map and answers basic questions about its
 * extent. Loading consumes the byte stream strictly in order: file names, boundaries, projection,
 * origin and selector, then the tile list and last the terrain grid, with the tile files read in
 * between. The projection is made before the tiles because they are loaded with it. The tile index
 * shortens lookups by tile id, and writing gathers the section's fields back from the members. A
 * boundary of all zeros marks an empty map, both for queries and after a failed load.
 */
#include "Map/Map.h"

#include <algorithm>

#include "Arena/CurrentSession.h"
#include "Map/Cassini.h"
#include "Map/MapSection.h"
#include "Map/Miller_Cylindrical.h"
#include "Map/TileFile.h"
#include "common/DiagnosticHandlers.h"
#include "common/ResourceLoader.h"
#include "platform/Paths.h"

// Makes no tiles or grid, so IsLoaded() stays false, yet ToMapXY already works when the id names a
// projection.
Map::Map(const Q7Rect& boundary, std::int32_t projectionId, const LatLonPoint& origin)
    : projection_(CreateProjection(projectionId, origin)),
      projectionId_(static_cast<std::uint8_t>(projectionId)),
      boundary_(boundary),
      origin_(origin) {}

Map::~Map() = default;

std::unique_ptr<MapProjection> Map::CreateProjection(std::int32_t projectionId, const LatLonPoint& origin) {
    switch (static_cast<ProjectionId>(projectionId)) {
        case ProjectionId::MillerCylindrical:
            return std::make_unique<Miller_Cylindrical>(origin);
        case ProjectionId::Cassini:
            return std::make_unique<Cassini>(origin);
    }
    // An unknown id is not reported here; Create_Map turns the null into a failure.
    return nullptr;
}

Map* CurrentMap() {
    Session* s = CurrentSession();
    return s ? s->map.get() : nullptr;
}

bool Map::HasBoundary() const { return boundary_.IsValid() && !(boundary_ == Q7Rect(0, 0, 0, 0)); }

bool Map::IsLoaded() const { return projection_ && grid_ && HasBoundary(); }

bool Map::Contains(const LatLonPoint& p) const {
    if (!HasBoundary()) return false;  // no map loaded
    return projection_ ? projection_->RectContains(boundary_, p) : boundary_.Contains(p);
}

void Map::ToMapXY(const LatLonPoint& p, XYPoint& out) const {
    if (projection_) projection_->LatLon_to_XY(p, out);
    else out = XYPoint(0, 0);
}

void Map::GetVisibleLatLonRect(const XYRect& view, Q7Rect& out) const {
    if (projection_) out = projection_->VisibleLatLonRect(view, boundary_);
}

void Map::ResetBoundaries() {
    boundary_ = Q7Rect(0, 0, 0, 0);
    xyBoundary_ = XYRect();
}

// Returns every member to its empty state; Create_Map uses it both before reading and after a
// failure.
void Map::Reset() {
    ResetBoundaries();
    tiles_.clear();
    tileIndex_.clear();
    grid_.reset();
    projection_.reset();
    projectionId_ = 0;
    origin_ = LatLonPoint(0, 0);
    tileCount_.SetRaw(0);
    for (std::string& name : fileNames_) name.clear();
}

namespace {
// These three tables, fileNames_ and the opened files share one index: 0 coast, 1 country, 2 ice.
constexpr const char* kNameFields[3] = {"coastfile", "countryfile", "icefile"};
constexpr const char* kExtensions[3] = {".cst", ".cty", ".ice"};
constexpr std::uint32_t kOpenFailures[3] = {mapres::kNoCoastFile, mapres::kNoCountryFile, mapres::kNoIceFile};
}  // namespace

bool Create_Map(Map& map, ByteReader& r, const std::string& mapDir) {
    // The previous map is lost even if the new section turns out to be bad.
    map.Reset();
    // Every failure reports once and leaves an empty map, which the rest of the program sees as none.
    auto fail = [&](const std::string& text) {
        ReportError(text);
        map.Reset();
        return false;
    };
    auto failText = [&](const std::string& detail) { return fail("Map:Create_Map: " + detail); };

    for (int k = 0; k < 3; ++k) {
        const std::uint8_t length = r.u8();
        const std::string lengthLine = "\nnamelength = " + std::to_string(length);
        // The length includes the closing NUL, so 1 to 9 are accepted; a zero would leave no last
        // byte to test below.
        if (!r.ok() || length == 0 || length > Map::kMaxFileNameLength + 1)
            return failText(std::string("Invalid Scenfile after ") + kNameFields[k] +
                            " namelength...probably a corrupt Scenario File" + lengthLine);
        const std::string_view bytes = r.bytes(length);
        if (!r.ok() || bytes.back() != '\0')
            return failText(std::string("Invalid Scenfile after ") + kNameFields[k] + ". " + lengthLine);
        // Cuts at the first NUL, not the last: five bytes holding a, b, NUL, x, NUL give the name
        // ab.
        map.fileNames_[k] = std::string(bytes.substr(0, bytes.find('\0')));
    }

    Q7Rect boundary;
    if (!boundary.Read(r)) return failText("Invalid Scenfile after latlonscenarioboundary. \n");
    {
        const std::int64_t n = boundary.corner1.latitude, s = boundary.corner2.latitude;
        const std::int64_t w = boundary.corner1.longitude, e = boundary.corner2.longitude;
        constexpr std::int64_t kLat = 90LL * mapgrid::kDegree, kLon = 180LL * mapgrid::kDegree;
        // West may exceed east, as in a box from 170 to -170 degrees across the date line, but
        // north below south is refused.
        if (n > kLat || s < -kLat || n < s || w < -kLon || w > kLon || e < -kLon || e > kLon)
            return failText("Invalid Scenfile after latlonscenarioboundary. \nthe boundary is no latitude/longitude box");
    }
    XYRect xyBoundary;
    if (!xyBoundary.Read(r)) return failText("Invalid Scenfile after xyscenarioboundary. \n");
    const std::uint8_t projectionId = r.u8();
    if (!r.ok()) return failText("Invalid Scenfile after projectionID. \n");
    LatLonPoint origin;
    if (!origin.Read(r)) return failText("Invalid Scenfile after origin. \n");
    const std::uint16_t selector = r.u16();
    if (!r.ok()) return failText("Invalid Scenfile after icepackID. \n");
    map.boundary_ = boundary;
    map.xyBoundary_ = xyBoundary;
    map.projectionId_ = projectionId;
    map.origin_ = origin;

    // Tile list: the count is checked against the bytes left before anything is allocated.
    const std::uint16_t tileCount = r.u16();
    // An entry is two 16-bit numbers, so 3 tiles need 12 bytes. With the count checked, the loop
    // below does not test the reader after each read.
    if (!r.ok() || !r.CheckCount(tileCount, 4, "map tiles"))
        return fail(ResourceLoader::Load(mapres::kBadTileList) + "\ntile count " + std::to_string(tileCount) +
                    " exceeds the map section");
    std::vector<std::pair<std::int16_t, std::int16_t>> ids(tileCount);
    for (std::uint16_t i = 0; i < tileCount; ++i) {
        ids[i].first = r.i16();
        ids[i].second = r.i16();
        // These ids later become positions in tileIndex_, so a bad one must stop here.
        if (!tilefile::ValidTileId(ids[i].first, ids[i].second))
            return fail(ResourceLoader::Load(mapres::kBadTileList) + "\ntile " + std::to_string(i) + " = (" +
                        std::to_string(ids[i].first) + ", " + std::to_string(ids[i].second) + ") is no 1-degree tile");
    }
    map.tileCount_.SetRaw(tileCount);

    map.projection_ = Map::CreateProjection(projectionId, origin);
    if (!map.projection_) return fail(ResourceLoader::Load(mapres::kNoProjection));

    TileFile files[3];
    for (int k = 0; k < 3; ++k) {
        const std::string path = plat::ToNativePath(mapDir + map.fileNames_[k] + kExtensions[k]);
        if (!files[k].Open(path)) return fail(ResourceLoader::Load(kOpenFailures[k]) + "\n" + path);
    }
    // Sized once, so the tiles are loaded in place and the vector does not reallocate during the
    // loop.
    map.tiles_.resize(tileCount);
    for (std::uint16_t i = 0; i < tileCount; ++i) {
        std::string error;
        // A single tile that fails to load discards the whole map.
        if (!map.tiles_[i].Load(ids[i].first, ids[i].second, files[0], files[1], files[2], map.projection_.get(), &map,
                                error))
            return fail(ResourceLoader::Load(mapres::kNoTiles) + "\n" + error);
    }

    map.tileIndex_.assign(tilefile::kTableEntries, -1);
    for (std::uint16_t i = 0; i < tileCount; ++i) {
        std::int32_t& slot = map.tileIndex_[tilefile::EntryIndex(ids[i].first, ids[i].second)];
        // The first sight of an id stores its list position and a repeat stores -2: an id at
        // positions 0 and 4 takes its slot from -1 to 0 to -2, and a third one leaves it at -2.
        slot = slot == -1 ? i : -2;
    }

    LatLonPoint southEast;
    // The grid is read with the aligned south-east corner, not the raw one, and with the selector
    // taken from the stream before the tile list.
    map.projection_->AlignLongitude(boundary.corner1, boundary.corner2, southEast);
    std::string error;
    map.grid_ = TerrainGrid::Read(r, boundary.corner1, southEast, selector, error);
    if (!map.grid_) return fail(ResourceLoader::Load(mapres::kBadTerrain) + "\n" + error);

    XYRect& xy = map.xyBoundary_;
    for (const MapTile& tile : map.tiles_) {
        const XYRect& b = tile.MapBox();
        // Both corners of the tile's box are compared, so their order does not matter. y falls
        // from corner1 to corner2, hence max for the first and min for the second. A right edge at
        // 500 and a box from x 480 to 620 give 620.
        xy.corner1.x = std::min({xy.corner1.x.Get(), b.corner1.x.Get(), b.corner2.x.Get()});
        xy.corner2.x = std::max({xy.corner2.x.Get(), b.corner1.x.Get(), b.corner2.x.Get()});
        xy.corner1.y = std::max({xy.corner1.y.Get(), b.corner1.y.Get(), b.corner2.y.Get()});
        xy.corner2.y = std::min({xy.corner2.y.Get(), b.corner1.y.Get(), b.corner2.y.Get()});
    }
    return true;
}

bool Map::Write(ByteWriter& w) const {
    // IsLoaded() also guarantees the grid_ that is dereferenced below.
    if (!IsLoaded()) {
        ReportError("Map::Write: no map is loaded");
        return false;
    }
    MapSectionFields s;
    s.coastName = fileNames_[0];
    s.countryName = fileNames_[1];
    s.iceName = fileNames_[2];
    s.boundary = boundary_;
    // This box is already widened by the tiles, including those left out below.
    s.xyBoundary = xyBoundary_;
    s.projectionId = projectionId_;
    s.origin = origin_;
    s.iceSelector = grid_->Selector();
    // Because tiles can be left out, the written list may be shorter than the one that was read.
    for (const MapTile& tile : tiles_)
        if (tile.HasPolygons()) s.tiles.emplace_back(tile.North(), tile.West());
    // Borrowed, not handed over: the field set lives only until this call returns.
    s.grid = grid_.get();
    return WriteMapSection(w, s);
}

int Map::FindTile(std::int16_t north, std::int16_t west, std::uint8_t mask) const {
    // The id is checked before EntryIndex turns it into a table position, and the table is empty
    // when no map is loaded.
    if (!tilefile::ValidTileId(north, west) || tileIndex_.empty()) return -1;
    const std::int32_t slot = tileIndex_[tilefile::EntryIndex(north, west)];
    if (slot == -1) return -1;
    if (slot >= 0) return tiles_[static_cast<std::size_t>(slot)].HasKinds(mask) ? slot : -1;
    // Reached for an id listed more than once. Each entry has to be tried, since the kinds may
    // differ between them: if tiles 0 and 4 share an id and only 4 has ice, mask 4 returns 4.
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const MapTile& t = tiles_[i];
        if (t.North() == north && t.West() == west && t.HasKinds(mask)) return static_cast<int>(i);
    }
    return -1;
}
