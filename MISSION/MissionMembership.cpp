// How units enter and leave a mission: the group rules (a unit alone, or its whole group), the records'
// bookkeeping of group counts and home missions, and the mission's list of data-link networks.
#include <algorithm>
#include <vector>

#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/AirFacility.h"
#include "MISSION/MissionRec.h"
#include "MISSION/OperationsManager.h"
#include "common/ClearUnitPathState.h"
#include "navigation/PathOrders.h"
#include "common/ResourceLoader.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "sensors/Network.h"

namespace {
// Cleared on a unit as it joins, in AddNewUnit, AddUnit and AttachUnit alike.
constexpr std::uint32_t kReleaseBit = 0x80000000;
constexpr std::uint32_t kReturningText = 0x7B0101;

// Units with these letters are entered as groups: the rules for leaving a group and for adopting
// idle aircraft do not apply to them.
bool IsGroupLetter(char letter) { return letter == 'A' || letter == 'B' || letter == 'G' || letter == 'g'; }

/// Whether the unit joins by bringing its whole group: a lone plane's air group, or a group whose other
/// members are all aircraft when the unit is none.
bool BringsWholeGroup(Unit& unit, Unit& group)
{
    const std::vector<std::uint16_t> members = group.GroupMemberIds();
    // An 'A' group is decided by size alone: one member brings the group along, while two or more
    // means that the unit leaves it.
    if (group.TypeLetter() == 'A') return members.size() < 2;
    if (unit.TypeLetter() == 'P') return false;
    for (const std::uint16_t id : members) {
        if (id == unit.GetId()) continue;
        const Unit* m = FindUnit(id);
        // One other member that is not an aircraft is enough to refuse. Members whose unit no
        // longer exists are ignored.
        if (m && m->TypeLetter() != 'P' && m->TypeLetter() != 'A') return false;
    }
    return true;
}

/// The group record's count follows its members that are in the same mission.
void CountIntoGroup(MissionUnitRecList& units, const MissionUnitRec& rec)
{
    if (rec.groupId == 0) return;
    // A group's own record is skipped, so that it does not add its count to itself.
    if (MissionUnitRec* group = units.Find(rec.groupId); group && group != &rec)
        group->count = static_cast<std::uint16_t>(group->count + rec.count);
}
}  // namespace

// Takes over the unit's aircraft entries that belong to no mission. It does nothing for a unit
// inside a group or for the plotted mission.
void MissionRec::AdoptIdleAircraft(Unit& unit)
{
    if (unit.groupId != 0 || Id() == OperationsManager::kPlotted) return;
    PlaneRecList* list = AircraftListOf(unit);
    if (!list) return;
    // The reference moves with the entry, so that entry and mission keep agreeing.
    std::vector<PlaneRec*> idle;
    // Gathered first and changed afterwards, so the list is not altered while it is being walked.
    for (PlaneRec* e = list->First(); e; e = PlaneRecList::Next(e))
        if (e->missionId == 0 || e->missionId == OperationsManager::kNoMission) idle.push_back(e);
    for (PlaneRec* e : idle) {
        // An entry with mission 0 is first put on the no-mission mission, which gives the
        // following SetMission a mission to move its reference from.
        if (e->missionId == 0) e->SetMission(OperationsManager::kNoMission, true);
        if (Id() != OperationsManager::kNoMission) e->SetMission(Id(), true);
    }
}

