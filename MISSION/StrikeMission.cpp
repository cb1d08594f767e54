// Strike: the record and target list, the choice of the current target, the contact rules and the end
// of a strike with specified targets. The planning against the current target is StrikeMissionPlanning.cpp.
#include "MISSION/StrikeMission.h"

#include <algorithm>
#include <string>

#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/MissionEvents.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/MissionSettings.h"
#include "annex/AnnexLists.h"
#include "common/ClientDelta.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
using Rec = MissionUnitRec;
// Several switches below use bare numbers for these: 2 is kTaskIntercept, 9 kTaskProsecute, 11
// kTaskAwaitOutcome, 21 kTaskLongRange and 22 kTaskCruise. A changed value has to be changed there
// too.
constexpr std::uint16_t kTaskIntercept = 2, kTaskProsecute = 9, kTaskAwaitOutcome = 11, kTaskLongRange = 21, kTaskCruise = 22,
                        kTaskBoarding = 30, kTaskOutOfRange = 18, kTaskWaiting = 15;
/// Contact state: destroyed (0x8) or lost (0x10).
bool IsDoneContact(const Contact& c) { return MissionRec::IsContactDestroyed(c) || MissionRec::IsContactLost(c); }
bool SideKnown(const Contact& c) { return (c.detectionFlags & Contact::kSideKnown) != 0; }
/// Not a member of a group: an air group's own record names itself as its group.
bool OutsideGroup(const Rec& r) { return r.groupId == 0 || r.groupId == r.UnitId(); }

std::string Text(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}

// Bit 0x4 of missionTargeted marks a contact some strike has as its target; ChooseTarget reads it
// to keep strikes off each other's targets. Null is accepted, so a failed lookup can be passed
// straight in.
void Claim(Contact* c) { if (c) c->missionTargeted.SetBits(0x4); }
// ClearBits is given the bits to keep, hence the inverted mask; the cast holds it to the field's 8
// bits.
void Unclaim(Contact* c) { if (c) c->missionTargeted.ClearBits(static_cast<std::uint8_t>(~0x4)); }

PlaneRec* EntryOf(const PlaneRecRef& ref)
{
    Unit* host = FindUnit(ref.hostId);
    PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
    return list ? list->Find(ref.entryId) : nullptr;
}
}  // namespace

// Turns the creation code into the contact categories the strike is meant for. Another code gives
// 0, which matches no category, so ChooseTarget would find nothing usable.
std::uint32_t StrikeMissionRec::MaskOfCode(std::uint16_t code)
{
    switch (code) {
    case 9: return 0x4;
    case 10: return 0x7E0;
    case 11: return 0x1;
    case 12: return 0x2;
    default: return 0;
    }
}

StrikeMissionRec::StrikeMissionRec(std::uint16_t missionKind, Side* owner)
{
    kind = missionKind;
    side = owner;
    currentTarget.SetRaw(0);
    flags.SetRaw(flags | kWeaponsFree);
    AttachDefaultParameters();
}

StrikeMissionRec::StrikeMissionRec(std::uint16_t code, const char* missionName, Side* owner, const std::vector<std::uint16_t>& selected)
    : MissionRec(code, missionName, owner)
{
    kind = static_cast<std::uint16_t>(MissionKind::Strike);
    flags.SetRaw(kStrikeFlags | kWeaponsFree);
    currentTarget.SetRaw(0);
    // A strike made with a selection is bound to it: the flag makes ChooseTarget refuse other
    // contacts and makes RefreshTargets disband the mission when the list runs empty.
    if (!selected.empty()) {
        flags.SetRaw(flags | kSpecifiedTargets);
        Network* shown = GetCurrentNetwork();
        const auto markHostile = [&](std::uint16_t id) {
            // Only a contact the current network holds can be marked; other ids are still listed
            // as targets.
            if (Contact* c = shown ? shown->FindContact(id) : nullptr) c->markedHostile = 1;
        };
        for (const std::uint16_t id : selected) {
            const Unit* u = FindUnit(id);
            // A selected group is listed with its members: group 50 holding units 51 and 52 gives
            // 51, 52 and 50. The Find tests keep an id from being listed twice when a member was
            // selected as well.
            if (u && u->GroupType() != 0 && u->GroupType() != 66) {
                if (Arena* world = CurrentWorld())
                    for (Unit* m = world->Units().First(); m; m = IDListOfFileMgr<Unit>::Next(m))
                        if (m->groupId == id && m->GetId() != id && !targets.Find(m->GetId())) {
                            targets.Insert(std::make_unique<IDRec>(m->GetId()));
                            markHostile(m->GetId());
                        }
            } else {
                markHostile(id);
            }
            if (!targets.Find(id)) targets.Insert(std::make_unique<IDRec>(id));
        }
    }
    targetTypes = MaskOfCode(code);
    AttachDefaultParameters();
    description.reset();
    // Comes after the targets are filled in, because the text is built from them.
    BuildDescription();
}

