#pragma once
// The order that lays a sonobuoy leg: a new line unit at the leg's start and one drop order on each drop
// point of the aircraft's path, a fixed spacing apart from the first point to the second.
#include <cstdint>

class PathPoint;

/// Miles between drop points (1/4096 nm).
constexpr std::int32_t kSonobuoySpacing = 2 * 4096;

/// Creates the line (next free unit id, the unit's side, the first point as its position) and hangs a
/// drop of buoy kind `kind` on the first point, on drop points put in every kSonobuoySpacing along the
/// first leg, and on the leg's far end. Answers the path the unit flies (`first`); without a world, a
/// unit or a first point the path is left as it is and no line is made.
PathPoint* CreateSonobuoyLeg(PathPoint* first, std::uint16_t unitId, std::uint8_t kind);
