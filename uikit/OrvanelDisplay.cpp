/*
 * Adds the program's map and device images to the kit's display. Map drawing goes into a bitmap of
 * its own between BeginMapDraw and EndMapDraw, which then copies the area to the back buffer
 * wherever a screen region carries the given id. Device images change between ImageUpdateBegin and
 * ImageUpdateEnd, which share a nesting count, the busy flag and the touched box; the outermost
 * end rebuilds the scratch bitmap and has the screen show it.
 */
#include "uikit/OrvanelDisplay.h"

#include <algorithm>
#include <cstring>

#include "gameui/ProgramPalettes.h"

namespace {
constexpr int kBandRows = 31;  ///< map copy bands: 31 rows, each starting 30 rows above the last
constexpr std::uint8_t kImageTransparent = 14;
}  // namespace

Orvanel_Display::Orvanel_Display(GraphicsLibrary& library, int width, int height, bool windowed)
    : UI_FG_DISPLAY(library, width, height, windowed)
{
    if (!installed) return;
    ProgramScreen& screen = Screen();
    // Without a map bitmap the windows still draw; map drawing is skipped.
    m_map = screen.Library().CreateBitmap(columns, lines);
    if (m_map) screen.Library().Clear(m_map, 0);
    std::uint8_t* program = ProgramPalette().data();
    // The conversion below changes the program's palette in place, so the copy is taken first.
    std::memcpy(m_palette, program, sizeof m_palette);
    ConvertPaletteTo6Bit(program);
    screen.Library().SetPalette(program);
    screen.SetMapBitmap(m_map);
    busy = false;
    m_mapDrawing = false;
}

Orvanel_Display::~Orvanel_Display()
{
    // Detached before it is destroyed, so the screen does not keep a pointer to a freed bitmap.
    Screen().SetMapBitmap(nullptr);
    Screen().Library().DestroyBitmap(m_map);
}

void Orvanel_Display::ConvertPaletteTo6Bit(std::uint8_t* rgbx)
{
    // The spare byte of entry 0 marks the palette: 255 is set after converting, so a second call
    // cannot divide again (200 becomes 50, not 12). A palette marked 254 is left as it is too.
    if (!rgbx || rgbx[3] == 255 || rgbx[3] == 254) return;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) rgbx[4 * i + c] = static_cast<std::uint8_t>(rgbx[4 * i + c] / 4);
    rgbx[3] = 255;
}

void Orvanel_Display::DrawBitmap(int screenId, int left, int top, int width, int height, const std::uint8_t* pixels,
                                 const UI_PALETTE* colorMap, const UI_REGION* clip, const std::uint8_t* const* imageHandle,
                                 void* spare)
{
    // Only pixels that are the very ones the handle points to are drawn raw; others take the base
    // class's way with the colour map.
    if (!imageHandle || *imageHandle != pixels) {
        UI_FG_DISPLAY::DrawBitmap(screenId, left, top, width, height, pixels, colorMap, clip, imageHandle, spare);
        return;
    }
    // Raw colour numbers, all drawn.
    if (!pixels || width <= 0 || height <= 0) return;
    UI_REGION box{left, top, left + width - 1, top + height - 1};
    if (!ClipToScreen(*this, box, clip)) return;
    auto draw = [&](const UI_REGION& area) {
        // The index counts from the unclipped left and top: with left at -2, screen column 0 reads
        // image column 2.
        for (int y = area.top; y <= area.bottom; ++y)
            for (int x = area.left; x <= area.right; ++x) Screen().PutPixel(x, y, pixels[(y - top) * width + (x - left)]);
        MarkScreenDirty();
    };
    if (screenId == kScreenIdAll) {
        draw(box);
        return;
    }
    for (UI_REGION_ELEMENT* e = First(); e; e = Next(e))
        if (e->screenId == screenId && RectanglesIntersect(e->region, box)) draw(IntersectRegions(e->region, box));
}

int Orvanel_Display::BeginDraw(int, int, int, int, int)
{
    return 0;
}

int Orvanel_Display::EndDraw(int)
{
    return 0;
}

void Orvanel_Display::ImageUpdateBegin(const UI_REGION& box)
{
    // The count runs downwards: the outermost begin takes it from 0 to -1 and does the work, a
    // nested one reaches -2 and returns. ImageUpdateEnd acts only when it is back at 0.
    if (--m_imageNesting != -1) return;
    busy = true;
    m_imageBox = box;
    m_imageBoxShown = ClipToScreen(*this, m_imageBox);
}

