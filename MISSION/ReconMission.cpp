// Reconnaissance and electronic support: members go round the zone, investigate unknown contacts in
// it, shadow what they found and look again when a shadowed track grows old.
#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/MissionEvents.h"
#include "annex/AnnexTypes.h"
#include "MISSION/ZonedMission.h"
#include "Math/NavMath.h"
#include "navigation/PathOrders.h"
#include "common/ResourceLoader.h"
#include "navigation/PathPoint.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
using Rec = MissionUnitRec;
constexpr std::int32_t kNm = 4096;
// StepUnit compares tasks set by the base mission with these numbers, so they have to agree with
// the values used there.
constexpr std::uint16_t kTaskInvestigate = 5, kTaskShadow = 7, kTaskSearch = 8, kTaskReturnToGroup = 16, kTaskIdentify = 17;

std::string Text(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}

// About one minute of travel at the unit's speed, but at least kNm: speed 480 gives 32768 (8 times
// 4096), while speed 30 would give 2048 and is raised to 4096.
std::int32_t ArrivalRange(const Unit& u) { return std::max<std::int32_t>(kNm, static_cast<std::int32_t>(u.speed) * kNm / 60); }

void SendTo(MissionRec& m, Unit& u, const LatLonPoint& p, double altitude)
{
    // Altitude is ordered only when it differs, so repeated steps don't issue the same order
    // again.
    if (u.GetOrderedAltitude() != altitude) m.SetUnitAltitude(u, altitude);
    auto* point = new PathPoint();
    point->SetLocation(p);
    SetUnitPath(point, u.GetId());
}

/// The common frame: nothing while a path is planned; with a path the throttle is ordered and the
/// step re-armed at its point. True when the step proper runs.
bool Frame(MissionRec& m, Unit& u, double altitude, std::int32_t throttle)
{
    // A path is still being worked out; stepping now would order a second one.
    if (u.Flags() & Unit::kFlagPathPending) return false;
    if (PathPoint* point = u.path.First()) {
        m.SetUnitThrottle(throttle, u, u.GetId(), altitude);
        point->AddEvent(new MissionManeuverEvent(u.GetId()));
        return false;
    }
    return true;
}
}  // namespace

// Has a side effect: each call on a mission without zone points posts the staff message again.
bool ReconMissionRec::IsValid()
{
    if (zonePoints.Count() > 0) return true;
    PostMissionStaffMessage(Text(kInvalidStartText, "Reconnaissance ") + Name() + Text(kInvalidMiddleText, ": ") +
                            Text(kInvalidEndText, "This mission requires at least 1 reference point."));
    return false;
}

// With the fallback texts, code 7 and points 3 and 7 this gives "Reconnaissance: 3, 7".
void ReconMissionRec::BuildDescription()
{
    std::string text = createCode == 6 ? Text(kEsText, "Electronic Support") : createCode == 7 ? Text(kReconText, "Reconnaissance")
                                                                                                 : Text(kOtherText, "Recon");
    bool first = true;
    for (IDRec* e = zonePoints.First(); e; e = IDRecList::Next(e)) {
        text += first ? Text(kFirstPointText, ": ") : Text(kNextPointText, ", ");
        text += std::to_string(e->GetId());
        first = false;
    }
    description = text;
}

// The age limit depends on the category with bit 0x10 ignored. A category 1 contact last detected
// at 10000 is still fresh at 12880 and stale at 12881. Callers ask this for contacts that have an
// Area().
bool ReconMissionRec::IsContactStale(const Contact& contact)
{
    std::uint32_t limit = 0;
    switch (contact.category & ~0x10u) {
    case 1: limit = 2880; break;
    case 2: limit = 4320; break;
    case 4: limit = 18; break;
    default: return false;  // no age limit for other types
    }
    const Arena* world = CurrentWorld();
    const std::uint32_t now = world ? world->GameTime() : 0;
    // Widened to 64 bits so that a late detection time plus the limit can't wrap round and look
    // old. Without a world, now is 0 and nothing is stale.
    return static_cast<std::uint64_t>(contact.lastDetectionTime) + limit < now;
}

