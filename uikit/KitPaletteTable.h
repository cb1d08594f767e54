#pragma once
// The kit's object colour table as the colour schemes edit it: the rows KitPaletteMap() answers from,
// in table order (the end row not counted).
#include <cstddef>

struct UI_PALETTE_MAP;

UI_PALETTE_MAP* EditableKitPaletteMap();
std::size_t KitPaletteMapCount();
/// Back to the built-in rows.
void ResetKitPaletteMap();
