// The mission step: each member's task moves on one step when its manoeuvre event comes due; the
// kinds override the steps they do differently. Also the battery charging of submarines, the task
// changes other parts ask for, and the mission's part of the side pass (one network per call).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Intercept.h"
#include "Event/BoardingEvent.h"
#include "Event/DropSonoBuoyEvent.h"
#include "Map/Uncertain_Poly.h"
#include "navigation/PathOrderEvents.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Propulsion.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/TimeCompression.h"
#include "Event/EventTypes.h"
#include "Event/GameEventManager.h"
#include "Event/MissionEvents.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/MissionRec.h"
#include "MISSION/OperationsManager.h"
#include "Math/NavMath.h"
#include "common/GameErrors.h"
#include "navigation/PathOrders.h"
#include "gameui/Game2UI.h"
#include "sensors/SonobuoyLeg.h"
#include "navigation/Navigate.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
using Rec = MissionUnitRec;
// Ranges count 4096 to the nm and angles 0x3C000 = 245760 to the degree, which is 60 * 4096, the
// length of one degree of latitude. Latitudes and ranges therefore share one scale.
constexpr std::int32_t kNm = 4096;
constexpr std::int32_t kDegree = 0x3C000;
// Cap on steppedUnits; StepUnit drops the oldest entry once this many are held.
constexpr std::size_t kSteppedKept = 256;

bool IsDestroyed(const Contact& c) { return MissionRec::IsContactDestroyed(c); }
bool IsLost(const Contact& c) { return MissionRec::IsContactLost(c); }

// The contact is looked up in the network the unit belongs to now, so the same taskTarget can give
// null after the unit changes network. Null also covers a target of 0, so callers must test the
// result.
Contact* TaskContact(const Unit& u, const Rec& rec)
{
    Network* network = FindNetwork(u.networkId);
    return network && rec.taskTarget != 0 ? network->FindContact(rec.taskTarget) : nullptr;
}

// The aim point is preferred; the contact's plain location stands in when the aim point is not
// valid.
LatLonPoint ContactPosition(const Contact& c)
{
    LatLonPoint p;
    c.GetAimPoint(p);
    if (!p.IsValid()) p = c.location;
    return p;
}

/// The index of the unit's current propulsion setting, -1 without propulsion.
std::uint16_t CurrentThrottle(Unit& u)
{
    const Propulsion* p = u.propulsion.First();
    // Without propulsion the -1 becomes 65535 here. StepIntercept, StepInvestigate and
    // StepIdentify cast the value through int16_t, which turns it back into -1.
    return static_cast<std::uint16_t>(p ? p->setting.Get() : -1);
}

// Gives the unit a path of one point. The new point is handed to SetUnitPath and must not be used
// or deleted here afterwards.
void PathTo(Unit& u, const LatLonPoint& aim)
{
    auto* point = new PathPoint();
    point->SetLocation(aim);
    SetUnitPath(point, u.GetId());
}

/// The common opening of the movement steps: nothing while a path is planned; with a point still
/// ahead, the step re-arms itself there. True when the step goes on.
bool MovementStepGoesOn(Unit& u)
{
    // No new step is scheduled in this case, so the caller must simply return.
    if (u.Flags() & Unit::kFlagPathPending) return false;
    if (PathPoint* next = u.path.First()) {
        // The event carries no time of its own: it hangs on the point ahead, and the step runs
        // again when that point is reached.
        next->AddEvent(new MissionManeuverEvent(u.GetId()));
        return false;
    }
    return true;
}
}  // namespace

// The pause between a task that ended and the next try, in seconds. A setting of 0 falls back to
// the default, so EndTask cannot end up rescheduling a member with no delay.
std::uint32_t MissionRec::ExecutionUnit()
{
    const std::uint32_t unit = TimeCompression().executionUnit_s;
    return unit ? unit : kExecutionUnitDefault_s;
}

// With a delay the event gets an absolute game time, now plus the delay; with 0 its time is left
// as constructed. This differs from an event on a path point, where SetTime takes the seconds
// after arrival.
void MissionRec::StepLater(std::uint16_t unitId, std::uint32_t delay_s)
{
    auto* step = new MissionManeuverEvent(unitId);
    if (delay_s) {
        const Arena* world = CurrentWorld();
        step->SetTime((world ? world->GameTime() : 0) + delay_s);
    }
    ScheduleEvent(step);
}

const char* MissionRec::GetUnitTaskName(std::uint16_t task) const
{
    // Indexed by task number, so the order must match the cases of StepUnit: entry 9 is "Prosecute
    // Contact" and case 9 calls StepProsecute. Task 13 has no name, and it gives null just as
    // numbers above 30 do; callers must expect that.
    static const char* const kNames[] = {
        "Join Mission", "Awaiting Task", "Intercept Contact", "Evade Contact", "Drift Leg", "Investigate Contact",
        "Firing", "Shadow Contact", "Search", "Prosecute Contact", "Return to Base", "Awaiting Engagement Outcome",
        "Returning Unreplaced", nullptr, "Drop Sonobuoy Line", "Waiting", "Returning to Group", "Identify Contact",
        "Out of Range", "Begin Evade", "Comm Leg", "Long-Range Intercept", "Cruise Speed Intercept", "Tanker",
        "Tanker Positioning", "Sonar Search", "Sonar Prosecute", "Recharging Batteries", "Replenishing",
        "Periscope Sweep", "Boarding"};
    if (task == Rec::kTaskAwaiting && (kind == static_cast<std::uint16_t>(MissionKind::Patrol) || kind == static_cast<std::uint16_t>(MissionKind::Recon)))
        return "Patrolling";
    return task < std::size(kNames) ? kNames[task] : nullptr;
}

