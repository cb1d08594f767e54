/*
 * Carries out movement orders when their time comes in the event queue. ProcessUnitPathEvent is
 * the one that lives through several runs: it requests one leg, sleeps while the planner works,
 * then moves the proposed point's events onto the path that came back and requests the next leg.
 * The speed, altitude and OSM events look up their unit when handled, act once and end. In every
 * event Write puts the type code first, while Read starts at the field after it.
 */
#include "navigation/PathOrderEvents.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/StationRecord.h"
#include "Event/DamageEffectEvents.h"
#include "common/ClearUnitPathState.h"
#include "common/DiagnosticHandlers.h"
#include "common/GameErrors.h"
#include "navigation/Nav_Path.h"
#include "navigation/PathRequestEvents.h"
#include "gameui/Game2UI.h"
#include "common/ReadChecks.h"

// ---- ProcessUnitPathEvent ----

ProcessUnitPathEvent::ProcessUnitPathEvent(std::uint16_t id, PathPoint* first) : unitId(id)
{
    if (first) proposed.Append(first);
    // This runs before the event is scheduled, so the path work it cancels is older than this
    // proposal.
    ClearUnitPathState(id);
}

// Sets the time of the next look at the unit: at game time 100 with compression running that is
// 115. With compression 0, or without a world, the time is 0.
void ProcessUnitPathEvent::WaitForPlanner()
{
    Arena* world = CurrentWorld();
    const std::uint16_t compression = world ? world->GetTimeCompression() : 0;
    time = compression != 0 ? world->GameTime() + 15 : 0;
}

// Returns true to be run again at `time`, false to end. For a proposal of position, A, B and a
// unit without a path, the first run requests position to A. The second finds a path ending at A,
// drops the position point and requests A to B. The third drops A, gives B's events to the path's
// end and finishes, because B has no successor.
bool ProcessUnitPathEvent::HandleEvent()
{
    Unit* u = FindUnit(unitId);
    if (!u) return false;
    if (u->Flags() & Unit::kFlagPathPending) {
        WaitForPlanner();
        return true;
    }
    PathPoint* p = proposed.First();
    if (PathPoint* first = u->path.First()) {
        if (started == 0) {
            // Files can hold an empty proposal: that ends the event like a completed route.
            if (!p) {
                ReportError("ProcessUnitPathEvent::HandleEvent -> currentPoint is NULL.");
                return false;
            }
            // The events are copied before the delete, since a point takes its events with it. The
            // position point's events go to the start of the planned path.
            CopyEventList(&p->events, &first->events);
            delete p;
            p = proposed.First();
            if (!p) {
                ReportError("ProcessUnitPathEvent::HandleEvent -> currentPoint is NULL (again).");
                return false;
            }
            // The planned path now ends where this proposed point lies, so its orders belong on
            // the last point.
            CopyEventList(&p->events, &u->path.Last()->events);
            started = 1;
        } else {
            // From the second leg on, the front point is the start of the leg just planned, and
            // its events were copied in the run before.
            delete proposed.First();
            p = proposed.First();
            if (p) CopyEventList(&p->events, &u->path.Last()->events);
        }
        ScreenChanged();  // drawn by the next main-loop pass: no screen copy inside the event
    }
    if (!p || !p->Next()) return false;  // the route is complete
    auto* request = new RequestNavigationEvent(p->location, p->Next()->location, unitId,
                                               static_cast<std::int16_t>(u->GetNavigationDomain()),
                                               static_cast<std::uint8_t>(u->sideId.Get()));
    // The mark is set before the request is scheduled; ReturnPathEvent clears it once a route is
    // found or finally refused.
    MarkUnitPlanning(*u, true);
    ScreenChanged();  // drawn by the next main-loop pass: no screen copy inside the event
    ScheduleEvent(request);
    WaitForPlanner();
    return true;
}

void ProcessUnitPathEvent::Read(ByteReader& r, const FormatVersion&)
{
    started.SetRaw(r.u8());
    unitId.SetRaw(r.u16());
    // A failed reader stops here, so the time keeps its earlier value.
    if (!r.ok() || !proposed.Read(r)) return;
    time.SetRaw(r.u32());
}

void ProcessUnitPathEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u8(started);
    w.u16(unitId);
    const_cast<ListOfFileMgr<PathPoint>&>(proposed).Write(w);
    w.u32(time);
}

// ---- SetSpeedEvent ----

bool SetSpeedEvent::HandleEvent()
{
    // The unit's present altitude is passed along, so the order changes speed alone. A unit that
    // no longer exists is ignored.
    if (Unit* u = FindUnit(unitId)) u->SetSpeed(speed, u->altitude, true);
    return false;
}

void SetSpeedEvent::Read(ByteReader& r, const FormatVersion&)
{
    unitId.SetRaw(r.u16());
    speed.SetRaw(r.u16());
    time.SetRaw(r.u32());
}

void SetSpeedEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(unitId);
    w.u16(speed);
    w.u32(time);
}

GameEvent* SetSpeedEvent::Clone() const
{
    auto* copy = new SetSpeedEvent(unitId, speed);
    // The constructor takes no time, so it is copied separately; otherwise the clone would lose
    // its schedule.
    copy->time = time.Get();
    return copy;
}

bool SetSpeedEvent::Describe(char* text, std::uint16_t length) const
{
    const std::string s = "Set Speed  to " + std::to_string(speed.Get()) + " knots.";
    return DescribeText(s.c_str(), text, length);
}

// ---- SetAltEvent ----

const FormatVersion SetAltEvent::kLastIntegerAltitude(3, 7, 1, 0);

bool SetAltEvent::HandleEvent()
{
    if (Unit* u = FindUnit(unitId)) u->SetOrderedAltitude(altitude);
    else PostGameMessage(" Target Unit # " + std::to_string(unitId.Get()) + " does not exist in SetAltEvent::HandleEvent()");
    return false;
}

void SetAltEvent::Read(ByteReader& r, const FormatVersion& fileVersion)
{
    unitId.SetRaw(r.u16());
    const double x = Nav_Path::Predates(fileVersion, kLastIntegerAltitude) || fileVersion == kLastIntegerAltitude
        ? 10.0 * r.i32() : r.f64();
    // An altitude that fails the check is replaced by 0.
    altitude.SetRaw(CheckAltitude(r, x, "altitude order") ? x : 0.0);
    time.SetRaw(r.u32());
}

void SetAltEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(unitId);
    w.f64(altitude);
    w.u32(time);
}

GameEvent* SetAltEvent::Clone() const
{
    auto* copy = new SetAltEvent(unitId, altitude);
    copy->time = time.Get();
    return copy;
}

bool SetAltEvent::Describe(char* text, std::uint16_t length) const
{
    const double a = altitude;
    // Converting NaN or an out-of-range double to an integer is undefined, so non-finite values
    // show as 0 and the rest are clamped to a range long long can hold. The fraction is cut off:
    // 3050.7 shows as 3050.
    const long long whole = std::isfinite(a) ? static_cast<long long>(std::clamp(a, -1e15, 1e15)) : 0;  // files can hold anything
    const std::string s = "Set Altitude to " + std::to_string(whole) + " meters.";
    return DescribeText(s.c_str(), text, length);
}

// ---- OSMEvent ----

void OSMEvent::OnSchedule()
{
    // Removal goes by unit and type, which would match this event too, so it has to happen before
    // the event joins the queue.
    if (Arena* world = CurrentWorld()) world->Events().RemoveUnitEvents(unitId, Code(EventType::OSM));
}

// Goes from the unit to its group and from there to the member's station. If a link is missing,
// for instance because the unit has left its group, the event ends without effect.
bool OSMEvent::HandleEvent()
{
    const Unit* u = FindUnit(unitId);
    if (!u || u->groupId == 0) return false;
    if (Unit* group = FindUnit(u->groupId))
        if (StationRecord* station = group->FindMemberStation(unitId)) station->Manoeuvre();
    return false;
}

void OSMEvent::Read(ByteReader& r, const FormatVersion&)
{
    unitId.SetRaw(r.u16());
    time.SetRaw(r.u32());
}

void OSMEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(unitId);
    w.u32(time);
}
