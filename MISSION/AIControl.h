#pragma once
// Whether a unit is steered by the computer, and the request to plan a mission unit's path again.
#include <cstdint>

class Unit;

/// The computer steers the unit: always without a world; for a human side's unit only while it is on a
/// mission other than the standing ones (no mission, plotted). False for id 0 or a missing unit.
bool IsAIControlled(const Unit& unit);
bool IsAIControlled(std::uint16_t unitId);
/// The unit is given its current path again, so that the planner routes it anew (a unit without a path
/// is left alone).
void ReissueUnitPaths(Unit& unit);
