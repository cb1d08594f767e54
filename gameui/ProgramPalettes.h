#pragma once
// The program's colour tables: the 256-entry hardware palette (red, green, blue 0..255 and a spare byte;
// the display converts it in place to 6-bit values), the screen background palette entry the display
// fills the screen with, and the map colour table (display palette entries 0 to 76 and beyond).
// The resource and window-scheme loaders fill them; until then they hold the built-in colours: the kit's
// sixteen standard colours in slots 0 to 15 and the map's colours from kFirstMapSlot on, where map colour
// table entry i draws.
#include <array>
#include <cstdint>

#include "uikit/UIDisplay.h"

using ProgramPaletteTable = std::array<std::uint8_t, 256 * 4>;

ProgramPaletteTable& ProgramPalette();
/// Writes the built-in colours into a table (spare bytes 0: not converted to 6-bit values yet).
void FillBuiltInPalette(ProgramPaletteTable& table);
UI_PALETTE& ScreenBackgroundPalette();
constexpr int kMapColorCount = 256;
/// The first display slot of the map's colours.
constexpr int kFirstMapSlot = 16;
/// Map colour table entries by their meaning (the map colour dialog's rows); the threat-zone kinds
/// follow kMapThreatZones in the order all, ship threat, ship sensor, air threat, air sensor, sub
/// threat, sub sensor, neutral.
constexpr int kMapBackground = 0, kMapCoastlines = 1, kMapBorders = 2, kMapLatLonLines = 3, kMapIcePacks = 4,
              kMapIce = 5, kMapDepth10 = 10, kMapDepth100 = 11, kMapDepth1000 = 12, kMapElevation0 = 13,
              kMapThreatZones = 48;
std::array<UI_PALETTE, kMapColorCount>& MapColorTable();
