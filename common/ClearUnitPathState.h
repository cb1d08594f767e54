#pragma once
// The two marks of a unit whose route is being planned (state flag 0x1 and status bit 0x20), and the
// cancelling of all of a unit's pending path work.
#include <cstdint>

class Unit;

/// Status-word bit of a unit with a route request being planned.
inline constexpr std::uint16_t kStatusPathPending = 0x20;

/// Sets or clears both planning marks (change-tracked).
void MarkUnitPlanning(Unit& unit, bool planning);
/// Deletes the unit's queued route requests, drops its queued navigation request (1), unit path (7)
/// and return path (4) events in that order, and clears its planning marks when the unit exists.
void ClearUnitPathState(std::uint16_t unitId);
