// Intercept: the mission's record and target list, its acceptance of units, its description, the end
// when its targets or members are gone, and the hand-back of aircraft references it never launches;
// its members' orders and steps, and its attack planning, which keeps at the listed targets even while
// other attacks already engage them.
#include "MISSION/InterceptMission.h"

#include <algorithm>
#include <string>

#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/MissionEvents.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LandAircraftEvent.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/PlaneRecRef.h"
#include "MPLR/GameEventSender.h"
#include "Math/NavMath.h"
#include "common/ClientDelta.h"
#include "navigation/PathOrders.h"
#include "gameui/Game2UI.h"
#include "common/ResourceLoader.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
using Rec = MissionUnitRec;
constexpr std::uint32_t kNoTargetText = 0x7B0104, kStaffBit = 0x10;
constexpr std::uint16_t kTaskIdentify = 17, kTaskIntercept = 2, kTaskProsecute = 9, kTaskAwaitOutcome = 11, kTaskNoChange = 13;

constexpr std::uint32_t kSonarSensor = 5;

bool HasAttacks(const Unit& u) { return u.pendingAttacks.Count() != 0 || u.actualAttacks.Count() != 0; }
bool IsAircraft(const Unit& u) { return u.TypeLetter() == 'P' || u.TypeLetter() == 'A'; }

/// The member is stepped again at once, from a fresh path.
void StepNow(Unit& u)
{
    u.ClearPath();
    MissionRec::StepLater(u.GetId(), 0);
}

std::string Text(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}
}  // namespace

InterceptMissionRec::InterceptMissionRec(std::uint16_t missionKind, Side* owner)
{
    kind = missionKind;
    side = owner;
    flags.SetRaw(kInterceptFlags);
    AttachDefaultParameters();
}

// Stores every distinct given id as a target, then narrows the caller's vector to the contacts
// that the current network knows and whose category lacks 0x800. With {5, 9} given and 9 unknown
// to the network, targets holds 5 and 9 while the caller gets back {5}. A null vector gives an
// empty target list.
InterceptMissionRec::InterceptMissionRec(const char* missionName, std::vector<std::uint16_t>* given, Side* owner)
    : MissionRec(8, missionName, owner)
{
    kind = static_cast<std::uint16_t>(MissionKind::Intercept);
    flags.SetRaw(kInterceptFlags);
    if (given)
        for (const std::uint16_t id : *given)
            if (!targets.Find(id)) targets.Insert(std::make_unique<IDRec>(id));
    targetTypes = 0;
    AttachDefaultParameters();
    Network* shown = GetCurrentNetwork();
    if (!shown || !given) return;
    std::vector<std::uint16_t> kept;
    for (const std::uint16_t id : *given) {
        const Contact* contact = shown->FindContact(id);
        if (!contact || (contact->category & 0x800)) continue;
        kept.push_back(id);
        targetTypes = targetTypes | contact->category;
    }
    *given = kept;
}

// The base class binds first, then the tracker is reset to this class's member count and the list
// is attached to it under kTargets, so that a change inside the list marks that member. Clearing
// the entries' new flags keeps targets already present from counting as fresh additions.
void InterceptMissionRec::BindTracker(TrackSet mask)
{
    MissionRec::BindTracker(mask);
    m_tracker.Reset(kInterceptMembers);
    targets.Tracker().SetParent(&m_tracker, mask, kTargets);
    targets.ResetTracking(mask);
    for (IDRec* e = targets.First(); e; e = IDRecList::Next(e)) e->SetNewFlags(0);
}

// Writes the list just when the replay channel has it marked; PlaybackKindMembers tests the
// received mark in the same way, so both sides agree on whether list bytes follow.
void InterceptMissionRec::RecordKindMembers(ByteWriter& w)
{
    if (m_tracker.IsMemberChanged(MemberChangeTracker::kReplayChannel, kTargets)) targets.Record(w);
}

bool InterceptMissionRec::PlaybackKindMembers(ByteReader& r, bool forward)
{
    if (m_tracker.IsReceived(kTargets) && !targets.Playback(r, forward)) return false;
    return r.ok();
}

// The base part goes first and the list after it, and ReadClientChanges must read in the same
// order. The marks from kTargets to the last own member are cleared once written, so the next
// change set starts afresh.
void InterceptMissionRec::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    MissionRec::WriteClientChanges(w, mask);
    ClientDeltaWriter io(w, m_tracker, mask);
    io.List(kTargets, targets);
    io.Clear(kTargets, kInterceptMembers - 1);
}

void InterceptMissionRec::ReadClientChanges(ByteReader& r)
{
    MissionRec::ReadClientChanges(r);
    ClientDeltaReader io(r, m_tracker);
    io.List(kTargets, targets);
}

