#pragma once
// One private Xvfb and the screen form of the graphics library for a whole screen-test program (the
// library goes before the server), a way to run xdotool, and the colours a palette entry shows.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "XWindowReader.h"
#include "XvfbServer.h"
#include "support/RunCommand.h"
#include "uikit/GraphicsLibrary.h"

constexpr auto kScreenPatience = std::chrono::seconds(20);
/// The program window's title.
extern const char* const kProgramWindowTitle;

class ScreenEnvironment {
public:
    static inline std::unique_ptr<XvfbServer> server;
    static inline std::unique_ptr<ScreenGraphics> library;
};


/// Turns the interface's main loop until done() holds (false on timeout); *ended is set when the loop
/// ends.
bool PumpMainLoop(const std::function<bool()>& done, bool* ended = nullptr);
/// Runs xdotool commands one after the other on a thread, the window focused first (bare Xvfb has no
/// window manager to do it), while the main loop turns, until done() holds.
bool DriveWithXdotool(const std::string& windowId, const std::vector<std::vector<std::string>>& commands, const std::function<bool()>& done,
                      bool* ended = nullptr);

/// The screen background is palette entry background; each listed entry gets its colour (0..255 values,
/// as the program's palette holds them, to be converted when a display opens).
void UseProgramColours(int background, const std::pair<int, Rgb>* colours, std::size_t count);
template <std::size_t N>
void UseProgramColours(int background, const std::pair<int, Rgb> (&colours)[N])
{
    UseProgramColours(background, colours, N);
}

/// What the window shows for a program palette colour (0..255 values): 6-bit on the hardware, scaled so
/// 63 is 255.
Rgb ShownColour(Rgb c);
