#pragma once
// The kit's drawing interface. Every window object draws through one display; this base draws nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "uikit/UIEvent.h"

/// The kit's colour description handed to every drawing call.
struct UI_PALETTE {
    int fillPattern = 1;  ///< 1 solid
    int colorForeground = 0, colorBackground = 0;          ///< displays of more than 15 colours
    int bwForeground = 0, bwBackground = 0;                ///< two-colour displays
    int grayScaleForeground = 0, grayScaleBackground = 0;  ///< 3 to 15 colours
};

/// Screen id that draws over every window.
constexpr int kScreenIdAll = 0xFFFF;
/// Font argument bit that turns hot-key ('&') processing off; the low 12 bits select the entry.
constexpr int kFontNoHotKey = 0x1000;

/// One entry of the kit's font table: metrics for the text drawn in the library's default font.
struct UI_FONT {
    const void* fontData = nullptr;  ///< null: no font in this entry
    int cellWidth = 0;
    int height = 0;
};
struct UI_FONT_TABLE {
    static constexpr int kEntries = 16;
    UI_FONT defaultFont;
    UI_FONT entries[kEntries];
};
/// The kit's font table; the program fills it before a display is built.
UI_FONT_TABLE& KitFontTable();

/// The kit's palette entries: the screen background, the xor frame of window moving and sizing, and the
/// default colour map (entry v draws colour v).
UI_PALETTE& KitScreenPalette();
const UI_PALETTE& KitFramePalette();
const UI_PALETTE* KitDefaultColorMap();  ///< 256 entries

class UI_DISPLAY {
public:
    struct DeviceImage {
        UI_REGION region{-1, -1, -1, -1};
        const std::uint8_t* image = nullptr;  ///< borrowed; null = no image shown
        std::vector<std::uint8_t> saveBuffer;  ///< width x height bytes under the image
    };
    static constexpr int kPointer = 0;
    static constexpr int kCursor = 1;

    virtual ~UI_DISPLAY();

    virtual void DrawBitmap(int screenId, int left, int top, int width, int height, const std::uint8_t* pixels,
                            const UI_PALETTE* colorMap = nullptr, const UI_REGION* clip = nullptr,
                            const std::uint8_t* const* imageHandle = nullptr, void* spare = nullptr);
    virtual void BitmapArrayToHandle(int, int, const std::uint8_t*, const UI_PALETTE*, void*, void*, void*) {}
    virtual void BitmapHandleToArray(int, int*, int*, std::uint8_t**, void*, void*) {}
    /// Full ellipses only: the angles are ignored.
    virtual void DrawEllipse(int screenId, int x, int y, int startAngle, int endAngle, int xRadius, int yRadius,
                             const UI_PALETTE* palette, bool fill = false, bool xorMode = false, const UI_REGION* clip = nullptr);
    virtual void MakeImageHandle(int, int, int, const std::uint8_t*, const UI_PALETTE*, void*) {}
    virtual void IconHandleToArray(int, void*, int*, int*, std::uint8_t**, void*) {}
    virtual void DrawLine(int screenId, int x1, int y1, int x2, int y2, const UI_PALETTE* palette, int width = 1,
                          bool xorMode = false, const UI_REGION* clip = nullptr);
    virtual int MapColor(const UI_PALETTE* palette, bool foreground);
    /// xy holds count x,y pairs.
    virtual void DrawPolygon(int screenId, int count, const int* xy, const UI_PALETTE* palette, bool fill = false,
                             bool xorMode = false, const UI_REGION* clip = nullptr);
    virtual void DrawRectangle(int screenId, int left, int top, int right, int bottom, const UI_PALETTE* palette,
                               int width = 1, bool fill = false, bool xorMode = false, const UI_REGION* clip = nullptr);
    virtual void MoveXorFrame(const UI_REGION& oldRegion, const UI_REGION& newRegion, void* spare = nullptr);
    virtual void DefineRegion(int screenId, int left, int top, int right, int bottom);
    virtual void CopyRegion(const UI_REGION& region, int newLeft, int newTop, int screenId, void* spare = nullptr);
    /// length -1: the whole text.
    virtual void DrawText(int screenId, int left, int top, const char* text, const UI_PALETTE* palette, int length = -1,
                          bool fill = false, bool xorMode = false, const UI_REGION* clip = nullptr, int font = 1);
    virtual int TextHeight(const char* text, int screenId = 1, int font = 1);
    virtual int TextWidth(const char* text, int screenId = 1, int font = 1);
    virtual int BeginDraw(int screenId, int left, int top, int right, int bottom);
    virtual int EndDraw(int screenId);
    /// 1 moved.
    virtual int MoveDeviceImage(int device, int left, int top);
    /// 1 done; a null array hides the image.
    virtual int SetDeviceImage(int device, int left, int top, int width, int height, const std::uint8_t* pixels);

    int installed = 0;  ///< 1 once construction succeeded; the creator stops the program otherwise
    int isText = 0;
    int columns = 0, lines = 0;
    int cellWidth = 0, cellHeight = 0;
    int preSpace = 2, postSpace = 2;
    int miniNumeratorX = 1, miniDenominatorX = 10, miniNumeratorY = 1, miniDenominatorY = 10;
    std::string operatingSystem = "DOS";
    std::string displayName = "FG";
    DeviceImage deviceImage[2];

protected:
    /// Reads the locale settings (once for the process).
    UI_DISPLAY();
};
