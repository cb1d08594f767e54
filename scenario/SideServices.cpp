// The services other subsystems call on one side: missions, data links, taking a side over, the weapon
// status section, reference points and start locations.
#include <algorithm>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "sensors/DetectionAttempt.h"
#include "MISSION/MissionRec.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "common/RandomGen.h"
#include "common/GameErrors.h"
#include "navigation/PathOrders.h"
#include "gameui/Game2UI.h"
#include "Arena/XOAssistance.h"
#include "sensors/DetectionAttempt.h"
#include "scenario/Side.h"
#include "scenario/VictoryHooks.h"
#include "sensors/Network.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"

namespace {
/// XO assistance bit that keeps a side being taken over from aborting its groups' pending launches.
constexpr std::uint16_t kKeepPendingLaunches = 0x40;
// Difficulty bit that makes JoinUnitToNetwork use the forced mode for the player's side even when
// the caller did not ask for it.
constexpr std::uint8_t kAutomaticDatalinks = 0x1;
}  // namespace

// The side window is refreshed only when the missions go from holding no unit to holding one.
// RemoveUnit does the same at the opposite edge, when the last unit leaves.
bool Side::AssignUnitToMission(std::uint16_t unitId, std::uint16_t missionId)
{
    // Has to be read before the assignment, which itself puts a unit in the list and would hide
    // that it was empty.
    const bool hadNone = operations.GetFirstMissionUnit() == 0;
    const bool ok = operations.AssignUnitToMission(unitId, missionId);
    if (ok && hadNone) RefreshSideWindow();
    return ok;
}

// Collects from the kNoMission record the units that missionId could take. No value means the
// question could not be answered (null side, mission 0, no kNoMission record), while an empty
// vector means that no unit qualifies.
std::optional<std::vector<std::uint16_t>> Side::GetUnAssigned(Side* side, std::uint16_t missionId)
{
    if (!side) {
        ReportNonfatalError("Side::GetUnAssigned:  this is NULL (game may be unstable now)");
        return std::nullopt;
    }
    if (missionId == 0) return std::nullopt;
    MissionRec* none = side->operations.FindMission(OperationsManager::kNoMission);
    MissionRec* filter = side->operations.FindMission(missionId);
    // Only the source record is required. When missionId matches no mission, filter stays null and
    // the list is returned without the AcceptsUnit test.
    if (!none) return std::nullopt;
    // As the mission windows list them: a group stands for its members, and only what the mission takes.
    std::vector<std::uint16_t> ids;
    // A rec with a non-zero groupId is listed only if it is the group itself. For a group of three
    // units that gives one id, not four.
    for (const MissionUnitRec* rec = none->units.First(); rec; rec = MissionUnitRecList::Next(rec))
        if ((rec->groupId == 0 || rec->isGroup) && (!filter || filter->AcceptsUnit(rec->UnitId()))) ids.push_back(rec->UnitId());
    return ids;
}

// Moves the listed units to kNoMission. Both pointers are checked before apply is looked at, so a
// null side or list is reported even when nothing would be applied.
void Side::SetUnAssigned(Side* side, bool apply, const std::vector<std::uint16_t>* list)
{
    if (!side) {
        ReportNonfatalError("Side::SetUnAssigned:  this is NULL (game may be unstable now)");
        return;
    }
    if (!list) {
        ReportNonfatalError("Side::SetUnAssigned:  data is NULL (game may be unstable now)");
        return;
    }
    if (!apply) return;
    for (const std::uint16_t id : *list) side->operations.MoveUnitFromCurrent(id, OperationsManager::kNoMission, false);
}

void Side::SetUnitMission(std::uint16_t unitId, std::uint16_t missionId, bool)
{
    // A unit without a mission is put in kNoMission first, so that the next call has a current
    // mission to move it from. MoveUnitToMission instead leaves such a unit alone.
    if (operations.MissionOf(unitId) == 0) operations.AssignUnit(unitId, OperationsManager::kNoMission);
    operations.SetUnitMissionFromCurrent(unitId, missionId);
}

void Side::MoveUnitToMission(std::uint16_t unitId, std::uint16_t missionId, bool reset)
{
    if (operations.MissionOf(unitId) != 0) operations.MoveUnitFromCurrent(unitId, missionId, reset);
}

bool Side::RemoveUnit(std::uint16_t unitId)
{
    // The start location goes even if operations does not know the unit, so a false result does
    // not mean that nothing was changed.
    if (StartLocRec* s = startLocations.Find(unitId)) startLocations.Erase(s);
    const bool removed = operations.RemoveUnit(unitId);
    if (removed && operations.GetFirstMissionUnit() == 0) RefreshSideWindow();
    return removed;
}

// Passed on to the mission that holds the unit. For a unit without a mission nothing happens, as
// in EndUnitReplenishing and ClearUnitTask.
void Side::BeginUnitReplenishing(std::uint16_t unitId)
{
    if (MissionRec* m = operations.GetMissionOfUnit(unitId)) m->BeginReplenishing(unitId);
}

