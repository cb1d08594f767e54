// The patrol's member steps (patrolling, drift and comm legs, sonobuoy lines, waiting) and its
// contact rules (concern by the zone box, classification by the patrol's own type).
#include <algorithm>

#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/MissionEvents.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/ZonedMission.h"
#include "Math/NavMath.h"
#include "navigation/PathOrders.h"
#include "navigation/Navigate.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
using Rec = MissionUnitRec;
// Ranges in this code are counted in these units, 4096 to the mile, as in the leg limit of 30 *
// kNm below.
constexpr std::int32_t kNm = 4096;
constexpr std::uint16_t kTaskDrift = 4, kTaskSonobuoys = 14, kTaskWaiting = 15, kTaskComm = 20, kTaskSonarSearch = 25,
                        kTaskSearch = 8;

bool IsAir(const Unit& u) { return u.TypeLetter() == 'P' || u.TypeLetter() == 'A'; }
bool IsSub(const Unit& u) { return u.TypeLetter() == 'U'; }
}  // namespace

// How near a waypoint counts as reached. The speed term takes over above 60: at speed 480 it gives
// 480 * 4096 / 60 = 32768, eight times kNm, while at 60 or less the result stays at kNm. Faster
// units so get a wider circle.
std::int32_t PatrolMissionRec::ArrivalRange(const Unit& u)
{
    return std::max<std::int32_t>(kNm, static_cast<std::int32_t>(u.speed) * kNm / 60);
}

// Gate at the head of the patrol steps. It returns true only when the unit has no path pending and
// none left to follow, so the caller may choose the next leg. While a path remains it renews
// altitude and throttle, hangs the next step on the path's last point and returns false.
bool PatrolMissionRec::StepFrame(Unit& u, Rec&, double altitude, std::int32_t throttle, std::uint32_t delay_s)
{
    // With the path still pending there is no last point to hang a step on, so nothing is ordered
    // or queued.
    if (u.Flags() & Unit::kFlagPathPending) return false;
    if (u.path.First()) {
        if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
        // The step waits for the path's end: a setting without way on (a ship's or boat's drift at
        // idle) takes the slowest one that moves, or the unit would wait there for good.
        if (u.TypeLetter() == 'S' || u.TypeLetter() == 'U')
            while (throttle >= 0 && throttle < 3 && u.GetMaxSpeedAtAltitude(throttle, altitude, false) == 0) ++throttle;
        // Negative settings skip the search above, and it stops at 3 even if that gives no speed
        // either. A boat asked for 0 whose speeds are 0 at setting 0 and 5 at setting 1 gets 1.
        SetUnitThrottle(throttle, u, u.GetId(), altitude);
        auto* step = new MissionManeuverEvent(u.GetId());
        // On a path point the time is the wait after arrival; the step comes at the path's end (a buoy
        // line's wait counts from its last buoy, not its first).
        step->SetTime(delay_s);
        u.path.Last()->AddEvent(step);
        return false;
    }
    return true;
}

// Replaces the unit's path with a single point. Throttle is left alone: StepFrame sets it on the
// next step that finds the path still there.
void PatrolMissionRec::SendUnitTo(Unit& u, const LatLonPoint& p, double altitude)
{
    auto* point = new PathPoint();
    point->SetLocation(p);
    SetUnitPath(point, u.GetId());
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
}

