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

/// The launch choice of a host's aircraft (the operation bar's aircraft button on a ship or base); least
/// form: recorded as "launch <unit id>".
void OpenAircraftSelection(std::uint16_t unitId);
/// The interceptor choice over the built list; least form: recorded as "intercept <contact id>" and freed.
void OpenInterceptWindow(std::unique_ptr<DialogSpec> spec);
