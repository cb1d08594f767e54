#pragma once
// The main loop: deferred window commands, one input event, the screen refresh and the simulation's
// calls of a game tick (up to a few milliseconds) per pass; repeats the command-line scenario in
// automatic runs.
#include <functional>
#include <optional>

#include "Arena/CommandLine.h"

/// Takes one waiting input event and lets the windows handle it (the pump takes the UI lock for
/// that): the window manager's result, or nothing when no event was waiting.
using UIEventPump = std::function<std::optional<int>()>;
void SetUIEventPump(UIEventPump pump);
/// True when the loop is to end (result 1000 exit or -3 no window left).
bool PumpUIEvent();
/// Runs passes until the user quits or the automatic repetitions are used up.
void MainLoop(const CommandLineOptions& options);
/// Whether a pass runs the world's calls of a game tick back to back (up to a few milliseconds) rather
/// than one call a pass; the results are the same either way. On by default.
void SetMainLoopBatching(bool on);
/// One pass of the loop; false when the loop ends.
bool MainLoopPass(const CommandLineOptions& options);

/// Long work in pieces (the editors' batches): each pass runs the first waiting step once, between the
/// deferred commands and the input event, so the windows keep answering; a step returning true runs
/// again next pass, false is done. UI thread only.
void PostMainLoopStep(std::function<bool()> step);
/// Runs the first waiting step once (tests drive steps with it); false when none waits.
bool RunMainLoopStep();
bool MainLoopStepWaiting();

/// Automatic runs whose scenario did not start (the program then ends with code 7).
unsigned FailedRepetitions();
void CountFailedRepetition();
void ResetFailedRepetitions();
