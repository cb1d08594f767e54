/*
 * Runs a group as a unit of its own whose members are held by id and looked up when needed. The
 * first member becomes the guide and sets the group's network; membership changes keep the asset
 * list, the formation, the units' group ids and their missions in step, then renew the group's
 * speed. Queries are answered by combining the members' answers or by asking the guide, with a
 * guard against groups that contain each other. The same state is also carried in replay records,
 * client updates and saved records, and each reader must follow the field order of its writer.
 */
#include "Arena/Entities/Group.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/Base.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DataLinkEvents.h"
#include "Event/GameEvent.h"
#include "MISSION/MissionUnitRec.h"
#include "annex/AnnexFacility.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexSub.h"
#include "common/ClientDelta.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "gameui/Game2UI.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"

namespace {
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;
constexpr const char* kOutOfMemory = "Out of memory.  Quit now.";

// Without a session the data counts as current, so every version test passes.
bool FileAtLeast(const FormatVersion& v)
{
    const Session* s = CurrentSession();
    return !s || s->fileVersion >= v;
}

template <class Annex>
void FillFromAnnex(AssetRec& a, const Annex* rec)
{
    // A missing database record leaves the asset's threats and depth as they were.
    if (!rec) return;
    a.airThreat = rec->airThreat;
    a.surfaceThreat = rec->surfaceThreat;
    a.subThreat = rec->subThreat;
    // The depth is the deepest reach among the sensor types let through below, as a positive
    // number: a minimum altitude of -200 gives 200. Starting from 0 means that sensors with no
    // negative minimum altitude contribute nothing.
    std::int16_t depth = 0;
    for (const AnnexArcEntry& e : rec->sensors) {
        const AnnexSensor* s = FindAnnexSensor(e.id);
        if (!s) continue;
        const std::uint32_t k = s->sensorType;
        if (k != 4 && k != 5 && (k < 11 || k > 15)) continue;
        const auto d = static_cast<std::int16_t>(-static_cast<std::int32_t>(s->minAltitude));
        depth = std::max(depth, d);
    }
    a.sonarDepth = depth;
}

/// Moves a unit of the player's side into the group's mission.
void MoveIntoGroupMission(Unit& u, std::uint16_t missionId)
{
    if (!IsPlayerUnit(u)) return;
    if (Side* side = FindSide(u.sideId)) side->AssignUnitToMission(u.GetId(), missionId);
}
}  // namespace

// Advances the counter kept in the world, so all groups of one world draw from the same sequence.
// The result is eight bits wide and numbers come round again; without a world it is 1.
std::uint8_t NextGroupCounter()
{
    Arena* world = CurrentWorld();
    if (!world) return 1;
    return ++world->groupCounter;
}

Group::Group(char letter, std::uint32_t nameText) : Unit(0, letter)
{
    // Merely constructing a group uses up a number, also when the unit factory makes one to be
    // read from a file. ReadGroupPart later puts the world's counter back to the value in the
    // record.
    counter = NextGroupCounter();
    std::string text = ResourceLoader::Load(nameText);
    if (text.empty()) text = letter == 'A' ? "Air Group " : "Group ";
    char digits[4];
    // Only the last two digits go into the name, so counter 107 gives "07" and names can repeat.
    // The remainder also keeps the text within the four-byte buffer.
    std::snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(counter % 100));
    name = text + digits;
    BuildGroupPropulsion();
    ClearFlags(kFlagSenses | kFlagDetectable | kFlagMutual);
    SetGroupId(GetId());
    replan = 1;
}

Group::~Group()
{
    members.RemoveAll();
    airStations.list.RemoveAll();
    formation.stations.RemoveAll();
}

// Gives the group a single propulsion entry of its own, with speed 5 at setting 0 and 1000 at the
// others. These are starting values: AddMember and Read call RecomputeSettingSpeeds once there are
// members to go by.
void Group::BuildGroupPropulsion()
{
    auto p = std::make_unique<Propulsion>(engine::kGroup);
    for (int s = 0; s < Propulsion::kSettings; ++s) {
        PropulsionBand& b = p->Band(s, 0);
        b.maxAltitude.SetRaw(0.0);
        b.minAltitude.SetRaw(0.0);
        b.bandSpeed.SetRaw(1000);
    }
    p->Band(0, 0).bandSpeed.SetRaw(5);
    p->SetId(propulsion.NextFreeId());
    if (!propulsion.Insert(std::move(p))) RaiseFatalError(kOutOfMemory);
}

