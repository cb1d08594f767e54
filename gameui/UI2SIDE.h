#pragma once
// The mission windows', launch windows' and side window's way into the missions of the player's
// current side (taken anew on every call): each call hands the work to the side's operations manager.
// A call that needs a side and finds none reports a non-fatal error and answers nothing; a mission id
// the side does not hold answers nothing, silently. Also the side window's record of the interface
// section.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/DialogSpec.h"

struct MissionSettings;
struct MissionAircraftLine;
class PlaneRecRefList;

namespace UI2SIDE {
/// A strike or ferry mission (create codes 9-13) of the named side over the targets, with the settings
/// (none: the kind's own); its id, 0 when refused.
std::uint16_t CreateNewMission(std::uint16_t sideId, const std::string& name, std::uint16_t createCode,
                               std::uint16_t option, const std::vector<std::uint16_t>& targets,
                               const MissionSettings* settings);
/// A patrol, transit or reconnaissance mission (create codes 1-7) over the zone's reference points.
std::uint16_t CreateNewZonedMission(std::uint16_t sideId, const std::string& name, std::uint16_t createCode,
                                    const std::vector<std::uint16_t>& zone, const MissionSettings* settings);
/// A list dialog of the side's missions but NoMission (item value: the mission id); starts an edit: until
/// it ends, the unit lists and deletions below work on the missions' edit copies, which the end with
/// apply commits and the end without drops.
std::unique_ptr<DialogSpec> GetMissionList();
/// The mission holds exactly the list's units (mission 0: nothing).
void SetAssigned(std::uint16_t missionId, const DialogList& units);
/// The mission's units as a list (item value: the unit id); none for mission 0 or no such mission.
std::optional<DialogList> GetAssigned(std::uint16_t missionId);
/// The listed units go back to NoMission.
void SetUnAssigned(std::uint16_t missionId, const DialogList& units);
/// The units on no mission that the mission would take.
std::optional<DialogList> GetUnAssigned(std::uint16_t missionId);
/// A copy of the mission's display text.
std::optional<std::string> GetMissionText(std::uint16_t missionId);
/// Ids 3 and up: the units go back to NoMission and the mission is deleted; 1 and 2 stay.
void DeleteMission(std::uint16_t missionId, std::uint16_t sideId);
/// Ends the mission windows' edit.
void StopEditingMissions(bool apply);
/// The mission takes a copy of the name.
void MissionNewName(const std::string& name, std::uint16_t missionId);
/// The mission's settings record, edited in place by the mission window; a changed record reaches the
/// mission when the edit ends with apply. Null for no such mission.
MissionSettings* GetMissionSettings(std::uint16_t missionId);
}  // namespace UI2SIDE

/// The mission's aircraft, one reference per aircraft entry on it (mission 1: the side's unassigned
/// aircraft); none for no side (no message) or no such mission.
std::optional<std::vector<MissionAircraftLine>> GetMissionAircraftList(std::uint16_t missionId);
/// The mission the launch window's aircraft are assigned to or taken from (0: none chosen).
std::uint16_t SelectedAircraftMission();
void SetSelectedAircraftMission(std::uint16_t missionId);
/// The listed aircraft (the ones the launch window has marked) move from NoMission to the selected
/// mission (NoMission when none is chosen); the choice is cleared. Nothing without a side.
void AssignAircraftToSelectedMission(const std::vector<MissionAircraftLine>& aircraft);
/// The removal: the listed aircraft leave the selected mission for NoMission; the choice is cleared.
void RemoveAircraftFromSelectedMission(const std::vector<MissionAircraftLine>& aircraft);

/// Whether the mission windows' edit copies are open on the player's side (aircraft moves then go to
/// them and wait for the end of the edit).
bool MissionEditCopiesOpen();
/// During that edit: the mission's edited aircraft as the launch window's list (same reference ids);
/// null when it has none.
std::unique_ptr<PlaneRecRefList> GetEditedMissionAircraft(std::uint16_t missionId);
/// During that edit: the launch window's whole list comes back; its marked references move from
/// NoMission's edited aircraft to the selected mission's (`assign`) or back. The choice is cleared.
void SettleEditedAircraft(std::unique_ptr<PlaneRecRefList> list, bool assign);
/// The mission's name for the unit windows; none for no side or no such mission (no message).
std::optional<std::string> GetMissionNameForUnit(std::uint16_t missionId);
/// The plotted mission's option on the player's side: true without a world or side, false without
/// mission 2.
bool GetPlottedMissionOption();
/// Sets the option on every mission of the player's side.
void SetPlottedMissionOption(bool on);
/// The player's side goes weapons free: every mission's option set, and the staff tells the player
/// (an alert when its category 0x20 is shown, the interface sound, the message log).
void OrderSideWeaponsFree();
/// The staff's words for it.
inline constexpr const char* kWeaponsFreeAlert = "ALERT:  weapons free, repeat, weapons free.";
/// A zoned mission takes the selected reference points it does not hold yet and replans; an empty
/// selection is reported to the player.
void ApplyReferencePointsToMission(std::uint16_t missionId);
/// A zoned mission gives up the selected reference points.
void RemoveReferencePointsFromMission(std::uint16_t missionId);
/// A reference point of the player's side that no order has locked goes.
void DeleteReferencePoint(std::uint16_t pointId);

/// The side window's placement (left, top, width, height); width 0 until it is set.
using SideWindowPlacement = std::array<std::int32_t, 4>;
/// Sets an unset placement: 400 x 120, centred across, 120 below the middle of a screen of that size.
void InitSideWindowPlacement(SideWindowPlacement& placement, int screenWidth, int screenHeight);
/// u16 24 then the four values (18 bytes), the placement set first when it was not.
void WriteSideWindowRecord(ByteWriter& w, SideWindowPlacement& placement, int screenWidth, int screenHeight);
/// The four values (the id was read by the caller); false on a short record.
bool ReadSideWindowRecord(ByteReader& r, SideWindowPlacement& placement);
