/*
 * Opens, refreshes and closes the windows of a running scenario by walking the window manager's
 * list and choosing windows by numeric id or by type. The click mode is shared state: MapClickMode
 * hands out a reference to it, and some of its values make UpdateAllWindows leave the maps as they
 * are. Without a window manager the walks are skipped, so a headless run can make the same calls.
 */
#include "gameui/GameWindows.h"
#include "gameui/PlayerMessages.h"

#include <vector>

#include "Arena/GameSettings.h"
#include "Arena/ProgramSettings.h"
#include "Map/Map.h"
#include "Map/Map_Window.h"
#include "Map/Zoom_Window.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MenuBar.h"
#include "gameui/MessageWindow.h"
#include "gameui/PlaybackControls.h"
#include "uikit/UIMenu.h"
#include "common/ResourceLoader.h"
#include "uikit/GlobalUILock.h"
#include "uikit/OrvanelDisplay.h"
#include "gameui/WaypointEditWindow.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/UIWindow.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr int kAnimationWindowId = 11, kCoreWindowId = 3, kCoreRefresh = 10101;
int g_clickMode = 0;

// Modes outside this list, the initial 0 among them, let the maps redraw.
bool FreezesMaps(int mode)
{
    switch (mode) {
    case 1: case 7: case 9: case 10: case 12: case 13: case 14: case 16: case 17: case 18: case 22: case 23: return true;
    default: return false;
    }
}

// Ids 9 and 10 fall between the ranges. The main map is 10, so CloseGameWindows takes it off in a
// separate walk.
bool ClosesWithScenario(int id)
{
    return (id >= 3 && id <= 8) || (id >= 11 && id <= 25) || (id >= 1000 && id <= 65000);
}

// The window leaves the manager before it is deleted, so the list never holds a freed pointer. The
// cast is unchecked: o has to be a UIW_WINDOW, and the caller must not use it afterwards.
void CloseWindow(UI_WINDOW_MANAGER* windows, UI_WINDOW_OBJECT* o)
{
    auto* w = static_cast<UIW_WINDOW*>(o);
    windows->RemoveWindow(w);
    delete w;
}
}  // namespace

int& MapClickMode() { return g_clickMode; }

bool IsMapPickInProgress() { return FreezesMaps(g_clickMode); }

bool IsWindowOpen(int windowId)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return false;
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o))
        if (o->numberId == windowId) return true;
    return false;
}

void OpenGameWindows()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    Orvanel_Display* display = InterfaceDisplay();
    if (!windows || !display) return;  // headless: no interface
    ThreadSafe guard(GlobalUILock());
    // A second call leaves the open main map as it is.
    if (IsWindowOpen(Map_Window::kMainMapId)) return;
    const GameSettings& settings = Game();
    auto* map = new Zoom_Window(settings.mapRangeRings, settings.mapPreferences, 0, Menu_Bar::kTopStrip, display->columns,
                                display->lines - Menu_Bar::kTopStrip, true, settings.latLonIncrement);
    // The map is fitted to the boundary before it is added to the manager. Without a boundary it
    // keeps the world rectangle it was built with.
    if (const Map* scenarioMap = CurrentMap(); scenarioMap && scenarioMap->HasBoundary()) {
        map->SetWorldRect(scenarioMap->XYBoundary());
        map->FitWindowToWorld();
    }
    windows->AddWindow(map);
}

void UpdateAllWindows(int force)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return;
    ThreadSafe guard(GlobalUILock());
    // Only remembered during the walk and closed after it, because Next still needs the live
    // window.
    UIW_WINDOW* animation = nullptr;
    const bool frozen = FreezesMaps(g_clickMode);
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o)) {
        const int id = o->numberId;
        const bool minimized = static_cast<UIW_WINDOW*>(o)->IsMinimized();
        if (!minimized && !frozen) {
            if (auto* map = dynamic_cast<Map_Window*>(o)) {
                const bool zoomOrMain = id == Map_Window::kMainMapId || (id >= 1000 && id <= 9999);
                // Only the main map and ids 1000-9999 pass the caller's force on; other map
                // windows are updated unforced.
                map->MapUpdate_Window(UI_REGION{0, 0, 0, 0}, zoomOrMain ? force != 0 : false);
                continue;
            }
            if (id == kCoreWindowId) {
                UI_EVENT refresh(static_cast<UIEventCode>(kCoreRefresh));
                o->HandleEvent(refresh);
                continue;
            }
        }
        // Minimized windows and a map pick in progress also reach this test, so neither keeps the
        // animation window open.
        if (id == kAnimationWindowId && !Program().animationsPersist) animation = static_cast<UIW_WINDOW*>(o);
    }
    if (animation) CloseWindow(windows, animation);
}

void CloseGameWindows()
{
    DropHeldStaffAlerts();  // an alert waiting for the side choice goes with its scenario
    ClosePlaybackControls();
    // The scenario is over: the waypoint being edited gives the unit nothing.
    CloseWaypointEditWindow(false);
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (windows) {
        ThreadSafe guard(GlobalUILock());
        for (UI_WINDOW_OBJECT* o = windows->First(); o;) {
            // The next window is fetched first, since CloseWindow may delete o.
            UI_WINDOW_OBJECT* next = UIW_WINDOW::Next(o);
            // An open pull-down belongs to the bar, which outlives the scenario.
            if (ClosesWithScenario(o->numberId) && !dynamic_cast<UIW_POP_UP_MENU*>(o)) CloseWindow(windows, o);
            o = next;
        }
        for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o))
            if (o->numberId == Map_Window::kMainMapId) {
                CloseWindow(windows, o);
                // The walk has to stop here: o is deleted, and stepping on from it would read
                // freed memory.
                break;
            }
    }
    // These last steps also run without a window manager.
    ClearMessageWindow();
    MarkScreenDirty();
    RefreshScreen();
}