// Reads the first propulsion entry only; a group without one, or a setting out of range, gives 0.
std::uint16_t Group::SettingSpeed(int setting) const
{
    const Propulsion* p = propulsion.First();
    if (!p || setting < 0 || setting >= Propulsion::kSettings) return 0;
    return p->Band(setting, 0).bandSpeed;
}

Group::MemberWalk Group::MemberUnits() const
{
    // The result is also the mark that this group is being walked, which WalkableMember tests
    // through m_walks. Keep it alive while calling into the members, as a range-for over
    // MemberUnits() does. Ids that no longer resolve to a unit are left out, so it can be shorter
    // than the member list.
    MemberWalk out(*this);
    out.reserve(members.Count());
    for (const AssetRec* a = members.First(); a; a = IDListOf<AssetRec>::Next(a))
        if (Unit* u = WalkableMember(a->GetId())) out.push_back(u);
    return out;
}

Unit* Group::WalkableMember(std::uint16_t unitId) const
{
    Unit* u = FindUnit(unitId);
    if (!u) return nullptr;
    // Only a group being walked can close a cycle back here; the full search is left for that case.
    const auto* g = dynamic_cast<const Group*>(u);
    // If A holds B and B holds A, a query on A asks B, and B then skips A because A is being
    // walked and holds B. That ends the recursion. A group being walked that does not hold this
    // one is still returned.
    return g && g->m_walks > 0 && g->Holds(GetId()) ? nullptr : u;
}

// True for the group itself and for any id found at any depth below it. Direct member ids are
// compared before they are looked up, so an id without a unit still counts.
bool Group::Holds(std::uint16_t groupId) const
{
    // Iterative, each group once: deep chains and cycles both end.
    std::vector<const Group*> open{this};
    std::unordered_set<const Group*> seen{this};
    while (!open.empty()) {
        const Group* g = open.back();
        open.pop_back();
        if (g->GetId() == groupId) return true;
        for (const AssetRec* a = g->members.First(); a; a = IDListOf<AssetRec>::Next(a)) {
            if (a->GetId() == groupId) return true;
            const auto* inner = dynamic_cast<const Group*>(FindUnit(a->GetId()));
            if (inner && seen.insert(inner).second) open.push_back(inner);
        }
    }
    return false;
}

// ---- membership ----

void Group::FillAsset(AssetRec& a, Unit& u)
{
    // Only ships and facilities get a weapon count here. Letters not listed, nested groups among
    // them, keep the asset's initial values.
    switch (u.TypeLetter()) {
    case 'S':
        a.weaponCount = u.CountWeapons(8);
        FillFromAnnex(a, FindAnnexShip(u.databaseId));
        break;
    case 'F':
        a.weaponCount = u.CountWeapons(8);
        FillFromAnnex(a, FindAnnexFacility(u.databaseId));
        break;
    case 'P': FillFromAnnex(a, FindAnnexPlane(u.databaseId)); break;
    case 'U': FillFromAnnex(a, FindAnnexSub(u.databaseId)); break;
    default: break;
    }
}

