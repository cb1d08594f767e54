#pragma once
// Least form of the aircraft selection for a formation station (the launch window's station mode):
// the sensor dialog opened for a station hands over to it when it closes. Until the launch window
// exists the call is only passed to a hook (tests and the later window install one).
#include <functional>

using StationAircraftSelectionHook = std::function<void(int formationWindowId, int stationKind)>;
/// Opens the aircraft selection for the station chosen in the formation window.
void OpenStationAircraftSelection(int formationWindowId, int stationKind);
/// Installs the hook the call goes to (null: none).
void SetStationAircraftSelectionHook(StationAircraftSelectionHook hook);
