/*
 * Draws the kit's primitives on a ProgramScreen, limited to the screen regions that belong to the
 * drawing window. Most primitives compute a bounding box and hand it to ForEachArea, which clips
 * it, selects the palette and calls the drawing code once per visible area. BeginDraw and EndDraw
 * bracket the work: the first takes the pointer and cursor images off the affected pixels, the
 * second saves the new pixels and paints the images back. Their calls must balance, since a shared
 * nesting counter decides which pair does this. Colours, pattern and draw mode are members set by
 * SelectPalette and stay in force until the next selection.
 */
#include "uikit/UIFGDisplay.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gameui/FontTable.h"
#include "common/GameErrors.h"
#include "gameui/ProgramPalettes.h"
#include "uikit/LabelCheck.h"

namespace {
/// The work copy of a text: cut to 255 characters, hot-key markers taken out, blanks for control
/// characters. hotKey is the index of the marked character, -1 for none.
struct WorkText {
    std::string text;
    int hotKey = -1;
};
// A single '&' marks the character after it and "&&" stands for one '&': "A&&B &File" becomes "A&B
// File" with hotKey 4. A negative length takes the whole string. The cut counts raw characters,
// markers included, so the result can be shorter than the limit.
WorkText PrepareText(const char* text, int length, bool hotKeys)
{
    WorkText w;
    std::size_t n = std::strlen(text);
    if (length >= 0) n = std::min(n, static_cast<std::size_t>(length));
    n = std::min(n, static_cast<std::size_t>(UI_FG_DISPLAY::kMaxTextLength));
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (hotKeys && c == '&') {
            if (i + 1 < n && text[i + 1] == '&') {
                ++i;
            } else {
                // Only the first marker sets the hot key. Later ones, and a lone '&' at the end,
                // are just dropped.
                if (w.hotKey < 0 && i + 1 < n) w.hotKey = static_cast<int>(w.text.size());
                continue;
            }
        }
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
        w.text += c;
    }
    return w;
}
}  // namespace

UI_FG_DISPLAY::UI_FG_DISPLAY(GraphicsLibrary& library, int width, int height, bool windowed)
    : m_screen(std::make_unique<ProgramScreen>(library))
{
    while (!m_screen->SetGraphicsMode(height, windowed, width)) {
        // Sizes step down in units of 160 x 120: a refused 1024 x 768 gives k = 6 and tries 800 x
        // 600, then 640 x 480. If that is refused too, k - 1 is 3 and the error is raised.
        const int k = std::min(width / 160, height / 120);
        if (k - 1 < 4) RaiseFatalError("Orvanel 3 failed to initialize a graphics mode.  Please check your configured resolution.");
        width = (k - 1) * 160;
        height = (k - 1) * 120;
    }
    columns = width;
    lines = height;
    for (DeviceImage& d : deviceImage) d = DeviceImage{};
    colors = 256;
    InitFontTable();
    // The table must be filled before this. -1 resets the selection to entry 1, so the cell
    // measurements below start from a known font.
    SelectFont(-1);
    cellWidth = TextWidth("M", 1, 1);
    const UI_FONT& font = SelectFont(1);
    cellHeight = preSpace + postSpace + font.height + 1;

    UI_PALETTE& screenPalette = KitScreenPalette();
    screenPalette.fillPattern = ScreenBackgroundPalette().fillPattern;
    screenPalette.colorForeground = ScreenBackgroundPalette().colorForeground;
    screenPalette.colorBackground = ScreenBackgroundPalette().colorBackground;
    SelectPalette(&screenPalette, false);
    const UI_REGION whole{0, 0, columns - 1, lines - 1};
    // Solid foreground goes down first; for patterns other than 1 the background colour is then
    // laid over it through the pattern.
    m_screen->FillRect(whole, foregroundColor, 0);
    if (screenPalette.fillPattern != 1) m_screen->PatternFillRect(whole, backgroundColor, 0);
    RefreshScreen();

    Add(new UI_REGION_ELEMENT(1, whole));
    installed = 1;
}

