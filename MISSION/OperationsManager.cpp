/*
 * Runs one side's missions: it holds them in a list, knows which unit is current, moves unit
 * records between missions and steps the missions one per call. Each unit is meant to have a
 * single record, owned by the mission it is in, so a move takes the record out of one mission and
 * hands it to another, with NoMission as the fallback. CollectNetworksStep and MissionPassStep
 * share m_cursor, where 0 means starting at the first mission, so one pass should be finished
 * before the other begins. The two standing missions must exist before rules are applied or units
 * are placed.
 */
#include "MISSION/OperationsManager.h"
#include "MISSION/MissionBuild.h"

#include <set>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "common/ClearUnitPathState.h"
#include "common/PropertySet.h"
#include "common/PropertySetManager.h"
#include "common/StringRegistry.h"
#include "common/ResourceLoader.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "common/ClientDelta.h"

namespace {
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;

/// Puts a value copy of each property into `to` (items are shared objects, so sharing them would let
/// an edit of one set change the other). With `flatten` the source's ancestors give what it lacks;
/// with `overwrite` same-named properties of `to` take the new values.
void CopyValues(PropertySet& from, PropertySet& to, bool flatten, bool overwrite)
{
    // Guards against a parent chain that loops back on itself.
    std::set<const PropertySet*> seen;
    // Remembers ids already met, so the nearest set wins: with A=1 in the source and A=2, B=3 in
    // its parent, a flattened copy gets A=1 and B=3.
    std::set<std::uint32_t> done;
    for (PropertySet* s = &from; s && seen.insert(s).second; s = flatten ? s->GetParent().Get() : nullptr)
        for (const auto& [id, item] : s->Items()) {
            if (!item || !done.insert(id).second) continue;
            if (!overwrite && to.Items().count(id)) continue;
            // The getters are tried in turn until one accepts the item's type. An item without a
            // readable value is still declared, so the copy has the same property ids.
            std::int32_t i = 0;
            double d = 0;
            std::string t;
            SmartPointer<PropertySet> p;
            if (item->GetInteger(i)) to.SetInteger(id, i);
            else if (item->GetReal(d)) to.SetReal(id, d);
            else if (item->GetString(t)) to.SetString(id, t);
            else if (item->GetPropertySet(p)) to.SetPropertySet(id, p);
            else to.DeclareProperty(id);
        }
}

SmartPointer<PropertySet> OwnCopy(PropertySet& set)
{
    // Through the stream form, so the copy saves byte for byte as the shared set did.
    ByteWriter w;
    set.WriteBinary(w);
    auto copy = AdoptSmart<PropertySet>(new PropertySet);
    ByteReader r(w.Data());
    copy->ReadBinary(r);
    // The parent is linked, not copied, so the new set inherits from the same parent object as the
    // shared one.
    copy->SetParent(set.GetParent());
    return copy;
}

std::string TextOr(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}
}  // namespace

// Numbering of new missions starts at 3; the standing missions get their fixed ids in
// AddStandingMissions.
OperationsManager::OperationsManager(Side* side) : m_side(side), m_missions(side), m_nextId(3)
{
    // Comes before the rules, because SetRulesOfEngagement writes them into the parameter sets of
    // these two missions.
    AddStandingMissions();
    // A side already taken by a human keeps the rules it was given.
    SmartPointer<PropertySet> rules;
    if (m_side && m_side->playerFlag != 0 && m_side->humanPlayable != 0 && LoadRulesOfEngagement(rules))
        SetRulesOfEngagement(rules);
}

bool OperationsManager::LoadRulesOfEngagement(SmartPointer<PropertySet>& set)
{
    return GetPropertySet("RulesOfEngagement", set) && set;
}

