#pragma once
// The program's window while the window kit's device and window layers are not part of the program:
// the graphics library on the screen, the display on it, and one input source, the window's close
// button. Start-up and the main loop reach it through these few calls only.
#include <cstdint>
#include <optional>
#include <string>

/// Starts the graphics library, keyboard and mouse; a failure is logged and leaves no library (the
/// display then cannot be created).
void StartShellGameLibrary(const std::string& logName);
/// Opens the window (or full screen) and the display on it; false when they could not be made.
bool CreateShellDisplay(int width, int height, bool windowed);
bool ShellDisplayCreated();
bool ShellMousePresent();
/// The window's result for the next waiting input event: 1000 once the close button was pressed;
/// nothing when no event waits.
std::optional<int> NextShellEventResult();
/// The start screen: the screen background, copied to the window.
void DrawShellFrontEnd();
void ApplyShellPalette(const std::uint8_t* rgbx);
/// Display first, then the library.
void DestroyShellDisplay();
