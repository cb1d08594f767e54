#pragma once
// Least forms of the mission planner's calls the sensor orders make: whether a unit is steered by
// the computer, and the request to plan a unit's path again (recorded until the planner exists).
#include <cstdint>
#include <vector>

class Unit;

bool IsAIControlled(const Unit& unit);
void ReissueUnitPaths(Unit& unit);
/// Units whose paths were asked for again since the last call (tests).
std::vector<std::uint16_t> TakeReissuedUnitPaths();
