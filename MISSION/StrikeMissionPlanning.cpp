// Strike planning: members go to a launch point (an intercept point for a moving target, the stand-off
// ring for a fixed one) and close in; ready aircraft leave in air-group batches; returning aircraft are
// replaced when enough of their kind wait at the host; every weapon the members bring is committed.
#include <algorithm>
#include <vector>

#include "Arena/Components/Allocation.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Intercept.h"
#include "Event/MissionEvents.h"
#include "MISSION/AirFacility.h"
#include "MISSION/StrikeMission.h"
#include "Math/NavMath.h"
#include "navigation/PathOrders.h"
#include "navigation/Navigate.h"
#include "navigation/PathPoint.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
using Rec = MissionUnitRec;
// A striking member is set to kTaskLongRange when its launch point is planned and to kTaskCruise
// once its path is laid; a weapon assignment then moves it to kTaskFiring or kTaskAwaitOutcome.
// LaunchAircraftAt stores kTaskLongRange and kTaskOutOfRange in launchTask too, so these numbers
// serve both kinds of record.
constexpr std::uint16_t kTaskIntercept = 2, kTaskFiring = 6, kTaskProsecute = 9, kTaskAwaitOutcome = 11, kTaskIdentify = 17,
                        kTaskOutOfRange = 18, kTaskLongRange = 21, kTaskCruise = 22;
// The two masks share no bit. A category outside both, such as 0x10, is still planned as a fixed
// target, because ComputeLaunchPoint tests only kMovingKinds.
constexpr std::uint32_t kMovingKinds = 0x380F, kLandTargets = 0x7E0;
// Bearings and courses are fixed-point degrees: 90 degrees is 90 * 245760 = 22118400. Distances
// run at 4096 to the mile, so the factor 409 used on weapon ranges below is a tenth of a mile.
constexpr std::int32_t kPerDegree = 0x3C000, kNm = 4096;

bool IsAir(const Unit& u) { return u.TypeLetter() == 'P' || u.TypeLetter() == 'A'; }
// Compares against the full mask because either bit alone is not enough: an intercept needs course
// and speed together.
bool CourseAndSpeedKnown(const Contact& c)
{
    return (c.detectionFlags & (Contact::kSpeedKnown | Contact::kCourseKnown)) == (Contact::kSpeedKnown | Contact::kCourseKnown);
}

// A negative level gives speed 0 and a level above 3 is read as 3. The planners take speed 0 as
// "no plan at this level", which also keeps it out of the time and intercept sums.
std::uint16_t Speed(Unit& u, std::int32_t level, double altitude)
{
    if (level < 0) return 0;
    return u.GetMaxSpeedAtAltitude(level > 3 ? 3 : level, altitude, false);
}

void PathTo(Unit& u, const LatLonPoint& aim)
{
    auto* point = new PathPoint();
    point->SetLocation(aim);
    SetUnitPath(point, u.GetId());
}

/// The path is planned or still runs: nothing now, or the step re-armed at its next point.
bool PathBusy(Unit& u, std::uint32_t delayAfterEnd = 0)
{
    // While the path is still being planned the answer is true but no event is added; only the
    // branch below hangs the next step on a path point.
    if (u.Flags() & Unit::kFlagPathPending) return true;
    if (PathPoint* next = u.path.First()) {
        (void)delayAfterEnd;
        next->AddEvent(new MissionManeuverEvent(u.GetId()));
        return true;
    }
    return false;
}
}  // namespace

