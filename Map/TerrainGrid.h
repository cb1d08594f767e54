#pragma once
// The map's half-degree terrain grid: one signed 16-bit cell per grid point, elevation in tens of
// metres in bits 3 to 15 (negative = water depth) and three ice-pack bits below; the map section's
// selector says which ice-pack bits count as ice. Rows run north to south, columns west to east.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Math/LatLonPoint.h"
#include "Math/Q7Rect.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"

class TerrainGrid {
public:
    /// An all-zero grid for the box from `northWest` to `southEast` (east longitude already unwrapped
    /// past 180 degrees when the box crosses it). The caller checks Dimensions first.
    TerrainGrid(const LatLonPoint& northWest, const LatLonPoint& southEastUnwrapped, std::uint16_t selector);

    /// Rows and columns of a box; false when it is no box or larger than 361 x 721.
    static bool Dimensions(const LatLonPoint& northWest, const LatLonPoint& southEastUnwrapped, std::int32_t& rows,
                           std::int32_t& columns);
    /// Reads rows x columns cells; null with `error` set when the box is bad or the cells are short
    /// (checked before anything is allocated).
    static std::unique_ptr<TerrainGrid> Read(ByteReader& r, const LatLonPoint& northWest,
                                             const LatLonPoint& southEastUnwrapped, std::uint16_t selector,
                                             std::string& error);
    void Write(ByteWriter& w) const;

    /// Elevation (tens of metres) of the grid point at `p`; north of the grid reads row 0, past the last
    /// row or column gives 0.
    float CellValue(const LatLonPoint& p) const;
    /// 1 when the grid point's cell has a selected ice-pack bit, else -1 (row and column clamped).
    int IcePackTest(const LatLonPoint& p) const;
    /// Bilinear elevation over the grid cell holding `p` (rows and columns clamped into the grid).
    float InterpolatedElevation(const LatLonPoint& p) const;

    /// Point layers on the map window being drawn (through DrawMapPoint) over a lat/lon box.
    void DrawElevationPoints(const Q7Rect& box) const;
    void DrawDepthPoints(const Q7Rect& box) const;
    void DrawIcePackPoints(const Q7Rect& box) const;

    std::int32_t Rows() const { return rows_; }
    std::int32_t Columns() const { return columns_; }
    std::int16_t OriginRowLine() const { return originRowLine_; }
    std::int16_t OriginColumnLine() const { return originColumnLine_; }
    std::uint16_t Selector() const { return selector_; }
    std::int16_t Cell(std::int32_t row, std::int32_t column) const { return cells_[Index(row, column)]; }
    void SetCell(std::int32_t row, std::int32_t column, std::int16_t value) { cells_[Index(row, column)] = value; }
    /// Row of a latitude grid line and column of a longitude grid line (wrapping across 180 degrees);
    /// unchecked against the grid's size.
    std::int32_t RowOfLine(std::int32_t line) const { return originRowLine_ - line; }
    std::int32_t ColumnOfLine(std::int32_t line) const {
        const std::int32_t c = line - originColumnLine_;
        return c < 0 ? c + 720 : c;
    }

private:
    std::size_t Index(std::int32_t row, std::int32_t column) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
    }
    std::int16_t ClampedCell(std::int32_t row, std::int32_t column) const;
    template <class Pick>
    void DrawPoints(const Q7Rect& box, Pick pick) const;

    Datatype<std::uint16_t> selector_;
    std::vector<std::int16_t> cells_;  ///< rows x columns, row by row from the north
    std::int16_t originRowLine_ = 0;   ///< grid line of row 0 (north latitude / half degree)
    std::int16_t originColumnLine_ = 0;
    std::int32_t rows_ = 0;
    std::int32_t columns_ = 0;
};