// Picks the next patrol leg for a unit without a contact task, then sets the task that follows the
// leg. Emissions and network are refreshed for other tasks too, but they stop there and keep their
// task.
void PatrolMissionRec::StepAwaitTask(Unit& u, Rec& rec)
{
    const double altitude = GetStandardAltitude(u, rec);
    if (!StepFrame(u, rec, altitude, GetStandardThrottle(u))) return;
    StartUnitEmissions(rec);
    RefreshUnitNetwork(u.GetId());
    if (rec.task != Rec::kTaskJoin && rec.task != Rec::kTaskAwaiting) return;
    LatLonPoint p;
    if (!SelectZoneWaypoint(rec, u.location, ArrivalRange(u), p)) {
        // No waypoint this time: try again after the mission's execution interval. Once kEnded is
        // set nothing is queued, so the chain of steps dies out.
        if ((flags & kEnded) == 0) StepLater(u.GetId(), ExecutionUnit());
        return;
    }
    // Tested on the full waypoint before p is shortened, because the sonobuoy choice below needs
    // the answer for the original point.
    const bool inZone = ZoneContains(p);
    if (inZone) {
        const std::int32_t base = std::min(IntegerParameter("Mission_NavPointBaseStandard", 20), 100);
        const std::int32_t variance = IntegerParameter("Mission_NavPointVarianceStandard", 80);
        LatLonPoint partway;
        // The cap keeps base plus variance within 100. The defaults give 20 + 80 = 100; a base of
        // 60 with variance 80 is cut to 60 and 40.
        PointPartway(base, std::min(variance, 100 - base), p, u.location, partway);
        // An invalid point leaves p as it was, so the unit flies or sails the full leg instead.
        if (partway.IsValid()) p = partway;
    }
    SendUnitTo(u, p, altitude);
    // For createCode 3, aircraft go on to sonobuoys only if the waypoint lay in the zone, and
    // other units go on to drift. For other codes only type 'U' drifts. Units matching neither
    // keep their present task.
    if (createCode == 3) {
        if (IsAir(u)) {
            if (inZone) rec.task = kTaskSonobuoys;
        } else {
            rec.task = kTaskDrift;
        }
    } else if (IsSub(u)) {
        rec.task = kTaskDrift;
    }
}

// Shared tail of the drift and comm steps. It passes on the altitude already ordered, so both
// callers must order theirs first. Unlike StepAwaitTask it shortens the leg whether or not the
// waypoint lies in the zone.
void PatrolMissionRec::StepLeg(Unit& u, Rec& rec, std::int32_t base, std::int32_t variance, std::uint16_t nextTask)
{
    StartUnitEmissions(rec);
    LatLonPoint p;
    if (!SelectZoneWaypoint(rec, u.location, ArrivalRange(u), p)) {
        if ((flags & kEnded) == 0) StepLater(u.GetId(), ExecutionUnit());
        return;
    }
    LatLonPoint partway;
    PointPartway(base, variance, p, u.location, partway);
    if (partway.IsValid()) p = partway;
    SendUnitTo(u, p, u.GetOrderedAltitude());
    // Reached only when a leg was set. After the early return above the old task stands, so the
    // delayed step tries the same kind of leg again.
    rec.task = nextTask;
}

// Second leg of the patrol cycle. A type 'U' unit goes from awaiting to drift to comm and back to
// awaiting; the others skip comm and return to awaiting from here.
void PatrolMissionRec::StepDriftLeg(Unit& u, Rec& rec)
{
    const double altitude = GetInterceptAltitude(u, rec);
    if (!StepFrame(u, rec, altitude, GetDriftThrottle(u))) return;
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    StepLeg(u, rec, 20, 80, IsSub(u) ? kTaskComm : Rec::kTaskAwaiting);
}

// Last leg of a submarine's cycle, with 5 and 10 as partway values where the drift leg uses 20 and
// 80. It hands over to awaiting, where the cycle starts again.
void PatrolMissionRec::StepCommLeg(Unit& u, Rec& rec)
{
    const double altitude = GetCommAltitude(u);
    if (!StepFrame(u, rec, altitude, GetCommThrottle(u))) return;
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    StepLeg(u, rec, 5, 10, Rec::kTaskAwaiting);
}

// Lays one search line toward a zone waypoint and then leaves the unit in kTaskWaiting, whose step
// holds it back after the line's end before it patrols on.
void PatrolMissionRec::StepDropSonobuoyLine(Unit& u, Rec& rec)
{
    const double altitude = GetInterceptAltitude(u, rec);
    if (!StepFrame(u, rec, altitude, GetDriftThrottle(u))) return;
    StartUnitEmissions(rec);
    LatLonPoint p;
    if (!SelectZoneWaypoint(rec, u.location, ArrivalRange(u), p)) {
        if ((flags & kEnded) == 0) StepLater(u.GetId(), ExecutionUnit());
        return;
    }
    RangeBearing rb;
    NavMath::RangeAndBearing(u.location, p, rb);
    // Limits the line's length but keeps its bearing: a waypoint 45 miles off is pulled in to 30,
    // one at 20 is used as it is.
    if (rb.range > 30 * kNm) NavMath::PointAtRangeBearing(30 * kNm, p, u.location, rb.bearing);
    SendUnitTo(u, p, altitude);
    // The check reads the path that SendUnitTo has just set, so it must come after it. If it fails
    // no sonar is deployed, yet the unit still flies the leg and goes on to wait.
    if (CheckUnitPath(u, u.path.First())) DeploySearchSonar(false, u);
    rec.task = kTaskWaiting;
}