// True means the member is on its way or can already fire from where it is; false means it is
// unarmed for this category or cannot get there. A record at kTaskNone may be given a path, but
// its task is left alone, hence the repeated guard.
bool StrikeMissionRec::StrikeWithMember(Contact& contact, Rec& rec)
{
    Unit* u = FindUnit(rec.UnitId());
    if (!u) return false;
    TargetUnitRec target(contact.GetId());
    bool handled = false;
    // CountWeapons comes first, so boarding is considered only for a member with no weapon for
    // this category, and only in a mission that carries the boarding parameter.
    const bool armed = u->CountWeapons(contact.category) != 0 || (HasParameter("Mission_Board") && ShouldBoard(target, contact.category, handled, u));
    if (!armed) return false;
    LatLonPoint aim;
    std::int32_t level = 0;
    double altitude = u->altitude;
    std::uint32_t time_s = 0;
    if (ComputeLaunchPoint(aim, contact, *u, rec, level, altitude, time_s)) {
        // The task goes in before the step runs, because StepLongRangeInterceptTo takes its
        // altitude from the category stored with the task.
        if (rec.task != Rec::kTaskNone) rec.SetTask(kTaskLongRange, contact.GetId(), contact.category);
        // The old path has to go first: StepLongRangeInterceptTo returns at once while PathBusy
        // finds a point, and the new aim would be dropped.
        u->ClearPath();
        StepLongRangeInterceptTo(*u, rec, &aim, altitude);
        return true;
    }
    // A ship or submarine already within reach of a land target strikes from where it is.
    const bool surface = u->TypeLetter() == 'S' || u->TypeLetter() == 'U';
    if (rec.task == Rec::kTaskNone || (surface && (contact.category & kLandTargets))) {
        RangeBearing rb;
        NavMath::RangeAndBearing(u->location, contact.location, rb);
        // Weapon range is in tenths of a mile: 50 becomes 50 * 409 = 20450, just under five miles.
        // No task or path changes here, so the member stays put and counts as striking.
        if (static_cast<std::int64_t>(rb.range) <= static_cast<std::int64_t>(u->GetWeaponRange(contact.category, 0)) * 409) return true;
    }
    if (rec.task != Rec::kTaskNone) rec.SetTask(kTaskOutOfRange, contact.GetId(), contact.category);
    return false;
}

