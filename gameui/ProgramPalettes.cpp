#include "gameui/ProgramPalettes.h"

ProgramPaletteTable& ProgramPalette()
{
    static ProgramPaletteTable palette = [] {
        ProgramPaletteTable p{};
        for (int i = 0; i < 256; ++i) p[4 * i] = p[4 * i + 1] = p[4 * i + 2] = static_cast<std::uint8_t>(i);
        return p;
    }();
    return palette;
}

UI_PALETTE& ScreenBackgroundPalette()
{
    static UI_PALETTE palette{1, 0, 0, 1, 1, 0, 0};
    return palette;
}

std::array<UI_PALETTE, kMapColorCount>& MapColorTable()
{
    static std::array<UI_PALETTE, kMapColorCount> table = [] {
        std::array<UI_PALETTE, kMapColorCount> t{};
        for (int i = 0; i < kMapColorCount; ++i) t[i] = UI_PALETTE{1, i, i, 15, 1, i, i};
        return t;
    }();
    return table;
}
