/*
 * Runs a tool-bar button's command and gives the button its picture and its place in the bar. A
 * click reaches Selected as a release and goes on to Act, while a keyboard select passes through
 * KeySelect, which acts on every second call. Act either carries out the command itself or hands
 * the outermost window above the button a keyboard event made from the button's value. The
 * buttonpics functions choose a resource id and UseButtonPicture puts that picture on;
 * PlaceBarButtons must come after it, since it reads the size and the graphics flag the picture
 * leaves behind.
 */
#include "gameui/ActionButton.h"

#include <string>

#include "Arena/GameSettings.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/MapPrefs.h"
#include "gameui/FormWindow.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/Game2UICommands.h"
#include "gameui/Game2UISearches.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MenuBar.h"
#include "common/ResourceLoader.h"
#include "gameui/SensorDialog.h"
#include "gameui/SideSelection.h"
#include "gameui/SoundManager.h"
#include "gameui/SpeedAltDialog.h"
#include "gameui/Game2UI.h"
#include "uikit/GlobalUILock.h"
#include "uikit/OrvanelDisplay.h"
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
        // Leaving here touches neither the title nor the window menu, so a refused toggle leaves
        // the window as it was.
        if (!id || !IsSelectedSelectable(0, map.displayFlags)) return;
        map.SetFollow(id, true);
        const Unit* u = FindUnit(id);
        // As the following map's own title reads it: the word, " : ", the name.
        title = ResourceLoader::LoadOr(Action_Button::kFollowingTitle, "Following") + " : " + (u && !u->name.empty() ? u->name : "Unknown");
    }
    map.SetMapTitle(title);
    if (Menu_Bar* bar = Menu_Bar::Current()) {
        // The menu entry is found by the window's number and still carries the old title, so it is
        // taken out and added again under the new one.
        bar->RemoveWindowMenuEntry(static_cast<std::uint16_t>(map.numberId));
        bar->AddWindowMenuEntry(static_cast<std::uint16_t>(map.numberId), title);
    }
    if (!map.parent)
        if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->AddWindow(&map);  // to the front
}
}  // namespace

UI_WINDOW_OBJECT* ButtonWindow(UI_WINDOW_OBJECT* button)
{
    // Climbs to the outermost ancestor, however deep the button sits. A button without a parent
    // gives null, and Act then drops any command that needs a window.
    UI_WINDOW_OBJECT* o = button ? button->parent : nullptr;
    while (o && o->parent) o = o->parent;
    return o;
}

Action_Button::Action_Button(int left, int type, int key, const char* text) : Action_Button(left, type, key, text, NoPicture{})
{
    // The caption is already in place from the constructor above, so the result can be ignored:
    // without a picture the button simply keeps its text.
    UseButtonPicture(*this, buttonpics::ForAction(type, Game().buttonSize));
}

Action_Button::Action_Button(int left, int type, int key, const char* text, NoPicture)
    : UIW_BUTTON(left, 0, static_cast<int>(std::char_traits<char>::length(text)) + 2, text, BTF_NO_TOGGLE,
                 WOF_JUSTIFY_CENTER, &Action_Button::Selected, key),
      m_type(type),
      m_hotKey(key)
{
}

namespace buttonpics {
// An entry counts within one set and each button size has its own set: type 5 at size 1 gives
// 0x10000 + 4 + 18 = 0x10016. Zero means no picture, and UseButtonPicture returns on it without
// loading anything.
std::uint32_t ForAction(int type, int buttonSize)
{
    int entry = 0;
    switch (type) {
        case 2: case 16: entry = 0x08; break;
        case 3: entry = 0x0B; break;
        case 5: entry = 0x04; break;
        case 8: case 17: entry = 0x02; break;
        case 9: entry = 0x07; break;
        case 10: entry = 0x09; break;
        case 11: case 14: entry = 0x0C; break;
        case 12: entry = 0x0E; break;
        case 13: entry = 0x0F; break;
        default: return 0;
    }
    return kFile + static_cast<std::uint32_t>(entry + kPerSet * buttonSize);
}

std::uint32_t ForOperation(int type, int symbolSet)
{
    // Indexed by type, so the first element only fills the place of type 0. Type 7 has entry 0 and
    // still yields a usable id, 0x10000, because kFile is added. Type 4 in set 2 gives 0x10000 +
    // 0x11 + 18 = 0x10023.
    static constexpr int kEntry[] = {0, 0x06, 0x0D, 0x10, 0x11, 0x05, 0x05, 0x00, 0x03};
    if (type < 1 || type > 8) return 0;
    return kFile + static_cast<std::uint32_t>(kEntry[type] + (symbolSet == 2 ? kPerSet : 0));
}

std::uint32_t ForZoom(int value, int buttonSize)
{
    return kFile + static_cast<std::uint32_t>((value == 1 ? 0x0A : 0x01) + kPerSet * buttonSize);
}
}  // namespace buttonpics

