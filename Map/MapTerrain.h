#pragma once
// Terrain questions the unit model asks of the scenario map: land or water, elevation, coast
// crossings, projection. The map answers them; a terrain source installed in its place (tests, tools)
// answers instead.
#include <cstdint>

#include "Math/LatLonPoint.h"

class Map;

class MapTerrainSource {
public:
    virtual ~MapTerrainSource() = default;
    virtual bool IsLand(const LatLonPoint& p) const = 0;
    /// Tens of metres.
    virtual std::int16_t GetElevation(const LatLonPoint& p) const = 0;
    /// Whether the segment from a to b crosses a boundary of that kind (5: coast line).
    virtual bool FindCrossing(const LatLonPoint& a, const LatLonPoint& b, int kind) const = 0;
};

/// Installs the source answering for every map (null removes it); the caller keeps it alive.
void SetMapTerrainSource(const MapTerrainSource* source);

bool IsLand(const Map& map, const LatLonPoint& p);
std::int16_t GetElevation(const Map& map, const LatLonPoint& p);
bool FindCrossing(const Map& map, const LatLonPoint& a, const LatLonPoint& b, int kind);
/// Projects through the map's projection; false (x, y untouched) without one.
bool ToMapXY(const Map& map, const LatLonPoint& p, std::int32_t& x, std::int32_t& y);