void OperationsManager::SetRulesOfEngagement(const SmartPointer<PropertySet>& set)
{
    // A null set changes nothing: the rules held so far stay, and neither the file nor the
    // missions are touched.
    if (!set) return;
    // The rules are this side's own set: one registered by name would be every side's, in every game
    // the process hosts. A later set merges into it, as it did into the registered one.
    if (!m_rules) {
        m_rules = AdoptSmart<PropertySet>(new PropertySet);
        m_rules->SetName("RulesOfEngagement");
    }
    // Merging overwrites same-named rules and keeps those the new set lacks. Passing in the side's
    // own set skips the merge, since a set must not be changed while it is being walked, but still
    // saves it and passes it on to the missions.
    if (set.Get() != m_rules.Get()) CopyValues(*set, *m_rules, false, true);
    // The file keeps the player's rules for later games; a server must not let one player's rules
    // reach the games it loads for others.
    if (!GetBaseDirectory().empty() && missions::GetBuild() != missions::Build::Server) SavePropertySet(m_rules);
    for (const std::uint16_t id : {kNoMission, kPlotted}) {
        MissionRec* mission = m_missions.Find(id);
        if (!mission || !mission->parameters) continue;
        SmartPointer<PropertySet> registered;
        if (!GetPropertySet(mission->parameters->GetName(), registered) || !registered) continue;
        // The registered set is every side's: the mission takes its side's own copy of it.
        if (mission->parameters.Get() == registered.Get()) mission->parameters = OwnCopy(*registered);
        // On a later call the mission already holds its own copy, so the rules are merged into
        // that one without copying again.
        CopyValues(*m_rules, *mission->parameters, false, true);
    }
}

std::size_t OperationsManager::CopyParameterSetsForSide()
{
    const std::string sideName = m_side ? m_side->name : std::string();
    // Old set name -> its copy; each distinct set is copied once.
    std::map<std::string, SmartPointer<PropertySet>> copies;
    // Missions that used the same set end up sharing one copy. The first of them met in the list
    // creates it, so that mission decides what the copy starts from.
    for (MissionRec* m = m_missions.First(); m; m = MissionRecList::Next(m)) {
        if (!m->parameters) continue;
        const std::string oldName = m->parameters->GetName();
        SmartPointer<PropertySet> old;
        if (oldName.empty() || !GetPropertySet(oldName, old) || !old) continue;
        auto it = copies.find(oldName);
        if (it == copies.end()) {
            auto copy = AdoptSmart<PropertySet>(new PropertySet);
            // With a side named Blue, a set called Patrol becomes Blue_Patrol, which keeps the
            // sides' copies apart in the registry.
            copy->SetName(sideName + "_" + oldName);
            // NoMission and Plotted hold the side's own copy, with its rules: the copy starts from that.
            const bool ownRules = m_rules && (m->Id() == kNoMission || m->Id() == kPlotted);
            // Flattened, because the copy is given no parent and would otherwise lose what the old
            // set inherited.
            CopyValues(ownRules ? *m->parameters : *old, *copy, true, false);
            RegisterPropertySet(copy);
            SmartPointer<PropertySet> registered;
            // When the copy cannot be found again after registering, the mission keeps its old
            // set, and the next mission using that set tries anew.
            if (!GetPropertySet(copy->GetName(), registered) || !registered) continue;
            it = copies.emplace(oldName, registered).first;
        }
        m->UseParameterSet(GetId(it->second->GetName()));
    }
    // Counts the distinct sets copied, not the missions changed: three missions on one set give 1.
    return copies.size();
}

// Just the current unit id is taken over. The source's missions and their unit records stay with
// the source, and this manager starts with fresh standing missions.
OperationsManager::OperationsManager(const OperationsManager& source, Side* side)
    : m_side(side), m_missions(side), m_currentUnit(source.m_currentUnit.Get()), m_nextId(3)
{
    AddStandingMissions();
}

void OperationsManager::SetSide(Side* side)
{
    // The list keeps the side as well, so both must change together.
    m_side = side;
    m_missions.SetSide(side);
}

void OperationsManager::AddStandingMissions()
{
    // Each mission gets its id before Insert, as the list finds missions by id. Ownership passes
    // to the list.
    auto none = std::make_unique<NoMissionRec>(TextOr(kNoMissionNameText, "No Mission").c_str(), m_side);
    none->SetId(kNoMission);
    m_missions.Insert(std::move(none));
    auto plotted = std::make_unique<PlottedMissionRec>(TextOr(kPlottedNameText, "Plotted").c_str(), m_side);
    plotted->SetId(kPlotted);
    m_missions.Insert(std::move(plotted));
}

