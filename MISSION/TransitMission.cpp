// The transit: members pass from point to point of the zone, its aircraft intercept what threatens the
// passage and come back to it; aircraft on hosts outside the mission fly it, those aboard a member stay.
// Also the rules the zoned kinds share: the target record, attack assigned and unit released.
#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/MissionEvents.h"
#include "MISSION/LandAircraftEvent.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/ZonedMission.h"
#include "Math/NavMath.h"
#include "navigation/PathOrders.h"
#include "common/ResourceLoader.h"
#include "navigation/Navigate.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
using Rec = MissionUnitRec;
// Ranges and coordinates share this scale: one nautical mile is one minute of latitude, so 4096
// units serve for both.
constexpr std::int32_t kNm = 4096;
constexpr std::uint16_t kTaskIntercept = 2, kTaskAwaitOutcome = 11, kTaskReturnToGroup = 16;

// Falls back to the given wording when the loader returns an empty string, so a missing resource
// still leaves a readable message.
std::string Text(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}

bool HasAttacks(const Unit& u) { return u.pendingAttacks.Count() != 0 || u.actualAttacks.Count() != 0; }

// Sends the unit to one point only. The point is allocated here and not deleted here after
// SetUnitPath has taken it.
void PathTo(Unit& u, const LatLonPoint& aim)
{
    auto* point = new PathPoint();
    point->SetLocation(aim);
    SetUnitPath(point, u.GetId());
}
}  // namespace

// ---- Shared rules -----------------------------------------------------------------------------------

std::uint16_t ZonedMission::AverageThreat(const Contact& contact)
{
    // The first term is widened before adding, so the sum cannot wrap at 16 bits. The division
    // truncates: threats of 10, 5 and 2 give 17 / 3 = 5, and 1, 1 and 0 give 0, which
    // UpdateNetworkTasks still answers with one attempt.
    const std::uint32_t sum = static_cast<std::uint32_t>(contact.threatAir) + contact.threatSurface + contact.threatSubsurface;
    return static_cast<std::uint16_t>(sum / 3);
}

TargetUnitRec ZonedMission::ZonedTargetRecord(Contact& contact)
{
    TargetUnitRec record = MissionRec::MakeTargetRecord(contact);
    // The mask compares the top seven bits, so class ids 0x6000 to 0x61FF take their priority from
    // the parameter in place of the one the common record chose.
    if ((contact.classId & 0xFE00) == 0x6000)
        record.priority = static_cast<std::uint16_t>(IntegerParameter("MissionTargetPriority_TypeHelo", 0));
    return record;
}

// Moves a member on when an attack is assigned to it: joining or awaiting becomes firing,
// intercepting becomes awaiting the outcome. A member with any other task keeps it and, unless it
// is a group, only has its emissions set again.
void ZonedMission::ZonedAttackAssigned(std::uint16_t unitId, bool clearReady, Contact* contact, bool airLaunch)
{
    if (IsWaiting()) return;
    Rec* rec = units.Find(unitId);
    if (!rec) return;
    // A member of a group with its own record: the group acts.
    if (rec->groupId != 0)
        if (Rec* group = units.Find(rec->groupId)) rec = group;
    // Looked up after the switch to the group's record, so from here on the unit is the group
    // itself whenever the group has a record.
    Unit* u = FindUnit(rec->UnitId());
    if (!u) return;
    // The ClearBits calls in this file all pass the complement of the bit concerned; a new call
    // has to keep that form.
    if (clearReady) rec->flags.ClearBits(static_cast<std::uint8_t>(~Rec::kEmissionsApplied));
    airLaunch = airLaunch && (u->TypeLetter() == 'P' || u->TypeLetter() == 'A');
    const std::uint16_t target = contact ? contact->GetId() : 0;
    const std::uint32_t data = contact ? static_cast<std::uint32_t>(contact->category) : 0;
    const std::uint16_t task = rec->task;
    if (task == Rec::kTaskJoin || task == Rec::kTaskAwaiting || task == kTaskIntercept) {
        if (task == kTaskIntercept) {
            // An interceptor of type P or A whose attack is an air launch goes on intercepting and
            // does not wait for the outcome.
            if (airLaunch) return;
            rec->ChangeTask(kTaskAwaitOutcome, data, target);
        } else {
            rec->ChangeTask(Rec::kTaskFiring, data, target);
        }
        if (rec->isGroup) {
            StartUnitEmissions(*rec);
        } else {
            // The old path belonged to the previous task. It goes first, and a step without delay
            // then lets the unit act on the new task.
            u->ClearPath();
            StepLater(u->GetId(), 0);
        }
        return;
    }
    if (!rec->isGroup) StartUnitEmissions(*rec);
}

