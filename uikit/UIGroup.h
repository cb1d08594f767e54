#pragma once
// A child window drawn as a titled frame around a group of buttons: the arrow keys move among the
// group's buttons, Tab leaves the group.
#include <cstdint>
#include <string>

#include "uikit/UIWindow.h"

class UIW_GROUP : public UIW_WINDOW {
public:
    UIW_GROUP(int left, int top, int width, int height, const char* text, std::uint16_t objectFlags = 0);
    ~UIW_GROUP() override;

    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;

    /// Replaces the text (copied unless the group uses the caller's), recomputes the hot key and
    /// redisplays a group on screen.
    void SetText(const char* text);
    const char* GetText() const { return m_text ? m_text : ""; }

    /// The frame's polyline, six points, in screen pixels: from after the text along the top line round
    /// to the point before the text; with no text both ends meet on the top line.
    static void FramePoints(const UI_REGION& screen, int cellWidth, int cellHeight, int textWidth, int (&xy)[12]);

private:
    void DrawFrame();
    bool OwnsText() const { return !(objectFlags & WOF_NO_ALLOCATE_DATA); }
    char* m_text = nullptr;
};
