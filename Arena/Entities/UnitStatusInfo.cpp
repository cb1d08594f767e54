/*
 * Stores and returns the text of a status sheet. Rows and the damage report are written through
 * one copy that cuts to the buffer, and a row index outside the table is ignored on writing and
 * gives empty text on reading.
 */
#include "Arena/Entities/UnitStatusInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// Must keep the order of the Row enum, as the index picks the label; kNote, row 16, has a blank
// one.
const char* const kLabels[UnitStatusInfo::kRows] = {
    "Name:",       "Tag:",      "Type:",       "Side:",        "Class:",      "Course:",       "Speed:",
    "Engine:",     "Altitude:", "Depth:",      "Damage:",      "Facility Cnt:", "Ship Cnt:",   "Sub Cnt:",
    "Plane Cnt:",  "Dmgd Units:", " ",         "Fuel:",        "AIP Time:",   "Battery:",      "ETA:",
    "Detect Time:", "EMCON:",   "Inc Msls:",   "Mission:",     "Target:",     "Task:",         "BDA:",
    "Runway:",     "Ready A/C:", "Strength:",  "Loadout:",     "Sea State:",  "Clouds:",       "Precip:",
    "Act. Comm:",  "Pas. Comm:", "Light:",
};

// Needs bytes of at least 1, since one is kept for the terminator.
void Copy(char* to, std::size_t bytes, std::string_view text)
{
    const std::size_t n = std::min(text.size(), bytes - 1);
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
}
}  // namespace

void UnitStatusInfo::Set(int row, std::string_view text)
{
    if (row < 0 || row >= kRows) return;
    Copy(rows[row], kRowBytes, text);
}

std::string UnitStatusInfo::Text(int row) const
{
    if (row < 0 || row >= kRows) return {};
    // The length is bounded because At lets callers write rows without a terminator.
    return std::string(rows[row], strnlen(rows[row], kRowBytes));
}

void UnitStatusInfo::SetDamageReport(std::string_view text) { Copy(damageReport, kReportBytes, text); }

void UnitStatusInfo::Clear()
{
    std::memset(rows, 0, sizeof rows);
    std::memset(damageReport, 0, sizeof damageReport);
    ids.clear();
    flags = kPreset;
}

const char* UnitStatusInfo::Label(int row) { return row >= 0 && row < kRows ? kLabels[row] : ""; }

std::string FormatDurationHMS(std::uint32_t seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}