MissionRec* OperationsManager::GetMissionOfUnit(std::uint16_t unitId)
{
    // The index remembers where the unit was last found; a stale entry is found out and walked again.
    if (const auto it = m_unitIndex.find(unitId); it != m_unitIndex.end())
        if (MissionRec* m = m_missions.Find(it->second); m && m->units.Find(unitId)) return m;
    // Reached when the index has no entry or a wrong one. Moves never update the index, so its
    // entries are hints and must be checked before use.
    for (MissionRec* m = m_missions.First(); m; m = MissionRecList::Next(m))
        if (m->units.Find(unitId)) {
            m_unitIndex[unitId] = m->Id();
            return m;
        }
    m_unitIndex.erase(unitId);
    return nullptr;
}

std::uint16_t OperationsManager::MissionOf(std::uint16_t unitId) const
{
    // The cast is needed because the lookup may correct the index. The result 0 stands for no
    // mission.
    const MissionRec* m = const_cast<OperationsManager*>(this)->GetMissionOfUnit(unitId);
    return m ? m->Id() : 0;
}

std::uint16_t OperationsManager::RegisterMission(std::unique_ptr<MissionRec> mission)
{
    // A rejected mission is destroyed here, since its ownership came in with the argument.
    if (!mission || !mission->IsValid()) return 0;
    return InsertNewMission(std::move(mission));
}

std::uint16_t OperationsManager::InsertNewMission(std::unique_ptr<MissionRec> mission)
{
    if (!mission) return 0;
    // The first mission added to a new manager gets 3 and leaves m_nextId at 4. Unlike
    // RegisterMission, this does not ask whether the mission is valid.
    const std::uint16_t id = m_nextId;
    mission->SetId(id);
    mission->side = m_side;
    m_missions.Insert(std::move(mission));
    m_nextId = static_cast<std::uint16_t>(id + 1);
    return id;
}

void OperationsManager::HandleManeuver(std::uint16_t unitId, bool pathFailed)
{
    MissionRec* mission = GetMissionOfUnit(unitId);
    if (!mission) return;
    // Find cannot give null here, because GetMissionOfUnit answers with a mission only after
    // finding the unit in it.
    if (pathFailed) mission->PathRequestFailed(*mission->units.Find(unitId));
    else mission->StepUnit(unitId);
}

void OperationsManager::PlaceRecord(std::unique_ptr<MissionUnitRec> rec, std::uint16_t missionId)
{
    // An unknown mission id sends the record to NoMission. The record is attached with AttachUnit,
    // not AddUnit, whichever mission it lands in.
    MissionRec* to = FindMission(missionId);
    if (!to) to = FindMission(kNoMission);
    if (!to) return;  // a registry read without its standing missions
    to->AttachUnit(std::move(rec));
}

namespace {
/// The member's task ends (unless it has none), the unit stops and its pending orders go.
void StopMember(MissionUnitRec& rec, Unit* unit)
{
    // A record at task 13 keeps that task; otherwise the task goes to 0 with no target and no
    // data.
    if (rec.task != MissionUnitRec::kTaskNone) rec.SetTask(MissionUnitRec::kTaskJoin, 0, 0);
    rec.CancelPendingOrders();
    if (unit) unit->ClearPath();
    // Works by id, so the path state is cleared even when the unit itself can no longer be found.
    ClearUnitPathState(rec.UnitId());
    // Repeated after the path calls, so that none of the cancelled kinds of order is left queued,
    // whatever those calls do.
    rec.CancelPendingOrders();
}
constexpr std::uint32_t kReleaseBit = 0x80000000;
}  // namespace