// Creates a record for a unit and enters it. If the unit belongs to a group that is not here yet,
// either the whole group is moved, or the unit is detached and comes alone. Null means that the
// unit is missing, refused or not inserted.
MissionUnitRec* MissionRec::AddNewUnit(std::uint16_t unitId)
{
    Unit* unit = FindUnit(unitId);
    if (!unit || !AcceptsUnit(unitId)) return nullptr;
    unit->ClearFlags(kReleaseBit);
    auto rec = std::make_unique<MissionUnitRec>(unitId);
    rec->groupId = unit->groupId;
    if (IsGroupLetter(unit->TypeLetter())) {
        rec->isGroup = 1;
    } else if (unit->groupId != 0 && !units.Find(unit->groupId)) {
        Unit* group = FindUnit(unit->groupId);
        if (group && BringsWholeGroup(*unit, *group) && side) {
            OperationsManager& ops = side->operations;
            // The move is expected to enter this unit with its group, so the record made above is
            // dropped and the one in the list is returned, or null if there is none.
            ops.SetUnitMission(group->GetId(), ops.MissionOf(group->GetId()), Id());
            return units.Find(unitId);
        }
        // Has to come before the detaching, while the record still holds the old group's id.
        rec->RememberGroup();
        DetachUnitFromGroup(unitId, unit->groupId);
        // Read again, since detaching may have changed the unit's group.
        rec->groupId = unit->groupId;
    }
    if (!IsGroupLetter(unit->TypeLetter())) AdoptIdleAircraft(*unit);
    // Ownership passes to the list here and rec is empty afterwards; the steps below therefore use
    // added.
    MissionUnitRec* added = units.Insert(std::move(rec));
    if (!added) return nullptr;
    StartUnitEmissions(*added);
    UnitAdded(*added);
    SetAircraftTargetRole(*unit, 0);
    if (unit->TypeLetter() == 'B' || unit->TypeLetter() == 'F') added->task = MissionUnitRec::kTaskNone;
    // A networkId of 0 resets the contacts of all the mission's networks, not of none.
    ResetContactTimers(unit->networkId);
    StepUnit(unitId);
    // Looked up again because StepUnit ran in between and the earlier pointer may no longer be in
    // the list.
    return units.Find(unitId);
}

// Enters an existing record, for instance one taken from another mission, under the same group
// rules as AddNewUnit. The mission owns the record from the call on, so a refused one is
// destroyed. A record whose unit does not exist is still inserted, but the steps that need the
// unit are skipped.
MissionUnitRec* MissionRec::AddUnit(std::unique_ptr<MissionUnitRec> rec)
{
    if (!rec) return nullptr;
    rec->zoneWaypoint = 0;
    const std::uint16_t unitId = rec->UnitId();
    Unit* unit = FindUnit(unitId);
    if (unit && !AcceptsUnit(unitId)) return nullptr;
    if (unit) {
        rec->spare = 0;
        if (!IsGroupLetter(unit->TypeLetter()) && unit->groupId != 0 && !units.Find(unit->groupId)) {
            Unit* group = FindUnit(unit->groupId);
            if (group && BringsWholeGroup(*unit, *group) && side) {
                OperationsManager& ops = side->operations;
                const std::uint16_t from = ops.MissionOf(group->GetId());
                // Skipped when the group already belongs to this mission, so it is not moved onto
                // itself.
                if (from != Id()) ops.SetUnitMission(group->GetId(), from, Id());
            } else {
                rec->RememberGroup();
                DetachUnitFromGroup(unitId, unit->groupId);
                // Leaving the group put the unit back on the group's mission: it comes here instead.
                if (side)
                    if (const std::uint16_t other = side->operations.MissionOf(unitId); other != 0 && other != Id())
                        if (MissionRec* left = side->operations.FindMission(other)) left->RemoveUnit(unitId);
            }
        }
        unit->ClearFlags(kReleaseBit);
        StartUnitEmissions(*rec);
        rec->groupId = unit->groupId;
    }
    // The group's move may have brought a record of this unit along: the one handed in replaces it.
    if (MissionUnitRec* old = units.Find(unitId)) units.Erase(old);
    MissionUnitRec* added = units.Insert(std::move(rec));
    if (!added) return nullptr;
    UnitAdded(*added);
    if (unit) {
        SetAircraftTargetRole(*unit, 0);
        if (unit->TypeLetter() == 'B' || unit->TypeLetter() == 'F') added->task = MissionUnitRec::kTaskNone;
        if (!IsGroupLetter(unit->TypeLetter())) AdoptIdleAircraft(*unit);
        ResetContactTimers(unit->networkId);
        StepUnit(unitId);
    }
    added = units.Find(unitId);
    // Comes last, so the group's count grows just for a record that is still here after StepUnit.
    if (added) CountIntoGroup(units, *added);
    return added;
}

