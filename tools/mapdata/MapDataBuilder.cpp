/*
 * Turns the binned outlines and a relief grid into tile outlines, world grids and map sections.
 * BuildTileFiles cuts each outline at whole degrees and adds the pieces to the coast, ice and
 * country writers. CellAt combines relief with the land and ice state that StateAt derives from
 * the shoreline bins, and both the world grids and the sections take their cells from it.
 * BuildSection lists only tiles the writers already hold, so BuildTileFiles has to run before it.
 * CheckSection loads a finished section again and compares its outlines with its grid.
 */
#include "tools/mapdata/MapDataBuilder.h"

#include <algorithm>
#include <cmath>

#include "Map/Map.h"
#include "Map/MapSection.h"
#include "Map/MapTypes.h"
#include "common/DiagnosticHandlers.h"

namespace mapdata {
namespace {
constexpr std::int32_t kDegree = mapgrid::kDegree;
constexpr std::int32_t kHalfDegree = mapgrid::kHalfDegree;

// Rounds toward minus infinity for positive b, where plain division would round toward zero: -1 by
// 10 gives -1, not 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
std::int32_t Round(double v) { return static_cast<std::int32_t>(std::llround(v)); }
std::int32_t Deg(double d) { return Round(d * kDegree); }

// A run of consecutive points inside one tile, which is named by its north and west edges in whole
// degrees.
struct Piece {
    std::int16_t north = 0, west = 0;
    TileOutline points;
};

// Tile holding the sub-edge p-q (which crosses no whole-degree line).
void TileOf(const GeoPt& p, const GeoPt& q, std::int16_t& north, std::int16_t& west) {
    // The midpoint decides, since an end on a degree line belongs to two tiles. Latitude 45.5
    // gives north 46, and an edge running along 45 also goes to 46. The clamps keep edges along
    // the pole or the 180 degree line in the last tile.
    const double lat = (double(p.lat) + q.lat) / 2, lon = (double(p.lon) + q.lon) / 2;
    north = static_cast<std::int16_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(lat / kDegree)) + 1, -89, 90));
    west = static_cast<std::int16_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(lon / kDegree)), -180, 179));
}

// a, the cut points where a-b crosses whole-degree lines, in order (b itself not included).
void CutEdge(const GeoPt& a, const GeoPt& b, std::vector<GeoPt>& out) {
    // t is the fraction of the way from a to b, used to bring latitude and longitude cuts into one
    // order.
    struct Cut {
        double t;
        GeoPt p;
    };
    std::vector<Cut> cuts;
    auto lines = [&](std::int32_t from, std::int32_t to, bool latitude) {
        const std::int64_t lo = std::min(from, to), hi = std::max(from, to);
        for (std::int64_t k = FloorDiv(lo, kDegree) + 1; k * kDegree < hi; ++k) {
            const double v = double(k * kDegree);
            const double t = (v - from) / (double(to) - from);
            GeoPt p;
            // The coordinate on the degree line is set exactly and only the other one is rounded,
            // so the cut point lies on the edge of both tiles.
            if (latitude) p = GeoPt{static_cast<std::int32_t>(k * kDegree), Round(a.lon + t * (double(b.lon) - a.lon))};
            else p = GeoPt{Round(a.lat + t * (double(b.lat) - a.lat)), static_cast<std::int32_t>(k * kDegree)};
            cuts.push_back({t, p});
        }
    };
    lines(a.lat, b.lat, true);
    lines(a.lon, b.lon, false);
    std::sort(cuts.begin(), cuts.end(), [](const Cut& x, const Cut& y) { return x.t < y.t; });
    out.push_back(a);
    // An edge through a tile corner yields the same point twice, and rounding can put a cut on a
    // or b. Such doubles are dropped here.
    for (const Cut& c : cuts)
        if (!(c.p == out.back()) && !(c.p == b)) out.push_back(c.p);
}

// Distance to the segment, not to the endless line, since t is clamped to 0..1. When a and b
// coincide, as the ends of a closed outline do, it is the distance to that point. Latitude and
// longitude units count alike.
double SegmentDistance(const TilePoint& p, const TilePoint& a, const TilePoint& b) {
    const double ax = a.longitude, ay = a.latitude, bx = b.longitude, by = b.latitude;
    const double px = p.longitude, py = p.latitude;
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}
}  // namespace