// Notes whether the member was investigating, lets the base step run, then corrects the task the
// base chose. The record is looked up again afterwards because the base step may have changed the
// unit list.
void ReconMissionRec::StepUnit(std::uint16_t unitId)
{
    const Rec* before = units.Find(unitId);
    const bool investigating = before && before->task == kTaskInvestigate;
    MissionRec::StepUnit(unitId);
    // The investigation's arrival gives search or identify: a recon member watches what it found instead,
    // or nothing would ever be shadowed.
    Rec* rec = investigating ? units.Find(unitId) : nullptr;
    // Only a change from investigating to search or identify is corrected; other results of the
    // base step stand.
    if (!rec || (rec->task != kTaskSearch && rec->task != kTaskIdentify)) return;
    const Unit* u = FindUnit(unitId);
    Network* network = u ? FindNetwork(u->networkId) : nullptr;
    Contact* contact = network ? network->FindContact(rec->taskTarget) : nullptr;
    // A contact that some member can engage now keeps the task the base gave.
    if (!contact || CanEngageNow(*contact)) return;
    // Orders were cancelled and the step queued on arrival.
    rec->SetTask(kTaskShadow, contact->GetId(), contact->category);
}

void ReconMissionRec::StepAwaitTask(Unit& u, Rec& rec)
{
    // Tested before the record is touched, so a unit waiting for its path keeps its task target.
    if (u.Flags() & Unit::kFlagPathPending) return;
    rec.taskTarget = 0;
    // Rejoining its group goes before the zone: the old path is dropped and the unit is stepped
    // again at once under the new task.
    if (rec.rejoinGroup != 0) {
        rec.ChangeTask(kTaskReturnToGroup, 0, 0);
        u.ClearPath();
        StepLater(u.GetId(), 0);
        return;
    }
    const double altitude = GetStandardAltitude(u, rec);
    if (!Frame(*this, u, altitude, GetStandardThrottle(u))) return;
    StartUnitEmissions(rec);
    LatLonPoint p;
    // No waypoint could be had, so the step is tried again later; once the mission has ended the
    // retry is left out and the unit isn't stepped from here.
    if (!SelectZoneWaypoint(rec, u.location, ArrivalRange(u), p)) {
        if ((flags & kEnded) == 0) StepLater(u.GetId(), ExecutionUnit());
        return;
    }
    // A joining member is sent the whole way to its first zone waypoint. From then on it is
    // awaiting and gets shorter legs, so it is stepped again more often on the way.
    if (rec.task == Rec::kTaskJoin) {
        rec.task = Rec::kTaskAwaiting;
    } else {
        LatLonPoint partway;
        PointPartway(IntegerParameter("Mission_NavPointBaseStandard", 20), IntegerParameter("Mission_NavPointVarianceStandard", 80), p,
                     u.location, partway);
        // If no valid point partway came out, the full waypoint is kept.
        if (partway.IsValid()) p = partway;
    }
    SendTo(*this, u, p, altitude);
}

void ReconMissionRec::SetRadarState(std::uint16_t unitId, std::uint16_t task)
{
    // An emitting shadow would give itself away.
    if (task == kTaskShadow) OrderSensorState(0, unitId, kStatePassive, static_cast<std::uint32_t>(SensorType::Radar), 0, 0, 0);
    else MissionRec::SetRadarState(unitId, task);
}

// Checks the contact before moving: gone or destroyed sends the member back to awaiting, an old
// area contact is investigated again, and otherwise the member gets a short leg towards a zone
// waypoint. Frame returns early while the unit still has a path, so these checks run once the leg
// is done.
void ReconMissionRec::StepShadow(Unit& u, Rec& rec)
{
    const double altitude = GetShadowAltitude(u, rec);
    if (!Frame(*this, u, altitude, GetStandardThrottle(u))) return;
    Network* network = FindNetwork(u.networkId);
    Contact* contact = network && rec.taskTarget ? network->FindContact(rec.taskTarget) : nullptr;
    if (!contact || IsContactDestroyed(*contact)) {
        rec.ChangeTask(Rec::kTaskAwaiting, 0, 0);
        if ((flags & kEnded) == 0) StepLater(u.GetId(), ExecutionUnit());
        return;
    }
    if (contact->Area() && IsContactStale(*contact)) {
        // ChangeTask takes the category before the contact id, while SetTask in StepUnit takes the
        // id first; swapping them would aim the member at a wrong target.
        rec.ChangeTask(kTaskInvestigate, contact->category, contact->GetId());
        if ((flags & kEnded) == 0) StepLater(u.GetId(), ExecutionUnit());
        return;
    }
    StartUnitEmissions(rec);
    LatLonPoint p;
    if (!SelectZoneWaypoint(rec, u.location, ArrivalRange(u), p)) {
        if ((flags & kEnded) == 0) StepLater(u.GetId(), ExecutionUnit());
        return;
    }
    LatLonPoint partway;
    PointPartway(5, 60, p, u.location, partway);
    SendTo(*this, u, partway.IsValid() ? partway : p, altitude);
}

