#include "gameui/PlayerUnitLeast.h"

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"

bool IsPlayerUnit(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    const Arena* world = CurrentWorld();
    if (!u || !world || u->IsRemoved()) return false;
    return u->sideId == const_cast<Arena*>(world)->Sides().CurrentSide();
}
