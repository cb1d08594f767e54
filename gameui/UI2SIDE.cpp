/*
 * Passes the mission, launch and side windows' requests to the operations manager of a side,
 * usually the player's current one. While a mission edit is open, the unit lists and deletions go
 * to the missions' edit copies; otherwise they change the live missions. The edit starts with the
 * mission list and lasts until it is ended with apply or without. Aircraft moves also depend on
 * one shared choice of mission, which is set first and used up by the move. In the client build,
 * creating missions and deleting reference points send a message instead of changing the side.
 */
#include "gameui/UI2SIDE.h"

#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/ZonedMission.h"
#include "MISSION/AirFacility.h"
#include "MISSION/MissionRec.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/PlaneRecRef.h"
#include "common/GameErrors.h"
#include "gameui/PlayerMessages.h"
#include "gameui/SideSelection.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"

namespace {
// The silent lookup: null without a world or a current side. Callers for which a missing side is
// an ordinary case use this one, the others PlayerSideOrReport.
Side* PlayerSide()
{
    Arena* world = CurrentWorld();
    return world ? world->Sides().GetCurrentSide() : nullptr;
}

// The player's side, or the non-fatal error naming the operation.
Side* PlayerSideOrReport(const char* operation)
{
    Side* side = PlayerSide();
    if (!side) ReportNonfatalError(std::string(operation) + ": no current side!");
    return side;
}

// Side id 0 is never looked up; it is reported just like an id that finds no side.
Side* NamedSideOrReport(std::uint16_t sideId)
{
    Side* side = sideId ? FindSide(sideId) : nullptr;
    if (!side) ReportNonfatalError("UI2SIDE::CREATENEWMISSION: no current side!");
    return side;
}

// List items carry wider values than mission and unit ids. Zero and values above 0xFFFF are
// dropped before the cast, which would otherwise turn 65537 into unit 1.
std::vector<std::uint16_t> IdsOf(const DialogList& list)
{
    std::vector<std::uint16_t> ids;
    for (const dialog_list_member& m : list)
        if (m.id != 0 && m.id <= 0xFFFF) ids.push_back(static_cast<std::uint16_t>(m.id));
    return ids;
}

// A new mission takes the dialog's settings.
std::uint16_t WithSettings(Side& side, std::uint16_t missionId, const MissionSettings* settings)
{
    // A refused creation (id 0) or null settings skips the lookup, and the id passes through
    // unchanged either way.
    if (MissionRec* m = missionId && settings ? side.operations.FindMission(missionId) : nullptr) m->ApplySettings(*settings);
    return missionId;
}

// During an edit begun by GetMissionList the windows change the missions' edit copies.
MissionRec* EditedMission(Side& side, std::uint16_t missionId)
{
    // Null means either that no edit is open or that the mission is not found, so a caller that
    // must tell the two apart has to ask EditingCopies itself.
    return side.operations.EditingCopies() ? side.operations.FindMission(missionId) : nullptr;
}

DialogList UnitList(const std::vector<std::uint16_t>& ids)
{
    DialogList list;
    for (const std::uint16_t id : ids) {
        const Unit* u = FindUnit(id);
        // An id without a unit still gets a row, named by its number: 412 shows as "412". The item
        // value stays the id, so the list can be handed back whole.
        list.push_back(dialog_list_member{u ? u->name : std::to_string(id), 0, id, {}, {}, {}});
    }
    return list;
}
}  // namespace

std::uint16_t UI2SIDE::CreateNewMission(std::uint16_t sideId, const std::string& name, std::uint16_t createCode,
                                        std::uint16_t option, const std::vector<std::uint16_t>& targets,
                                        const MissionSettings* settings)
{
    Side* side = NamedSideOrReport(sideId);
    // The client returns 0 here although the request was sent, so in that build 0 does not mean a
    // refusal.
    if (side && missions::GetBuild() == missions::Build::Client) {
        // The server makes it: the mission and its id come with its next update.
        SendCreateMission(sideId, name, createCode, settings ? *settings : MissionSettings{}, option, targets);
        return 0;
    }
    return side ? WithSettings(*side, side->operations.CreateMission(name, createCode, targets), settings) : 0;
}

