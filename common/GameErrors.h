#pragma once
// The output path from the whole program to the player: game messages into the message log, non-fatal
// errors (debug log, staff window, sound, log line), fatal errors (shown and pumped until the player
// ends the program, then exit 100), and the window lookups and help topic they share. Before the
// windows exist a report goes to stderr and the debug log.
#include <cstdint>
#include <functional>
#include <string>

class UIW_WINDOW;
class UI_WINDOW_MANAGER;
struct UI_EVENT;

/// Name of the debug log the reporters write to (empty: no log).
void SetDebugLogName(const std::string& name);
const std::string& DebugLogName();

/// Debug log, then (with a window manager) a staff window, the interface sound and the message log,
/// then the front-most staff window becomes current. Always true.
bool NonfatalError(UI_WINDOW_MANAGER* windows, const std::string& text);
/// Under the global UI lock, NonfatalError with the program's window manager.
void ReportNonfatalError(const std::string& text);
/// Debug log; then shown (a staff window pumped until the main loop's end; stderr before the windows
/// exist; nothing in automatic runs); exit 100. From another thread the report is handed to the main
/// thread's pump and the calling thread waits for the end.
[[noreturn]] void FatalError(const std::string& text, UI_WINDOW_MANAGER* windows);
/// Under the global UI lock (never left): FatalError with the program's window manager.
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

/// Walks the windows front first. With *window null the first match is stored; with *window one of the
/// matches it is kept; otherwise *window becomes the last match (null when none). True on a match.
bool FindWindowById(UI_WINDOW_MANAGER* windows, UIW_WINDOW** window, std::uint16_t id);
/// The front-most window with that id, or null.
UIW_WINDOW* FindWindowById(UI_WINDOW_MANAGER* windows, std::uint16_t id);
/// Keys with Ctrl or Alt go to the menu bar (its result, 10 without one); the arrows, Tab, Shift+Tab
/// and Enter give 1010; any other key 10 (the caller handles it).
int RouteKeyToMenuBar(UI_EVENT& event);
/// The help topic of the window that became current last (at most 80 characters).
const char* SetHelpTopic(const char* topic);
const char* CurrentHelpTopic();
