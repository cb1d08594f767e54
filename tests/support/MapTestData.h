#pragma once
// Map test data: three tile files, a map section with its terrain grid, written with the map's own
// writers. Positions are given in degrees.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Map/Map.h"
#include "Map/MapSection.h"
#include "Map/TerrainGrid.h"
#include "Map/TileFileWriter.h"

inline std::int32_t DegToAngle(double degrees) { return static_cast<std::int32_t>(std::llround(degrees * 245760.0)); }
inline LatLonPoint DegPoint(double lat, double lon) { return LatLonPoint(DegToAngle(lat), DegToAngle(lon)); }

class MapTestData {
public:
    /// A map over the box (north, west)-(south, east) in degrees; every grid cell starts at `elevation`
    /// (tens of metres).
    MapTestData(double north, double west, double south, double east, std::uint8_t projectionId = 1,
                std::int16_t elevation = -10, std::uint16_t iceSelector = 1);

    /// An outline from (lat, lon) pairs in degrees, every point at `level`.
    static TileOutline Outline(std::initializer_list<std::pair<double, double>> degrees, std::uint8_t level = 1);
    /// Adds the outline to the tile file of that kind and the tile to the section's list (once).
    void Add(MapKind kind, std::int16_t north, std::int16_t west, TileOutline outline);
    /// Lists a tile in the section without giving it outlines.
    void ListTile(std::int16_t north, std::int16_t west);

    /// The raw cell (elevation << 3 | ice bits) of the grid point at a position in degrees.
    void SetCell(double lat, double lon, std::int16_t raw);
    void SetElevation(double lat, double lon, std::int16_t tens, std::uint8_t iceBits = 0) {
        SetCell(lat, lon, static_cast<std::int16_t>(tens * 8 | iceBits));
    }
    /// Every grid point inside the box (degrees, inclusive) gets the elevation.
    void FillElevation(double north, double west, double south, double east, std::int16_t tens, std::uint8_t iceBits = 0);

    TerrainGrid& Grid() { return *grid_; }
    MapSectionFields& Section() { return section_; }
    TileFileWriter& File(MapKind kind);

    /// Writes the three tile files into `folder` (ending with its separator).
    bool WriteFiles(const std::string& folder);
    std::string SectionBytes() const;
    /// Writes the files and reads the section into `map` with `folder` as the map folder.
    bool Load(Map& map, const std::string& folder);

private:
    TileFileWriter files_[3];
    MapSectionFields section_;
    std::unique_ptr<TerrainGrid> grid_;
};

// The world files the scenario creator cuts from, in a map folder: coast "WORLD.cst" (one island in
// tile (1, 0)), border files of chosen year bytes, the three seasonal ice files, a "topo.dat" whose
// samples follow TopoSample and a constant "atmbase.dat".
namespace worldfiles {
/// The sample of the terrain file at a half-degree row (0 = 90 N) and column (0 = 180 W).
inline std::int16_t TopoSample(std::int32_t row, std::int32_t column) {
    return static_cast<std::int16_t>(row * 1000 + column);
}
/// Bytes of a border file: an empty country tile file, the year byte (year - 1900), a spare byte.
std::string BorderFileBytes(std::uint8_t yearByte);
bool WriteFile(const std::string& path, const std::string& bytes);
/// Writes the coast, ice, terrain and climate files, and one border file per (number, year byte).
bool WriteWorldFiles(const std::string& folder, std::initializer_list<std::pair<int, std::uint8_t>> borders,
                     std::uint8_t climateByte = 40);
}  // namespace worldfiles