std::uint16_t UI2SIDE::CreateNewZonedMission(std::uint16_t sideId, const std::string& name,
                                             std::uint16_t createCode, const std::vector<std::uint16_t>& zone,
                                             const MissionSettings* settings)
{
    Side* side = NamedSideOrReport(sideId);
    if (side && missions::GetBuild() == missions::Build::Client) {
        SendCreateZonedMission(sideId, name, createCode, settings ? *settings : MissionSettings{}, zone);
        return 0;
    }
    return side ? WithSettings(*side, side->operations.CreateZonedMission(name, zone, createCode), settings) : 0;
}

std::unique_ptr<DialogSpec> UI2SIDE::GetMissionList()
{
    Side* side = PlayerSideOrReport("UI2SIDE::GetMissionList");
    if (!side) return nullptr;
    OperationsManager& ops = side->operations;
    // Every mission begins its edit copies: the window's changes reach the missions only when the edit
    // ends with apply.
    ops.GetMissionList();
    DialogList list;
    for (const std::uint16_t id : ops.MissionIds()) {
        // The entry of kind 1 is left out of the list; its units are reached through the
        // unassigned calls instead.
        if (ops.GetMissionKind(id) == 1) continue;
        list.push_back(dialog_list_member{ops.MissionDescription(id), 0, id, {}, {}, {}});
    }
    auto spec = NewDialogSpec(0, nullptr);  // the mission window lays it out
    AddListDialData(*spec, std::move(list));
    return spec;
}

void UI2SIDE::SetAssigned(std::uint16_t missionId, const DialogList& units)
{
    Side* side = PlayerSideOrReport("UI2SIDE::SetAssigned");
    if (!side || missionId == 0) return;
    // With an edit open the copy takes the dialog list as it is, and the live mission stays
    // unchanged until the edit is applied. Without one, the ids are filtered and set on the live
    // mission at once.
    if (MissionRec* m = EditedMission(*side, missionId)) return m->SetUnitList(units);
    side->operations.SetUnitList(missionId, IdsOf(units));
}

std::optional<DialogList> UI2SIDE::GetAssigned(std::uint16_t missionId)
{
    Side* side = PlayerSideOrReport("UI2SIDE::GetAssigned");
    // None says that there is no such mission; a mission without units gives an empty list
    // instead.
    if (!side || missionId == 0 || !side->operations.HasMission(missionId)) return std::nullopt;
    if (MissionRec* m = EditedMission(*side, missionId)) return m->GetUnitList(nullptr);
    return UnitList(side->operations.UnitsOf(missionId));
}

void UI2SIDE::SetUnAssigned(std::uint16_t, const DialogList& units)
{
    Side* side = PlayerSideOrReport("UI2SIDE::SetUnAssigned");
    if (!side) return;
    // Unassigning during an edit means handing the list to NoMission's own copy, so the mission id
    // of the call is not needed.
    if (MissionRec* none = EditedMission(*side, OperationsManager::kNoMission)) return none->SetUnitList(units);
    const std::vector<std::uint16_t> ids = IdsOf(units);
    Side::SetUnAssigned(side, true, &ids);
}

std::optional<DialogList> UI2SIDE::GetUnAssigned(std::uint16_t missionId)
{
    Side* side = PlayerSideOrReport("UI2SIDE::GetUnAssigned");
    if (!side) return std::nullopt;
    if (MissionRec* none = EditedMission(*side, OperationsManager::kNoMission)) {
        // The mission serves as the filter for NoMission's units. During an edit it must exist: id
        // 0 or an unknown id gives none rather than an unfiltered list.
        MissionRec* filter = missionId ? side->operations.FindMission(missionId) : nullptr;
        if (!filter) return std::nullopt;
        return none->GetUnitList(filter);
    }
    const auto ids = Side::GetUnAssigned(side, missionId);
    if (!ids) return std::nullopt;
    return UnitList(*ids);
}

std::optional<std::string> UI2SIDE::GetMissionText(std::uint16_t missionId)
{
    Side* side = PlayerSideOrReport("UI2SIDE::GetMissionText");
    if (!side || !side->operations.HasMission(missionId)) return std::nullopt;
    return side->operations.MissionDescription(missionId);
}

void UI2SIDE::DeleteMission(std::uint16_t missionId, std::uint16_t)
{
    Side* side = PlayerSideOrReport("UI2SIDE::DeleteMission");
    // Ids 1 and 2 are NoMission and the plotted mission, which the other calls here rely on
    // finding.
    if (!side || missionId < 3) return;
    if (MissionRec* m = EditedMission(*side, missionId)) {
        // NoMission's copy is passed along to receive the units. The return below stands outside
        // this test, so an open edit on a found mission never falls through to deleting the live
        // one.
        if (MissionRec* none = side->operations.FindMission(OperationsManager::kNoMission)) m->DeleteInEdit(*none);
        return;
    }
    side->operations.DeleteMission(missionId);
}