void ReconMissionRec::InvestigatePathIssued(Rec& rec)
{
    Unit* u = FindUnit(rec.UnitId());
    // Units of type U sometimes go to -20 for the investigation, on a roll of 0; the last test
    // avoids ordering it twice.
    if (u && u->TypeLetter() == 'U' && RandomRoll(5) == 0 && u->GetOrderedAltitude() != -20.0) SetUnitAltitude(*u, -20.0);
}

// Fallback when no path could be found: the member gets a short leg towards a zone waypoint, so it
// keeps moving and is not left without a path. Nothing is ordered when the unit is gone or the
// zone offers no point.
void ReconMissionRec::PathRequestFailed(Rec& rec)
{
    Unit* u = FindUnit(rec.UnitId());
    if (!u) return;
    LatLonPoint p;
    if (!SelectZoneWaypoint(rec, u->location, kNm, p)) return;
    LatLonPoint partway;
    PointPartway(5, 10, p, u->location, partway);
    const double altitude = GetStandardAltitude(*u, rec);
    if (u->GetOrderedAltitude() != altitude) SetUnitAltitude(*u, altitude);
    SetUnitThrottle(GetStandardThrottle(*u), *u, u->GetId(), u->altitude);
    SendTo(*this, *u, partway.IsValid() ? partway : p, altitude);
}

// Decides in order: engaged, claimed or destroyed contacts are out, then unwanted categories, then
// a contact within any member's own detection range is in, and the base rules settle the rest.
bool ReconMissionRec::IsTargetOfConcern(Contact& contact, Network& network, bool)
{
    if (contact.engaged || (contact.missionTargeted & GetClaimBit()) || IsContactDestroyed(contact)) return false;
    // The parameter defaults to 0, so without a value no category passes and nothing is of
    // concern.
    if ((static_cast<std::uint32_t>(IntegerParameter("MissionTargetConcern", 0)) & contact.category) == 0) return false;
    const std::uint32_t t = contact.category & ~0x10u;
    for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) {
        const Unit* u = FindUnit(rec->UnitId());
        if (!u) continue;
        std::int32_t reach = 0;
        // The range fields are scaled by kNm to compare with map distances: a surface detection
        // range of 20 reaches 81920.
        if (t == 1) reach = static_cast<std::int32_t>(u->surfaceDetectionRange) * kNm;
        else if (t == 4 || t == 8 || t == 0x2000) reach = static_cast<std::int32_t>(u->airDetectionRange) * kNm;
        else continue;
        if (NavMath::RangeFromTo(u->location, contact.location) <= reach) return true;
    }
    // Reached also for categories without a reach rule above, since the loop skips those for every
    // member.
    return MissionRec::IsTargetOfConcern(contact, network, false);
}

// True when one member is close enough to use a weapon now; members without a suitable weapon have
// a reach of 0 and are passed over.
bool ReconMissionRec::CanEngageNow(Contact& contact)
{
    if (!IsContactEngageable(contact)) return false;
    for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) {
        const Unit* u = FindUnit(rec->UnitId());
        if (!u) continue;
        // 409 is about a tenth of 4096, so the weapon range is taken in tenths: 75 reaches 30675,
        // just under 7.5 times kNm.
        const std::int32_t reach = static_cast<std::int32_t>(u->GetWeaponRange(contact.category, 0)) * 409;
        if (reach > 0 && NavMath::RangeFromTo(u->location, contact.location) <= reach) return true;
    }
    return false;
}

std::uint8_t ReconMissionRec::ClassifyContact(Contact& contact, Network& network)
{
    if (contact.engaged) return kIgnore;
    // Wanted types with no track number, or without detection flag 0x20, are investigated before
    // the base rules get a say.
    if ((contact.category & targetTypes) && (contact.TrackNumber() == 0 || !(contact.detectionFlags & 0x20)) &&
        IsTargetOfConcern(contact, network, false))
        return kInvestigate;
    const std::uint8_t base = MissionRec::ClassifyContact(contact, network);
    // An engagement no member could carry out from where it is becomes ignore, so the contact
    // isn't listed as a candidate.
    if (base == kEngage && !CanEngageNow(contact)) return kIgnore;
    return base;
}