// Refuses silently when the unit is missing, on another side, already a member, on a different
// network from the group, or a group that contains this one. Callers that need to know must check
// the member list afterwards. The template may be null and is handed on to the formation.
void Group::AddMember(std::uint16_t unitId, const StationRecord* templ)
{
    if (unitId == GetId()) return;
    Unit* u = FindUnit(unitId);
    if (!u || u->sideId != sideId) return;
    if (const auto* g = dynamic_cast<const Group*>(u); g && g->Holds(GetId())) return;  // no cycles
    // A group without a guide takes the newcomer as guide and adopts its network, so the first
    // member cannot fail the network test that later ones must pass.
    if (guide == 0) {
        networkId = u->networkId.Get();
        guide = unitId;
        if (Network* n = FindNetwork(networkId)) n->AddMember(GetId());
    } else if (u->networkId != networkId) {
        return;
    }
    if (members.Find(unitId)) return;
    // The unit leaves its old group before it enters this one, so that it is never listed in two
    // groups at once.
    if (u->groupId != 0 && u->groupId != GetId()) DetachUnitFromGroup(unitId, u->groupId);
    // A group carries its own id as its group id. This renews it if the id has changed since it
    // was last set.
    if (groupId != GetId()) SetGroupId(GetId());

    auto asset = std::make_unique<AssetRec>(unitId);
    AssetRec* a = members.Insert(std::move(asset));
    if (!a) RaiseFatalError(kOutOfMemory);
    u->ClearPath();
    FillAsset(*a, *u);
    formation.Add(unitId, templ, u->TypeLetter());
    u->SetGroupId(GetId());
    if (u->TypeLetter() == 'S' || u->TypeLetter() == 'U') replan = 1;
    else if (u->TypeLetter() == 'P') u->navigationFlags = 0;
    const std::uint16_t mission = UnitMissionId(*this);
    // A group in no mission (0) takes nobody out of theirs.
    if (mission != 0 && UnitMissionId(*u) != mission) MoveIntoGroupMission(*u, mission);
    // Wherever its record is, it names the group: the mission then leaves the member to the group.
    SetMissionUnitGroup(unitId, GetId());

    RecomputeSettingSpeeds();
    // The reduction is added back to get the speed before it was reduced. Setting speed one below
    // the request keeps the two from being equal when SetSpeed runs: with speed 12 and reduction
    // 3, speed becomes 14 and 15 is requested.
    const std::uint16_t t = static_cast<std::uint16_t>(speed + speedReduction);
    speed = static_cast<std::uint16_t>(t - 1);
    SetSpeed(t, altitude, true);
    UpdateFormation(false);
}

// Works for ids whose unit no longer exists: the asset and the formation station still go, and
// only the steps that need the unit are skipped. It can call itself for aircraft based on the
// departing unit, and it schedules the group's deletion when nobody is left.
void Group::RemoveMember(std::uint16_t unitId)
{
    Unit* u = FindUnit(unitId);
    if (u) {
        const char letter = u->TypeLetter();
        if (letter == 'S' || letter == 'U') replan = 1;
        if (letter == 'P') {
            for (StationRecord* s = airStations.list.First(); s; s = IDListOf<StationRecord>::Next(s)) {
                if (s->state != StationRecord::kFlying || s->GetId() != unitId) continue;
                // The station goes back to waiting for an aircraft of the same class and loadout.
                airStations.list.Remove(s);
                s->state = StationRecord::kUnassigned;
                s->SetId(u->databaseId);
                airStations.list.Insert(s);
                break;
            }
        }
    }
    if (AssetRec* a = members.Find(unitId)) {
        members.Erase(a);
        formation.Remove(unitId);
    }
    if (u) {
        u->SetGroupId(0);
        const std::uint16_t mission = UnitMissionId(*this);
        if (UnitMissionId(*u) != mission) MoveIntoGroupMission(*u, mission);
        SetMissionUnitGroup(unitId, 0);
    }

    // Aircraft that belong to the departing unit go home with it.
    std::vector<std::uint16_t> homeward;
    // The ids are collected first because each RemoveMember below alters the member list being
    // walked. The aircraft leave the group before their landing at the departing unit is
    // scheduled.
    for (Unit* m : MemberUnits())
        if (m->TypeLetter() == 'P' && m->GetHomeUnitId() == unitId) homeward.push_back(m->GetId());
    for (std::uint16_t id : homeward) {
        RemoveMember(id);
        ScheduleLandAircraft(id, unitId);
    }

    // The first remaining member takes over as guide. If it is on another network, the group
    // leaves its own and follows, which keeps the rule that the group shares its guide's network.
    if (guide == unitId || members.Count() == 0) {
        const AssetRec* first = members.First();
        if (!first) {
            guide = 0;
            ScheduleDeletion(0);
            return;
        }
        guide = first->GetId();
        if (Unit* g = FindUnit(guide); g && g->networkId != networkId) {
            LeaveNetwork();
            networkId = g->networkId.Get();
            if (Network* n = FindNetwork(networkId)) n->AddMember(GetId());
        }
    }
    // Speeds are renewed only while a replan is pending, which losing a ship or submarine sets
    // above. AddMember, in contrast, renews them every time.
    if (replan) {
        RecomputeSettingSpeeds();
        SetSpeed(static_cast<std::uint16_t>(speed + speedReduction), altitude, true);
    }
}

