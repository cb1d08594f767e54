#pragma once
// Test data for the sides: positions in degrees, path-point chains, and a three-side manager with
// postures, reference points, a start location, zones and missions.
#include <cstdint>
#include <vector>

#include "Math/LatLonPoint.h"

class PathPoint;
class SideManager;

namespace sidetest {
LatLonPoint Deg(double lat, double lon);
/// A chain of path points at the positions; the caller frees it with PathPoint::DeletePath.
PathPoint* Chain(const std::vector<LatLonPoint>& at);
/// Blue (1), Red (2), Green (3): 1 hostile to 2, 2 friendly to 1, 3 hostile to 1; Blue holds "Harbour"
/// (id 1), a locked point (2), zone 1 (0x10) and unit 9 in Plotted as its current unit; Red a point and
/// a start record for unit 7 with two positions; Green the neutral zone 4, not human playable, its
/// side pass at phase 1. Red is current.
void BuildThreeSides(SideManager& m);
}  // namespace sidetest