UI_FG_DISPLAY::~UI_FG_DISPLAY() = default;

// Two colours reduce the black-and-white entry to 15 or 1, more than 15 use the colour entry, and
// anything between uses the gray scale. A null palette maps to 0.
int UI_FG_DISPLAY::MapColor(const UI_PALETTE* palette, bool foreground)
{
    if (!palette) return 0;
    if (colors == 2) return (foreground ? palette->bwForeground : palette->bwBackground) ? 15 : 1;
    if (colors > 15) return foreground ? palette->colorForeground : palette->colorBackground;
    return foreground ? palette->grayScaleForeground : palette->grayScaleBackground;
}

void UI_FG_DISPLAY::SelectPalette(const UI_PALETTE* palette, bool xorMode)
{
    // Null keeps the earlier selection; DrawBitmap relies on this, as it takes its colours pixel
    // by pixel.
    if (!palette) return;
    if (palette->fillPattern != currentPattern) {
        // The pattern bitmap is rebuilt only when the pattern changes, and solid pattern 1 needs
        // none. currentPattern starts at -1, so the first palette normally counts as a change.
        currentPattern = palette->fillPattern;
        if (currentPattern != 1) m_screen->BuildPatternBitmap();
    }
    backgroundColor = MapColor(palette, false);
    foregroundColor = MapColor(palette, true);
    drawMode = xorMode ? 1 : 0;
}

// BeginDraw waits for the first visible area, so a fully hidden primitive leaves the pointer and
// cursor images alone. The draw callback runs after SelectPalette and can read the colour members.
// kScreenIdAll ignores the regions and draws in the whole clipped box.
template <class Draw>
void UI_FG_DISPLAY::ForEachArea(int screenId, UI_REGION box, const UI_PALETTE* palette, bool xorMode, const UI_REGION* clip, Draw draw)
{
    if (!ClipToScreen(*this, box, clip)) return;
    bool begun = false;
    auto pass = [&](const UI_REGION& area) {
        if (!begun) {
            BeginDraw(screenId, box.left, box.top, box.right, box.bottom);
            SelectPalette(palette, xorMode);
            begun = true;
        }
        draw(area);
    };
    if (screenId == kScreenIdAll) {
        pass(box);
    } else {
        for (UI_REGION_ELEMENT* e = First(); e; e = Next(e))
            if (e->screenId == screenId && RectanglesIntersect(e->region, box)) pass(IntersectRegions(e->region, box));
    }
    // Matches the one BeginDraw; calling it without that would upset the nesting counter.
    if (begun) EndDraw(screenId);
}

void UI_FG_DISPLAY::DrawBitmap(int screenId, int left, int top, int width, int height, const std::uint8_t* pixels,
                               const UI_PALETTE* colorMap, const UI_REGION* clip, const std::uint8_t* const*, void*)
{
    if (!pixels || width <= 0 || height <= 0) return;
    if (!colorMap) colorMap = KitDefaultColorMap();
    const UI_REGION box{left, top, left + width - 1, top + height - 1};
    ForEachArea(screenId, box, nullptr, false, clip, [&](const UI_REGION& area) {
        for (int y = area.top; y <= area.bottom; ++y)
            for (int x = area.left; x <= area.right; ++x) {
                // The index counts from the unclipped corner, so a clipped bitmap keeps its place.
                // With left 100, top 50 and width 10, screen pixel (103, 52) reads index 23. Value
                // 255 is transparent.
                const std::uint8_t v = pixels[(y - top) * width + (x - left)];
                if (v != 255) m_screen->PutPixel(x, y, MapColor(&colorMap[v], true));
            }
        MarkScreenDirty();
    });
}