// Fills aim, level, altitude and time_s by reference. Aim starts at the contact and may have been
// changed on failure, so callers may use it only after true. A moving target is met at an
// intercept point; a fixed one is approached to the stand-off ring, or left if the unit is too
// close.
bool StrikeMissionRec::ComputeLaunchPoint(LatLonPoint& aim, Contact& contact, Unit& u, Rec& rec, std::int32_t& level, double& altitude,
                                          std::uint32_t& time_s)
{
    aim = contact.location;
    const std::uint32_t type = contact.category;
    altitude = GetLongInterceptAltitude(u, rec, type);
    bool ok = false;
    if (type & kMovingKinds) {
        // Without a known course and speed there is no motion to intercept, so the contact's
        // position is approached as if it were fixed.
        if (!CourseAndSpeedKnown(contact) || (contact.detectionFlags & Contact::kSpecialState)) {
            ok = PlanFixedApproach(contact, u, level, altitude, time_s, aim, type, true);
        } else {
            // The search starts no higher than level 1 and moves on through NextThrottleLevel only
            // when a level fails.
            level = std::min<std::int32_t>(GetInterceptBaseThrottle(u.TypeLetter(), type), 1);
            RangeBearing rb;
            NavMath::RangeAndBearing(u.location, contact.location, rb);
            const std::int32_t standoff = GetStandoffRange(u, type);
            // Places the aim short of the target on the line between them, and the intercept below
            // then moves that point with the target's course. With the target 30 miles out and a
            // stand-off of 10, the moving point starts 20 miles out. Inside the stand-off range
            // the aim stays on the target itself.
            if (rb.range - standoff > 0) NavMath::PointAtRangeBearing(rb.range - standoff, aim, u.location, rb.bearing);
            const std::int32_t course = static_cast<std::int32_t>(contact.course.Get()) * kPerDegree;
            // Starts far from any real level so that the first pass runs; afterwards the loop ends
            // when NextThrottleLevel hands back the level just tried.
            std::int32_t previous = level - 1000;
            while (CanChangeThrottle(u, level) && level != previous) {
                previous = level;
                const std::uint16_t speed = Speed(u, level, altitude);
                std::int32_t heading = 0, t = 0;
                LatLonPoint at = aim;
                // The result goes into a copy, so a level that fails leaves the starting aim
                // intact for the next one. Meeting the point is not enough: the unit must also be
                // able to reach it at this speed and altitude.
                if (speed != 0 && Intercept(speed, aim, course, contact.speed.Get(), u.location, heading, t, at) &&
                    u.CanReachWithFlags(at, speed, altitude)) {
                    // The loop that follows drops to the lowest level giving the same speed: if
                    // levels 3 and 2 are equally fast, 2 is returned.
                    aim = at;
                    while (level > 0 && Speed(u, level - 1, altitude) == speed) --level;
                    time_s = static_cast<std::uint32_t>(std::max(t, 0));
                    ok = true;
                    break;
                }
                level = NextThrottleLevel(level, type, u);
            }
            // Only half the leg is ordered: an intercept 40 miles off gives a 20-mile path, and
            // StepLongRangeIntercept plans again from there with the contact as it is then. time_s
            // still covers the whole intercept.
            if (ok) {
                RangeBearing half;
                NavMath::RangeAndBearing(u.location, aim, half);
                NavMath::PointAtRangeBearing(half.range / 2, aim, u.location, half.bearing);
            }
        }
    } else {
        // A fixed target: to the stand-off ring, or back out past the minimum range.
        level = std::min<std::int32_t>(GetInterceptBaseThrottle(u.TypeLetter(), type), 1);
        std::uint16_t speed = Speed(u, level, altitude);
        if (speed != 0) {
            RangeBearing rb;
            NavMath::RangeAndBearing(u.location, contact.location, rb);
            // Distance d, ring h and minimum range m decide the leg. At 50 miles with a ring of
            // 20, the unit closes 30. At 3 miles with a minimum of 5, it backs off about 2. In
            // between, leg stays -1 and no launch point is returned, which leaves StrikeWithMember
            // to test whether the unit is in reach.
            const std::int32_t d = rb.range, h = GetStandoffRange(u, type);
            const std::int32_t m = static_cast<std::int32_t>(u.GetMinWeaponRange(type)) * 409;
            std::int32_t bearing = rb.bearing, leg = -1;
            if (h < d) leg = d - h;
            else if (d < m) {
                // The bearing runs from the target to the unit, so following it from the unit's
                // own position opens the range.
                bearing = NavMath::BearingFromTo(contact.location, u.location);
                // ExecutionStep sets a floor, so a unit only just inside the minimum range still
                // gets a leg of usable length.
                leg = std::max(m - d, ExecutionStep(speed));
            }
            if (leg >= 0 && TimeAtSpeed(leg, speed, time_s)) {
                while (level > 0 && Speed(u, level - 1, altitude) == speed) --level;
                NavMath::PointAtRangeBearing(leg, aim, u.location, bearing);
                // Legality depends on the leg and not on speed, so it is settled before throttle
                // levels are tried; an illegal leg fails outright.
                if (Navigate::IsLegForUnitLegal(u.GetId(), u.location, aim)) {
                    ok = u.CanReachWithFlags(aim, speed, altitude);
                    // Further levels are tried only when the first cannot reach the ring; an
                    // unchanged level means there is nothing more to try.
                    while (!ok && CanChangeThrottle(u, level)) {
                        const std::int32_t next = NextThrottleLevel(level, type, u);
                        if (next == level) break;
                        level = next;
                        speed = Speed(u, level, altitude);
                        ok = speed != 0 && u.CanReachWithFlags(aim, speed, altitude);
                    }
                    // Aircraft with more than ten miles to go fly half the leg and then plan
                    // again, so 30 miles becomes 15. If the half leg is not legal, the full one,
                    // already checked, stands.
                    if (ok && IsAir(u) && leg > 10 * kNm) {
                        LatLonPoint half;
                        NavMath::PointAtRangeBearing(leg / 2, half, u.location, bearing);
                        if (Navigate::IsLegForUnitLegal(u.GetId(), u.location, half)) aim = half;
                    }
                }
            }
        }
    }
    if (!ok) time_s = 0;
    return ok;
}