// After the base record come a u16 count and that many u16 ids. They are read into a temporary
// list, so a short record leaves the old targets in place, although the base part has been read by
// then. Repeated ids are dropped: a count of 3 with 5, 5, 9 gives two targets.
bool InterceptMissionRec::ReadRecord(ByteReader& r)
{
    if (!ReadBaseRecord(r)) return false;
    const std::uint16_t n = r.u16();
    if (!r.CheckCount(n, 2, "intercept targets")) return false;
    std::vector<std::uint16_t> ids(n);
    for (auto& id : ids) id = r.u16();
    if (!r.ok()) return false;
    targets.RemoveAll();
    for (const std::uint16_t id : ids)
        if (!targets.Find(id)) targets.Insert(std::make_unique<IDRec>(id));
    return true;
}

void InterceptMissionRec::WriteRecord(ByteWriter& w)
{
    WriteBaseRecord(w);
    w.u16(static_cast<std::uint16_t>(targets.Count()));
    for (IDRec* e = targets.First(); e; e = IDRecList::Next(e)) w.u16(e->GetId());
}

std::vector<std::uint16_t> InterceptMissionRec::TargetIds() const
{
    std::vector<std::uint16_t> ids;
    for (IDRec* e = targets.First(); e; e = IDRecList::Next(e)) ids.push_back(e->GetId());
    return ids;
}

bool InterceptMissionRec::IsValid()
{
    if (units.Count() > 0) return true;
    const std::string text = Text(kInvalidStartText, "Intercept ") + Name() + Text(kInvalidMiddleText, ": ") +
                             Text(kInvalidEndText, "No units were assigned to this mission.");
    if (missions::GetBuild() == missions::Build::Server) SendStaffAlertToClients(text, SideId(), currentNetwork, staffcat::kAlways, 0);
    else ShowStaffAlert(text, currentNetwork, SideId(), 0, staffcat::kAlways, 0);
    return false;
}

bool InterceptMissionRec::AcceptsUnit(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    // The letters below are refused when the target types include category bit 0x4, 0x8 or 0x2000.
    // If targetTypes has none of these, the letter does not matter.
    if (!u || (targetTypes & 0x200C) == 0) return true;
    switch (u->TypeLetter()) {
    case 'B': case 'F': case 'G': case 'L': case 'S': case 'U': case 'g': return false;
    default: return true;
    }
}

void InterceptMissionRec::BuildDescription()
{
    Network* shown = GetCurrentNetwork();
    if (!shown) return;
    std::string text = Text(kDescriptionText, "Intercept: ");
    bool first = true;
    for (IDRec* e = targets.First(); e; e = IDRecList::Next(e)) {
        const Contact* contact = shown->FindContact(e->GetId());
        if (!contact) continue;
        if (!first) text += Text(kNextTargetText, ", ");
        text += contact->name.Get().substr(0, 31) + std::to_string(contact->contactNumber.Get());
        first = false;
    }
    description = text;
}

bool InterceptMissionRec::IsAttackableType(Contact& contact) { return targets.Find(contact.GetId()) != nullptr; }

void InterceptMissionRec::ReturnAircraft(std::uint16_t unitId)
{
    Rec* rec = units.Find(unitId);
    if (!rec || rec->task == Rec::kTaskReturnToBase) return;
    // Set before the move, so a repeated call returns at the check above. The record is not used
    // after the move, which may take it out of this mission.
    rec->task = Rec::kTaskReturnToBase;
    if (rec->homeMission > 2 && side) side->MoveUnitToMission(unitId, rec->homeMission, false);
}

void InterceptMissionRec::RefreshTargets(void* arg)
{
    if (editUnits.Count() != 0 || editAircraft.Count() != 0) return;
    if (units.Count() == 0) {
        Disband();
        return;
    }
    auto* network = static_cast<Network*>(arg);
    if (!network) return;
    for (const std::uint16_t id : TargetIds()) {
        const Contact* contact = network->FindContact(id);
        // A target goes when its contact is destroyed, or when neither a contact nor a unit of
        // that id exists. One that the network has merely lost sight of stays as long as its unit
        // exists.
        if ((contact && IsContactDestroyed(*contact)) || (!contact && !FindUnit(id))) targets.Erase(targets.Find(id));
    }
    if (targets.Count() == 0) Disband();
}

