#pragma once
// Redraws the status window and every game window (the world tick calls it once per paced second): the
// map windows redraw unforced (a running game at most every 15 game seconds), then the screen refreshes.
void RefreshView(int flag);
/// Calls so far (tests and diagnostics).
unsigned long RefreshViewCount();
/// Updates the unit status window (window id 13) when it is open; least form: counts the calls.
void RefreshUnitStatusWindow();
unsigned long UnitStatusRefreshCount();