void MissionRec::StepUnit(std::uint16_t unitId)
{
    // A waiting mission drops the step without scheduling another, so its members stay idle until
    // something else steps them, such as RestepAllUnits.
    if (IsWaiting()) return;
    Unit* u = FindUnit(unitId);
    if (!u) return;
    // The record is looked up after this hook, so whatever the hook does to the member list is
    // already seen below.
    BeforeStep(*u);
    Rec* rec = units.Find(unitId);
    if (!rec) return;
    // A record made before its unit joined a group (an aircraft launched onto a group's station) learns
    // the group here, so that the group, not the idle step, drives the member.
    if (rec->groupId == 0 && u->groupId != 0 && u->groupId != unitId) rec->groupId = u->groupId;
    const std::uint16_t task = rec->task;
    // A boarding member takes no steps; EndBoarding gives it a new task. Grouped members are
    // passed over next as well, except while evading (3 and 19), which each member does by itself.
    if (task == 30) return;
    // A group's record holds the group's own id: the group is no member of a group and is stepped.
    if (rec->groupId != 0 && rec->groupId != unitId && task != 3 && task != 19) return;
    // From here the step counts: the mission becomes active and the unit is noted in steppedUnits.
    // The returns above leave both untouched.
    flags.SetBits(kActive);
    if (steppedUnits.size() >= kSteppedKept) steppedUnits.erase(steppedUnits.begin());
    steppedUnits.push_back(unitId);
    const double altitude = u->altitude;
    // The switch uses the copy of the task taken above, so a step that changes rec->task does not
    // start a second step in the same call; the new task waits for the next event.
    switch (task) {
    case 0: StepJoinMission(*u, *rec); break;
    case 1: StepAwaitTask(*u, *rec); break;
    case 2: case 22: StepIntercept(*u, *rec, CurrentThrottle(*u), nullptr, altitude); break;
    case 3: case 19: StepEvade(*u, *rec); break;
    case 4: StepDriftLeg(*u, *rec); break;
    case 5: StepInvestigate(*u, *rec, CurrentThrottle(*u), nullptr, altitude); break;
    case 6: StepFiring(*u, *rec); break;
    case 7: StepShadow(*u, *rec); break;
    case 8: StepSearch(*u, *rec); break;
    case 9: StepProsecute(*u, *rec); break;
    case 11: StepAwaitEngagementOutcome(*u, *rec); break;
    case 14: StepDropSonobuoyLine(*u, *rec); break;
    case 15: StepWaiting(*u, *rec); break;
    case 16: StepReturnToGroup(*u, *rec); break;
    case 17: StepIdentify(*u, *rec, CurrentThrottle(*u), nullptr, altitude); break;
    case 18: StepOutOfRange(*u, *rec); break;
    case 20: StepCommLeg(*u, *rec); break;
    case 21: StepLongRangeIntercept(*u, *rec); break;
    case 25: StepSonarSearch(*u, *rec); break;
    case 26: StepSonarProsecute(*u, *rec); break;
    case 29: StepPeriscopeSweep(*u, *rec); break;
    default: break;  // 10, 12, 13, 23, 24, 27, 28: other parts move these members
    }
}

// The usual way out of a step that found nothing to do. Target and data are kept, so the next
// choice can still see the contact, and the member tries again after one execution unit. A member
// with kTaskNone keeps that task but still gets the event.
void MissionRec::EndTask(Rec& rec)
{
    if (rec.task != Rec::kTaskNone) rec.SetTask(Rec::kTaskAwaiting, rec.taskTarget, rec.taskData);
    rec.CancelPendingOrders();
    StepLater(rec.UnitId(), ExecutionUnit());
}

void MissionRec::PathRequestFailed(Rec& rec) { EndTask(rec); }

// Forgets the group as well as the task, then steps the unit at once so that it finds other work
// without waiting an execution unit.
void MissionRec::AbandonRejoin(Rec& rec)
{
    rec.rejoinGroup = 0;
    rec.ChangeTask(Rec::kTaskAwaiting, 0, 0);
    StepLater(rec.UnitId(), 0);
}

// ---- Task choosers -------------------------------------------------------------------------------

std::uint16_t MissionRec::ChooseTaskForContact(Contact* contact)
{
    // Splits on whether this mission may engage the contact: 2 (intercept) if so, 9 (prosecute) if
    // not. No contact, or one destroyed or lost, gives the awaiting task.
    if (!contact) return Rec::kTaskAwaiting;
    if (!IsDestroyed(*contact) && !IsLost(*contact)) return IsContactEngageable(*contact) ? 2 : 9;
    contact->missionTargeted.ClearBits(static_cast<std::uint8_t>(~GetClaimBit()));
    return Rec::kTaskAwaiting;
}

std::uint16_t MissionRec::ChooseTaskForContactChecked(Contact* contact)
{
    // Destroyed and lost contacts are answered before the call, so this variant leaves
    // missionTargeted as it is, where ChooseTaskForContact would change it.
    if (contact && (IsDestroyed(*contact) || IsLost(*contact))) return Rec::kTaskAwaiting;
    return ChooseTaskForContact(contact);
}

std::uint16_t MissionRec::ChooseSearchTask(Contact* contact)
{
    // Unlike the choosers above, a lost contact still counts here, since searching is how it may
    // be found again. One that cannot be engaged is searched for (8); an engageable one whose side
    // or track number is unknown is investigated (5); an engageable one with both known ends the
    // search.
    if (contact && !IsDestroyed(*contact)) {
        if (!IsContactEngageable(*contact)) return 8;
        if (!(contact->detectionFlags & Contact::kSideKnown) || contact->TrackNumber() == 0) return 5;
    }
    if (contact) contact->missionTargeted.ClearBits(static_cast<std::uint8_t>(~GetClaimBit()));
    return Rec::kTaskAwaiting;
}

std::uint16_t MissionRec::ChooseTaskOnArrival(Unit& u, Contact* contact, const LatLonPoint& aim)
{
    // 2 means carry on with the intercept: there is no contact, its position is no area, or the
    // aim is still 1 nm or more away. Inside that distance an area contact needs a closer look, so
    // at 2048 (half a nm) the answer is 17 or 9.
    if (!contact || !contact->Area() || NavMath::RangeFromTo(u.location, aim) >= kNm) return 2;
    return IsContactEngageable(*contact) ? 17 : 9;
}

bool MissionRec::GetRejoinPoint(Rec& rec, const LatLonPoint& position, std::int32_t, LatLonPoint& out)
{
    // Aircraft rejoin at their home unit, an air group through its leader's home. Without a home,
    // or for other units, the point lies 10 nm off on a random whole-degree bearing. The range
    // argument has no part in this version. The result is false when the point is not valid, so
    // callers must test it before using out.
    out.SetInvalid();
    Unit* u = FindUnit(rec.UnitId());
    if (u && (u->TypeLetter() == 'A' || u->TypeLetter() == 'P')) {
        Unit* lead = u->TypeLetter() == 'A' ? FindUnit(u->GroupLeaderId()) : u;
        if (Unit* host = lead ? FindUnit(lead->GetHomeUnitId()) : nullptr) {
            out = host->location;
            return out.IsValid();
        }
    }
    NavMath::PointAtRangeBearing(10 * kNm, out, position, static_cast<std::int32_t>(RandomRoll(360)) * kDegree);
    return out.IsValid();
}

std::int32_t MissionRec::GetStandoffRange(Unit& u, std::uint32_t categoryBits)
{
    // Bit 0x10 is masked out before comparing, so a category counts the same with or without it,
    // though GetWeaponRange still gets the full bits.
    const std::uint32_t k = categoryBits & ~0x10u;
    if (k == 2) return 0;
    const auto range = static_cast<std::uint16_t>(u.GetWeaponRange(categoryBits, 1));
    // The division comes first and drops the last digit: a weapon range of 255 gives 25, and 25 *
    // 3272 = 81800, about 20 nm. Anything below 10 gives 0. The factors are about 0.5 and 0.8 of
    // 4096.
    return (k == 4 || k == 0x2000) ? (range / 10) * 2045 : (range / 10) * 3272;
}

std::uint32_t MissionRec::GetContactClaimBit(std::uint16_t unitId, std::uint16_t contactId)
{
    // A unit holds a claim while its record targets this very contact and its task is one of those
    // listed. Evading also has a contact as its target but makes no claim on it.
    const Rec* rec = units.Find(unitId);
    if (!rec || rec->taskTarget != contactId) return 0;
    switch (rec->task) {
    case 2: case 5: case 7: case 8: case 9: case 11: case 17: return GetClaimBit();
    default: return 0;
    }
}

