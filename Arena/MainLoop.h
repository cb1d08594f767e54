#pragma once
// The main loop: deferred window commands, one input event, the screen refresh and one simulation step
// per pass, never waiting; repeats the command-line scenario in automatic runs.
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
/// One pass of the loop; false when the loop ends.
bool MainLoopPass(const CommandLineOptions& options);

/// Automatic runs whose scenario did not start (the program then ends with code 7).
unsigned FailedRepetitions();
void CountFailedRepetition();
void ResetFailedRepetitions();
