#pragma once
// The program's fonts in the kit's font table.

constexpr int kGlyphWidth = 8, kGlyphHeight = 16;

/// The program's 8 x 16 glyphs: 256 glyphs of 16 bytes, one a row, the leftmost pixel in bit 7; glyph b
/// draws byte b of the program's text (blank for control characters).
const unsigned char* ProgramGlyphs();

/// Fills the kit's font table: the default entry and entries 0, 1 and 2 get the program's 8 x 16 font,
/// which the graphics library draws text with from then on.
void InitFontTable();
