#pragma once
// Daylight, twilight or night at a place, from local solar time and tables by half-month and latitude.
#include <cstdint>

#include "Math/LatLonPoint.h"
#include "common/ClockStamp.h"

enum class LightCondition : std::uint8_t { Daylight = 1, Night = 2, Twilight = 4 };

/// Sunrise, sunset and twilight length in minutes after local midnight.
struct LightTimes {
    std::int32_t sunrise = 0;
    std::int32_t sunset = 0;
    std::int32_t twilight = 0;
};

/// Table values for a local date and a latitude (clamped to 89 degrees; southern rows shifted 6 months).
LightTimes LightTimesAt(const ClockStamp& local, std::int32_t latitude);
/// Strict comparisons: the exact minute of sunrise or sunset counts as night.
LightCondition LightConditionFor(std::int32_t minuteOfDay, const LightTimes& times);
/// At a world calendar time: the local time is the world time plus longitude / 1024 seconds.
LightCondition LightConditionAtTime(const CalendarTime& world, const LatLonPoint& position);
/// At the current session's world time.
LightCondition LightConditionAt(const LatLonPoint& position);
LightCondition GetLightConditionAtPosition(LatLonPoint position);