bool UseButtonPicture(UIW_BUTTON& button, std::uint32_t id)
{
    if (id == 0) return false;
    const std::string* bytes = ResourceLoader::LoadBytes(id);
    if (!bytes) return false;
    // Low byte first. The casts to uint8_t matter where char is signed: a byte of 0x80 or more
    // would otherwise spread its sign over the result.
    const auto u16 = [bytes](std::size_t at) {
        return static_cast<int>(static_cast<std::uint8_t>((*bytes)[at]) | static_cast<std::uint8_t>((*bytes)[at + 1]) << 8);
    };
    const int w = bytes->size() >= 4 ? u16(0) : 0, h = bytes->size() >= 4 ? u16(2) : 0;
    // The limit on each side keeps w * h at 4096 or less, so the largest picture needs 772 + 4096
    // = 4868 bytes. Data too short for a header has left both sizes 0 and fails here too.
    const bool whole = w > 0 && h > 0 && w <= buttonpics::kLargest && h <= buttonpics::kLargest &&
                       bytes->size() >= static_cast<std::size_t>(buttonpics::kHeaderBytes + w * h);
    if (whole) {
        // Kept across the bitmap and caption calls, so that neither can cost the button its hot
        // key.
        const int hotKey = button.hotKey;
        button.SetBitmap(w, h, reinterpret_cast<const std::uint8_t*>(bytes->data()) + buttonpics::kHeaderBytes);
        button.SetText("");
        button.hotKey = hotKey;
        // Sized in pixels now, so the bar lays it out at its picture's size.
        button.relativeRegion = {0, 0, w + 2 * Action_Button::kPictureFrame + 1, h + 2 * (Action_Button::kPictureFrame - 1) + 1};
        button.statusFlags |= WOS_GRAPHICS;
    }
    // Reached for accepted and rejected pictures alike, so each successful load is matched by one
    // free.
    ResourceLoader::Free(id);
    return whole;
}

void PlaceBarButtons(UI_WINDOW_OBJECT& bar)
{
    auto* window = dynamic_cast<UIW_WINDOW*>(&bar);
    if (!window) return;
    const UI_DISPLAY* d = InterfaceDisplay();
    const int cell = d && d->cellWidth > 0 ? d->cellWidth : 8;
    // The next free pixel. With 8-pixel cells, a picture button of width 33 runs from 0 to 33 and
    // leaves x at 35; a caption button then starts at cell (35 + 7) / 8 = 5, and with a width of 5
    // it ends at cell 10 and leaves x at 89.
    int x = 0;
    for (UI_WINDOW_OBJECT* o = window->First(); o; o = UIW_WINDOW::Next(o)) {
        UI_REGION& r = o->relativeRegion;
        const int width = r.right - r.left;
        if (o->statusFlags & WOS_GRAPHICS) {
            r.left = x, r.right = x + width;
            x = r.right + 2;
        } else {
            r.left = (x + cell - 1) / cell, r.right = r.left + width;
            x = (r.right + 1) * cell + 1;
        }
    }
}

int Action_Button::HandleEvent(UI_EVENT& event)
{
    // A key naming a sibling's hot key selects that sibling, as from the keyboard.
    if (event.type == UIEventCode::Keyboard && parent) {
        const int raw = event.rawCode & 0xFFFF, character = event.key.value & 0xFF;
        if (auto* bar = dynamic_cast<UIW_WINDOW*>(parent))
            for (UI_WINDOW_OBJECT* o = bar->First(); o; o = UIW_WINDOW::Next(o)) {
                auto* b = dynamic_cast<Action_Button*>(o);
                // A hot key of 0 stands for none; without this test an event whose raw code or
                // character is 0 would select such a button.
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
    // This command uses no window, so it is dealt with before the lookup that may end the call.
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
    // These two types act only on a Form_Window. On another window they go on to the key event
    // below, like the types that have no case.
    if (auto* form = dynamic_cast<Form_Window*>(window); form && (m_type == kFormationPrefs || m_type == kDetach)) {
        if (m_type == kFormationPrefs) form->OpenPreferences();
        else if (!replay) form->DetachSelection();
        return;
    }
    UI_EVENT key(UIEventCode::Keyboard, value);
    key.key = {0, value & 0xFF};
    // Called directly, not queued, so the window handles the key while the lock is still held.
    window->HandleEvent(key);
}