// Runs a Douglas-Peucker simplification over the full line once per level from 2 to 5. A point
// ends up with the highest level whose tolerance kept it, and with 1 if none did. Both ends get 5.
void AssignLevels(TileOutline& line) {
    const std::size_t n = line.size();
    if (n == 0) return;
    for (TilePoint& p : line) p.level = 1;
    line.front().level = line.back().level = 5;
    std::vector<char> keep(n);
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    for (std::uint8_t level = 2; level <= 5; ++level) {
        const double tolerance = kLevelTolerance[level - 1];
        std::fill(keep.begin(), keep.end(), 0);
        keep.front() = keep.back() = 1;
        // An explicit stack of index ranges replaces recursion, so a long outline cannot exhaust
        // the call stack.
        stack.assign(1, {0, n - 1});
        while (!stack.empty()) {
            const auto [i, j] = stack.back();
            stack.pop_back();
            if (j <= i + 1) continue;
            // Starting below zero lets the first inner point become the candidate even at distance
            // 0.
            double worst = -1;
            std::size_t at = i;
            for (std::size_t k = i + 1; k < j; ++k) {
                const double d = SegmentDistance(line[k], line[i], line[j]);
                if (d > worst) {
                    worst = d;
                    at = k;
                }
            }
            if (worst <= tolerance) continue;
            // The farthest point stays and splits the range, and each half is then tested against
            // its own shorter chord.
            keep[at] = 1;
            stack.push_back({i, at});
            stack.push_back({at, j});
        }
        // The ends are left out because they already hold level 5.
        for (std::size_t k = 1; k + 1 < n; ++k)
            if (keep[k]) line[k].level = level;
    }
}

// Cuts a line at whole degrees, gathers the sub-edges into one piece per stay in a tile, and
// passes each piece to the writer. A line that leaves a tile and comes back gives that tile two
// pieces.
void AddClipped(TileFileWriter& writer, const std::vector<GeoPt>& line) {
    if (line.size() < 2) return;
    std::vector<Piece> pieces;
    std::vector<GeoPt> sub;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        sub.clear();
        CutEdge(line[i], line[i + 1], sub);
        sub.push_back(line[i + 1]);
        for (std::size_t k = 0; k + 1 < sub.size(); ++k) {
            const GeoPt& p = sub[k];
            const GeoPt& q = sub[k + 1];
            // Repeated points would give edges without length, so they are left out of the pieces.
            if (p == q) continue;
            std::int16_t north = 0, west = 0;
            TileOf(p, q, north, west);
            if (pieces.empty() || pieces.back().north != north || pieces.back().west != west ||
                !(GeoPt{pieces.back().points.back().latitude, pieces.back().points.back().longitude} == p)) {
                // The new piece starts with the point where the last one ended, so both tiles hold
                // the cut point and the outline has no gap.
                pieces.push_back(Piece{north, west, {TilePoint{1, p.lat, p.lon}}});
            }
            pieces.back().points.push_back(TilePoint{1, q.lat, q.lon});
        }
    }
    // A closed outline cut into pieces starts mid-line: join its first and last piece when they share a tile.
    if (line.front() == line.back() && pieces.size() > 1 && pieces.front().north == pieces.back().north &&
        pieces.front().west == pieces.back().west) {
        // The last piece ends where the first begins, so the first piece's opening point is
        // skipped to avoid a double. Pieces A, B, C with A and C in one tile become C+A and B. A
        // loop inside a single tile stays one piece and does not get here.
        TileOutline joined = std::move(pieces.back().points);
        joined.insert(joined.end(), pieces.front().points.begin() + 1, pieces.front().points.end());
        pieces.front().points = std::move(joined);
        pieces.pop_back();
    }
    for (Piece& piece : pieces) {
        if (piece.points.size() < 2 || piece.points.size() > 0xFFFF) continue;
        // Levels are set after cutting and joining, so the ends of each final piece, cut points
        // included, get level 5.
        AssignLevels(piece.points);
        writer.Add(piece.north, piece.west, std::move(piece.points));
    }
}

void MapDataBuilder::BuildTileFiles() {
    for (const BinnedBin& bin : shore_.bins)
        for (const BinnedSegment& seg : bin.segments) {
            // The grounding line, level 6, goes to both the coast and the ice outlines. A level-1
            // piece flagged as ice front goes to the ice outlines alone, so an ice shelf lies
            // between the two lines there.
            const bool grounded = seg.level == 6 || (seg.level >= 1 && seg.level <= 4 && !seg.antarcticIceFront);
            const bool shelfEdge = seg.level == 6 || (seg.level == 1 && seg.antarcticIceFront);
            if (grounded) AddClipped(coast_, seg.points);
            if (shelfEdge) AddClipped(ice_, seg.points);
        }
    for (const BinnedBin& bin : border_.bins)
        for (const BinnedSegment& seg : bin.segments)
            if (seg.level == 1) AddClipped(country_, seg.points);
}