void Side::EndUnitReplenishing(std::uint16_t unitId)
{
    if (MissionRec* m = operations.GetMissionOfUnit(unitId)) m->EndReplenishing(unitId);
}

void Side::ClearUnitTask(std::uint16_t unitId)
{
    if (MissionRec* m = operations.GetMissionOfUnit(unitId)) m->ClearUnitTask(unitId);
}

void Side::ReissueMissionPaths()
{
    // Every unit the side's missions hold is given its current path again, so the planner routes it
    // round the changed zones.
    Arena* world = CurrentWorld();
    if (!world) return;
    for (Unit* u = world->Units().First(); u; u = IDListOf<Unit>::Next(u)) {
        if (u->sideId != GetId() || operations.MissionOf(u->GetId()) == 0) continue;
        // A null copy is skipped, so SetUnitPath is never called here without a path.
        if (PathPoint* copy = GetUnitPathCopy(*u)) SetUnitPath(copy, u->GetId());
    }
}

// Stores the player flag in every case. The clean-up below it runs only for a side that becomes
// the player's with prepare set, in a scenario that is not a saved game, so loading a save keeps
// its missions and reference points.
void Side::SetCurrent(std::uint8_t flag, std::uint8_t prepare)
{
    playerFlag = flag;
    if (flag == 0 || prepare == 0) return;
    if (GetSessionScenarioHeader().IsSavedGame()) return;
    operations.DissolveMissions();
    RemoveUnlockedReferencePoints();
    // Tested after the missions and unlocked points are gone, so the bit spares the pending
    // launches and nothing else.
    if (XOAssistance() & kKeepPendingLaunches) return;
    Arena* world = CurrentWorld();
    if (!world) return;
    // The group ids are gathered first and worked through afterwards, so the walk over the world's
    // units does not depend on what aborting a launch does to that list.
    std::vector<std::uint16_t> groups;
    for (Unit* u = world->Units().First(); u; u = IDListOf<Unit>::Next(u))
        if (u->sideId == GetId() && u->GroupType() != 0) groups.push_back(u->GetId());
    for (std::uint16_t g : groups) AbortPendingLaunches(g);
}

// Finds the unit a network by offering it to the side's other units in list order until one links.
// A current unit that already has a network skips the search, and only the shown network changes,
// for the player's side. The guide check at the end runs after both branches.
void Side::JoinUnitToNetwork(std::uint16_t unitId, bool force)
{
    Arena* world = CurrentWorld();
    Unit* u = FindUnit(unitId);
    if (!world || !u || u->IsRemoved() || u->IsNetworkExcluded()) return;
    const bool current = operations.CurrentUnit() == unitId;
    if (current && u->networkId != 0) {
        if (playerFlag) SetCurrentNetwork(FindNetwork(u->networkId));
    } else {
        Session* session = CurrentSession();
        // Forced mode comes from the caller, or from the difficulty bit when this is the player's
        // side and a session exists. Without a session only the caller's wish counts.
        bool forced = force || (playerFlag && session && (session->difficultyFlag & kAutomaticDatalinks));
        if (u->TypeLetter() == 'W') forced = false;  // weapons never join in the forced mode
        for (Unit* other = world->Units().First(); other; other = IDListOf<Unit>::Next(other)) {
            if (other == u || other->sideId != GetId() || other->IsRemoved() || other->TypeLetter() == 'W') continue;
            DetectionAttempt request(*other, *u, false);
            // The first link that succeeds ends the search, so the order of the world's unit list
            // decides which partner is taken.
            if (other->LinkWithUnit(request, forced ? 1 : 0)) break;
        }
        if (current) {
            // Reads networkId again because the search may have set it. If the current unit still
            // has no network, the first mission unit becomes current in its place.
            if (u->networkId != 0) SetCurrentNetwork(FindNetwork(u->networkId));
            else operations.SetCurrentUnit(operations.GetFirstMissionUnit());
        }
    }
    // The group shares its guide's network: when the guide's link ended where it already was (or
    // the other unit moved to it), no network change told the group, so it is checked here.
    if (auto* g = dynamic_cast<Group*>(u->groupId != 0 ? FindUnit(u->groupId) : nullptr); g && g->guide == unitId)
        g->ScheduleNetworkCheck();
}

// The code is the index into the table, so the order of the texts matters: 0 gives " Launched", 1
// gives " Hit". A code of kResultCodes or more gives an empty text rather than a read past the
// end.
const char* Side::WeaponResultText(std::uint8_t code)
{
    static const char* const kTexts[kResultCodes] = {
        " Launched",
        " Hit",
        " Missed",
        " Shot Down",
        " Crashed",
        " Self-Destructed due to non-existent target",
        " Self-Destructed due to circular run",
        " Self-Destructed due to invalid location",
        " Self-Destructed due to invalid Speed/Altitude combination",
        " Self-Destructed due to violating minimum altitude",
        " Ran out of Fuel",
        " Self-Destructed due to lack of illumation: no director",
        " Self-Destructed due to no LOS to target",
        " Self-Destructed due to lack of illumination: no directing unit",
        " Self-Destructed due to broken command link",
        " Self-Destructed due to failed target illumination",
    };
    return code < kResultCodes ? kTexts[code] : "";
}

