#pragma once
// Small types shared by the map model, its readers and its writers, so that callers need not pull in
// the whole map.
#include <cstddef>
#include <cstdint>

#include "Math/FixedPoint.h"

/// Kinds of map outline, also used as a mask (1 + 4 = coast and ice, the navigator's obstacles).
enum class MapKind : std::uint8_t { Coast = 1, Country = 2, Ice = 4 };
constexpr std::uint8_t KindBit(MapKind k) { return static_cast<std::uint8_t>(k); }

/// A polygon handle: tile index in the high 16 bits, polygon code in the low 16; -1 names none.
using MapPolyHandle = std::int32_t;
constexpr MapPolyHandle kNoMapPoly = -1;
/// Polygon codes inside a tile: coast 1 + 4 x index, ice 2 + 4 x index, none 65535.
constexpr std::uint16_t kNoPolyCode = 0xFFFF;
constexpr std::uint16_t CoastPolyCode(std::uint32_t index) { return static_cast<std::uint16_t>(1 + 4 * index); }
constexpr std::uint16_t IcePolyCode(std::uint32_t index) { return static_cast<std::uint16_t>(2 + 4 * index); }

namespace mapgrid {
using fixedpoint::kDegree;
inline constexpr std::int32_t kHalfDegree = kDegree / 2;  ///< terrain grid spacing
inline constexpr std::int32_t kMaxRows = 361;        ///< pole to pole in half degrees
inline constexpr std::int32_t kMaxColumns = 721;     ///< all the way round, both ends included
}  // namespace mapgrid

/// Tile-file layout: a table of 180 x 360 u32 record offsets, then the records.
namespace tilefile {
inline constexpr std::uint32_t kTableEntries = 180 * 360;
inline constexpr std::uint32_t kTableBytes = 4 * kTableEntries;  ///< 259,200
inline constexpr std::int16_t kAnyTile = 200;                    ///< record id matching any slot
inline constexpr std::size_t kPointBytes = 9;                    ///< level byte, i32 latitude, i32 longitude
/// Table entry number of tile (north edge N, west edge W); N in -89..90, W in -180..179.
constexpr std::uint32_t EntryIndex(std::int32_t north, std::int32_t west) {
    return static_cast<std::uint32_t>((90 - north) * 360 + (west + 180));
}
constexpr bool ValidTileId(std::int32_t north, std::int32_t west) {
    return north >= -89 && north <= 90 && west >= -180 && west <= 179;
}
}  // namespace tilefile

/// Ids of the map's numbered messages (texts of file 0x7B).
namespace mapres {
inline constexpr std::uint32_t kNoVotingPoint = 8061106;
inline constexpr std::uint32_t kBadTileList = 8061108;
inline constexpr std::uint32_t kNoProjection = 8061109;
inline constexpr std::uint32_t kNoCoastFile = 8061110;
inline constexpr std::uint32_t kNoCountryFile = 8061111;
inline constexpr std::uint32_t kNoIceFile = 8061112;
inline constexpr std::uint32_t kNoTiles = 8061113;
inline constexpr std::uint32_t kBadTerrain = 8061114;
}  // namespace mapres
