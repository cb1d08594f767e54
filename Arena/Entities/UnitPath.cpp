/*
 * Replaces a unit's path, applies its speed again and marks paths as changed; a null point leaves
 * it empty.
 */
#include "Arena/Entities/Unit.h"
#include "navigation/PathPoint.h"

void Unit::SetPath(PathPoint* first)
{
    path.RemoveAll();
    if (first) path.Append(first);
    SetSpeed(speed, altitude, true);
    PathsChanged() = true;
}

void Unit::SetOrderedAltitude(double) {}

void Unit::UpdateFormation(int) {}

StationRecord* Unit::FindMemberStation(std::uint16_t) { return nullptr; }
