#include "Map/MapTerrain.h"

#include <atomic>

#include "Map/Map.h"
#include "Math/XYPoint.h"

namespace {
std::atomic<const MapTerrainSource*> g_source{nullptr};
}

void SetMapTerrainSource(const MapTerrainSource* source) { g_source = source; }

bool IsLand(const Map&, const LatLonPoint& p)
{
    const MapTerrainSource* s = g_source;
    return s && s->IsLand(p);
}

std::int16_t GetElevation(const Map&, const LatLonPoint& p)
{
    const MapTerrainSource* s = g_source;
    return s ? s->GetElevation(p) : 0;
}

bool FindCrossing(const Map&, const LatLonPoint& a, const LatLonPoint& b, int kind)
{
    const MapTerrainSource* s = g_source;
    return s && s->FindCrossing(a, b, kind);
}

bool ToMapXY(const Map& map, const LatLonPoint& p, std::int32_t& x, std::int32_t& y)
{
    const MapProjection* proj = map.Projection();
    if (!proj) return false;
    XYPoint out;
    proj->LatLon_to_XY(p, out);
    x = out.x;
    y = out.y;
    return true;
}
