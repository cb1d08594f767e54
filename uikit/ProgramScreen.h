#pragma once
// The display on the graphics library: the graphics mode, the back buffer everything is drawn into, its
// copy to the visible screen, the flat primitives the display calls with clipped rectangles, the
// pointer and cursor images drawn over the screen, and animation playback. Kit row y is bitmap row y
// everywhere (primitives, bitmaps, map copies, pointer and cursor).
#include <cstdint>
#include <string>
#include <vector>

#include "uikit/GraphicsLibrary.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/UIEvent.h"

/// Drawing mode of the primitives: 0 solid, 1 exclusive-or.
using PrimitiveMode = int;

class ProgramScreen : public ScreenCopier {
public:
    static constexpr int kImageSize = 32;  ///< pointer and cursor scratch bitmaps

    explicit ProgramScreen(GraphicsLibrary& library);
    ~ProgramScreen() override;
    ProgramScreen(const ProgramScreen&) = delete;
    ProgramScreen& operator=(const ProgramScreen&) = delete;

    /// 1 on success, 0 on failure (logged). Replaces the back buffer.
    int SetGraphicsMode(int height, bool windowed, int width);
    /// RefreshScreen while this screen is open.
    void CopyToScreen() override;

    // Primitives: each clips to clip, draws into the drawing target and marks the screen dirty.
    void DrawClippedLine(const UI_REGION& clip, int colour, PrimitiveMode mode, int x1, int y1, int x2, int y2);
    void FillRect(const UI_REGION& clip, int colour, PrimitiveMode mode);
    void PatternFillRect(const UI_REGION& clip, int colour, PrimitiveMode mode);
    void DrawEllipsePrimitive(const UI_REGION& clip, PrimitiveMode mode, int colour, int x, int y, int rx, int ry);
    void FillPolygon(const UI_REGION& clip, int count, int colour, PrimitiveMode mode, const int* xy);
    void PatternFillPolygon(const UI_REGION& clip, int count, int colour, PrimitiveMode mode, const int* xy);
    void DrawPolyline(const UI_REGION& clip, int colour, PrimitiveMode mode, int count, const int* xy);
    /// Mode -1 is reported as a non-fatal error, then drawn solid.
    void DrawRectOutline(const UI_REGION& clip, PrimitiveMode mode, const UI_REGION& rect, int colour);
    /// The character cells' bottom row on bottomRow.
    void DrawTextPrimitive(const UI_REGION& clip, PrimitiveMode mode, int colour, int x, int bottomRow, const char* text);
    void CopyWithinTarget(const UI_REGION& clip, int toX, int toY);
    /// Row by row, top first; the array holds the rectangle's width x height bytes. Off-target pixels
    /// are skipped (restore) or read as 0 (save).
    void RestorePixels(const UI_REGION& rect, const std::uint8_t* pixels);
    void SavePixels(const UI_REGION& rect, std::uint8_t* pixels);
    void PutPixel(int x, int y, int colour);

    enum Which { BackBuffer = 1, DrawingTarget = 2, MapBitmap = 3, PointerImage = 4, CursorImage = 5, VisibleScreen = 0 };
    GfxBitmap* GetDisplayBitmap(int which);
    void SetDrawingTarget(GfxBitmap* target) { m_target = target; }
    void SetMapBitmap(GfxBitmap* map) { m_map = map; }
    void CopyBitmapToTarget(GfxBitmap* source, const UI_REGION& rect, int sourceX, int sourceY, bool useSourcePosition);
    void BuildPatternBitmap();

    /// Device images drawn over the visible screen: the scratch bitmap, and where it is shown.
    GfxBitmap* ImageBitmap(int device) { return m_image[device].bitmap; }
    void MarkImagePending(int device) { m_image[device].pending = true; }
    /// Moves the device's image to its next rectangle now: restores the screen under the last one
    /// from the drawing target, draws the image at the next one.
    void ShowImageAt(int device, int left, int top);

    /// -1 for a missing target, a bad rectangle, an unreadable file or a stopped playback; 0 played.
    int PlayAnimationInRect(int left, int top, int right, int bottom, const std::string& file);
    int ShowAnimationFrame(int x, const std::string& file, int y, int width, int height);

    GraphicsLibrary& Library() { return m_library; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    /// Copies to the visible screen so far (tests).
    unsigned long ScreenCopies() const { return m_screenCopies; }

private:
    struct Image {
        GfxBitmap* bitmap = nullptr;
        bool pending = false;
        UI_REGION last{0, 0, 1, 1};
        UI_REGION next{0, 0, 1, 1};
    };
    void Begin(const UI_REGION& clip, PrimitiveMode mode);
    void End();
    static int StopCheck();

    GraphicsLibrary& m_library;
    int m_width = 0, m_height = 0;
    GfxBitmap* m_backBuffer = nullptr;
    GfxBitmap* m_target = nullptr;
    GfxBitmap* m_map = nullptr;  ///< owned by the program display
    GfxBitmap* m_pattern = nullptr;
    Image m_image[2];
    bool m_firstMode = true;
    unsigned long m_screenCopies = 0;
    /// What the last whole copy showed: while none of it was written since, the screen still shows
    /// exactly what a copy would make.
    struct Shown {
        GfxBitmap* screen = nullptr;
        GfxBitmap* target = nullptr;
        int width = 0, height = 0;
        std::uint64_t screenStamp = 0, targetStamp = 0, imageStamps[2] = {0, 0};
    };
    bool ShownUnchanged(GfxBitmap* screen) const;
    Shown m_shown;
    int m_playButtons = 0;
};