// Takes the record out of one mission and gives it to another. With reset the unit is also stopped
// and flagged for release, but just when it ends in NoMission or stays where it is; a move to
// another existing mission ignores reset.
void OperationsManager::MoveUnit(std::uint16_t fromMissionId, std::uint16_t unitId, std::uint16_t toMissionId, bool reset)
{
    MissionRec* from = FindMission(fromMissionId);
    if (!from) return;
    // A client only mirrors the move (its mission edits among them); stopping and releasing the unit
    // are its server's.
    if (!missions::RunsMissions()) reset = false;
    Unit* unit = FindUnit(unitId);
    if (fromMissionId == toMissionId) {
        // Staying in the same mission without reset is nothing to do, and neither is a unit that
        // has no record there.
        MissionUnitRec* rec = reset ? from->units.Find(unitId) : nullptr;
        if (!rec) return;
        StopMember(*rec, unit);
        if (unit) unit->SetFlags(kReleaseBit);
        return;
    }
    // The record now belongs to this function until one of the branches below hands it on.
    auto rec = from->RemoveUnit(unitId);
    if (!rec) return;
    MissionRec* to = FindMission(toMissionId);
    if (to && to->Id() != kNoMission) {
        // Plotted takes the record through AttachUnit, every other mission in this branch through
        // AddUnit. The same split is made in SetUnitMission and MoveGroupMembers.
        if (to->Id() == kPlotted) to->AttachUnit(std::move(rec));
        else to->AddUnit(std::move(rec));
        return;
    }
    // Reached for NoMission itself and also for a destination id that does not exist.
    MissionRec* none = FindMission(kNoMission);
    if (!none) return;
    if (reset) {
        // The stop comes before the record is handed over, because rec is empty after the move.
        StopMember(*rec, unit);
        none->AttachUnit(std::move(rec));
        if (unit) unit->SetFlags(kReleaseBit);
    } else {
        none->AddUnit(std::move(rec));
    }
}

void OperationsManager::MoveUnitFromCurrent(std::uint16_t unitId, std::uint16_t toMissionId, bool reset)
{
    const MissionRec* m = GetMissionOfUnit(unitId);
    if (!m) return;
    MoveUnit(m->Id(), unitId, toMissionId, reset);
}

std::uint16_t OperationsManager::SetUnitMission(std::uint16_t unitId, std::uint16_t fromMissionId, std::uint16_t toMissionId)
{
    MissionRec* from = FindMission(fromMissionId);
    MissionRec* to = FindMission(toMissionId);
    // An unknown destination becomes NoMission, and the returned id is that of the resolved
    // destination.
    if (!to) to = FindMission(kNoMission);
    if (!to) return 0;
    if (!from || !from->units.Find(unitId)) {
        // The unit is not in the mission named as its source, so it is not moved. If it has no
        // record at all, it gets a new one in NoMission.
        if (!GetMissionOfUnit(unitId))
            if (MissionRec* none = FindMission(kNoMission)) none->AddUnit(std::make_unique<MissionUnitRec>(unitId));
        return to->Id();
    }
    if (from == to) return to->Id();
    auto rec = from->RemoveUnit(unitId);
    if (to->Id() == kPlotted) to->AttachUnit(std::move(rec));
    else to->AddUnit(std::move(rec));
    // The unit's own record is already in place when the mission it left is asked to move the
    // group after it.
    from->MoveGroupToMission(unitId, *to);
    return to->Id();
}

void OperationsManager::SetUnitMissionFromCurrent(std::uint16_t unitId, std::uint16_t toMissionId)
{
    const MissionRec* m = GetMissionOfUnit(unitId);
    // A unit without a mission is passed on with source 0, which leads SetUnitMission to give it a
    // record in NoMission.
    SetUnitMission(unitId, m ? m->Id() : 0, toMissionId);
}

void OperationsManager::MoveGroupMembers(Unit& group, std::uint16_t toMissionId)
{
    for (const std::uint16_t id : group.GroupMemberIds()) {
        MissionRec* current = GetMissionOfUnit(id);
        if (!current) {
            // AssignUnitToMission calls back into this method when the member is itself a group,
            // so nested groups are followed down.
            AssignUnitToMission(id, toMissionId);
            continue;
        }
        // Members already there keep their record untouched.
        if (current->Id() == toMissionId) continue;
        auto rec = current->RemoveUnit(id);
        MissionRec* to = FindMission(toMissionId);
        if (!to) to = FindMission(kNoMission);
        if (!to) continue;
        if (to->Id() == kPlotted) to->AttachUnit(std::move(rec));
        else to->AddUnit(std::move(rec));
    }
}

