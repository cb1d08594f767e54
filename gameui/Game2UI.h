#pragma once
// The one seam between the simulation and the screens: every call the world, its units, events,
// sensors, navigation, sides and missions make of the interface is declared here, and nowhere else they
// may include. It includes no window-kit, window or other gameui/ header, so a change to a window does
// not rebuild the simulation. The screens implement the calls; headless runs and tests install a
// listener (gameui/Game2UIRecorder.h) instead of counting calls inside the windows. The services every
// layer calls (error reports, game messages, numbered texts) are below it in common/.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Math/LatLonPoint.h"

class AnnexPlane;
class AnnexWeapon;
class Mount;
class Nav_Path;
class PathPoint;
class Unit;
class UIW_WINDOW;
struct DialogSpec;

// ---- Messages and staff alerts ----------------------------------------------------------------------

/// Staff-alert categories (the mask bits of "ExecutiveOfficerBoxAppears").
namespace staffcat {
constexpr std::uint16_t kContact = 0x004;        ///< contact reports
constexpr std::uint16_t kContactDetail = 0x008;  ///< contact reports, set together with 0x080
constexpr std::uint16_t kUnitStatus = 0x010;     ///< aircraft, ship and facility status
constexpr std::uint16_t kAircraftState = 0x020;  ///< aircraft fuel, airspeed and load
constexpr std::uint16_t kContactSound = 0x080;   ///< contact reports with the second staff sound
constexpr std::uint16_t kAlways = 0x100;         ///< shown whatever the mask
}  // namespace staffcat

/// The side is 0 or the player's, and the network is 0, none is displayed, or it is the displayed one.
bool IsPlayerView(std::uint16_t sideId, std::uint16_t networkId);
/// Staff alert: the player's (by side and network) opens a window when the mask shows its category
/// (0x100 always), plays its sound and goes to the message log; anyone else's only to the after-action
/// log.
void ShowStaffAlert(const std::string& text, std::uint16_t networkId, std::uint16_t sideId, std::uint32_t windowValue,
                    std::uint16_t category, std::uint8_t unitLetter);
/// A unit's message: to the player (window when `staffBit` is enabled, sound 0x7000B, message log) or to
/// the after-action log.
void ShowUnitMessage(const std::string& text, std::uint16_t sideId, std::uint16_t networkId, std::uint32_t staffBit);
/// A question for the player (stop or continue): recorded, and a staff window with the answer callback
/// unless the run is automatic. callback(userValue, answer); the window calls it with no when it closes
/// unanswered. False when no window opened (the callback is never called then).
bool AskStaffQuestion(const std::string& text, std::int32_t userValue, void (*callback)(std::int32_t, bool));

// ---- Refresh requests and map marks -----------------------------------------------------------------

/// A fresh picture after the world changed (gameui/RefreshView.h).
void RefreshView(int flag);
/// The screen shows something that changed (the clock, a path): drawn by the next main-loop pass, so no
/// screen copy happens inside an event.
void ScreenChanged();
/// The map windows stop following or highlighting a unit that leaves the world.
void ForgetUnitOnMaps(std::uint16_t unitId);
/// The zoom maps following the unit centre on it again (under the interface lock: any thread).
void RecenterZoomWindowsOnUnit(std::uint16_t unitId);
/// Point-of-interest symbol 5 at the position on the main map.
void MarkPointOnMap(const LatLonPoint& position);
/// The star on every map window at the position the player sees for the id: the current network's
/// contact (none when it has an uncertainty area), else the unit when it is in the player's network.
void MarkUnitOnMaps(std::uint16_t id);
/// Rebuilds the side window's lists when it exists (recorded too).
void RefreshSideWindow();
/// Opens the side window, "View Selection" (the player chose to play on without units; a replay
/// starts); recorded too.
void OpenSideWindow();

// ---- Animations and sounds --------------------------------------------------------------------------

/// A weapon leaving the unit of the type letter, in the light there, and a weapon hitting one: the
/// animation or sound that fits (gameui/UnitAnimations.h chooses); each also tells the listener which
/// weapon it was (UICall::WeaponAnimation, "launch" or "hit").
void PlayLaunchAnimation(const AnnexWeapon& w, char typeLetter, int light);
void PlayWeaponAnimation(const AnnexWeapon& w, char typeLetter);
/// A null plane is reported as a non-fatal error and plays nothing.
void ShowPlaneLaunchAnimation(const AnnexPlane* p, char letter, int light);
void ShowPlaneLandAnimation(const AnnexPlane* p, char letter, int light);
/// Plays the sample of id once (volume 255, centre, its own rate) under "Sound" bit 0x4.
bool PlaySoundResource(std::uint32_t id);
/// The victory tune (0x60003) once, when interface sounds are on.
void PlayVictorySound();

// ---- Results ----------------------------------------------------------------------------------------

/// The end-of-scenario result picture (victory or not): recorded, and on the screen outside automatic
/// runs the victory or defeat window with its sound (0x60001 victory, 0x60000 not).
void ShowPauseWindow(bool victory);
/// Outside automatic runs: keeps the end-of-scenario text (every side's victory and loss reports, as the
/// results file holds them) and opens the evaluation window (BackEndWindow; a non-zero result: the
/// scenario was ended early) when the screen exists, which it returns; without a screen the result
/// window is told whether the player's side met its conditions and the session closes. In automatic
/// runs writes the results file and answers null.
UIW_WINDOW* ShowScenarioResults(int result);

// ---- Dialogs a unit or mission opens ----------------------------------------------------------------