// ---- Movement steps ------------------------------------------------------------------------------

void MissionRec::StepIntercept(Unit& u, Rec& rec, std::uint16_t throttle, const LatLonPoint* givenAim, double altitude)
{
    if (!MovementStepGoesOn(u)) return;
    StartUnitEmissions(rec);
    Contact* contact = TaskContact(u, rec);
    std::int32_t level = static_cast<std::int16_t>(throttle);
    LatLonPoint aim;
    // A given aim skips both the choice of task and the intercept calculation; the contact may
    // then be null, and the code below has to allow for that.
    if (givenAim) {
        aim = *givenAim;
    } else {
        if (!contact) {
            rec.ChangeTask(Rec::kTaskAwaiting, 0, 0);
            StepLater(u.GetId(), 0);
            return;
        }
        // The contact may have changed since the task was set, so it is judged again at each step.
        // Any answer but 2 changes the task and steps at once. ChangeTask takes the data
        // (category) before the target id, while SetTask takes the target first.
        const std::uint16_t next = ChooseTaskForContactChecked(contact);
        if (next != 2) {
            rec.ChangeTask(next, contact->category, contact->GetId());
            StepLater(u.GetId(), 0);
            return;
        }
        std::uint32_t time_s = 0;
        // Without a usable intercept point the member waits an execution unit with its target
        // kept, rather than being stepped again at once with the same result.
        if (!ComputeInterceptPoint(aim, contact, u, rec, level, altitude, time_s, true) || !aim.IsValid()) {
            EndTask(rec);
            return;
        }
    }
    // If the leg is not legal, two fallbacks follow: straight to the contact at level 1, then a
    // point on a circle around it at standoff range.
    if (!Navigate::IsLegForUnitLegal(u.GetId(), u.location, aim)) {
        const LatLonPoint direct = contact ? ContactPosition(*contact) : LatLonPoint();
        if (direct.IsValid() && Navigate::IsLegForUnitLegal(u.GetId(), u.location, direct)) {
            aim = direct;
            level = 1;
        } else if (contact && direct.IsValid()) {
            const std::int32_t range = GetStandoffRange(u, contact->category);
            // The scan starts on the side of the contact facing the unit and goes round in whole
            // degrees; the first legal point wins. With the unit at bearing 90 from the contact it
            // tries 90, 91 and so on up to 449, without wrapping the sum.
            const std::int32_t bearing = NavMath::BearingFromTo(direct, u.location);
            aim.SetInvalid();
            for (std::int32_t offset = 0; offset < 360; ++offset) {
                LatLonPoint candidate;
                NavMath::FlatPointAtRangeBearing(range, candidate, direct, bearing + offset * kDegree);
                if (Navigate::IsLegForUnitLegal(u.GetId(), u.location, candidate)) {
                    aim = candidate;
                    break;
                }
            }
        } else {
            // With no contact to steer around, a given aim that cannot be reached is dropped, and
            // the step ends below without a path.
            aim.SetInvalid();
        }
    }
    std::uint16_t arrival = contact ? 2 : Rec::kTaskAwaiting;
    if (aim.IsValid()) {
        // The arrival test uses the aim as corrected above, so a detour point within 1 nm of the
        // unit can also end the intercept of an area contact.
        arrival = ChooseTaskOnArrival(u, contact, aim);
        if (arrival != 2) {
            rec.ChangeTask(arrival, contact ? static_cast<std::uint32_t>(contact->category) : 0, contact ? contact->GetId() : 0);
            StepLater(u.GetId(), 0);
            return;
        }
        if (contact && (contact->missionTargeted == 0 || contact->missionTargeted >= 2)) contact->missionTargeted = 1;
    }
    if (aim.IsValid() && aim != u.location) {
        if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
        // A flying aircraft that is not a helicopter cannot stop in the air, so a level of 0 or -1
        // is raised to 1. Helicopters and other units keep the level they have.
        if (auto* plane = dynamic_cast<Plane*>(&u); plane && plane->IsFlying() && !plane->IsHelicopter())
            level = std::max<std::int32_t>(level, 1);
        SetUnitThrottle(level, u, u.GetId(), altitude);
        PathTo(u, aim);
        return;
    }
    // Reached when no path was given: the aim is invalid or the unit stands on it. A task still at
    // 2 waits an execution unit; otherwise the unit is released and stepped immediately.
    if (arrival == 2) {
        EndTask(rec);
        return;
    }
    rec.ChangeTask(arrival, 0, 0);
    StepLater(u.GetId(), 0);
}

// Differs from a plain intercept in the task number alone: the current throttle and altitude are
// kept and the same step does the work.
void MissionRec::StepLongRangeIntercept(Unit& u, Rec& rec) { StepIntercept(u, rec, CurrentThrottle(u), nullptr, u.altitude); }

void MissionRec::StepInvestigate(Unit& u, Rec& rec, std::uint16_t throttle, const LatLonPoint* givenAim, double altitude)
{
    if (!MovementStepGoesOn(u)) return;
    StartUnitEmissions(rec);
    Contact* contact = TaskContact(u, rec);
    std::int32_t level = static_cast<std::int16_t>(throttle);
    LatLonPoint aim;
    // Starts as the present task, so that a given aim counts as no change of task when the end of
    // the step compares the two.
    std::uint16_t next = rec.task;
    bool haveAim = false;
    if (givenAim && givenAim->IsValid()) {
        aim = *givenAim;
        haveAim = true;
    } else {
        next = contact ? ChooseInvestigateTask(contact) : Rec::kTaskAwaiting;
        std::uint32_t time_s = 0;
        // The tests run in this order on purpose: next is 5 only with a contact at hand, so
        // ComputeInterceptPoint gets no null here.
        if (next == 5 && ComputeInterceptPoint(aim, contact, u, rec, level, altitude, time_s, false) && aim.IsValid()) {
            const bool near = NavMath::RangeFromTo(u.location, aim) < kNm;
            if (contact->Area() && near) {
                // Within 1 nm of the aim and with an uncertainty area, arriving settles nothing
                // yet: an engageable contact is identified (17), any other is searched for (8).
                rec.SetTask(IsContactEngageable(*contact) ? 17 : 8, contact->GetId(), contact->category);
                rec.CancelPendingOrders();
                StepLater(u.GetId(), 0);
                return;
            }
            // A stopped track with no area, reached: there is nothing more to look at, and a path never
            // ends exactly on the aim, so the unit counts as standing on it.
            if (near && !contact->Area() && contact->speed == 0) aim = u.location;
            haveAim = true;
        }
    }
    if (!haveAim || aim == u.location) {
        // Same task but nowhere to go means waiting an execution unit; a different task has work
        // to do and is stepped at once.
        if (next == rec.task) {
            EndTask(rec);
        } else {
            rec.ChangeTask(next, contact ? static_cast<std::uint32_t>(contact->category) : 0, contact ? contact->GetId() : 0);
            StepLater(u.GetId(), 0);
        }
        return;
    }
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    SetUnitThrottle(level, u, u.GetId(), altitude);
    PathTo(u, aim);
    // Called once the path is given, and just on this way out, so the hook can count on a path
    // having been ordered.
    InvestigatePathIssued(rec);
}