void UI2SIDE::StopEditingMissions(bool apply)
{
    if (Side* side = PlayerSideOrReport("UI2SIDE::StopEditingMissions")) side->operations.EndMissionEdit(apply);
}

void UI2SIDE::MissionNewName(const std::string& name, std::uint16_t missionId)
{
    if (Side* side = PlayerSideOrReport("UI2SIDE::MissionNewName")) side->operations.SetMissionName(missionId, name);
}

MissionSettings* UI2SIDE::GetMissionSettings(std::uint16_t missionId)
{
    Side* side = PlayerSideOrReport("UI2SIDE::GetMissionSettings");
    return side ? side->operations.MissionSettingsRecord(missionId) : nullptr;
}

namespace {
// Shared by the live and the edit-copy moves. 0 means that no mission is chosen, and both moves
// then use NoMission.
std::uint16_t g_aircraftMission = 0;

// One move for both directions. With mission 5 chosen, assigning moves from NoMission to 5 and
// removing moves from 5 to NoMission.
void MoveSelectedAircraft(const std::vector<MissionAircraftLine>& aircraft, bool assign)
{
    const std::uint16_t chosen = g_aircraftMission ? g_aircraftMission : OperationsManager::kNoMission;
    // Cleared before the side is looked up, so the choice is used up even when nothing can be
    // moved and cannot leak into the next move.
    g_aircraftMission = 0;
    Side* side = PlayerSide();
    if (!side) return;
    if (assign) side->operations.MoveMissionAircraft(aircraft, OperationsManager::kNoMission, chosen);
    else side->operations.MoveMissionAircraft(aircraft, chosen, OperationsManager::kNoMission);
}
}  // namespace

std::optional<std::vector<MissionAircraftLine>> GetMissionAircraftList(std::uint16_t missionId)
{
    Side* side = PlayerSide();
    if (!side) return std::nullopt;
    return side->operations.MissionAircraft(missionId);
}

std::uint16_t SelectedAircraftMission() { return g_aircraftMission; }
void SetSelectedAircraftMission(std::uint16_t missionId) { g_aircraftMission = missionId; }

void AssignAircraftToSelectedMission(const std::vector<MissionAircraftLine>& aircraft) { MoveSelectedAircraft(aircraft, true); }

void RemoveAircraftFromSelectedMission(const std::vector<MissionAircraftLine>& aircraft)
{
    MoveSelectedAircraft(aircraft, false);
}

bool MissionEditCopiesOpen()
{
    Side* side = PlayerSide();
    return side && side->operations.EditingCopies();
}

std::unique_ptr<PlaneRecRefList> GetEditedMissionAircraft(std::uint16_t missionId)
{
    Side* side = PlayerSide();
    MissionRec* m = side ? EditedMission(*side, missionId) : nullptr;
    // Null covers no side, no open edit and no such mission alike; no message is shown for them.
    return m ? m->GetEditedAircraftList() : nullptr;
}

// Takes ownership of the list, also when it returns early. The choice is read and cleared as in
// MoveSelectedAircraft.
void SettleEditedAircraft(std::unique_ptr<PlaneRecRefList> list, bool assign)
{
    const std::uint16_t chosen = g_aircraftMission ? g_aircraftMission : OperationsManager::kNoMission;
    g_aircraftMission = 0;
    Side* side = PlayerSide();
    MissionRec* m = side ? EditedMission(*side, chosen) : nullptr;
    MissionRec* none = side ? EditedMission(*side, OperationsManager::kNoMission) : nullptr;
    // Both copies are needed, as the references pass between the two missions; without an open
    // edit both are null and nothing moves.
    if (!m || !none || !list) return;
    if (assign) m->AssignEditedAircraft(std::move(list), &none->editAircraft);
    else m->UnassignEditedAircraft(std::move(list), none->editAircraft);
}

std::optional<std::string> GetMissionNameForUnit(std::uint16_t missionId)
{
    Side* side = PlayerSide();
    const std::string* name = side ? side->operations.MissionName(missionId) : nullptr;
    if (!name) return std::nullopt;
    // Returned as a copy, so the caller holds no pointer into the side's missions.
    return *name;
}

