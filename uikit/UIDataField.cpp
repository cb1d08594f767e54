/*
 * Turns field text into integers and reals, and reals back into text. The integer parsers report a
 * number that does not fit through their return value and leave the caller's value as it was,
 * while the real parser has no error result and gives 0.0. Null text reads as empty.
 */
#include "uikit/UIDataField.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

int ParseIntegerPrefix(const char* text, int& value)
{
    const char* p = text ? text : "";
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        n = n * 10 + (*p - '0');
        // Lets 2147483648 through, because it is valid after a minus sign; the range test after
        // the loop refuses it when positive. Stopping here also keeps n far from overflow on long
        // digit strings.
        if (n > static_cast<long long>(INT_MAX) + 1) return 1;
    }
    if (negative) n = -n;
    if (n > INT_MAX || n < INT_MIN) return 1;
    value = static_cast<int>(n);
    return 0;
}

int ParseUnsignedPrefix(const char* text, std::uint32_t& value)
{
    const char* p = text ? text : "";
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '-') {
        // "-0" is still zero; any negative digit is not an unsigned value.
        const char* d = p + 1;
        while (*d == '0') ++d;
        if (std::isdigit(static_cast<unsigned char>(*d))) return 1;
        value = 0;
        return 0;
    }
    if (*p == '+') ++p;
    unsigned long long n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        n = n * 10 + static_cast<unsigned>(*p - '0');
        if (n > UINT32_MAX) return 1;
    }
    value = static_cast<std::uint32_t>(n);
    return 0;
}

double ParseRealPrefix(const char* text)
{
    const char* p = text ? text : "";
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    // from_chars accepts no leading plus, so the sign is consumed here and applied to the result.
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    double v = 0.0;
    const auto [end, ec] = std::from_chars(p, p + std::strlen(p), v);
    // Out of range gives no value either: not a number the field could hold.
    if (ec != std::errc() || end == p || !std::isfinite(v)) return 0.0;
    return negative ? -v : v;
}

std::string FormatReal(double value, std::uint32_t formatFlags)
{
    char buffer[64];
    std::to_chars_result r;
    if (formatFlags & 0x20) {
        r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
    } else {
        const int digits = static_cast<int>((formatFlags >> 8) & 0xFF);
        // Flags 0x300 ask for 3 digits, so 1234.5 becomes "1.23e+03"; a precision of 0 means 6.
        r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits >= 1 ? digits : 6);
    }
    if (r.ec != std::errc()) return "0";
    return std::string(buffer, r.ptr);
}
