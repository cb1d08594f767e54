#pragma once
// How the game's messages for the player are routed: who sees a unit's message, staff alerts by
// category against the "ExecutiveOfficerBoxAppears" mask, the staff sounds by unit letter, and the
// after-action log line for messages that are not the player's. Alerts open a Staff_Window when the
// window manager exists. The calls the simulation makes are declared in the seam (gameui/Game2UI.h).
#include <cstdint>
#include <string>

#include "gameui/Game2UI.h"
#include "gameui/SoundManager.h"

/// The interface sound every other alert plays.
constexpr std::uint32_t kInterfaceSound = 0x7000B;

/// The "ExecutiveOfficerBoxAppears" mask has one of the bits.
bool StaffBoxEnabled(std::uint32_t bits);
/// The sound of an alert: categories 0x004 and 0x080 by the unit letter, any other the interface sound.
std::uint32_t StaffAlertSound(std::uint16_t category, std::uint8_t unitLetter);
/// Alerts raised while the side choice is open wait for it: once it closes they are shown (or not) for
/// the side then chosen, in the order they came.
void ReleaseHeldStaffAlerts();
/// The waiting alerts forgotten (their scenario closes).
void DropHeldStaffAlerts();

