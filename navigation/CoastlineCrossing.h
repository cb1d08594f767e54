#pragma once
// The coastline-crossing search of the base placement: where the straight line from a point in the water to a
// point on land meets the coast, found by halving the segment against the map's land test.
#include "Math/LatLonPoint.h"

/// True with the crossing point when `from` and `to` lie on different sides of the coast of the
/// session's map; false without a map or without a crossing.
bool FindCoastlineCrossing(const LatLonPoint& from, const LatLonPoint& to, LatLonPoint& crossing);
