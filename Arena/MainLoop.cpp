#include "Arena/MainLoop.h"

#include <sched.h>

#include "Arena/CurrentSession.h"
#include "Arena/GameMain.h"
#include "Arena/ProgramSettings.h"
#include "gameui/UserEventQueue.h"
#include "uikit/ScreenRefresh.h"

namespace {
UIEventPump g_pump;
unsigned g_failed = 0;
}  // namespace

void SetUIEventPump(UIEventPump pump) { g_pump = std::move(pump); }

bool PumpUIEvent()
{
    if (!g_pump) return false;
    const std::optional<int> result = g_pump();
    return result && (*result == 1000 || *result == -3);
}

unsigned FailedRepetitions() { return g_failed; }
void CountFailedRepetition() { ++g_failed; }
void ResetFailedRepetitions() { g_failed = 0; }

bool MainLoopPass(const CommandLineOptions& options)
{
    ProgramSettings& program = Program();
    RunUserEvents();
    const bool quit = PumpUIEvent();
    if (!quit) RefreshScreen();
    if (SessionCloseCount().load() != 0) {
        if (CurrentSession()) CloseCurrentSession();
    } else if (Session* session = CurrentSession()) {
        session->Cycle();
    }
    sched_yield();
    if (!quit && !(program.autoRunMode && !CurrentSession())) return true;
    if (!program.autoRunMode) return false;
    if (program.repeatCount > 0) --program.repeatCount;
    if (program.repeatCount != 0 && !StartCommandLineScenario(options.scenario)) CountFailedRepetition();
    return program.repeatCount > 0;
}

void MainLoop(const CommandLineOptions& options)
{
    while (MainLoopPass(options)) {
    }
}