// Launches nothing: references are passed to NoMission together with their aircraft entries, or
// erased when that is not possible. Setting kLaunchHold first makes later calls return at once
// while it stays set.
void InterceptMissionRec::LaunchAircraft()
{
    if (flags & kLaunchHold) return;
    flags.SetBits(kLaunchHold);
    while (PlaneRecRef* ref = aircraft.First()) {
        Unit* host = FindUnit(ref->hostId);
        PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
        PlaneRec* entry = list ? list->Find(ref->entryId) : nullptr;
        // A reference whose host or entry is gone still leaves, or the loop would never end.
        if (!entry || !side || Id() == OperationsManager::kNoMission) {
            aircraft.Erase(ref);
            continue;
        }
        entry->missionId = OperationsManager::kNoMission;
        side->operations.MovePlaneRecRef(ref->entryId, ref->hostId, Id(), OperationsManager::kNoMission);
        // Compares the pointer without reading through it, as the move may have removed the
        // reference already. If it is still first it must be erased here, otherwise the loop would
        // meet it forever.
        if (aircraft.First() == ref) aircraft.Erase(ref);  // the move found nothing to take
    }
}

// ---- Contact evaluation -------------------------------------------------------------------------------

bool InterceptMissionRec::IsTargetOfConcern(Contact& contact, Network& network, bool)
{
    // Destroyed and lost contacts are out even when listed, and so is a category outside the
    // MissionTargetConcern mask, which is 0 if the parameter is missing. Past these two tests a
    // listed target needs no approval from the base class.
    if (IsContactDestroyed(contact) || IsContactLost(contact)) return false;
    if ((static_cast<std::uint32_t>(IntegerParameter("MissionTargetConcern", 0)) & contact.category) == 0) return false;
    if (targets.Find(contact.GetId())) return true;
    return MissionRec::IsTargetOfConcern(contact, network, false);
}

// Listed targets are judged here and the rest by the base class. A contact marked hostile or of
// posture 1 is engaged, or investigated while it cannot be engaged; an unknown side calls for
// investigation. The order matters: the hostile mark counts before the side is known, and the
// posture is not asked for until it is.
std::uint8_t InterceptMissionRec::ClassifyContact(Contact& contact, Network& network)
{
    IDRec* listed = targets.Find(contact.GetId());
    if (!listed) return MissionRec::ClassifyContact(contact, network);
    const auto engageOrLook = [&] { return IsContactEngageable(contact) ? kEngage : kInvestigate; };
    if (contact.markedHostile) return engageOrLook();
    if ((contact.detectionFlags & Contact::kSideKnown) == 0) return kInvestigate;
    std::uint8_t posture = 2;  // the mission's own side
    if (contact.side != SideId()) {
        posture = side ? side->GetPosture(contact.side) : 0;
        if (posture == 1) return engageOrLook();
        // Postures other than 1, 2 and 3, among them the 0 used without a side, are ignored but
        // not erased here; EvaluateContact then takes the target off the list.
        if (posture != 2 && posture != 3) return kIgnore;
    }
    // A friendly or neutral contact is no target of this mission.
    targets.Erase(listed);
    return kIgnore;
}

TargetUnitRec InterceptMissionRec::MakeTargetRecord(Contact& contact)
{
    TargetUnitRec record = MissionRec::MakeTargetRecord(contact);
    std::int32_t match = 0;
    if (targets.Find(contact.GetId()) && parameters && parameters->GetInteger("MissionTargetPriority_TargetMatch", match))
        record.priority = static_cast<std::uint16_t>(match);
    return record;
}

void InterceptMissionRec::EvaluateContact(Network& network, Contact& contact)
{
    // Members are reviewed on any change, even for a contact without claims, because
    // ReevaluateContactTasks finds them by their task target. This comes before the sorting, which
    // may take the contact off the target list.
    if (contact.changeFlags != 0) ReevaluateContactTasks(contact);
    if (contact.missionTargeted != 0 && (contact.changeFlags & 0x384)) RestepOnContactChange(network, contact);
    switch (ClassifyContact(contact, network)) {
    case kEngage:
        SetReengageTime(contact, kEngage);
        InsertTargetByPriority(MakeTargetRecord(contact), candidateTargets);
        break;
    case kInvestigate:
        SetReengageTime(contact, kInvestigate);
        InsertTargetByPriority(MakeTargetRecord(contact), engagedTargets);
        break;
    case kEvade:
        SetReengageTime(contact, kEvade);
        InsertTargetByPriority(MakeTargetRecord(contact), watchedTargets);
        if (contact.category & 0x808) InsertTargetByPriority(MakeTargetRecord(contact), candidateTargets);
        break;
    default:
        if (IDRec* listed = targets.Find(contact.GetId())) {
            targets.Erase(listed);
            contact.missionTargeted.ClearBits(static_cast<std::uint8_t>(~GetClaimBit()));
        }
        break;
    }
}