// The short way in, used by MoveGroupToMission. It applies no group rules and does not step the
// unit, call UnitAdded or reset contact timers. Unlike the other two, it sets the aircraft role
// from the mission's target types and not from 0.
MissionUnitRec* MissionRec::AttachUnit(std::unique_ptr<MissionUnitRec> rec)
{
    if (!rec) return nullptr;
    const std::uint16_t unitId = rec->UnitId();
    Unit* unit = FindUnit(unitId);
    if (unit && !AcceptsUnit(unitId)) return nullptr;
    if (unit) {
        unit->ClearFlags(kReleaseBit);
        if (unit->TypeLetter() == 'B' || unit->TypeLetter() == 'F') rec->task = MissionUnitRec::kTaskNone;
        rec->groupId = unit->groupId;
    }
    // An earlier record of the same unit gives way, so that a unit has one record per mission.
    if (MissionUnitRec* old = units.Find(unitId)) units.Erase(old);
    MissionUnitRec* added = units.Insert(std::move(rec));
    if (!added) return nullptr;
    if (unit) {
        if (!IsGroupLetter(unit->TypeLetter())) AdoptIdleAircraft(*unit);
        StartUnitEmissions(*added);
        SetAircraftTargetRole(*unit, targetTypes);
    }
    CountIntoGroup(units, *added);
    return added;
}

// Takes a member out and hands its record to the caller, who can pass it to another mission or let
// it go, which destroys it. Null means that the unit was not a member.
std::unique_ptr<MissionUnitRec> MissionRec::RemoveUnit(std::uint16_t unitId)
{
    MissionUnitRec* rec = units.Find(unitId);
    if (!rec) return nullptr;
    // Remove unlinks the record without freeing it, and the unique_ptr on the next line takes it
    // over. Erase would destroy the record that is to be returned.
    units.Remove(rec);
    std::unique_ptr<MissionUnitRec> out(rec);
    // Saved before ResetForRemoval, so the tests below use the task the unit had as a member.
    const std::uint16_t task = out->task;
    if (Unit* unit = FindUnit(unitId)) {
        if (unit->TypeLetter() == 'P' && task != MissionUnitRec::kTaskReturnToBase) ReplaceReturningAircraft();
        out->ResetForRemoval(Id());
        // A unit returning to base keeps its path and pending orders and so carries on home after
        // leaving the mission.
        if (task != MissionUnitRec::kTaskReturnToBase) {
            unit->ClearPath();
            ClearUnitPathState(unitId);
            out->CancelPendingOrders();
        }
        if (PlaneRecList* list = AircraftListOf(*unit)) {
            std::vector<PlaneRec*> mine;
            for (PlaneRec* e = list->First(); e; e = PlaneRecList::Next(e))
                if (e->missionId == Id()) mine.push_back(e);
            // Entries assigned to other missions stay as they are; those of this one become idle
            // and can be adopted again by AdoptIdleAircraft.
            for (PlaneRec* e : mine) e->SetMission(OperationsManager::kNoMission, true);
        }
    } else {
        out->ResetForRemoval(Id());
    }
    if (out->groupId != 0)
        if (MissionUnitRec* group = units.Find(out->groupId))
            group->count = static_cast<std::uint16_t>(group->count > out->count ? group->count - out->count : 0);
    // A group's count is the sum of its members', who add themselves again on joining the next
    // mission. Carrying the old figure along would count them twice.
    if (out->isGroup) out->count = 0;
    RefreshTargets(nullptr);
    return out;
}