MapDataBuilder::PointState MapDataBuilder::StateAt(std::int32_t lat, std::int32_t lon) const {
    const BinnedBin& bin = shore_.BinAt(lat, lon);
    // Brings the longitude into the bin's frame, where the segment points are. Longitude 180 falls
    // in the bin whose west edge is -180, so x becomes -180.
    std::int64_t x = lon;
    while (x < bin.west) x += 360LL * kDegree;
    while (x > std::int64_t{bin.west} + 10LL * kDegree) x -= 360LL * kDegree;
    // Parity of the level at the point: from the bin's south-west corner up its west side to the point's
    // latitude (taken a hair below it, so the path stays in the bin for points on its north edge), then
    // east to the point.
    auto parity = [&](bool groundedLine) {
        // Odd levels are land and even ones water, so the lowest bit of the corner level is the
        // starting state, and each crossing flips it.
        int crossings = (groundedLine ? bin.cornersGrounded[0] : bin.corners[0]) & 1;
        for (const BinnedSegment& seg : bin.segments) {
            // The grounded set must match the one BuildTileFiles sends to the coast outlines, or
            // the grid and the tiles would disagree.
            const bool counted = groundedLine ? (seg.level == 6 || (seg.level >= 1 && seg.level <= 4 && !seg.antarcticIceFront))
                                              : (seg.level >= 1 && seg.level <= 4);
            if (!counted || seg.minLat >= lat) continue;  // wholly at or north of the path
            // Segments are cut at the bin's edge, so an end on the west side below the point is
            // where an outline crosses the path's northward leg.
            for (const GeoPt* end : {&seg.points.front(), &seg.points.back()})
                if (end->lon == bin.west && end->lat < lat) ++crossings;
            if (seg.maxLat < lat) continue;  // wholly south of the eastward leg
            for (std::size_t i = 0; i + 1 < seg.points.size(); ++i) {
                const GeoPt& a = seg.points[i];
                const GeoPt& b = seg.points[i + 1];
                // A vertex exactly at lat counts as north. A line passing through it is then
                // counted once, one touching it from below twice and one from above not at all, so
                // the parity holds. Level edges are skipped, so the division below has no zero
                // divisor.
                if ((a.lat >= lat) == (b.lat >= lat)) continue;
                const double cross = a.lon + (double(lat) - a.lat) * (double(b.lon) - a.lon) / (double(b.lat) - a.lat);
                if (cross < double(x)) ++crossings;
            }
        }
        return (crossings & 1) != 0;
    };
    PointState s;
    s.land = parity(true);
    // Land by the ice front but not by the grounding line is floating ice; the two parities differ
    // there.
    s.ice = parity(false) != s.land;
    return s;
}

// Packs relief in tens above three low bits, of which bit 0 is ice: relief 1234 on land gives 123
// * 8 = 984, and 985 with ice. The shoreline overrules the sign of the relief, so land is at least
// 1 and water at most -1, even for land below zero. The clamp keeps the result within 16 bits.
std::int16_t MapDataBuilder::CellAt(std::int32_t lat, std::int32_t lon) const {
    const PointState s = StateAt(lat, lon);
    std::int64_t tens = std::llround(relief_.At(lat, lon) / 10.0);
    tens = s.land ? std::max<std::int64_t>(tens, 1) : std::min<std::int64_t>(tens, -1);
    tens = std::clamp<std::int64_t>(tens, -4096, 4095);
    return static_cast<std::int16_t>(tens * 8 + (s.ice ? 1 : 0));
}

// Writes rows from the north pole to the south pole and columns from -180 eastward, every half
// degree. Both strings share this order, with two bytes a cell in topo and one in climate.
void MapDataBuilder::BuildWorldGrids(std::string& topo, std::string& climate) const {
    constexpr std::int32_t kRows = 361, kColumns = 720;
    topo.clear();
    climate.clear();
    topo.reserve(std::size_t{kRows} * kColumns * 2);
    climate.reserve(std::size_t{kRows} * kColumns);
    for (std::int32_t r = 0; r < kRows; ++r) {
        const std::int32_t lat = 90 * kDegree - r * kHalfDegree;
        for (std::int32_t c = 0; c < kColumns; ++c) {
            const std::int16_t cell = CellAt(lat, -180 * kDegree + c * kHalfDegree);
            const auto raw = static_cast<std::uint16_t>(cell);
            // Low byte first, whatever the byte order of the machine.
            topo.push_back(static_cast<char>(raw & 0xFF));
            topo.push_back(static_cast<char>(raw >> 8));
            // The shift undoes the packing for negative cells too: water with ice is -7, and -7 >>
            // 3 is -1.
            const std::int32_t tens = cell >> 3;
            std::int32_t damping = 0;
            // Land starts at 2 and gains 1 per 50 tens up to 8, so 100 tens give 4 and 300 give 8.
            // Water has 2 under ice and 0 elsewhere.
            if (tens >= 1) damping = std::min(2 + tens / 50, 8);
            else if (cell & 1) damping = 2;
            climate.push_back(static_cast<char>(damping));
        }
    }
}

