#pragma once
// The screens' side of the error reports of common/GameErrors.h: a report shown in a given window
// manager, and the window lookups and help topic the reports and many windows share.
#include <cstdint>
#include <string>

#include "common/GameErrors.h"

class UIW_WINDOW;
class UI_WINDOW_MANAGER;
struct UI_EVENT;

/// Debug log, then (with a window manager) a staff window, the interface sound and the message log,
/// then the front-most staff window becomes current. Always true.
bool NonfatalError(UI_WINDOW_MANAGER* windows, const std::string& text);
/// Debug log; then shown (a staff window pumped until the main loop's end; stderr before the windows
/// exist; nothing in automatic runs); exit 100. From another thread the report is handed to the main
/// thread's pump and the calling thread waits for the end.
[[noreturn]] void FatalError(const std::string& text, UI_WINDOW_MANAGER* windows);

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
