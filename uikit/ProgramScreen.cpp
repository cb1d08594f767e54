/*
 * Draws into a target bitmap in memory and copies it to the visible screen on refresh. Most
 * primitives run Begin, a library call and End, which resets the drawing state and marks the
 * screen dirty. RefreshScreen then reaches CopyToScreen through the registered copier, which blits
 * the target and lays the two device images on top. SetGraphicsMode normally comes first, since it
 * creates the back buffer that becomes the target, and without a target the drawing calls do
 * nothing. The images are drawn over the visible screen, not into the target, so the pixels
 * beneath a moved image can be restored from the target.
 */
#include "uikit/ProgramScreen.h"

#include <algorithm>
#include <string>

#include "gameui/ApplicationClose.h"
#include "common/GameErrors.h"
#include "zephlib/Logger.h"

namespace {
const char* const kProductTitle = "Orvanel 3 ";
const char* const kVersion = "3.10.1.0";
constexpr int kSwitchBackground = 3;
constexpr int kSwitchBackAmnesia = 4;

/// Runs on the library's thread: only flags the screen for the next refresh.
void OnSwitchIn()
{
    MarkScreenDirty();
}

ProgramScreen* g_playing = nullptr;  // the screen whose playback the stop check watches
}  // namespace

ProgramScreen::ProgramScreen(GraphicsLibrary& library) : m_library(library)
{
}

ProgramScreen::~ProgramScreen()
{
    // Unregistered first, so that a later RefreshScreen cannot call into a destroyed object.
    SetScreenCopier(nullptr);
    m_library.DestroyBitmap(m_backBuffer);
    m_library.DestroyBitmap(m_pattern);
    for (Image& image : m_image) m_library.DestroyBitmap(image.bitmap);
}

// A failed SetMode returns before anything here is replaced, so the old back buffer and size stay.
// A refused switch mode, switch callback or close callback is only logged, and the call still
// returns 1.
int ProgramScreen::SetGraphicsMode(int height, bool windowed, int width)
{
    Logger& log = Logger::GetInstance("");
    const char* const kind = windowed ? " windowed" : " full-screen";
    if (!m_library.SetMode(width, height, windowed)) {
        *log << m_library.LastError() << "\n"
             << "Unable to initialize " << width << "x" << height << kind << " display mode" << "\n";
        return 0;
    }
    *log << "Successfully initialized " << width << "x" << height << kind << " display mode" << "\n";
    const int switchMode = windowed ? kSwitchBackground : kSwitchBackAmnesia;
    if (!m_library.SetSwitchMode(switchMode))
        *log << "Display switch mode " << switchMode << " refused; keeping the library's default" << "\n";
    if (!m_library.SetDisplaySwitchCallback(OnSwitchIn)) {
        const std::string stars(78, '*');
        *log << stars << "\n"
             << "***Unable to install Display Switch Callback." << "\n"
             << "***Proceeding, but Orvanel3 might not refresh correctly if you Alt-Tab out and back." << "\n"
             << stars << "\n";
    }

    // Compared before the old buffer is destroyed and its pointer replaced. A target that was the
    // back buffer, or was unset, moves to the new one; a target set to another bitmap, such as the
    // map, is kept.
    const bool targetWasBackBuffer = m_target == m_backBuffer;
    m_library.DestroyBitmap(m_backBuffer);
    m_backBuffer = m_library.CreateBitmap(width, height);
    m_library.Clear(m_backBuffer, 0);
    if (targetWasBackBuffer || !m_target) m_target = m_backBuffer;
    m_width = width;
    m_height = height;

    if (m_firstMode) {
        for (Image& image : m_image) {
            image.bitmap = m_library.CreateBitmap(kImageSize, kImageSize);
            m_library.Clear(image.bitmap, 0);
            // Resets the pending flag and both rectangles but keeps the bitmap just created. Later
            // mode changes skip this block and go on using the same image bitmaps.
            image = Image{image.bitmap};
        }
        m_library.DestroyBitmap(m_pattern);
        m_pattern = nullptr;
        m_firstMode = false;
    }
    m_library.SetTitle(std::string(kProductTitle) + "C" + "A" + " Version " + kVersion + " Release Version");
    if (!m_library.SetCloseButtonCallback(UserEventApplicationClose))
        *log << "Unable to install the close button callback" << "\n";
    // Registered only now, when the target and the image bitmaps that CopyToScreen reads exist.
    SetScreenCopier(this);
    return 1;
}