// Serves two tasks. While the path lasts, StepFrame queues the step for 1800 s after arrival for
// kTaskWaiting, or 120 s for any other. Once the path is gone the unit moves on: waiting ends in
// awaiting, anything else in kTaskSearch, with the next step queued without delay.
void PatrolMissionRec::StepWaiting(Unit& u, Rec& rec)
{
    const double altitude = GetInterceptAltitude(u, rec);
    // Read before rec.task is overwritten below, since both the delay and the following task
    // depend on it.
    const bool waiting = rec.task == kTaskWaiting;
    if (!StepFrame(u, rec, altitude, GetDriftThrottle(u), waiting ? 1800 : 120)) return;
    StartUnitEmissions(rec);
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    rec.task = waiting ? Rec::kTaskAwaiting : kTaskSearch;
    StepLater(u.GetId(), 0);
}

// Since kTaskSonarSearch is not kTaskWaiting, this takes the short wait of 120 s and ends in
// kTaskSearch.
void PatrolMissionRec::StepSonarSearch(Unit& u, Rec& rec) { StepWaiting(u, rec); }

// Brings a joining unit to the zone. One already inside starts patrolling at once; one outside
// heads for the nearest zone point, all the way and not partway as on patrol legs.
void PatrolMissionRec::StepJoinMission(Unit& u, Rec& rec)
{
    const double altitude = GetReadyAltitude(u);
    if (!StepFrame(u, rec, altitude, GetReadyThrottle(u))) return;
    if (ZoneContains(u.location)) {
        // A record with kTaskNone is not given a task here, though its step is still queued.
        if (rec.task != Rec::kTaskNone) rec.ChangeTask(Rec::kTaskAwaiting, 0, 0);
        StepLater(u.GetId(), 0);
        return;
    }
    StartUnitEmissions(rec);
    const std::uint16_t nearest = NearestZonePoint(u.location);
    // Id 0 means no zone point was found; that and an id that no longer resolves both lead to a
    // later retry.
    const ReferencePoint* p = nearest ? FindZonePoint(nearest) : nullptr;
    if (!p) {
        if ((flags & kEnded) == 0) StepLater(u.GetId(), ExecutionUnit());
        return;
    }
    SendUnitTo(u, p->location, altitude);
    // Set while the unit is still under way, so that after the trip it is due a patrol leg and not
    // another join.
    rec.task = Rec::kTaskAwaiting;
}

// Closes a unit's current task and queues its next step, unless the mission has ended. Most tasks
// fall back to awaiting with data and target cleared.
void PatrolMissionRec::EndTask(Rec& rec)
{
    switch (rec.task.Get()) {
    // These tasks, among them prosecute (9), await outcome (11) and sonar search (25), are changed
    // to themselves with data and target kept, so the unit does not lose its contact.
    case 9: case 11: case 17: case 25: case 26: rec.ChangeTask(rec.task, rec.taskData, rec.taskTarget); break;
    case Rec::kTaskNone: break;
    default: rec.ChangeTask(Rec::kTaskAwaiting, 0, 0); break;
    }
    if ((flags & kEnded) == 0) StepLater(rec.UnitId(), ExecutionUnit());
}

// Gives a unit whose path could not be made a short leg toward a zone waypoint instead. The task
// is not touched, so the unit resumes it after the leg. Without a unit or waypoint nothing is
// ordered.
void PatrolMissionRec::PathRequestFailed(Rec& rec)
{
    Unit* u = FindUnit(rec.UnitId());
    if (!u) return;
    LatLonPoint p;
    if (!SelectZoneWaypoint(rec, u->location, kNm, p)) return;
    LatLonPoint partway;
    PointPartway(5, 10, p, u->location, partway);
    if (partway.IsValid()) p = partway;
    const double altitude = GetStandardAltitude(*u, rec);
    if (u->GetOrderedAltitude() != altitude) SetUnitAltitude(*u, altitude);
    SetUnitThrottle(GetStandardThrottle(*u), *u, u->GetId(), u->GetAltitude());
    SendUnitTo(*u, p, altitude);
}