// Fills the section's fields, its grid and its tile list, then serialises them. bytes is set only
// on success; otherwise error starts with the section's name.
bool MapDataBuilder::BuildSection(const SectionSpec& spec, const std::string& tileBaseName, std::string& bytes,
                                  std::string& error) const {
    // A box from 170 to -170 has east below west and so spans the 180 degree line.
    const bool crosses = spec.east < spec.west;
    MapSectionFields s;
    s.coastName = s.countryName = s.iceName = tileBaseName;
    s.boundary = Q7Rect(Deg(spec.north), Deg(spec.west), Deg(spec.south), Deg(spec.east));
    s.projectionId = spec.projectionId;
    // Projection 2 is centred on the pole of the box's hemisphere; the others on the equator at
    // longitude 0, or at 180 when the box spans that line.
    s.origin = spec.projectionId == 2 ? LatLonPoint(spec.north > 0 ? Deg(90) : Deg(-90), 0)
                                      : LatLonPoint(0, crosses ? Deg(180) : 0);
    s.iceSelector = 1;
    const auto projection = Map::CreateProjection(spec.projectionId, s.origin);
    if (!projection) {
        error = spec.name + ": unknown projection " + std::to_string(spec.projectionId);
        return false;
    }
    LatLonPoint se;
    projection->AlignLongitude(s.boundary.corner1, s.boundary.corner2, se);
    std::int32_t rows = 0, columns = 0;
    if (!TerrainGrid::Dimensions(s.boundary.corner1, se, rows, columns) || Deg(spec.north) % kHalfDegree != 0 ||
        Deg(spec.west) % kHalfDegree != 0) {
        error = spec.name + ": the box is no map boundary on half-degree lines";
        return false;
    }
    TerrainGrid grid(s.boundary.corner1, se, s.iceSelector);
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t c = 0; c < columns; ++c) {
            std::int64_t lon = std::int64_t{s.boundary.corner1.longitude} + std::int64_t{c} * kHalfDegree;
            // Columns count on eastward from the west edge and wrap after 180: from 170, column 30
            // is 185 and becomes -175. Exactly 180 stays as it is.
            if (lon > 180LL * kDegree) lon -= 360LL * kDegree;
            grid.SetCell(r, c, CellAt(s.boundary.corner1.latitude - r * kHalfDegree, static_cast<std::int32_t>(lon)));
        }
    // The section only points to this local grid, so it has to be written before the function
    // returns.
    s.grid = &grid;
    // Tiles in the box that hold outlines, north to south, west to east.
    const std::int32_t northTile = static_cast<std::int32_t>(std::ceil(spec.north)), southTile = static_cast<std::int32_t>(std::floor(spec.south));
    const std::int32_t westTile = static_cast<std::int32_t>(std::floor(spec.west));
    // Adding 360 keeps the column loop running upward across the 180 degree line; each column is
    // folded back below.
    const std::int32_t eastTile = static_cast<std::int32_t>(std::ceil(crosses ? spec.east + 360 : spec.east));
    const auto has = [&](std::uint32_t entry) {
        return coast_.Tiles().count(entry) || country_.Tiles().count(entry) || ice_.Tiles().count(entry);
    };
    // Tiles are named by their north edge, so the south bound is left out: a box from 50 to 48
    // takes tiles 50 and 49.
    for (std::int32_t n = northTile; n > southTile; --n)
        for (std::int32_t w = westTile; w < eastTile; ++w) {
            const std::int32_t west = w >= 180 ? w - 360 : w;
            if (tilefile::ValidTileId(n, west) && has(tilefile::EntryIndex(n, west)))
                s.tiles.emplace_back(static_cast<std::int16_t>(n), static_cast<std::int16_t>(west));
        }
    // Map-plane box of the boundary, sampled along its edges.
    XYRect xy(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX);
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t c = 0; c < columns; ++c) {
            // Only the rim is projected. Its sides can bend in the map plane, so the four corners
            // alone could miss the extremes.
            if (r != 0 && r != rows - 1 && c != 0 && c != columns - 1) continue;
            std::int64_t lon = std::int64_t{s.boundary.corner1.longitude} + std::int64_t{c} * kHalfDegree;
            if (lon > 180LL * kDegree) lon -= 360LL * kDegree;
            XYPoint p;
            projection->LatLon_to_XY(LatLonPoint(s.boundary.corner1.latitude - r * kHalfDegree, static_cast<std::int32_t>(lon)), p);
            xy.corner1.x = std::min<std::int32_t>(xy.corner1.x, p.x);
            xy.corner1.y = std::max<std::int32_t>(xy.corner1.y, p.y);
            xy.corner2.x = std::max<std::int32_t>(xy.corner2.x, p.x);
            xy.corner2.y = std::min<std::int32_t>(xy.corner2.y, p.y);
        }
    s.xyBoundary = xy;
    ByteWriter w;
    if (!WriteMapSection(w, s)) {
        error = spec.name + ": " + w.Error();
        return false;
    }
    bytes = w.Data();
    return true;
}

