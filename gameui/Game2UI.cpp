/*
 * Forwards interface calls to the map windows and the screen refresh, taking the UI lock for
 * recentring.
 */
#include "gameui/Game2UI.h"

#include "Map/Map_Window.h"
#include "uikit/GlobalUILock.h"
#include "uikit/ScreenRefresh.h"

void ScreenChanged() { MarkScreenDirty(); }

void ForgetUnitOnMaps(std::uint16_t unitId) { ForgetUnitInMapWindows(unitId); }

void RecenterZoomWindowsOnUnit(std::uint16_t unitId)
{
    ThreadSafe guard(GlobalUILock());
    Map_Window::RecenterOnUnit(unitId);
}
