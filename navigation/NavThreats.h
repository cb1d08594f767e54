#pragma once
// The planner's view of a side's threat zones: which zones a side holds, and the three segment queries
// over the zones whose type is in a threat mask. The side's threat manager supplies the zones; a source
// installed here (tests, tools) answers in its place.
#include <cstdint>
#include <functional>

#include "Map/Threat_Poly.h"
#include "Math/LatLonPoint.h"

namespace navthreats {

/// The zones of a side (0 = the player's current side, already resolved by the caller); null: none.
using ZoneSource = std::function<ThreatZoneList*(std::uint16_t sideId)>;
/// Installs the source (an empty function removes it).
void SetZoneSource(ZoneSource source);

/// The side's zones, or null when the side does not exist or holds none.
ThreatZoneList* ZonesOf(std::uint16_t sideId);
/// The side id a request means: `sideId`, or the player's current side for 0.
std::uint16_t ResolveSide(std::uint16_t sideId);
/// Whether the side exists (it then has a threat manager, possibly without zones).
bool HasThreatManager(std::uint16_t sideId);

/// True when the segment crosses the outline of one zone of the mask an odd number of times, that is
/// exactly one end lies inside it. Legs wholly inside a zone, or through it and out, do not count.
bool SegmentCrossesThreat(const ThreatZoneList* zones, std::uint32_t mask, const LatLonPoint& a, const LatLonPoint& b);
/// Id of the zone of the mask whose crossing with the segment lies nearest `from` (0 = none); the
/// crossing is written to `out` (invalid when none).
std::uint16_t FindNearestCrossing(LatLonPoint& out, const ThreatZoneList* zones, const LatLonPoint& from,
                                  const LatLonPoint& to, std::uint32_t mask);
/// With `firstCrossing` the crossing with the first zone crossed, else the nearest over all zones;
/// true when `out` is valid.
bool FindCrossing(LatLonPoint& out, const ThreatZoneList* zones, std::uint32_t mask, bool firstCrossing,
                  const LatLonPoint& from, const LatLonPoint& to);

}  // namespace navthreats
