#include "gameui/GameWindows.h"

#include "Arena/GameSettings.h"
#include "Map/Map.h"
#include "Map/Map_Window.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ResourceLoader.h"
#include "gameui/WindowMenuLeast.h"
#include "uikit/GlobalUILock.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindow.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr int kMenuBarHeight = 22;
constexpr std::uint32_t kMainMapTitleText = 8061031;
}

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
    if (IsWindowOpen(Map_Window::kMainMapId)) return;
    const GameSettings& settings = Game();
    auto* map = new Map_Window(0, kMenuBarHeight, display->columns, display->lines - kMenuBarHeight, true,
                               settings.mapPreferences, 0, settings.latLonIncrement);
    if (const Map* scenarioMap = CurrentMap(); scenarioMap && scenarioMap->HasBoundary()) {
        map->SetWorldRect(scenarioMap->XYBoundary());
        map->FitWindowToWorld();
    }
    windows->AddWindow(map);
    std::string title = ResourceLoader::Load(kMainMapTitleText);
    if (title.empty()) title = "Main Map";
    AddWindowMenuEntry(Map_Window::kMainMapId, title);
}