// Brings the group back onto its guide's network and then books the next check. A guide with no
// network, or the same one, only has the group's own membership confirmed. A guide that is marked
// removed and is on another network is dropped from the group, while a live one is followed to its
// network.
void Group::ScheduleNetworkCheck()
{
    if (Unit* g = guide ? FindUnit(guide) : nullptr) {
        if (g->networkId == 0 || g->networkId == networkId) {
            if (Network* n = networkId != 0 ? FindNetwork(networkId) : nullptr; n && !n->IsMember(GetId()))
                n->AddMember(GetId());
        } else if (g->IsRemoved()) {
            RemoveMember(g->GetId());
        } else {
            LeaveNetwork();
            networkId = g->networkId.Get();
            if (Network* n = FindNetwork(networkId)) n->AddMember(GetId());
        }
    }
    // Any pending check goes first, so repeated calls leave one event, due 30 after the current
    // game time, instead of a growing number of them.
    RemoveUnitEvents(Code(EventType::GroupCheckNet), GetId());
    const Arena* world = CurrentWorld();
    ScheduleEvent(new GroupCheckNetEvent(GetId(), (world ? world->GameTime() : 0) + 30));
}

std::vector<std::uint16_t> Group::GroupMemberIds()
{
    std::vector<std::uint16_t> ids;
    ids.reserve(members.Count());
    for (const AssetRec* a = members.First(); a; a = IDListOf<AssetRec>::Next(a)) ids.push_back(a->GetId());
    return ids;
}

void Group::SetMemberStationKind(std::uint16_t unitId, std::uint16_t kind)
{
    if (formation.Find(unitId)) formation.ChangeKind(unitId, kind);
}

// Each member gets its own copy of the order with its id filled in, and the original stays as it
// was. Members whose station carries its own sensor order are passed over, as are groups that
// contain this one.
void Group::PassOrderToMembers(const GameEvent& order)
{
    for (const AssetRec* a = members.First(); a; a = IDListOf<AssetRec>::Next(a)) {
        if (const StationRecord* s = formation.Find(a->GetId()); s && s->carriesSensorOrder) continue;
        // An order handed round a membership cycle would come back for ever.
        if (const auto* g = dynamic_cast<const Group*>(FindUnit(a->GetId())); g && g->Holds(GetId())) continue;
        GameEvent* e = order.Clone();
        if (!e) return;
        e->SetUnitId(a->GetId());
        ScheduleEvent(e);
    }
}

// ---- aggregates ----

void Group::SensorsChanged()
{
    // Starting again from zero lets a range shrink when its best member has gone. The members'
    // stored ranges are used as they stand, so they must be up to date before this is called.
    surfaceDetectionRange = 0;
    airDetectionRange = 0;
    subsurfaceDetectionRange = 0;
    passiveSonarRange = 0;
    for (Unit* m : MemberUnits()) {
        surfaceDetectionRange = std::max(surfaceDetectionRange.Get(), m->surfaceDetectionRange.Get());
        airDetectionRange = std::max(airDetectionRange.Get(), m->airDetectionRange.Get());
        subsurfaceDetectionRange = std::max(subsurfaceDetectionRange.Get(), m->subsurfaceDetectionRange.Get());
        passiveSonarRange = std::max(passiveSonarRange.Get(), m->passiveSonarRange.Get());
    }
}

std::uint16_t Group::CountWeapons(std::uint32_t type) const
{
    // Only ship members are counted. The sum is kept in 32 bits and cut to 65535 at the end, so a
    // large group cannot wrap round to a small number.
    std::uint32_t n = 0;
    for (Unit* m : MemberUnits())
        if (m->TypeLetter() == 'S') n += m->CountWeapons(type);
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(n, 0xFFFF));
}

std::uint8_t Group::GetEmissionState(std::uint16_t kind)
{
    std::uint8_t best = 0;
    for (Unit* m : MemberUnits()) {
        best = std::max(best, m->GetEmissionState(kind));
        if (best == 1) break;
    }
    return best;
}