// Moves the members of a group, but not the group's own record, to another mission. The ids are
// collected first because RemoveUnit changes the list being walked.
void MissionRec::MoveGroupToMission(std::uint16_t groupId, MissionRec& to)
{
    std::vector<std::uint16_t> ids;
    for (MissionUnitRec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec))
        if (rec->groupId == groupId && rec->UnitId() != groupId) ids.push_back(rec->UnitId());
    for (const std::uint16_t id : ids) {
        if (Unit* unit = FindUnit(id))
            if (PlaneRecList* list = AircraftListOf(*unit)) {
                std::vector<PlaneRec*> mine;
                for (PlaneRec* e = list->First(); e; e = PlaneRecList::Next(e))
                    if (e->missionId == Id()) mine.push_back(e);
                for (PlaneRec* e : mine) {
                    // Set directly, with the reference moved by hand next to it, before RemoveUnit
                    // runs. RemoveUnit then finds no entries of this mission left on the unit.
                    // AttachUnit adopts them for the new mission if the unit is in no group.
                    e->missionId = OperationsManager::kNoMission;
                    if (side && Id() != OperationsManager::kNoMission)
                        side->operations.MovePlaneRecRef(e->GetId(), id, Id(), OperationsManager::kNoMission);
                }
            }
        if (auto rec = RemoveUnit(id)) to.AttachUnit(std::move(rec));
    }
}

// Works from copied ids and looks each unit up again, so a unit that has disappeared meanwhile, or
// a change to the records, does no harm.
void MissionRec::DeleteAllUnits()
{
    std::vector<std::uint16_t> ids;
    for (MissionUnitRec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) ids.push_back(rec->UnitId());
    for (const std::uint16_t id : ids)
        if (Unit* u = FindUnit(id)) u->ScheduleDeletion(0);
}

void MissionRec::ReissueUnitPaths()
{
    std::vector<std::uint16_t> ids;
    for (MissionUnitRec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) ids.push_back(rec->UnitId());
    for (const std::uint16_t id : ids) {
        const Unit* u = FindUnit(id);
        if (!u) continue;
        // Gives the unit its own path again as a new order. A unit without a path to copy is
        // passed over.
        if (PathPoint* copy = GetUnitPathCopy(*u)) SetUnitPath(copy, id);
    }
}

// Prefers the 'S' member with the longest communication range and turns to 'F' members only if
// there is none. The result is 0 when neither exists; excludeId and removed units are not
// considered.
std::uint16_t MissionRec::PickDefaultUnit(std::uint16_t excludeId)
{
    const auto best = [&](char letter) -> std::uint16_t {
        std::uint16_t chosen = 0;
        // Starting below 0 lets a unit with range 0 be chosen. The strict comparison below keeps
        // the first of equals.
        std::int32_t reach = -1;
        for (MissionUnitRec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) {
            if (rec->UnitId() == excludeId) continue;
            Unit* u = FindUnit(rec->UnitId());
            if (!u || (u->Flags() & Unit::kFlagRemoved) || u->TypeLetter() != letter) continue;
            const std::int32_t range = u->maxCommRange;
            if (range > reach) {
                reach = range;
                chosen = u->GetId();
            }
        }
        return chosen;
    };
    const std::uint16_t ship = best('S');
    return ship ? ship : best('F');
}

void MissionRec::SetUnitGroup(std::uint16_t unitId, std::uint16_t groupId)
{
    if (MissionUnitRec* rec = units.Find(unitId)) {
        rec->groupId = groupId;
        // Called after groupId is stored, so that the emission setup sees the new group.
        StartUnitEmissions(*rec);
    }
}

MissionUnitRec* MissionRec::GetMarkedUnitRec(std::uint16_t unitId)
{
    MissionUnitRec* rec = units.Find(unitId);
    if (rec) rec->flags.SetBits(0x08);
    return rec;
}

// Adds the networks of members and of aircraft hosts to the list, skipping 0 and those already
// present. It does not clear the list first, so earlier entries stay.
void MissionRec::CollectNetworks()
{
    const auto add = [&](std::uint16_t networkId) {
        if (networkId != 0 && !networks.Find(networkId)) networks.Insert(std::make_unique<IDRec>(networkId));
    };
    for (MissionUnitRec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec))
        if (const Unit* u = FindUnit(rec->UnitId())) add(u->networkId);
    for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref))
        if (const Unit* host = FindUnit(ref->hostId)) add(host->networkId);
    // Falls back on the network of the side's current unit when the mission itself supplied none.
    if (!networks.First() && side)
        if (const Unit* current = FindUnit(side->operations.CurrentUnit())) add(current->networkId);
    currentNetwork = 0;
    if (const IDRec* first = networks.First()) currentNetwork = first->GetId();
}

