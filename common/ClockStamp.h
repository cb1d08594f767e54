#pragma once
// Calendar stamps and local solar time.
#include <cstdint>

/// 8 bytes: a word and a byte carried through untouched, then month (1-12), day, hour, minute, second.
struct ClockStamp {
    std::uint16_t word = 0;
    std::uint8_t byte = 0;
    std::uint8_t month = 1;
    std::uint8_t day = 1;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
};

/// The world's broken-down calendar clock (month 0-11, years since 1900).
struct CalendarTime {
    std::int32_t second = 0;
    std::int32_t minute = 0;
    std::int32_t hour = 0;
    std::int32_t dayOfMonth = 1;
    std::int32_t month = 0;
    std::int32_t yearsSince1900 = 100;
};

/// Moves a stamp by an offset in 1/1024 second (an angle-unit longitude is such an offset: 15 degrees
/// is one hour). Months have fixed lengths with a 28-day February; days 29 and 30 of February stay there.
ClockStamp ShiftClockStamp(const ClockStamp& stamp, std::int32_t offset_1024s);