// The base binds its own members first; the tracker is then reset to the strike's larger member
// count, so that the target list and the current target have places of their own.
void StrikeMissionRec::BindTracker(TrackSet mask)
{
    MissionRec::BindTracker(mask);
    m_tracker.Reset(kStrikeMembers);
    targets.Tracker().SetParent(&m_tracker, mask, kTargets);
    targets.ResetTracking(mask);
    for (IDRec* e = targets.First(); e; e = IDRecList::Next(e)) e->SetNewFlags(0);
    currentTarget.Bind(&m_tracker, mask, kCurrentTarget);
}

// Targets go before the current target, and PlaybackKindMembers reads them in that order; a new
// member has to be added to both at the same place.
void StrikeMissionRec::RecordKindMembers(ByteWriter& w)
{
    if (m_tracker.IsMemberChanged(MemberChangeTracker::kReplayChannel, kTargets)) targets.Record(w);
    if (m_tracker.IsMemberChanged(MemberChangeTracker::kReplayChannel, kCurrentTarget)) currentTarget.WriteChange(w);
}

bool StrikeMissionRec::PlaybackKindMembers(ByteReader& r, bool forward)
{
    // A failed list playback stops here, because the reader no longer stands at the current
    // target.
    if (m_tracker.IsReceived(kTargets) && !targets.Playback(r, forward)) return false;
    if (m_tracker.IsReceived(kCurrentTarget)) currentTarget.ReadChange(r, forward);
    return r.ok();
}

void StrikeMissionRec::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    // The base part goes first here and in ReadClientChanges; the two must keep the same order of
    // members.
    MissionRec::WriteClientChanges(w, mask);
    ClientDeltaWriter io(w, m_tracker, mask);
    io.List(kTargets, targets);
    io.Value(kCurrentTarget, currentTarget);
    io.Clear(kTargets, kStrikeMembers - 1);
}

void StrikeMissionRec::ReadClientChanges(ByteReader& r)
{
    MissionRec::ReadClientChanges(r);
    ClientDeltaReader io(r, m_tracker);
    io.List(kTargets, targets);
    io.Value(kCurrentTarget, currentTarget);
}

// Reads the base record, then the targets in the layout of the file's version. The mission's own
// list is replaced only after the whole record has been read, so a cut short record leaves the old
// targets in place.
bool StrikeMissionRec::ReadRecord(ByteReader& r)
{
    if (!ReadBaseRecord(r)) return false;
    const FormatVersion v = RecordReadVersion();
    std::vector<std::uint16_t> ids;
    if (v < FormatVersion(2, 1, 6, 0)) {
        if (const std::uint16_t one = r.u16(); one != 0) ids.push_back(one);
    } else {
        const std::uint16_t n = r.u16();
        // The count is checked, at 2 bytes an id, before the vector is sized by it.
        if (!r.CheckCount(n, 2, "strike targets")) return false;
        ids.resize(n);
        for (auto& id : ids) id = r.u16();
    }
    const std::uint16_t current = r.u16();
    if (!r.ok()) return false;
    targets.RemoveAll();
    for (const std::uint16_t id : ids)
        if (!targets.Find(id)) targets.Insert(std::make_unique<IDRec>(id));
    currentTarget.SetRaw(current);
    // For these older files the flag is worked out from the list: having targets means they were
    // specified.
    if (v < FormatVersion(3, 7, 2, 16) && targets.Count() != 0) flags.SetRaw(flags | kSpecifiedTargets);
    return true;
}

// Writes just the newest layout, with a count even for a single target; ReadRecord has to keep the
// same order.
void StrikeMissionRec::WriteRecord(ByteWriter& w)
{
    WriteBaseRecord(w);
    w.u16(static_cast<std::uint16_t>(targets.Count()));
    for (IDRec* e = targets.First(); e; e = IDRecList::Next(e)) w.u16(e->GetId());
    w.u16(currentTarget);
}

// A snapshot, so that callers such as RefreshTargets can erase targets while they loop.
std::vector<std::uint16_t> StrikeMissionRec::TargetIds() const
{
    std::vector<std::uint16_t> ids;
    for (IDRec* e = targets.First(); e; e = IDRecList::Next(e)) ids.push_back(e->GetId());
    return ids;
}

// 0 stands for no id, an unknown unit and a unit without a group alike. Two results may therefore
// be compared only after testing for 0, or all ungrouped units would seem to share a group.
std::uint16_t StrikeMissionRec::GroupOf(std::uint16_t unitId) const
{
    const Unit* u = unitId != 0 ? FindUnit(unitId) : nullptr;
    return u ? u->groupId.Get() : 0;
}

// Looks in the given network only, so a target held by another network gives null here.
Contact* StrikeMissionRec::CurrentContact(Network& network) { return currentTarget != 0 ? network.FindContact(currentTarget) : nullptr; }