// ---- Contacts ---------------------------------------------------------------------------------------

bool PatrolMissionRec::IsAttackableType(Contact& contact) { return (contact.category & targetTypes) != 0; }

// The tests run from hard exclusions to exceptions: a destroyed contact or an unwanted category is
// out at once, the zone box then admits on its own, and only an unrestricted patrol looks beyond
// it.
bool PatrolMissionRec::IsTargetOfConcern(Contact& contact, Network& network, bool orderIllumination)
{
    if (IsContactDestroyed(contact)) return false;
    // The parameter is a mask of categories. Its default of 0 matches none, so without a setting
    // the patrol is concerned with nothing, not even inside the zone.
    if ((static_cast<std::uint32_t>(IntegerParameter("MissionTargetConcern", 0)) & contact.category) == 0) return false;
    if (ZoneContains(contact.location)) return true;
    // A restricted patrol ends here, before the test for members' targets, so it lets go of a
    // contact that leaves the zone even while a unit is tasked on it.
    if (GetMissionRules().patrolRestricted) return false;
    if (MissionRec::IsTargetOfConcern(contact, network, orderIllumination)) return true;
    // A contact some member is tasked on stays of concern outside the zone; otherwise
    // ClassifyContact would ignore it and EvaluateContact would drop the task.
    for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec))
        if (rec->taskTarget == contact.GetId()) return true;
    return false;
}

// Narrows what the general mission rules get to see. Contacts of no concern, of other types or of
// a known side that is not hostile are ignored first; then the patrol's own categories are decided
// here, and only the rest goes to MissionRec.
std::uint8_t PatrolMissionRec::ClassifyContact(Contact& contact, Network& network)
{
    const bool concern = IsTargetOfConcern(contact, network, false);
    // A torpedo is no patrol's target type, yet every patrol evades one.
    const bool torpedo = (contact.category & 0x800u) != 0;
    if (!concern || ((contact.category & targetTypes) == 0 && !torpedo)) return kIgnore;
    const bool sideKnown = (contact.detectionFlags & Contact::kSideKnown) != 0;
    // An unknown side passes this test, and so does a contact marked hostile. Without a side of
    // its own the mission has no posture to ask, so a known side is then ignored.
    if (sideKnown && !contact.markedHostile && (!side || side->GetPosture(contact.side) != 1)) return kIgnore;
    const std::uint32_t own = MaskOfCode(createCode);
    // Own-type contacts never reach the general rules: they are engaged when engageable and
    // investigated when not. A zero mask for the code skips this shortcut.
    if (own && (contact.category & own)) return IsContactEngageable(contact) ? kEngage : kInvestigate;
    return MissionRec::ClassifyContact(contact, network);
}

namespace {
constexpr std::uint16_t kTaskIntercept = 2, kTaskInvestigate = 5, kTaskProsecute = 9, kTaskAwaitOutcome = 11;

bool HasAttacks(const Unit& u) { return u.pendingAttacks.Count() != 0 || u.actualAttacks.Count() != 0; }
bool SideKnown(const Contact& c) { return (c.detectionFlags & Contact::kSideKnown) != 0; }
}  // namespace

// Sorts a contact into the mission's target lists by its class. Tasks already running on it are
// adapted first, so the class is taken after they have settled. Each outcome also sets the time
// for looking at the contact again.
void PatrolMissionRec::EvaluateContact(Network& network, Contact& contact)
{
    // Read once, before ReevaluateContactTasks can change missionTargeted, so both tests below go
    // by the same state.
    const bool claimed = (contact.missionTargeted & GetClaimBit()) != 0;
    if (claimed && contact.changeFlags != 0) ReevaluateContactTasks(contact);
    if (claimed && (contact.changeFlags & 0x384)) RestepOnContactChange(network, contact);
    switch (ClassifyContact(contact, network)) {
    case kEngage:
        SetReengageTime(contact, kEngage);
        InsertTargetByPriority(MakeTargetRecord(contact), candidateTargets);
        break;
    case kInvestigate:
        SetReengageTime(contact, kInvestigate);
        // Despite its name, engagedTargets is the list for contacts to investigate;
        // UpdateNetworkTasks finds members for them. Either of the two low bits in missionTargeted
        // keeps a contact off it.
        if ((contact.missionTargeted & 0x3) == 0) InsertTargetByPriority(MakeTargetRecord(contact), engagedTargets);
        break;
    case kEvade:
        SetReengageTime(contact, kEvade);
        InsertTargetByPriority(MakeTargetRecord(contact), watchedTargets);
        // These categories, the torpedo bit 0x800 included, are also put on the list that kEngage
        // fills, so they can be both evaded and attacked.
        if (contact.category & 0x808) InsertTargetByPriority(MakeTargetRecord(contact), candidateTargets);
        break;
    default:
        // Tests every bit, not just this mission's claim, before the tasks are dropped.
        if (contact.missionTargeted != 0) DropContactTasks(contact.GetId());
        SetReengageTime(contact, kIgnore);
        break;
    }
}

