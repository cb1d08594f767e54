#pragma once
// Copies the back buffer to the screen when it is marked dirty. Without a display (headless, or before
// the window kit opens one) there is nothing to copy. MarkScreenDirty only sets an atomic flag, so the
// graphics library's own thread may call it.
void MarkScreenDirty();
/// The next refresh copies the back buffer only when something it shows was written since the last
/// copy (the refresh after every update: most leave the screen as it was).
void MarkScreenMaybeDirty();
void RefreshScreen();
/// Number of refreshes that found the screen dirty (tests and diagnostics).
unsigned long ScreenRefreshCount();

/// The display's side: takes the dirty flag (true when it was set, counted as a refresh).
bool TakeScreenDirty();
/// Takes the maybe-dirty flag.
bool TakeScreenMaybeDirty();
/// What RefreshScreen runs while a display is open.
class ScreenCopier {
public:
    virtual ~ScreenCopier() = default;
    virtual void CopyToScreen() = 0;
};
/// Null: back to no display.
void SetScreenCopier(ScreenCopier* copier);