// Plans for aircraft still aboard, so ranges are measured from the host and performance comes from
// the hangar record. LaunchAircraftAt uses only the true or false; the other outputs do not reach
// the launch order.
bool StrikeMissionRec::ComputeAircraftLaunchPoint(Contact& contact, const PlaneRec& entry, PlaneRecRef& ref, std::int32_t& level,
                                                  double& altitude, std::uint32_t& time_s, LatLonPoint& aim)
{
    Unit* host = FindUnit(ref.hostId);
    if (!host) return false;
    aim = contact.location;
    double ceiling = 0, floor = 0;
    entry.GetAltitudeRange(1, ceiling, floor);
    altitude = floor;
    const std::uint32_t type = contact.category;
    if (type & kMovingKinds) {
        if (!CourseAndSpeedKnown(contact)) return PlanAircraftApproach(level, entry, *host, time_s, aim, type, altitude);
        RangeBearing rb;
        NavMath::RangeAndBearing(host->location, contact.location, rb);
        const std::int32_t standoff = GetStandoffRangeFor(entry, type);
        if (rb.range - standoff > 0) NavMath::PointAtRangeBearing(rb.range - standoff, aim, host->location, rb.bearing);
        const std::int32_t course = static_cast<std::int32_t>(contact.course.Get()) * kPerDegree;
        // Tries the highest level first and takes the first that works, unlike the planning for
        // units under way, which starts at level 1 or below.
        for (const std::int32_t l : {3, 2, 1}) {
            const std::uint16_t speed = entry.GetSpeedAtAltitude(l, altitude);
            std::int32_t heading = 0, t = 0;
            LatLonPoint at = aim;
            // The fuel check uses the full intercept point; aim is halved only after it has
            // passed.
            if (speed != 0 && Intercept(speed, aim, course, contact.speed.Get(), host->location, heading, t, at) &&
                entry.CanStrikeAndReturn(at, speed, altitude)) {
                level = l;
                time_s = static_cast<std::uint32_t>(std::max(t, 0));
                RangeBearing half;
                NavMath::RangeAndBearing(host->location, at, half);
                NavMath::PointAtRangeBearing(half.range / 2, aim, host->location, half.bearing);
                return true;
            }
        }
        return false;
    }
    level = 1;
    const std::uint16_t speed = entry.GetSpeedAtAltitude(1, altitude);
    if (speed == 0) return false;
    RangeBearing rb;
    NavMath::RangeAndBearing(host->location, contact.location, rb);
    std::int32_t leg = rb.range - GetStandoffRangeFor(entry, type);
    // A host already inside the ring has a zero or negative leg, so the whole range is timed
    // instead: 15 miles with a stand-off of 20 gives -5 and is timed as 15. The return check below
    // is made against the target's own position.
    if (leg < 1) leg = rb.range;
    if (!TimeAtSpeed(leg, speed, time_s)) return false;
    return entry.CanStrikeAndReturn(aim, speed, altitude);
}

bool StrikeMissionRec::LaunchAircraftAt(PlaneRecRef& ref, Contact& contact)
{
    // A record already at kTaskLongRange is refused, so it is not launched twice, while one marked
    // out of range may try again as the picture changes.
    if (ref.launchTask != 0 && ref.launchTask != 1 && ref.launchTask != kTaskOutOfRange) return false;
    const PlaneRec* entry = ref.GetPlaneRec();
    if (!entry) return false;
    TargetUnitRec target(contact.GetId());
    bool handled = false;
    // The aircraft is not yet a unit, so ShouldBoard is passed null in its place.
    if (entry->CountAttackWeapons(contact.category) == 0 && !(HasParameter("Mission_Board") && ShouldBoard(target, contact.category, handled, nullptr)))
        return false;
    std::int32_t level = 0;
    double altitude = 0;
    std::uint32_t time_s = 0;
    LatLonPoint aim;
    if (!ComputeAircraftLaunchPoint(contact, *entry, ref, level, altitude, time_s, aim)) {
        ref.SetLaunchTask(contact.category, kTaskOutOfRange, contact.GetId());
        return false;
    }
    const std::uint32_t group = static_cast<std::uint32_t>(GetAirGroupSize());
    std::uint32_t n = ref.count;
    // Bit 0x10 is masked off, so 0x12 counts as 0x2. For the listed categories, a record of eight
    // with a group size of two sends two; for the others, all eight are ordered, with the group
    // size still passed along.
    switch (contact.category & ~0x10u) {
    case 0x2: case 0x4: case 0x8: case 0x2000: n = std::min(n, group); break;
    default: break;
    }
    const bool launched = LaunchPlanes(ref, n, group);
    // Marked only after a successful launch; after a refusal the old launchTask stays and the
    // record can be tried again.
    if (launched) ref.SetLaunchTask(contact.category, kTaskLongRange, contact.GetId());
    return launched;
}

// ---- member steps ----

void StrikeMissionRec::StepLongRangeIntercept(Unit& u, Rec& rec) { StepLongRangeInterceptTo(u, rec, nullptr, 0); }

