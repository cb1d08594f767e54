#pragma once
// The planner's view of a side's threat zones: the side's threat manager (none when the side does not
// exist, so no zone counts) and the three segment queries over the zones of a threat mask.
#include <cstdint>

#include "Math/LatLonPoint.h"

class ThreatManager;
class Threat_Poly;

namespace navthreats {

/// The side id a request means: `sideId`, or the player's current side for 0.
std::uint16_t ResolveSide(std::uint16_t sideId);
/// The side's threat manager (0 = the player's side), null when the side does not exist.
ThreatManager* GetThreatManager(std::uint16_t sideId);

/// True when the segment crosses the outline of one zone of the mask an odd number of times, that is
/// exactly one end lies inside it; false without a manager.
bool SegmentCrossesThreat(const ThreatManager* manager, std::uint32_t mask, const LatLonPoint& a, const LatLonPoint& b);
/// Id of the zone of the mask whose crossing with the segment lies nearest `from` (0 = none); the
/// crossing is written to `out` (invalid when none).
std::uint16_t FindNearestCrossing(LatLonPoint& out, const ThreatManager* manager, const LatLonPoint& from,
                                  const LatLonPoint& to, std::uint32_t mask);
/// With `firstCrossing` the crossing with the first zone crossed, else the nearest over all zones;
/// true when `out` is valid.
bool FindCrossing(LatLonPoint& out, const ThreatManager* manager, std::uint32_t mask, bool firstCrossing,
                  const LatLonPoint& from, const LatLonPoint& to);
/// The zone with that id, or null.
Threat_Poly* FindZone(const ThreatManager* manager, std::uint16_t id);

}  // namespace navthreats
