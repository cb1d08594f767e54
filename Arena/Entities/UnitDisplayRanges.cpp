/*
 * Works out two figures for a unit's range rings: the best convergence-zone count among its
 * sonars, and the distance its remaining endurance allows at its current speed.
 */
#include "Arena/Entities/UnitDisplayRanges.h"

#include <algorithm>

#include "Arena/Entities/Unit.h"
#include "sensors/SensorKinds.h"

std::uint16_t GetMaxSonarRingCount(const Unit& unit)
{
    std::uint32_t most = 0;
    for (const Sensor* s = unit.sensors.First(); s; s = IDListOf<Sensor>::Next(s))
        if (const auto* sonar = dynamic_cast<const Sonar*>(s)) most = std::max(most, sonar->CountConvergenceZones());
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(most, 0xFFFF));
}

std::uint16_t GetRangeRingRange(Unit& unit)
{
    const std::uint16_t knots = unit.speed;
    if (knots == 0) return 0;
    const std::int32_t seconds = unit.GetEndurance();
    if (seconds <= 0) return 0;  // -1: nuclear, no limit to show
    // 7200 seconds at 15 knots give 30 miles; the 64-bit product cannot overflow.
    const std::int64_t nm = std::int64_t{seconds} * knots / 3600;
    return static_cast<std::uint16_t>(std::min<std::int64_t>(nm, 0xFFFF));
}