// The two angles are ignored and a full ellipse is drawn. Filling draws outlines in the background
// colour while the larger radius shrinks to 0: radii 20 and 10 give 20 outlines with x radius 19
// down to 0. The foreground outline comes last so that it stays on top.
void UI_FG_DISPLAY::DrawEllipse(int screenId, int x, int y, int, int, int xRadius, int yRadius, const UI_PALETTE* palette,
                                bool fill, bool xorMode, const UI_REGION* clip)
{
    if (!palette) return;
    const UI_REGION box{x - xRadius, y - yRadius, x + xRadius, y + yRadius};
    ForEachArea(screenId, box, palette, xorMode, clip, [&](const UI_REGION& area) {
        if (fill) {
            if (yRadius < xRadius)
                for (int r = xRadius - 1; r >= 0; --r) m_screen->DrawEllipsePrimitive(area, drawMode, backgroundColor, x, y, r, yRadius);
            else
                for (int r = yRadius - 1; r >= 0; --r) m_screen->DrawEllipsePrimitive(area, drawMode, backgroundColor, x, y, xRadius, r);
        }
        m_screen->DrawEllipsePrimitive(area, drawMode, foregroundColor, x, y, xRadius, yRadius);
    });
}

void UI_FG_DISPLAY::DrawLine(int screenId, int x1, int y1, int x2, int y2, const UI_PALETTE* palette, int width,
                             bool xorMode, const UI_REGION* clip)
{
    if (!palette) return;
    width = std::max(width, 1);
    // Integer division gives 0 when the line is wider than it is high: (0,0)-(10,4) is flat and
    // its copies are stacked vertically, while (0,0)-(4,10) gives 2 and its copies stand side by
    // side. A vertical line takes 1 directly, which avoids dividing by zero.
    const int quotient = x1 == x2 ? 1 : (y1 - y2) / (x1 - x2);
    // Copies of a flat line go up, so the box grows upwards for them (not only below).
    const UI_REGION box{std::min(x1, x2), std::min(y1, y2) - (quotient == 0 ? width - 1 : 0), std::max(x1, x2) + width - 1,
                        std::max(y1, y2) + width - 1};
    ForEachArea(screenId, box, palette, xorMode, clip, [&](const UI_REGION& area) {
        for (int i = 0; i < width; ++i) {
            if (quotient != 0)
                m_screen->DrawClippedLine(area, foregroundColor, drawMode, x1 + i, y1, x2 + i, y2);
            else
                m_screen->DrawClippedLine(area, foregroundColor, drawMode, x1, y1 - i, x2, y2 - i);
        }
    });
}

void UI_FG_DISPLAY::DrawPolygon(int screenId, int count, const int* xy, const UI_PALETTE* palette, bool fill, bool xorMode,
                                const UI_REGION* clip)
{
    if (!palette || !xy || count < 1) return;
    // Starts inside out, so the vertices pull the edges into place through min and max.
    UI_REGION box{4095, 4095, 0, 0};
    for (int i = 0; i < count; ++i) {
        box.left = std::min(box.left, xy[2 * i]);
        box.right = std::max(box.right, xy[2 * i]);
        box.top = std::min(box.top, xy[2 * i + 1]);
        box.bottom = std::max(box.bottom, xy[2 * i + 1]);
    }
    ForEachArea(screenId, box, palette, xorMode, clip, [&](const UI_REGION& area) {
        if (fill) {
            if (currentPattern == 1) {
                m_screen->FillPolygon(area, count, backgroundColor, drawMode, xy);
            } else {
                m_screen->FillPolygon(area, count, foregroundColor, drawMode, xy);
                m_screen->PatternFillPolygon(area, count, backgroundColor, drawMode, xy);
            }
        }
        // With a fill, an outline in the same colour as the background is skipped; an unfilled
        // polygon always gets its outline.
        if (!fill || foregroundColor != backgroundColor) m_screen->DrawPolyline(area, foregroundColor, drawMode, count, xy);
    });
}