// Picks the follow-up in order: no target left means awaiting, attacks still outstanding mean
// waiting for their outcome, and otherwise the member closes in again. The unit passed must be the
// attacking member, since its own attack lists are read.
std::uint16_t InterceptMissionRec::TaskAfterEngagement(Contact* contact, Unit& u)
{
    if (!contact || IsContactDestroyed(*contact) || IsContactLost(*contact)) return Rec::kTaskAwaiting;
    return u.pendingAttacks.Count() != 0 || u.actualAttacks.Count() != 0 ? kTaskAwaitOutcome : kTaskIntercept;
}

void InterceptMissionRec::ReevaluateContactTasks(Contact& contact)
{
    std::vector<std::uint16_t> ids;
    for (Rec* r = units.First(); r; r = MissionUnitRecList::Next(r))
        if (r->taskTarget == contact.GetId()) ids.push_back(r->UnitId());
    for (const std::uint16_t unitId : ids) {
        Rec* rec = units.Find(unitId);
        if (!rec) continue;
        const std::uint16_t task = rec->task;
        std::uint16_t next = task;
        bool found = true;
        if (task == kTaskIntercept) {
            next = ChooseTaskForContactChecked(&contact);
        } else if (task == kTaskProsecute) {
            next = ChooseTaskForContact(&contact);
        } else if (task == kTaskAwaitOutcome) {
            // The member's own unit is the one whose attacks are awaited.
            if (Unit* own = FindUnit(unitId)) next = TaskAfterEngagement(&contact, *own);
            else found = false;
        } else {
            found = false;
        }
        // A changed answer brings a new task, with the contact as its target for intercepting and
        // prosecuting and with no target otherwise. If the task stays the same, or is none of the
        // three handled above, the member is stepped again just when the contact has moved.
        if (found && next != task) {
            if (task != kTaskNoChange) {
                if (next == kTaskIntercept || next == kTaskProsecute) rec->ChangeTask(next, contact.category, contact.GetId());
                else rec->ChangeTask(Rec::kTaskAwaiting, 0, 0);
            }
        } else if ((contact.changeFlags & Contact::kMovementChanged) == 0) {
            continue;
        }
        if (Unit* u = FindUnit(unitId)) u->ClearPath();
        StepLater(unitId, 0);
    }
}

// ---- Network tasks --------------------------------------------------------------------------------------

void InterceptMissionRec::UpdateNetworkTasks(Network& network)
{
    // With nothing to investigate, this pass serves as the check for finished targets, which may
    // disband the mission.
    if (engagedTargets.empty()) {
        RefreshTargets(&network);
        return;
    }
    freeUnits.clear();
    for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) {
        const Unit* u = FindUnit(rec->UnitId());
        const std::uint16_t task = rec->task;
        if (u && u->networkId == network.GetId() && (task == Rec::kTaskJoin || task == Rec::kTaskAwaiting) && rec->groupId == 0)
            freeUnits.push_back(rec->UnitId());
    }
    const std::vector<TargetUnitRec> engaged = engagedTargets;
    for (const TargetUnitRec& target : engaged) {
        if (freeUnits.empty()) break;
        Contact* contact = network.FindContact(target.targetId);
        if (!contact) continue;
        // The need is the mean of the three threat values: 30, 20 and 10 give 20. Interceptors
        // with 8 suitable weapons each bring the sum to 8, 16 and 24, so three are sent.
        const std::uint32_t need = (static_cast<std::uint32_t>(contact->threatAir) + contact->threatSurface + contact->threatSubsurface) / 3;
        std::uint32_t sum = 0;
        // The body runs before the test, so a contact with a need of 0 still gets one interceptor
        // if one is available. A result of 0 ends the loop, whether no unit was found or the one
        // sent has no weapon for this category.
        do {
            const std::uint16_t weapons = AssignInterceptor(*contact);
            if (weapons == 0) break;
            sum += weapons;
        } while (sum < need && !freeUnits.empty());
    }
    // Units left over are spread around the list, each starting after the target last taken.
    // current points into engagedTargets, so nothing in this loop may resize that list.
    const TargetUnitRec* current = engagedTargets.empty() ? nullptr : &engagedTargets.front();
    while (!freeUnits.empty() && current) {
        const std::uint16_t unitId = freeUnits.front();
        freeUnits.erase(freeUnits.begin());
        if (const TargetUnitRec* next = RetargetInterceptor(network, unitId, current)) current = next;
    }
    freeUnits.clear();
}

std::uint16_t InterceptMissionRec::AssignInterceptor(Contact& contact)
{
    const InterceptorChoice chosen = TakeQuickestInterceptor(freeUnits, contact, true, false);
    if (chosen.unitId == 0) return 0;
    const std::uint16_t unitId = chosen.unitId;
    Rec* rec = units.Find(unitId);
    Unit* u = FindUnit(unitId);
    if (!rec || !u) return 0;
    SendInterceptor(*rec, *u, contact, chosen.aim, chosen.level, chosen.altitude);
    return u->CountWeapons(contact.category);
}