void OperationsManager::MoveToPlotted(std::uint16_t unitId)
{
    MissionRec* none = FindMission(kNoMission);
    const Unit* unit = FindUnit(unitId);
    // Units already on another mission are left alone; this works from NoMission only.
    if (!none || !unit || !none->units.Find(unitId)) return;
    // A unit whose groupId is its own id is the group itself and takes its group along. One with
    // groupId 0 moves alone, and a unit with any other groupId stays, since it belongs to a group.
    if (unit->groupId == unitId) SetUnitMission(unitId, kNoMission, kPlotted);
    else if (unit->groupId == 0) MoveUnit(kNoMission, unitId, kPlotted, true);
}

std::uint16_t OperationsManager::ReturnUnitToNoMission(std::uint16_t missionId, std::uint16_t unitId)
{
    // Ids 0 and NoMission come straight back. Otherwise the result is NoMission after a move and 0
    // when a mission or the record was not found.
    if (missionId == 0 || missionId == kNoMission) return missionId;
    MissionRec* from = FindMission(missionId);
    MissionRec* none = FindMission(kNoMission);
    if (!from || !none) return 0;
    auto rec = from->RemoveUnit(unitId);
    if (!rec) return 0;
    none->AddUnit(std::move(rec));
    return kNoMission;
}

void OperationsManager::AssignUnit(std::uint16_t unitId, std::uint16_t missionId)
{
    // An existing record is moved with its task and data, not replaced. Unlike
    // AssignUnitToMission, this does not bring group members along.
    if (const MissionRec* m = GetMissionOfUnit(unitId)) {
        if (m->Id() != missionId) PlaceRecord(FindMission(m->Id())->RemoveUnit(unitId), missionId);
        return;
    }
    auto rec = std::make_unique<MissionUnitRec>(unitId);
    // A group's own record is marked as joining a mission marks it: the mission steps it as the group,
    // and the mission windows list it with its members following.
    if (const Unit* u = FindUnit(unitId)) {
        const char letter = u->TypeLetter();
        rec->isGroup = letter == 'A' || letter == 'B' || letter == 'G' || letter == 'g';
    }
    PlaceRecord(std::move(rec), missionId);
}

bool OperationsManager::AssignUnitToMission(std::uint16_t unitId, std::uint16_t missionId)
{
    Unit* u = FindUnit(unitId);
    MissionRec* mission = FindMission(missionId);
    if (!u || u->TypeLetter() == 'W' || !mission) return false;
    // A unit already on a mission moves with the group rules instead of gaining a second record.
    if (GetMissionOfUnit(unitId)) MoveUnitFromCurrent(unitId, missionId, false);
    else mission->AddNewUnit(unitId);
    // Done after the unit has its record, because SetCurrentUnit refuses a unit that is in no
    // mission.
    if (m_currentUnit == 0) {
        Side* own = FindSide(u->sideId);
        if (own) own->operations.SetCurrentUnit(unitId);
    }
    const char letter = u->TypeLetter();
    // The group's record is placed first and its members follow.
    if (letter == 'A' || letter == 'B' || letter == 'G' || letter == 'g') MoveGroupMembers(*u, missionId);
    return true;
}

bool OperationsManager::RemoveUnitFromMissions(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    if (!u || u->TypeLetter() == 'W') return false;
    MissionRec* from = GetMissionOfUnit(unitId);
    if (!from) return false;
    // Erasing destroys the record, so nothing may use it from here on.
    from->units.Erase(from->units.Find(unitId));
    m_unitIndex.erase(unitId);
    from->RefreshTargets(nullptr);
    // The record must be gone by now: SetCurrentUnit(0) chooses among mission members and could
    // otherwise pick the same unit again.
    if (m_currentUnit == unitId) {
        SetCurrentUnit(0);
    }
    return true;
}

std::uint16_t OperationsManager::GetUnitTaskTarget(std::uint16_t unitId)
{
    MissionRec* m = GetMissionOfUnit(unitId);
    const MissionUnitRec* rec = m ? m->units.Find(unitId) : nullptr;
    // The value 0 covers both a unit without a record and a record without a target.
    return rec ? rec->taskTarget.Get() : 0;
}

std::uint16_t OperationsManager::FindDefaultCurrentUnit()
{
    // Plotted is asked first, then the missions from NoMission onwards, and at last any mission's
    // first member is taken.
    if (MissionRec* plotted = FindMission(kPlotted))
        if (const std::uint16_t id = plotted->PickDefaultUnit(m_currentUnit)) return id;
    for (MissionRec* m = FindMission(kNoMission); m; m = MissionRecList::Next(m))
        if (const std::uint16_t id = m->PickDefaultUnit(0)) return id;
    return GetFirstMissionUnit();
}

