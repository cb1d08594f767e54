/*
 * Passes each request for a station's aircraft selection to one replaceable callback, and drops it
 * when none is installed.
 */
#include "gameui/StationAircraftLeast.h"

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
}

void SetStationAircraftSelectionHook(StationAircraftSelectionHook hook) { Hook() = std::move(hook); }
