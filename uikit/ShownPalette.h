#pragma once
// The palette a screen shows, read back from the graphics library: besides our own SetPalette calls,
// the library's animation player sets the palette of the animation it plays.
#include <cstdint>

/// Fills 256 entries of red, green, blue, spare (colours 0..63) with the palette the screen form shows;
/// false (rgbx untouched) when the screen form is not running.
bool ReadShownPalette(std::uint8_t* rgbx);