std::uint16_t OperationsManager::SetCurrentUnit(std::uint16_t unitId)
{
    // Id 0 means choose one. The unit made current can differ from the one asked for, as a group
    // member gives way to its leader.
    const bool choose = unitId == 0;
    if (choose) {
        unitId = FindDefaultCurrentUnit();
        // The last resort, the first member of a mission, is never one that is leaving the world.
        const Unit* found = FindUnit(unitId);
        if (found && found->IsRemoved()) {
            unitId = 0;
            for (const MissionRec* m = m_missions.First(); m && unitId == 0; m = MissionRecList::Next(m))
                for (const MissionUnitRec* rec = m->units.First(); rec && unitId == 0; rec = MissionUnitRecList::Next(rec))
                    if (const Unit* v = FindUnit(rec->UnitId()); v && !v->IsRemoved()) unitId = v->GetId();
        }
    }
    // A unit needs a mission record to become current. When a unit asked for by id is refused, the
    // result is 0 and the current unit stays as it was.
    Unit* u = unitId != 0 && GetMissionOfUnit(unitId) ? FindUnit(unitId) : nullptr;
    if (!u) {
        // Asked to choose and nothing is left: no current unit rather than one that is gone.
        if (choose) m_currentUnit = 0;
        return 0;
    }
    if (u->GroupType() != 0)
        if (const std::uint16_t leader = u->GroupLeaderId(); leader != 0)
            if (Unit* l = FindUnit(leader)) u = l;
    m_currentUnit = u->GetId();
    Arena* world = CurrentWorld();
    // The network id changes just when this side is the one the world currently has selected.
    if (world && world->Sides().GetCurrentSideId() == u->sideId) world->SetCurrentNetworkId(u->networkId);
    return m_currentUnit;
}

MissionUnitRec* OperationsManager::FindUnitRec(std::uint16_t unitId)
{
    MissionRec* m = GetMissionOfUnit(unitId);
    // Differs from GetMissionOfUnit on purpose for callers: a record in NoMission counts as no
    // record.
    if (!m || m->Id() == kNoMission) return nullptr;
    return m->units.Find(unitId);
}

std::vector<std::uint16_t> OperationsManager::UnitsOf(std::uint16_t missionId) const
{
    // The ids are copied out, so a caller may move or remove units while going through them. An
    // unknown mission gives an empty list.
    std::vector<std::uint16_t> ids;
    if (MissionRec* m = const_cast<MissionRecList&>(m_missions).Find(missionId))
        for (const MissionUnitRec* rec = m->units.First(); rec; rec = MissionUnitRecList::Next(rec)) ids.push_back(rec->UnitId());
    return ids;
}

std::uint16_t OperationsManager::GetMissionKind(std::uint16_t missionId) const
{
    const MissionRec* m = const_cast<MissionRecList&>(m_missions).Find(missionId);
    return m ? m->kind : 0;
}

bool OperationsManager::EndMission(std::uint16_t missionId)
{
    MissionRec* m = FindMission(missionId);
    if (!m) return false;
    // Ending only marks the mission. MissionPassStep releases its units and erases it when its
    // turn comes, and never does so for the standing missions.
    m->flags.SetBits(MissionRec::kEnded);
    return true;
}

std::uint32_t OperationsManager::MissionFlags(std::uint16_t missionId) const
{
    const MissionRec* m = const_cast<MissionRecList&>(m_missions).Find(missionId);
    // The result 0 can mean an unknown mission as well as one with no flags set.
    return m ? m->flags.Get() : 0;
}

bool OperationsManager::SetMissionFlags(std::uint16_t missionId, std::uint32_t bits)
{
    MissionRec* m = FindMission(missionId);
    if (!m) return false;
    m->flags.SetBits(bits);
    return true;
}

bool OperationsManager::ClearMissionFlags(std::uint16_t missionId, std::uint32_t bits)
{
    MissionRec* m = FindMission(missionId);
    if (!m) return false;
    // ClearBits takes the bits to keep, hence the inversion: clearing 0x02 from 0x0B keeps 0x09.
    m->flags.ClearBits(~bits);
    return true;
}

