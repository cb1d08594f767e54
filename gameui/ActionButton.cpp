#include "gameui/ActionButton.h"

#include <string>

#include "Map/MapPrefs.h"
#include "gameui/FormWindow.h"
#include "gameui/Game2UICommands.h"
#include "gameui/SideSelectionLeast.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIWindow.h"
#include "uikit/UIDevice.h"
#include "uikit/UIEventManager.h"

namespace {
constexpr std::uint16_t kZoomArmedMode = 4;
constexpr int kZoomPointer = 1328;
}  // namespace

UI_WINDOW_OBJECT* ButtonWindow(UI_WINDOW_OBJECT* button)
{
    UI_WINDOW_OBJECT* o = button ? button->parent : nullptr;
    while (o && o->parent) o = o->parent;
    return o;
}

Action_Button::Action_Button(int left, int type, int key, const char* text)
    : UIW_BUTTON(left, 0, static_cast<int>(std::char_traits<char>::length(text)) + 2, text, BTF_NO_TOGGLE,
                 WOF_JUSTIFY_CENTER, &Action_Button::Selected, key),
      m_type(type)
{
}

int Action_Button::Selected(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    if (auto* b = dynamic_cast<Action_Button*>(object)) b->Act();
    return 0;
}

void Action_Button::Act()
{
    ThreadSafe guard(GlobalUILock());
    if (m_type == kZoomBox) {
        SetMapCommandMode(kZoomArmedMode);
        SendDeviceEvent(kZoomPointer, kMouseDevice);
        return;
    }
    UI_WINDOW_OBJECT* window = ButtonWindow(this);
    if (!window) return;
    if (m_type == kMapPrefs) {
        Map_Prefs(window->numberId);
        return;
    }
    if (m_type == kFormation) {
        if (auto* map = dynamic_cast<Map_Window*>(window); map && !ReplayActive()) OpenFormationWindow(*map);
        return;
    }
    if (auto* form = dynamic_cast<Form_Window*>(window); form && (m_type == kFormationPrefs || m_type == kDetach)) {
        if (m_type == kFormationPrefs) form->OpenPreferences();
        else if (!ReplayActive()) form->DetachSelection();
        return;
    }
    UI_EVENT key(UIEventCode::Keyboard, value);
    key.key = {0, value & 0xFF};
    window->HandleEvent(key);
}