/// Shows a prompted, possibly modal, dialog of a layout (the prompt above its items): a Dialog_Window
/// centred on the display when the interface runs and the layout has a description.
void ShowDialog(const std::string& prompt, std::uint32_t layout, std::unique_ptr<DialogSpec> spec, bool modal);
/// Makes the dialog the open one at (left, top) with its title, replacing any open dialog that has no
/// window; a Dialog_Window there when the interface runs and the layout has a description.
void ShowDialog(std::unique_ptr<DialogSpec> spec, int left, int top, const std::string& title);
/// The player's weapon dialogs (gameui/AttackDialog): the Attack Dialog on an attack order's spec (four
/// lists: attackers, targets, pools, records) and the ARM Target Selection on its one list. Windows when
/// the interface runs; otherwise the spec is the open dialog without a window, with the dialog's title.
void OpenAttackDialog(const std::string& title, std::unique_ptr<DialogSpec> spec);
void OpenARMAttackDialog(std::unique_ptr<DialogSpec> spec);

// ---- The player's view, selection and pick state ----------------------------------------------------

/// The control check behind every "you do not control" refusal: a live unit of a side a human plays,
/// in the world's current network (any network of that side while Show All is on). The editors act
/// for the current side: any of its units, in any network.
bool IsPlayerUnit(const Unit& unit);
bool IsPlayerUnit(std::uint16_t unitId);
/// The id is a member of the player's network (in the editors: a unit of the current side), or Show
/// All is on.
bool IsInPlayerNetwork(std::uint16_t id);
/// The id of the mission holding the unit on its side, 0 when none.
std::uint16_t GetUnitMissionId(std::uint16_t unitId);
/// The reference point chosen on the map, 0 = none.
std::uint16_t SelectedRefPointId();
/// The ids of the units the player has selected, in selection order (filled by the map's rubber band
/// and clicks). Read and changed under the global UI lock.
std::vector<std::uint16_t> SelectedUnitIds();
void SetSelectedUnitIds(std::vector<std::uint16_t> ids);
/// The interface's pick state: what the next map click does and the pointer that says so. An attack
/// order puts the maps in its pick; once the order has been handled the maps go back to plain selection.
/// The attack pick: map command mode 25 and the attack pointer (mouse image 1298).
void SetAttackPointerState();
/// Plain selection: map command mode 0 and the normal pointer (mouse image 1296). Without a mouse
/// device only the mode changes.
void ResetUIState();

// ---- Game2UI orders the simulation gives as the windows do ------------------------------------------

namespace Game2Nav {
/// Schedules (with recording) a ReturnPathEvent carrying the request; the event owns it from then on.
void ReturnPath(Nav_Path* request);
/// For the selected unit only: the edited path copy is taken anew from the unit's path, its current
/// point kept by place, a pending path-point click (mode 7) dropped, and the screen marked changed.
void RefreshSelectedUnitPath(std::uint16_t unitId);
}  // namespace Game2Nav

/// Removes the unit's queued speed orders and schedules a new one, due now.
void SetUnitSpeed(std::uint16_t unitId, std::uint16_t speed_kt);
/// A controlled unit joins the mission: a group with its members; any other unit alone, its aircraft
/// entries of its old mission (or none) following it. A client changes no mission: for the plotted one
/// it tells the server the unit was given orders (message 14).
void AssignUnitToMission(std::uint16_t unitId, std::uint16_t missionId, bool flag);
/// The current network's contacts with those ids are seen now.
void MarkContactsSeen(const std::vector<std::uint16_t>& ids);

namespace Game2UI {
/// Id and points: new outline (and mask). Id alone: new mask (0 deletes). Id 0: a new zone (mask 0 is
/// refused). Then the side's missions plan their paths again. Side 0 is the player's. Answers the id,
/// 0 when refused.
std::uint16_t SetThreatPoly(std::uint32_t mask, std::uint16_t zoneId, const PathPoint* points, std::uint16_t sideId);
}  // namespace Game2UI

struct ThreatPolyView {
    std::vector<LatLonPoint> points;
    std::string name;
};
/// The zone's points and name; none when the side or the zone does not exist (side 0 = the player's).
std::optional<ThreatPolyView> GetThreatPoly(std::uint16_t sideId, std::uint16_t zoneId);

// ---- Texts of the platform display that status reports and victory items share (gameui/TextSheets) ----

/// The sensor-type word (first row of the code wins; "" for a code without a row).
const char* SensorTypeText(std::uint32_t code);
/// The arc text of the low byte of a mount's or sensor's arc value ("" without a row).
const char* MountArcText(std::uint32_t arcs);
/// A unit mount's lines of the status report: name, arc, load, rate and state, then its weapons.
/// `ownerLetter` is the unit's type letter (an aircraft's loadout adds its ready time); a magazine's
/// name comes from the magazine records.
std::string MountStatusText(const Mount& mount, char ownerLetter, bool magazine = false);
// Class texts for the victory items; false when the class is missing. The buffer is zeroed first and
// the text cut to it.
bool GetShipClassTitle(char* buffer, std::uint16_t id, std::size_t length);
bool GetSubClassTitle(char* buffer, std::uint16_t id);      ///< 32 characters
bool GetPlaneClassTitle(char* buffer, std::uint16_t id);    ///< 32 characters
bool GetFacilityClassTitle(char* buffer, std::uint16_t id); ///< 32 characters
bool GetWeaponClassTitle(char* buffer, std::uint16_t id);   ///< 32 characters
