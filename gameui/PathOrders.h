#pragma once
// Path orders of the game screens: check a path for a unit, give a unit a path, copy a unit's path.
// Least form until the path planner exists: every path is legal and is set at once.
#include <cstdint>

class PathPoint;
class Unit;

/// Whether the path is one the unit may follow from its position.
bool CheckUnitPath(const Unit& unit, const PathPoint* path);
/// Gives the unit (found in the world) the path, taking the chain; without the unit the chain is deleted.
void SetUnitPath(PathPoint* path, std::uint16_t unitId);
/// A copy of the unit's path, null when it has none.
PathPoint* GetUnitPathCopy(const Unit& unit);
