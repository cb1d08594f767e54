#pragma once
// The order that lays a sonobuoy leg: a new line unit at the leg's start and one drop order at the
// start and at each drop point put into the aircraft's path along the leg, a spacing apart that the
// buoy's class decides.
#include <cstdint>

class PathPoint;

/// Spacing without a buoy class: 10 nm (1/4096 nm).
constexpr std::int32_t kSpacingWithoutClass = 10 * 4096;
/// The spacing a buoy's figure d gives: d nm from 3 on, 2d nm below, 5 nm when it is 0 (1/4096 nm).
constexpr std::int32_t SpacingForValue(std::uint16_t d)
{
    return d == 0 ? 5 * 4096 : d >= 3 ? std::int32_t{d} * 4096 : std::int32_t{d} * 8192;
}
/// The spacing of buoys of that weapon class (0: no class, or a class not in the database): the
/// longest rated range of its sonars as the figure.
std::int32_t SonobuoySpacingOf(std::uint16_t buoyClass);

/// Lays a line along the leg from `first` to the point after it: the line unit (next free id, the
/// unit's side, type group 0x9000) at `first`; a drop of the unit's buoy for `kind` (the one a drop
/// takes, FindDropSonobuoy) on `first` and on a new path point a spacing further each time while the leg
/// lasts, at most 101; a leg shorter than one spacing gets one extra drop point. Answers the head of
/// the path; without a point after `first` nothing is laid; a unit that does not exist is reported as
/// "CreateSonobuoyLeg:: unit nonexistant" (non-fatal).
PathPoint* CreateSonobuoyLeg(PathPoint* first, std::uint16_t unitId, std::uint8_t kind);
