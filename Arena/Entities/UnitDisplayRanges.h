#pragma once
// What the map's range rings of a unit show beside the sensor and weapon summaries the unit keeps: how
// many convergence-zone rings its sonars reach, and the range of its fuel at its current speed.
#include <cstdint>

class Unit;

/// The largest convergence-zone count over the unit's sonars; 0 without one.
std::uint16_t GetMaxSonarRingCount(const Unit& unit);
/// Nautical miles the unit goes on its fuel at its current speed (at most 65535); 0 when stopped or
/// when its endurance is unlimited.
std::uint16_t GetRangeRingRange(Unit& unit);
