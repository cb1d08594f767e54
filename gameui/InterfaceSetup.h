#pragma once
// Start-up and shutdown of the program's interface, and one turn of its main loop. The program shell
// hands in its graphics library, its input source and the settings read from the command line and the
// ini file.
#include <string>

class GraphicsLibrary;
class InputSource;
class Orvanel_Display;
class Orvanel_Mouse;
class UID_KEYBOARD;
class UID_CURSOR;
class UI_EVENT_MANAGER;
class UI_WINDOW_MANAGER;

struct InterfaceSettings {
    int width = 640, height = 480;
    bool windowed = true;
    bool keyboardLog = false;   ///< the "-k" switch
    std::string programFolder;  ///< ends with '/'; the keyboard log is written there
    int mouseSpeed = 2;         ///< "MouseSpeed", both axes
    bool animations = true;     ///< "Animations": whether they play (the bar's V toggles it afterwards)
};

struct InterfaceStart {
    bool mousePresent = false;
    bool displayReady = false;
};

/// Mouse, keyboard, display, then the event manager with the cursor (keyboard, mouse and cursor
/// registered in that order), then the main windows. Stops at a missing mouse or a failed display.
InterfaceStart CreateDisplayAndDevices(GraphicsLibrary& library, InputSource& input, const InterfaceSettings& settings);
/// The window manager alone.
void CreateWindowManager();
/// The window manager, then the menu bar (id 1) and the message log (id 2), the log first in the list.
void CreateMainWindows();
/// The window manager (every window with it), the event manager (and its devices), then the display.
void DestroyInterface();
/// One turn of the main loop: takes one event without waiting and hands it to the window manager under
/// the global UI lock. True when the loop ends (1000). eventTaken: false when none was waiting
/// (the caller then refreshes the screen).
bool ProcessNextUIEvent(bool* eventTaken = nullptr);

Orvanel_Display* InterfaceDisplay();
UI_EVENT_MANAGER* InterfaceEventManager();
UI_WINDOW_MANAGER* InterfaceWindowManager();