// Counterpart of ZonedAttackAssigned, which stored the contact's category as task data and its id
// as task target. A member with suitable weapons left stays on its task while its attacks are
// pending or the target is still engaged; without such weapons it goes straight back to awaiting.
void ZonedMission::ZonedUnitReleased(Rec& rec)
{
    if (rec.task != Rec::kTaskFiring && rec.task != kTaskAwaitOutcome) return;
    Unit* u = FindUnit(rec.UnitId());
    if (!u) return;
    if (u->CountWeapons(rec.taskData) != 0) {
        if (HasAttacks(*u)) return;
        Network* network = FindNetwork(u->networkId);
        const Contact* target = network && rec.taskTarget ? network->FindContact(rec.taskTarget) : nullptr;
        if (target && target->engaged) return;
        // Only the task number is assigned, so the data and target remain and the interceptor
        // resumes against the same contact. A firing member instead loses both through ChangeTask.
        if (rec.task == kTaskAwaitOutcome) rec.task = kTaskIntercept;
        else rec.ChangeTask(Rec::kTaskAwaiting, 0, 0);
    } else {
        rec.ChangeTask(Rec::kTaskAwaiting, 0, 0);
    }
    rec.flags.ClearBits(static_cast<std::uint8_t>(~Rec::kEmissionsApplied));
    if (rec.isGroup) {
        StartUnitEmissions(rec);
    } else {
        u->ClearPath();
        StepLater(u->GetId(), 0);
    }
}

// ---- Transit ----------------------------------------------------------------------------------------

bool TransitMissionRec::IsValid()
{
    // One point is enough for a passage, whereas a patrol needs two.
    if (zonePoints.Count() > 0) return true;
    PostMissionStaffMessage(Text(kInvalidStartText, "Transit ") + Name() + Text(kNextPointText, ", ") +
                            Text(kInvalidEndText, "This mission requires at least 1 reference point."));
    return false;
}

void TransitMissionRec::BuildDescription()
{
    // With the fallback texts, points 12 and 15 give "Transit: 12, 15"; without points the text is
    // just "Transit".
    std::string text = Text(kDescriptionText, "Transit");
    bool first = true;
    for (IDRec* e = zonePoints.First(); e; e = IDRecList::Next(e)) {
        text += first ? Text(kFirstPointText, ": ") : Text(kNextPointText, ", ");
        text += std::to_string(e->GetId());
        first = false;
    }
    description = text;
}

std::int32_t TransitMissionRec::TransitArrivalRange()
{
    // Above a compression of 60 the range doubles to 2 nm (8192). At exactly 60, or with no world,
    // it stays at 1 nm (4096).
    const Arena* world = CurrentWorld();
    return world && world->GetTimeCompression() > 60 ? 2 * kNm : kNm;
}

void TransitMissionRec::StepAwaitTask(Unit& u, Rec& rec)
{
    // While a path request is pending nothing is changed and no step is queued here, so the
    // member's progress depends on that request being answered.
    if (u.Flags() & Unit::kFlagPathPending) return;
    // Tested before the transit path, so a member with a group to rejoin returns to it and does
    // not carry on to the next point alone.
    if (rec.rejoinGroup != 0) {
        rec.ChangeTask(kTaskReturnToGroup, 0, 0);
        u.ClearPath();
        StepLater(u.GetId(), 0);
        return;
    }
    // A path already under way is kept: altitude and throttle are brought up to standard and the
    // maneuver event is hung on its first point. A new waypoint is chosen only once the path is
    // empty.
    if (PathPoint* point = u.path.First()) {
        const double altitude = GetStandardAltitude(u, rec);
        if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
        SetUnitThrottle(GetStandardThrottle(u), u, u.GetId(), altitude);
        point->AddEvent(new MissionManeuverEvent(u.GetId()));
        return;
    }
    LatLonPoint p;
    // The selection can itself disband the mission through NoWaypointsLeft, so the ended flag is
    // read after it. A mission still running tries again one execution unit later.
    if (!SelectZoneWaypoint(rec, u.location, TransitArrivalRange(), p)) {
        if ((flags & kEnded) == 0) StepLater(u.GetId(), ExecutionUnit());
        return;
    }
    LatLonPoint partway;
    PointPartway(IntegerParameter("Mission_NavPointBaseStandard", 20), IntegerParameter("Mission_NavPointVarianceStandard", 40), p,
                 u.location, partway);
    // When no valid intermediate point results, the unit heads for the waypoint itself.
    PathTo(u, partway.IsValid() ? partway : p);
    StartUnitEmissions(rec);
}

