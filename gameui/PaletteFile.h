#pragma once
// The palette file named by the "Palette" key: read at start-up, written back at shutdown only when the
// palette was changed during the run.
#include <cstdint>
#include <string>

/// Remembers the path; when the file opens its name becomes the current palette name and its colour
/// table is read. False when it does not open.
bool OpenPaletteFile(const std::string& path);
const std::string& CurrentPaletteName();
/// A palette file holds 256 records of red, green, blue, spare; anything else is left unread.
bool ReadPaletteColors(const std::string& bytes);
/// Fills the program palette (its default until the resource loader provides one) and applies it.
void LoadDefaultPalette();
void SetPaletteApplyHook(void (*apply)(const std::uint8_t* rgbx));
/// Marks the program palette changed (the palette window); SavePaletteFile writes only then.
void MarkPaletteChanged();
/// True when the file was written.
bool SavePaletteFile();
void ResetPaletteFile();
