/*
 * Sets the map command mode first, then sends the matching pointer image to the mouse, in each
 * function.
 */
#include "gameui/Game2UI.h"

#include "gameui/Game2UIOrders.h"
#include "gameui/SideSelection.h"
#include "uikit/UIDevice.h"
#include "uikit/UIEventManager.h"

void SetAttackPointerState()
{
    SetMapCommandMode(kAttackClickMode);
    SendDeviceEvent(1298, kMouseDevice);
}

void ResetUIState()
{
    SetMapCommandMode(0);
    SendDeviceEvent(1296, kMouseDevice);
}
