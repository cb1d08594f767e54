#pragma once
// The aircraft selection for a formation station (the launch window's station mode): the sensor dialog
// opened for a station hands over to it when it closes. A hook, when installed, sees every call first.
#include <functional>

using StationAircraftSelectionHook = std::function<void(int formationWindowId, int stationKind)>;
/// Opens the launch window in station mode on the group the formation window shows, with the entries
/// that suit the station kind; nothing when no such window is open.
void OpenStationAircraftSelection(int formationWindowId, int stationKind);
/// Installs the hook the call goes to (null: none).
void SetStationAircraftSelectionHook(StationAircraftSelectionHook hook);
