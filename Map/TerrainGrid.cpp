/*
 * Turns latitudes and longitudes into half-degree grid lines, lines into rows and columns counted
 * from the north-west origin, and reads elevations, ice bits and point layers from the cells.
 * Dimensions sets the size for both the constructor and Read, so the byte count Read checks
 * matches the cells it then fills. The single-point lookups truncate to a line, while
 * interpolation needs true floor lines to find the four corners around a point.
 */
#include "Map/TerrainGrid.h"

#include <algorithm>

#include "Map/MainMapPen.h"
#include "Map/Map.h"
#include "Map/MapTypes.h"
#include "Math/Q7Rect.h"

using mapgrid::kHalfDegree;

namespace {
std::int32_t LineOf(std::int32_t coordinate) { return coordinate / kHalfDegree; }  // truncates toward zero
// Grid line at or south of / west of a coordinate.
std::int32_t FloorLine(std::int32_t coordinate) {
    std::int32_t line = coordinate / kHalfDegree;
    // Division alone would round negatives up. For -0.75 degrees the quotient -1 becomes -2, while
    // exactly -1 degree has no remainder and stays at -2.
    if (coordinate < 0 && coordinate % kHalfDegree != 0) --line;
    return line;
}
}  // namespace

bool TerrainGrid::Dimensions(const LatLonPoint& nw, const LatLonPoint& se, std::int32_t& rows, std::int32_t& columns) {
    // Widened to 64 bits so that differences of arbitrary 32-bit inputs cannot overflow before the
    // limits are tested.
    const std::int64_t north = nw.latitude, south = se.latitude, west = nw.longitude, east = se.longitude;
    if (north > 90LL * mapgrid::kDegree || south < -90LL * mapgrid::kDegree || north < south) return false;
    // The east limit of 540 degrees is the furthest west value, 180, plus one full turn of 360.
    if (west < -180LL * mapgrid::kDegree || west > 180LL * mapgrid::kDegree || east < west ||
        east > 540LL * mapgrid::kDegree)
        return false;
    // Both border lines count, hence the + 1: a box 10 degrees high has 10 / 0.5 + 1 = 21 rows.
    const std::int64_t r = (north - south) / kHalfDegree + 1;
    const std::int64_t c = (east - west) / kHalfDegree + 1;
    if (r > mapgrid::kMaxRows || c > mapgrid::kMaxColumns) return false;
    rows = static_cast<std::int32_t>(r);
    columns = static_cast<std::int32_t>(c);
    return true;
}

TerrainGrid::TerrainGrid(const LatLonPoint& nw, const LatLonPoint& se, std::uint16_t selector)
    : selector_(selector),
      originRowLine_(static_cast<std::int16_t>(LineOf(nw.latitude))),
      originColumnLine_(static_cast<std::int16_t>(LineOf(nw.longitude))) {
    // A bad box leaves an empty grid; ClampedCell and DrawPoints test for zero rows or columns
    // before touching cells_.
    if (!Dimensions(nw, se, rows_, columns_)) rows_ = columns_ = 0;
    cells_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), 0);
}

std::unique_ptr<TerrainGrid> TerrainGrid::Read(ByteReader& r, const LatLonPoint& nw, const LatLonPoint& se,
                                               std::uint16_t selector, std::string& error) {
    std::int32_t rows = 0, columns = 0;
    if (!Dimensions(nw, se, rows, columns)) {
        error = "terrain grid: the boundary is no box of at most 361 x 721 grid points";
        return nullptr;
    }
    const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    if (r.Left() < cells * 2) {
        error = "terrain grid: " + std::to_string(rows) + " x " + std::to_string(columns) + " cells need " +
                std::to_string(cells * 2) + " bytes, " + std::to_string(r.Left()) + " left";
        // A short input fails the reader as well as setting the error text; a bad box above sets
        // the text alone.
        r.Fail("terrain grid truncated");
        return nullptr;
    }
    auto grid = std::make_unique<TerrainGrid>(nw, se, selector);
    for (std::int16_t& c : grid->cells_) c = r.i16();
    return grid;
}

void TerrainGrid::Write(ByteWriter& w) const {
    for (const std::int16_t c : cells_) w.i16(c);
}

std::int16_t TerrainGrid::ClampedCell(std::int32_t row, std::int32_t column) const {
    // Must come before the clamps: an empty grid would give them an upper bound of -1, below the
    // lower bound, which std::clamp does not allow.
    if (rows_ == 0 || columns_ == 0) return 0;
    return Cell(std::clamp(row, 0, rows_ - 1), std::clamp(column, 0, columns_ - 1));
}

float TerrainGrid::CellValue(const LatLonPoint& p) const {
    const std::int32_t row = std::max(0, RowOfLine(LineOf(p.latitude)));
    const std::int32_t column = ColumnOfLine(LineOf(p.longitude));
    if (row >= rows_ || column < 0 || column >= columns_) return 0.0f;
    // The shift drops the three ice bits and keeps the sign, rounding down: a cell of -75 gives
    // -10.
    return static_cast<float>(Cell(row, column) >> 3);
}

