/*
 * Keeps what the side, reference-point and threat-zone screens have selected in file-level
 * variables, so separate windows share it through getters and setters. IsPlayerUnit combines the
 * show-all flag with the world's current side to decide whether a unit counts as the player's.
 */
#include "gameui/SideSelectionLeast.h"

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "navigation/PathPoint.h"

namespace {
std::uint16_t g_unit = 0, g_refPoint = 0, g_zone = 0;
PathPoint* g_editedPoints = nullptr;
bool g_editFailed = false;
bool g_showAll = false;
unsigned g_sideWindowRefreshes = 0;
}  // namespace

std::uint16_t SelectedUnitId() { return g_unit; }
void SetSelectedUnitId(std::uint16_t id) { g_unit = id; }
std::uint16_t SelectedRefPointId() { return g_refPoint; }
void SetSelectedRefPointId(std::uint16_t id) { g_refPoint = id; }
std::uint16_t SelectedThreatZoneId() { return g_zone; }
void SetSelectedThreatZoneId(std::uint16_t id) { g_zone = id; }
PathPoint* EditedThreatPoints() { return g_editedPoints; }
void SetEditedThreatPoints(PathPoint* points) { g_editedPoints = points; }
void FreeEditedThreatPoints()
{
    // SetEditedThreatPoints only overwrites the pointer, so a list still held must be freed here
    // before a new one is set. Clearing the pointer makes a second call do nothing.
    if (g_editedPoints) PathPoint::DeletePath(g_editedPoints);
    g_editedPoints = nullptr;
}
bool ThreatEditFailed() { return g_editFailed; }
void SetThreatEditFailed(bool failed) { g_editFailed = failed; }

bool IsPlayerUnit(const Unit& unit)
{
    if (unit.flags & Unit::kFlagRemoved) return false;
    if (g_showAll) return true;
    Arena* world = CurrentWorld();
    // Without the check against 0, a unit with side id 0 would match when no world exists.
    const std::uint16_t current = world ? world->Sides().GetCurrentSideId() : 0;
    return current != 0 && unit.sideId == current;
}
bool IsPlayerUnit(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    return u && IsPlayerUnit(*u);
}
void SetShowAllView(bool on) { g_showAll = on; }

void RefreshSideWindow() { ++g_sideWindowRefreshes; }
unsigned SideWindowRefreshes() { return g_sideWindowRefreshes; }