// Maps a contact's state to a task. If engageable, an unknown side means intercept when marked
// hostile and investigate when not, while for a known side the posture decides. If not engageable,
// a hostile or unknown contact is prosecuted or investigated, and others send the unit back to
// awaiting.
std::uint16_t PatrolMissionRec::ChooseTaskForContact(Contact* contact)
{
    if (!contact) return Rec::kTaskAwaiting;
    if (IsContactDestroyed(*contact) || IsContactLost(*contact)) {
        contact->missionTargeted.ClearBits(static_cast<std::uint8_t>(~GetClaimBit()));
        return Rec::kTaskAwaiting;
    }
    const bool hostileSide = side && side->GetPosture(contact->side) == 1;
    if (IsContactEngageable(*contact)) {
        if (!SideKnown(*contact)) return contact->markedHostile ? kTaskIntercept : kTaskInvestigate;
        return hostileSide ? kTaskIntercept : Rec::kTaskAwaiting;
    }
    if (contact->markedHostile || !SideKnown(*contact) || hostileSide) {
        const std::uint8_t moveClass = (contact->category & 0x1) ? 2 : (contact->category & 0x4) ? 1 : 4;
        // Prosecuting needs a position legal for the contact's move class. Category bit 0x1 is
        // tested first, so 0x5 gives class 2, not 1.
        return Navigate::IsLegalPoint(contact->location, moveClass) ? kTaskProsecute : kTaskInvestigate;
    }
    return Rec::kTaskAwaiting;
}

// ChooseTaskForContact behind two more filters: the type must be one the patrol attacks, and a
// saturated contact yields waiting for the outcome rather than another attack.
std::uint16_t PatrolMissionRec::ChooseTaskForContactChecked(Contact* contact)
{
    if (!contact || !IsAttackableType(*contact) || IsContactDestroyed(*contact) || IsContactLost(*contact)) return Rec::kTaskAwaiting;
    if (IsContactSaturated(contact)) return kTaskAwaitOutcome;
    return ChooseTaskForContact(contact);
}

// A destroyed or lost contact frees the unit even with attacks running; otherwise its own pending
// or actual attacks hold it until they are done.
std::uint16_t PatrolMissionRec::TaskAfterEngagement(Contact* contact, Unit& u)
{
    if (!contact || IsContactDestroyed(*contact) || IsContactLost(*contact)) return Rec::kTaskAwaiting;
    if (HasAttacks(u)) return kTaskAwaitOutcome;
    return ChooseTaskForContactChecked(contact);
}

// Searching ends once the side is known or the contact is marked hostile. Until then the unit
// moves up to investigating only if the contact has changed and is engageable, and otherwise stays
// on 8, which is kTaskSearch.
std::uint16_t PatrolMissionRec::ChooseSearchTask(Contact* contact)
{
    if (!contact) return Rec::kTaskAwaiting;
    if (IsContactDestroyed(*contact) || SideKnown(*contact) || contact->markedHostile) {
        contact->missionTargeted.ClearBits(static_cast<std::uint8_t>(~GetClaimBit()));
        return Rec::kTaskAwaiting;
    }
    return contact->changeFlags != 0 && IsContactEngageable(*contact) ? kTaskInvestigate : 8;
}

// Investigation goes on while the contact is unidentified, or has gone lost with flag 0x20 set.
// Here kTaskProsecute is the choice for contacts that are not engageable.
std::uint16_t PatrolMissionRec::ChooseInvestigateTask(Contact* contact)
{
    if (!contact || IsContactDestroyed(*contact)) return Rec::kTaskAwaiting;
    const bool unknown = !SideKnown(*contact) && !contact->markedHostile;
    // State 0x10 is the lost mark.
    const bool stale = (contact->detectionFlags & 0x20) && IsContactLost(*contact);
    if (unknown || stale) return IsContactEngageable(*contact) ? kTaskInvestigate : kTaskProsecute;
    return Rec::kTaskAwaiting;
}

