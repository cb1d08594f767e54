#pragma once
// A calendar date as a Julian day number, parsed and formatted by the locale and the date flags.
#include <cstdint>
#include <string>
#include <string_view>

#include "uikit/UIInternational.h"

/// Date flags of date fields.
enum UIDateFlags : std::uint32_t {
    DateMonthDayYear = 0x0001,
    DateDayMonthYear = 0x0002,
    DateYearMonthDay = 0x0004,
    DateText = 0x0008,  ///< month by name, spaces (forces day-month-year)
    DateDash = 0x0010,
    DateSlash = 0x0020,
    DateMonthName = 0x0040,
    DateDayName = 0x0080,
    DateUpperCase = 0x0100,
    DateShortYear = 0x0200,
    DateShortMonth = 0x0400,
    DateShortDay = 0x0800,
    DateZeroFill = 0x1000,
    DateEmptyIsToday = 0x4000,
};

class UI_DATE : public UI_INTERNATIONAL {
public:
    static constexpr std::int32_t kNoDate = -1;

    /// Today's local date (kit clock).
    UI_DATE();
    /// 0 done, 1 invalid (the date is unchanged). A part given as 0 is today's; years below 1000 get 1900.
    int SetDate(int year, int month, int day);
    /// Day of week 1 Sunday ... 7 Saturday. False for no date.
    bool GetDate(int& year, int& month, int& day, int& dayOfWeek) const;
    /// 0 done, 1 invalid (the date is unchanged).
    int Parse(std::uint32_t flags, std::string_view text);
    void Format(std::uint32_t flags, std::string& text) const;

    std::int32_t Value() const { return value; }
    void SetValue(std::int32_t julianDay) { value = julianDay; }

private:
    std::int32_t value = kNoDate;  ///< Julian day number
};
