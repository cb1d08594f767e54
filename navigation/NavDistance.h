#pragma once
// The one distance rule of route planning: the great-circle range, replaced under one degree by the
// plane formula (or, near the poles and across wide longitude differences, the spherical one).
#include <cstdint>

#include "Math/LatLonPoint.h"
#include "Math/NavMath.h"

/// Range from a to b in 1/4096 nm.
std::int32_t NavDistance(const LatLonPoint& a, const LatLonPoint& b);