void ProgramScreen::CopyToScreen()
{
    GfxBitmap* screen = m_library.Screen();
    if (!screen || !m_target) return;
    // Nothing is copied while an image bitmap is the drawing target. The flags have not been taken
    // yet, so the request stays set for a later refresh.
    if (m_target == m_image[0].bitmap || m_target == m_image[1].bitmap) return;
    bool copied = false;
    const bool dirty = TakeScreenDirty();
    const bool maybeDirty = TakeScreenMaybeDirty();
    // Stamped before the copy: a write that lands while it runs is copied by the next refresh.
    const std::uint64_t targetStamp = m_library.WriteStamp(m_target);
    const std::uint64_t imageStamps[2] = {m_library.WriteStamp(m_image[0].bitmap), m_library.WriteStamp(m_image[1].bitmap)};
    if (dirty || (maybeDirty && !ShownUnchanged(screen))) {
        // The whole copy overwrites both images on the screen, so the loop below must draw both
        // again.
        m_image[0].pending = m_image[1].pending = true;
        m_library.AcquireScreen();
        m_library.Blit(m_target, screen, 0, 0, 0, 0, m_width, m_height);
        m_library.ReleaseScreen();
        ++m_screenCopies;
        copied = true;
    }
    for (int device = 0; device < 2; ++device) {
        Image& image = m_image[device];
        if (!image.pending) continue;
        image.pending = false;
        // After a whole copy the old place is already restored. Otherwise just the last 32 x 32
        // square is put back from the target.
        if (!copied)
            m_library.Blit(m_target, screen, image.last.left, image.last.top, image.last.left, image.last.top, kImageSize, kImageSize);
        image.last = image.next;
        m_library.MaskedBlit(image.bitmap, screen, 0, 0, image.last.left, image.last.top, kImageSize, kImageSize);
    }
    // Any later write to the screen (a pointer moved alone) means the next refresh copies again.
    if (copied)
        m_shown = Shown{screen, m_target, m_width, m_height, m_library.WriteStamp(screen), targetStamp, {imageStamps[0], imageStamps[1]}};
}

// True lets a maybe-dirty refresh skip its copy; a pending image rules that out. The screen's
// stamp is recorded after the images are drawn, so that drawing does not count as a later change.
bool ProgramScreen::ShownUnchanged(GfxBitmap* screen) const
{
    if (m_image[0].pending || m_image[1].pending) return false;
    return m_shown.screen == screen && m_shown.target == m_target && m_shown.width == m_width && m_shown.height == m_height &&
           m_shown.screenStamp == m_library.WriteStamp(screen) && m_shown.targetStamp == m_library.WriteStamp(m_target) &&
           m_shown.imageStamps[0] == m_library.WriteStamp(m_image[0].bitmap) &&
           m_shown.imageStamps[1] == m_library.WriteStamp(m_image[1].bitmap);
}

void ProgramScreen::ShowImageAt(int device, int left, int top)
{
    Image& image = m_image[device];
    // Region edges are inclusive: left 100 gives right 131, which is 32 columns.
    image.next = {left, top, left + kImageSize - 1, top + kImageSize - 1};
    GfxBitmap* screen = m_library.Screen();
    if (!screen || !m_target) return;
    // The old square is restored before the image is drawn. The two squares may overlap, and the
    // reverse order would wipe part of the new image.
    m_library.Blit(m_target, screen, image.last.left, image.last.top, image.last.left, image.last.top, kImageSize, kImageSize);
    m_library.MaskedBlit(image.bitmap, screen, 0, 0, image.next.left, image.next.top, kImageSize, kImageSize);
    image.last = image.next;
}

// Mode 1 selects XOR and every other value draws solid. Pair it with End while m_target is
// unchanged, or the clip stays on the bitmap.
void ProgramScreen::Begin(const UI_REGION& clip, PrimitiveMode mode)
{
    m_library.SetDrawMode(mode == 1 ? GfxDrawMode::Xor : GfxDrawMode::Solid, nullptr);
    m_library.SetClip(m_target, clip.left, clip.top, clip.right, clip.bottom);
}

void ProgramScreen::End()
{
    m_library.SetDrawMode(GfxDrawMode::Solid, nullptr);
    m_library.SetClip(m_target, 0, 0, m_library.Width(m_target) - 1, m_library.Height(m_target) - 1);
    MarkScreenDirty();
}

