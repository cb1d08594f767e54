#pragma once
// Least form of the interface's player-unit test (the sides subsystem builds the real one, with the
// show-all view).
#include <cstdint>

/// The unit exists, is not removed and belongs to the player's current side.
bool IsPlayerUnit(std::uint16_t unitId);
