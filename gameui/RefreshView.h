#pragma once
// A fresh picture after the world changed: the status bar's date, every game window (map windows
// unforced unless the flag is set: a running game redraws them at most every 15 game seconds), the
// screen, and a timed snapshot when the movie maker's next frame time has come.
#include <cstdint>

#include "Arena/GameDateTime.h"
#include "gameui/Game2UI.h"

/// Under the global UI lock: the first unit status board (window id 13) that is not minimised updates.
void RefreshUnitStatusWindow();

/// The world's calendar as the status bar shows it (a default date without a world).
StartDate FillGameDateRecord();
/// Under the global UI lock: the status bar (window id 4) gets the world's date. Until the status bar
/// exists the date is kept for it.
void UpdateStatusBarDate();
/// The date the status bar was last given.
StartDate StatusBarDate();