void InterceptMissionRec::SendInterceptor(Rec& rec, Unit& u, Contact& contact, const LatLonPoint& aim, std::int32_t level, double altitude)
{
    if (rec.task != kTaskNoChange) rec.ChangeTask(kTaskIdentify, contact.category, contact.GetId());
    SetAircraftTargetRole(u, contact.category);
    u.ClearPath();
    // The level is clamped before it is narrowed to 16 bits: -5 becomes 0 and 40000 becomes 32767.
    // The old path was cleared above so that the step plans from scratch.
    StepIdentify(u, rec, static_cast<std::uint16_t>(std::clamp<std::int32_t>(level, 0, 0x7fff)), &aim, altitude);
    contact.missionTargeted.SetBits(static_cast<std::uint8_t>(GetClaimBit()));
}

// Tries the targets in a circle. With three targets and the second given, it looks at the third,
// then the first, and stops on coming back to the second, which is not tried. With one target the
// circle has a single stop, so that one is tried. The result points into engagedTargets, or is
// null when the unit is missing or finds no target.
const TargetUnitRec* InterceptMissionRec::RetargetInterceptor(Network& network, std::uint16_t unitId, const TargetUnitRec* target)
{
    Rec* rec = units.Find(unitId);
    Unit* u = FindUnit(unitId);
    if (!rec || !u) return nullptr;
    const std::size_t n = engagedTargets.size();
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (&engagedTargets[i] == target) start = i;
    // The targets after the given one, then from the head up to it; a lone target is tried once.
    for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t i = (start + k) % n;
        if (n > 1 && i == start) break;
        Contact* contact = network.FindContact(engagedTargets[i].targetId);
        if (!contact || !CanUnitAttack(*rec, *u, *contact)) continue;
        LatLonPoint aim;
        std::int32_t level = 0;
        double altitude = u->altitude;
        std::uint32_t time_s = 0;
        if (!ComputeInterceptPoint(aim, contact, *u, *rec, level, altitude, time_s, true)) continue;
        SendInterceptor(*rec, *u, *contact, aim, level, altitude);
        return &engagedTargets[i];
    }
    ShowUnitMessage(u->name.substr(0, 31) + " " + ContactFacts().ClassName(*u) + Text(kNoTargetText, " can not reach any target."),
                    u->sideId, u->networkId, kStaffBit);
    // Reached when no target can be taken. With a home mission above 2 an aircraft gets a landing
    // event and another unit moves to that mission; the rest go to NoMission.
    if (rec->homeMission > 2) {
        if (u->TypeLetter() == 'P' || u->TypeLetter() == 'A') ScheduleEvent(new LandAircraftEvent(unitId, u->GetHomeUnitId()));
        else if (side) side->MoveUnitToMission(unitId, rec->homeMission, false);
    } else if (side) {
        side->operations.ReturnUnitToNoMission(Id(), unitId);
    }
    return nullptr;
}

// ---- Member orders and steps ------------------------------------------------------------------------

void InterceptMissionRec::OnAttackAssigned(std::uint16_t unitId, bool clearReady, Contact* contact, bool airLaunch)
{
    Rec* rec = units.Find(unitId);
    Unit* u = FindUnit(unitId);
    if (!rec || !u) return;
    if (clearReady) rec->flags.ClearBits(static_cast<std::uint8_t>(~Rec::kEmissionsApplied));
    airLaunch = airLaunch && IsAircraft(*u);
    const std::uint16_t task = rec->task;
    // A member still joining or awaiting takes the contact as its own and starts firing; with no
    // contact the target and category are 0. One already intercepting keeps its target and waits
    // for the outcome.
    if (task == Rec::kTaskJoin || task == Rec::kTaskAwaiting) {
        rec->SetTask(Rec::kTaskFiring, contact ? contact->GetId() : 0, contact ? static_cast<std::uint32_t>(contact->category) : 0);
        rec->CancelPendingOrders();
        StepNow(*u);
    } else if (task == kTaskIntercept) {
        // An aircraft launching its own weapon keeps closing.
        if (airLaunch) return;
        rec->task = kTaskAwaitOutcome;
        StepNow(*u);
    } else if (!rec->isGroup) {
        StartUnitEmissions(*rec);
    }
}