void Orvanel_Display::ImageUpdateEnd(int device)
{
    if (++m_imageNesting != 0) return;
    DeviceImage& d = deviceImage[device];
    ProgramScreen& screen = Screen();
    GfxBitmap* scratch = screen.ImageBitmap(device);
    busy = false;
    // The old place counts too: an image moved off the screen must still be taken off it.
    if (!scratch || !m_imageBoxShown) return;
    GraphicsLibrary& library = screen.Library();
    library.Clear(scratch, 0);
    if (d.image) {
        // The full width stays the row step even when the shown part is cut to kImageSize;
        // stepping by shownWidth would shear the picture.
        const int width = d.region.right - d.region.left + 1;
        const int shownWidth = std::min(width, ProgramScreen::kImageSize);
        const int shownHeight = std::min(d.region.bottom - d.region.top + 1, ProgramScreen::kImageSize);
        for (int y = 0; y < shownHeight; ++y)
            for (int x = 0; x < shownWidth; ++x) {
                const std::uint8_t v = d.image[y * width + x];
                if (v != kImageTransparent) library.PutPixel(scratch, x, y, v);
            }
    }
    // A hidden image leaves a clear scratch bitmap: the screen under it is restored and nothing drawn.
    screen.ShowImageAt(device, d.region.left, d.region.top);
}

int Orvanel_Display::MoveDeviceImage(int device, int left, int top)
{
    if (device < 0 || device > 1) return 0;
    DeviceImage& d = deviceImage[device];
    if (!d.image || busy || m_imageNesting != 0 || (d.region.left == left && d.region.top == top)) return 0;
    const UI_REGION moved{left, top, left + d.region.right - d.region.left, top + d.region.bottom - d.region.top};
    // The begin needs the old region, so d.region changes only afterwards. An image 16 wide moved
    // from 10 to 20 touches 10 to 35.
    ImageUpdateBegin(SpanRegions(d.region, moved));
    d.region = moved;
    ImageUpdateEnd(device);
    return 1;
}

int Orvanel_Display::SetDeviceImage(int device, int left, int top, int width, int height, const std::uint8_t* pixels)
{
    if (device < 0 || device > 1 || busy) return 0;
    DeviceImage& d = deviceImage[device];
    const UI_REGION next{left, top, left + width - 1, top + height - 1};
    ImageUpdateBegin(d.image ? SpanRegions(next, d.region) : next);
    d.region = next;
    // The pixels are kept by pointer and read again at each move, so the caller must keep them
    // alive until another image is set. Null pixels or an empty size hide the image.
    d.image = pixels && width > 0 && height > 0 ? pixels : nullptr;
    if (d.image) d.saveBuffer.assign(static_cast<std::size_t>(width) * height, 0);
    ImageUpdateEnd(device);
    return 1;
}

int Orvanel_Display::BeginMapDraw(const UI_REGION& area)
{
    // 0 tells the caller there is no map to draw on; otherwise drawing goes to the map bitmap
    // until EndMapDraw.
    if (!m_map) return 0;
    m_mapArea = area;
    Screen().SetDrawingTarget(m_map);
    busy = false;
    m_mapDrawing = true;
    return 1;
}

int Orvanel_Display::EndMapDraw(int screenId)
{
    if (!m_map) return 1;
    ProgramScreen& screen = Screen();
    GfxBitmap* back = screen.GetDisplayBitmap(ProgramScreen::BackBuffer);
    // Must come before the copy, which writes to the current target.
    screen.SetDrawingTarget(back);
    m_mapDrawing = false;
    busy = false;
    for (UI_REGION_ELEMENT* e = First(); e; e = Next(e)) {
        if (e->screenId != screenId || !RectanglesIntersect(e->region, m_mapArea)) continue;
        const UI_REGION common = IntersectRegions(e->region, m_mapArea);
        // Bands from the bottom up; neighbouring bands share one row.
        for (int bottom = common.bottom;;) {
            // Rows 0 to 70 go as 40 to 70, 10 to 40 and 0 to 10; the loop ends once a band reaches
            // the top row.
            const int top = std::max(common.top, bottom - (kBandRows - 1));
            BeginDraw(screenId, common.left, top, common.right, bottom);
            screen.CopyBitmapToTarget(m_map, {common.left, top, common.right, bottom}, 0, 0, false);
            EndDraw(screenId);
            if (top == common.top) break;
            bottom -= kBandRows - 1;
        }
    }
    return 1;
}

// Both x values come before the colour and both y values after it. An index outside the table
// draws nothing.
void Orvanel_Display::DrawScreenLine(int x1, int x2, int colourIndex, int y1, int y2)
{
    if (colourIndex < 0 || colourIndex >= kMapColorCount) return;
    // The colour is looked up again only when the index changes, which saves a search for each
    // piece of a long line.
    if (colourIndex != m_lineColourIndex) {
        m_lineColour = MapColor(&MapColorTable()[colourIndex], true);
        m_lineColourIndex = colourIndex;
    }
    Screen().DrawClippedLine({0, 0, columns - 1, lines - 1}, m_lineColour, 0, x1, y1, x2, y2);
}
