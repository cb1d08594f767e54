#pragma once
// The game's main windows while a game is loaded: the main map (window id 10) at (0, 22) over the rest
// of the screen, fitted to the scenario map, with the ini's map preferences and line interval.
void OpenGameWindows();
/// The window manager holds a window with that numeric id; false without a window manager.
bool IsWindowOpen(int windowId);