// Uses the colours, pattern and mode of the last SelectPalette, so it belongs inside a ForEachArea
// callback. For a pattern the solid fill has to come first, or it would cover the pattern.
void UI_FG_DISPLAY::FillArea(const UI_REGION& area)
{
    if (currentPattern == 1) {
        m_screen->FillRect(area, backgroundColor, drawMode);
    } else {
        m_screen->FillRect(area, foregroundColor, drawMode);
        m_screen->PatternFillRect(area, backgroundColor, drawMode);
    }
}

void UI_FG_DISPLAY::DrawRectangle(int screenId, int left, int top, int right, int bottom, const UI_PALETTE* palette,
                                  int width, bool fill, bool xorMode, const UI_REGION* clip)
{
    if (!palette) return;
    const UI_REGION box{left, top, right, bottom};
    ForEachArea(screenId, box, palette, xorMode, clip, [&](const UI_REGION& area) {
        if (fill) FillArea(area);
        // Outlines are nested inwards: width 2 on {10, 10, 50, 30} draws that rectangle and {11,
        // 11, 49, 29}. They use the full rectangle with area as the clip, so no false border
        // appears where a region cuts it. Width 0 draws no outline.
        if (!fill || foregroundColor != backgroundColor)
            for (int i = 0; i < width; ++i)
                m_screen->DrawRectOutline(area, drawMode, {left + i, top + i, right - i, bottom - i}, foregroundColor);
    });
}

void UI_FG_DISPLAY::MoveXorFrame(const UI_REGION& oldRegion, const UI_REGION& newRegion, void*)
{
    // An unchanged frame must not be drawn: two XOR passes over the same pixels would cancel out
    // and erase it.
    if (oldRegion.left == newRegion.left && oldRegion.top == newRegion.top && oldRegion.right == newRegion.right &&
        oldRegion.bottom == newRegion.bottom)
        return;
    UI_REGION box = SpanRegions(oldRegion, newRegion);
    ClipToScreen(*this, box);
    BeginDraw(kScreenIdAll, box.left, box.top, box.right, box.bottom);
    SelectPalette(&KitFramePalette(), true);
    const UI_REGION whole{0, 0, columns - 1, lines - 1};
    // Drawing the old frame again in XOR mode removes it, and the second call shows the new one.
    // The clip is the whole screen, so the frame can cross window regions.
    m_screen->DrawRectOutline(whole, 1, oldRegion, foregroundColor);
    m_screen->DrawRectOutline(whole, 1, newRegion, foregroundColor);
    MarkScreenDirty();
    RefreshScreen();
    EndDraw(kScreenIdAll);
}

void UI_FG_DISPLAY::DefineRegion(int screenId, int left, int top, int right, int bottom)
{
    UI_REGION rect{left, top, right, bottom};
    // A region covering the screen replaces all others, so no splitting is needed.
    if (left <= 0 && top <= 0 && right >= columns - 1 && bottom >= lines - 1) {
        DeleteAll();
        Add(new UI_REGION_ELEMENT(screenId, 0, 0, columns - 1, lines - 1));
        return;
    }
    if (RegionIsEmpty(rect) || !ClipToScreen(*this, rect)) return;
    // Split has to work on the regions already listed, so it runs before the new one joins them.
    Split(rect, screenId, false);
    Add(new UI_REGION_ELEMENT(screenId, rect));
}

void UI_FG_DISPLAY::CopyRegion(const UI_REGION& region, int newLeft, int newTop, int screenId, void*)
{
    const UI_REGION to{newLeft, newTop, newLeft + region.right - region.left, newTop + region.bottom - region.top};
    // The box spans source and target. Pointer and cursor images are thus lifted from both before
    // the copy; otherwise their pixels would be copied along.
    const UI_REGION box = SpanRegions(region, to);
    BeginDraw(screenId, box.left, box.top, box.right, box.bottom);
    m_screen->CopyWithinTarget(region, newLeft, newTop);
    EndDraw(screenId);
}

