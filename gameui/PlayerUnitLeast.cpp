/*
 * A unit counts as the player's only when a world exists and its side equals a nonzero current
 * side.
 */
#include "gameui/PlayerUnitLeast.h"

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"

bool IsPlayerUnit(const Unit& unit)
{
    Arena* world = CurrentWorld();
    return world && world->Sides().CurrentSide() != 0 && unit.sideId == world->Sides().CurrentSide();
}