// Checks that a point gets the same answer from the outlines as from the grid, which were derived
// separately from the shoreline. Stops at the first mismatch and names its tile and position.
bool CheckSection(const std::string& mapDir, const std::string& sectionBytes, std::string& error) {
    std::string reported;
    // The handler writes into reported by reference. Declared after it, capture is destroyed first
    // and removes the handler while the string still exists.
    struct Capture {
        explicit Capture(std::string& into) { SetErrorHandler([&into](const std::string& text) { into += text + "\n"; }); }
        ~Capture() { SetErrorHandler(nullptr); }
    } capture(reported);
    Map map;
    ByteReader r(sectionBytes);
    if (!Create_Map(map, r, mapDir)) {
        error = "the map section does not load: " + reported;
        return false;
    }
    const Q7Rect& b = map.Boundary();
    const std::int64_t north = b.corner1.latitude, south = b.corner2.latitude, west = b.corner1.longitude;
    std::int64_t east = b.corner2.longitude;
    if (east < west) east += 360LL * kDegree;
    const TerrainGrid& grid = *map.Grid();
    for (const MapTile& tile : map.Tiles()) {
        if (tile.Count(MapKind::Coast) <= 0 && tile.Count(MapKind::Ice) <= 0) continue;
        // Tests nine points a tile, half a degree apart: corners, edge middles and centre, each of
        // them a grid point.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const LatLonPoint g(tile.North() * kDegree - i * kHalfDegree, tile.West() * kDegree + j * kHalfDegree);
                // The point's own tile (the one the queries pick) must lie in the map.
                const std::int64_t n = g.latitude / kDegree + (g.latitude > 0 ? 1 : 0);
                // A point on a degree line belongs to the tile farther from the equator or from
                // Greenwich: latitude 45 gives tile 46, and longitude -10 gives -11. That tile may
                // be a neighbour of the one being looped over.
                std::int64_t w = g.longitude / kDegree - (g.longitude < 0 ? 1 : 0);
                if (w < west / kDegree) w += 360;
                if (n > north / kDegree || n - 1 < south / kDegree || w < west / kDegree || w + 1 > east / kDegree) continue;
                // CellAt gives land at least 8 and water at most -7, so the sign alone decides.
                const bool land = grid.CellValue(g) > 0;
                const bool ice = grid.IcePackTest(g) == 1;
                const std::string where = "tile (" + std::to_string(tile.North()) + ", " + std::to_string(tile.West()) +
                                          "), grid point " + std::to_string(double(g.latitude) / kDegree) + ", " +
                                          std::to_string(double(g.longitude) / kDegree);
                // Land is compared only where the tile has coast outlines, while ice is compared
                // for a tile with either kind.
                if (tile.Count(MapKind::Coast) > 0 && map.IsLand(g) != land) {
                    error = where + ": the outlines say " + (land ? "water" : "land") + ", the grid " + (land ? "land" : "water");
                    return false;
                }
                if (map.IsIce(g) != ice) {
                    error = where + ": the ice outlines disagree with the grid's ice bit";
                    return false;
                }
            }
    }
    // Messages from loading or from the queries fail the section even when each answer matched.
    if (!reported.empty()) {
        error = "the queries reported: " + reported;
        return false;
    }
    return true;
}

}  // namespace mapdata
