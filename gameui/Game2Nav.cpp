/*
 * Turns the interface's movement, sensor and communication orders into game events or direct
 * changes to a unit, and keeps the edited copy of the selected unit's path in step with the path
 * itself. Orders for a path point go through AddPathEvent, which finds the point by place, hands
 * it the event and has the copy rebuilt. Emission orders are built first, then routed by Deliver
 * to the queue, a path point, a formation station or the pending list. In a client build, orders
 * for path points and stations go to the server instead of being applied here.
 */
#include "gameui/Game2Nav.h"

#include <algorithm>

#include "Arena/Entities/Platform.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/StationRecord.h"
#include "gameui/Game2UI.h"
#include "gameui/Game2UIRecorder.h"
#include "navigation/PathOrders.h"
#include "gameui/SideSelection.h"
#include "scenario/Side.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"
#include "navigation/PathRequestEvents.h"
#include "sensors/CommStateEvent.h"
#include "sensors/SensorStateEvent.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "MPLR/Messages.h"

namespace {
constexpr std::uint16_t kPathPointClickMode = 7;
// The two lists mark an empty entry with opposite ends of the integer range, so a reader has to
// test for the mark of the list it holds.
constexpr std::int32_t kEmptyAltitude = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t kEmptyDepth = 0x7FFFFFFF;

// A list shorter than index gives null. The negative case needs its own test, because the loop
// would not run and would leave p at the head.
PathPoint* PointAt(PathPoint* head, int index)
{
    PathPoint* p = head;
    for (int i = 0; p && i < index; ++i) p = p->Next();
    return index < 0 ? nullptr : p;
}

// Takes ownership of the event. Each branch releases it to its next owner, moves it, or lets it be
// deleted on return, as happens after it was sent to the server or when there is no station.
void Deliver(Unit& u, std::unique_ptr<GameEvent> event, const PathPoint* point, OrderDelivery delivery)
{
    switch (delivery) {
    case OrderDelivery::NowOrAtPoint:
        if (point) AddPathEvent(u.GetId(), event.release(), point);
        else ScheduleEvent(event.release());
        return;
    case OrderDelivery::WithStation: {
        Unit* group = u.groupId ? FindUnit(u.groupId) : nullptr;
        // The group != &u test keeps a unit whose groupId leads back to itself from being asked
        // for its own station.
        StationRecord* station = group && group != &u ? group->FindMemberStation(u.GetId()) : nullptr;
        // A client's stations are the server's: it adds the order there.
        if (station && missions::GetBuild() == missions::Build::Client) return SendStationEvent(u.GetId(), *event);
        if (station) station->AddStationEvent(event.release());
        return;  // no station for the unit: the order has nowhere to go
    }
    default:
        PendingStationOrders().push_back(std::move(event));
        return;
    }
}
}  // namespace

namespace Game2Nav {

void ReturnPath(Nav_Path* request)
{
    if (!request) return;
    ScheduleEvent(new ReturnPathEvent(request->unitId, request));
}

// The call is recorded and PathsChanged raised for whatever unit is named; the edited copy is
// rebuilt only for the selected unit, and not while a threat zone is being edited.
void RefreshSelectedUnitPath(std::uint16_t unitId)
{
    RecordUICall(UICall::PathRefresh, unitId);
    PathsChanged() = true;
    if (unitId == 0 || unitId != SelectedUnitId() || EditedThreatPolyId() != 0) return;
    const PathPoint* kept = EditedPathCurrent();
    const bool hadPoint = kept != nullptr;
    // The place is copied out by value, since the point belongs to the edited path that is about
    // to be replaced.
    const LatLonPoint keptPlace = hadPoint ? kept->location : LatLonPoint{};
    const Unit* u = FindUnit(unitId);
    PathPoint* copy = u ? GetUnitPathCopy(*u) : nullptr;
    PathPoint* current = nullptr;
    // The first point at the kept place wins. If the path no longer has a point there, current
    // stays null and the new copy has no current point.
    if (hadPoint)
        for (PathPoint* p = copy; p && !current; p = p->Next())
            if (p->location == keptPlace) current = p;
    SetEditedPath(nullptr, nullptr);
    SetEditedPath(copy, current);
    if (MapCommandMode() == kPathPointClickMode) SetMapCommandMode(0);
    // Marked for the next main-loop pass: this runs inside events too, which must not draw.
    RecordUICall(UICall::Refresh, 1);
    ScreenChanged();
}

}  // namespace Game2Nav

