#include "common/ClockStamp.h"

namespace {
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Folds v into 0..base-1 and returns the carry (negative for a borrow).
int Fold(int& v, int base) {
    int carry = v / base;
    v %= base;
    if (v < 0) {
        v += base;
        --carry;
    }
    return carry;
}
}  // namespace

ClockStamp ShiftClockStamp(const ClockStamp& stamp, std::int32_t offset) {
    const int s = offset / 1024;  // truncates toward zero
    const int h = s / 3600;
    const int m = (s - 3600 * h) / 60;
    const int r = s - 3600 * h - 60 * m;
    int second = stamp.second + r;
    int minute = stamp.minute + m + Fold(second, 60);
    int hour = stamp.hour + h + Fold(minute, 60);
    int day = stamp.day + Fold(hour, 24);
    int month = stamp.month;
    if (month < 1 || month > 12) month = 1;  // a damaged stamp must not index past the table
    while (day > 30) {
        day -= kMonthDays[month - 1];
        if (++month > 12) month = 1;
    }
    while (day <= 0) {
        if (--month < 1) month = 12;
        day += kMonthDays[month - 1];
    }
    ClockStamp out = stamp;
    out.month = static_cast<std::uint8_t>(month);
    out.day = static_cast<std::uint8_t>(day);
    out.hour = static_cast<std::uint8_t>(hour);
    out.minute = static_cast<std::uint8_t>(minute);
    out.second = static_cast<std::uint8_t>(second);
    return out;
}