OperationsManager* OperationsOfUnit(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    Side* side = u ? FindSide(u->sideId) : nullptr;
    return side ? &side->operations : nullptr;
}

bool ClearMissionFlagsOfUnit(std::uint16_t unitId, std::uint32_t bits)
{
    OperationsManager* ops = OperationsOfUnit(unitId);
    // The mission id 0 covers a missing unit, side or mission, and the test on it also keeps a
    // null ops from being used below.
    const std::uint16_t mission = ops ? ops->MissionOf(unitId) : 0;
    return mission != 0 && ops->ClearMissionFlags(mission, bits);
}

std::uint16_t OperationsManager::GetFirstMissionUnit() const
{
    for (const MissionRec* m = m_missions.First(); m; m = MissionRecList::Next(m))
        if (const MissionUnitRec* rec = m->units.First()) return rec->UnitId();
    return 0;
}

std::uint16_t OperationsManager::NextMissionAfter(std::uint16_t id)
{
    // Takes the first greater id met, so the list must run in id order for the passes to reach
    // every mission. With ids 1, 2 and 5, asking after 2 gives 5 and asking after 5 gives 0. The
    // id asked about need not exist any more.
    for (MissionRec* m = m_missions.First(); m; m = MissionRecList::Next(m))
        if (m->Id() > id) return m->Id();
    return 0;
}

bool OperationsManager::CollectNetworksStep()
{
    if (!missions::RunsMissions()) return false;
    const MissionRec* first = m_missions.First();
    if (!first) return false;
    // If the mission under the cursor has been erased since the last step, the pass starts again
    // from the first one.
    const std::uint16_t at = m_cursor != 0 && HasMission(m_cursor) ? m_cursor.Get() : first->Id();
    // Moved on before the work is done, so the next step already has its place. The result is true
    // while missions remain in this pass.
    m_cursor = NextMissionAfter(at);
    FindMission(at)->CollectNetworks();
    return m_cursor != 0;
}

bool OperationsManager::MissionPassStep()
{
    if (!missions::RunsMissions()) return false;
    const MissionRec* first = m_missions.First();
    if (!first) return false;
    const std::uint16_t at = m_cursor != 0 && HasMission(m_cursor) ? m_cursor.Get() : first->Id();
    MissionRec* m = FindMission(at);
    if ((m->flags & MissionRec::kEnded) && at != kNoMission && at != kPlotted) {
        // The successor is found while the ended mission is still in the list. If it was the last
        // one, the cursor becomes 0 and the pass ends with false.
        m_cursor = NextMissionAfter(at);
        m->ReleaseUnits();
        // Whatever could not go home goes to NoMission: no record is lost with the mission.
        while (MissionUnitRec* rec = m->units.First()) PlaceRecord(m->RemoveUnit(rec->UnitId()), kNoMission);
        // The mission must be empty by now, as erasing it would destroy any record left in it. m
        // is invalid afterwards.
        m_missions.Erase(m);
        return m_cursor != 0;
    }
    // True means this mission has more to do, so the cursor stays on it and the next step returns
    // to it.
    if (m->RunNetworkPass()) {
        m_cursor = at;
        return true;
    }
    m_cursor = NextMissionAfter(at);
    return m_cursor != 0;
}

void OperationsManager::DeleteMissionUnits()
{
    // The records go first: deleting a unit asks its side's missions about it again.
    std::vector<std::uint16_t> ids;
    for (MissionRec* m = m_missions.First(); m; m = MissionRecList::Next(m)) {
        for (const MissionUnitRec* rec = m->units.First(); rec; rec = MissionUnitRecList::Next(rec)) ids.push_back(rec->UnitId());
        m->units.RemoveAll();
    }
    // Set directly, as SetCurrentUnit(0) would look for a replacement among missions that are now
    // empty.
    m_currentUnit = 0;
    for (const std::uint16_t unitId : ids)
        if (Unit* u = FindUnit(unitId)) u->ScheduleDeletion(0);
}

