/*
 * Drops a unit's outstanding path work: its navigator requests, its three kinds of queued path
 * event, and its pending marks.
 */
#include "common/ClearUnitPathState.h"

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/EventTypes.h"
#include "navigation/Navigator.h"

void MarkUnitPlanning(Unit& unit, bool planning)
{
    if (planning) unit.SetFlags(Unit::kFlagPathPending);
    else unit.ClearFlags(Unit::kFlagPathPending);
    // The unit flag and the display flag must change together.
    unit.SetDisplayFlags(kStatusPathPending, planning);
}

void ClearUnitPathState(std::uint16_t unitId)
{
    if (Navigator* n = CurrentNavigator()) n->CancelUnitRequests(unitId);
    RemoveUnitEvents(Code(EventType::RequestNavigation), unitId);
    RemoveUnitEvents(Code(EventType::ProcessUnitPath), unitId);
    RemoveUnitEvents(Code(EventType::ReturnPath), unitId);
    // The unit may no longer exist; the steps above need only its id.
    if (Unit* u = FindUnit(unitId)) MarkUnitPlanning(*u, false);
}
