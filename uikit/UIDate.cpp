/*
 * Keeps a date as one Julian day number and converts it to and from calendar parts and text.
 * Parsing collects three items, assigns them to year, month and day by the expected order, and
 * passes them to SetDate, which checks them and computes the number. Formatting goes the other way
 * through GetDate and uses the same order rules. The current locale decides the order and
 * separator where the flags do not, and the clock fills in parts given as zero.
 */
#include "uikit/UIDate.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "uikit/KitClock.h"

namespace {
// Each pair holds the short form, then the full name; Format picks by that index.
constexpr const char* kMonthNames[12][2] = {
    {"Jan.", "January"}, {"Feb.", "February"}, {"Mar.", "March"},     {"Apr.", "April"},
    {"May", "May"},      {"June", "June"},     {"July", "July"},      {"Aug.", "August"},
    {"Sept.", "September"}, {"Oct.", "October"}, {"Nov.", "November"}, {"Dec.", "December"}};
constexpr const char* kDayNames[7][2] = {{"Sun.", "Sunday"},     {"Mon.", "Monday"}, {"Tues.", "Tuesday"},
                                         {"Wed.", "Wednesday"},  {"Thurs.", "Thursday"},
                                         {"Fri.", "Friday"},     {"Sat.", "Saturday"}};
// February has its common length here; SetDate adds the leap day.
constexpr int kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The values also index the parts arrays in Parse and Format, so they must stay 0 to 2.
enum Field { Year, Month, Day };

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

/// Field expected at each of the three places.
void Order(std::uint32_t flags, Field order[3])
{
    int kind = UI_INTERNATIONAL::Locale().dateFormat;
    // The tests run in order of precedence: year first beats day first, which beats month first,
    // and the locale counts only when none of these flags is set.
    if (flags & DateYearMonthDay)
        kind = 2;
    else if (flags & (DateDayMonthYear | DateText))
        kind = 1;
    else if (flags & DateMonthDayYear)
        kind = 0;
    static constexpr Field kOrders[3][3] = {{Month, Day, Year}, {Day, Month, Year}, {Year, Month, Day}};
    const int k = kind >= 0 && kind <= 2 ? kind : 0;
    std::copy(kOrders[k], kOrders[k] + 3, order);
}

/// Month 1..12 whose name starts with the letters (any case), first match in calendar order; else 0.
int MonthByPrefix(const std::string& letters)
{
    // An ambiguous prefix goes to the earlier month: "ma" is March and "ju" is June. The caller
    // passes at least one letter; an empty string would match January.
    for (int m = 0; m < 12; ++m)
        for (const char* name : kMonthNames[m]) {
            const std::string_view n(name);
            if (letters.size() <= n.size() &&
                std::equal(letters.begin(), letters.end(), n.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                }))
                return m + 1;
        }
    return 0;
}
}  // namespace

UI_DATE::UI_DATE()
{
    const KitNow now = ReadKitClock();
    SetDate(now.year, now.month, now.day);
}

int UI_DATE::SetDate(int year, int month, int day)
{
    // Zero stands for today's part, so a year of 0 is the current year and not 1900.
    if (year == 0 || month == 0 || day == 0) {
        const KitNow now = ReadKitClock();
        if (year == 0) year = now.year;
        if (month == 0) month = now.month;
        if (day == 0) day = now.day;
    }
    // Years below 1000 count from 1900: 99 becomes 1999 and 120 becomes 2020. On a failed check
    // below, the stored date stays as it was.
    if (year >= 0 && year < 1000) year += 1900;
    if (year < 0 || year > 999999 || month < 1 || month > 12 || day < 1) return 1;
    if (month == 2 && day == 29 && !IsLeap(year)) return 1;
    if (day > kMonthLength[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0)) return 1;
    // March is month 0; January and February belong to the year before.
    if (month > 2) {
        month -= 3;
    } else {
        month += 9;
        --year;
    }
    // Starting the year in March puts the leap day last, so whole-number division can count the
    // days: 146097 in 400 years, 1461 in 4 years, and (month * 153 + 2) / 5 before the month. For
    // 1 January 2000, month is 10 and year 1999: 693960 + 1 + 306 + 36159 + 1721119 = 2451545.
    value = static_cast<std::int32_t>((static_cast<std::int64_t>(year / 100) * 146097) / 4 + day + (month * 153 + 2) / 5 +
                                      (static_cast<std::int64_t>(year % 100) * 1461) / 4 + 1721119);
    return 0;
}