void MissionRec::StepSearch(Unit& u, Rec& rec)
{
    // Both values are worked out before the path is looked at, because a unit still under way gets
    // its throttle set again for the search altitude.
    const double altitude = GetInvestigateAltitude(u, rec, rec.taskData);
    const std::int32_t throttle = GetSearchThrottle(u, rec);
    if (u.Flags() & Unit::kFlagPathPending) return;
    if (PathPoint* point = u.path.First()) {
        SetUnitThrottle(throttle, u, u.GetId(), altitude);
        point->AddEvent(new MissionManeuverEvent(u.GetId()));
        return;
    }
    Contact* contact = TaskContact(u, rec);
    const std::uint16_t next = ChooseSearchTask(contact);
    if (next != 8) {
        // The target is carried over just for an investigation; any other answer drops the
        // contact. An ended mission schedules no more steps for the member.
        if (next == 5 && contact) rec.ChangeTask(5, contact->category, contact->GetId());
        else rec.ChangeTask(Rec::kTaskAwaiting, 0, 0);
        if ((flags & kEnded) == 0) StepLater(u.GetId(), ExecutionUnit());
        return;
    }
    StartUnitEmissions(rec);
    LatLonPoint aim = RandomPointOfContact(*contact);
    // The random point can fall on the unit's own position, which would give a path without
    // length. The aim is then moved part of the way towards the rejoin point, using the two
    // breakoff parameters.
    if (aim == u.location) {
        // The distance covered in a minute, at least 1 nm: speed 480 gives 480 * 4096 / 60 =
        // 32768, which is 8 nm, while speed 30 would give half a nm and is raised to 1 nm.
        const std::int32_t range = std::max<std::int32_t>(kNm, static_cast<std::int32_t>(u.speed) * kNm / 60);
        LatLonPoint rejoin;
        if (GetRejoinPoint(rec, u.location, range, rejoin))
            PointPartway(IntegerParameter("SearchBreakoffMin", 0), IntegerParameter("SearchBreakoffRange", 0), rejoin, u.location, aim);
    }
    const bool air = u.TypeLetter() == 'P' || u.TypeLetter() == 'A';
    // Aircraft after a submarine fly at most 30 nm before looking again: a point 50 nm away
    // becomes one 30 nm away on the same bearing.
    if (air && rec.taskData == 2) {
        RangeBearing rb;
        NavMath::RangeAndBearing(u.location, aim, rb);
        if (rb.range > 30 * kNm) NavMath::PointAtRangeBearing(30 * kNm, aim, u.location, rb.bearing);
    }
    // No legal way to the point gives the contact up, and the member waits an execution unit
    // before it is stepped again, unless the mission has ended.
    if (!aim.IsValid() || !Navigate::IsLegForUnitLegal(u.GetId(), u.location, aim)) {
        rec.ChangeTask(Rec::kTaskAwaiting, 0, 0);
        contact->missionTargeted.ClearBits(static_cast<std::uint8_t>(~GetClaimBit()));
        if ((flags & kEnded) == 0) StepLater(u.GetId(), ExecutionUnit());
        return;
    }
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    PathTo(u, aim);
    // DeploySearchSonar changes the unit's flags or path, so it comes last, after the other
    // conditions hold. Result 4, a dipping sonar, turns the search into task 25; the field is
    // written directly so that target, data and the path just given remain.
    if (air && rec.taskData == 2 && !IsContactEngageable(*contact) && CheckUnitPath(u, u.path.First()) &&
        DeploySearchSonar(false, u) == 4)
        rec.task = 25;
}

void MissionRec::StepIdentify(Unit& u, Rec& rec, std::uint16_t throttle, const LatLonPoint* givenAim, double altitude)
{
    if (!MovementStepGoesOn(u)) return;
    StartUnitEmissions(rec);
    std::int32_t level = static_cast<std::int16_t>(throttle);
    LatLonPoint aim;
    if (givenAim && givenAim->IsValid()) {
        aim = *givenAim;
    } else {
        std::uint32_t time_s = 0;
        // A missing contact and a failed calculation end the same way: the aim is made invalid and
        // the task ends below.
        if (!ComputeInterceptPoint(aim, TaskContact(u, rec), u, rec, level, altitude, time_s, false)) aim.SetInvalid();
    }
    if (!aim.IsValid() || aim == u.location) {
        EndTask(rec);
        return;
    }
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    SetUnitThrottle(level, u, u.GetId(), altitude);
    auto* point = new PathPoint();
    point->SetLocation(aim);
    if (u.IsFlying() && rec.taskData == 2) {
        // Over a submarine the aircraft lays a buoy where it arrives and waits on it.
        point->AddEvent(new DropSonoBuoyEvent(u.GetId(), 0, 32));
        // The unit now waits instead of identifying, so its next step is StepWaiting and lays no
        // second buoy on the same approach.
        rec.task = 15;
    }
    SetUnitPath(point, u.GetId());
}

