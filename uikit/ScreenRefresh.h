#pragma once
// Copies the back buffer to the screen when it is marked dirty. Without a display (headless, or before
// the window kit opens one) there is nothing to copy.
void MarkScreenDirty();
void RefreshScreen();
/// Number of refreshes that found the screen dirty (tests and diagnostics).
unsigned long ScreenRefreshCount();