// Retries with a different goal: a random zone point regardless of the configured order, and fixed
// values of 5 and 5 for the partway point in place of the mission parameters. The member's
// zoneWaypoint is left alone, so a sequential or cyclic route resumes where it was.
void TransitMissionRec::PathRequestFailed(Rec& rec)
{
    Unit* u = FindUnit(rec.UnitId());
    LatLonPoint p;
    if (!u || !SelectRandomWaypoint(u->location, kNm, p)) {
        if ((flags & kEnded) == 0) StepLater(rec.UnitId(), ExecutionUnit());
        return;
    }
    LatLonPoint partway;
    PointPartway(5, 5, p, u->location, partway);
    const double altitude = GetStandardAltitude(*u, rec);
    if (u->GetOrderedAltitude() != altitude) SetUnitAltitude(*u, altitude);
    SetUnitThrottle(GetStandardThrottle(*u), *u, u->GetId(), altitude);
    PathTo(*u, partway.IsValid() ? partway : p);
}

// Applies to units of type P alone; others keep their task. The task is changed and the landing at
// the home unit is scheduled as well, unlike ReturnAircraft, which only changes the task.
void TransitMissionRec::AbandonRejoin(Rec& rec)
{
    Unit* u = FindUnit(rec.UnitId());
    if (!u || u->TypeLetter() != 'P') return;
    rec.ChangeTask(Rec::kTaskReturnToBase, 0, 0);
    ScheduleEvent(new LandAircraftEvent(u->GetId(), u->GetHomeUnitId()));
}

void TransitMissionRec::ReturnAircraft(std::uint16_t unitId)
{
    if (Rec* rec = units.Find(unitId); rec && rec->task != Rec::kTaskReturnToBase) rec->task = Rec::kTaskReturnToBase;
}

// Bit 0x10 is removed before the exact comparisons, so 0x11 gives role 1 just as 1 does. The bits
// 0x2008 are tested next, so 0x18 gives 16, and another non-zero value such as 0x20 gives 4. A
// category of 0 or 0x10 alone keeps 0x40000000.
void TransitMissionRec::SetAircraftTargetRole(Unit& u, std::uint32_t category)
{
    if (u.TypeLetter() != 'P') return;
    const std::uint32_t t = category & ~0x10u;
    std::uint32_t role = 0x40000000;
    if (t == 1) role = 1;
    else if (t == 2) role = 34;
    else if (t == 4) role = 8;
    else if (category & 0x2008) role = 16;
    else if (t != 0) role = 4;
    u.SetAttackRole(role);
}

void TransitMissionRec::LaunchAircraft()
{
    // The hold bit lets one launch pass through; further calls do nothing until the bit is cleared
    // elsewhere.
    if (flags & kLaunchHold) return;
    flags.SetBits(kLaunchHold);
    std::vector<PlaneRecRef*> launching;
    for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref)) {
        const Unit* host = FindUnit(ref->hostId);
        Side* hostSide = host ? FindSide(host->sideId) : nullptr;
        const MissionRec* hostMission = hostSide ? hostSide->operations.GetMissionOfUnit(ref->hostId) : nullptr;
        // A host without a mission counts as mission 0. Since the aircraft's own missionId must be
        // non-zero, it then always differs and the aircraft may launch.
        const std::uint16_t c = hostMission ? hostMission->Id() : 0;
        const std::uint32_t status = ref->status;
        // All bits of 0x10F must be set and 0x2000 clear: 0x10F passes, while 0x10E and 0x210F do
        // not.
        if (ref->launchState == PlaneRecRef::kIdle && ref->missionId != 0 && ref->missionId != c && (status & 0x10F) == 0x10F &&
            (status & 0x2000) == 0)
            launching.push_back(ref);
    }
    // Launching may split references: the list is walked first.
    for (PlaneRecRef* ref : launching) LaunchPlanes(*ref, ref->count, static_cast<std::uint32_t>(GetAirGroupSize()));
}

