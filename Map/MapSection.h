#pragma once
// The map section of scenario and saved-game files, as written: three tile-file base names, the
// lat/lon and map-plane boundaries, the projection, the ice-pack selector, the tile list and the
// terrain grid. Map::Write fills it from a loaded map; tools and test data fill it directly.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Math/LatLonPoint.h"
#include "Math/Q7Rect.h"
#include "Math/XYRect.h"
#include "common/ByteWriter.h"

class TerrainGrid;

struct MapSectionFields {
    std::string coastName, countryName, iceName;  ///< base names, at most 8 characters each
    Q7Rect boundary{0, 0, 0, 0};                   ///< (north, west)-(south, east)
    XYRect xyBoundary;                             ///< (smallest x, largest y)-(largest x, smallest y)
    std::uint8_t projectionId = 0;
    LatLonPoint origin{0, 0};
    std::uint16_t iceSelector = 0;
    std::vector<std::pair<std::int16_t, std::int16_t>> tiles;  ///< (north edge, west edge)
    const TerrainGrid* grid = nullptr;                          ///< borrowed; its size follows the boundary
};

/// Writes the section; false (writer failed) for a name over 8 characters, over 65,535 tiles or no grid.
bool WriteMapSection(ByteWriter& w, const MapSectionFields& section);
