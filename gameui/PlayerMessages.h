#pragma once
// Least form of the game interface's message routing for events: who sees a unit's message, staff
// alerts, sounds and the after-action log line. Until the staff and message windows exist, a message for
// the player goes to the game-message path and the windows are counted; sounds go to the sound manager.
#include <cstdint>
#include <string>

#include "gameui/SoundManager.h"

/// The side is 0 or the player's, and the network is 0, none is displayed, or it is the displayed one.
bool IsPlayerView(std::uint16_t sideId, std::uint16_t networkId);
/// Alert-mask bit test of the "ExecutiveOfficerBoxAppears" setting (every bit on until options exist).
bool StaffBoxEnabled(std::uint32_t bit);
/// Staff alert: shown to the player when it concerns their view (category 256: always), else logged.
void ShowStaffAlert(const std::string& text, std::uint16_t networkId, std::uint16_t sideId, std::uint32_t windowValue,
                    std::uint16_t category, std::uint8_t unitLetter);
/// A unit's message: to the player (window when `staffBit` is enabled, sound 0x7000B, message log) or to
/// the after-action log.
void ShowUnitMessage(const std::string& text, std::uint16_t sideId, std::uint16_t networkId, std::uint32_t staffBit);

/// Counters for tests and diagnostics.
struct PlayerMessageCounts {
    unsigned sounds = 0, staffWindows = 0;
};
PlayerMessageCounts& GetPlayerMessageCounts();
