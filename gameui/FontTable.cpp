#include "gameui/FontTable.h"

#include "uikit/UIDisplay.h"

namespace {
/// The program's font: text is drawn in the graphics library's own font; the entry carries the metrics.
const char kProgramFont[] = "8x16";
}

void InitFontTable()
{
    UI_FONT_TABLE& table = KitFontTable();
    const UI_FONT font{kProgramFont, 8, 16};
    table.defaultFont = font;
    for (int i = 0; i < 3; ++i) table.entries[i] = font;
}
