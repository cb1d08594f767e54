/*
 * Carries a leg to the planner and its answer back to the unit. RequestNavigationEvent turns start
 * and goal into a Nav_Path and submits it; ReturnPathEvent owns the finished request and either
 * searches again from the other end, extends the unit's path or records the failure. A found or
 * failed route ends with a MissionManeuverEvent, so the mission goes on in both cases. Request
 * ownership passes from the event to the navigator's queue or to Game2Nav::ReturnPath.
 */
#include "navigation/PathRequestEvents.h"

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/MissionEvents.h"
#include "common/ClearUnitPathState.h"
#include "navigation/Navigator.h"
#include "navigation/PathPoint.h"
#include "gameui/Game2UI.h"
#include "common/ReadChecks.h"

RequestNavigationEvent::RequestNavigationEvent(const LatLonPoint& s, const LatLonPoint& g, std::uint16_t unit,
                                               std::int16_t movement, std::uint8_t side)
    : start(s), goal(g), unitId(unit), movementType(movement), sideId(side)
{
}

bool RequestNavigationEvent::HandleEvent()
{
    Unit* u = FindUnit(unitId);
    if (!u) return false;
    Navigator* navigator = CurrentNavigator();
    if (u->Flags() & Unit::kFlagPathPending) {
        // Requests of this unit still in the queue are dropped, so the new one replaces them
        // instead of competing with them.
        if (navigator) navigator->CancelUnitRequests(unitId);
    } else {
        MarkUnitPlanning(*u, true);
    }
    auto request = std::make_unique<Nav_Path>();
    RemoveUnitEvents(Code(EventType::Tanker), unitId);
    request->unitId.SetRaw(unitId);
    request->sideId.SetRaw(sideId);
    request->movementType = static_cast<std::uint32_t>(static_cast<std::int32_t>(movementType.Get()));
    request->threatMask.SetRaw(u->navigationFlags);
    if (u->groupId != 0) {
        // A member keeps out of what its group keeps out of.
        const Unit* group = FindUnit(u->groupId);
        // Both 0 and a blank count as no group type; the member then keeps its own mask.
        if (group && group->GroupType() != 0 && group->GroupType() != ' ') request->threatMask.SetRaw(group->navigationFlags);
    }
    // The order matters: the first waypoint is the start and the second the goal, and the retry in
    // ReturnPathEvent swaps exactly these two.
    request->waypoints.Append(new WayPoint(start));
    request->waypoints.Append(new WayPoint(goal));
    if (navigator) {
        Nav_Path* r = request.release();
        // True means answered at once, so the request is passed on here; false means the queue
        // owns it and `r` must be left alone. Without a navigator the request is simply freed.
        if (navigator->Submit(r)) Game2Nav::ReturnPath(r);
    }
    ScreenChanged();  // drawn by the next main-loop pass: no screen copy inside the event
    return false;
}

void RequestNavigationEvent::Read(ByteReader& r, const FormatVersion&)
{
    start.Read(r);
    goal.Read(r);
    unitId.SetRaw(r.u16());
    movementType.SetRaw(r.i16());
    sideId.SetRaw(r.u8());
    time.SetRaw(r.u32());
    CheckPosition(r, start.latitude, start.longitude, "route request start");
    CheckPosition(r, goal.latitude, goal.longitude, "route request goal");
}

void RequestNavigationEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    start.Write(w);
    goal.Write(w);
    w.u16(unitId);
    // The sign survives the trip: -1 is written as 0xFFFF and read back through i16 as -1.
    w.u16(static_cast<std::uint16_t>(movementType.Get()));
    w.u8(sideId);
    w.u32(time);
}

ReturnPathEvent::ReturnPathEvent(std::uint16_t unit, Nav_Path* request) : m_request(request), unitId(unit) {}

namespace {
/// The request's waypoints as a chain of path points, in the order given or reversed; null for none.
PathPoint* BuildChain(const WayPointList& waypoints, bool reversed)
{
    const WayPoint* first = waypoints.First();
    if (!first) return nullptr;
    if (!reversed) return new PathPoint(*first, nullptr);
    WayPointList backwards;
    // The waypoints are copied, so the request's own list stays as it is. The path points take
    // only positions from the temporary list and do not need it afterwards.
    for (const WayPoint* w = waypoints.Last(); w; w = w->Prev()) backwards.Append(new WayPoint(*w));
    return new PathPoint(*backwards.First(), nullptr);
}
}  // namespace

