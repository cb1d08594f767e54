// Least handler of the comm order until the sensors' comm handling lands: the comms mark only.
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "sensors/CommStateEvent.h"

bool CommStateEvent::HandleEvent()
{
    RemoveUnitEvents(GetType(), unitId);
    Unit* u = FindUnit(unitId);
    if (!u) return false;
    if (requestedState == kActive) u->SetFlags(Unit::kFlagCommsOn);
    else u->ClearFlags(Unit::kFlagCommsOn);
    return false;
}
