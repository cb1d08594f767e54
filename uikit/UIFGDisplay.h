#pragma once
// The kit's display on a bitmap graphics library: the screen regions (which window may draw where),
// every primitive clipped to the regions of the window that draws and to an optional clip box, the font
// metrics, and the save-under pointer and cursor images.
#include <memory>

#include "uikit/ProgramScreen.h"
#include "uikit/UIDisplay.h"
#include "uikit/UIRegion.h"

class UI_FG_DISPLAY : public UI_DISPLAY, public UI_REGION_LIST {
public:
    static constexpr int kMaxTextLength = 255;

    /// Switches to width x height (stepping down by 160 x 120 to 640 x 480 when refused; below that a
    /// fatal error), fills the screen with the screen palette and owns one region: screen id 1.
    UI_FG_DISPLAY(GraphicsLibrary& library, int width, int height, bool windowed);
    ~UI_FG_DISPLAY() override;

    void DrawBitmap(int screenId, int left, int top, int width, int height, const std::uint8_t* pixels,
                    const UI_PALETTE* colorMap = nullptr, const UI_REGION* clip = nullptr,
                    const std::uint8_t* const* imageHandle = nullptr, void* spare = nullptr) override;
    void DrawEllipse(int screenId, int x, int y, int startAngle, int endAngle, int xRadius, int yRadius,
                     const UI_PALETTE* palette, bool fill = false, bool xorMode = false, const UI_REGION* clip = nullptr) override;
    void DrawLine(int screenId, int x1, int y1, int x2, int y2, const UI_PALETTE* palette, int width = 1,
                  bool xorMode = false, const UI_REGION* clip = nullptr) override;
    int MapColor(const UI_PALETTE* palette, bool foreground) override;
    void DrawPolygon(int screenId, int count, const int* xy, const UI_PALETTE* palette, bool fill = false,
                     bool xorMode = false, const UI_REGION* clip = nullptr) override;
    void DrawRectangle(int screenId, int left, int top, int right, int bottom, const UI_PALETTE* palette,
                       int width = 1, bool fill = false, bool xorMode = false, const UI_REGION* clip = nullptr) override;
    void MoveXorFrame(const UI_REGION& oldRegion, const UI_REGION& newRegion, void* spare = nullptr) override;
    void DefineRegion(int screenId, int left, int top, int right, int bottom) override;
    void CopyRegion(const UI_REGION& region, int newLeft, int newTop, int screenId, void* spare = nullptr) override;
    void DrawText(int screenId, int left, int top, const char* text, const UI_PALETTE* palette, int length = -1,
                  bool fill = false, bool xorMode = false, const UI_REGION* clip = nullptr, int font = 1) override;
    int TextHeight(const char* text, int screenId = 1, int font = 1) override;
    int TextWidth(const char* text, int screenId = 1, int font = 1) override;
    int BeginDraw(int screenId, int left, int top, int right, int bottom) override;
    int EndDraw(int screenId) override;
    int MoveDeviceImage(int device, int left, int top) override;
    int SetDeviceImage(int device, int left, int top, int width, int height, const std::uint8_t* pixels) override;

    ProgramScreen& Screen() { return *m_screen; }
    /// True while drawing goes to the map bitmap (between a map window's begin and end of map drawing).
    bool DrawingIntoMap()
    {
        GfxBitmap* target = m_screen->GetDisplayBitmap(ProgramScreen::DrawingTarget);
        return target && target == m_screen->GetDisplayBitmap(ProgramScreen::MapBitmap);
    }
    int Colors() const { return colors; }

protected:
    /// Selects the palette for the primitive in progress.
    void SelectPalette(const UI_PALETTE* palette, bool xorMode);
    /// The common frame: clips box to the screen and clip, then calls draw with each drawing area.
    template <class Draw>
    void ForEachArea(int screenId, UI_REGION box, const UI_PALETTE* palette, bool xorMode, const UI_REGION* clip, Draw draw);
    /// Fills a drawing area as rectangles and texts are filled: pattern 1 in the background colour, others
    /// in the foreground colour with the background colour through the pattern.
    void FillArea(const UI_REGION& area);
    /// Selects the font entry (low 12 bits), returns it.
    const UI_FONT& SelectFont(int font);

    int colors = 256;
    int drawNesting = 0;
    UI_REGION drawBox{};
    bool busy = false;
    int currentPattern = -1;
    int backgroundColor = 0, foregroundColor = 0;
    int drawMode = 0;

private:
    std::unique_ptr<ProgramScreen> m_screen;
    int m_currentFont = -1;
    bool m_fontSelected = false;
    int m_charWidths[256] = {};
};
