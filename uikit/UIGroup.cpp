/*
 * Draws a titled frame around child objects and steers the moves among them, leaving the rest to
 * UIW_WINDOW. The constructor and SetText store the text and derive the hot key from it; draw
 * events run the base handler first and then DrawFrame, which takes its outline from FramePoints.
 * WOF_NO_ALLOCATE_DATA decides whether the text is a private copy or the caller's string.
 */
#include "uikit/UIGroup.h"

#include <cstdlib>
#include <cstring>

#include "uikit/UIDisplay.h"

namespace {
constexpr int kGroupKind = 23;

// Finds the character after the first single ampersand, skipping doubled ones as pairs: "A && &B"
// gives 'B'. A null text, no ampersand or one at the very end gives 255.
int HotKeyOf(const char* text)
{
    for (const char* p = text ? std::strchr(text, '&') : nullptr; p; p = std::strchr(p + 2, '&')) {
        if (p[1] == '&') continue;
        if (p[1]) return static_cast<unsigned char>(p[1]);
        break;
    }
    return 255;
}
}  // namespace

UIW_GROUP::UIW_GROUP(int left, int top, int width, int height, const char* text, std::uint16_t objectFlags)
    : UIW_WINDOW(left, top, width, height, objectFlags, 0)
{
    windowFlags |= WNF_AUTO_SELECT;
    // The same flag decides the free in the destructor, so it must not change during the object's
    // life.
    if (OwnsText())
        m_text = strdup(text ? text : "");
    else
        m_text = const_cast<char*>(text);
    UIW_GROUP::Request(0, nullptr, 0);
}

UIW_GROUP::~UIW_GROUP()
{
    if (OwnsText()) free(m_text);
}

void UIW_GROUP::SetText(const char* text)
{
    if (OwnsText()) {
        // Copied before the free, because the text passed in may be the group's own string as
        // returned by GetText.
        char* copy = strdup(text ? text : "");
        free(m_text);
        m_text = copy;
    } else {
        m_text = const_cast<char*>(text);
    }
    hotKey = HotKeyOf(m_text);
    if (screenId) {
        UI_EVENT redisplay(UIEventCode::Redisplay);
        UIW_WINDOW::HandleEvent(redisplay);
    }
}

void* UIW_GROUP::Request(int code, void* data, int kind)
{
    switch (code) {
    case 0: {
        void* r = UIW_WINDOW::Request(0, data, kind);
        SetKinds({kGroupKind, 1007});
        hotKey = HotKeyOf(m_text);
        return r;
    }
    case 11: return m_text;
    case 12: SetText(static_cast<const char*>(data)); return data;
    case 15:
        if (data) std::strcpy(static_cast<char*>(data), GetText());
        return data;
    default: return UIW_WINDOW::Request(code, data, kind);
    }
}

int UIW_GROUP::HandleEvent(UI_EVENT& event)
{
    int code = MapLogicalEvent(kGroupKind, event);
    // The current child is asked first; when it answers -2 the event becomes a move within this
    // group below.
    if (code == 1052 || code == 1053) {
        if (UI_WINDOW_OBJECT* child = Current()) {
            const int r = child->HandleEvent(event);
            if (r != -2) return r;
        }
    }
    switch (code) {
    case 1050:
    case 1052: code = 1054; break;
    case 1051:
    case 1053: code = 1055; break;
    // These codes go to UIW_WINDOW only when made from 1050 to 1053 above; arriving from outside
    // they are handed back with -2.
    case 1054:
    case 1055: return -2;
    case -204:
    case -203:
    case -202:
    case -13: {
        const int r = UIW_WINDOW::HandleEvent(event);
        DrawFrame();
        return r;
    }
    case -200:
    case -10:
        clipList.DeleteAll();
        UIW_WINDOW::HandleEvent(event);
        return code;
    default: return UIW_WINDOW::HandleEvent(event);
    }
    UI_EVENT moved = event;
    moved.type = static_cast<UIEventCode>(code);
    return UIW_WINDOW::HandleEvent(moved);
}

void UIW_GROUP::FramePoints(const UI_REGION& s, int w, int h, int textWidth, int (&xy)[12])
{
    const int mid = s.top + h / 2;
    // Leaves a gap for the text, which DrawFrame starts at left + 3 * w. With left 10, w 8 and a
    // text 40 wide, the line starts at 82 and ends at 26, while the text covers 34 to 74.
    const int start = textWidth > 0 ? s.left + 2 * w + textWidth + 2 * w : s.left + 2 * w;
    const int points[12] = {start, mid, s.right, mid, s.right, s.bottom, s.left, s.bottom, s.left, mid, s.left + 2 * w, mid};
    std::memcpy(xy, points, sizeof xy);
}

void UIW_GROUP::DrawFrame()
{
    UI_DISPLAY* d = Display();
    if (!d || !screenId) return;
    const int w = d->cellWidth, h = d->cellHeight;
    const int textWidth = m_text && *m_text ? d->TextWidth(m_text, screenId, fontId) : 0;
    if (textWidth > 0) {
        lastPalette = LookupPalette(11, -202);
        d->DrawText(screenId, screenRegion.left + 3 * w, screenRegion.top + h / 4, m_text, lastPalette, -1, false, false, &clipRegion);
    }
    int xy[12];
    FramePoints(screenRegion, w, h, textWidth, xy);
    d->DrawPolygon(screenId, 6, xy, LookupPalette(2100, 0), false, false, &clipRegion);
}
