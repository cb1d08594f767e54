/*
 * Loads one tile's outlines from three files and answers crossing questions about them. Load fills
 * the coast, country and ice lists through BuildMapPolyList, then sets the tile's two boxes and
 * projects the points. The crossing methods first move the segment to the tile's side of the
 * 180-degree meridian if asked, then search the coast list and the ice list; country outlines take
 * no part. Load must have succeeded before a tile is queried.
 */
#include "Map/MapTile.h"

#include <climits>

#include "Map/MapProjection.h"
#include "Map/TileFile.h"
#include "Math/FixedPoint.h"
#include "common/ByteReader.h"

using namespace fixedpoint;

namespace {
// Smallest record: id (2 x s16) and a polygon count.
constexpr std::size_t kRecordHeaderBytes = 6;
}  // namespace

// Follows the file's offset table to the record, checks the record's id, then reads its polygons.
// `out` is filled only after the last polygon has been read, so it stays null on failure and for a
// count of 0.
std::int16_t MapTile::BuildMapPolyList(const TileFile& file, std::int16_t north, std::int16_t west,
                                       std::unique_ptr<Map_Poly[]>& out, std::string& error) {
    out.reset();
    const std::string_view bytes = file.Bytes();
    const std::string where = "tile (" + std::to_string(north) + ", " + std::to_string(west) + ")";
    if (!tilefile::ValidTileId(north, west)) {
        error = where + ": no such tile";
        return -1;
    }
    const std::size_t entry = std::size_t{tilefile::EntryIndex(north, west)} * 4;
    if (bytes.size() < entry + 4) {
        error = where + ": the offset table is cut short";
        return -1;
    }
    ByteReader table(bytes.substr(entry, 4));
    const std::uint32_t offset = table.u32();
    // The first test keeps the unsigned subtraction in the second from wrapping round when the
    // offset lies past the end.
    if (offset > bytes.size() || bytes.size() - offset < kRecordHeaderBytes) {
        error = where + ": record offset " + std::to_string(offset) + " is outside the file";
        return -1;
    }
    ByteReader r(bytes.substr(offset));
    const std::int16_t lat = r.i16();
    const std::int16_t lon = r.i16();
    // Each coordinate may match by itself or hold the wildcard, so one record can serve several
    // tiles.
    if (!((lat == north || lat == tilefile::kAnyTile) && (lon == west || lon == tilefile::kAnyTile))) {
        error = "MapTile::BuildMapPolyList:  Bad Tile ID.  Read (" + std::to_string(lat) + ", " + std::to_string(lon) +
                ").  should be (" + std::to_string(north) + ", " + std::to_string(west) + ").\n";
        return -1;
    }
    const std::uint16_t count = r.u16();
    // Each polygon needs at least its u16 point count; a negative s16 count would read as failure.
    if (count > SHRT_MAX || !r.CheckCount(count, 2, "polygons")) {
        error = where + ": polygon count " + std::to_string(count) + " exceeds the record";
        return -1;
    }
    if (count == 0) return 0;
    auto polys = std::make_unique<Map_Poly[]>(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint16_t n = r.u16();
        if (!r.ok() || !polys[i].ReadTilePoints(n, r)) {
            error = where + ": polygon " + std::to_string(i) + " of " + std::to_string(count) + " is cut short";
            return -1;
        }
    }
    out = std::move(polys);
    return static_cast<std::int16_t>(count);
}

// A failure returns with the lists read so far still in place and a count of -1, so the tile is
// not usable after false.
bool MapTile::Load(std::int16_t north, std::int16_t west, const TileFile& coast, const TileFile& country,
                   const TileFile& ice, const MapProjection* projection, const Map* owner, std::string& error) {
    north_.SetRaw(north);
    west_.SetRaw(west);
    const TileFile* files[3] = {&coast, &country, &ice};
    static const char* const kFileKinds[3] = {"coastline file", "country file", "ice file"};
    for (int k = 0; k < 3; ++k) {
        counts_[k] = BuildMapPolyList(*files[k], north, west, lists_[k], error);
        if (counts_[k] < 0) {
            error = std::string(kFileKinds[k]) + ": " + error;
            return false;
        }
    }
    for (std::int16_t i = 0; i < counts_[2]; ++i) lists_[2][i].SetIce(true);
    const std::int32_t n = north * kDegree, w = west * kDegree;
    geoBox_ = Q7Rect(n, w, n - kDegree, w + kDegree);
    // Starts inside out, so the first corner sets all four sides. All four corners are projected
    // because a tile need not stay upright on the map plane. Without a projection each corner
    // counts as (0, 0).
    XYRect box(INT_MAX, INT_MIN, INT_MIN, INT_MAX);
    const LatLonPoint corners[4] = {{n, w}, {n - kDegree, w}, {n, w + kDegree}, {n - kDegree, w + kDegree}};
    for (const LatLonPoint& c : corners) {
        XYPoint xy(0, 0);
        if (projection) projection->LatLon_to_XY(c, xy);
        box.corner1.x = std::min<std::int32_t>(box.corner1.x, xy.x);
        box.corner1.y = std::max<std::int32_t>(box.corner1.y, xy.y);
        box.corner2.x = std::max<std::int32_t>(box.corner2.x, xy.x);
        box.corner2.y = std::min<std::int32_t>(box.corner2.y, xy.y);
    }
    mapBox_ = box;
    for (int k = 0; k < 3; ++k)
        for (std::int16_t i = 0; i < counts_[k]; ++i) {
            lists_[k][i].SetOwner(owner);
            lists_[k][i].ProjectPoints(projection);
        }
    return true;
}

