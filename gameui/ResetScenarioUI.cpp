#include "gameui/ResetScenarioUI.h"

#include "gameui/FormWindowState.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/Game2UIRecorder.h"
#include "gameui/GameWindows.h"
#include "gameui/OrderOfBattleWindow.h"
#include "gameui/PlaybackControls.h"
#include "uikit/UIDevice.h"
#include "uikit/UIEventManager.h"


void ResetScenarioUI()
{
    RecordUICall(UICall::ResetScenario);
    CloseOrderOfBattleWindow();  // its notes go back to the game being closed
    ClosePlaybackControls();
    CloseFormWindows();
    CloseGameWindows();
    ClearPathEditSelection();  // the edited chain belongs to the world being closed
    // The busy pointer until the next screen sets its own (the start screen or the next run's map).
    SendDeviceEvent(1298, kMouseDevice);
}
