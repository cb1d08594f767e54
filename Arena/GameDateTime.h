#pragma once
// The world's calendar: a broken-down date and time plus seconds since 1970-01-01 00:00:00. Computed
// in UTC with proleptic Gregorian arithmetic, so neither the host's time zone nor summer time ever
// shifts the game date, and dates before 1970 keep their weekdays.
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/ClockStamp.h"

/// The world's start date record (8 bytes): a word stored and written back as read, the year minus
/// 1900, month 1-12, day, hour, minute, second.
struct StartDate {
    std::int16_t word = 0;
    std::uint8_t year = 91;
    std::uint8_t month = 1;
    std::uint8_t day = 1;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;

    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);
};

class GameDateTime {
public:
    GameDateTime();

    /// Each argument of -1 keeps that part; a year of 1900 or more has 1900 taken off; month is 1-based.
    /// Out-of-range parts carry (day 32 of January is 1 February). Returns the calendar time value.
    std::int64_t Set(int year, int month, int day, int hour, int minute, int second);
    std::int64_t Set(const StartDate& start);
    void AddSeconds(std::uint32_t seconds);

    std::int64_t Value() const { return m_value; }
    int Second() const { return m_second; }
    int Minute() const { return m_minute; }
    int Hour() const { return m_hour; }
    int Day() const { return m_day; }
    /// 0-11.
    int Month() const { return m_month; }
    int YearsSince1900() const { return m_year; }
    /// 0 = Sunday.
    int Weekday() const { return m_weekday; }
    /// 0-365.
    int DayOfYear() const { return m_yearDay; }
    /// Always 0.
    int Daylight() const { return 0; }
    CalendarTime ToCalendarTime() const;

private:
    void Recompute();

    int m_second = 0, m_minute = 0, m_hour = 0, m_day = 1, m_month = 0, m_year = 70;
    int m_weekday = 4, m_yearDay = 0;
    std::int64_t m_value = 0;
};