void MissionRec::StepProsecute(Unit& u, Rec& rec)
{
    if (u.Flags() & Unit::kFlagPathPending) return;
    if (PathPoint* point = u.path.First()) {
        SetUnitThrottle(GetSearchThrottle(u, rec), u, u.GetId(), u.altitude);
        point->AddEvent(new MissionManeuverEvent(u.GetId()));
        return;
    }
    // A contact missing from the network is given time: the task stays and the member looks again
    // a second later.
    Contact* contact = TaskContact(u, rec);
    if (!contact) {
        StepLater(u.GetId(), 1);
        return;
    }
    const std::uint16_t next = ChooseTaskForContact(contact);
    if (next != 9) {
        // Prosecution can turn into an intercept once the contact becomes engageable; then the
        // target is carried over. Every other answer releases the member.
        u.ClearPath();
        if (next == 2) rec.ChangeTask(2, contact->category, contact->GetId());
        else rec.ChangeTask(Rec::kTaskAwaiting, 0, 0);
        StepLater(u.GetId(), 1);
        return;
    }
    if (contact->missionTargeted == 0 || contact->missionTargeted >= 2) contact->missionTargeted = 1;
    StartUnitEmissions(rec);
    const LatLonPoint position = contact->location;
    // From 1 nm or more the unit heads for the contact's location; nearer than that it wanders
    // between random points of the contact, each step picking a new one.
    LatLonPoint aim = NavMath::RangeFromTo(u.location, position) >= kNm ? position : RandomPointOfContact(*contact);
    if (aim == u.location) {
        // A unit other than a plane that is already on the point has nothing left to cover and is
        // released. A plane cannot count as finished this way and turns part of the way towards
        // its home unit instead.
        if (u.TypeLetter() != 'P') {
            rec.ChangeTask(Rec::kTaskAwaiting, 0, 0);
            StepLater(u.GetId(), 0);
            return;
        }
        if (Unit* host = FindUnit(u.GetHomeUnitId())) PointPartway(1, 2, host->location, u.location, aim);
    }
    // Inside the uncertainty area the unit uses search altitude and throttle; outside, or without
    // an area, it travels at the standard ones. The sonar further down is also used just inside
    // the area.
    const bool close = contact->Area() && contact->Area()->Contains(u.location);
    const double altitude = close ? GetInvestigateAltitude(u, rec, contact->category) : GetStandardAltitude(u, rec);
    const std::int32_t throttle = close ? GetSearchThrottle(u, rec) : GetStandardThrottle(u);
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    SetUnitThrottle(throttle, u, u.GetId(), altitude);
    PathTo(u, aim);
    const bool air = u.TypeLetter() == 'P' || u.TypeLetter() == 'A';
    if (air && rec.taskData == 2 && close && !IsContactEngageable(*contact) && CheckUnitPath(u, u.path.First())) {
        // Both extents under 10 nm make a small area.
        bool small = false;
        if (const Uncertain_Poly* area = contact->Area()) {
            std::int32_t minLat = 0x7fffffff, maxLat = -0x7fffffff, minLon = 0x7fffffff, maxLon = -0x7fffffff;
            for (const LatLonPoint& p : area->VertexCopy()) {
                minLat = std::min<std::int32_t>(minLat, p.latitude);
                maxLat = std::max<std::int32_t>(maxLat, p.latitude);
                minLon = std::min<std::int32_t>(minLon, p.longitude);
                maxLon = std::max<std::int32_t>(maxLon, p.longitude);
            }
            // The first test rejects an empty outline, whose minimum still lies above its maximum.
            // The limit 40960 is 10 * 4096, so an area 9 nm by 12 nm in these units (36864 by
            // 49152) is not small. The subtraction is done in 64 bits so that it cannot overflow.
            small = maxLat >= minLat && std::int64_t{maxLat} - minLat < 40960 && std::int64_t{maxLon} - minLon < 40960;
        }
        // Result 4 is the dipping sonar: StepSonarProsecute then handles the approach and hands
        // the member back to this step. Buoys (2) leave the task at 9.
        if (DeploySearchSonar(small, u) == 4) rec.task = 26;
    }
}

// Returns how the search is done: 2 for a buoy leg, 4 for a dipping sonar, 0 for neither. The
// callers change the task on 4 alone, because a buoy leg is already laid into the path.
std::uint16_t MissionRec::DeploySearchSonar(bool smallArea, Unit& u)
{
    // Only aircraft search this way; an air group through its leader.
    Unit* asked = &u;
    if (u.TypeLetter() == 'A') asked = FindUnit(u.GroupLeaderId());
    if (!asked || (u.TypeLetter() != 'P' && u.TypeLetter() != 'A')) return 0;
    // The group's leader is asked what it can do, while the path and the flags are changed on the
    // unit passed in.
    const std::uint32_t means = asked->GetSubmarineSearchMeans(2);
    // Buoys are tested first, so a unit with both means lays buoys and its dipping sonar is not
    // used.
    if (means & 0x2) {
        auto* start = new PathPoint();
        start->location = u.location;
        if (const PathPoint* current = u.path.First()) {
            // SetUnitPath replaces the present path, so the points still ahead are copied first
            // and joined to the new start point; the unit goes on to its goal after the buoys.
            PathPoint* rest = PathPoint::CopyPath(current);
            LinkedList<PathPoint>::AppendChain(rest, start);
            PathPoint* head = CreateSonobuoyLeg(start, u.GetId(), smallArea ? 35 : 0);
            // If no leg could be made the start point itself is used, so the unit still gets a
            // path.
            SetUnitPath(head ? head : start, u.GetId());
        } else {
            SetUnitPath(start, u.GetId());
        }
        return 2;
    }
    if (means & 0x4) {
        constexpr std::uint32_t kDipActive = 0x10000;
        // The flag is cleared only for a larger area where GetMaxSonarRange(true) is below
        // GetMaxSonarRange(false). A small area, or equal ranges, sets it.
        if (!smallArea && asked->GetMaxSonarRange(true) < asked->GetMaxSonarRange(false)) u.ClearFlags(kDipActive);
        else u.SetFlags(kDipActive);
        return 4;
    }
    return 0;
}

void MissionRec::StepSonarProsecute(Unit& u, Rec& rec)
{
    const double altitude = GetInterceptAltitude(u, rec);
    if (u.Flags() & Unit::kFlagPathPending) return;
    if (PathPoint* point = u.path.First()) {
        SetUnitThrottle(GetDriftThrottle(u), u, u.GetId(), altitude);
        // Two minutes after reaching the point the member looks again; on reaching it the sonar goes down.
        auto* step = new MissionManeuverEvent(u.GetId());
        step->SetTime(120);
        point->AddEvent(step);
        // Both events hang on the same point, but this one has no delay, so the descent to 11
        // comes before the step two minutes later.
        point->AddEvent(new SetAltEvent(u.GetId(), 11.0));
        return;
    }
    StartUnitEmissions(rec);
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    // The dip is over: the member climbs back and returns to prosecuting at once. StepProsecute
    // picks the next point and may set task 26 again, so the two steps alternate while the contact
    // is hunted.
    rec.task = 9;
    StepLater(u.GetId(), 0);
}

void MissionRec::AssignInvestigator(Contact& contact)
{
    // An index equal to the size of the list means that nobody has been found yet; it is tested
    // after the loop.
    std::size_t best = investigators.size();
    std::uint32_t bestTime = 0x7fffffff;
    std::uint32_t bestCount = 1000;
    LatLonPoint bestAim;
    std::int32_t bestLevel = 0;
    double bestAltitude = 0;
    for (std::size_t i = 0; i < investigators.size(); ++i) {
        Rec* rec = units.Find(investigators[i]);
        Unit* u = FindUnit(investigators[i]);
        if (!rec || !u || !CanUnitEngage(*rec, *u, contact)) continue;
        const std::uint32_t count = rec->count;
        // A candidate replaces the best so far when its count is no higher and its time is
        // strictly shorter, so equal times keep the one earlier in the list. The first limits also
        // exclude counts above 1000.
        if (count > bestCount) continue;
        LatLonPoint aim;
        std::int32_t level = 0;
        double altitude = u->altitude;
        std::uint32_t time_s = 0;
        if (!ComputeInterceptPoint(aim, &contact, *u, *rec, level, altitude, time_s, false) || time_s >= bestTime) continue;
        // Legality is tested last, for units that would otherwise win, and a unit that cannot
        // reach the aim leaves the best so far as it was.
        if (!Navigate::IsLegForUnitLegal(u->GetId(), u->location, aim)) continue;
        best = i;
        bestTime = time_s;
        bestCount = count;
        bestAim = aim;
        bestLevel = level;
        bestAltitude = altitude;
    }
    if (best == investigators.size()) return;
    const std::uint16_t unitId = investigators[best];
    // Taken off the list before the task is given, so that the next contact cannot get the same
    // unit.
    investigators.erase(investigators.begin() + static_cast<std::ptrdiff_t>(best));
    Unit* u = FindUnit(unitId);
    Rec* rec = units.Find(unitId);
    if (!u || !rec) return;
    if (rec->groupId != 0) {
        // The group is remembered while groupId still names it; clearing the id first would lose
        // the way back. With groupId at 0, StepUnit drives the unit by itself again.
        rec->RememberGroup();
        if (auto* group = dynamic_cast<Group*>(FindUnit(rec->groupId))) group->RemoveMember(unitId);
        rec->groupId = 0;
    }
    if (rec->task != Rec::kTaskNone) rec->SetTask(5, contact.GetId(), contact.category);
    // StepInvestigate gives no new path while a point lies ahead, so the old path has to go first.
    u->ClearPath();
    // The step takes a 16-bit level: the highest setting stays above flank.
    StepInvestigate(*u, *rec, static_cast<std::uint16_t>(std::min<std::int32_t>(bestLevel, 0x7fff)), &bestAim, bestAltitude);
    contact.missionTargeted.SetBits(static_cast<std::uint8_t>(GetClaimBit()));
}

