#pragma once
// One private Xvfb and the screen form of the graphics library for a whole screen-test program (the
// library goes before the server), a way to run xdotool, and the colours a palette entry shows.
#include <chrono>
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
