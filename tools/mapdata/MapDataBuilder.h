#pragma once
// Builds the map data of the game from binned outlines and a relief grid: the three tile files (coast
// lines with Antarctica's grounding line, national borders, Antarctica's ice shelves), every outline
// cut into 1-degree tiles with detail levels per point, and map sections with terrain grids whose
// land/water signs and ice bits come from the same outlines. The result is checked with the game's own
// map loader and queries.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Map/TerrainGrid.h"
#include "Map/TileFileWriter.h"
#include "tools/mapdata/BinnedOutlines.h"
#include "tools/mapdata/ReliefGrid.h"

namespace mapdata {

/// Detail levels: a point keeps level L when a line simplified to within about one pixel of level L's
/// scale still needs it (map-plane units per pixel at the coarse end of levels 1 to 4).
inline constexpr std::int32_t kLevelTolerance[5] = {0, 7000, 10000, 14000, 22000};

/// Cuts a line into its pieces per 1-degree tile (cut points exactly on the tile edges) and adds them to
/// the writer with their detail levels; a closed line's first and last piece are joined in their tile.
void AddClipped(TileFileWriter& writer, const std::vector<GeoPt>& line);
/// Level bytes 1-5 of a tile line: ends 5, inner points by repeated simplification.
void AssignLevels(TileOutline& line);

struct SectionSpec {
    std::string name;    ///< file name of the section, without extension
    double north = 0, west = 0, south = 0, east = 0;  ///< degrees; east < west crosses 180 degrees
    std::uint8_t projectionId = 1;
};

class MapDataBuilder {
public:
    MapDataBuilder(const BinnedOutlines& shore, const BinnedOutlines& border, const ReliefGrid& relief)
        : shore_(shore), border_(border), relief_(relief) {}

    /// Cuts every outline into the coast, country and ice tile files.
    void BuildTileFiles();
    TileFileWriter& Coast() { return coast_; }
    TileFileWriter& Country() { return country_; }
    TileFileWriter& Ice() { return ice_; }

    struct PointState {
        bool land = false;  ///< inside a land outline (Antarctica to its grounding line)
        bool ice = false;   ///< on an ice shelf (between ice front and grounding line)
    };
    PointState StateAt(std::int32_t lat, std::int32_t lon) const;
    /// Relief / 10 m rounded, signed by the outlines (land >= 1, water <= -1), shifted up 3 bits, with
    /// bit 0x1 on ice shelves.
    std::int16_t CellAt(std::int32_t lat, std::int32_t lon) const;

    /// The scenario creator's world files: the terrain file (361 rows of 720 half-degree cells in the
    /// grid's form, from 90 N and 180 W, little-endian) and the climate file (one byte a cell in the same
    /// order). Our climate byte is the weather's surface damping: 0 on water, on land 2 plus 1 per 500 m
    /// of height up to 8, 2 on ice shelves.
    void BuildWorldGrids(std::string& topo, std::string& climate) const;

    /// The map section of a box: its grid and the tiles that hold outlines; false with `error` set for a
    /// box no map can have.
    bool BuildSection(const SectionSpec& spec, const std::string& tileBaseName, std::string& bytes, std::string& error) const;

private:
    const BinnedOutlines& shore_;
    const BinnedOutlines& border_;
    const ReliefGrid& relief_;
    TileFileWriter coast_, country_, ice_;
};

/// Loads a section with the game's map loader from `mapDir` and checks it: at every grid point of a
/// coast tile whose own tile lies in the map, IsLand agrees with the grid's sign and IsIce with its ice
/// bit. False with `error` naming the tile.
bool CheckSection(const std::string& mapDir, const std::string& sectionBytes, std::string& error);

}  // namespace mapdata