// Starts the strike: kStriking switches UpdateNetworkTasks from choosing a target to following it
// up. The description comes last because it may name the new target.
void StrikeMissionRec::SetCurrentTarget(std::uint16_t id, Contact* contact)
{
    Claim(contact);
    currentTarget = id;
    flags.SetBits(kStriking);
    BuildDescription();
}

void StrikeMissionRec::DropCurrentTarget(Contact* contact)
{
    // A reference left aimed at the dropped target would never be launched again.
    const std::uint16_t target = currentTarget, g = GroupOf(target);
    // Target and group are taken before currentTarget is cleared, as the references are matched
    // against both.
    for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref)) {
        // Testing for 0 first matters: an ungrouped target has g = 0, which would otherwise match
        // every reference without a target.
        if (ref->launchTarget == 0 || (ref->launchTarget != target && ref->launchTarget != g)) continue;
        switch (ref->launchTask.Get()) {
        case 2: case 11: case 21: case 22: break;
        default: continue;
        }
        // A launch already in the queue keeps its task, since the aircraft will still take off.
        if (LaunchQueued(*ref)) continue;
        ref->SetLaunchTask(0, 0, 0);
        ref->launchState = PlaneRecRef::kIdle;
    }
    currentTarget = 0;
    Unclaim(contact);
    flags.ClearBits(~kStriking);
    BuildDescription();
}

bool StrikeMissionRec::HasParameter(const char* key) { return parameters && parameters->HasProperty(key); }

void StrikeMissionRec::ClearNetworkTracking()
{
    // Drops the contact timers and asks for a new choice, which UpdateNetworkTasks makes on its
    // next pass while striking.
    ResetContactTimers(0);
    flags.SetBits(kReplan);
}

bool StrikeMissionRec::AcceptsUnit(std::uint16_t unitId)
{
    // As a patrol: against air targets no ship, submarine, base or land unit.
    const Unit* u = FindUnit(unitId);
    // An unknown unit is accepted, and so is any unit when the strike isn't against the categories
    // in 0x200C.
    if (!u || (targetTypes & 0x200C) == 0) return true;
    switch (u->TypeLetter()) {
    case 'B': case 'F': case 'G': case 'L': case 'S': case 'U': case 'g': return false;
    default: return true;
    }
}

std::uint32_t StrikeMissionRec::GetContactClaimBit(std::uint16_t, std::uint16_t contactId)
{
    // The test for 0 keeps id 0 from matching a strike that has no current target.
    return contactId != 0 && contactId == currentTarget ? 0x4 : 0;
}

void StrikeMissionRec::HandleAction(std::uint16_t action)
{
    if (action == kActionReplan) {
        if (!(flags & kStriking)) flags.SetBits(kReplan);
        return;
    }
    MissionRec::HandleAction(action);
}

// Lists the specified targets when there are any, otherwise names the kind of strike and its
// current target. With the fallback texts that is "Strike: Alpha-12, (unknown target)" or "Ship
// Strike: Alpha-12". Names come from the current network, so the text depends on whose contacts
// are shown.
void StrikeMissionRec::BuildDescription()
{
    Network* shown = GetCurrentNetwork();
    const auto label = [](const Contact& c) { return c.name.Get().substr(0, 31) + "-" + std::to_string(c.contactNumber.Get()); };
    std::string text;
    if (targets.Count() != 0) {
        text = Text(kListedText, "Strike: ");
        bool first = true;
        for (IDRec* e = targets.First(); e; e = IDRecList::Next(e)) {
            if (!first) text += ", ";
            first = false;
            const Contact* c = shown ? shown->FindContact(e->GetId()) : nullptr;
            text += c ? label(*c) : Text(kNoContactText, "(unknown target)");
        }
    } else {
        switch (createCode) {
        case 9: text = Text(kAirText, "Air Intercept"); break;
        case 10: text = Text(kGroundText, "Ground Strike"); break;
        case 11: text = Text(kShipText, "Ship Strike"); break;
        case 12: text = Text(kSubText, "Sub Strike"); break;
        default: text = Text(kOtherText, "Strike"); break;
        }
        if (const Contact* c = shown && currentTarget != 0 ? shown->FindContact(currentTarget) : nullptr) text += ": " + label(*c);
    }
    description = text;
}

std::int32_t StrikeMissionRec::GetAirGroupSize()
{
    // kStrikeOption goes before the code, so a sub strike with the option uses the focused size.
    const char* key = (flags & kStrikeOption) ? "Mission_AirGroupSizeFocused" : createCode == 12 ? "Mission_AirGroupSizeSubTarget" : "Mission_AirGroupSize";
    std::int32_t value = 4;
    if (parameters) parameters->GetInteger(key, value);
    // A group of 0 would launch nothing at all.
    const std::int32_t size = value & 0xFF;
    // The size is the low byte of the parameter, so 256 becomes 0 and then 1; without a parameter
    // it is 4.
    return size == 0 ? 1 : size;
}

