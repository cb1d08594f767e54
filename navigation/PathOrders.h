#pragma once
// The interface's path orders: a path proposed for a unit is set at once when every leg of it can be
// followed as it is, otherwise handed to the planner leg by leg.
#include <cstdint>

class PathPoint;
class Unit;

/// The movement kind of a platform type code for path checks: 1 air, 2 surface, 4 subsurface, 0 none
/// (by the type group, the code masked with 0xFE00).
std::uint32_t MovementKindOfTypeCode(std::uint16_t typeCode);
/// Whether the unit can follow the proposed chain unchanged, starting from where it is.
bool CheckUnitPath(const Unit& unit, const PathPoint* path);
/// The central path order; takes the chain (null clears the path). A legal path is set at once and the
/// unit's mission is asked for its next step; an illegal one is planned from the unit's position, except
/// for a free unit under the player's control while the executive officer does not plan paths (bit 0x1):
/// that one keeps its old path and the refusal is posted.
void SetUnitPath(PathPoint* path, std::uint16_t unitId);
/// A new copy of the unit's path, or null.
PathPoint* GetUnitPathCopy(const Unit& unit);