void MissionRec::StepAwaitEngagementOutcome(Unit& u, Rec& rec)
{
    if (u.Flags() & Unit::kFlagPathPending) return;
    if (PathPoint* point = u.path.First()) {
        SetUnitThrottle(GetInterceptEngagedThrottle(u, rec), u, u.GetId(), u.altitude);
        point->AddEvent(new MissionManeuverEvent(u.GetId()));
        return;
    }
    Contact* contact = TaskContact(u, rec);
    const double altitude = contact ? GetInterceptEngagedAltitude(u, rec, contact->category) : static_cast<double>(u.altitude);
    // 2, 9 and 26 go on against the same target, 11 keeps waiting for the outcome, and any other
    // answer releases the member.
    const std::uint16_t next = TaskAfterEngagement(contact, u);
    LatLonPoint rejoin;
    bool haveRejoin = false;
    if (next == 2 || next == 9 || next == 26) {
        rec.ChangeTask(next, contact ? static_cast<std::uint32_t>(contact->category) : 0, rec.taskTarget);
    } else if (next == 11) {
        const std::int32_t range = std::max<std::int32_t>(kNm, static_cast<std::int32_t>(u.speed) * kNm / 60);
        haveRejoin = GetRejoinPoint(rec, u.location, range, rejoin);
    } else {
        rec.ChangeTask(Rec::kTaskAwaiting, 0, 0);
    }
    // Both a new task and a wait without a rejoin point end here, with the next step an execution
    // unit away. Only a wait with a point to fly to goes on.
    if (!haveRejoin) {
        if ((flags & kEnded) == 0) StepLater(u.GetId(), ExecutionUnit());
        return;
    }
    // A plane waiting on a submarine (or on nothing) hovers where it is.
    if (u.TypeLetter() == 'P' && (!contact || (contact->category & 0x2))) {
        SetUnitPath(nullptr, u.GetId());
        SetUnitThrottle(0, u, u.GetId(), altitude);
        return;
    }
    LatLonPoint aim;
    PointPartway(10, 20, rejoin, u.location, aim);
    StartUnitEmissions(rec);
    // Type 'F' units have their emissions started but get no altitude or path order from this
    // step.
    if (u.TypeLetter() == 'F') return;
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    PathTo(u, aim);
}

void MissionRec::StepPeriscopeSweep(Unit& u, Rec& rec)
{
    // Only type 'U' units can do the sweep; the others go back to awaiting with target and data
    // kept.
    if (u.TypeLetter() != 'U') {
        rec.SetTask(Rec::kTaskAwaiting, rec.taskTarget, rec.taskData);
        return;
    }
    // The sweep takes two kinds of call: the first, without a path, lays the leg; later ones, with
    // the leg under way, bring the boat to snorkel depth at search throttle.
    if (u.path.First()) {
        if (static_cast<std::int32_t>(CurrentThrottle(u)) != GetSearchThrottle(u, rec))
            SetUnitThrottle(GetSearchThrottle(u, rec), u, u.GetId(), Sub::kSnorkelDepth);
        if (u.GetOrderedAltitude() != Sub::kSnorkelDepth) SetUnitAltitude(u, Sub::kSnorkelDepth);
        // Once exactly at snorkel depth the member goes on to identify the contact. The step
        // repeats every 15 seconds, and the first one after the change already runs StepIdentify.
        if (u.altitude == Sub::kSnorkelDepth) rec.task = 17;
        StepLater(u.GetId(), 15);
        return;
    }
    StartUnitEmissions(rec);
    Contact* contact = TaskContact(u, rec);
    if (!contact) {
        rec.SetTask(Rec::kTaskAwaiting, 0, 0);
        StepLater(u.GetId(), 0);
        return;
    }
    std::int32_t bearing = NavMath::BearingFromTo(u.location, ContactPosition(*contact));
    // The leg runs across the line to the contact, to a random side: with the contact at 40
    // degrees the boat goes 1 nm towards 130 or -50 (310).
    bearing += RandomRoll(2) ? 90 * kDegree : -90 * kDegree;
    LatLonPoint aim;
    NavMath::FlatPointAtRangeBearing(kNm, aim, u.location, bearing);
    PathTo(u, aim);
}

void MissionRec::StepReturnToGroup(Unit& u, Rec& rec)
{
    // Planes do not fly back to a group by this step; they forget it and look for other work.
    if (u.TypeLetter() == 'P') {
        AbandonRejoin(rec);
        return;
    }
    if (!MovementStepGoesOn(u)) return;
    StartUnitEmissions(rec);
    Unit* group = FindUnit(rec.rejoinGroup);
    // The group may have gone while its member was away; the member then stays on its own and is
    // given new work at once.
    if (!group) {
        rec.rejoinGroup = 0;
        rec.SetTask(Rec::kTaskAwaiting, 0, 0);
        StepLater(u.GetId(), 0);
        return;
    }
    std::int32_t level = GetStandardThrottle(u);
    double altitude = GetStandardAltitude(u, rec);
    LatLonPoint aim;
    // Tries the settings from the standard one up to 3 and keeps the first that both meets the
    // moving group and can be reached. A setting of -1 is read as 0 for the speed, and settings
    // without speed are skipped.
    for (std::int32_t i = level; i <= 3; ++i) {
        const std::uint16_t v = u.GetMaxSpeedAtAltitude(std::max(i, 0), altitude, false);
        if (v == 0) continue;
        std::int32_t course = 0, t = 0;
        LatLonPoint meet = group->location;
        if (Intercept(v, group->location, static_cast<std::int32_t>(group->GetCourse()), group->speed, u.location, course, t, meet) &&
            u.CanReachWithFlags(meet, v, altitude)) {
            aim = meet;
            level = i;
            break;
        }
    }
    const std::int32_t toGroup = NavMath::RangeFromTo(u.location, group->location);
    // Without a meeting point the unit closes a quarter of the distance to where the group is now,
    // then the next step works it out again.
    std::int32_t leg = toGroup / 4;
    std::int32_t bearing = NavMath::BearingFromTo(u.location, group->location);
    if (aim.IsValid()) {
        const std::int32_t toAim = NavMath::RangeFromTo(u.location, aim);
        // Joining happens by distance to the meeting point, not to the group: at 20 nm or less the
        // member is handed to the group, which drives it from then on, so no path or step follows.
        if (toAim <= 20 * kNm) {
            JoinUnitToGroup(u.GetId(), group->GetId(), nullptr);
            rec.rejoinGroup = 0;
            rec.SetTask(Rec::kTaskAwaiting, 0, 0);
            return;
        }
        // A quarter of the way to the meeting point, unless that is longer than the distance to
        // the group. With 40 nm to the point and 30 to the group the leg is 10 nm; with 60 and 10
        // the quarter, 15, is too long and the leg is 5 nm.
        leg = toAim / 4 > toGroup ? toGroup / 2 : toAim / 4;
        bearing = NavMath::BearingFromTo(u.location, aim);
    } else {
        level = GetStandardThrottle(u);
    }
    LatLonPoint next;
    NavMath::PointAtRangeBearing(leg, next, u.location, bearing);
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    SetUnitThrottle(level, u, u.GetId(), altitude);
    PathTo(u, next);
}