void StrikeMissionRec::SetAircraftTargetRole(Unit& u, std::uint32_t category)
{
    if (u.TypeLetter() != 'P' && u.TypeLetter() != 'A') return;
    const std::uint32_t m = targetTypes, t = category & ~0x10u;
    std::uint32_t role;
    const auto byMask = [](std::uint32_t bits) -> std::uint32_t {
        switch (bits) {
        case 1: return 1;
        case 2: return 34;
        case 4: return 0x20000008;
        default: return 0;
        }
    };
    // The role follows the mission's own types when the contact is one of them or the aircraft
    // carries weapons for them; otherwise it follows the contact.
    if ((t & m) || u.CountWeapons(m) != 0) {
        role = byMask(m);
        // A mask of several bits has no entry in byMask: a ground strike (0x7E0) ends up with role
        // 4, a ship strike (1) with role 1.
        if (role == 0) role = 4;
    } else {
        role = byMask(t);
        if (role == 0) role = (category & 0x2008) ? 16 : 0x40000000;
    }
    u.SetAttackRole(role);
}

// Says when enough missiles are under way, depending on the category with bit 0x10 ignored;
// categories outside both masks are never saturated.
bool StrikeMissionRec::IsTargetSaturated(const TargetUnitRec& record, std::uint32_t category)
{
    const std::uint32_t t = category & ~0x10u;
    if (t & 0x802) return record.missilesEngaging != 0;
    // Two more than the target's missile defence: with a defence of 3, the fifth missile saturates
    // it.
    if (t & 0x200C) return record.missilesEngaging >= record.missileDefence + 2;
    return false;
}

bool StrikeMissionRec::FilterAttack(AttackRec& attack, TargetUnitRec& target)
{
    if (!MissionRec::FilterAttack(attack, target)) return false;
    // With kStrikeOption, weapons that can hit the mission's types are kept for the current
    // target. Against other contacts only weapons useless for the mission pass, or ones whose
    // annex record isn't found.
    if (!(flags & kStrikeOption) || attack.targetId == currentTarget) return true;
    const AnnexWeapon* weapon = FindAnnexWeapon(attack.weaponId);
    return !weapon || !weapon->CanTarget(targetTypes);
}

// Asks for boarding when mission and contact both have a type in 0xE1 and the side hasn't taken
// the target over. If boarding is already going on it returns false but sets handled, so the
// caller can tell this from a plain no.
bool StrikeMissionRec::ShouldBoard(TargetUnitRec& record, std::uint32_t category, bool& handled, Unit* unit)
{
    (void)unit;
    if (!(targetTypes & 0xE1) || !(category & 0xE1) || !side) return false;
    const auto listed = [](const std::vector<std::uint16_t>& set, std::uint16_t id) { return std::find(set.begin(), set.end(), id) != set.end(); };
    if (listed(side->beingBoarded, record.targetId)) {
        handled = true;
        return false;
    }
    return !listed(side->takenOver, record.targetId);
}

void StrikeMissionRec::SetReengageTime(Contact& contact, std::uint8_t action)
{
    const char* key = nullptr;
    // With no current target key stays null, and the base timing is used.
    if (currentTarget != 0) {
        if (action == kEngage || action == kEvade)
            key = contact.GetId() == currentTarget ? "MissionStrike_TargetEngageReengageTime" : "MissionStrike_ActiveEngageReengageTime";
        else if (action == kInvestigate)
            key = "MissionStrike_ActiveGetInfoReengageTime";
    }
    std::int32_t v = 0;
    if (!key || !parameters || !parameters->GetInteger(key, v)) {
        MissionRec::SetReengageTime(contact, action);
        return;
    }
    // A parameter of 0 or less leaves the contact's timer as it is.
    if (v <= 0) return;
    const Arena* world = CurrentWorld();
    const std::uint32_t now = world ? world->GameTime() : 0;
    std::uint32_t& due = contactDue[contact.GetId()];
    const std::uint32_t delay = due > now ? due - now : 0;
    // The timer is only ever started or shortened. With now = 1000 and v = 60, a due time of 1030
    // stays, 1200 becomes 1060, and one already past becomes 1060 too.
    if (delay == 0 || delay > static_cast<std::uint32_t>(v)) due = now + static_cast<std::uint32_t>(v);
}

// Drops targets that are gone, destroyed or known to be friendly, and picks a current target if
// there is none. The argument must point to a Network. Nothing happens while units or aircraft of
// the mission are being edited.
void StrikeMissionRec::RefreshTargets(void* arg)
{
    auto* network = static_cast<Network*>(arg);
    if (!network || editUnits.Count() != 0 || editAircraft.Count() != 0) return;
    if (currentTarget != 0 && !network->FindContact(currentTarget) && !FindUnit(currentTarget)) currentTarget = 0;
    for (const std::uint16_t id : TargetIds()) {
        const Contact* c = network->FindContact(id);
        bool drop = false;
        // A target this network doesn't hold stays listed as long as its unit exists, since it may
        // be detected again.
        if (!c) drop = !FindUnit(id);
        else drop = IsContactDestroyed(*c) || (SideKnown(*c) && CurrentWorld() && CurrentWorld()->Sides().AreFriendly(SideId(), c->side));
        if (drop) {
            targets.Erase(targets.Find(id));
            continue;
        }
        // The first surviving target fills an empty place; it isn't claimed here, which is left to
        // SetCurrentTarget.
        if (currentTarget == 0) currentTarget = id;
    }
    if (flags & kSpecifiedTargets) {
        // A strike with specified targets ends when none are left; nothing of the mission is
        // touched after the disbanding.
        if (targets.Count() != 0) BuildDescription();
        else Disband();
    }
}

