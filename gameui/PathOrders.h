#pragma once
// The interface's path orders: a path proposed for a unit is set at once when every leg of it can be
// followed as it is, otherwise handed to the planner leg by leg.
#include <cstdint>

class PathPoint;
class Unit;

/// Whether the unit can follow the proposed chain unchanged, starting from where it is.
bool CheckUnitPath(const Unit& unit, const PathPoint* path);
/// Clears the unit's path; a proposal that passes CheckUnitPath becomes the path, any other is planned
/// by a ProcessUnitPathEvent from a point at the unit's position. Takes the chain (deleted for an
/// unknown unit).
void SetUnitPath(PathPoint* path, std::uint16_t unitId);
/// A new copy of the unit's path, or null.
PathPoint* GetUnitPathCopy(const Unit& unit);