// Gone contacts and categories outside the parameter's mask are refused before the common test.
// The caller's third argument is ignored, as that test is always given true.
bool TransitMissionRec::IsTargetOfConcern(Contact& contact, Network& network, bool)
{
    if (IsContactDestroyed(contact) || IsContactLost(contact)) return false;
    if ((static_cast<std::uint32_t>(IntegerParameter("MissionTargetConcern", 0)) & contact.category) == 0) return false;
    return MissionRec::IsTargetOfConcern(contact, network, true);
}

void TransitMissionRec::EvaluateContact(Network& network, Contact& contact)
{
    // Members already sent against the contact are reconsidered before it is classified again.
    if ((contact.missionTargeted & GetClaimBit()) && contact.changeFlags != 0) ReevaluateContactTasks(contact);
    if (contact.missionTargeted != 0 && (contact.changeFlags & 0x384)) RestepOnContactChange(network, contact);
    const std::uint8_t action = ClassifyContact(contact, network);
    switch (action) {
    case kEngage:
        flags.SetBits(kFiled);
        SetReengageTime(contact, kEngage);
        InsertTargetByPriority(MakeTargetRecord(contact), candidateTargets);
        break;
    case kInvestigate:
        flags.SetBits(kFiled);
        SetReengageTime(contact, kInvestigate);
        // A contact claimed by any mission is not queued. Despite its name, engagedTargets holds
        // the contacts to investigate, and UpdateNetworkTasks sends interceptors against them.
        if (contact.missionTargeted == 0) InsertTargetByPriority(MakeTargetRecord(contact), engagedTargets);
        break;
    case kEvade:
        flags.SetBits(kFiled);
        SetReengageTime(contact, kEvade);
        InsertTargetByPriority(MakeTargetRecord(contact), watchedTargets);
        // An evaded contact with a bit of 0x808 is entered twice, to be watched and to be
        // attacked.
        if (contact.category & 0x808) InsertTargetByPriority(MakeTargetRecord(contact), candidateTargets);
        break;
    default: SetReengageTime(contact, kIgnore); break;
    }
}

std::uint16_t TransitMissionRec::ChooseTaskForContactChecked(Contact* contact)
{
    if (!contact) return Rec::kTaskAwaiting;
    if (!IsContactDestroyed(*contact) && !IsContactLost(*contact)) {
        const bool sideKnown = (contact->detectionFlags & Contact::kSideKnown) != 0;
        // Posture 1 is the hostile one. Without an owning side nothing counts as hostile, and only
        // markedHostile can then keep a contact of known side as a target.
        const bool hostile = side && contact->side != side->GetId() && side->GetPosture(contact->side) == 1;
        if (sideKnown && !hostile && !contact->markedHostile) return Rec::kTaskAwaiting;
        // Category bit 0x2 skips the saturation test, so such a contact is intercepted however
        // many attacks it already has.
        if ((contact->category & 0x2) || !IsContactSaturated(contact)) return kTaskIntercept;
    }
    // Reached for a contact that is gone or saturated. The early return for a known, non-hostile
    // side leaves missionTargeted as it was.
    contact->missionTargeted.ClearBits(static_cast<std::uint8_t>(~GetClaimBit()));
    return Rec::kTaskAwaiting;
}

std::uint16_t TransitMissionRec::TaskAfterEngagement(Contact* contact, Unit& u)
{
    if (!contact || IsContactDestroyed(*contact) || IsContactLost(*contact)) return Rec::kTaskAwaiting;
    return HasAttacks(u) ? kTaskAwaitOutcome : kTaskIntercept;
}