bool UI_DATE::GetDate(int& year, int& month, int& day, int& dayOfWeek) const
{
    // A negative value means no date, and the caller's variables are left untouched.
    if (value < 0) return false;
    std::int64_t j = static_cast<std::int64_t>(value) - 1721119;
    // Undoes the sum in SetDate step by step: century, year within it, March-based month, then
    // day. For 2451545 this gives century 19, year 99, month 10 and day 1, which the last step
    // turns into January 2000.
    std::int64_t y = (4 * j - 1) / 146097;
    j = 4 * j - 1 - 146097 * y;
    std::int64_t d = j / 4;
    j = (4 * d + 3) / 1461;
    d = 4 * d + 3 - 1461 * j;
    d = (d + 4) / 4;
    std::int64_t m = (5 * d - 3) / 153;
    d = 5 * d - 3 - 153 * m;
    d = (d + 5) / 5;
    y = 100 * y + j;
    if (m < 10) {
        m += 3;
    } else {
        m -= 9;
        ++y;
    }
    year = static_cast<int>(y);
    month = static_cast<int>(m);
    day = static_cast<int>(d);
    // Runs from 1 for Sunday to 7 for Saturday; 2451545 gives 7.
    dayOfWeek = (value + 1) % 7 + 1;
    return true;
}

int UI_DATE::Parse(std::uint32_t flags, std::string_view text)
{
    if (text.empty()) {
        if (flags & DateEmptyIsToday) {
            const KitNow now = ReadKitClock();
            SetDate(now.year, now.month, now.day);
        } else {
            value = kNoDate;
        }
        return 0;
    }
    Field order[3];
    Order(flags, order);
    int items[3] = {0, 0, 0};
    int count = 0;
    std::size_t i = 0;
    while (i < text.size() && count < 3) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isdigit(c)) {
            int number = 0;
            for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
                number = std::min(number * 10 + (text[i] - '0'), 10000000);  // stays invalid, never overflows
            items[count++] = number;
        } else if (std::isalpha(c)) {
            std::string letters;
            for (; i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])); ++i) letters += text[i];
            // Words that match no month, such as a day name or the "st" in "1st", are skipped
            // without using up a place.
            if (const int month = MonthByPrefix(letters)) {
                // The month moves to where its name stands; the field expected there takes its old place.
                const auto old = std::find(order, order + 3, Month) - order;
                // With month, day, year expected, "5 March 2020" swaps the first two places, so
                // the 5 already read becomes the day.
                std::swap(order[old], order[count]);
                items[count++] = month;
            }
        } else {
            ++i;
        }
    }
    if (count != 3) return 1;
    int parts[3] = {};
    for (int k = 0; k < 3; ++k) parts[order[k]] = items[k];
    return SetDate(parts[Year], parts[Month], parts[Day]);
}

void UI_DATE::Format(std::uint32_t flags, std::string& text) const
{
    text.clear();
    int year = 0, month = 0, day = 0, weekDay = 0;
    if (!GetDate(year, month, day, weekDay)) return;
    if (flags & DateText) {
        // The text style drops the other flags, including those for separator, day name and order,
        // so it comes out as day, month, year. Either short flag then turns on both.
        flags &= DateEmptyIsToday | DateZeroFill | DateShortMonth | DateShortYear | DateUpperCase | DateText;
        if (flags & (DateShortMonth | DateShortYear)) flags |= DateShortMonth | DateShortYear;
        flags |= DateMonthName;
    }
    Field order[3];
    Order(flags, order);
    const bool zeroFill = (flags & DateZeroFill) != 0;
    char buffer[32];
    auto number = [&](int n, bool pad) {
        std::snprintf(buffer, sizeof buffer, pad ? "%02d" : "%d", n);
        return std::string(buffer);
    };
    std::string parts[3];
    parts[Year] = (flags & DateShortYear) ? number(year % 100, true) : number(year, zeroFill && year < 10);
    parts[Day] = number(day, zeroFill && day < 10);
    const bool monthName = (flags & (DateMonthName | DateShortMonth)) != 0;
    if (monthName) {
        std::string name = kMonthNames[month - 1][(flags & DateShortMonth) ? 0 : 1];
        // Cuts the full name to three letters without a dot, so September is "Sep" here and not
        // "Sept."; 1 January 2000 in short text style reads "1 Jan 00".
        if ((flags & DateText) && (flags & DateShortMonth)) name = std::string(kMonthNames[month - 1][1]).substr(0, 3);
        parts[Month] = name;
    } else {
        parts[Month] = number(month, zeroFill && month < 10);
    }
    const std::string separator =
        (flags & DateDash) ? std::string("-") : (flags & DateSlash) ? std::string("/") : Locale().dateSeparator;
    std::string_view first = separator, second = separator;
    if (monthName) {
        first = second = " ";
        // Month first gives "January 1, 2000"; the other orders use plain spaces.
        if (!(flags & DateText) && order[0] == Month) second = ", ";
    }
    if (flags & (DateDayName | DateShortDay)) {
        text = kDayNames[weekDay - 1][(flags & DateShortDay) ? 0 : 1];
        text += ' ';
    }
    text += parts[order[0]];
    text += first;
    text += parts[order[1]];
    text += second;
    text += parts[order[2]];
    if (flags & DateUpperCase)
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