// Tasks bound to a contact allow an attack on that contact alone; tasks 0, 1, 4 and 18 allow any;
// all others refuse. A weapon for the category is needed in each case.
bool PatrolMissionRec::CanUnitAttack(Rec& rec, Unit& unit, Contact& contact)
{
    switch (rec.task.Get()) {
    case 2: case 5: case 6: case 7: case 9: case 17: case 21: case 22: case 26: case 29:
        if (rec.taskTarget != contact.GetId()) return false;
        break;
    case 0: case 1: case 4: case 18: break;
    default: return false;
    }
    // Contacts with any of these category bits are left to aircraft, whatever weapons another unit
    // carries.
    if ((contact.category & 0x200C) && unit.TypeLetter() != 'P' && unit.TypeLetter() != 'A') return false;
    return unit.CountWeapons(contact.category) != 0;
}

// Matches contacts to investigate with free members on the same network. The members are gathered
// once into investigators, and the targets then draw on that list until it is empty.
void PatrolMissionRec::UpdateNetworkTasks(Network& network)
{
    if (engagedTargets.empty()) return;
    investigators.clear();
    for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) {
        const Unit* u = FindUnit(rec->UnitId());
        if (!u || u->networkId != network.GetId()) continue;
        switch (rec->task.Get()) {
        // Awaiting units and those on patrol legs, sonobuoy lines or waits can be called away;
        // units with any other task are passed over.
        case 0: case 1: case 4: case 14: case 15: case 20: break;
        default: continue;
        }
        if (rec->groupId != 0) {
            // Ships stay with their group, as do 'P' units in an 'A' group. Other grouped units
            // may be taken, and AssignInterceptor detaches them.
            if (u->TypeLetter() == 'S') continue;
            const Unit* group = FindUnit(rec->groupId);
            if (u->TypeLetter() == 'P' && group && group->TypeLetter() == 'A') continue;
        }
        investigators.push_back(rec->UnitId());
    }
    // Walks a copy, so changes made to engagedTargets while units are being assigned cannot upset
    // the loop.
    for (const TargetUnitRec& target : std::vector<TargetUnitRec>(engagedTargets)) {
        if (investigators.empty()) break;
        Contact* contact = network.FindContact(target.targetId);
        // The list may be older than the contact's present state, so existence, type, claim and
        // concern are all tested again before a unit is spent.
        if (!contact || IsContactDestroyed(*contact) || !IsAttackableType(*contact) || (contact->missionTargeted & GetClaimBit()) ||
            !IsTargetOfConcern(*contact, network, false))
            continue;
        const bool hostile = contact->markedHostile || (SideKnown(*contact) && side && side->GetPosture(contact->side) == 1);
        if (hostile && ChooseTaskForContactChecked(contact) != 0) {
            const std::uint32_t need = AverageThreat(*contact);
            std::uint32_t sum = 0;
            // Adds interceptors until their weapons cover the threat. With a need of 5 and units
            // carrying 2 and 4, the sum goes 2, 6 and stops after two. The test follows the
            // assignment, so even a need of 0 takes one unit.
            while (!investigators.empty()) {
                const std::uint16_t weapons = AssignInterceptor(*contact);
                if (weapons == 0) break;
                sum += weapons;
                if (sum >= need) break;
            }
        } else if ((!SideKnown(*contact) || !(contact->detectionFlags & 0x20) || IsContactLost(*contact)) &&
                   ChooseInvestigateTask(contact) != 0) {
            // No weapon tally here: the contact gets a single call for an investigator.
            AssignInvestigator(*contact);
        }
    }
    investigators.clear();
}

