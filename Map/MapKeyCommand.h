#pragma once
// The map windows' keyboard commands. Keys the map does not take itself go on to the menu bar, so its
// shortcuts (V, N, F12, Alt+F1 ...) work while a map is in front.
struct UI_EVENT;
class Map_Window;

/// Runs the command of a key event. True only when the key went on to the menu bar (window id 1):
/// then `result` is the bar's answer and `handled` is set; false without a bar.
bool MapKeyCommand(bool& handled, UI_EVENT& event, Map_Window& window, int& result);