void StrikeMissionRec::OnPlaneRefAdded(PlaneRecRef& ref)
{
    // Without a running strike the reference must not carry a task from earlier, or its aircraft
    // would take off with it.
    if (!(flags & kStriking)) {
        ref.SetLaunchTask(0, 0, 0);
        return;
    }
    const Unit* host = FindUnit(ref.hostId);
    Network* network = host ? FindNetwork(host->networkId) : nullptr;
    // SetLaunchTask takes category, task and target in that order. If the host's network doesn't
    // hold the target, the reference is left as it came.
    if (Contact* c = network ? CurrentContact(*network) : nullptr) ref.SetLaunchTask(c->category, kTaskIntercept, currentTarget);
}

void StrikeMissionRec::UnitAdded(Rec& rec)
{
    if (!(flags & kStriking)) return;
    const Unit* u = FindUnit(rec.UnitId());
    Network* network = u ? FindNetwork(u->networkId) : nullptr;
    Contact* c = network ? CurrentContact(*network) : nullptr;
    // Sends a newcomer straight at the current target, unless it has no task at all or its network
    // doesn't know the target.
    if (c && rec.task != Rec::kTaskNone) rec.SetTask(kTaskIntercept, currentTarget, c->category);
}

// A firing unit goes active whether or not a target is set. Other tasks change the radar only
// during a strike, so units keep their radar state until one starts.
void StrikeMissionRec::SetRadarState(std::uint16_t unitId, std::uint16_t task)
{
    if (task == Rec::kTaskFiring) {
        OrderSensorState(0, unitId, kStateActive, 0, 0, 0, 0);
        return;
    }
    if (flags & kStriking) MissionRec::SetRadarState(unitId, task);
}

void StrikeMissionRec::SetSonarState(std::uint16_t unitId, Rec& rec)
{
    // Only prosecuting has its own sonar rule; other tasks use the base rule.
    if (rec.task != kTaskProsecute) {
        MissionRec::SetSonarState(unitId, rec);
        return;
    }
    std::uint32_t state = kStatePassive;
    // The mission's setting wins; without it the state is worked out for the unit, and an unknown
    // unit stays passive.
    if (flags & kSonarActive) state = kStateActive;
    else if (Unit* u = FindUnit(unitId)) state = ProsecuteSonarState(unitId, rec, *u, u->TypeLetter() != 'U');
    OrderSensorState(0, unitId, state, 1, 0, 0, 0);
}

// ---- contact rules ----

bool StrikeMissionRec::IsTargetOfConcern(Contact& contact, Network& network, bool)
{
    if (IsDoneContact(contact)) return false;
    const std::uint32_t type = contact.category;
    // This default holds when there are no parameters or the key isn't among them.
    std::int32_t concern = 0x380F;
    if (parameters) parameters->GetInteger("MissionTargetConcern", concern);
    const std::uint16_t id = contact.GetId();
    if ((type & static_cast<std::uint32_t>(concern)) && (type & targetTypes)) {
        if (id == currentTarget) return true;
        // Before a target is chosen, any wanted contact will do if the list is empty; otherwise it
        // has to be listed.
        if (currentTarget == 0 && (targets.Count() == 0 || IsListed(id))) return true;
    }
    // With kStrikeOption other contacts of the mission's types are refused here, even a listed one
    // while another target is current. This has to stay ahead of the group and list tests below.
    if ((type & targetTypes) && (flags & kStrikeOption)) return false;
    const std::uint16_t group = GroupOf(id);
    if (group != 0 && (group == currentTarget || IsListed(group))) return true;
    if (IsListed(id)) return true;
    // Another strike's target is no concern of this one; listed contacts and groups were already
    // accepted above.
    if (contact.missionTargeted & 0x4) return false;
    if (targets.Count() == 0 && (type & targetTypes)) return true;
    return MissionRec::IsTargetOfConcern(contact, network, false);
}

std::uint8_t StrikeMissionRec::ClassifyContact(Contact& contact, Network& network)
{
    const std::uint16_t id = contact.GetId();
    const std::uint16_t group = GroupOf(id);
    // A contact of known side with posture 1 that is the current target, or in the target's group,
    // skips the base rules: it is engaged when possible and investigated otherwise, but not
    // ignored or evaded.
    if (SideKnown(contact) && contact.side != SideId() && side && side->GetPosture(contact.side) == 1 && currentTarget != 0 &&
        (id == currentTarget || group == currentTarget))
        return IsContactEngageable(contact) ? kEngage : kInvestigate;
    return MissionRec::ClassifyContact(contact, network);
}

