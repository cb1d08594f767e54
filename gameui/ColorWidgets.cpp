/*
 * Paints colour samples straight onto the display: swatches from the map colour table, and a chart
 * of the 256 display colour numbers. The swatch replaces its base prompt's drawing with a filled
 * rectangle and a caption, and hands back to the base when it has no usable slot or no screen. The
 * chart works out its layout from the box's fixed size on each draw and keeps no state between
 * draws. Its event handler lets the base class act first, then draws between BeginDraw and
 * EndDraw.
 */
#include "gameui/ColorWidgets.h"

#include "gameui/ProgramPalettes.h"

#include <cstdio>

ColorPrompt::ColorPrompt(int left, int top, int width, const char* text, int textSlot_, int backgroundSlot_)
    : UIW_PROMPT(left, top, width, text, 0), textSlot(textSlot_), backgroundSlot(backgroundSlot_)
{
}

int ColorPrompt::Draw(const UI_EVENT& event, int code)
{
    // Guards the table index below. A prompt built through the inherited constructors keeps slot
    // -1 and so draws as a plain prompt.
    if (backgroundSlot < 0 || backgroundSlot >= kMapColorCount || !Display() || !screenId) return UIW_PROMPT::Draw(event, code);
    const UI_PALETTE& fill = MapColorTable()[backgroundSlot];
    Display()->DrawRectangle(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom, &fill, 1, true,
                             false, &clipRegion);
    // With a caption slot out of range the box is still filled, just without text.
    if (textSlot >= 0 && textSlot < kMapColorCount && text && *text)
        Display()->DrawText(screenId, screenRegion.left, screenRegion.top, text, &MapColorTable()[textSlot], -1, false, false, &clipRegion);
    return code;
}

PaletteBox::PaletteBox(int left, int top) : UI_WINDOW_OBJECT(left, top, kWidth, kHeight, WOF_NON_SELECTABLE) {}

int PaletteBox::Draw(const UI_EVENT&, int code)
{
    UI_DISPLAY* d = Display();
    if (!d || !screenId) return code;
    // The header line and the 26 rows share the box's height.
    const int line = kHeight / (kRows + 1);
    UI_PALETTE label;
    label.colorForeground = label.colorBackground = 15;
    const int left = screenRegion.left, top = screenRegion.top;
    const int cells = left + kLabelWidth;
    // On black, so the labels in colour 15 stand out whatever the dialog's own colours.
    UI_PALETTE ground;
    d->DrawRectangle(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom, &ground, 1, true, false, &clipRegion);
    d->DrawText(screenId, cells, top, "0123456789", &label, -1, false, false, &clipRegion, 1 | kFontNoHotKey);
    for (int row = 0; row < kRows; ++row) {
        // Row 0 starts one line below the header. With line = 398 / 27 = 14, row 25 covers pixels
        // 364 to 377 of the 398.
        const int y = top + (row + 1) * line;
        char tens[3];
        std::snprintf(tens, sizeof tens, "%2d", row);
        d->DrawText(screenId, left, y, tens, &label, -1, false, false, &clipRegion, 1 | kFontNoHotKey);
        // The second test cuts the last row short: row 25 holds 250 to 255, six cells instead of
        // ten.
        for (int k = 0; k < 10 && row * 10 + k < 256; ++k) {
            UI_PALETTE p;
            p.colorForeground = p.colorBackground = row * 10 + k;
            const int x = cells + k * kCell;
            d->DrawRectangle(screenId, x, y, x + kCell - 1, y + line - 1, &p, 1, true, false, &clipRegion);
        }
    }
    return code;
}

int PaletteBox::HandleEvent(UI_EVENT& event)
{
    const int code = UI_WINDOW_OBJECT::HandleEvent(event);
    // Drawn whenever its window draws it, also as the window's current object (the first child of a
    // window that has no other becomes current).
    if ((event.type == UIEventCode::Create || event.type == UIEventCode::Redisplay || event.type == UIEventCode::BecomeCurrent ||
         static_cast<int>(event.type) == -202 || static_cast<int>(event.type) == -203) &&
        Display() && screenId) {
        Display()->BeginDraw(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom);
        Draw(event, code);
        Display()->EndDraw(screenId);
    }
    return code;
}