// Called with an aim by StrikeWithMember, or with null when the step has to find its own from the
// mission's current contact. It does nothing while a path is pending or being followed.
void StrikeMissionRec::StepLongRangeInterceptTo(Unit& u, Rec& rec, const LatLonPoint* givenAim, double altitude)
{
    if (PathBusy(u)) return;
    StartUnitEmissions(rec);
    LatLonPoint aim;
    if (givenAim) {
        aim = *givenAim;
    } else {
        Network* network = FindNetwork(u.networkId);
        Contact* c = network ? CurrentContact(*network) : nullptr;
        std::int32_t level = 0;
        std::uint32_t time_s = 0;
        if (!c || !ComputeLaunchPoint(aim, *c, u, rec, level, altitude, time_s)) {
            // No contact or no launch point puts the member back to awaiting with its target
            // cleared, and another step is asked for at once.
            if (rec.task != Rec::kTaskNone) rec.SetTask(Rec::kTaskAwaiting, 0, 0);
            StepLater(u.GetId(), 0);
            return;
        }
        contactDue[c->GetId()] = 0;
        RangeBearing rb;
        NavMath::RangeAndBearing(u.location, aim, rb);
        // Within a mile of the aim, a contact that has an area gets no further leg: the task
        // changes to identify or prosecute and the step runs again under it.
        if (c->hasArea && rb.range < kNm) {
            if (rec.task != Rec::kTaskNone) rec.SetTask(IsContactEngageable(*c) ? kTaskIdentify : kTaskProsecute, c->GetId(), c->category);
            StepLater(u.GetId(), 0);
            return;
        }
    }
    altitude = GetLongInterceptAltitude(u, rec, rec.taskData);
    // Assigns the task directly instead of through SetTask, which would need the target and
    // category again; both stay as they are.
    if (rec.task != Rec::kTaskNone) rec.task = kTaskCruise;
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    SetUnitThrottle(1, u, u.GetId(), altitude);
    PathTo(u, aim);
}

// A member with a path keeps following it at standard speed and height. With no path and no
// target, one that is joining or out of range becomes awaiting, and one already awaiting comes to
// rest.
void StrikeMissionRec::StepAwaitTask(Unit& u, Rec& rec)
{
    const double altitude = GetStandardAltitude(u, rec);
    if (u.Flags() & Unit::kFlagPathPending) return;
    if (PathPoint* next = u.path.First()) {
        if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
        SetUnitThrottle(GetStandardThrottle(u), u, u.GetId(), altitude);
        next->AddEvent(new MissionManeuverEvent(u.GetId()));
        return;
    }
    if (currentTarget == 0) {
        if (rec.task == Rec::kTaskJoin || rec.task == kTaskOutOfRange) {
            rec.SetTask(Rec::kTaskAwaiting, 0, 0);
            // The member is left as it is for this delay; if there is still no target when the
            // step returns, the awaiting branch below stops it.
            StepLater(u.GetId(), 600);
        } else if (rec.task == Rec::kTaskAwaiting) {
            // Aircraft cannot stop in the air, so they get the lowest throttle; others are brought
            // to speed 0.
            if (IsAir(u)) SetUnitThrottle(0, u, u.GetId(), altitude);
            else u.SetSpeed(0, altitude, false);
        }
    } else if (rec.task == Rec::kTaskAwaiting) {
        rec.SetTask(kTaskIntercept, currentTarget, rec.taskData);
    }
    StartUnitEmissions(rec);
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
}

void StrikeMissionRec::StepWaiting(Unit& u, Rec& rec)
{
    if (u.Flags() & Unit::kFlagPathPending) return;
    if (PathPoint* next = u.path.First()) {
        // The step comes back two minutes after the path's end.
        auto* e = new MissionManeuverEvent(u.GetId());
        e->SetTime(120);
        // Hung on the last point, unlike PathBusy, which uses the next one, so the whole path is
        // completed before the step returns.
        PathPoint::GetLast(next)->AddEvent(e);
        return;
    }
    Network* network = FindNetwork(u.networkId);
    // The contact can be null here, with no network, no target or a lost contact, and is passed on
    // that way to the altitude choice.
    Contact* c = network && rec.taskTarget != 0 ? network->FindContact(rec.taskTarget) : nullptr;
    const double altitude = GetInterceptAltitudeFor(u, rec, c);
    StartUnitEmissions(rec);
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    SetUnitThrottle(GetStandardThrottle(u), u, u.GetId(), altitude);
    if (rec.task != Rec::kTaskNone) rec.task = kTaskIdentify;
    StepLater(u.GetId(), 0);
}

