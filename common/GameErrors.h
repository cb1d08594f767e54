#pragma once
// The output path from the whole program to the player, as every layer calls it: game messages into the
// message log, non-fatal errors (debug log, staff window, sound, log line) and fatal errors (shown and
// pumped until the player ends the program, then exit 100). The interface implements them
// (gameui/GameErrors.cpp); before the windows exist a report goes to stderr and the debug log.
#include <functional>
#include <string>

/// Name of the debug log the reporters write to (empty: no log).
void SetDebugLogName(const std::string& name);
const std::string& DebugLogName();

/// Under the global UI lock, the non-fatal report in the program's window manager (gameui/GameErrors.h).
void ReportNonfatalError(const std::string& text);
/// Under the global UI lock (never left): the fatal report in the program's window manager; exit 100.
/// From another thread the report is handed to the main thread's pump and the calling thread waits
/// for the end.
[[noreturn]] void RaiseFatalError(const std::string& text);
/// How a fatal error ends the program (the program's shutdown; default: plain exit). Must not return.
void SetFatalExitHook(std::function<void(int)> hook);
/// Automatic runs show nothing of a fatal error.
void SetFatalErrorAutoRun(bool autoRun);
/// The thread that pumps the interface (set when the main windows are made).
void SetInterfaceThread();
/// Run by the main loop: a fatal report handed over from another thread ends the program here.
void TakeHandedOverFatalError();
/// Installs the two reporters above as the core library's handlers.
void InstallGameErrorHandlers();

/// Under the global UI lock: the text goes to the message log, then the screen is refreshed.
void PostGameMessage(const std::string& text);
using GameMessageListener = std::function<void(const std::string&)>;
void SetGameMessageListener(GameMessageListener listener);
