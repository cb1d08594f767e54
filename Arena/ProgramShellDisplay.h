#pragma once
// The graphics library and the input source the program's interface runs on: started by the
// configuration step, handed to the interface's start-up, shut down last.
#include <cstdint>
#include <string>

class GraphicsLibrary;
class InputSource;

/// Starts the graphics library, keyboard and mouse on the screen; a failure is logged and leaves no
/// library (the display then cannot be created).
void StartShellGameLibrary(const std::string& logName);
/// Null when the library did not start.
GraphicsLibrary* ShellLibrary();
InputSource& ShellInput();
/// The palette on the hardware (nothing without a library).
void ApplyShellPalette(const std::uint8_t* rgbx);
/// The interface (windows, devices, display), then the library.
void DestroyShellDisplay();