void SetUnitSpeed(std::uint16_t unitId, std::uint16_t speed_kt)
{
    // Removal has to come before scheduling; the other way round it would take out the new order
    // too.
    RemoveUnitEvents(Code(EventType::SetSpeed), unitId);
    ScheduleEvent(new SetSpeedEvent(unitId, speed_kt));
}

void SetUnitAltitude(std::uint16_t unitId, std::int32_t altitude_m)
{
    RemoveUnitEvents(Code(EventType::SetAlt), unitId);
    ScheduleEvent(new SetAltEvent(unitId, static_cast<double>(altitude_m)));
}

void AddPathEvent(std::uint16_t unitId, GameEvent* event, const PathPoint* point)
{
    // Wrapping the raw pointer first means that each early return below deletes the event.
    std::unique_ptr<GameEvent> owned(event);
    Unit* u = FindUnit(unitId);
    if (!u || !point || !owned) return;
    int index = 0;
    PathPoint* on = u->path.First();
    // The caller's point may belong to the edited copy, so points are matched by location and not
    // by address. index counts the links passed, for use after the refresh.
    for (; on && on->location != point->location; on = on->Next()) ++index;
    if (!on) {
        ScheduleEvent(owned.release());
        return;
    }
    // A client's path is the server's: the order goes on its point there, and shows with the next update.
    if (missions::GetBuild() == missions::Build::Client) return SendEventToPathPoint(unitId, *on, *owned);
    on->AddEvent(owned.release());
    // Worked out before the refresh. The refresh keeps the point that was current; the last line
    // then moves to the point that got the order: with index 2, the third point of the new copy.
    const bool editing = unitId == SelectedUnitId() && EditedThreatPolyId() == 0;
    Game2Nav::RefreshSelectedUnitPath(unitId);
    if (editing) SetEditedPathCurrent(PointAt(EditedPathHead(), index));
}

void SetUnitSpeedAtPoint(std::uint16_t unitId, const PathPoint* point, std::uint16_t speed_kt)
{
    AddPathEvent(unitId, new SetSpeedEvent(unitId, speed_kt), point);
}

void SetUnitAltitudeAtPoint(std::uint16_t unitId, const PathPoint* point, std::int32_t altitude_m)
{
    AddPathEvent(unitId, new SetAltEvent(unitId, static_cast<double>(altitude_m)), point);
}

void SuspendMissionManeuvers()
{
    if (Unit* u = FindUnit(SelectedUnitId())) u->SetFlags(kFlagManeuversSuspended);
}

void ClearSelectedUnitPath()
{
    if (Unit* u = FindUnit(SelectedUnitId())) u->ClearPath();
}

void MoveSelectedUnitToPlotted()
{
    const Unit* u = FindUnit(SelectedUnitId());
    // A client's missions are the server's: it moves a unit given orders there.
    if (u && missions::GetBuild() == missions::Build::Client) {
        SendClientMessage(MsgUnitGivenOrders(u->GetId()));
        return;
    }
    if (Side* side = u ? FindSide(u->sideId) : nullptr) side->operations.MoveToPlotted(u->GetId());
}

void ResumeMissionManeuvers()
{
    if (Unit* u = FindUnit(SelectedUnitId())) u->ClearFlags(kFlagManeuversSuspended);
}