std::uint32_t Group::GetDamageCapacity()
{
    std::uint32_t n = 0;
    for (Unit* m : MemberUnits()) n += m->GetDamageCapacity();
    return n;
}

bool Group::CanReach(const LatLonPoint& t, std::uint16_t v, double x, bool notBingo)
{
    // Not read again, but needed: it marks this group as being walked while the guide answers.
    // Without it, a guide that is a group containing this one could send the question back without
    // end. A group with no guide cannot reach anything.
    const MemberWalk walk(*this);
    Unit* g = guide ? WalkableMember(guide) : nullptr;
    return g && g->CanReach(t, v, x, notBingo);
}

bool Group::CanReachWithFlags(const LatLonPoint& t, std::uint16_t v, double x)
{
    const MemberWalk walk(*this);
    Unit* g = guide ? WalkableMember(guide) : nullptr;
    return g && g->CanReachWithFlags(t, v, x);
}

bool Group::CanDetectTargetType(std::uint32_t type)
{
    for (Unit* m : MemberUnits())
        if (m->TypeLetter() == 'S' && m->CanDetectTargetType(type)) return true;
    return false;
}

std::int32_t Group::GetFuelForRange(std::int32_t range, int setting, double x)
{
    std::int32_t total = 0;
    for (Unit* m : MemberUnits()) {
        const std::int32_t f = m->GetFuelForRange(range, setting, x);
        // One member that answers -1 makes the whole answer -1, since a partial sum would look
        // like a valid amount. A group with no members gives 0.
        if (f == -1) return -1;
        total += f;
    }
    return total;
}

std::uint16_t Group::GetAircraftCapacity(std::uint32_t sizeClass, int flag)
{
    // The capacity is the best single member and not a sum, unlike the free space below: members
    // with 3 and 5 give a capacity of 5, but a free space of 8. Both pass over members that are
    // groups.
    std::uint16_t best = 0;
    for (Unit* m : MemberUnits())
        if (!m->GroupType()) best = std::max(best, m->GetAircraftCapacity(sizeClass, flag));
    return best;
}

std::uint16_t Group::GetFreeAircraftSpace(std::uint32_t planeFlags)
{
    std::uint32_t total = 0;
    for (Unit* m : MemberUnits())
        if (!m->GroupType()) total += m->GetFreeAircraftSpace(planeFlags);
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(total, 0xFFFF));
}

// ---- change records ----

namespace {
/// The air-station list's whole form, as a change record carries it.
std::string StationBytes(Station& stations)
{
    // Whole bytes are kept so that the state before a frame can be written out later, when the
    // list itself has already changed.
    ByteWriter w;
    stations.Write(w);
    return w.Data();
}

/// Recordings from this version carry a group's air stations before a frame beside those after it.
const FormatVersion kStationsBeforeAndAfter{1, 0, 23, 0};
}  // namespace

void Group::BindTracker(TrackSet mask)
{
    Unit::BindTracker(mask);
    m_mask = mask;
    m_tracker.Reset(kGroupMembers);
    // Clears bit 2 of the mask for the lists, axes, formation and air stations, so that channel
    // does not follow them. The single values bound below keep the full mask.
    const TrackSet most = mask & ~4u;
    AttachList(members, m_tracker, most, kMemberList);
    for (std::uint32_t i = 0; i < 3; ++i) axes[i].SetChangeTracking(&m_tracker, most, kAxis0 + i);
    formation.SetChangeTracking(&m_tracker, most, kFormation);
    AttachList(airStations.list, m_tracker, most, kAirStations);
    // Recording starts here: the stations as they are now are what a first backward playback returns to.
    previousAirStations = StationBytes(airStations);
    speedReduction.Bind(&m_tracker, mask, kSpeedReduction);
    guide.Bind(&m_tracker, mask, kGuide);
    relayoutTime.Bind(&m_tracker, mask, kRelayoutTime);
    replan.Bind(&m_tracker, mask, kReplan);
    counter.Bind(&m_tracker, mask, kCounter);
}

