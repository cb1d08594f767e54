/*
 * Finds where a segment crosses the coast by bisection on the current session's map. Both ends are
 * classified as land or water first, and equal classes mean no search, even if the line crosses
 * the coast twice.
 */
#include "navigation/CoastlineCrossing.h"
#include <cstdlib>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Map/MapTerrain.h"

bool FindCoastlineCrossing(const LatLonPoint& from, const LatLonPoint& to, LatLonPoint& crossing)
{
    const Session* s = CurrentSession();
    if (!s || !s->map) return false;
    const Map& map = *s->map;
    const bool fromLand = IsLand(map, from);
    if (fromLand == IsLand(map, to)) return false;
    // 64-bit, so that adding two 32-bit coordinates for the midpoint cannot overflow.
    std::int64_t aLat = from.latitude, aLon = from.longitude, bLat = to.latitude, bLon = to.longitude;
    // Keep a on the side of `from` and b on the other until they are next to each other.
    while (std::llabs(bLat - aLat) > 1 || std::llabs(bLon - aLon) > 1) {
        const LatLonPoint mid(static_cast<std::int32_t>((aLat + bLat) / 2), static_cast<std::int32_t>((aLon + bLon) / 2));
        if (IsLand(map, mid) == fromLand) {
            aLat = mid.latitude;
            aLon = mid.longitude;
        } else {
            bLat = mid.latitude;
            bLon = mid.longitude;
        }
    }
    // The end on the side of `to` is returned, at most one unit per axis from the other side.
    crossing = LatLonPoint(static_cast<std::int32_t>(bLat), static_cast<std::int32_t>(bLon));
    return true;
}
