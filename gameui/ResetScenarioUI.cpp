#include "gameui/ResetScenarioUI.h"

#include <atomic>

#include "gameui/FormWindowState.h"
#include "gameui/GameWindows.h"
#include "gameui/OrderOfBattleWindow.h"
#include "gameui/PlaybackControls.h"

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
}

unsigned long ResetScenarioUICount() { return g_count.load(); }
