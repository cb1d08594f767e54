/*
 * Passes each terrain question to the installed source, or to the map when there is none.
 * Projection is the exception: ToMapXY uses the map even while a source is installed.
 */
#include "Map/MapTerrain.h"

#include <atomic>

#include "Map/Map.h"
#include "Math/XYPoint.h"

namespace {
std::atomic<const MapTerrainSource*> g_source{nullptr};
}

void SetMapTerrainSource(const MapTerrainSource* source) { g_source = source; }

bool IsLand(const Map& map, const LatLonPoint& p)
{
    // Read once, so the null test and the call see the same source even if another thread replaces
    // it between them.
    const MapTerrainSource* s = g_source;
    return s ? s->IsLand(p) : map.IsLand(p);
}

std::int16_t GetElevation(const Map& map, const LatLonPoint& p)
{
    const MapTerrainSource* s = g_source;
    // Map::GetElevation returns a whole number taken from an int16, so this cast loses nothing.
    return s ? s->GetElevation(p) : static_cast<std::int16_t>(map.GetElevation(p));
}

bool FindCrossing(const Map& map, const LatLonPoint& a, const LatLonPoint& b, int kind)
{
    if (const MapTerrainSource* s = g_source) return s->FindCrossing(a, b, kind);
    LatLonPoint crossing;
    return map.FindCrossing(a, static_cast<std::uint8_t>(kind), true, crossing, b);
}

bool ToMapXY(const Map& map, const LatLonPoint& p, std::int32_t& x, std::int32_t& y)
{
    if (!map.Projection()) return false;
    XYPoint out;
    map.ToMapXY(p, out);
    x = out.x;
    y = out.y;
    return true;
}
