/*
 * Converts a time of day between text and a count of hundredths of a second since midnight, held
 * in value_h100. Parse and Format use the same flags to choose the parts, and a negative value
 * formats as empty text.
 */
#include "uikit/UITime.h"

#include <cctype>
#include <cstdio>

#include "uikit/KitClock.h"

void UI_TIME::SetToNow()
{
    value_h100 = ReadKitClock().hundredths;
}

// Reads the chosen parts in order, skipping whatever stands between the digits. It returns 1 and
// leaves the value alone when a part passes its limit; missing parts count as 0.
int UI_TIME::Parse(std::string_view text, std::uint32_t flags)
{
    if (text.empty()) {
        if (flags & TimeEmptyIsNow)
            SetToNow();
        else
            value_h100 = kNoTime;
        return 0;
    }
    struct Part {
        bool read;
        int limit;
    };
    const Part parts[4] = {{!(flags & TimeNoHours), 23},
                           {!(flags & TimeNoMinutes), 59},
                           {(flags & TimeSeconds) != 0, 59},
                           {(flags & TimeHundredths) != 0, 99}};
    int values[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    for (int p = 0; p < 4; ++p) {
        if (!parts[p].read) continue;
        while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        int digits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            // Without separators each part takes two digits at most, so "1345" is read as 13 and
            // 45.
            if ((flags & TimeNoSeparator) && digits == 2) break;
            values[p] = values[p] * 10 + (text[i] - '0');
            ++digits;
            ++i;
            // Checked after each digit, so a long run of digits stops before it can overflow.
            if (values[p] > parts[p].limit) return 1;
        }
    }
    // Only the first letter in the text counts: "1 pm" gives 13, "12 am" gives 0 and "12 pm" stays
    // 12.
    for (char c : text) {
        if (!std::isalpha(static_cast<unsigned char>(c))) continue;
        const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (first == 'p' && values[0] < 12) values[0] += 12;
        if (first == 'a' && values[0] == 12) values[0] = 0;
        break;
    }
    if (values[0] > 23 || values[1] > 59 || values[2] > 59 || values[3] > 99) return 0;
    // 13:45 becomes 13 * 360000 + 45 * 6000 = 4950000.
    value_h100 = values[0] * 360000 + values[1] * 6000 + values[2] * 100 + values[3];
    return 0;
}

void UI_TIME::Format(std::string& text, std::uint32_t flags) const
{
    text.clear();
    if (value_h100 < 0) return;
    const UI_LOCALE_SETTINGS& loc = Locale();
    long hours = value_h100 / 360000;
    const long minutes = value_h100 / 6000 % 60;
    const long seconds = value_h100 / 100 % 60;
    const long hundredths = value_h100 % 100;
    // The flag for 12 hours wins; otherwise the locale decides, unless 24 hours are asked for.
    const bool twelveHour = (flags & Time12Hour) || (loc.timeFormat == 0 && !(flags & Time24Hour));
    const bool pm = hours >= 12;
    // Hour 0 shows as 12 and 21 as 9; pm was taken before, as the half of the day is lost here.
    if (twelveHour) hours = hours % 12 == 0 ? 12 : hours % 12;
    const std::string separator = (flags & TimeNoSeparator) ? std::string() : (flags & TimeColon) ? std::string(":") : loc.timeSeparator;

    char buffer[32];
    bool firstShown = true;
    auto add = [&](long n, const std::string& before) {
        // The first part is padded only on request and later ones always, as in "9:05".
        const bool padded = !firstShown || (flags & (TimeZeroFill | TimeNoSeparator));
        std::snprintf(buffer, sizeof buffer, padded ? "%02ld" : "%ld", n);
        if (!firstShown) text += before;
        text += buffer;
        firstShown = false;
    };
    const bool showHours = !(flags & TimeNoHours);
    if (showHours) add(hours, separator);
    if (!(flags & TimeNoMinutes)) add(minutes, separator);
    if (flags & TimeSeconds) add(seconds, separator);
    if (flags & TimeHundredths) add(hundredths, loc.decimalSeparator);
    if (twelveHour && showHours) text += pm ? " p.m." : " a.m.";
    // Runs last so that it covers the suffix too; upper case wins if both flags are set.
    if (flags & (TimeUpperCase | TimeLowerCase))
        for (char& c : text)
            c = static_cast<char>((flags & TimeUpperCase) ? std::toupper(static_cast<unsigned char>(c))
                                                          : std::tolower(static_cast<unsigned char>(c)));
}
