#pragma once
// Outlines from a binned shoreline or border file (netCDF): the world cut into 10-degree bins, each
// holding the pieces of outline (segments) that lie in it, with points as u16 fractions of the bin
// from its south-west corner. Read whole and checked before anything is built from it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mapdata {

struct GeoPt {
    std::int32_t lat = 0;  ///< angle units (1 degree = 245760)
    std::int32_t lon = 0;
    bool operator==(const GeoPt&) const = default;
};

/// Shoreline levels: 1 land, 2 lake, 3 island in a lake, 4 pond; 6 Antarctica's grounding line.
/// Borders: 1 national.
struct BinnedSegment {
    std::uint8_t level = 0;
    bool antarcticIceFront = false;  ///< level-1 piece that only the ice-front coastline of Antarctica has
    std::vector<GeoPt> points;       ///< absolute, longitudes in the bin's frame (west edge -180..170)
    std::int32_t minLat = 0, maxLat = 0;
};

struct BinnedBin {
    std::int32_t south = 0;  ///< angle units
    std::int32_t west = 0;   ///< -180..170 degrees
    /// Levels at the corners SW, SE, NE, NW: with Antarctica's ice fronts, and with its grounding lines.
    std::array<std::uint8_t, 4> corners{};
    std::array<std::uint8_t, 4> cornersGrounded{};
    std::vector<BinnedSegment> segments;
};

struct BinnedOutlines {
    static constexpr int kColumns = 36;
    static constexpr int kRows = 18;
    std::vector<BinnedBin> bins;  ///< row 0 northmost, then west to east from Greenwich

    /// The bin holding a position (longitude -180..180), edges included.
    const BinnedBin& BinAt(std::int32_t lat, std::int32_t lon) const;
};

enum class BinnedKind { Shoreline, Border };

/// Reads and checks a binned file; false with `error` naming the file and the fault.
bool ReadBinnedOutlines(const std::string& path, BinnedKind kind, BinnedOutlines& out, std::string& error);

}  // namespace mapdata