void OperationsManager::DeleteMissions()
{
    for (MissionRec* m = m_missions.First(); m;) {
        // Fetched before m may be erased.
        MissionRec* next = MissionRecList::Next(m);
        if (m->Id() != kNoMission) {
            m->ReleaseUnits();
            while (MissionUnitRec* rec = m->units.First()) PlaceRecord(m->RemoveUnit(rec->UnitId()), kNoMission);
            // Plotted is emptied but stays in the list, and NoMission is not touched at all, so
            // both standing missions remain.
            if (m->Id() != kPlotted) m_missions.Erase(m);
        }
        m = next;
    }
}

bool OperationsManager::Write(ByteWriter& w)
{
    // Three 16-bit values, 6 bytes, come before the mission list, and Read takes them in this
    // order. The side's rules are not part of this record.
    w.u16(m_currentUnit);
    w.u16(m_cursor);
    w.u16(m_nextId);
    return m_missions.Write(w) && w.ok();
}

bool OperationsManager::Read(ByteReader& r)
{
    const std::uint16_t current = r.u16();
    const std::uint16_t cursor = r.u16();
    const std::uint16_t next = r.u16();
    if (!r.ok()) return false;
    // Read into a separate list, so a damaged stream returns false with the present missions still
    // in place.
    MissionRecList read(m_side);
    if (!read.Read(r)) return false;
    m_missions.RemoveAll();
    while (MissionRec* m = read.First()) {
        // Unlinks the mission without destroying it. It has to leave the one list before a new
        // owner puts it into the other.
        read.Remove(m);
        m_missions.Insert(std::unique_ptr<MissionRec>(m));
    }
    m_currentUnit.SetRaw(current);
    m_cursor.SetRaw(cursor);
    m_nextId.SetRaw(next);
    // Runs once all missions are in the list and the counters are set. Unit index entries from
    // before the load do no harm, since each is checked when used.
    for (MissionRec* m = m_missions.First(); m; m = MissionRecList::Next(m)) m->AfterLoad();
    return true;
}

void OperationsManager::SetChangeTracking(TrackSet mask)
{
    m_tracker.Clear(mask);
    m_tracker.Reset(kMembers);
    // Hooks the list's tracker to this one, so a change inside any mission shows up here as
    // kMissionList. m_cursor and m_nextId are not bound, so they travel in the full record of
    // Write only.
    m_missions.Tracker().SetParent(&m_tracker, mask, kMissionList);
    m_missions.ResetTracking(mask);
    m_currentUnit.Bind(&m_tracker, mask, kCurrentUnitMember);
}

void OperationsManager::Record(ByteWriter& w)
{
    // Noted before anything is written. The current unit goes ahead of the mission list, and
    // Playback depends on that order.
    const bool list = m_tracker.IsMemberChanged(kReplay, kMissionList);
    m_tracker.WriteChangedBits(w, kReplay);
    if (m_tracker.IsMemberChanged(kReplay, kCurrentUnitMember)) m_currentUnit.WriteChange(w);
    if (list) m_missions.Record(w);
    m_tracker.Clear(kReplay);
}

bool OperationsManager::Playback(ByteReader& r, bool forward)
{
    if (!m_tracker.ReadChangedBits(r)) return false;
    if (m_tracker.IsReceived(kCurrentUnitMember)) m_currentUnit.ReadChange(r, forward);
    if (r.ok() && m_tracker.IsReceived(kMissionList) && !m_missions.Playback(r, forward)) {
        // An error already set on the reader is kept, as it says more about where the data went
        // wrong.
        if (r.ok()) r.Fail("mission list: damaged change record");
        return false;
    }
    m_tracker.Clear(kReplay);
    return r.ok();
}

// ---- per-client change write ----

template <class Io>
void OperationsManager::ClientMembers(Io& io)
{
    // The writer and the reader share this list, so a member added here enters both sides of the
    // client record at the same place.
    io.Value(kCurrentUnitMember, m_currentUnit);
    io.List(kMissionList, m_missions);
}

void OperationsManager::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    ClientMembers(io);
    // Comes last, because the change marks for this mask are what decides which members get
    // written.
    io.Clear();
}

void OperationsManager::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    // Nothing follows an empty or unreadable bitmap, so the members are left as they are.
    if (!io.Bitmap()) return;
    ClientMembers(io);
}