// With an id, clears the timers of that network's contacts. With 0 it collects all the mission's
// networks, clears them one after the other and leaves the network list empty.
void MissionRec::ResetContactTimers(std::uint16_t networkId)
{
    // The evaluation times live with the mission (contactDue); clearing one makes its contact due at once.
    const auto clear = [this](std::uint16_t id) {
        Network* network = FindNetwork(id);
        if (!network) return;
        for (Contact* c = network->Contacts().First(); c; c = IDListOfFileMgr<Contact>::Next(c)) contactDue.erase(c->GetId());
    };
    if (networkId != 0) {
        clear(networkId);
        return;
    }
    CollectNetworks();
    // Reset because CollectNetworks has just pointed it at a list entry that the loop below
    // removes.
    currentNetwork = 0;
    while (IDRec* first = networks.First()) {
        clear(first->GetId());
        // Erased after its id has been used; removing the head each time is what ends the loop.
        networks.Erase(first);
    }
}

// Looks afresh at all contacts on the member's network, then checks threats and, unless the
// mission is waiting, hands out tasks. The result is false for a non-member, a missing unit or
// network, and for a member still joining or awaiting.
bool MissionRec::RefreshUnitNetwork(std::uint16_t unitId)
{
    MissionUnitRec* rec = units.Find(unitId);
    const Unit* u = rec ? FindUnit(unitId) : nullptr;
    Network* network = u ? FindNetwork(u->networkId) : nullptr;
    if (!network) return false;
    currentNetwork = network->GetId();
    for (Contact* c = network->Contacts().First(); c; c = IDListOfFileMgr<Contact>::Next(c)) {
        contactDue.erase(c->GetId());  // looked at afresh: an old re-engage delay does not carry over
        EvaluateContact(*network, *c);
    }
    CheckThreats();
    if (!IsWaiting()) UpdateNetworkTasks(*network);
    return rec->task != MissionUnitRec::kTaskJoin && rec->task != MissionUnitRec::kTaskAwaiting;
}

// Drops references whose host or entry no longer exists, and repeated references to the same
// entry, of which the first is kept.
void MissionRec::PrunePlaneRefs()
{
    std::vector<PlaneRecRef*> refs;
    for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref)) refs.push_back(ref);
    std::vector<PlaneRecRef*> gone;
    for (std::size_t i = 0; i < refs.size(); ++i) {
        // A reference already marked is not examined again, so each pointer enters gone at most
        // once and is erased once.
        if (std::find(gone.begin(), gone.end(), refs[i]) != gone.end()) continue;
        for (std::size_t j = i + 1; j < refs.size(); ++j)
            if (refs[j]->hostId == refs[i]->hostId && refs[j]->entryId == refs[i]->entryId) gone.push_back(refs[j]);
        Unit* host = FindUnit(refs[i]->hostId);
        PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
        if (!list || !list->Find(refs[i]->entryId)) gone.push_back(refs[i]);
    }
    // Erased after the search, since the loops above still read through all the pointers in refs.
    for (PlaneRecRef* ref : gone) aircraft.Erase(ref);
}

// Shows the returning text for a member on either returning task; any other unit, even one outside
// the mission, gets the mission's name.
std::string MissionRec::GetDisplayNameForUnit(std::uint16_t unitId)
{
    const MissionUnitRec* rec = units.Find(unitId);
    if (rec && (rec->task == MissionUnitRec::kTaskReturnToBase || rec->task == MissionUnitRec::kTaskReturningUnreplaced)) {
        const std::string text = ResourceLoader::Load(kReturningText);
        // Supplies a built-in word if the text resource comes back empty.
        return text.empty() ? std::string("Returning") : text;
    }
    return Name();
}

void MissionRec::SetName(const char* text)
{
    // Null keeps the present name, while an empty text does replace it.
    if (text) name = std::string(text);
}
