/*
 * Makes one built-in glyph table serve as the kit's default and first three fonts, and as the
 * graphics library's text glyphs, so the size announced and the size drawn agree.
 */
#include "gameui/FontTable.h"

#include "uikit/GraphicsLibrary.h"
#include "uikit/UIDisplay.h"

// Converted from a console font at build time (tools/fontglyphs).
extern const unsigned char kProgramGlyphs[256 * 16];

namespace {
const char kProgramFont[] = "8x16";
}

const unsigned char* ProgramGlyphs()
{
    return kProgramGlyphs;
}

void InitFontTable()
{
    UI_FONT_TABLE& table = KitFontTable();
    const UI_FONT font{kProgramFont, kGlyphWidth, kGlyphHeight};
    table.defaultFont = font;
    for (int i = 0; i < 3; ++i) table.entries[i] = font;
    UseTextGlyphs(kProgramGlyphs, kGlyphHeight);
}
