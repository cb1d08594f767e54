#pragma once
// Redraws the status window and every game window (the world tick calls it once per paced second).
// Until the game windows exist it marks the screen for the next refresh.
void RefreshView(int flag);
/// Calls so far (tests and diagnostics).
unsigned long RefreshViewCount();
