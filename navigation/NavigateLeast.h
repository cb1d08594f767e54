#pragma once
// Least form of the navigation layer's leg test for a unit: legal unless a test installs its own.
#include <functional>

#include "Math/LatLonPoint.h"

class Unit;

using LegForUnitTest = std::function<bool(Unit& unit, const LatLonPoint& from, const LatLonPoint& to)>;
/// The installed test; empty means every leg is legal.
LegForUnitTest& LegForUnitTestHook();
bool IsLegForUnitLegal(Unit& unit, const LatLonPoint& from, const LatLonPoint& to);
