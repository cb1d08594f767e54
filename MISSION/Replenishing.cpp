/*
 * Turns a unit's begin, end or clear request into a call on the mission that holds it, found
 * afresh through the side's operations each time.
 */
#include "MISSION/Replenishing.h"

#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/MissionRec.h"
#include "MISSION/OperationsManager.h"
#include "scenario/Side.h"

namespace {
// Null for an unknown side; the three calls below then do nothing.
MissionRec* MissionOf(std::uint16_t sideId, std::uint16_t unitId)
{
    Side* side = FindSide(sideId);
    return side ? side->operations.GetMissionOfUnit(unitId) : nullptr;
}
}  // namespace

void BeginUnitReplenishing(std::uint16_t sideId, std::uint16_t unitId)
{
    if (MissionRec* m = MissionOf(sideId, unitId)) m->BeginReplenishing(unitId);
}

void EndUnitReplenishing(std::uint16_t sideId, std::uint16_t unitId)
{
    if (MissionRec* m = MissionOf(sideId, unitId)) m->EndReplenishing(unitId);
}

void ClearUnitTask(std::uint16_t sideId, std::uint16_t unitId)
{
    if (MissionRec* m = MissionOf(sideId, unitId)) m->ClearUnitTask(unitId);
}
