#include "gameui/ResetScenarioUI.h"

#include <atomic>

#include "gameui/FormWindowState.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/GameWindows.h"
#include "gameui/OrderOfBattleWindow.h"
#include "gameui/PlaybackControls.h"
#include "uikit/UIDevice.h"
#include "uikit/UIEventManager.h"

namespace {
std::atomic<unsigned long> g_count{0};
}

void ResetScenarioUI()
{
    ++g_count;
    CloseOrderOfBattleWindow();  // its notes go back to the game being closed
    ClosePlaybackControls();
    CloseFormWindows();
    CloseGameWindows();
    ClearPathEditSelection();  // the edited chain belongs to the world being closed
    // The busy pointer until the next screen sets its own (the start screen or the next run's map).
    SendDeviceEvent(1298, kMouseDevice);
}

unsigned long ResetScenarioUICount() { return g_count.load(); }