void StrikeMissionRec::EvaluateContact(Network& network, Contact& contact)
{
    const std::uint16_t id = contact.GetId();
    // An aircraft of the current target's air group joins the list; ungrouped aircraft share no group.
    const std::uint16_t group = GroupOf(id);
    // Both the contact and the mission must have bit 0x4. The group is tested for 0 because two
    // ungrouped units would otherwise count as one group.
    if ((contact.category & targetTypes & 0x4) && group != 0 && group == GroupOf(currentTarget)) {
        if (!targets.Find(id)) targets.Insert(std::make_unique<IDRec>(id));
        Claim(&contact);
    }
    if ((flags & kStriking) && currentTarget != 0 && (id == currentTarget || group == currentTarget)) {
        // Ids first, then a fresh lookup for each, since stepping a unit may change the list.
        std::vector<std::uint16_t> ids;
        for (Rec* r = units.First(); r; r = MissionUnitRecList::Next(r))
            if (OutsideGroup(*r)) ids.push_back(r->UnitId());
        for (const std::uint16_t unitId : ids) {
            Rec* rec = units.Find(unitId);
            Unit* u = FindUnit(unitId);
            if (!rec || !u) continue;
            switch (rec->task.Get()) {
            // These tasks run on undisturbed when the target's contact is evaluated.
            case 9: case 10: case 12: case 18: case 22: case 26: continue;
            case kTaskAwaitOutcome:
                // A member waiting for the outcome is stepped only when the wait is over; its old
                // path goes first.
                if (TaskAfterEngagement(&contact, *u) != kTaskAwaitOutcome) {
                    u->ClearPath();
                    StepLater(unitId, 0);
                }
                continue;
            default:
                // Other members are aimed at the target again with its present category. One
                // without a task gets none here, but is still stepped.
                if (rec->task != Rec::kTaskNone) rec->SetTask(kTaskIntercept, currentTarget, contact.category);
                StepLater(unitId, 0);
            }
        }
    }
    if (contact.missionTargeted != 0 && (contact.changeFlags & 0x384)) RestepOnContactChange(network, contact);
    const std::uint8_t action = ClassifyContact(contact, network);
    SetReengageTime(contact, action);
    switch (action) {
    case kEngage: InsertTargetByPriority(MakeTargetRecord(contact), candidateTargets); break;
    // engagedTargets holds the contacts to investigate, and ChooseTarget draws new strike targets
    // from it, best first.
    case kInvestigate: InsertTargetByPriority(MakeTargetRecord(contact), engagedTargets); break;
    case kEvade:
        InsertTargetByPriority(MakeTargetRecord(contact), watchedTargets);
        if (contact.category & 0x808) InsertTargetByPriority(MakeTargetRecord(contact), candidateTargets);
        break;
    default: break;
    }
}

// The order decides: a finished contact frees the unit, one that can't be engaged yet is
// prosecuted, attacks still pending or under way are waited for, and only then does the unit
// intercept again.
std::uint16_t StrikeMissionRec::TaskAfterEngagement(Contact* contact, Unit& u)
{
    if (!contact || IsDoneContact(*contact)) return Rec::kTaskAwaiting;
    if (!IsContactEngageable(*contact)) return kTaskProsecute;
    if (u.pendingAttacks.Count() != 0 || u.actualAttacks.Count() != 0 || contact->engaged != 0) return kTaskAwaitOutcome;
    return kTaskIntercept;
}

// ---- target choice ----

void StrikeMissionRec::UpdateNetworkTasks(Network& network)
{
    // CheckTargetProgress may set kReplan itself, so a target nobody is working on gets a new
    // choice in the same pass.
    if (flags & kStriking) {
        CheckTargetProgress(network);
        if (flags & kReplan) {
            ChooseTarget(network);
            flags.ClearBits(~kReplan);
        }
        return;
    }
    while (!engagedTargets.empty()) {
        if (ChooseTarget(network)) break;
        // The front target is dropped after each failed choice, which makes the loop end.
        if (!engagedTargets.empty()) engagedTargets.erase(engagedTargets.begin());
    }
    if (engagedTargets.empty()) CheckTargetProgress(network);
}