void TransitMissionRec::ReevaluateContactTasks(Contact& contact)
{
    // Ids are gathered before anything is changed and each is looked up again, so a record that
    // disappears during the loop is skipped.
    for (const std::uint16_t unitId : [&] {
             std::vector<std::uint16_t> ids;
             for (Rec* r = units.First(); r; r = MissionUnitRecList::Next(r))
                 if (r->taskTarget == contact.GetId()) ids.push_back(r->UnitId());
             return ids;
         }()) {
        Rec* rec = units.Find(unitId);
        if (!rec) continue;
        std::uint16_t next = 0;
        switch (rec->task.Get()) {
        case kTaskIntercept: next = ChooseTaskForContactChecked(&contact); break;
        case 9: next = ChooseTaskForContact(&contact); break;
        case kTaskAwaitOutcome: {
            // The member's own unit is the one whose attacks are awaited.
            Unit* own = FindUnit(unitId);
            if (!own) continue;
            next = TaskAfterEngagement(&contact, *own);
            break;
        }
        default: continue;
        }
        // An unchanged task must not be restarted, or each contact update would throw away the
        // member's path.
        if (next == rec->task) continue;
        if (next == kTaskIntercept) rec->ChangeTask(kTaskIntercept, contact.category, contact.GetId());
        else rec->ChangeTask(Rec::kTaskAwaiting, 0, 0);
        if (Unit* u = FindUnit(unitId)) u->ClearPath();
        StepLater(unitId, 0);
    }
}

// Shares out the investigated contacts among this network's free aircraft. The member list
// freeUnits is scratch space filled here and drawn on by AssignInterceptor; it is emptied again
// before returning.
void TransitMissionRec::UpdateNetworkTasks(Network& network)
{
    if (engagedTargets.empty()) return;
    freeUnits.clear();
    for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) {
        const Unit* u = FindUnit(rec->UnitId());
        if (!u || u->TypeLetter() != 'P' || u->networkId != network.GetId() || rec->isGroup) continue;
        const std::uint16_t task = rec->task;
        if (task == Rec::kTaskJoin || task == Rec::kTaskAwaiting || task == kTaskReturnToGroup) freeUnits.push_back(rec->UnitId());
    }
    for (const TargetUnitRec& target : std::vector<TargetUnitRec>(engagedTargets)) {
        if (freeUnits.empty()) break;
        Contact* contact = network.FindContact(target.targetId);
        // A contact claimed by this mission already has its interceptors from an earlier pass.
        if (!contact || (contact->missionTargeted & GetClaimBit())) continue;
        const std::uint32_t need = AverageThreat(*contact);
        std::uint32_t sum = 0;
        // Aircraft are added until their weapons match the average threat: for a need of 10 and 4
        // weapons each, three go (12). At least one attempt is made even for a need of 0.
        do {
            const std::uint16_t weapons = AssignInterceptor(*contact);
            if (weapons == 0) break;
            sum += weapons;
        } while (sum < need && !freeUnits.empty());
    }
    freeUnits.clear();
}

// Returns the number of weapons the chosen aircraft has for the contact's category. A result of 0,
// for no choice or no such weapons, ends the caller's loop for this contact.
std::uint16_t TransitMissionRec::AssignInterceptor(Contact& contact)
{
    const InterceptorChoice chosen = TakeQuickestInterceptor(freeUnits, contact, false, false);
    if (chosen.unitId == 0) return 0;
    const std::uint16_t unitId = chosen.unitId;
    Rec* rec = units.Find(unitId);
    Unit* u = FindUnit(unitId);
    if (!rec || !u) return 0;
    if (rec->groupId != 0) {
        // The group is remembered while the member still belongs to it, before the detachment.
        rec->RememberGroup();
        DetachUnitFromGroup(unitId, rec->groupId);
    }
    rec->ChangeTask(kTaskIntercept, contact.category, contact.GetId());
    SetAircraftTargetRole(*u, contact.category);
    u->ClearPath();
    // The step takes a 16-bit level: the highest setting stays above flank.
    StepIntercept(*u, *rec, static_cast<std::uint16_t>(std::min<std::int32_t>(chosen.level, 0x7fff)), &chosen.aim, chosen.altitude);
    // Claimed only once an aircraft is on its way, so a failed choice above leaves the contact
    // open for a later pass.
    contact.missionTargeted.SetBits(static_cast<std::uint8_t>(GetClaimBit()));
    return u->CountWeapons(contact.category);
}
