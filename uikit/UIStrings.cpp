/*
 * Copies, compares, re-cases and classifies C strings, accepting null for each pointer; both
 * comparisons share one loop, and characters pass through unsigned char because the C library's
 * functions are undefined for other negative values.
 */
#include "uikit/UIStrings.h"

#include <cctype>
#include <cstring>

char* ui_strdup(const char* text)
{
    if (!text) return nullptr;
    const std::size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

int ui_strlen(const char* text)
{
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

namespace {
int Lower(char c)
{
    return std::tolower(static_cast<unsigned char>(c));
}
}  // namespace

int ui_strnicmp(const char* a, const char* b, std::size_t n)
{
    // Two nulls are equal, and null sorts before any string, even an empty one.
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    for (std::size_t i = 0; i < n; ++i) {
        const int d = Lower(a[i]) - Lower(b[i]);
        if (d != 0 || a[i] == 0) return d;
    }
    return 0;
}

int ui_stricmp(const char* a, const char* b)
{
    // The largest size_t stands for no limit; the terminator ends the loop.
    return ui_strnicmp(a, b, static_cast<std::size_t>(-1));
}

char* ui_strupr(char* text)
{
    for (char* c = text; c && *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return text;
}

char* ui_strlwr(char* text)
{
    for (char* c = text; c && *c; ++c) *c = static_cast<char>(Lower(*c));
    return text;
}

bool ui_isprint(int character)
{
    const int c = character & 0xFF;
    return (c >= 128 && c <= 254) || std::isprint(c);
}