// Tries the current target, or else the front of engagedTargets, and moves down the list past
// unusable contacts. For the first usable one it looks in turn for a member that can strike, a
// launch already pending and ready aircraft to launch. True means somebody is on the target.
bool StrikeMissionRec::ChooseTarget(Network& network)
{
    std::uint16_t a = currentTarget != 0 ? currentTarget.Get() : engagedTargets.empty() ? 0 : engagedTargets.front().targetId;
    if (a == 0) return false;
    bool result = false;
    const MissionRules& rules = GetMissionRules();
    for (;;) {
        const std::uint16_t g = GroupOf(a);
        if (flags & kSpecifiedTargets) {
            // With specified targets a contact counts if it or its group is listed.
            if (!IsListed(a) && !IsListed(g)) return false;
        } else if (currentTarget != 0 && a != currentTarget && (g == 0 || g != currentTarget)) {
            return false;
        }
        Contact* c = network.FindContact(a);
        bool usable = c && !IsDoneContact(*c);
        if (usable) {
            const std::uint32_t type = c->category;
            // A contact another strike has claimed is passed over, unless redundant strikes are
            // allowed or it is a listed contact of type 0x4. The current target is exempt, as the
            // claim on it is this mission's own.
            usable = (type & targetTypes) && (a == currentTarget || (type == 0x4 && IsListed(a)) || HasParameter("Mission_StrikeAllowRedundancy") ||
                                              rules.redundantStrikes || !(c->missionTargeted & 0x4));
        }
        if (usable) {
            // Against the categories in 0x200E one attacker is enough; against others, such as
            // ships (1) or ground targets (0x7E0), every member and ready aircraft that can is
            // sent.
            const bool stopAtFirst = (targetTypes & 0x200E) != 0;
            std::vector<std::uint16_t> ids;
            for (Rec* r = units.First(); r; r = MissionUnitRecList::Next(r))
                if (OutsideGroup(*r) && network.IsMember(r->UnitId())) ids.push_back(r->UnitId());
            for (const std::uint16_t unitId : ids) {
                Rec* rec = units.Find(unitId);
                if (!rec) continue;
                switch (rec->task.Get()) {
                // Members with these tasks are free to be sent; StrikeWithMember decides whether
                // each can strike.
                case 0: case 1: case 15: case 18:
                    if (StrikeWithMember(*c, *rec)) result = true;
                    break;
                case kTaskBoarding: result = true; break;
                default:
                    // A member already aimed at the contact counts as striking if it has a weapon
                    // for it, or if the contact is being boarded.
                    if (rec->taskTarget == a && !result) {
                        Unit* u = FindUnit(unitId);
                        if (u && u->CountWeapons(c->category) != 0) result = true;
                        else if (HasParameter("Mission_Board") && side &&
                                 std::find(side->beingBoarded.begin(), side->beingBoarded.end(), a) != side->beingBoarded.end())
                            result = true;
                    }
                    break;
                }
                if (stopAtFirst && result) break;
            }
            if (!result) {
                for (PlaneRecRef* ref = aircraft.First(); ref && !result; ref = PlaneRecRefList::Next(ref)) {
                    // Aircraft told to launch at the contact but not yet up count as well, if
                    // their entry carries a suitable weapon.
                    if (!(ref->status & PlaneRec::kLaunchPending) || ref->launchTarget != a || !network.IsMember(ref->hostId)) continue;
                    const PlaneRec* entry = EntryOf(*ref);
                    if (entry && entry->CountAttackWeapons(c->category) != 0) result = true;
                }
            }
            if (!stopAtFirst || !result) {
                // Collected before launching, because a launch may change the reference list.
                std::vector<PlaneRecRef*> ready;
                for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref))
                    if (network.IsMember(ref->hostId) && (ref->status & PlaneRec::kReadyBits) == PlaneRec::kReadyBits &&
                        !(ref->status & PlaneRec::kLaunchPending))
                        ready.push_back(ref);
                for (PlaneRecRef* ref : ready) {
                    if (!LaunchAircraftAt(*ref, *c)) continue;
                    result = true;
                    if (stopAtFirst) break;
                }
            }
            if (!result) {
                // Nobody can strike the current target, so it is given up together with its claim
                // and the references aimed at it. A candidate that was not yet current needs no
                // undoing.
                if (a == currentTarget) DropCurrentTarget(c);
            } else if (a != currentTarget) {
                SetCurrentTarget(a, c);
            }
            break;
        }
        // Not usable: the next engaged target is tried.
        if (a == currentTarget) {
            currentTarget = 0;
            Unclaim(c);
        }
        // Takes the rejected contact off the list; without this the loop would try the same one
        // again.
        if (!engagedTargets.empty() && engagedTargets.front().targetId == a) engagedTargets.erase(engagedTargets.begin());
        if (engagedTargets.empty()) break;
        a = engagedTargets.front().targetId;
    }
    if (currentTarget != 0) {
        const Contact* c = network.FindContact(currentTarget);
        // A contact with bit 0x4 gets a replan delay of 60, others 900, including a target this
        // network doesn't hold.
        const std::uint32_t delay = c && (c->category & 0x4) ? 60 : 900;
        ScheduleEvent(new MissionActionEvent(SideId(), Id(), kActionReplan, delay));
    }
    return result;
}

