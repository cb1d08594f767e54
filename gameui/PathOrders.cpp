/*
 * Checks a proposed path against the navigation rules, then either gives it to the unit or queues
 * it for planning. SetUnitPath owns the chain it is given and passes it on to the unit or the
 * event.
 */
#include "gameui/PathOrders.h"

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "navigation/Nav_Path.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"

bool CheckUnitPath(const Unit& unit, const PathPoint* path)
{
    // A throwaway path with the unit's own side, domain and flags, starting at its position so
    // that the leg to the first point is checked too.
    Nav_Path check;
    check.unitId.SetRaw(unit.GetId());
    check.sideId.SetRaw(unit.sideId);
    check.movementType = static_cast<std::uint32_t>(unit.GetNavigationDomain());
    check.threatMask.SetRaw(unit.navigationFlags);
    check.waypoints.Append(new WayPoint(unit.location));
    for (const PathPoint* p = LinkedList<PathPoint>::GetFirst(const_cast<PathPoint*>(path)); p; p = p->Next())
        check.waypoints.Append(new WayPoint(p->location));
    return check.CheckLegs();
}

void SetUnitPath(PathPoint* path, std::uint16_t unitId)
{
    Unit* u = FindUnit(unitId);
    if (!u) {
        PathPoint::DeletePath(path);
        return;
    }
    // Comes before the null test, so a null path simply clears the old one.
    u->ClearPath();
    if (!path) return;
    path = LinkedList<PathPoint>::GetFirst(path);
    if (CheckUnitPath(*u, path)) {
        u->SetPath(path);
        return;
    }
    // The planner's chain needs a starting point, so one at the unit's position becomes its new
    // head.
    auto* here = new PathPoint;
    here->SetLocation(u->location);
    here->UpdateProjection();
    LinkedList<PathPoint>::InsertChainBefore(here, path);
    ScheduleEvent(new ProcessUnitPathEvent(unitId, here));
}

PathPoint* GetUnitPathCopy(const Unit& unit)
{
    return PathPoint::CopyPath(const_cast<Unit&>(unit).path.First());
}
