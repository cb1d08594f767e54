#include "MISSION/MissionUnitRec.h"

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "scenario/SideManager.h"

MissionUnitRec* GetMissionUnitRec(std::uint16_t unitId)
{
    Unit* u = FindUnit(unitId);
    if (!u) return nullptr;
    Side* side = FindSide(u->sideId);
    if (!side) return nullptr;
    return side->operations.FindUnitRec(unitId);
}