// Orders ten miles on a random whole-degree bearing, so that the next plan starts from a different
// place instead of repeating the request that failed.
void StrikeMissionRec::PathRequestFailed(Rec& rec)
{
    Unit* u = FindUnit(rec.UnitId());
    if (!u) return;
    LatLonPoint aim;
    NavMath::PointAtRangeBearing(10 * kNm, aim, u->location, static_cast<std::int32_t>(RandomRoll(360)) * kPerDegree);
    PathTo(*u, aim);
}

// Away from the aim, or with a contact that has no area, the answer is simply to intercept.
// Engageability is tested before identity, so a contact that cannot be engaged is prosecuted even
// when its side is unknown.
std::uint16_t StrikeMissionRec::ChooseTaskOnArrival(Unit& u, Contact* contact, const LatLonPoint& aim)
{
    if (!contact || !contact->hasArea || NavMath::RangeFromTo(u.location, aim) >= kNm) return kTaskIntercept;
    if (!IsContactEngageable(*contact)) return kTaskProsecute;
    if (!(contact->detectionFlags & Contact::kSideKnown) && !contact->markedHostile) return kTaskIdentify;
    return kTaskIntercept;
}

// ---- aircraft coming home ----

void StrikeMissionRec::ReturnAircraft(std::uint16_t unitId)
{
    Rec* rec = units.Find(unitId);
    if (!rec || rec->task == Rec::kTaskReturnToBase || rec->task == Rec::kTaskNone) return;
    std::uint16_t task = Rec::kTaskReturnToBase;
    // Only a single aircraft or a group's leader looks for a replacement; otherwise a returning
    // group could launch one for each member.
    if (rec->groupId == 0) {
        const Unit* u = FindUnit(unitId);
        Network* network = u ? FindNetwork(u->networkId) : nullptr;
        // ReplaceReturningAircraft acts, so it comes last and runs only when the current target
        // calls for more than awaiting.
        if (network && CurrentTargetTask(*network) != Rec::kTaskAwaiting && !ReplaceReturningAircraft()) task = Rec::kTaskReturningUnreplaced;
    }
    rec->ChangeTask(task, 0, 0);
}

bool StrikeMissionRec::SendUnitHome(std::uint16_t unitId, std::uint16_t hostId)
{
    const auto* plane = dynamic_cast<const Plane*>(FindUnit(unitId));
    return SendUnitHome(unitId, plane ? plane->databaseId.Get() : 0, plane ? plane->loadoutId.Get() : 0, hostId, false);
}

// Sends a unit home and tries to launch a like replacement from the given host. With no current
// target it just goes home and counts as success; otherwise true means the replacement was
// launched.
bool StrikeMissionRec::SendUnitHome(std::uint16_t unitId, std::uint16_t classId, std::uint16_t loadout, std::uint16_t hostId, bool force)
{
    Rec* rec = units.Find(unitId);
    Unit* host = FindUnit(hostId);
    if (!rec || !host || rec->task == Rec::kTaskReturnToBase) return false;
    const auto setTask = [&](std::uint16_t task) {
        if (rec->task != Rec::kTaskNone) rec->ChangeTask(task, 0, 0);
    };
    if (currentTarget == 0) {
        setTask(Rec::kTaskReturnToBase);
        return true;
    }
    // Set first as the fallback: if too few replacements are found, the early return leaves the
    // unit marked as unreplaced.
    setTask(Rec::kTaskReturningUnreplaced);
    const std::uint32_t group = static_cast<std::uint32_t>(GetAirGroupSize());
    std::vector<PlaneRecRef*> fitting;
    for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref)) {
        if (ref->hostId != hostId || ref->launchState != 2) continue;
        const PlaneRec* entry = ref->GetPlaneRec();
        if (!entry || entry->classId != classId || entry->loadoutId != loadout || (entry->status & PlaneRec::kLaunchPending)) continue;
        fitting.push_back(ref);
    }
    std::vector<PlaneRecRef*> gathered;
    std::uint32_t count = 0;
    // Ready records are gathered first, others only to make up the number, and whole records are
    // taken. With a group of four, a ready two and an unready three give five.
    for (const bool readyPass : {true, false})
        for (PlaneRecRef* ref : fitting) {
            if (count >= group) break;
            const bool ready = (ref->status & PlaneRec::kReadyBits) == PlaneRec::kReadyBits;
            if (ready != readyPass) continue;
            gathered.push_back(ref);
            count += ref->count;
        }
    // With force, fewer than a full group will do, but an empty selection is still refused below.
    if (!force && count < group) return false;
    setTask(Rec::kTaskReturnToBase);
    PlaneRecList* list = AircraftListOf(*host);
    if (!list || gathered.empty()) return false;
    // The merge returns one id, or zero on failure, and the record is looked up again by it
    // because the gathered pointers may no longer be valid.
    const std::uint16_t merged = list->MergePlaneRecs(gathered);
    PlaneRecRef* ref = merged ? FindPlaneRef(hostId, merged) : nullptr;
    return ref && LaunchPlanes(*ref, ref->count, group);
}

