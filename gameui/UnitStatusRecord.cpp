/*
 * Formats seconds without wrapping hours into days: 90061 gives "25:01:01".
 */
#include "gameui/UnitStatusRecord.h"

#include <cstdio>

std::string FormatDurationHMS(std::uint32_t seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}
