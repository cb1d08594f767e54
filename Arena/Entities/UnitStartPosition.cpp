/*
 * Puts a unit on a given start point; an illegal point leaves it where it was.
 */
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "navigation/PathPoint.h"

void Unit::MoveToStartPosition(const LatLonPoint& position)
{
    if (!IsLegalPoint(GetNavigationDomain(), position, sideId, navigationFlags)) return;
    SetLocation(position);
    UpdateProjection();
}