void MissionRec::StepEvade(Unit& u, Rec& rec)
{
    // The first step of an evasion just turns 19 into 3; the move itself comes with the next step.
    if (rec.task == 19) {
        rec.task = 3;
        return;
    }
    Contact* contact = TaskContact(u, rec);
    const std::int32_t range = rec.taskData == 2048 ? 10 * kNm : 30 * kNm;
    // True means the evasion goes on and the task stays. The lines below run when it is over.
    if (EvadeContact(contact, rec, u, range)) return;
    rec.ChangeTask(Rec::kTaskAwaiting, 0, 0);
    if (rec.groupId != 0) {
        // A grouped member is left to its group: its replenishing mark is cleared and no step is
        // scheduled. A single unit drops its evasion path and is stepped at once.
        if (auto* group = dynamic_cast<Group*>(FindUnit(rec.groupId))) group->SetMemberReplenishing(u.GetId(), false);
        return;
    }
    u.ClearPath();
    StepLater(u.GetId(), 0);
}

// ---- Battery charging and task changes asked for by others ---------------------------------------

bool MissionRec::CheckBatteryCharge(std::uint16_t unitId)
{
    // True means that the boat needs charging or is charging; false means that it does not, and
    // then a charge under way is stopped. False also comes back, with nothing changed, where
    // missions are not run, for units that are not submarines and for non-members.
    if (!missions::RunsMissions()) return false;
    auto* sub = dynamic_cast<Sub*>(FindUnit(unitId));
    Rec* rec = units.Find(unitId);
    if (!sub || !rec) return false;
    const auto stop = [&] {
        if (sub->recharging) sub->StopBatteryRecharge();
        return false;
    };
    if (sub->flags2 & Unit::kFlags2Nuclear) {
        // A nuclear boat has nothing to charge, so one found in this task is reported and sent
        // back to joining the mission.
        if (rec->task == Rec::kTaskRecharging) {
            rec->SetTask(Rec::kTaskJoin, 0, 0);
            ReportNonfatalError("Nuclear submarine in battery charging mode!");
        }
        return stop();
    }
    // Guards the division below.
    if (sub->batteryCapacity == 0) return stop();
    // The product is formed in 64 bits: a charge of 50,000,000 times 100 would not fit in 32. The
    // percentage is rounded down, so 74.9 counts as 74 and still asks for a charge.
    const std::uint32_t percent = static_cast<std::uint32_t>(static_cast<std::uint64_t>(sub->GetBatteryCharge()) * 100 / sub->batteryCapacity);
    std::uint32_t target = 0;
    // How low the battery may fall depends on the task: quiet ones charge below 75 percent up to
    // 100, those busy with a contact below 25 up to 50, the rest below 10 up to 33. A boat
    // intercepting at 20 percent gets target 50.
    switch (rec->task) {
    case 0: case 1: case 4: case 8: case 20:
        if (percent >= 75) return stop();
        target = 100;
        break;
    case 2: case 5: case 7: case 9: case 17: case 21: case 22:
        if (percent >= 25) return stop();
        target = 50;
        break;
    case Rec::kTaskRecharging:
        // While recharging, taskTarget holds a percentage and no contact. The charge runs on to
        // that figure, above the level that started it, so it does not switch on and off around
        // one value.
        if (percent >= rec->taskTarget) return stop();
        target = rec->taskTarget;
        break;
    default:
        if (percent >= 10) return stop();
        target = 33;
        break;
    }
    // Already charging: the orders and the notice below are not repeated.
    if (sub->recharging) return true;
    const Side* owner = FindSide(sub->sideId);
    // Boats of a side without a player, or with no side, start by themselves. A player's boat is
    // not ordered about; its owner gets a message, once, as rechargeNoticeShown records.
    if (!owner || !owner->playerFlag) {
        sub->StartBatteryRecharge();
        // Written after the charge has started, so that it replaces the 100 that OnRechargeChanged
        // puts there if it ran during the start.
        rec->taskTarget = static_cast<std::uint16_t>(target);
        if (sub->GetOrderedAltitude() != Sub::kSnorkelDepth) SetUnitAltitude(*sub, Sub::kSnorkelDepth);
        SetUnitThrottle(0, *sub, sub->GetId(), Sub::kSnorkelDepth);
    } else if (!sub->rechargeNoticeShown) {
        sub->rechargeNoticeShown = 1;
        ShowUnitMessage(ContactFacts().ClassName(*sub) + " " + sub->name + "'s batteries are charging.", sub->sideId, sub->networkId,
                        staffcat::kUnitStatus);
    }
    return true;
}

void MissionRec::OnRechargeChanged(bool on, std::uint16_t unitId)
{
    Rec* rec = missions::RunsMissions() ? units.Find(unitId) : nullptr;  // a client's tasks come from its server
    if (!rec) return;
    if (on && rec->task != Rec::kTaskRecharging) {
        // The target is 100 percent here, so a charge begun by other means than CheckBatteryCharge
        // runs until the battery is full.
        rec->SetTask(Rec::kTaskRecharging, 100, rec->taskData);
    } else if (!on && rec->task == Rec::kTaskRecharging) {
        // Only a member still in the recharging task is sent back to work; one given another task
        // in the meantime keeps it.
        rec->SetTask(Rec::kTaskJoin, 0, 0);
        StepLater(unitId, 0);
    }
}

void MissionRec::BeginReplenishing(std::uint16_t unitId)
{
    Rec* rec = units.Find(unitId);
    if (!rec) return;
    // StepUnit does nothing for task 28, so the member stays with whatever moves it until
    // EndReplenishing. The group is told as well, as it drives its members itself.
    rec->SetTask(28, rec->taskTarget, rec->taskData);
    if (auto* group = dynamic_cast<Group*>(FindUnit(rec->groupId))) group->SetMemberReplenishing(unitId, true);
}