void Side::CountWeaponResult(std::uint16_t weaponId, std::uint8_t resultCode)
{
    // Keeps codes without a text out of the tally, so WriteWeaponStatus has a text for what is
    // counted here.
    if (resultCode >= kResultCodes) return;
    ++weaponTally[weaponId][resultCode];
}

// Writes the side's name, then a block per weapon with one line for each result code in its tally.
// The texts bring their own leading space, so two spaces stand between count and text.
void Side::WriteWeaponStatus(std::ostream& out) const
{
    out << name << "\n";
    for (const auto& [weaponId, results] : weaponTally) {
        const AnnexWeapon* w = FindAnnexWeapon(weaponId);
        // A weapon the annex does not know is left out of the report, though its counts stay in
        // the tally.
        if (!w) continue;
        out << " " << w->modelNumber << " " << w->name << "\n";
        for (const auto& [code, count] : results) out << "   " << count << " " << WeaponResultText(code) << "\n";
        out << "\n";
    }
    out << "\n";
}

// Looks for the first gap, which works only while the list runs in ascending id order. With ids 1,
// 2 and 4 the candidate goes 1, 2, 3 and stops at 4, so 3 is returned. An empty list gives 1.
std::uint16_t Side::SmallestFreeReferencePointId()
{
    // Held in 32 bits so that the step past id 65535 gives 65536 instead of wrapping to 0. The
    // return line turns that value into 0, meaning no id is free.
    std::uint32_t candidate = 1;
    for (const ReferencePoint* p = referencePoints.First(); p; p = ReferencePointList::Next(p)) {
        if (candidate < p->GetId()) break;
        candidate = std::max<std::uint32_t>(candidate, p->GetId() + 1u);
    }
    return candidate > 0xFFFF ? 0 : static_cast<std::uint16_t>(candidate);
}

// Null has two meanings for the caller: on a client the request went to the server, elsewhere all
// ids are taken. Otherwise the list owns the new point and the pointer returned is only a view of
// it.
ReferencePoint* Side::AddReferencePoint(const LatLonPoint& position)
{
    // A client's points are the server's, which numbers the new one.
    if (missions::GetBuild() == missions::Build::Client) {
        SendAddReferencePoint(GetId(), position);
        return nullptr;
    }
    const std::uint16_t id = SmallestFreeReferencePointId();
    if (id == 0) return nullptr;
    auto p = std::make_unique<ReferencePoint>(id);
    p->SetLocation(position);
    // Needs the location set just before it. MoveSelectedReferencePoint keeps the same order.
    p->UpdateProjection();
    p->sideId.SetRaw(GetId());
    p->UpdateLabel();
    return referencePoints.Insert(std::move(p));
}

void Side::MoveSelectedReferencePoint(const LatLonPoint& position)
{
    ReferencePoint* p = referencePoints.Find(SelectedRefPointId());
    if (!p || p->Locked()) return;
    // A client only sends the request and leaves its own copy of the point where it is.
    if (missions::GetBuild() == missions::Build::Client) return SendMoveReferencePoint(GetId(), p->GetId(), position);
    p->SetLocation(position);
    p->UpdateProjection();
    // Missions built on the point learn of the move once the missions subsystem has zoned missions.
}

void Side::RemoveUnlockedReferencePoints()
{
    for (ReferencePoint* p = referencePoints.First(); p;) {
        // Fetched before the erase, because p can no longer be followed once it has left the list.
        ReferencePoint* next = ReferencePointList::Next(p);
        if (!p->Locked()) referencePoints.Erase(p);
        p = next;
    }
}

// Draws evenly among a unit's n alternative positions and the place where it already stands.
// Without a random generator every unit stays put.
void Side::RandomizeStartLocations()
{
    RandomGen* random = GetArenaRandomGen();
    if (!random) return;
    for (StartLocRec* s = startLocations.First(); s; s = StartLocList::Next(s)) {
        Unit* u = FindUnit(s->GetId());
        // Skipped before the draw, so a record whose unit does not exist uses up no random number.
        if (!u) continue;
        const std::uint64_t n = s->positions.Count();
        // Scales a 32-bit random value to 0..n; the 64-bit product keeps the high bits. With n =
        // 3, a raw value of 0x80000000 gives 2^31 * 4 / 2^32 = 2, the second position.
        const std::uint64_t k = (static_cast<std::uint64_t>(random->NextRaw()) * (n + 1)) >> 32;
        // 0 stands for the present place. A record without positions has n = 0 and ends here too.
        if (k == 0) continue;
        const IDPosRec* p = s->positions.First();
        // k counts from 1, so k - 1 steps lead from the first position to the drawn one.
        for (std::uint64_t i = 1; i < k && p; ++i) p = IDPosRecList::Next(p);
        if (p) u->MoveToStartPosition(p->position);
    }
}
