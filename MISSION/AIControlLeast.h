#pragma once
// Whether a unit is steered by the computer, and the least form of the request to plan a unit's path
// again (recorded until the planner exists).
#include <cstdint>
#include <vector>

class Unit;

/// The computer steers the unit: always without a world; for a human side's unit only while it is on a
/// mission other than the standing ones (no mission, plotted). False for id 0 or a missing unit.
bool IsAIControlled(const Unit& unit);
bool IsAIControlled(std::uint16_t unitId);
void ReissueUnitPaths(Unit& unit);
/// Units whose paths were asked for again since the last call (tests).
std::vector<std::uint16_t> TakeReissuedUnitPaths();
