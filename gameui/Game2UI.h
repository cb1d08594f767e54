#pragma once
// The one seam between the simulation and the screens: every call the world, its units, events,
// sensors, navigation, sides and missions make of the interface is declared here or in the headers
// included here. Those folders include no window-kit or window header; headless runs and tests install
// a listener (gameui/Game2UIRecorder.h) instead of counting calls inside the windows.
#include <cstdint>

#include "gameui/Game2UIRecorder.h"
#include "common/GameErrors.h"
#include "gameui/MapMarks.h"
#include "gameui/PlayerMessages.h"
#include "gameui/RefreshView.h"
#include "gameui/ShowScenarioResults.h"
#include "gameui/UnitAnimations.h"

/// The screen shows something that changed (the clock, a path): drawn by the next main-loop pass, so no
/// screen copy happens inside an event.
void ScreenChanged();
/// The map windows stop following or highlighting a unit that leaves the world.
void ForgetUnitOnMaps(std::uint16_t unitId);
/// The zoom maps following the unit centre on it again (under the interface lock: any thread).
void RecenterZoomWindowsOnUnit(std::uint16_t unitId);