// Takes the quickest suitable member and starts its intercept at once. The result is its weapon
// count for the contact, which the caller adds up; 0 tells the caller to stop.
std::uint16_t PatrolMissionRec::AssignInterceptor(Contact& contact)
{
    const InterceptorChoice chosen = TakeQuickestInterceptor(investigators, contact, false, true);
    if (chosen.unitId == 0) return 0;
    const std::uint16_t unitId = chosen.unitId;
    Rec* rec = units.Find(unitId);
    Unit* u = FindUnit(unitId);
    if (!rec || !u) return 0;
    if (rec->groupId != 0) {
        // Must come before the detachment, while groupId still names the group to remember.
        rec->RememberGroup();
        DetachUnitFromGroup(unitId, rec->groupId);
    }
    if (rec->task != Rec::kTaskNone) rec->SetTask(kTaskIntercept, contact.GetId(), contact.category);
    u->ClearPath();
    // The level is capped before it is narrowed to 16 bits: 40000 becomes 32767 instead of
    // wrapping.
    StepIntercept(*u, *rec, static_cast<std::uint16_t>(std::min<std::int32_t>(chosen.level, 0x7fff)), &chosen.aim, chosen.altitude);
    contact.missionTargeted.SetBits(static_cast<std::uint8_t>(GetClaimBit()));
    return u->CountWeapons(contact.category);
}

// Lets each member tasked on the contact choose again after a change. The choice depends on the
// present task, and tasks without a case here are left alone.
void PatrolMissionRec::ReevaluateContactTasks(Contact& contact)
{
    // Ids are gathered first and each record is looked up again, so the loop holds up if the
    // member list changes meanwhile.
    std::vector<std::uint16_t> ids;
    for (Rec* r = units.First(); r; r = MissionUnitRecList::Next(r))
        if (r->taskTarget == contact.GetId()) ids.push_back(r->UnitId());
    for (const std::uint16_t unitId : ids) {
        Rec* rec = units.Find(unitId);
        if (!rec) continue;
        std::uint16_t next = 0;
        switch (rec->task.Get()) {
        case 2: case 8: next = ChooseTaskForContactChecked(&contact); break;
        case 5: next = ChooseInvestigateTask(&contact); break;
        case 9: next = ChooseTaskForContact(&contact); break;
        case 11: {
            Unit* u = FindUnit(unitId);
            if (!u) continue;
            next = TaskAfterEngagement(&contact, *u);
            break;
        }
        default: continue;
        }
        // An unchanged choice leaves path and step as they are, so a unit on its way is not
        // stopped.
        if (next == rec->task) continue;
        // Only intercept, investigate and prosecute keep the contact as target. Any other choice,
        // await outcome (11) included, puts the unit on awaiting with no target.
        if (next == 2 || next == 5 || next == 9) {
            contact.missionTargeted.SetBits(static_cast<std::uint8_t>(GetClaimBit()));
            if (rec->task != Rec::kTaskNone) rec->SetTask(next, contact.GetId(), contact.category);
        } else {
            contact.missionTargeted.ClearBits(static_cast<std::uint8_t>(~GetClaimBit()));
            if (rec->task != Rec::kTaskNone) rec->SetTask(Rec::kTaskAwaiting, 0, 0);
        }
        if (Unit* u = FindUnit(unitId)) u->ClearPath();
        StepLater(unitId, 0);
    }
}

// Chooses an aircraft's attack role. A contact of the mission's types gets a role by those types;
// otherwise a unit armed for the mission keeps the general 0x40000000, and one that is not gets a
// role by the contact.
void PatrolMissionRec::SetAircraftTargetRole(Unit& u, std::uint32_t category)
{
    if (u.TypeLetter() != 'P' && u.TypeLetter() != 'A') return;
    // Bit 0x10 is dropped so the equality tests below still match: category 0x12 becomes 2, and
    // for a mission of 0x4 with no weapons for it that gives role 34.
    const std::uint32_t m = targetTypes, t = category & ~0x10u;
    std::uint32_t role = 0x40000000;
    if (t & m) {
        if (m & 0x1) role = 1;
        else if (m & 0x2) role = u.GetSubmarineSearchMeans(2) != 0 ? 34 : 2;
        else role = 8;
    } else if (u.CountWeapons(m) != 0) {
        role = 0x40000000;
    } else if (t == 1) {
        role = 1;
    } else if (t == 2) {
        role = 34;
    } else if (t == 4) {
        role = 8;
    } else {
        role = (category & 0x2008) ? 16 : 0x40000000;
    }
    u.SetAttackRole(role);
}

