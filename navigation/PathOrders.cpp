/*
 * Decides what happens to a path proposed for a unit: refuse it, send it to the server, set it, or
 * have it planned. SetUnitPath owns the chain from the moment it is called, and every branch
 * deletes it or passes it on. CheckUnitPath makes the choice between setting and planning by
 * testing the legs in a temporary Nav_Path. Refusal and the client case come before the first
 * change to the unit, so both leave its present path intact.
 */
#include "navigation/PathOrders.h"

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/TimeCompression.h"
#include "Event/MissionEvents.h"
#include "common/ClearUnitPathState.h"
#include "gameui/Game2UI.h"
#include "common/GameErrors.h"
#include "Arena/XOAssistance.h"
#include "navigation/Nav_Path.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"

namespace {
constexpr std::uint16_t kXOPlansPaths = 0x1;

// Compares exactly, without a tolerance: the smallest shift in either coordinate counts as another
// place.
bool SamePlace(const LatLonPoint& a, const LatLonPoint& b)
{
    return a.latitude == b.latitude && a.longitude == b.longitude;
}
}  // namespace

std::uint32_t MovementKindOfTypeCode(std::uint16_t typeCode)
{
    // The mask keeps the top seven bits: 0x5123 becomes 0x5000 and gives 1, while 0x5200 keeps its
    // value, matches no case and gives 0.
    switch (typeCode & 0xFE00) {
        case 0x0400: case 0x5000: case 0x6000: case 0x7000: return 1;
        case 0x0200: case 0x1000: case 0x2000: return 2;
        case 0x0600: case 0x3000: case 0x4000: return 4;
        default: return 0;
    }
}

bool CheckUnitPath(const Unit& unit, const PathPoint* path)
{
    Nav_Path check;
    check.unitId.SetRaw(unit.GetId());
    check.sideId.SetRaw(unit.sideId);
    check.movementType = static_cast<std::uint32_t>(unit.GetNavigationDomain());
    check.threatMask.SetRaw(unit.navigationFlags);
    // The unit's own position comes first, so the leg from there to the first proposed point is
    // checked too; a path of one point still has one leg.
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
    // The caller may pass a point from the middle of the chain; the rest of the code needs its
    // head.
    if (path) path = LinkedList<PathPoint>::GetFirst(path);
    const bool legal = path && CheckUnitPath(*u, path);
    if (path && !legal && IsPlayerUnit(*u) && u->groupId == 0 && !(XOAssistance() & kXOPlansPaths)) {
        // Nobody plans it: the unit keeps the path it had, and the player is told why.
        PathPoint::DeletePath(path);
        PostGameMessage("Navigator: Requested Path was illegal (e.g., ship in land)");
        return;
    }
    // A client's path is the server's to set: the unit keeps its old one until the next update.
    if (missions::GetBuild() == missions::Build::Client) return SendClientSetUnitPath(path, unitId);
    const PathPoint* old = u->path.First();
    // This has to be worked out before ClearPath, after which `old` must not be used. Only the
    // first points are compared, with a default location standing for no path.
    bool changed = !SamePlace(old ? old->location : LatLonPoint{}, path ? path->location : LatLonPoint{});
    u->ClearPath();
    ClearUnitPathState(unitId);
    const bool isGroup = u->GroupType() != 0;
    bool setDirectly = false;
    if (path && legal) {
        // The manoeuvre steps a new path carries stay: an evasion's point resumes the mission there.
        u->SetPath(path);
        Game2Nav::RefreshSelectedUnitPath(unitId);
        if (isGroup) {
            u->UpdateFormation(changed);
            // The general group update below runs as well, so the change is reported just once: a
            // group with a new first point gets true here and false there.
            changed = false;
        }
        setDirectly = true;
    } else if (path) {
        // The planner works from point to point, so the unit's position is put in front as the
        // start of the first leg.
        auto* here = new PathPoint;
        here->SetLocation(u->location);
        here->UpdateProjection();
        LinkedList<PathPoint>::InsertChainBefore(here, path);
        ScheduleEvent(new ProcessUnitPathEvent(unitId, here));
    }
    if (isGroup) u->UpdateFormation(changed);
    // From here `path` serves only as a null test, since the chain has been handed over. A path
    // being planned gets no mission step here; ReturnPathEvent adds one with the planner's answer.
    if (setDirectly || !path) {
        auto* next = new MissionManeuverEvent(unitId);
        const Arena* world = CurrentWorld();
        // A unit left without a path gets its next step one execution unit later instead of at
        // once.
        if (!u->path.First() && world) next->SetTime(world->GameTime() + TimeCompression().executionUnit_s);
        ScheduleEvent(next);
    }
    u->UpdateDataBlock();
}

PathPoint* GetUnitPathCopy(const Unit& unit)
{
    return PathPoint::CopyPath(const_cast<Unit&>(unit).path.First());
}