int TerrainGrid::IcePackTest(const LatLonPoint& p) const {
    const std::int16_t cell = ClampedCell(RowOfLine(LineOf(p.latitude)), ColumnOfLine(LineOf(p.longitude)));
    return (static_cast<std::uint16_t>(cell) & selector_.Get()) != 0 ? 1 : -1;
}

float TerrainGrid::InterpolatedElevation(const LatLonPoint& p) const {
    const std::int32_t lat = p.latitude, lon = p.longitude;
    const bool onLat = lat % kHalfDegree == 0;
    const bool onLon = lon % kHalfDegree == 0;
    // Picks the grid line at or north of the point. At 10.25 degrees the floor line is 20, so n is
    // 21 (10.5 degrees); a point exactly on a line must keep that line, as floor + 1 would step
    // one too far north.
    const std::int32_t n = onLat ? lat / kHalfDegree : FloorLine(lat) + 1;
    const std::int32_t w = FloorLine(lon);
    const std::int32_t row = std::max(0, RowOfLine(n));
    const std::int32_t column = ColumnOfLine(w);
    auto elevation = [&](std::int32_t r, std::int32_t c) { return std::int64_t{ClampedCell(r, c) >> 3}; };
    const std::int64_t nwE = elevation(row, column);
    // Corners that carry no weight are set to 0 without a lookup; the branches below keep these
    // zeros out of the result.
    const std::int64_t neE = onLon ? 0 : elevation(row, column + 1);
    const std::int64_t swE = onLat ? 0 : elevation(row + 1, column);
    const std::int64_t seE = (onLat || onLon) ? 0 : elevation(row + 1, column + 1);
    const std::int64_t lonOffset = std::int64_t{lon} - std::int64_t{w} * kHalfDegree;
    const std::int64_t latOffset = std::int64_t{n} * kHalfDegree - lat;
    std::int64_t top = nwE, bottom = swE;
    if (!onLon) {
        // Multiplying before dividing keeps the fraction until the end. With NW 10 and NE 20, a
        // quarter of the way east gives 10 + 2 = 12; if the bottom edge is 30, halfway south gives
        // 12 + 18 / 2 = 21.
        top = nwE + (neE - nwE) * lonOffset / kHalfDegree;
        bottom = swE + (seE - swE) * lonOffset / kHalfDegree;
    }
    const std::int64_t e = onLat ? top : top + (bottom - top) * latOffset / kHalfDegree;
    return static_cast<float>(e);
}

// Walks the box's grid lines north to south and west to east, handing each raw cell to pick, which
// returns a colour or a negative value for no point. Lines beyond the grid take the nearest edge
// cell. The east line must not be less than the west line, or nothing is drawn, so a box across
// 180 degrees needs its east side unwrapped.
template <class Pick>
void TerrainGrid::DrawPoints(const Q7Rect& box, Pick pick) const {
    if (!MainMapWindowExists() || rows_ == 0 || columns_ == 0) return;
    const Map* map = CurrentMap();
    const MapProjection* projection = map ? map->Projection() : nullptr;
    const std::int32_t northLine = LineOf(box.corner1.latitude), southLine = LineOf(box.corner2.latitude);
    const std::int32_t westLine = LineOf(box.corner1.longitude), eastLine = LineOf(box.corner2.longitude);
    for (std::int32_t la = northLine; la >= southLine; --la)
        for (std::int32_t lo = westLine; lo <= eastLine; ++lo) {
            const std::int16_t cell = ClampedCell(RowOfLine(la), ColumnOfLine(lo));
            const int colour = pick(cell);
            if (colour < 0) continue;
            XYPoint xy(0, 0);
            if (projection) projection->LatLon_to_XY(LatLonPoint(la * kHalfDegree, lo * kHalfDegree), xy);
            DrawMapPoint(xy, colour);
        }
}

void TerrainGrid::DrawElevationPoints(const Q7Rect& box) const {
    DrawPoints(box, [](std::int16_t c) {
        if (c < 0) return -1;
        // Limits are on the raw cell, eight times the elevation in tens of metres: 400 is 500 m
        // and 2000 is 2500 m. As multiples of 8 they are unaffected by the ice bits.
        return c < 400 ? 13 : c < 800 ? 14 : c < 1200 ? 15 : c < 1600 ? 16 : c < 2000 ? 17 : 18;
    });
}

void TerrainGrid::DrawDepthPoints(const Q7Rect& box) const {
    DrawPoints(box, [](std::int16_t c) {
        if (c >= 0) return -1;
        // In the same raw scale -80 is a depth of 100 m and -800 is 1000 m.
        return c >= -80 ? 10 : c >= -800 ? 11 : 12;
    });
}

void TerrainGrid::DrawIcePackPoints(const Q7Rect& box) const {
    const std::uint16_t selector = selector_.Get();
    DrawPoints(box, [selector](std::int16_t c) { return (static_cast<std::uint16_t>(c) & selector) != 0 ? 4 : -1; });
}