// The selection is sticky: an entry that is out of range or has no font data leaves the current
// font in place. The first call, like -1, selects entry 1 whatever number it was given. If the
// current entry has no data, the default font is returned.
const UI_FONT& UI_FG_DISPLAY::SelectFont(int font)
{
    const UI_FONT_TABLE& table = KitFontTable();
    if (!m_fontSelected || font == -1) {
        std::fill(std::begin(m_charWidths), std::end(m_charWidths), table.defaultFont.cellWidth);
        m_currentFont = 1;
        m_fontSelected = true;
    } else {
        const int entry = font & 0xFFF;
        if (entry != m_currentFont && entry < UI_FONT_TABLE::kEntries && table.entries[entry].fontData) m_currentFont = entry;
    }
    return table.entries[m_currentFont].fontData ? table.entries[m_currentFont] : table.defaultFont;
}

int UI_FG_DISPLAY::TextHeight(const char*, int, int font)
{
    return SelectFont(font).height - 3;
}

// Every character takes one cell, and markers are left out unless kFontNoHotKey is set. "&Save &&
// Exit" has 13 characters and 2 markers, so it is 11 cells wide. Null or empty text gives 0.
int UI_FG_DISPLAY::TextWidth(const char* text, int, int font)
{
    if (!text || !*text) return 0;
    const int cell = SelectFont(font).cellWidth;
    const std::size_t n = std::strlen(text);
    int markers = 0;  // "&&" is one marker too: two characters, one cell
    if (!(font & kFontNoHotKey))
        for (std::size_t i = 0; i < n; ++i)
            if (text[i] == '&') {
                ++markers;
                if (i + 1 < n && text[i + 1] == '&') ++i;
            }
    return (static_cast<int>(n) - markers) * cell;
}

void UI_FG_DISPLAY::DrawText(int screenId, int left, int top, const char* text, const UI_PALETTE* palette, int length,
                             bool fill, bool xorMode, const UI_REGION* clip, int font)
{
    if (!text || !*text || !palette) return;
    const bool hotKeys = !(font & kFontNoHotKey);
    const WorkText w = PrepareText(text, length, hotKeys);
    if (w.text.empty()) return;
    // The markers are already gone, so an '&' left in the work copy is a real character. Without
    // this flag TextWidth would measure "A&B" as two cells instead of three.
    const int plainFont = font | kFontNoHotKey;
    const int width = TextWidth(w.text.c_str(), screenId, plainFont);
    const int height = TextHeight(w.text.c_str(), screenId, plainFont);
    const int cell = SelectFont(plainFont).cellWidth;
    // The inclusive bottom edge is one row below the text height, which leaves room for the
    // hot-key underline at bottomRow.
    const UI_REGION box{left, top, left + width, top + height};
    const int bottomRow = top + height;
    if (LabelWatch::Active() && !DrawingIntoMap()) {
        // Its glyphs' rows 2 to 14 stand from top down, the hot-key underline below them.
        const UI_REGION needed{left, top, left + width - 1, top + height - 1 + (w.hotKey >= 0 ? 1 : 0)};
        UI_REGION allowed{0, 0, columns - 1, lines - 1};
        if (clip) allowed = IntersectRegions(allowed, *clip);
        LabelWatch::NoteText(screenId, w.text, needed, allowed);
    }
    ForEachArea(screenId, box, palette, xorMode, clip, [&](const UI_REGION& area) {
        if (fill) FillArea(area);
        m_screen->DrawTextPrimitive(area, drawMode, foregroundColor, left, bottomRow, w.text.c_str());
        if (w.hotKey >= 0) {
            // hotKey counts characters of the cleaned text: index 4 with 8-pixel cells and left
            // 100 underlines columns 132 to 139.
            const int x = left + w.hotKey * cell;
            m_screen->DrawClippedLine(area, foregroundColor, drawMode, x, bottomRow, x + cell - 1, bottomRow);
        }
    });
}