void ProgramScreen::DrawClippedLine(const UI_REGION& clip, int colour, PrimitiveMode mode, int x1, int y1, int x2, int y2)
{
    if (!m_target) return;
    Begin(clip, mode);
    m_library.Line(m_target, x1, y1, x2, y2, colour);
    End();
}

void ProgramScreen::FillRect(const UI_REGION& clip, int colour, PrimitiveMode mode)
{
    if (!m_target) return;
    Begin(clip, mode);
    m_library.RectFill(m_target, clip.left, clip.top, clip.right, clip.bottom, colour);
    End();
}

void ProgramScreen::PatternFillRect(const UI_REGION& clip, int colour, PrimitiveMode mode)
{
    if (!m_target) return;
    BuildPatternBitmap();
    Begin(clip, mode);
    // Set after Begin, which picks a draw mode of its own. The pattern is built before Begin
    // because BuildPatternBitmap also changes the mode.
    m_library.SetDrawMode(GfxDrawMode::MaskedPattern, m_pattern);
    m_library.RectFill(m_target, clip.left, clip.top, clip.right, clip.bottom, colour);
    End();
}

void ProgramScreen::DrawEllipsePrimitive(const UI_REGION& clip, PrimitiveMode mode, int colour, int x, int y, int rx, int ry)
{
    if (!m_target) return;
    Begin(clip, mode);
    m_library.Ellipse(m_target, x, y, rx, ry, colour);
    End();
}

void ProgramScreen::FillPolygon(const UI_REGION& clip, int count, int colour, PrimitiveMode mode, const int* xy)
{
    if (!m_target) return;
    Begin(clip, mode);
    m_library.Polygon(m_target, count, xy, colour);
    End();
}

void ProgramScreen::PatternFillPolygon(const UI_REGION& clip, int count, int colour, PrimitiveMode mode, const int* xy)
{
    if (!m_target) return;
    BuildPatternBitmap();
    Begin(clip, mode);
    m_library.SetDrawMode(GfxDrawMode::MaskedPattern, m_pattern);
    m_library.Polygon(m_target, count, xy, colour);
    End();
}

// The last point is joined to the first, so the outline is closed. With a single point the closing
// side runs from the point to itself, and the XOR toggle is left out because it would erase that
// point again.
void ProgramScreen::DrawPolyline(const UI_REGION& clip, int colour, PrimitiveMode mode, int count, const int* xy)
{
    if (!m_target || count < 1) return;
    Begin(clip, mode);
    // In XOR a side's last pixel is the next side's first: toggled back, every corner changes once.
    const bool xorMode = mode == 1 && count > 1;
    auto side = [&](int from, int to) {
        m_library.Line(m_target, xy[2 * from], xy[2 * from + 1], xy[2 * to], xy[2 * to + 1], colour);
        if (xorMode) m_library.PutPixel(m_target, xy[2 * to], xy[2 * to + 1], colour);
    };
    for (int i = 0; i + 1 < count; ++i) side(i, i + 1);
    side(count - 1, 0);
    End();
}

void ProgramScreen::DrawRectOutline(const UI_REGION& clip, PrimitiveMode mode, const UI_REGION& rect, int colour)
{
    if (!m_target) return;
    if (mode == -1) {
        ReportNonfatalError("Assert not working");
        mode = 0;
    }
    Begin(clip, mode);
    m_library.Rect(m_target, rect.left, rect.top, rect.right, rect.bottom, colour);
    End();
}

void ProgramScreen::DrawTextPrimitive(const UI_REGION& clip, PrimitiveMode mode, int colour, int x, int bottomRow, const char* text)
{
    if (!m_target) return;
    Begin(clip, mode);
    // The library call gets the top row: with a font 16 rows high and bottomRow 99 it is 84, so
    // the cells cover rows 84 to 99.
    m_library.Text(m_target, text, x, bottomRow - m_library.FontHeight() + 1, colour);
    End();
}

void ProgramScreen::CopyWithinTarget(const UI_REGION& clip, int toX, int toY)
{
    if (!m_target) return;
    // Here clip is the source rectangle, not a limit on where pixels land; its inclusive edges
    // need the + 1.
    m_library.Blit(m_target, m_target, clip.left, clip.top, toX, toY, clip.right - clip.left + 1, clip.bottom - clip.top + 1);
    MarkScreenDirty();
}