void MissionRec::EndReplenishing(std::uint16_t unitId)
{
    Rec* rec = units.Find(unitId);
    if (!rec) return;
    rec->SetTask(Rec::kTaskJoin, 0, 0);
    // Events still queued for the refuelling are removed before the new step is scheduled, so none
    // of them acts on a unit that has gone back to its mission.
    RemoveUnitEvents(Code(EventType::Tanker), unitId);
    RemoveUnitEvents(Code(EventType::UnderwayReplenishment), unitId);
    if (Unit* u = FindUnit(unitId)) {
        u->ClearFlags(0x800);
        u->ClearPath();
    }
    StepLater(unitId, 0);
    if (auto* group = dynamic_cast<Group*>(FindUnit(rec->groupId))) group->SetMemberReplenishing(unitId, false);
}

namespace {
// Keeps the side's boarding lists free of duplicates, so a unit that starts twice is listed once.
// Drop does nothing for an id that is not in the list.
void AddOnce(std::vector<std::uint16_t>& ids, std::uint16_t id)
{
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}
void Drop(std::vector<std::uint16_t>& ids, std::uint16_t id) { ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end()); }
}  // namespace

void MissionRec::BeginBoarding(std::uint16_t unitId, std::uint16_t targetId, std::uint32_t category)
{
    Rec* rec = units.Find(unitId);
    if (!rec || !FindUnit(unitId)) return;
    // The group is remembered before the unit is detached, since groupId is cleared right after.
    rec->RememberGroup();
    if (rec->groupId != 0) {
        DetachUnitFromGroup(unitId, rec->groupId);
        rec->groupId = 0;
    }
    rec->taskTarget = targetId;
    rec->taskData = category;
    // Task 30 makes StepUnit ignore the unit, so its movement steps stop for the length of the
    // boarding.
    rec->task = 30;
    if (side) {
        AddOnce(side->boarding, unitId);
        AddOnce(side->beingBoarded, targetId);
    }
    // Stays 0, no takeover, when the mission has no parameters or GetInteger leaves it unset. Any
    // other value is passed on as 1.
    std::int32_t takeOver = 0;
    if (parameters) parameters->GetInteger("Mission_BoardTakeover", takeOver);
    ScheduleEvent(new BoardingEvent(unitId, targetId, static_cast<std::uint8_t>(takeOver != 0), static_cast<std::uint16_t>(followOn.Get())));
}

void MissionRec::EndBoarding(std::uint16_t unitId, std::uint16_t targetId, bool success)
{
    (void)unitId;
    // Success releases every member whose target is this unit, not just the one that boarded.
    // After a failure the members keep their tasks here.
    if (success) {
        // The ids are gathered first, so the list of records is not being walked while the members
        // are changed.
        std::vector<std::uint16_t> boarders;
        for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec))
            if (rec->taskTarget == targetId) boarders.push_back(rec->UnitId());
        for (const std::uint16_t id : boarders) {
            if (side) Drop(side->boarding, id);
            if (Rec* rec = units.Find(id)) rec->SetTask(Rec::kTaskJoin, 0, 0);
            RemoveUnitEvents(Code(EventType::Boarding), id);
            if (Unit* u = FindUnit(id)) u->ClearPath();
            StepLater(id, 0);
        }
    }
    // The boarded unit moves on to the follow-on mission, provided there is one, it is not this
    // mission, and the unit belongs to some mission now.
    if (side && followOn != 0 && followOn != Id()) {
        OperationsManager& ops = side->operations;
        if (const std::uint16_t from = ops.MissionOf(targetId); from != 0)
            ops.MoveUnit(from, targetId, static_cast<std::uint16_t>(followOn.Get()), false);
    }
    if (side) {
        Drop(side->beingBoarded, targetId);
        if (success) AddOnce(side->takenOver, targetId);
    }
}

void MissionRec::ClearUnitTask(std::uint16_t unitId)
{
    // Just the task number changes: target, data and path stay, and no step is scheduled.
    if (Rec* rec = units.Find(unitId)) rec->task = Rec::kTaskJoin;
}

void MissionRec::DropContactTasks(std::uint16_t contactId)
{
    // Members without a task are left alone; the others go back to joining the mission. Aircraft
    // not yet launched lose the target too, or they would still be sent against it.
    for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec))
        if (rec->taskTarget == contactId && rec->task != Rec::kTaskNone) rec->ChangeTask(Rec::kTaskJoin, 0, 0);
    for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref))
        if (ref->launchTarget == contactId) ref->SetLaunchTask(0, 0, 0);
}

void MissionRec::RestepAllUnits()
{
    // The steps are scheduled, not run here, so the records do not change while the list is
    // walked.
    for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec))
        if (rec->task != Rec::kTaskNone) StepLater(rec->UnitId(), 0);
    LaunchAircraft();
}

// ---- The side pass over one network --------------------------------------------------------------

bool MissionRec::RunNetworkPass()
{
    // A mission left without members and aircraft (one read so from a file) has its kind's end check
    // here: no departure of a member will run it.
    if (!units.First() && !aircraft.First()) RefreshTargets(nullptr);
    Network* network = nullptr;
    if (IDRec* first = networks.First()) {
        // The id is read before the entry is erased. An entry goes even when its network no longer
        // exists, so each call shortens the list and the pass comes to an end.
        network = FindNetwork(first->GetId());
        networks.Erase(first);
    }
    if (network && (units.First() || aircraft.First())) {
        const Arena* world = CurrentWorld();
        const std::uint32_t now = world ? world->GameTime() : 0;
        const std::uint32_t tick = world ? std::max<std::uint32_t>(static_cast<std::uint32_t>(world->Step()), 1) : 1;
        for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) {
            if (!network->IsMember(rec->UnitId())) continue;
            // With a pass on every tick this is true once in 300 seconds, also when the clock
            // jumps over the exact multiple: with ticks of 7, time 301 gives 1 and passes, 308
            // gives 8 and does not.
            if (now % 300 < tick) CheckBatteryCharge(rec->UnitId());
            // Alerts of all members in this network are cleared before AlertThreatenedMembers
            // runs, so an alert whose threat has gone does not linger.
            if (Unit* u = FindUnit(rec->UnitId())) ClearUnitAlert(*u);
        }
        // Set before the calls below, so that they find the network of this pass in it.
        currentNetwork = network->GetId();
        AlertThreatenedMembers(*network);
        for (Contact* c = network->Contacts().First(); c; c = IDListOfFileMgr<Contact>::Next(c))
            if (IsContactDue(*c)) EvaluateContact(*network, *c);
        RunAttackCycle(*network);
        CheckThreats();
        // A waiting mission still judges contacts and runs its attack cycle and threat check, but
        // hands out no tasks and launches nothing.
        if (!IsWaiting()) {
            UpdateNetworkTasks(*network);
            LaunchAircraft();
        }
    }
    // True asks for another call, as there are networks left. The release below waits for the last
    // one, since an attack may belong to a network not yet looked at.
    if (networks.First()) return true;
    // Every network has been looked at: firing members whose attacks are over go back to waiting.
    for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) OnUnitReleased(*rec);
    return false;
}
