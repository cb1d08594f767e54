#pragma once
// How the game's messages for the player are routed: who sees a unit's message, staff alerts by
// category against the "ExecutiveOfficerBoxAppears" mask, the staff sounds by unit letter, and the
// after-action log line for messages that are not the player's. Alerts open a Staff_Window when the
// window manager exists.
#include <cstdint>
#include <string>

#include "gameui/SoundManager.h"

/// Staff-alert categories (the mask bits of "ExecutiveOfficerBoxAppears").
namespace staffcat {
constexpr std::uint16_t kContact = 0x004;        ///< contact reports
constexpr std::uint16_t kContactDetail = 0x008;  ///< contact reports, set together with 0x080
constexpr std::uint16_t kUnitStatus = 0x010;     ///< aircraft, ship and facility status
constexpr std::uint16_t kAircraftState = 0x020;  ///< aircraft fuel, airspeed and load
constexpr std::uint16_t kContactSound = 0x080;   ///< contact reports with the second staff sound
constexpr std::uint16_t kAlways = 0x100;         ///< shown whatever the mask
}  // namespace staffcat

/// The interface sound every other alert plays.
constexpr std::uint32_t kInterfaceSound = 0x7000B;

/// The side is 0 or the player's, and the network is 0, none is displayed, or it is the displayed one.
bool IsPlayerView(std::uint16_t sideId, std::uint16_t networkId);
/// The "ExecutiveOfficerBoxAppears" mask has one of the bits.
bool StaffBoxEnabled(std::uint32_t bits);
/// The sound of an alert: categories 0x004 and 0x080 by the unit letter, any other the interface sound.
std::uint32_t StaffAlertSound(std::uint16_t category, std::uint8_t unitLetter);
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
/// The end-of-scenario result picture (victory or not): recorded, and on the screen outside automatic
/// runs the victory or defeat window with its sound (0x60001 victory, 0x60000 not).
void ShowPauseWindow(bool victory);
/// The victory tune (0x60003) once, when interface sounds are on.
void PlayVictorySound();
