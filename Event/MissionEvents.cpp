/*
 * Carries mission orders through the event queue to the operations of a side. Both events hold ids
 * instead of pointers and look up the world, side, unit or mission when they run, so whatever has
 * vanished while they waited turns them into no-ops.
 */
#include "Event/MissionEvents.h"

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/OperationsManager.h"
#include "scenario/SideManager.h"

bool MissionManeuverEvent::HandleEvent()
{
    Arena* world = CurrentWorld();
    // Done before the unit is looked up, so duplicates go even when the unit is gone. This event
    // must itself be off the queue by now: RemoveUnitEvents deletes what it finds, and unitId and
    // noRoute are still read below.
    if (world) world->Events().RemoveUnitEvents(unitId, Code(EventType::MissionManeuver));
    const Unit* u = FindUnit(unitId);
    if (!u || !world) return false;
    if (Side* side = FindSide(u->sideId)) side->operations.HandleManeuver(unitId, noRoute != 0);
    return false;
}

void MissionManeuverEvent::Read(ByteReader& r, const FormatVersion&)
{
    unitId.SetRaw(r.u16());
    noRoute.SetRaw(r.u8());
    time.SetRaw(r.u32());
}

void MissionManeuverEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(unitId);
    w.u8(noRoute);
    w.u32(time);
}

GameEvent* MissionManeuverEvent::Clone() const
{
    auto* copy = new MissionManeuverEvent(unitId);
    copy->noRoute.SetRaw(noRoute);
    return copy;
}

void MissionManeuverEvent::OnPathPointReached()
{
    // Turns a relative time into a due time: 30 held by a point reached at 1000 becomes 1030.
    if (const Arena* world = CurrentWorld()) time = time + world->GameTime();
}

MissionActionEvent::MissionActionEvent(std::uint16_t side, std::uint16_t mission, std::uint16_t code, std::uint32_t delay_s)
    : missionId(mission), sideId(side), action(code)
{
    const Arena* world = CurrentWorld();
    time = (world ? world->GameTime() : 0) + delay_s;
}

// The base is built afresh, so of its state the copy takes over the due time alone.
MissionActionEvent::MissionActionEvent(const MissionActionEvent& other) : GameEvent()
{
    missionId.SetRaw(other.missionId);
    sideId.SetRaw(other.sideId);
    action.SetRaw(other.action);
    time.SetRaw(other.time);
}

bool MissionActionEvent::HandleEvent()
{
    if (!CurrentWorld()) return false;
    Side* side = FindSide(sideId);
    if (!side) return false;
    if (MissionRec* mission = side->operations.FindMission(missionId)) mission->HandleAction(action);
    return false;
}

void MissionActionEvent::Read(ByteReader& r, const FormatVersion&)
{
    sideId.SetRaw(r.u16());
    missionId.SetRaw(r.u16());
    action.SetRaw(r.u16());
    time.SetRaw(r.u32());
}

void MissionActionEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(sideId);
    w.u16(missionId);
    w.u16(action);
    w.u32(time);
}

GameEvent* MissionActionEvent::Clone() const { return new MissionActionEvent(*this); }