bool GetPlottedMissionOption()
{
    Side* side = PlayerSide();
    if (!side) return true;
    // Asked first, so a side without the plotted mission answers false without its option being
    // read.
    if (!side->operations.HasMission(OperationsManager::kPlotted)) return false;
    return side->operations.MissionOption(OperationsManager::kPlotted);
}

void SetPlottedMissionOption(bool on)
{
    Side* side = PlayerSide();
    if (!side) return;
    for (const std::uint16_t id : side->operations.MissionIds()) side->operations.SetMissionOption(id, on);
}

void OrderSideWeaponsFree()
{
    SetPlottedMissionOption(true);
    ShowUnitMessage(kWeaponsFreeAlert, 0, 0, staffcat::kAircraftState);
}

namespace {
/// The player's zoned mission of the id; null (nothing to do) for another mission.
ZonedMission* PlayerZonedMission(Side*& side, std::uint16_t missionId)
{
    // Also hands the side back through the reference. A non-null result implies a non-null side,
    // which is why the callers may dereference it after testing the mission alone.
    side = PlayerSide();
    if (!side || !side->operations.MissionZone(missionId)) return nullptr;
    return dynamic_cast<ZonedMission*>(side->operations.FindMission(missionId));
}

/// The selection is empty: the player is told that nothing was chosen to add or remove.
bool NothingPicked(Side& side, std::uint16_t missionId, const char* verb)
{
    if (!ObjectSelection().empty()) return false;
    // The name is dereferenced untested, so this may be called only for a mission already found;
    // the callers test the zoned mission first in the same condition.
    ShowUnitMessage(*side.operations.MissionName(missionId) + " no Reference Points selected to " + verb, side.GetId(), 0, 0x20);
    return true;
}
}  // namespace

void ApplyReferencePointsToMission(std::uint16_t missionId)
{
    Side* side = nullptr;
    ZonedMission* zoned = PlayerZonedMission(side, missionId);
    if (!zoned || NothingPicked(*side, missionId, "Add")) return;
    // The mission's own zone (box and description rebuilt), saved with it.
    zoned->AddReferencePoints(ObjectSelection());
    // Comes after the zone has changed, so that the reissued paths are made from the new points.
    side->ReissueMissionPaths();
}

void RemoveReferencePointsFromMission(std::uint16_t missionId)
{
    Side* side = nullptr;
    ZonedMission* zoned = PlayerZonedMission(side, missionId);
    if (!zoned || NothingPicked(*side, missionId, "Remove")) return;
    zoned->RemoveReferencePoints(ObjectSelection());
    side->ReissueMissionPaths();
}

void DeleteReferencePoint(std::uint16_t pointId)
{
    Side* side = PlayerSide();
    ReferencePoint* p = side && pointId ? side->referencePoints.Find(pointId) : nullptr;
    // Id 0, an unknown point and a locked point all end here without a message.
    if (!p || p->Locked()) return;
    if (missions::GetBuild() == missions::Build::Client) return SendDeleteReferencePoint(side->GetId(), pointId);
    side->referencePoints.Erase(p);
    // Compared by id, since the point must not be touched once erased. Clearing the selection
    // keeps it from naming a point that is gone.
    if (SelectedRefPointId() == pointId) SetSelectedRefPointId(0);
}

void InitSideWindowPlacement(SideWindowPlacement& placement, int screenWidth, int screenHeight)
{
    // A non-zero width marks a placement as set, so a window the player has placed is kept. On a
    // 1024 x 768 screen an unset one becomes left 312, top 504.
    if (placement[2] != 0) return;
    placement = {(screenWidth - 400) / 2, screenHeight / 2 + 120, 400, 120};
}

void WriteSideWindowRecord(ByteWriter& w, SideWindowPlacement& placement, int screenWidth, int screenHeight)
{
    w.u16(24);
    // Makes sure that a real width is written, not the unset 0; the caller's placement is changed
    // as well.
    InitSideWindowPlacement(placement, screenWidth, screenHeight);
    for (const std::int32_t v : placement) w.i32(v);
}

bool ReadSideWindowRecord(ByteReader& r, SideWindowPlacement& placement)
{
    // Read into a local first and checked once after all four values, so a short record leaves the
    // caller's placement as it was.
    SideWindowPlacement read{};
    for (auto& v : read) v = r.i32();
    if (!r.ok()) return false;
    placement = read;
    return true;
}
