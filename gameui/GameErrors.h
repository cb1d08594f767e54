#pragma once
// The game's error reporters, installed as the core library's diagnostic handlers at start-up, and the
// game-message path. Until the staff and message windows exist, "showing" a text means stderr and the
// message listener.
#include <functional>
#include <string>

/// Name of the debug log the reporters write to (empty: no log).
void SetDebugLogName(const std::string& name);
const std::string& DebugLogName();

/// Under the global UI lock: logs and shows the text as a non-fatal error, then returns.
void ReportNonfatalError(const std::string& text);
/// Under the global UI lock: logs "**** Fatal Error ****" and the text, shows it, exits with code 100.
[[noreturn]] void RaiseFatalError(const std::string& text);
/// How RaiseFatalError ends the program (the program's shutdown; default: plain exit). Must not return.
void SetFatalExitHook(std::function<void(int)> hook);
/// Installs the two reporters above as the core library's handlers.
void InstallGameErrorHandlers();

/// Under the global UI lock: the text goes to the message log (the listener, later the message
/// window), then the screen is refreshed.
void PostGameMessage(const std::string& text);
using GameMessageListener = std::function<void(const std::string&)>;
void SetGameMessageListener(GameMessageListener listener);