// Writes only the members marked as changed on the replay channel, in the order in which
// PlaybackChanges takes them back. A member added here needs the same place there.
void Group::RecordChanges(ByteWriter& w)
{
    Unit::RecordChanges(w);
    auto changed = [&](std::uint32_t m) { return m_tracker.IsMemberChanged(kReplay, m); };
    if (changed(kMemberList)) members.Record(w);
    for (std::uint32_t i = 0; i < 3; ++i)
        if (changed(kAxis0 + i)) axes[i].WriteChanges(w);
    if (changed(kFormation)) formation.WriteChanges(w);
    if (changed(kAirStations)) {
        // The state after the frame goes first, then the one before it. Keeping the new bytes
        // makes them the "before" half of the next record, so consecutive records join up.
        const std::string now = StationBytes(airStations);
        w.bytes(now);
        w.bytes(previousAirStations);
        previousAirStations = now;
    }
    if (changed(kSpeedReduction)) speedReduction.WriteChange(w);
    if (changed(kGuide)) guide.WriteChange(w);
    if (changed(kRelayoutTime)) relayoutTime.WriteChange(w);
    if (changed(kReplan)) replan.WriteChange(w);
    if (changed(kCounter)) counter.WriteChange(w);
    // Clears just the group's own range of members.
    m_tracker.Clear(kReplay, kMemberList, kGroupMembers - 1);
}

int Group::PlaybackChanges(ByteReader& r, bool forward)
{
    // k is the shift between this class's member numbers and those in the recording. With k = -1,
    // member 20 is looked up at 19, and a number that falls below zero counts as not received. The
    // final Clear must use the same shift.
    const int k = Unit::PlaybackChanges(r, forward);
    if (!r.ok()) return k;
    auto received = [&](std::uint32_t m) {
        const std::int64_t i = static_cast<std::int64_t>(m) + k;
        return i >= 0 && m_tracker.IsReceived(static_cast<std::uint32_t>(i));
    };
    if (received(kMemberList) && !members.Playback(r, forward)) return k;
    for (std::uint32_t i = 0; i < 3 && r.ok(); ++i)
        if (received(kAxis0 + i)) axes[i].PlaybackChanges(r, forward);
    if (!r.ok()) return k;
    if (received(kFormation) && !formation.PlaybackChanges(r, forward)) return k;
    if (received(kAirStations)) {
        if (ReplayStreamAtLeast(kStationsBeforeAndAfter)) {
            // After, then before: forward keeps the first, backward the second.
            Station other;
            // Both halves are read in either direction, because leaving one unread would put the
            // rest of the stream out of step. Older recordings carry a single list, which then
            // serves both directions.
            if (forward ? !airStations.Read(r) || !other.Read(r) : !other.Read(r) || !airStations.Read(r)) return k;
        } else if (!airStations.Read(r)) {
            return k;
        }
    }
    if (received(kSpeedReduction)) speedReduction.ReadChange(r, forward);
    if (received(kGuide)) guide.ReadChange(r, forward);
    if (received(kRelayoutTime)) relayoutTime.ReadChange(r, forward);
    if (received(kReplan)) replan.ReadChange(r, forward);
    if (received(kCounter)) {
        counter.ReadChange(r, forward);
        // The world's counter follows the playback, so a group created afterwards continues from
        // the number valid at that point.
        if (r.ok())
            if (Arena* world = CurrentWorld()) world->groupCounter = counter;
    }
    m_tracker.Clear(kReplay, kMemberList + k, kGroupMembers - 1 + k);
    return k;
}

// ---- per-client change write ----

