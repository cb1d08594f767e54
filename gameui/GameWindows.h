#pragma once
// Least form of the game's main windows: one window over the whole screen while a game is loaded, so
// the window manager has a window to route input to. The map and status windows replace it.
void OpenGameWindows();
