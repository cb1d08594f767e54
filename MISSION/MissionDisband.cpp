// The two ways members leave a mission as a whole: the mission is disbanded (everything goes to its
// follow-on mission or to NoMission) or released before deletion (members to their home missions).
// Every entry is handled once: one that cannot be moved is dropped, so neither loop can run on.
#include <algorithm>
#include <vector>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/EventTypes.h"
#include "MISSION/AirFacility.h"
#include "MISSION/MissionRec.h"
#include "MISSION/OperationsManager.h"
#include "scenario/Side.h"

namespace {
constexpr std::uint16_t kNoMission = 1, kPlotted = 2;

std::vector<std::uint16_t> MemberIds(MissionUnitRecList& units)
{
    std::vector<std::uint16_t> ids;
    for (MissionUnitRec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) ids.push_back(rec->UnitId());
    return ids;
}

/// Moves every reference to the mission (`to`); one that does not leave is dropped.
void MoveReferences(MissionRec& from, OperationsManager& ops, std::uint16_t to)
{
    while (PlaneRecRef* ref = from.aircraft.First()) {
        const std::uint16_t host = ref->hostId, entry = ref->entryId;
        if (to != from.Id()) ops.MovePlaneRecRef(entry, host, from.Id(), to);
        if (from.aircraft.First() == ref) from.aircraft.Erase(ref);
    }
}
}  // namespace

void MissionRec::OnUnitReleased(MissionUnitRec& rec)
{
    if (rec.task != MissionUnitRec::kTaskFiring) return;
    const Unit* unit = FindUnit(rec.UnitId());
    if (!unit || unit->pendingAttacks.Count() != 0 || unit->actualAttacks.Count() != 0) return;
    rec.SetTask(MissionUnitRec::kTaskAwaiting, 0, 0);
    rec.CancelPendingOrders();
    rec.flags.ClearBits(static_cast<std::uint8_t>(~MissionUnitRec::kEmissionsApplied));
}

void MissionRec::Disband()
{
    if (!side || Id() == kNoMission || Id() == kPlotted) return;
    OperationsManager& ops = side->operations;
    flags.SetBits(kEnded);
    MissionRec* next = followOn != 0 ? ops.FindMission(static_cast<std::uint16_t>(followOn)) : nullptr;
    if (!next || !next->HasName() || next == this) next = ops.FindMission(kNoMission);
    if (!next) return;
    const std::uint16_t to = next->Id();

    std::vector<std::uint16_t> handedGroups;
    const auto handed = [&](std::uint16_t g) { return std::find(handedGroups.begin(), handedGroups.end(), g) != handedGroups.end(); };
    for (const std::uint16_t unitId : MemberIds(units)) {
        MissionUnitRec* rec = units.Find(unitId);
        if (!rec) continue;  // went with its group
        Unit* unit = FindUnit(unitId);
        if (unit) unit->ClearPath();
        OnUnitReleased(*rec);
        rec->ChangeTask(MissionUnitRec::kTaskJoin, 0, 0);
        if (unit && unit->GroupType() != 0) {
            handedGroups.push_back(unitId);
            ops.MoveUnitFromCurrent(unitId, to, false);
        } else if (unit && unit->groupId != 0 && !handed(unit->groupId)) {
            handedGroups.push_back(unit->groupId);
            ops.MoveUnitFromCurrent(unit->groupId, to, false);
            for (const std::uint16_t member : MemberIds(units))
                if (const Unit* m = FindUnit(member); m && m->groupId == unit->groupId) ops.MoveUnitFromCurrent(member, to, false);
        } else if (unit && unit->groupId == 0) {
            ops.MoveUnitFromCurrent(unitId, to, false);
        }
        if (unit && (unit->TypeLetter() == 'P' || unit->TypeLetter() == 'A'))
            RemoveUnitEvents(Code(EventType::LandAircraft), unitId);
        // A record whose unit is gone, or of a group already handed over, leaves with the others.
        if (units.Find(unitId)) ops.MoveUnitFromCurrent(unitId, to, false);
        if (MissionUnitRec* left = units.Find(unitId)) units.Erase(left);
    }
    MoveReferences(*this, ops, to);
}

void MissionRec::ReleaseUnits()
{
    if (!side) return;
    OperationsManager& ops = side->operations;
    for (const std::uint16_t unitId : MemberIds(units)) {
        MissionUnitRec* rec = units.Find(unitId);
        if (!rec || rec->groupId != 0) continue;
        const std::uint16_t home = rec->homeMission;
        if (home == 0 || home == kNoMission || home == kPlotted || home == Id()) {
            if (Id() != 0 && Id() != kNoMission) ops.MoveUnitFromCurrent(unitId, kNoMission, false);
        } else {
            ops.MoveUnitFromCurrent(unitId, home, false);
        }
    }
    for (PlaneRecRef* ref = aircraft.First(); ref; ref = aircraft.First()) {
        if (PlaneRec* entry = ref->GetPlaneRec()) entry->missionId = kNoMission;
        if (Id() != kNoMission) ops.MovePlaneRecRef(ref->entryId, ref->hostId, Id(), kNoMission);
        if (aircraft.First() == ref) aircraft.Erase(ref);
    }
}
