#pragma once
// Least form of the aircraft selection for a formation station (the launch window's station mode):
// the sensor dialog opened for a station hands over to it when it closes. Until the launch window
// exists the call is only passed to a hook (tests and the later window install one).
#include <cstdint>
#include <functional>
#include <memory>

struct DialogSpec;

using StationAircraftSelectionHook = std::function<void(int formationWindowId, int stationKind)>;
/// Opens the aircraft selection for the station chosen in the formation window.
void OpenStationAircraftSelection(int formationWindowId, int stationKind);
/// Installs the hook the call goes to (null: none).
void SetStationAircraftSelectionHook(StationAircraftSelectionHook hook);

/// The interceptor choice over the built list; least form: recorded as "intercept <contact id>" and freed.
void OpenInterceptWindow(std::unique_ptr<DialogSpec> spec);
