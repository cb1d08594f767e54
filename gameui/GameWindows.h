#pragma once
// The game's main windows while a game is loaded, and the walks over every window: the refresh of the
// map-type windows when the world changed, and the closing of a scenario's windows.
#include <cstdint>

/// The main map (window id 10) at (0, 22) over the rest of the screen, fitted to the scenario map,
/// with the ini's map preferences and line interval.
void OpenGameWindows();
/// The window manager holds a window with that numeric id; false without a window manager.
bool IsWindowOpen(int windowId);
/// The map click mode (what a click on a map does next); some modes freeze the maps' redraws.
int& MapClickMode();
/// A map click that picks something is waiting: the maps hold their picture until it comes.
bool IsMapPickInProgress();
/// Refreshes every map-type window that is not minimized (nothing while a map pick is in progress);
/// drops the animation window when "AnimationPersist" is off.
void UpdateAllWindows(int force);
/// Takes off and deletes every window of a scenario (all but the menu bar, the message log, id 9 and
/// ids 26-999 and above 65000), then empties the message log.
void CloseGameWindows();