// Moves on a member that was firing or awaiting an outcome. With suitable weapons left it stays
// put while its own attacks run or the target is still engaged; after that a waiting member
// intercepts again and a firing one goes back to awaiting. Without such weapons it returns to
// awaiting at once, even with attacks outstanding.
void InterceptMissionRec::OnUnitReleased(Rec& rec)
{
    const std::uint16_t task = rec.task;
    if (task != Rec::kTaskFiring && task != kTaskAwaitOutcome) return;
    Unit* u = FindUnit(rec.UnitId());
    if (!u) return;
    if (u->CountWeapons(rec.taskData) != 0) {
        if (HasAttacks(*u)) return;
        Network* network = FindNetwork(u->networkId);
        const Contact* target = network && rec.taskTarget != 0 ? network->FindContact(rec.taskTarget) : nullptr;
        if (target && target->engaged) return;
        if (task == kTaskAwaitOutcome) {
            rec.task = kTaskIntercept;
        } else {
            rec.SetTask(Rec::kTaskAwaiting, 0, 0);
            rec.CancelPendingOrders();
        }
    } else {
        rec.SetTask(Rec::kTaskAwaiting, 0, 0);
        rec.CancelPendingOrders();
    }
    rec.flags.ClearBits(static_cast<std::uint8_t>(~Rec::kEmissionsApplied));
    StepNow(*u);
}

void InterceptMissionRec::SetAircraftTargetRole(Unit& u, std::uint32_t category)
{
    if (!IsAircraft(u)) return;
    // Bit 0x10 is masked out before the exact tests: 0x14 counts as 0x4 and gives 0x20000008. A
    // mix such as 0xC matches no exact test and gets 16 through the 0x200c mask, while 0x10 alone
    // leaves 0 and keeps the default.
    const std::uint32_t b = category & ~0x10u;
    std::uint32_t role = 0x40000000;
    if (b == 0x1) role = 1;
    else if (b == 0x2) role = 34;
    else if (b == 0x4) role = 0x20000008;
    else if (category & 0x200c) role = 16;
    else if (b != 0) role = 4;
    u.SetAttackRole(role);
}

void InterceptMissionRec::SetSonarState(std::uint16_t unitId, Rec& rec)
{
    // Other tasks follow the base rule. While prosecuting, kSonarActive forces active sonar;
    // without it ProsecuteSonarState decides, and a missing unit gets passive.
    if (rec.task != kTaskProsecute) {
        MissionRec::SetSonarState(unitId, rec);
        return;
    }
    std::uint32_t state = kStateActive;
    if ((flags & kSonarActive) == 0) {
        Unit* u = FindUnit(unitId);
        state = u ? ProsecuteSonarState(unitId, rec, *u, true) : kStatePassive;
    }
    OrderSensorState(0, unitId, state, kSonarSensor, 0, 0, 0);
}

// Sends members to their home missions or to NoMission, then returns the aircraft references. Ids
// are collected first because the moves can take records out of the list being walked.
void InterceptMissionRec::ReleaseUnits()
{
    if (!side) return;
    OperationsManager& ops = side->operations;
    std::vector<std::uint16_t> ids;
    for (Rec* r = units.First(); r; r = MissionUnitRecList::Next(r)) ids.push_back(r->UnitId());
    for (const std::uint16_t unitId : ids) {
        Rec* rec = units.Find(unitId);
        // A grouped member goes with its group.
        if (!rec || (rec->groupId != 0 && rec->groupId != unitId)) continue;
        const std::uint16_t home = rec->homeMission;
        Unit* u = FindUnit(unitId);
        // With a home mission above 2 and a unit that still exists, an aircraft gets a landing
        // event and leaves its move to ReturnAircraft, while another unit moves directly if it is
        // in a mission with a non-zero id. If the unit is gone, just its record is left to erase.
        if (home > 2 && u) {
            if (IsAircraft(*u)) {
                ScheduleEvent(new LandAircraftEvent(unitId, u->GetHomeUnitId()));
                ReturnAircraft(unitId);
            } else if (const MissionRec* now = ops.GetMissionOfUnit(unitId); now && now->Id() != 0) {
                ops.MoveUnit(now->Id(), unitId, home, false);
            }
        } else if (home > 2) {
            units.Erase(rec);
        } else if (Id() != 0 && Id() != OperationsManager::kNoMission) {
            ops.MoveUnitFromCurrent(unitId, OperationsManager::kNoMission, false);
        }
    }
    std::vector<PlaneRecRef*> refs;
    for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref)) refs.push_back(ref);
    for (PlaneRecRef* ref : refs) {
        Unit* host = FindUnit(ref->hostId);
        PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
        PlaneRec* entry = list ? list->Find(ref->entryId) : nullptr;
        if (!entry) continue;  // deleted with the mission
        entry->missionId = OperationsManager::kNoMission;
        if (Id() != OperationsManager::kNoMission) ops.MovePlaneRecRef(ref->entryId, ref->hostId, Id(), OperationsManager::kNoMission);
    }
}

