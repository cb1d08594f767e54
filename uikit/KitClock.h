#pragma once
// The one clock every kit interval reads (double click 50, auto-repeat 7, cursor blink 40 hundredths)
// and the source of "now" and "today" for times and dates. Wall-clock local time unless a test sets it.
#include <climits>
#include <cstdint>
#include <functional>

struct KitNow {
    int year = 1970, month = 1, day = 1;  ///< local calendar date
    std::int32_t hundredths = 0;          ///< hundredths of a second since local midnight
};

/// Kit intervals, in hundredths of a second.
constexpr std::int32_t kDoubleClick_h100 = 50;  ///< a second click within this is a double click
constexpr std::int32_t kRepeat_h100 = 7;        ///< auto-repeat every this or more
constexpr std::int32_t kBlink_h100 = 40;        ///< text cursor blink

KitNow ReadKitClock();
/// Replaces the wall clock (tests); an empty function restores it.
void SetKitClock(std::function<KitNow()> clock);

/// Hundredths from start to now, both read from the kit clock. A clock that went back (past midnight)
/// gives a long interval, so nothing counts as a double click or a repeat across midnight.
inline std::int32_t KitInterval(std::int32_t start, std::int32_t now)
{
    return now >= start ? now - start : INT32_MAX;
}