// ---- committing weapons ----

std::uint32_t StrikeMissionRec::AssignAttacksByWeight(TargetUnitRec& record, Contact* contact)
{
    std::uint32_t latest = 0, sum = 0;
    for (AttackRec& a : attackList) {
        // The first pass skips attacks whose weapon type is bare 0x10, which the one-at-a-time
        // loop below handles.
        if (a.targetId != record.targetId || !(a.weaponType & ~0x10u) || !a.pool || a.pool->count == 0) continue;
        a.quantity = static_cast<std::uint8_t>(std::min<std::uint16_t>(a.pool->count, 0xFF));
        // Emptying the pool makes a later attack that shares it fail the count test, so the same
        // rounds are not committed twice.
        a.pool->count = 0;
        record.allocated = 1;
        OnAttackAssigned(a.attackerId, true, contact, a.attackerId == a.guidingUnitId);
        sum += static_cast<std::uint32_t>(a.quantity) * a.damageValue;
        latest = std::max(latest, a.timeToImpact);
    }
    // Points are stored in 16 bits and held at the top: 65000 plus 1000 gives 65535, where a plain
    // cast would wrap to 464.
    record.otherPoints = static_cast<std::uint16_t>(std::min<std::uint32_t>(record.otherPoints + sum, 0xFFFF));
    if (sum != 0) return latest;
    // Torpedoes go one at a time, only while nothing else was committed.
    const std::int32_t need = static_cast<std::int32_t>(record.damageCapacity) - record.otherPoints;
    std::int32_t added = 0;
    // With a capacity of 100 and 40 points already counted, 60 are needed, so torpedoes worth 25
    // take three passes. If the need is already met it is zero or negative and nothing is taken.
    // Each pass uses up one round, so the loop ends even when damageValue is zero.
    while (added < need) {
        AttackRec* first = nullptr;
        // The search restarts at the head of the list, so the first matching attack drains its
        // pool before the next is used.
        for (AttackRec& a : attackList)
            if (a.targetId == record.targetId && (a.weaponType & 0x10) && a.pool && a.pool->count > 0) {
                first = &a;
                break;
            }
        if (!first) break;
        --first->pool->count;
        ++first->quantity;
        added += first->damageValue;
        record.allocated = 1;
        OnAttackAssigned(first->attackerId, false, contact, false);
        latest = std::max(latest, first->timeToImpact);
    }
    record.otherPoints = static_cast<std::uint16_t>(std::min<std::int32_t>(record.otherPoints + added, 0xFFFF));
    return latest;
}

// Commits against the current target alone when it is among the candidates; with no target, no
// network or nothing committed, the base allocation decides.
bool StrikeMissionRec::AllocateAttacks()
{
    Network* network = currentTarget != 0 ? FindNetwork(currentNetwork) : nullptr;
    TargetUnitRec* record = nullptr;
    for (TargetUnitRec& r : candidateTargets)
        if (r.targetId == currentTarget) record = &r;
    if (!network || !record) return MissionRec::AllocateAttacks();
    // Pooled only: the records' counts move into the mounts, which the commit then empties.
    AllocateWeaponsToTargets(attackList, attackMounts, false, AllowsRedundantAttacks());
    AssignAttacksByWeight(*record, network->FindContact(currentTarget));
    for (const AttackRec& a : attackList)
        if (a.targetId == currentTarget && a.quantity != 0) return true;
    return MissionRec::AllocateAttacks();
}