void InterceptMissionRec::StepAwaitTask(Unit& u, Rec& rec)
{
    if (u.Flags() & Unit::kFlagPathPending) return;
    PathPoint* point = u.path.First();
    if (!point) {
        StartUnitEmissions(rec);
        return;
    }
    const double altitude = GetStandardAltitude(u, rec);
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    SetUnitThrottle(GetStandardThrottle(u), u, u.GetId(), altitude);
    point->AddEvent(new MissionManeuverEvent(u.GetId()));
}

// Keeps the member closing while it fires: the intercept step runs with the present propulsion
// setting and altitude and without a given aim point.
void InterceptMissionRec::StepFiring(Unit& u, Rec& rec)
{
    StepIntercept(u, rec, static_cast<std::uint16_t>(u.GetPropulsionSetting()), nullptr, u.altitude);
}

// A 'P' unit whose home unit is found is sent to the midpoint between itself and that home, or to
// the home itself if the midpoint is invalid. The others are left to the base class.
void InterceptMissionRec::PathRequestFailed(Rec& rec)
{
    Unit* u = FindUnit(rec.UnitId());
    if (!u) return;
    const Unit* host = u->TypeLetter() == 'P' ? FindUnit(u->GetHomeUnitId()) : nullptr;
    if (!host) {
        MissionRec::PathRequestFailed(rec);
        return;
    }
    LatLonPoint aim;
    PointPartway(5, 10, host->location, u->location, aim);
    if (!aim.IsValid()) aim = host->location;
    const double altitude = GetStandardAltitude(*u, rec);
    if (u->GetOrderedAltitude() != altitude) SetUnitAltitude(*u, altitude);
    SetUnitThrottle(GetStandardThrottle(*u), *u, u->GetId(), altitude);
    auto* point = new PathPoint();
    point->SetLocation(aim);
    SetUnitPath(point, u->GetId());
}

// ---- Attack planning ------------------------------------------------------------------------------------

void InterceptMissionRec::ReviewTargets(Network& network)
{
    // Pairs each candidate target with the units in freeUnits, which must be filled beforehand. A
    // target some unit can shoot at stays a candidate; a listed one that none can goes to
    // engagedTargets, and an unlisted one is dropped. Records are moved out along the way, so
    // candidateTargets must not be read again until it is replaced at the end.
    std::vector<TargetUnitRec> kept;
    for (TargetUnitRec& record : candidateTargets) {
        Contact* contact = network.FindContact(record.targetId);
        if (!contact) continue;
        const std::uint32_t c = contact->category;
        bool planned = false;
        for (const std::uint16_t unitId : freeUnits) {
            Unit* u = FindUnit(unitId);
            if (!u || IsTargetSaturated(record, c, u)) continue;
            const std::int32_t r = NavMath::RangeFromTo(contact->location, u->location);
            // A weapon range of 100 covers a distance of 40900. The 64-bit product keeps a long
            // range from overflowing.
            if (static_cast<std::int64_t>(u->GetWeaponRange(c, 0)) * 409 < r) continue;
            std::vector<AttackRec> found;
            // No out-of-range exclusion for torpedoes here.
            PlanUnitAttacks(*u, c, record.targetId, r, NavMath::BearingFromTo(u->location, contact->location), found, 0x401f);
            // Set even if no attack is found: being in range and unsaturated is enough to keep the
            // target among the candidates.
            planned = true;
            for (AttackRec& a : found)
                if (FilterAttack(a, record)) attackList.push_back(std::move(a));
        }
        if (planned) kept.push_back(std::move(record));
        else if (IsAttackableType(*contact)) InsertTargetByPriority(std::move(record), engagedTargets);
    }
    candidateTargets = std::move(kept);
}

// Tells whether enough weapons are on their way that this unit should hold back. A listed target
// stays open to a unit that is not attacking it yet, whatever others have sent. Category 0x800 is
// the exception: a single missile closes it for everyone.
bool InterceptMissionRec::IsTargetSaturated(const TargetUnitRec& record, std::uint32_t category, Unit* unit)
{
    const std::uint32_t t = category & ~0x10u;
    const bool listed = targets.Find(record.targetId) != nullptr;
    const bool attacked = unit && unit->IsAttackingTarget(record.targetId);
    const bool open = listed && !attacked;
    if (t == 0x800) return record.missilesEngaging != 0;
    if (t == 0x2) return !open && record.missilesEngaging != 0;
    if (t == 0x8 || t == 0x4 || t == 0x2000) return !open && record.missilesEngaging > record.missileDefence;
    return !open && record.otherPoints >= record.damageCapacity;
}

namespace {
/// The attack records of the list that may still take a weapon for the target.
bool Usable(const AttackRec& a, std::uint16_t targetId) { return a.targetId == targetId && a.pool && a.pool->count > 0; }
/// A 32-bit sum stored in a 16-bit tally.
std::uint16_t Saturated(std::uint64_t v) { return static_cast<std::uint16_t>(std::min<std::uint64_t>(v, 0xFFFF)); }
}  // namespace