void ReconMissionRec::EvaluateContact(Network& network, Contact& contact)
{
    const bool claimed = (contact.missionTargeted & GetClaimBit()) != 0;
    // Members already on this contact are given their new tasks first, before the contact is
    // classified and listed anew.
    if (claimed && contact.changeFlags != 0) ReevaluateContactTasks(contact);
    if (contact.missionTargeted != 0 && (contact.changeFlags & 0x384)) RestepOnContactChange(network, contact);
    switch (ClassifyContact(contact, network)) {
    case kEngage:
        SetReengageTime(contact, kEngage);
        InsertTargetByPriority(MakeTargetRecord(contact), candidateTargets);
        break;
    case kInvestigate:
    case kShadow:
        SetReengageTime(contact, kInvestigate);
        // engagedTargets holds the contacts to be investigated, which UpdateNetworkTasks hands
        // out. One this mission already claims is left off, as it has a member.
        if (!(contact.missionTargeted & GetClaimBit())) InsertTargetByPriority(MakeTargetRecord(contact), engagedTargets);
        break;
    case kEvade:
        SetReengageTime(contact, kEvade);
        InsertTargetByPriority(MakeTargetRecord(contact), watchedTargets);
        // Categories with a bit of 0x808 are both avoided and offered for attack.
        if (contact.category & 0x808) InsertTargetByPriority(MakeTargetRecord(contact), candidateTargets);
        break;
    default: SetReengageTime(contact, kIgnore); break;
    }
}

std::uint16_t ReconMissionRec::ChooseShadowTask(Contact* contact)
{
    if (!contact || IsContactDestroyed(*contact)) return Rec::kTaskAwaiting;
    // The same staleness rule as in StepShadow, so a contact change and a normal step come to the
    // same task.
    if (contact->Area() && IsContactStale(*contact)) return kTaskInvestigate;
    return kTaskShadow;
}

std::uint16_t ReconMissionRec::ChooseInvestigateTask(Contact* contact)
{
    if (!contact || IsContactDestroyed(*contact)) return Rec::kTaskAwaiting;
    // The question is answered once the side is known and the contact is no longer just an area; a
    // known side with an area still leaves the position to find.
    if ((contact->detectionFlags & Contact::kSideKnown) && !contact->Area()) return Rec::kTaskAwaiting;
    return kTaskInvestigate;
}

void ReconMissionRec::ReevaluateContactTasks(Contact& contact)
{
    // Ids are collected first because changing tasks and stepping units may alter the list being
    // walked.
    std::vector<std::uint16_t> ids;
    for (Rec* r = units.First(); r; r = MissionUnitRecList::Next(r))
        if (r->taskTarget == contact.GetId()) ids.push_back(r->UnitId());
    for (const std::uint16_t unitId : ids) {
        Rec* rec = units.Find(unitId);
        if (!rec) continue;
        std::uint16_t next = rec->task;
        switch (rec->task.Get()) {
        case kTaskInvestigate: next = ChooseInvestigateTask(&contact); break;
        case kTaskSearch: next = ChooseSearchTask(&contact); break;
        case kTaskShadow: next = ChooseShadowTask(&contact); break;
        default: break;
        }
        if (next != rec->task) {
            // Any other new task is reduced to awaiting with no target.
            if (next == kTaskInvestigate || next == kTaskShadow) rec->ChangeTask(next, contact.category, contact.GetId());
            else rec->ChangeTask(Rec::kTaskAwaiting, 0, 0);
        }
    }
    for (const std::uint16_t unitId : ids) {
        // Done for all members on the contact, even those whose task stayed the same, since their
        // path was laid for the contact as it was before.
        if (Unit* u = FindUnit(unitId)) u->ClearPath();
        StepLater(unitId, 0);
    }
}

void ReconMissionRec::UpdateNetworkTasks(Network& network)
{
    // Code 6 missions never send investigators; they just go round their zone and watch.
    if (createCode == 6 || engagedTargets.empty()) return;
    investigators.clear();
    for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) {
        const Unit* u = FindUnit(rec->UnitId());
        if (!u || u->networkId != network.GetId() || rec->isGroup) continue;
        const std::uint16_t task = rec->task;
        // Only members with nothing better to do are offered: joining, awaiting or returning to
        // their group.
        if (task == Rec::kTaskJoin || task == Rec::kTaskAwaiting || task == kTaskReturnToGroup) investigators.push_back(rec->UnitId());
    }
    // Walks a copy, so the loop stays valid if assigning an investigator changes engagedTargets.
    for (const TargetUnitRec& target : std::vector<TargetUnitRec>(engagedTargets)) {
        if (investigators.empty()) break;
        Contact* contact = network.FindContact(target.targetId);
        // Already claimed by this mission, or of known side: nothing left to send a member for.
        if (!contact || (contact->missionTargeted & GetClaimBit()) || (contact->detectionFlags & Contact::kSideKnown)) continue;
        if (!ZoneContains(contact->location)) continue;
        AssignInvestigator(*contact);
    }
    // The ids hold for this network and this pass only.
    investigators.clear();
}
