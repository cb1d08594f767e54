/*
 * Opens the launch window for assigning aircraft to a formation station, on the group found from
 * the formation window's id, after telling an installed hook.
 */
#include "gameui/StationAircraftSelection.h"

#include "gameui/FormWindow.h"
#include "gameui/LaunchACWindow.h"

namespace {
StationAircraftSelectionHook& Hook()
{
    static StationAircraftSelectionHook hook;
    return hook;
}
}  // namespace

void OpenStationAircraftSelection(int formationWindowId, int stationKind)
{
    if (Hook()) Hook()(formationWindowId, stationKind);
    // Checked before the cast to 16 bits, where 95536 would wrap to 30000.
    if (formationWindowId < 30000 || formationWindowId > 65000) return;
    const std::uint16_t group = GetFormationWindowUnit(static_cast<std::uint16_t>(formationWindowId));
    if (group == 0) return;
    // Set before the launch window opens, and after both early returns, so a refused call leaves
    // no pending station.
    SetPendingStation(formationWindowId, stationKind);
    OpenAircraftSelection(group, {}, LaunchACWindow::kAssignStation);
}

void SetStationAircraftSelectionHook(StationAircraftSelectionHook hook) { Hook() = std::move(hook); }
