#include "Arena/MainLoop.h"

#include <poll.h>

#include <algorithm>
#include <deque>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameMain.h"
#include "Arena/ProgramSettings.h"
#include "Arena/Session.h"
#include "common/GameErrors.h"
#include "gameui/UserEventQueue.h"
#include "navigation/Navigator.h"
#include "uikit/ScreenRefresh.h"

namespace {
UIEventPump g_pump;
unsigned g_failed = 0;
bool g_eventTaken = false;
/// Longest wait of an idle pass: input is polled at least this often.
constexpr std::uint32_t kIdlePoll_ms = 25;

/// Milliseconds the session has nothing to do: a paused replay; a world whose last step stayed in the
/// pacing phase, waiting for the next real-time second (paced ahead of real time, or the clock stopped);
/// 0 while route planning is queued or anything else is due.
std::uint32_t SessionIdle_ms(const Session& session, bool stayedInPacing)
{
    if (session.closing) return 0;
    if (session.navigator && session.navigator->Queue().Count() != 0) return 0;
    if (!session.arena) return kIdlePoll_ms;
    if (session.replayPlayback) return session.playbackMode == Session::PlaybackMode::Paused ? kIdlePoll_ms : 0;
    if (!stayedInPacing) return 0;
    const std::uint32_t now = Arena::MonotonicMs(), last = session.lastPacing_ms;
    if (now < last || now - last >= 1000) return 0;
    return std::min<std::uint32_t>(1000 - (now - last), kIdlePoll_ms);
}

bool g_batching = true;
/// Longest run of back-to-back world calls in one pass: input and the screen are served at least this often.
constexpr std::uint32_t kBatch_ms = 8;

/// The session's next call may follow at once: the same session, not closing, a live world (not a
/// replay) that is not waiting on real time.
bool CycleAgain(Session& session)
{
    if (CurrentSession() != &session || session.closing || SessionCloseCount().load() != 0) return false;
    if (!session.arena || session.replayPlayback) return false;
    return session.arena->GetPhase() != Arena::kPacing;
}

/// Nothing to do (no input taken, and no session or one with nothing due): sleep until the next tick
/// is due or the next input poll, instead of spinning.
void WaitWhileIdle(bool stayedInPacing)
{
    if (g_eventTaken) return;
    const Session* session = CurrentSession();
    const std::uint32_t wait = session ? SessionIdle_ms(*session, stayedInPacing) : kIdlePoll_ms;
    if (wait > 0) poll(nullptr, 0, static_cast<int>(wait));
}
}  // namespace

void SetMainLoopBatching(bool on) { g_batching = on; }

namespace {
std::deque<std::function<bool()>> g_steps;  // UI thread only
}  // namespace

void PostMainLoopStep(std::function<bool()> step)
{
    if (step) g_steps.push_back(std::move(step));
}

bool RunMainLoopStep()
{
    if (g_steps.empty()) return false;
    // Taken out while it runs: a step may post further steps.
    std::function<bool()> step = std::move(g_steps.front());
    g_steps.pop_front();
    if (step()) g_steps.push_front(std::move(step));
    return true;
}

bool MainLoopStepWaiting() { return !g_steps.empty(); }

void SetUIEventPump(UIEventPump pump) { g_pump = std::move(pump); }

bool PumpUIEvent()
{
    if (!g_pump) return false;
    const std::optional<int> result = g_pump();
    g_eventTaken = result.has_value();
    return result && (*result == 1000 || *result == -3);
}

unsigned FailedRepetitions() { return g_failed; }
void CountFailedRepetition() { ++g_failed; }
void ResetFailedRepetitions() { g_failed = 0; }

bool MainLoopPass(const CommandLineOptions& options)
{
    ProgramSettings& program = Program();
    RunUserEvents();
    const bool stepped = RunMainLoopStep();
    TakeHandedOverFatalError();
    bool stayedInPacing = false;
    const bool quit = PumpUIEvent();
    if (!quit) RefreshScreen();
    if (SessionCloseCount().load() != 0) {
        if (CurrentSession()) CloseCurrentSession();
    } else if (Session* session = CurrentSession()) {
        const bool inPacing = session->arena && session->arena->GetPhase() == Arena::kPacing;
        session->Cycle();
        // Within a game tick the world's calls follow each other directly: between them a pass only
        // serves input and the screen, which take no part in the simulation, so the calls come in the
        // same order as with one call a pass.
        if (g_batching && !inPacing) {
            const std::uint32_t start = Arena::MonotonicMs();
            // A call may take a batch of pairs or events: the clock is read after each one.
            while (CycleAgain(*session) && Arena::MonotonicMs() - start < kBatch_ms) session->Cycle();
        }
        // The pacing phase that did not finish is waiting for real time to catch up.
        stayedInPacing = inPacing && session->arena && session->arena->GetPhase() == Arena::kPacing;
    }
    if (!stepped && !MainLoopStepWaiting()) WaitWhileIdle(stayedInPacing);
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