// The awaiting task means the target is finished for this network. It also takes the claim off a
// target that is done or turned out friendly, so asking changes the contact.
std::uint16_t StrikeMissionRec::CurrentTargetTask(Network& network)
{
    Contact* c = CurrentContact(network);
    if (!c) return Rec::kTaskAwaiting;
    Arena* world = CurrentWorld();
    if (!world) {
        // Without a world no side can be asked: the target counts as done.
        ReportNonfatalError("Strike: no world to ask whether the target is friendly.");
        return Rec::kTaskAwaiting;
    }
    if ((SideKnown(*c) && world->Sides().AreFriendly(SideId(), c->side)) || IsDoneContact(*c)) {
        Unclaim(c);
        return Rec::kTaskAwaiting;
    }
    return ChooseTaskForContact(c);
}

// Matches by host and entry; which target the queued launch has is not compared.
bool StrikeMissionRec::LaunchQueued(const PlaneRecRef& ref)
{
    // The host's own queued events answer, not a walk of the whole queue.
    const auto launchType = Code(EventType::LaunchAircraft);
    for (GameEvent* e = FindNextUnitEvent(launchType, nullptr, ref.hostId); e; e = FindNextUnitEvent(launchType, e, ref.hostId))
        if (static_cast<LaunchAircraftEvent*>(e)->entryId == ref.entryId) return true;
    return false;
}

// Follows up a running strike. While the target is still good, it returns if a member or queued
// launch is on it and otherwise asks for a replan. Once the target is done it looks for another,
// and failing that frees the members and ends the strike if nobody is still aimed at it.
void StrikeMissionRec::CheckTargetProgress(Network& network)
{
    const std::uint16_t target = currentTarget;
    if (target == 0) return;
    const std::uint16_t g = GroupOf(target);
    // A target counts as aimed at through its group too; the test for 0 keeps idle members out
    // when there is no group.
    const auto aimsAtTarget = [&](std::uint16_t id) { return id != 0 && (id == target || id == g); };
    if (CurrentTargetTask(network) != Rec::kTaskAwaiting) {
        for (Rec* r = units.First(); r; r = MissionUnitRecList::Next(r)) {
            if (!OutsideGroup(*r) || !aimsAtTarget(r->taskTarget)) continue;
            switch (r->task.Get()) {
            case 2: case 9: case 11: case 21: case 22: return;
            default: break;
            }
        }
        for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref)) {
            if (!aimsAtTarget(ref->launchTarget)) continue;
            switch (ref->launchTask.Get()) {
            case 2: case 11: case 21: case 22: break;
            default: continue;
            }
            // One queued launch is enough to keep the strike as it is. References without one are
            // reset on the way, since their launch isn't coming.
            if (LaunchQueued(*ref)) return;
            ref->SetLaunchTask(0, 0, 0);
            ref->launchState = PlaneRecRef::kIdle;
        }
        // Nobody is working on the target: the claim goes, so other strikes may take it, while
        // currentTarget stays for the replan.
        Unclaim(network.FindContact(target));
        flags.SetBits(kReplan);
        return;
    }
    // Either a new target was found or the old one is still being struck, so nothing needs to be
    // wound up.
    if (ChooseTarget(network)) return;
    RefreshTargets(&network);
    bool open = false;
    std::vector<std::uint16_t> ids;
    for (Rec* r = units.First(); r; r = MissionUnitRecList::Next(r))
        if (OutsideGroup(*r) && r->task != 10 && r->task != 12) ids.push_back(r->UnitId());
    for (const std::uint16_t unitId : ids) {
        Rec* rec = units.Find(unitId);
        Unit* u = FindUnit(unitId);
        if (!rec) continue;
        const bool here = network.IsMember(unitId);
        // Members in this network still busy with the finished target become free, lose their path
        // and are stepped at once.
        if (here && rec->task != Rec::kTaskAwaiting && rec->task != Rec::kTaskNone && rec->taskTarget == target) {
            rec->SetTask(Rec::kTaskAwaiting, 0, 0);
            if (u) u->ClearPath();
            StepLater(unitId, 0);
        } else if (here && rec->task == Rec::kTaskNone && rec->taskTarget == 0) {
            // A member without task or target gets one more chance to strike, which keeps the
            // strike open.
            if (Contact* c = network.FindContact(target); c && StrikeWithMember(*c, *rec)) {
                rec->taskTarget = target;
                open = true;
            }
        } else if (rec->taskTarget == target) {
            // Mainly members in other networks, which may still hold the contact; the strike isn't
            // ended over their heads.
            open = true;
        }
    }
    // Aircraft waiting to launch from hosts outside the mission can also keep it open.
    for (PlaneRecRef* ref = aircraft.First(); ref && !open; ref = PlaneRecRefList::Next(ref))
        if (!units.Find(ref->hostId) && ref->launchTarget == target) open = true;
    // RefreshTargets may already have picked another target; then only the old one is over and the
    // strike goes on.
    if (!open && currentTarget == target) {
        currentTarget = 0;
        flags.ClearBits(~kStriking);
        BuildDescription();
    }
}