bool ReturnPathEvent::HandleEvent()
{
    Unit* u = FindUnit(unitId);
    if (!u || !m_request) return false;
    // The path may be about to grow beyond this point. A mission step left on it would fire
    // halfway along, so it is removed here and a new one is put at the final end below.
    if (PathPoint* last = u->path.Last()) {
        GameEvent* e = last->events.First();
        while (e) {
            GameEvent* next = e->Next();
            if (e->GetType() == Code(EventType::MissionManeuver)) delete e;  // leaves the list as it goes
            e = next;
        }
    }
    const std::uint32_t mode = m_request->mode;
    if (mode == Nav_Path::kSecondSearch) {
        // The first search failed: once more from the goal towards the start.
        auto retry = std::make_unique<Nav_Path>(*m_request);
        while (retry->waypoints.Count() > 2) delete retry->waypoints.Last();
        if (WayPoint* first = retry->waypoints.First()) {
            retry->waypoints.Remove(first);
            retry->waypoints.Append(first);
        }
        if (Navigator* navigator = CurrentNavigator()) {
            Nav_Path* r = retry.release();
            if (navigator->Submit(r)) Game2Nav::ReturnPath(r);
        }
        // The unit's path and planning mark stay untouched until the second search is answered.
        return false;
    }
    const bool found = mode == Nav_Path::kFoundFirst || mode == Nav_Path::kFoundSecond;
    if (found) {
        // A route from the second search runs from goal to start, so it is reversed to lead away
        // from the unit.
        PathPoint* chain = BuildChain(m_request->waypoints, mode == Nav_Path::kFoundSecond);
        // The successor has to be read before the first point is deleted.
        PathPoint* leg = chain ? chain->Next() : nullptr;
        delete chain;  // the start: where the unit already is
        const bool hadPath = u->path.First() != nullptr;
        PathPoint* result = leg;
        if (hadPath && leg) {
            // A further leg is joined to a copy of the present path, which SetPath then installs
            // in its place. With a path P, A and an answer A, Q, B, the leading A is dropped and
            // the result is P, A, Q, B.
            PathPoint* copy = PathPoint::CopyPath(u->path.First());
            LinkedList<PathPoint>::AppendChain(leg, LinkedList<PathPoint>::GetLast(copy));
            result = copy;
        } else if (hadPath) {
            result = PathPoint::CopyPath(u->path.First());
        }
        u->SetPath(result);
        MarkUnitPlanning(*u, false);
        u->UpdateDataBlock();
        Game2Nav::RefreshSelectedUnitPath(unitId);
        // Only the first leg reports a new path to the formation; later legs just lengthen it.
        if (!hadPath) u->UpdateFormation(1);
    } else {
        // After a failure the unit keeps whatever path it has, including legs planned earlier.
        u->ClearFlags(Unit::kFlagPathPending);
        ClearUnitPathState(unitId);
        MarkUnitPlanning(*u, false);
    }
    auto* step = new MissionManeuverEvent(unitId);
    step->SetNoRoute(found ? 0 : 1);
    // With a path, the step waits on the last point until the unit gets there. Without one it is
    // scheduled directly: at game time 500 and compression 4 it is due at 505.
    if (PathPoint* last = u->path.Last()) {
        last->AddEvent(step);
    } else {
        Arena* world = CurrentWorld();
        step->SetTime(world ? world->GameTime() + world->GetTimeCompression() + 1 : 1);
        ScheduleEvent(step);
    }
    return false;
}

void ReturnPathEvent::Read(ByteReader& r, const FormatVersion& fileVersion)
{
    // The request is read into a local first, so a damaged record leaves m_request unchanged.
    auto request = std::make_unique<Nav_Path>();
    if (!request->ReadReturned(r, fileVersion)) {
        if (r.ok()) r.Fail("ReturnPathEvent: damaged path request");
        return;
    }
    m_request = std::move(request);
    unitId.SetRaw(r.u16());
    time.SetRaw(r.u32());
}

void ReturnPathEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    if (m_request) {
        m_request->Write(w);
    } else {
        // An event without a request still writes a default one, so the unit and time that follow
        // keep their place in the record.
        Nav_Path empty;
        empty.Write(w);
    }
    w.u16(unitId);
    w.u32(time);
}