template <class Io>
void ClientGroupMembers(Io& io, Group& g)
{
    // Reader and writer run through this one template, which keeps their field order identical.
    // Only the counter needs separate branches.
    io.List(Group::kMemberList, g.members);
    for (std::uint32_t i = 0; i < 3; ++i)
        io.Part(
            Group::kAxis0 + i, [&](ByteWriter& w, std::uint32_t mask) { g.axes[i].WriteClientChanges(w, mask); },
            [&](ByteReader& r) { g.axes[i].ReadClientChanges(r); });
    io.Part(
        Group::kFormation, [&](ByteWriter& w, std::uint32_t mask) { g.formation.WriteClientChanges(w, mask); },
        [&](ByteReader& r) { g.formation.ReadClientChanges(r); });
    io.WholeList(Group::kAirStations, g.airStations.list);
    io.Value(Group::kSpeedReduction, g.speedReduction);
    io.Value(Group::kGuide, g.guide);
    io.Value(Group::kRelayoutTime, g.relayoutTime);
    io.Value(Group::kReplan, g.replan);
    // The counter lives in the world (each hosted game has its own); the member only marks its change.
    if constexpr (std::is_same_v<Io, ClientDeltaReader>) {
        // Read into a local first, so that the group's and the world's counters change only if
        // this update really carries one.
        std::uint8_t counter = 0;
        io.Value(Group::kCounter, counter);
        if (io.Has(Group::kCounter)) {
            g.counter.Set(counter);
            if (Arena* world = CurrentWorld()) world->groupCounter = counter;
        }
    } else {
        const Arena* world = CurrentWorld();
        io.Value(Group::kCounter, world ? world->groupCounter : g.counter.Get());
    }
}

void Group::ReadClientChanges(ByteReader& r)
{
    Unit::ReadClientChanges(r);
    ClientDeltaReader io(r, m_tracker);
    ClientGroupMembers(io, *this);
}

void Group::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    Unit::WriteClientChanges(w, mask);
    ClientDeltaWriter io(w, m_tracker, mask);
    ClientGroupMembers(io, *this);
    // Clearing comes after the write, since the writer needs the change marks to know what to
    // send.
    io.Clear(kMemberList, kGroupMembers - 1);
}

// ---- records ----

void Group::Write(ByteWriter& w)
{
    // The letter comes before the record so that a reader can choose the class to create. Read
    // starts after it and expects it to be consumed already.
    w.u8(static_cast<std::uint8_t>(TypeLetter()));
    WriteUnit(w);
    WriteGroupPart(w);
}

void Group::WriteGroupPart(ByteWriter& w)
{
    members.Write(w);
    for (std::uint16_t i = 0; i < 3; ++i) {
        // Each axis is preceded by its index, and the 3 after the loop marks the end of the axes
        // for ReadGroupPart.
        w.u16(i);
        axes[i].Write(w);
    }
    w.u16(3);
    formation.Write(w);
    airStations.Write(w);
    w.i16(speedReduction);
    w.u16(guide);
    w.u32(relayoutTime);
    w.u8(replan);
    const Arena* world = CurrentWorld();
    // Saves the world's counter and not the number this group was given, so that numbering
    // continues correctly after loading. The group's own value is used only without a world.
    w.u8(world ? world->groupCounter : counter.Get());
}

bool Group::Read(ByteReader& r)
{
    // The constructor has already built an entry, which must go before the recorded ones are read,
    // or the group would have one too many.
    propulsion.RemoveAll();
    if (!ReadUnit(r)) return false;
    // An entry with id 0 is given a free id. It leaves the list while its id changes, as the list
    // is keyed by it. A record without any propulsion gets the default entry.
    if (Propulsion* zero = propulsion.Find(0)) {
        propulsion.Remove(zero);
        zero->SetId(propulsion.NextFreeId());
        propulsion.Insert(zero);
    } else if (propulsion.Count() == 0) {
        BuildGroupPropulsion();
    }
    if (!ReadGroupPart(r)) return false;
    RecomputeSettingSpeeds();
    return true;
}

// Reads what WriteGroupPart wrote. Lists, axes and formation are filled as they arrive, so after a
// failure the group may be partly changed and should not be used.
bool Group::ReadGroupPart(ByteReader& r)
{
    if (!members.Read(r)) return false;
    // Takes axes in any order until index 3 ends them; an axis that is absent keeps its present
    // value. A larger index means a damaged record, and stopping here avoids writing past the
    // three axes.
    for (;;) {
        const std::uint16_t index = r.u16();
        if (!r.ok()) return false;
        if (index == 3) break;
        if (index > 3) {
            r.Fail("group " + std::to_string(GetId()) + ": damaged record, axis index " + std::to_string(index));
            return false;
        }
        if (!axes[index].Read(r)) return false;
    }
    if (!formation.Read(r)) return false;
    // Older files carry the list too when the scenario header names the scenario.
    const bool stations = FileAtLeast(FormatVersion(2, 1, 0, 0)) || !GetSessionScenarioHeader().Name().empty();
    if (stations && !airStations.Read(r)) return false;
    const std::int16_t reduction = r.i16();
    const std::uint16_t g = r.u16();
    const std::uint32_t relayout = r.u32();
    const std::uint8_t rp = r.u8();
    const std::uint8_t c = r.u8();
    // The closing values are stored only when all of them were read, so a truncated record cannot
    // leave zeros in them or in the world's counter.
    if (!r.ok()) return false;
    speedReduction.SetRaw(reduction);
    guide.SetRaw(g);
    relayoutTime.SetRaw(relayout);
    replan.SetRaw(rp);
    counter.SetRaw(c);
    if (Arena* world = CurrentWorld()) world->groupCounter = c;
    SetGroupId(GetId());
    return true;
}


