#pragma once
// The program's display: the kit display with the program palette on the hardware, a second bitmap the
// map windows draw into, bitmaps drawn as raw colours from their own handles, and the pointer and cursor
// drawn over the visible screen from their scratch bitmaps.
#include "uikit/UIFGDisplay.h"

class Orvanel_Display : public UI_FG_DISPLAY {
public:
    Orvanel_Display(GraphicsLibrary& library, int width, int height, bool windowed);
    ~Orvanel_Display() override;

    void DrawBitmap(int screenId, int left, int top, int width, int height, const std::uint8_t* pixels,
                    const UI_PALETTE* colorMap = nullptr, const UI_REGION* clip = nullptr,
                    const std::uint8_t* const* imageHandle = nullptr, void* spare = nullptr) override;
    int BeginDraw(int screenId, int left, int top, int right, int bottom) override;
    int EndDraw(int screenId) override;
    int MoveDeviceImage(int device, int left, int top) override;
    int SetDeviceImage(int device, int left, int top, int width, int height, const std::uint8_t* pixels) override;

    /// Everything drawn until EndMapDraw lands in the map bitmap. 0 without a map bitmap.
    int BeginMapDraw(const UI_REGION& area);
    /// Copies the map bitmap into the visible regions of screenId that meet the recorded area. Always 1.
    int EndMapDraw(int screenId);
    /// A line in the foreground colour of map colour table entry colourIndex, clipped to the screen only.
    void DrawScreenLine(int x1, int x2, int colourIndex, int y1, int y2);
    int PlayAnimationInRect(int left, int top, int right, int bottom, const std::string& file)
    {
        return Screen().PlayAnimationInRect(left, top, right, bottom, file);
    }
    int ShowAnimationFrame(int x, const std::string& file, int y, int width, int height)
    {
        return Screen().ShowAnimationFrame(x, file, y, width, height);
    }

    /// Converts a program palette (0..255 colours) in place to the library's 0..63; entry 0's spare byte
    /// 255 marks it converted (254 counts as converted too).
    static void ConvertPaletteTo6Bit(std::uint8_t* rgbx);
    const std::uint8_t* SavedPalette() const { return m_palette; }
    bool MapDrawing() const { return m_mapDrawing; }

private:
    void ImageUpdateBegin(const UI_REGION& box);
    void ImageUpdateEnd(int device);

    GfxBitmap* m_map = nullptr;
    UI_REGION m_mapArea{};
    bool m_mapDrawing = false;
    int m_imageNesting = 0;
    UI_REGION m_imageBox{};
    bool m_imageBoxShown = false;
    int m_lineColourIndex = -1, m_lineColour = 0;
    std::uint8_t m_palette[256 * 4] = {};
};
