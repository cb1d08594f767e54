#pragma once
// Builds a tile file (".cst", ".cty" or ".ice"): the 180 x 360 offset table, one shared empty record
// (200, 200, no polygons) for every slot without outlines, then the records of the other tiles in table
// order. Used by the map-data tool and by test data; the output depends only on what was added.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TilePoint {
    std::uint8_t level = 1;  ///< coarsest drawing level (1-5) at which the point is still drawn
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
    bool operator==(const TilePoint&) const = default;
};
using TileOutline = std::vector<TilePoint>;

class TileFileWriter {
public:
    /// Adds an outline to tile (north, west); false for a tile id outside the world or an outline of
    /// 0 or more than 65,535 points.
    bool Add(std::int16_t north, std::int16_t west, TileOutline outline);
    /// Number of tiles holding at least one outline.
    std::size_t TileCount() const { return tiles_.size(); }
    const std::map<std::uint32_t, std::vector<TileOutline>>& Tiles() const { return tiles_; }

    /// The whole file; empty when a tile holds more than 32,767 outlines or the file passes 4 GiB.
    std::string Bytes() const;
    /// Writes Bytes() through a temporary file renamed into place; false with `error` set on failure.
    bool Save(const std::string& path, std::string& error) const;

private:
    std::map<std::uint32_t, std::vector<TileOutline>> tiles_;  ///< by table entry number
};
