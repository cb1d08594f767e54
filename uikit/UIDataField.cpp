#include "uikit/UIDataField.h"

#include <cctype>
#include <climits>

int ParseIntegerPrefix(const char* text, int& value)
{
    const char* p = text ? text : "";
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        n = n * 10 + (*p - '0');
        if (n > static_cast<long long>(INT_MAX) + 1) return 1;
    }
    if (negative) n = -n;
    if (n > INT_MAX || n < INT_MIN) return 1;
    value = static_cast<int>(n);
    return 0;
}