// The array is indexed relative to the rectangle: with left 10, right 13 and top 5, pixel (12, 6)
// is at 1 * 4 + 2 = 6.
void ProgramScreen::RestorePixels(const UI_REGION& rect, const std::uint8_t* pixels)
{
    if (!m_target || !pixels) return;
    const int width = rect.right - rect.left + 1;
    for (int y = rect.top; y <= rect.bottom; ++y)
        for (int x = rect.left; x <= rect.right; ++x)
            m_library.PutPixel(m_target, x, y, pixels[(y - rect.top) * width + (x - rect.left)]);
    MarkScreenDirty();
}

void ProgramScreen::SavePixels(const UI_REGION& rect, std::uint8_t* pixels)
{
    if (!m_target || !pixels) return;
    const int width = rect.right - rect.left + 1;
    for (int y = rect.top; y <= rect.bottom; ++y)
        for (int x = rect.left; x <= rect.right; ++x) {
            const int v = m_library.GetPixel(m_target, x, y);
            pixels[(y - rect.top) * width + (x - rect.left)] = static_cast<std::uint8_t>(v < 0 ? 0 : v);
        }
}

// Does not mark the screen dirty, so the pixel waits for a copy requested elsewhere.
void ProgramScreen::PutPixel(int x, int y, int colour)
{
    if (m_target) m_library.PutPixel(m_target, x, y, colour);
}

GfxBitmap* ProgramScreen::GetDisplayBitmap(int which)
{
    switch (which) {
        case BackBuffer: return m_backBuffer;
        case DrawingTarget: return m_target;
        case MapBitmap: return m_map;
        case PointerImage: return m_image[0].bitmap;
        case CursorImage: return m_image[1].bitmap;
        // Value 0 and any unlisted number give the visible screen.
        default: return m_library.Screen();
    }
}

void ProgramScreen::CopyBitmapToTarget(GfxBitmap* source, const UI_REGION& rect, int sourceX, int sourceY, bool useSourcePosition)
{
    if (!m_target || !source) return;
    // Without useSourcePosition the source is read at the same coordinates that are written in the
    // target.
    const int fromX = useSourcePosition ? sourceX : rect.left;
    const int fromY = useSourcePosition ? sourceY : rect.top;
    m_library.Blit(source, m_target, fromX, fromY, rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
    MarkScreenDirty();
}

void ProgramScreen::BuildPatternBitmap()
{
    if (!m_pattern) m_pattern = m_library.CreateBitmap(4, 4);
    m_library.SetDrawMode(GfxDrawMode::Solid, nullptr);
    static constexpr std::uint16_t kPattern[16] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                                   0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    // Entries run row by row: i = 6 is column 2, row 1.
    for (int i = 0; i < 16; ++i) m_library.PutPixel(m_pattern, i % 4, i / 4, kPattern[i] & 0xFF);
}

int ProgramScreen::StopCheck()
{
    ProgramScreen* s = g_playing;
    if (!s) return 1;
    // Compared with the buttons held at the start, so a button already down does not stop
    // playback, but releasing it does.
    if (s->m_library.KeyWaiting() || s->m_library.MouseButtons() != s->m_playButtons) return 1;
    s->m_library.PollMouse();
    // Frames are played into a part of the target, so each needs a copy to become visible.
    MarkScreenDirty();
    RefreshScreen();
    return 0;
}

int ProgramScreen::PlayAnimationInRect(int left, int top, int right, int bottom, const std::string& file)
{
    if (!m_target) return -1;
    // Unlike the regions, right and bottom are exclusive here: 0 to 320 is 320 columns.
    GfxBitmap* area = m_library.CreateSubBitmap(m_target, left, top, right - left, bottom - top);
    if (!area) return -1;
    // A key typed earlier would otherwise end playback at the first check.
    m_library.ClearKeys();
    m_playButtons = m_library.MouseButtons();
    // Saved and put back afterwards, so a playback started inside another leaves the outer one's
    // stop check working.
    ProgramScreen* const outer = g_playing;
    g_playing = this;
    const int result = m_library.PlayAnimation(file, area, StopCheck);
    g_playing = outer;
    m_library.DestroyBitmap(area);
    return result == 0 ? 0 : -1;
}

int ProgramScreen::ShowAnimationFrame(int x, const std::string& file, int y, int width, int height)
{
    // Before a mode is set m_width is 0, so every x is refused.
    if (x < 0 || x >= m_width || y < 0 || y >= m_height || width <= 0 || height <= 0 || !m_target) return -1;
    if (!m_library.ShowFirstFrame(file, m_target, x, y, width, height)) return -1;
    MarkScreenDirty();
    return 0;
}