// Moves a member's task on when a weapon is assigned to it. Nothing happens while the mission
// waits, or when the contact is not the current target.
void StrikeMissionRec::OnAttackAssigned(std::uint16_t unitId, bool clearReady, Contact* contact, bool airLaunch)
{
    if (IsWaiting()) return;
    if (currentTarget != 0 && contact && contact->GetId() != currentTarget) return;
    Rec* rec = units.Find(unitId);
    if (!rec) return;
    // A group member's attack is booked on its leader, whose record carries the task for the
    // group.
    if (rec->groupId != 0) {
        unitId = rec->groupId;
        rec = units.Find(unitId);
        if (!rec) return;
    }
    Unit* u = FindUnit(unitId);
    if (!u) return;
    // Clears every flag except kEmissionsApplied; the cast is needed because ~ widens to int.
    if (clearReady) rec->flags.ClearBits(static_cast<std::uint8_t>(~Rec::kEmissionsApplied));
    airLaunch = airLaunch && IsAir(*u);
    const std::uint32_t category = contact ? static_cast<std::uint32_t>(contact->category) : 0;
    switch (rec->task.Get()) {
    case Rec::kTaskJoin: case Rec::kTaskAwaiting:
        rec->SetTask(kTaskFiring, contact ? contact->GetId() : 0, category);
        rec->CancelPendingOrders();
        SetAircraftTargetRole(*u, category);
        StartUnitEmissions(*rec);
        break;
    case kTaskIntercept: case kTaskCruise:
        // An aircraft that guides its own weapon keeps its intercept or cruise task; others go on
        // to await the outcome.
        if (!airLaunch) rec->task = kTaskAwaitOutcome;
        SetAircraftTargetRole(*u, category);
        StartUnitEmissions(*rec);
        break;
    default:
        if (!rec->isGroup) StartUnitEmissions(*rec);
        break;
    }
}

// Decides what a member does once its attack is over: wait, intercept again or keep prosecuting.
// Tasks other than firing, awaiting outcome and prosecuting are left untouched.
void StrikeMissionRec::OnUnitReleased(Rec& rec)
{
    Unit* u = FindUnit(rec.UnitId());
    if (!u) return;
    Network* network = FindNetwork(u->networkId);
    Contact* c = network && rec.taskTarget != 0 ? network->FindContact(rec.taskTarget) : nullptr;
    const bool attacking = u->pendingAttacks.Count() != 0 || u->actualAttacks.Count() != 0;
    const auto backToWaiting = [&] {
        if (rec.task != Rec::kTaskNone) rec.SetTask(Rec::kTaskAwaiting, 0, 0);
        u->ClearPath();
        StepLater(rec.UnitId(), 0);
    };
    if (rec.task == kTaskFiring || rec.task == kTaskAwaitOutcome) {
        // Checked before anything still in flight: a member with nothing left for the mission's
        // target types goes back to waiting at once.
        if (u->CountWeapons(targetTypes) == 0) {
            backToWaiting();
            return;
        }
        // While its own attacks run or the contact is engaged, the task is left for a later
        // release to settle.
        if (attacking || (c && c->engaged != 0)) return;
        if (currentTarget != 0) {
            rec.task = kTaskIntercept;
            rec.flags.ClearBits(static_cast<std::uint8_t>(~Rec::kEmissionsApplied));
            u->ClearPath();
            StepLater(rec.UnitId(), 0);
        } else {
            backToWaiting();
        }
    } else if (rec.task == kTaskProsecute) {
        if (attacking || (c && c->engaged != 0)) return;
        if (currentTarget == 0) {
            backToWaiting();
            return;
        }
        rec.flags.ClearBits(static_cast<std::uint8_t>(~Rec::kEmissionsApplied));
        std::int32_t uz = 1;
        if (parameters) parameters->GetInteger("Mission_StrikeProsecuteUZ", uz);
        // The setting defaults to 1, which keeps the member prosecuting when the contact has an
        // area. The persistent rule, a zero setting or a contact without an area turns it back to
        // intercept and drops its path.
        if (GetMissionRules().strikePersistentProsecute || uz == 0 || !(c && c->hasArea)) {
            rec.task = kTaskIntercept;
            u->ClearPath();
        }
        StepLater(rec.UnitId(), 0);
    }
}
