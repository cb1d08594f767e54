#pragma once
// The game interface's side of route planning: a finished route request goes back to the game in a
// ReturnPathEvent, speed orders replace the unit's queued ones, and the displayed path of a unit being
// edited is refreshed.
#include <cstdint>

class Nav_Path;

namespace Game2Nav {
/// Schedules (with recording) a ReturnPathEvent carrying the request; the event owns it from then on.
void ReturnPath(Nav_Path* request);
/// Calls of RefreshSelectedUnitPath so far (tests and diagnostics).
unsigned long RefreshedPathCount();
/// Redraws the displayed path when that unit's path is being edited (until the path editor exists it
/// only marks the paths for redrawing).
void RefreshSelectedUnitPath(std::uint16_t unitId);
}  // namespace Game2Nav

/// Removes the unit's queued speed orders and schedules a new one, due now.
void SetUnitSpeed(std::uint16_t unitId, std::uint16_t speed_kt);
/// Removes the unit's queued altitude orders and schedules a new one, due now.
void SetUnitAltitude(std::uint16_t unitId, std::int32_t altitude_m);
