#include "gameui/GameWindows.h"

#include "gameui/InterfaceSetup.h"
#include "uikit/GlobalUILock.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindow.h"
#include "uikit/UIWindowManager.h"

void OpenGameWindows()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    Orvanel_Display* display = InterfaceDisplay();
    if (!windows || !display) return;  // headless: no interface
    ThreadSafe guard(GlobalUILock());
    windows->AddWindow(new UIW_WINDOW(0, 0, display->columns, display->lines, 0, WOAF_NO_SIZE | WOAF_NO_MOVE));
}
