#include "gameui/OperationButton.h"

#include <string>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "gameui/ActionButton.h"
#include "gameui/GameErrors.h"
#include "gameui/PathOrders.h"
#include "navigation/PathPoint.h"
#include "gameui/SideSelectionLeast.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIDevice.h"
#include "uikit/UIEventManager.h"

namespace {
constexpr std::uint16_t kEditPathMode = 2, kNewZoneMode = 8;
constexpr int kEditPointer = 1331;
}  // namespace

Operation_Button::Operation_Button(int left, int kind, int key, const char* text)
    : UIW_BUTTON(left, 0, static_cast<int>(std::char_traits<char>::length(text)) + 2, text, BTF_NO_TOGGLE,
                 WOF_JUSTIFY_CENTER, &Operation_Button::Selected, key),
      m_kind(kind)
{
}

int Operation_Button::Selected(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    if (auto* b = dynamic_cast<Operation_Button*>(object)) b->Act();
    return 0;
}

void Operation_Button::Act()
{
    ThreadSafe guard(GlobalUILock());
    if (m_kind == kEditPath) {
        const std::uint16_t id = SelectedUnitId();
        const Unit* u = id ? FindUnit(id) : nullptr;
        if (!u || !IsPlayerUnit(*u)) {
            PostGameMessage("Select a unit you control to edit its path.");
            return;
        }
        if (!EditedPathHead()) SetEditedPath(GetUnitPathCopy(*u), nullptr);
        PathPoint* last = EditedPathHead();
        while (last && last->Next()) last = last->Next();
        SetEditedPathCurrent(last);
        SetMapCommandMode(kEditPathMode);
        SendDeviceEvent(kEditPointer, kMouseDevice);
        return;
    }
    if (m_kind == kNewZone) {
        SetMapCommandMode(kNewZoneMode);
        SendDeviceEvent(kEditPointer, kMouseDevice);
        return;
    }
    UI_WINDOW_OBJECT* window = ButtonWindow(this);
    if (!window) return;
    UI_EVENT key(UIEventCode::Keyboard, value);
    key.key = {0, value & 0xFF};
    window->HandleEvent(key);
}
