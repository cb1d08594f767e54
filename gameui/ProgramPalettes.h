#pragma once
// The program's colour tables: the 256-entry hardware palette (red, green, blue 0..255 and a spare byte;
// the display converts it in place to 6-bit values), the screen background palette entry the display
// fills the screen with, and the map colour table (display palette entries 0 to 76 and beyond).
// The resource and window-scheme loaders fill them; until then they hold a plain grey ramp.
#include <array>
#include <cstdint>

#include "uikit/UIDisplay.h"

using ProgramPaletteTable = std::array<std::uint8_t, 256 * 4>;

ProgramPaletteTable& ProgramPalette();
UI_PALETTE& ScreenBackgroundPalette();
constexpr int kMapColorCount = 256;
std::array<UI_PALETTE, kMapColorCount>& MapColorTable();