// Returns the id of a group that lies on a cycle, or 0 if there is none. For A holding B, B
// holding C and C holding B, it gives B.
std::uint16_t FindMembershipCycle(Unit* first)
{
    // Depth first over member groups, without recursion: a chain thousands deep is fine.
    enum : std::uint8_t { kOpen = 1, kDone = 2 };
    std::unordered_map<const Group*, std::uint8_t> state;
    struct Frame {
        const Group* group;
        const AssetRec* next;
    };
    std::vector<Frame> stack;
    for (Unit* u = first; u; u = IDListOf<Unit>::Next(u)) {
        const auto* root = dynamic_cast<const Group*>(u);
        // Groups already finished from an earlier root are not walked again, so the whole search
        // visits each group once.
        if (!root || state.count(root)) continue;
        state[root] = kOpen;
        stack.push_back({root, root->members.First()});
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (!f.next) {
                state[f.group] = kDone;
                stack.pop_back();
                continue;
            }
            const std::uint16_t id = f.next->GetId();
            // Advance before anything is pushed: push_back may move the stack's storage, and f
            // would then refer to freed memory.
            f.next = IDListOf<AssetRec>::Next(f.next);
            const auto* inner = dynamic_cast<const Group*>(FindUnit(id));
            if (!inner) continue;
            const auto it = state.find(inner);
            if (it == state.end()) {
                state[inner] = kOpen;
                stack.push_back({inner, inner->members.First()});
            } else if (it->second == kOpen) {
                // Open means the group is on the path being followed, so reaching it again closes
                // a cycle. A finished group reached a second time is merely shared by two groups
                // and is no cycle.
                return inner->GetId();
            }
        }
    }
    return 0;
}

namespace {
// Groups join the unit factory with the rest of the unit model.
const bool kRegistered = [] {
    // Runs during static initialisation, before main, and the returned bool exists only to trigger
    // it. Each function makes a default object, which its Read then fills.
    RegisterUnitClass('G', [] { return std::make_unique<Group>('G'); });
    RegisterUnitClass('A', [] { return std::make_unique<AirGroup>(); });
    RegisterUnitClass('F', [] { return std::make_unique<Facility>(); });
    RegisterUnitClass('B', [] { return std::make_unique<Base>(); });
    return true;
}();
}  // namespace

// Settles disagreements between the member list and the group id that each unit carries. The
// unit's own id decides: a unit naming no group is dropped here, and one naming another group is
// moved to it. Ids without a unit stay in the list.
void Group::VerifyMembers()
{
    // Works on a copy of the ids because the calls below add and remove members.
    std::vector<std::uint16_t> ids;
    for (AssetRec* a = members.First(); a; a = IDListOfFileMgr<AssetRec>::Next(a)) ids.push_back(a->GetId());
    for (std::uint16_t id : ids) {
        Unit* u = FindUnit(id);
        if (!u) continue;
        const std::uint16_t named = u->groupId;
        if (named == GetId()) continue;
        if (named == 0) {
            RemoveMember(id);
            continue;
        }
        if (Group* other = dynamic_cast<Group*>(FindUnit(named))) {
            // Leaving here first resets the unit's group id to 0, so the other group's AddMember
            // has no old membership to undo. Its usual tests still apply, and a unit it refuses
            // ends up in neither group.
            RemoveMember(id);
            other->AddMember(id, nullptr);
        } else if (FindUnit(named) && !IsMember(named)) {
            AddMember(named, nullptr);
        }
    }
    RecomputeSettingSpeeds();
}