int UI_FG_DISPLAY::BeginDraw(int, int left, int top, int right, int bottom)
{
    // The counter runs downwards: the outermost call takes it from 0 to -1 and does the work,
    // nested calls only count. The outer box is not widened by them, so it has to cover what they
    // draw.
    if (--drawNesting != -1) return 1;
    busy = true;
    drawBox = {left, top, right, bottom};
    ClipToScreen(*this, drawBox);
    // Reverse of the painting order in EndDraw. Where the images overlap, the cursor's buffer
    // holds pointer pixels, so the cursor has to come off first.
    for (int device : {kCursor, kPointer}) {
        DeviceImage& d = deviceImage[device];
        if (d.image && RectanglesIntersect(d.region, drawBox)) m_screen->RestorePixels(d.region, d.saveBuffer.data());
    }
    return 1;
}

int UI_FG_DISPLAY::EndDraw(int)
{
    if (++drawNesting != 0) return 1;
    for (int device : {kPointer, kCursor}) {
        DeviceImage& d = deviceImage[device];
        if (!d.image || !RectanglesIntersect(d.region, drawBox)) continue;
        // The pixels are saved before the image is painted, so the buffer holds the fresh drawing
        // for the next BeginDraw to restore. Image values go to the screen unmapped, and 255 is
        // transparent.
        m_screen->SavePixels(d.region, d.saveBuffer.data());
        const int width = d.region.right - d.region.left + 1;
        for (int y = d.region.top; y <= d.region.bottom; ++y)
            for (int x = d.region.left; x <= d.region.right; ++x) {
                const std::uint8_t v = d.image[(y - d.region.top) * width + (x - d.region.left)];
                if (v != 255) m_screen->PutPixel(x, y, v);
            }
        MarkScreenDirty();
    }
    busy = false;
    return 1;
}

int UI_FG_DISPLAY::MoveDeviceImage(int device, int left, int top)
{
    if (device < 0 || device > 1) return 0;
    DeviceImage& d = deviceImage[device];
    // Refused with 0 while a drawing is in progress, without an image, or when the position is
    // unchanged.
    if (!d.image || busy || drawNesting != 0 || (d.region.left == left && d.region.top == top)) return 0;
    busy = true;
    const UI_REGION moved{left, top, left + d.region.right - d.region.left, top + d.region.bottom - d.region.top};
    const UI_REGION box = SpanRegions(d.region, moved);
    BeginDraw(0, box.left, box.top, box.right, box.bottom);
    // The region changes between the two calls: BeginDraw restores the pixels at the old place,
    // EndDraw saves and paints at the new one. The box spans both places so that both steps take
    // effect.
    d.region = moved;
    EndDraw(0);
    busy = false;
    return 1;
}

int UI_FG_DISPLAY::SetDeviceImage(int device, int left, int top, int width, int height, const std::uint8_t* pixels)
{
    if (device < 0 || device > 1 || busy) return 0;
    DeviceImage& d = deviceImage[device];
    busy = true;
    const UI_REGION next{left, top, left + width - 1, top + height - 1};
    const UI_REGION box = d.image ? SpanRegions(next, d.region) : next;
    BeginDraw(0, box.left, box.top, box.right, box.bottom);
    d.region = next;
    // Only the pointer is kept and EndDraw reads through it at each repaint, so the pixels must
    // outlive their use here. Null pixels or an empty size remove the image, which BeginDraw has
    // already taken off the screen.
    d.image = pixels && width > 0 && height > 0 ? pixels : nullptr;
    // Resized only after BeginDraw, which still needs the old buffer to restore the pixels under
    // the former image.
    if (d.image) d.saveBuffer.assign(static_cast<std::size_t>(width) * height, 0);
    EndDraw(0);
    busy = false;
    return 1;
}
