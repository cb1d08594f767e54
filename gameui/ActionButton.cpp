#include "gameui/ActionButton.h"

#include <string>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/MapPrefs.h"
#include "gameui/FormWindow.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/Game2UICommands.h"
#include "gameui/Game2UISearches.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MenuBar.h"
#include "gameui/ResourceLoader.h"
#include "gameui/SensorDialog.h"
#include "gameui/SideSelectionLeast.h"
#include "gameui/SoundManager.h"
#include "gameui/SpeedAltDialog.h"
#include "gameui/UnitSelection.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIWindow.h"
#include "uikit/UIWindowManager.h"
#include "uikit/UIDevice.h"
#include "uikit/UIEventManager.h"

namespace {
constexpr std::uint16_t kZoomArmedMode = 4;
constexpr int kZoomPointer = 1328;

// A map window following a unit stops; one that does not follows the selection when it may be selected.
void ToggleFollow(Map_Window& map)
{
    std::string title;
    if (map.Following()) {
        map.SetFollow(0, false);
        title = ResourceLoader::Load(Action_Button::kNotFollowingTitle);
    } else {
        const std::uint16_t id = SelectedUnitId();
        if (!id || !IsSelectedSelectable(0, map.displayFlags)) return;
        map.SetFollow(id, true);
        const Unit* u = FindUnit(id);
        title = ResourceLoader::Load(Action_Button::kFollowingTitle) + (u && !u->name.empty() ? u->name : "Unknown");
    }
    map.SetMapTitle(title);
    if (Menu_Bar* bar = Menu_Bar::Current()) {
        bar->RemoveWindowMenuEntry(static_cast<std::uint16_t>(map.numberId));
        bar->AddWindowMenuEntry(static_cast<std::uint16_t>(map.numberId), title);
    }
    if (!map.parent)
        if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->AddWindow(&map);  // to the front
}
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
      m_type(type),
      m_hotKey(key)
{
}

int Action_Button::HandleEvent(UI_EVENT& event)
{
    // A key naming a sibling's hot key selects that sibling, as from the keyboard.
    if (event.type == UIEventCode::Keyboard && parent) {
        const int raw = event.rawCode & 0xFFFF, character = event.key.value & 0xFF;
        if (auto* bar = dynamic_cast<UIW_WINDOW*>(parent))
            for (UI_WINDOW_OBJECT* o = bar->First(); o; o = UIW_WINDOW::Next(o)) {
                auto* b = dynamic_cast<Action_Button*>(o);
                if (!b || !b->IsSelectable() || b->m_hotKey == 0) continue;
                if (b->m_hotKey == raw || b->m_hotKey == character) return b->KeySelect();
            }
    }
    return UIW_BUTTON::HandleEvent(event);
}

int Action_Button::KeySelect()
{
    if (!m_keyArmed) {
        m_keyArmed = true;
        return -2;
    }
    m_keyArmed = false;
    PlaySoundResource(game2ui::kInterfaceSound);
    Act();
    return 0;
}

int Action_Button::Selected(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code)
{
    if (code != 1002) return code;
    auto* b = dynamic_cast<Action_Button*>(object);
    if (!b) return 0;
    // The kit hands a click over as a release; anything else came from the keyboard.
    if (event.type != UIEventCode::LeftRelease) return b->KeySelect();
    PlaySoundResource(game2ui::kInterfaceSound);
    b->Act();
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
    const bool replay = ReplayActive();
    switch (m_type) {
        case kMapPrefs: Map_Prefs(window->numberId); return;
        case kFormation:
            if (auto* map = dynamic_cast<Map_Window*>(window); map && !replay && CanEditFormation()) OpenFormationWindow(*map);
            return;
        case kSensorsNow:
        case kSensorsWithStation: {
            if (replay) return;
            const std::uint16_t id = SelectedUnitId();
            if ((id && IsPlayerUnit(id)) || !SelectedUnitIds().empty())
                OpenSensorDialog(m_type == kSensorsNow ? kSensorNow : kSensorWithStation, 0, 0);
            return;
        }
        case kSpeedAlt:
            if (!replay && CanSetSpeed()) BuildSpeedAltOrder(EditedPathCurrent());
            return;
        case kFollow:
            if (auto* map = dynamic_cast<Map_Window*>(window)) ToggleFollow(*map);
            return;
        default: break;
    }
    if (auto* form = dynamic_cast<Form_Window*>(window); form && (m_type == kFormationPrefs || m_type == kDetach)) {
        if (m_type == kFormationPrefs) form->OpenPreferences();
        else if (!replay) form->DetachSelection();
        return;
    }
    UI_EVENT key(UIEventCode::Keyboard, value);
    key.key = {0, value & 0xFF};
    window->HandleEvent(key);
}
