#include "gameui/ColorWidgets.h"

#include "gameui/ProgramPalettes.h"

ColorPrompt::ColorPrompt(int left, int top, int width, const char* text, int textSlot_, int backgroundSlot_)
    : UIW_PROMPT(left, top, width, text, 0), textSlot(textSlot_), backgroundSlot(backgroundSlot_)
{
}

int ColorPrompt::Draw(const UI_EVENT& event, int code)
{
    if (backgroundSlot < 0 || backgroundSlot >= kMapColorCount || !Display() || !screenId) return UIW_PROMPT::Draw(event, code);
    const UI_PALETTE& fill = MapColorTable()[backgroundSlot];
    Display()->DrawRectangle(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom, &fill, 1, true,
                             false, &clipRegion);
    if (textSlot >= 0 && textSlot < kMapColorCount && text && *text)
        Display()->DrawText(screenId, screenRegion.left, screenRegion.top, text, &MapColorTable()[textSlot], -1, false, false, &clipRegion);
    return code;
}

PaletteBox::PaletteBox(int left, int top) : UI_WINDOW_OBJECT(left, top, kSide, kSide, WOF_NON_SELECTABLE) {}

int PaletteBox::Draw(const UI_EVENT&, int code)
{
    if (!Display() || !screenId) return code;
    for (int i = 0; i < 256; ++i) {
        UI_PALETTE p;
        p.colorForeground = p.colorBackground = i;
        const int x = screenRegion.left + (i % 16) * kCell, y = screenRegion.top + (i / 16) * kCell;
        Display()->DrawRectangle(screenId, x, y, x + kCell - 1, y + kCell - 1, &p, 1, true, false, &clipRegion);
    }
    return code;
}

int PaletteBox::HandleEvent(UI_EVENT& event)
{
    const int code = UI_WINDOW_OBJECT::HandleEvent(event);
    if ((event.type == UIEventCode::Create || event.type == UIEventCode::Redisplay || static_cast<int>(event.type) == -202 ||
         static_cast<int>(event.type) == -203) &&
        Display() && screenId) {
        Display()->BeginDraw(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom);
        Draw(event, code);
        Display()->EndDraw(screenId);
    }
    return code;
}
