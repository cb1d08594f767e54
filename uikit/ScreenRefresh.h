#pragma once
// Copies the back buffer to the screen when it is marked dirty. Without a display (headless, or before
// the window kit opens one) there is nothing to copy. MarkScreenDirty only sets an atomic flag, so the
// graphics library's own thread may call it.
void MarkScreenDirty();
void RefreshScreen();
/// Number of refreshes that found the screen dirty (tests and diagnostics).
unsigned long ScreenRefreshCount();

/// The display's side: takes the dirty flag (true when it was set, counted as a refresh).
bool TakeScreenDirty();
/// What RefreshScreen runs while a display is open.
class ScreenCopier {
public:
    virtual ~ScreenCopier() = default;
    virtual void CopyToScreen() = 0;
};
/// Null: back to no display.
void SetScreenCopier(ScreenCopier* copier);