// A null list stands for a count of 0, since BuildMapPolyList allocates nothing for an empty
// record.
bool MapTile::HasKinds(std::uint8_t mask) const {
    return ((mask & KindBit(MapKind::Coast)) && lists_[0]) || ((mask & KindBit(MapKind::Country)) && lists_[1]) ||
           ((mask & KindBit(MapKind::Ice)) && lists_[2]);
}

void MapTile::Unwrap(LatLonPoint& p, LatLonPoint& q) const {
    auto move = [&](LatLonPoint& x) {
        if (west_ < 0 && x.longitude > 0) x.longitude = Shifted(x.longitude, -kDeg360);
        else if (west_ >= 0 && x.longitude < 0) x.longitude = Shifted(x.longitude, kDeg360);
    };
    move(p);
    move(q);
}

namespace {
// When not stopping at the first hit, each hit becomes the new end of the segment, so later
// polygons can only replace it with a crossing no farther from p. With stopAtFirst the result is
// the first hit in list order, which need not be the nearest.
bool FindListCrossing(const Map_Poly* polys, std::int16_t count, const LatLonPoint& p, bool stopAtFirst, LatLonPoint q,
                      LatLonPoint& out) {
    out.SetInvalid();
    for (std::int16_t i = 0; polys && i < count; ++i) {
        LatLonPoint x;
        if (!Poly::IntersectSegment(polys[i], stopAtFirst, p, q, x)) continue;
        out = x;
        if (stopAtFirst) break;
        q = x;
    }
    return out.IsValid();
}
}  // namespace

bool MapTile::FindCrossing(std::uint8_t kind, bool wrap, bool stopAtFirst, LatLonPoint& out, LatLonPoint p,
                           LatLonPoint q) const {
    out.SetInvalid();
    if (wrap) Unwrap(p, q);
    // Tested after unwrapping, because the tile's box keeps its own longitudes. A leg that misses
    // the box skips the polygon search.
    if (!Q7Rect::SegmentCrosses(p, geoBox_, q)) return false;
    if (kind & KindBit(MapKind::Coast)) {
        // Cutting the leg at the coast hit means the ice search below can only find something at
        // least as near to p.
        if (FindListCrossing(lists_[0].get(), counts_[0], p, stopAtFirst, q, out)) q = out;
    }
    if ((kind & KindBit(MapKind::Ice)) && !(stopAtFirst && out.IsValid())) {
        // Needs its own variable: FindListCrossing invalidates its output first and would wipe out
        // the coast hit.
        LatLonPoint found;
        if (FindListCrossing(lists_[2].get(), counts_[2], p, stopAtFirst, q, found)) out = found;
    }
    if (out.IsValid() && wrap) Poly::WrapLongitude(out);
    return out.IsValid();
}

// Shortens the leg at each hit as FindCrossing does, but also keeps the code of the polygon hit
// last, which is the nearest one.
std::uint16_t MapTile::FindNearestCrossing(std::uint8_t kind, bool wrap, LatLonPoint& out, LatLonPoint p,
                                           LatLonPoint q) const {
    out.SetInvalid();
    if (wrap) Unwrap(p, q);
    if (!Q7Rect::SegmentCrosses(p, geoBox_, q)) return kNoPolyCode;
    std::uint16_t code = kNoPolyCode;
    auto scan = [&](int slot, std::uint16_t (*codeOf)(std::uint32_t)) {
        for (std::int16_t j = 0; j < counts_[slot]; ++j) {
            LatLonPoint x;
            if (!Poly::IntersectSegment(lists_[slot][j], false, p, q, x)) continue;
            out = x;
            q = x;
            code = codeOf(static_cast<std::uint32_t>(j));
        }
    };
    if (kind & KindBit(MapKind::Coast)) scan(0, CoastPolyCode);
    if (kind & KindBit(MapKind::Ice)) scan(2, IcePolyCode);
    if (out.IsValid() && wrap) Poly::WrapLongitude(out);
    return code;
}

// The low two bits select the list and the rest is the index: 14 is 3 * 4 + 2, ice polygon 3. The
// no-polygon code 65535 has low bits 3 and gives null.
const Map_Poly* MapTile::GetPolyByHandle(std::uint16_t code) const {
    const std::uint32_t index = code / 4u;
    // The clamp matters after a failed load, when a count of -1 would turn into a huge unsigned
    // limit.
    if ((code & 3u) == 1 && index < static_cast<std::uint32_t>(std::max<std::int16_t>(counts_[0], 0)))
        return &lists_[0][index];
    if ((code & 3u) == 2 && index < static_cast<std::uint32_t>(std::max<std::int16_t>(counts_[2], 0)))
        return &lists_[2][index];
    return nullptr;
}

// Map::IsInKind uses only whether the sum is even or odd, which survives the cut to 16 bits.
std::uint16_t MapTile::CountCrossings(std::uint8_t kind, LatLonPoint p, LatLonPoint q, bool wrap) const {
    if (wrap) Unwrap(p, q);
    std::uint16_t total = 0;
    if (kind & KindBit(MapKind::Coast)) total = Map_Poly::CountListCrossings(lists_[0].get(), counts_[0], p, q);
    if (kind & KindBit(MapKind::Ice))
        total = static_cast<std::uint16_t>(total + Map_Poly::CountListCrossings(lists_[2].get(), counts_[2], p, q));
    return total;
}

// True on the first call only. The flag is mutable so that const queries can set it.
bool MapTile::TakeNoVoteReport() const {
    const bool first = !noVoteReported_;
    noVoteReported_ = true;
    return first;
}