// Missiles are tried first, and what is left of the budget of missileDefence + 2 goes to other
// weapons. The result is the largest value PickAttack returned, or 0 if nothing was picked.
std::uint32_t InterceptMissionRec::AssignAttacksByTime(TargetUnitRec& record, Contact* contact)
{
    if (attackList.empty()) return 0;
    std::int32_t n = static_cast<std::int32_t>(record.missileDefence) + 2;
    std::uint32_t limit = 0x7FFFFFFF, latest = 0;
    // Against an incoming missile nothing arriving after it is any use.
    if (contact && (contact->category & 0x8))
        if (const auto* w = dynamic_cast<const Weapon*>(FindUnit(contact->GetId())); w && w->timeToGo != 0) limit = w->timeToGo;
    for (const bool missiles : {true, false}) {
        while (n > 0) {
            AttackRec* best = nullptr;
            for (AttackRec& a : attackList) {
                if (!Usable(a, record.targetId)) continue;
                if (missiles ? (a.weaponType & WeaponKind::kMissile) == 0 : (a.weaponType & ~WeaponKind::kMissile) == 0) continue;
                if (a.timeToImpact < limit && (!best || a.timeToImpact < best->timeToImpact)) best = &a;
            }
            if (!best) break;
            limit = best->timeToImpact;
            latest = std::max(latest, PickAttack(*best, record, contact, true));
            record.missilesEngaging = Saturated(std::uint64_t{record.missilesEngaging} + 1);
            --n;
        }
    }
    return latest;
}

// Works toward the target's damageCapacity in three stages: bombs, rockets and guns, then
// missiles, then torpedoes. Missiles follow if the first stage falls short, and torpedoes if no
// missile is engaging the target after that. The result is the largest value from PickAttack.
std::uint32_t InterceptMissionRec::AssignAttacksByWeight(TargetUnitRec& record, Contact* contact)
{
    if (attackList.empty()) return 0;
    const std::uint32_t need = record.damageCapacity;
    std::uint32_t latest = 0;
    const auto pick = [&](AttackRec& a) { latest = std::max(latest, PickAttack(a, record, contact, false)); };
    // Bombs, rockets and guns, heaviest first; one is looked for even when nothing is needed.
    std::uint32_t sum = 0;
    do {
        AttackRec* best = nullptr;
        for (AttackRec& a : attackList)
            if (Usable(a, record.targetId) && (a.weaponType & 0xe) && a.damageValue > 0 && (!best || a.damageValue > best->damageValue)) best = &a;
        if (!best) break;
        sum += best->damageValue;
        pick(*best);
    } while (sum < need);
    record.otherPoints = Saturated(std::uint64_t{record.otherPoints} + sum);
    if (sum >= need) return latest;
    // Missiles: the lightest that still reaches the threshold, which halves while none does.
    std::int32_t picks = static_cast<std::int32_t>(record.missileDefence) + 1;
    // With a need of 100 and missiles worth 30 and 60, none reaches 100, so the threshold drops to
    // 50 and the 60 is taken; once those run out it drops to 25 and the 30 follows. It does not
    // rise again between picks.
    std::uint32_t threshold = need;
    while (picks > 0) {
        AttackRec* best = nullptr;
        for (AttackRec& a : attackList)
            if (Usable(a, record.targetId) && (a.weaponType & WeaponKind::kMissile) && a.damageValue >= threshold && a.damageValue < 15000 &&
                (!best || a.damageValue < best->damageValue))
                best = &a;
        if (!best) {
            if (threshold == 0) break;
            threshold /= 2;
            continue;
        }
        pick(*best);
        record.missilesEngaging = Saturated(std::uint64_t{record.missilesEngaging} + 1);
        --picks;
    }
    // Counts missiles from earlier assignments too, so torpedoes stay back while any missile is on
    // the tally.
    if (record.missilesEngaging != 0 || need < 1) return latest;
    // Torpedoes, in list order.
    sum = 0;
    // sum restarted at 0 above, so the torpedoes must reach the full need by themselves, and the
    // first stage's points are not added to the tally twice.
    while (sum < need) {
        AttackRec* first = nullptr;
        for (AttackRec& a : attackList)
            if (Usable(a, record.targetId) && (a.weaponType & WeaponKind::kTorpedo)) {
                first = &a;
                break;
            }
        if (!first) break;
        sum += first->damageValue;
        pick(*first);  // pools run dry, so weightless torpedoes end the loop too
    }
    record.otherPoints = Saturated(std::uint64_t{record.otherPoints} + sum);
    return latest;
}
