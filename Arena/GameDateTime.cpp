/*
 * Keeps the game date twice, as seconds since 1970 and as calendar fields, with the seconds
 * deciding. Set merges the given parts into the fields and turns them into a day and second count;
 * AddSeconds moves the count directly. Both end in Recompute, which rebuilds the fields from the
 * count, so out-of-range parts come out normalised. StartDate records are read and written field
 * by field and feed Set.
 */
#include "Arena/GameDateTime.h"

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d)
{
    // January and February count as months 10 and 11 of the previous year, so a leap day falls at
    // the year's end.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t year;
    int month;  // 1-12
    int day;
};

Civil CivilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing: day 1460 gives 1459 / 365 = 3, where a plain
    // division would already give year 4.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    // Rounds down where C++ division truncates: second -1 falls on day -1, leaving 86399 seconds,
    // which is 23:59:59.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
}  // namespace

void StartDate::Write(ByteWriter& w) const
{
    w.i16(word);
    w.u8(year);
    w.u8(month);
    w.u8(day);
    w.u8(hour);
    w.u8(minute);
    w.u8(second);
}

void StartDate::Read(ByteReader& r)
{
    word = r.i16();
    year = r.u8();
    month = r.u8();
    day = r.u8();
    hour = r.u8();
    minute = r.u8();
    second = r.u8();
}

GameDateTime::GameDateTime() { Recompute(); }

std::int64_t GameDateTime::Set(int year, int month, int day, int hour, int minute, int second)
{
    if (year != -1) m_year = year >= 1900 ? year - 1900 : year;
    if (month != -1) m_month = month - 1;
    if (day != -1) m_day = day;
    if (hour != -1) m_hour = hour;
    if (minute != -1) m_minute = minute;
    if (second != -1) m_second = second;
    // Months carry into years first, then everything else is a count of days and seconds.
    const std::int64_t monthIndex = static_cast<std::int64_t>(m_year + 1900) * 12 + m_month;
    // Month 14 of 1991 is stored as 13, so index 23905 gives 1992 and February.
    const std::int64_t y = FloorDiv(monthIndex, 12);
    const int m = static_cast<int>(monthIndex - y * 12) + 1;
    const std::int64_t days = DaysFromCivil(y, m, 1) + (m_day - 1);
    m_value = days * 86400 + static_cast<std::int64_t>(m_hour) * 3600 + static_cast<std::int64_t>(m_minute) * 60 + m_second;
    Recompute();
    return m_value;
}

std::int64_t GameDateTime::Set(const StartDate& s)
{
    return Set(s.year, s.month, s.day, s.hour, s.minute, s.second);
}

void GameDateTime::AddSeconds(std::uint32_t seconds)
{
    m_value += seconds;
    Recompute();
}

void GameDateTime::Recompute()
{
    const std::int64_t days = FloorDiv(m_value, 86400);
    const auto secs = static_cast<int>(m_value - days * 86400);
    const Civil c = CivilFromDays(days);
    m_year = static_cast<int>(c.year - 1900);
    m_month = c.month - 1;
    m_day = c.day;
    m_hour = secs / 3600;
    m_minute = secs / 60 % 60;
    m_second = secs % 60;
    // Adding 11 keeps the sum positive for days before 1970: day -1 gives 10 % 7 = 3, a Wednesday.
    m_weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    m_yearDay = static_cast<int>(days - DaysFromCivil(c.year, 1, 1));
}

CalendarTime GameDateTime::ToCalendarTime() const
{
    CalendarTime t;
    t.second = m_second;
    t.minute = m_minute;
    t.hour = m_hour;
    t.dayOfMonth = m_day;
    t.month = m_month;
    t.yearsSince1900 = m_year;
    return t;
}
