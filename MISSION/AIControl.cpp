/*
 * Decides from a unit's side and mission whether the computer steers it, and sets a copy of a
 * unit's path on it again.
 */
#include "MISSION/AIControl.h"

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "navigation/PathOrders.h"
#include "scenario/Side.h"

bool IsAIControlled(const Unit& unit)
{
    const Arena* world = CurrentWorld();
    if (!world) return true;
    const Side* side = FindSide(unit.sideId);
    // A unit whose side cannot be found counts as computer-steered, like one of a side without
    // playerFlag.
    if (!side || !side->playerFlag) return true;
    const std::uint16_t mission = side->operations.MissionOf(unit.GetId());
    return mission != OperationsManager::kNoMission && mission != OperationsManager::kPlotted;
}

bool IsAIControlled(std::uint16_t unitId)
{
    const Unit* u = unitId ? FindUnit(unitId) : nullptr;
    return u && IsAIControlled(*u);
}

void ReissueUnitPaths(Unit& unit)
{
    if (PathPoint* copy = GetUnitPathCopy(unit)) SetUnitPath(copy, unit.GetId());
}