// Boarding needs a mission whose target types are exactly 0x1 or exactly 0xE0; a mix with other
// types does not qualify. The side is required because it holds the lists that keep a second unit
// off a target being boarded or already taken.
bool PatrolMissionRec::ShouldBoard(TargetUnitRec& record, std::uint32_t category, bool&, Unit* unit)
{
    if (targetTypes != 0x1 && targetTypes != 0xE0) return false;
    if ((category & 0xE1) == 0 || !side) return false;
    const auto listed = [&](const std::vector<std::uint16_t>& ids) {
        return std::find(ids.begin(), ids.end(), record.targetId) != ids.end();
    };
    if (listed(side->beingBoarded) || listed(side->takenOver)) return false;
    // Units have no boarding test of their own yet: any member may board.
    (void)unit;
    return true;
}

// Moves a unit on when an attack is given to it: from join or awaiting to firing, from intercept
// to awaiting the outcome. Other tasks keep their path and step.
void PatrolMissionRec::OnAttackAssigned(std::uint16_t unitId, bool clearReady, Contact* contact, bool airLaunch)
{
    if (IsWaiting()) return;
    Rec* rec = units.Find(unitId);
    if (!rec) return;
    if (rec->groupId != 0)
        if (Rec* group = units.Find(rec->groupId)) rec = group;
    Unit* u = FindUnit(rec->UnitId());
    if (!u) return;
    if (clearReady) rec->flags.ClearBits(static_cast<std::uint8_t>(~Rec::kEmissionsApplied));
    airLaunch = airLaunch && (u->TypeLetter() == 'P' || u->TypeLetter() == 'A');
    const std::uint16_t target = contact ? contact->GetId() : 0;
    const std::uint32_t data = contact ? static_cast<std::uint32_t>(contact->category) : 0;
    const std::uint16_t task = rec->task;
    if (task == Rec::kTaskJoin || task == Rec::kTaskAwaiting) {
        rec->ChangeTask(Rec::kTaskFiring, data, target);
    } else if (task == kTaskIntercept) {
        // After an air launch the aircraft stays on its intercept with target and path untouched.
        if (airLaunch) return;
        rec->ChangeTask(kTaskAwaitOutcome, data, target);
    } else {
        if (!rec->isGroup) StartUnitEmissions(*rec);
        return;
    }
    SetAircraftTargetRole(*u, data);
    if (rec->isGroup) {
        StartUnitEmissions(*rec);
    } else {
        // The old path would delay the new task, since steps wait for its end; clearing it lets
        // the step queued here act at once.
        u->ClearPath();
        StepLater(u->GetId(), 0);
    }
}

// Counterpart of OnAttackAssigned: decides whether a unit is done with its attack and what
// follows. Tasks other than firing, awaiting an outcome and prosecuting are left alone.
void PatrolMissionRec::OnUnitReleased(Rec& rec)
{
    Unit* u = FindUnit(rec.UnitId());
    if (!u) return;
    const std::uint16_t task = rec.task;
    Network* network = FindNetwork(u->networkId);
    Contact* target = network && rec.taskTarget ? network->FindContact(rec.taskTarget) : nullptr;
    if (task == Rec::kTaskFiring || task == kTaskAwaitOutcome) {
        const bool armed = u->CountWeapons(rec.taskData) != 0;
        // taskData holds the category given with the attack. The unit stays put while it has both
        // weapons for it and attacks running, or while the contact is still engaged.
        if ((armed && HasAttacks(*u)) || (target && target->engaged)) return;
        if (task == kTaskAwaitOutcome && armed) {
            // Only the task is changed, so target and data survive and the unit goes back to the
            // same contact. ChangeTask in the other branch clears both.
            rec.task = kTaskIntercept;
            rec.flags.ClearBits(static_cast<std::uint8_t>(~Rec::kEmissionsApplied));
        } else {
            rec.ChangeTask(Rec::kTaskAwaiting, 0, 0);
            rec.flags.ClearBits(static_cast<std::uint8_t>(~Rec::kEmissionsApplied));
        }
    } else if (task == kTaskProsecute) {
        // Prosecuting lasts as long as the contact can be found on the unit's network, or the unit
        // has attacks running.
        if (HasAttacks(*u) || target) return;
        rec.ChangeTask(Rec::kTaskAwaiting, 0, 0);
    } else {
        return;
    }
    if (rec.isGroup) {
        StartUnitEmissions(rec);
    } else {
        u->ClearPath();
        StepLater(u->GetId(), 0);
    }
}
