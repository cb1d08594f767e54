#include "Map/MapKeyCommand.h"

#include "Map/Map_Window.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::uint16_t kMenuBarId = 1;
}

bool MapKeyCommand(bool& handled, UI_EVENT& event, Map_Window&, int& result)
{
    // The map's own keys (selection stepping, sonobuoys, modes, display cycles) are not part of this
    // build yet: every key is one the map does not know.
    ThreadSafe guard(GlobalUILock());
    UIW_WINDOW* bar = FindWindowById(InterfaceWindowManager(), kMenuBarId);
    if (!bar) return false;
    result = bar->HandleEvent(event);
    handled = true;
    return true;
}
