#pragma once
// Where staff alerts go when a build has no player at its screen: the server hands each to the players
// of the game that raised it. Set once at start-up; null brings back the player's own alerts.
#include <cstdint>
#include <string>

using StaffAlertRoute = void (*)(const std::string& text, std::uint16_t networkId, std::uint16_t sideId,
                                 std::uint32_t windowValue, std::uint16_t category, std::uint8_t unitLetter);
void SetStaffAlertRoute(StaffAlertRoute route);
/// The route set, or null.
StaffAlertRoute GetStaffAlertRoute();
