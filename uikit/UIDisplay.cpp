/*
 * Holds the font table and palettes shared by the whole program, and a base display whose drawing
 * calls do nothing and whose queries return fixed values. A real display overrides what it
 * supports.
 */
#include "uikit/UIDisplay.h"

#include "uikit/UIInternational.h"

// Created on first use, so other start-up code can fill it whatever the initialisation order.
UI_FONT_TABLE& KitFontTable()
{
    static UI_FONT_TABLE table;
    return table;
}

UI_PALETTE& KitScreenPalette()
{
    static UI_PALETTE palette;
    return palette;
}

// Foreground and background are both 15 on every kind of display, so the frame looks the same
// whichever is used.
const UI_PALETTE& KitFramePalette()
{
    static const UI_PALETTE palette{1, 15, 15, 15, 15, 15, 15};
    return palette;
}

const UI_PALETTE* KitDefaultColorMap()
{
    static const auto map = [] {
        std::vector<UI_PALETTE> entries(256);
        // Entry 7 gives 7 in colour and gray and 15 in two colours; entry 0 gives 0, 0 and 1.
        for (int v = 0; v < 256; ++v) entries[v] = UI_PALETTE{1, v, v, v ? 15 : 1, v ? 15 : 1, v, v};
        return entries;
    }();
    // The vector never changes after this, so the pointer stays valid.
    return map.data();
}

UI_DISPLAY::UI_DISPLAY()
{
    UI_INTERNATIONAL::Locale();
}

UI_DISPLAY::~UI_DISPLAY() = default;

void UI_DISPLAY::DrawBitmap(int, int, int, int, int, const std::uint8_t*, const UI_PALETTE*, const UI_REGION*,
                            const std::uint8_t* const*, void*)
{
}
void UI_DISPLAY::DrawEllipse(int, int, int, int, int, int, int, const UI_PALETTE*, bool, bool, const UI_REGION*) {}
void UI_DISPLAY::DrawLine(int, int, int, int, int, const UI_PALETTE*, int, bool, const UI_REGION*) {}
int UI_DISPLAY::MapColor(const UI_PALETTE*, bool)
{
    return 0;
}
void UI_DISPLAY::DrawPolygon(int, int, const int*, const UI_PALETTE*, bool, bool, const UI_REGION*) {}
void UI_DISPLAY::DrawRectangle(int, int, int, int, int, const UI_PALETTE*, int, bool, bool, const UI_REGION*) {}
void UI_DISPLAY::MoveXorFrame(const UI_REGION&, const UI_REGION&, void*) {}
void UI_DISPLAY::DefineRegion(int, int, int, int, int) {}
void UI_DISPLAY::CopyRegion(const UI_REGION&, int, int, int, void*) {}
void UI_DISPLAY::DrawText(int, int, int, const char*, const UI_PALETTE*, int, bool, bool, const UI_REGION*, int) {}
int UI_DISPLAY::TextHeight(const char*, int, int)
{
    return 1;
}
int UI_DISPLAY::TextWidth(const char*, int, int)
{
    return 1;
}
int UI_DISPLAY::BeginDraw(int, int, int, int, int)
{
    return 0;
}
int UI_DISPLAY::EndDraw(int)
{
    return 0;
}
// Reports success although nothing moves.
int UI_DISPLAY::MoveDeviceImage(int, int, int)
{
    return 1;
}
int UI_DISPLAY::SetDeviceImage(int, int, int, int, int, const std::uint8_t*)
{
    return 1;
}