void OrderSensorState(std::uint16_t unitId, int state, int sensorGroup, const PathPoint* point,
                      OrderDelivery delivery, const IntermittentTiming& timing)
{
    Unit* u = FindUnit(unitId);
    if (!u) return;
    auto e = std::make_unique<SensorStateEvent>();
    e->unitId = unitId;
    e->sensorType = sensorGroup == 0 ? 1 : sensorGroup == 1 ? 5 : sensorGroup == 2 ? 7 : 0;
    // Intermittent is the active request plus times: state 2 with 60 s passive and 30 s active
    // gives requestedState 2, passiveTime 60 and activeTime 30, while state 1 gives 2 and leaves
    // the times alone.
    e->requestedState = state == 0 ? 3 : 2;
    if (state == 2) {
        e->passiveTime = timing.passive_s;
        e->passiveVariation = timing.passiveSpread;
        e->activeTime = timing.active_s;
        e->activeVariation = timing.activeSpread;
    }
    Deliver(*u, std::move(e), point, delivery);
}

void OrderCommState(std::uint16_t unitId, int state, const PathPoint* point, OrderDelivery delivery,
                    const IntermittentTiming& timing)
{
    Unit* u = FindUnit(unitId);
    if (!u) return;
    auto e = std::make_unique<CommStateEvent>();
    e->SetUnitId(unitId);
    e->SetRequestedState(state == 1 || state == 2 ? CommStateEvent::kActive : CommStateEvent::kPassive);
    // The active pair is passed first although IntermittentTiming holds the passive pair first.
    // All four are integers, so the compiler would not catch a swap.
    if (state == 2) e->SetTiming(timing.active_s, timing.activeSpread, timing.passive_s, timing.passiveSpread);
    Deliver(*u, std::move(e), point, delivery);
}

std::vector<std::unique_ptr<GameEvent>>& PendingStationOrders()
{
    // One list for the whole program, made on the first call; callers add to it and empty it
    // through the reference.
    static std::vector<std::unique_ptr<GameEvent>> orders;
    return orders;
}

// With lowest 10, minimum 20, highest 9000 and lowLevel false, the result is 20, 31, 2001, 7501,
// 9000, empty.
std::array<std::int32_t, 6> AircraftAltitudePresets(std::int32_t lowest_m, std::int32_t highest_m,
                                                    std::int32_t minimum_m, bool lowLevel)
{
    lowest_m = std::max(lowest_m, minimum_m);
    const std::int32_t b = lowLevel ? 101 : 31;
    std::array<std::int32_t, 6> p{};
    p[1] = std::min(b, highest_m);
    // A lowest height not below the second entry would break the rising order, so it is left
    // empty: 50 is dropped against 31 but kept against 101 when lowLevel is set.
    p[0] = lowest_m < p[1] ? lowest_m : kEmptyAltitude;
    p[2] = std::min(2001, highest_m);
    p[3] = std::min(7501, highest_m);
    p[4] = std::min(20001, highest_m);
    p[5] = std::min(50001, highest_m);
    // Clamping repeats the highest value in the later entries; the loop keeps its first appearance
    // and empties the rest.
    bool reached = false;
    for (std::int32_t& v : p) {
        if (reached) v = kEmptyAltitude;
        else if (v == highest_m) reached = true;
    }
    return p;
}

// Depths are negative, so max picks the shallower. With deepest_m -300 and no ice the result is 0,
// -20, -50, -300, empty, empty.
std::array<std::int32_t, 6> SubmarineDepthPresets(std::int32_t deepest_m, bool underIce)
{
    std::array<std::int32_t, 6> p{};
    p[0] = underIce ? kEmptyDepth : std::max(0, deepest_m);
    p[1] = std::max(-20, deepest_m);
    p[2] = std::max(-50, deepest_m);
    p[3] = std::max(-500, deepest_m);
    p[4] = std::max(-1200, deepest_m);
    p[5] = deepest_m;
    bool reached = false;
    for (std::int32_t& v : p) {
        if (reached) v = kEmptyDepth;
        else if (v == deepest_m) reached = true;
    }
    return p;
}
