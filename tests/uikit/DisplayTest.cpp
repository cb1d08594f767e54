/*
 * Drives an Orvanel_Display on memory graphics and reads back pixels, counters and log text.
 * Drawing calls are cut to the regions of a screen id and land in the back buffer; RefreshScreen
 * then copies that buffer to the visible screen, while pointer and caret images go onto the
 * visible screen alone. Map drawing takes a detour through its own bitmap and comes back with
 * EndMapDraw. Tests that count copies refresh first, so that earlier drawing is not counted. The
 * DisplayModes and MapDrawing tests build their own display on graphics subclasses that refuse or
 * count certain calls.
 */
#include <gtest/gtest.h>

#include <utility>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "gameui/ApplicationClose.h"
#include "uikit/ScreenRefresh.h"
#include "support/TempFolder.h"
#include "zephlib/Logger.h"

namespace {
// Taking the base class by reference lets the same call count the regions of the display or of a
// class derived from it.
int Regions(const UI_FG_DISPLAY& d)
{
    return d.Count();
}
}  // namespace

TEST_F(MemoryDisplay, StartsWithOneRegionTheBackgroundAndTheMetrics)
{
    EXPECT_EQ(display->columns, 640);
    EXPECT_EQ(display->lines, 480);
    EXPECT_EQ(display->cellWidth, 8);
    EXPECT_EQ(display->cellHeight, 21);
    // Text is 8 pixels a cell. The & of a hot key takes no cell, so "&File" is 4 x 8 = 32, and &&
    // counts as one character, so "a&&b" is 3 x 8 = 24. With kFontNoHotKey the & is ordinary text
    // and "&File" is 5 x 8 = 40.
    EXPECT_EQ(display->TextWidth("&File", 1, 1), 32);
    EXPECT_EQ(display->TextWidth("a&&b", 1, 1), 24);
    EXPECT_EQ(display->TextWidth("&File", 1, 1 | kFontNoHotKey), 40);
    EXPECT_EQ(display->TextWidth("", 1, 1), 0);
    EXPECT_EQ(display->TextHeight("x", 1, 1), 13);
    ASSERT_EQ(Regions(*display), 1);
    // The one region belongs to screen id 1, and the pixel checks below find its colour on both
    // the back buffer and the screen without a RefreshScreen call here.
    EXPECT_EQ(display->First()->screenId, 1);
    // Kit row 0 and the last row are drawn like any other.
    for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {320, 240}}) {
        EXPECT_EQ(BackPixel(x, y), kBackground);
        EXPECT_EQ(ScreenPixel(x, y), kBackground);
    }
}

TEST_F(MemoryDisplay, HandsPaletteTitleAndCallbacksToTheLibrary)
{
    EXPECT_EQ(library.Title(), "Orvanel 3 CA Version 3.10.1.0 Release Version");
    EXPECT_EQ(library.SwitchMode(), 3);
    EXPECT_EQ(display->SavedPalette()[4 * 200], 200);  // the copy before conversion
    // Conversion divides each 8-bit level by 4: 200 becomes 50, and 255 becomes 63, the top of the
    // 6-bit range.
    EXPECT_EQ(library.Palette()[4 * 200], 50);
    EXPECT_EQ(library.Palette()[4 * 255 + 1], 63);
    EXPECT_EQ(library.Palette()[3], 255);  // converted mark
    // Converting again leaves a converted palette alone.
    std::vector<std::uint8_t> p(library.Palette(), library.Palette() + 1024);
    // The mark in the fourth byte of entry 0 is what stops a second division. Without it the 50
    // would shrink to 12.
    Orvanel_Display::ConvertPaletteTo6Bit(p.data());
    EXPECT_EQ(p[4 * 200], 50);

    ASSERT_NE(library.CloseButtonCallback(), nullptr);
    // The pending close outlives a single display, so a request left by earlier code is taken out
    // first. Taking it also clears it, which is why the second take after the callback gives
    // false.
    TakePendingApplicationClose();
    library.CloseButtonCallback()();
    EXPECT_TRUE(TakePendingApplicationClose());
    EXPECT_FALSE(TakePendingApplicationClose());

    ASSERT_NE(library.DisplaySwitchCallback(), nullptr);
    // Copies whatever the constructor left pending. Otherwise the refresh after the callback could
    // owe its copy to that drawing and not to the callback.
    RefreshScreen();
    const auto before = display->Screen().ScreenCopies();
    library.DisplaySwitchCallback()();  // only marks the screen: the next refresh copies
    EXPECT_EQ(display->Screen().ScreenCopies(), before);
    RefreshScreen();
    EXPECT_EQ(display->Screen().ScreenCopies(), before + 1);
}

TEST_F(MemoryDisplay, DrawsOnlyIntoTheRegionsOfItsScreenId)
{
    display->DefineRegion(10, 0, 0, 299, 199);
    // Windows 10 and 20 overlap in columns 100 to 299 and rows 100 to 199. The region defined
    // later owns the overlap, so 150,150 belongs to 20.
    display->DefineRegion(20, 100, 100, 399, 299);
    const UI_PALETTE red = Colour(12);
    // The rectangle is larger than window 10 and crosses window 20. Only the visible part of
    // window 10 may turn red, up to column 299, and above row 100 where window 20 begins.
    display->DrawRectangle(10, 0, 0, 399, 299, &red, 0, true);
    EXPECT_EQ(BackPixel(50, 50), 12);
    EXPECT_EQ(BackPixel(299, 99), 12);
    EXPECT_EQ(BackPixel(150, 150), kBackground);  // window 20 lies over it
    EXPECT_EQ(BackPixel(350, 250), kBackground);
    EXPECT_EQ(BackPixel(300, 50), kBackground);  // outside the rectangle of window 10

    const UI_PALETTE green = Colour(10);
    display->DrawRectangle(99, 0, 0, 639, 479, &green, 0, true);  // owns no region
    EXPECT_EQ(BackPixel(50, 50), 12);
    EXPECT_EQ(BackPixel(500, 400), kBackground);

    // kScreenIdAll ignores who owns a region, so this call paints inside window 20, where the one
    // for id 10 could not.
    display->DrawRectangle(kScreenIdAll, 140, 140, 160, 160, &green, 0, true);
    EXPECT_EQ(BackPixel(150, 150), 10);

    // A clip box narrows the drawing further.
    const UI_REGION clip{0, 0, 20, 20};
    const UI_PALETTE blue = Colour(9);
    // Clip edges are inclusive like the other rectangles: pixel 20 still turns blue and pixel 21
    // keeps the red from before.
    display->DrawRectangle(10, 0, 0, 100, 100, &blue, 0, true, false, &clip);
    EXPECT_EQ(BackPixel(20, 20), 9);
    EXPECT_EQ(BackPixel(21, 21), 12);
}

TEST_F(MemoryDisplay, DefineRegionIgnoresOffScreenAndResetsOnFullScreen)
{
    display->DefineRegion(10, 0, 0, 299, 199);
    display->DefineRegion(20, 100, 100, 399, 299);
    const int count = Regions(*display);
    // Three kinds of box must leave the list alone: one starting right of column 639, one ending
    // at -1, and one whose right edge 40 lies before its left edge 50.
    display->DefineRegion(30, 700, 10, 800, 50);
    display->DefineRegion(30, -100, -100, -1, -1);
    display->DefineRegion(30, 50, 50, 40, 60);  // empty
    EXPECT_EQ(Regions(*display), count);
    // With inclusive edges, 0,0 to 639,479 is the whole 640 x 480 screen. Such a region replaces
    // every earlier one, so windows defined before it no longer own any part of the screen.
    display->DefineRegion(40, 0, 0, 639, 479);
    ASSERT_EQ(Regions(*display), 1);
    EXPECT_EQ(display->First()->screenId, 40);
}

TEST_F(MemoryDisplay, WideLinesAreDrawnAsShiftedCopies)
{
    const UI_PALETTE white = Colour(15);
    // A mostly horizontal line of width 3 is drawn three times, each copy one row higher: it
    // starts at rows 10, 9 and 8. The end point moves too, so the last copy ends at row 12 - 2 =
    // 10.
    display->DrawLine(kScreenIdAll, 10, 10, 50, 12, &white, 3);
    for (int y : {10, 9, 8}) EXPECT_EQ(BackPixel(10, y), 15) << y;
    EXPECT_EQ(BackPixel(10, 7), kBackground);
    EXPECT_EQ(BackPixel(10, 11), kBackground);
    EXPECT_EQ(BackPixel(50, 10), 15);  // the last copy's end

    // A mostly vertical line shifts its copies to the right instead: columns 100, 101 and 102 at
    // the top, and 102 + 2 = 104 at the bottom end.
    display->DrawLine(kScreenIdAll, 100, 10, 102, 50, &white, 3);
    for (int x : {100, 101, 102}) EXPECT_EQ(BackPixel(x, 10), 15) << x;
    EXPECT_EQ(BackPixel(99, 10), kBackground);
    EXPECT_EQ(BackPixel(103, 10), kBackground);
    EXPECT_EQ(BackPixel(104, 50), 15);
}

TEST_F(MemoryDisplay, EllipsesPolygonsAndPatternFills)
{
    const UI_PALETTE ring = Colour(7, 8);
    // The angles 0 to 360 give the full ellipse. With a horizontal radius of 20 around column 100
    // the outline passes through column 120, and column 122 is already outside.
    display->DrawEllipse(kScreenIdAll, 100, 100, 0, 360, 20, 10, &ring, true);
    EXPECT_EQ(BackPixel(100, 100), 8);  // filled in the background colour
    EXPECT_EQ(BackPixel(120, 100), 7);  // outline in the foreground
    EXPECT_EQ(BackPixel(122, 100), kBackground);

    // Points are stored as x, y pairs and the count passed to DrawPolygon is in points, so these
    // six numbers make 3 points. The top side runs along row 200, which is why 230,200 has the
    // outline colour.
    const int triangle[] = {200, 200, 260, 200, 230, 250};
    display->DrawPolygon(kScreenIdAll, 3, triangle, &ring, true);
    EXPECT_EQ(BackPixel(230, 220), 8);
    EXPECT_EQ(BackPixel(230, 200), 7);
    EXPECT_EQ(BackPixel(230, 260), kBackground);

    // A pattern fill paints the foreground, then the background through the all-255 pattern.
    const UI_PALETTE hatched{2, 5, 6, 15, 1, 5, 6};
    // The border of width 1 keeps the foreground 5 at the corner, while inside it the second pass
    // leaves the background colour 6.
    display->DrawRectangle(kScreenIdAll, 300, 300, 320, 320, &hatched, 1, true);
    EXPECT_EQ(BackPixel(310, 310), 6);
    EXPECT_EQ(BackPixel(300, 300), 5);  // the border
}

// An XOR outline toggles each of its pixels once, the corners its sides share included, so the same
// outline drawn again leaves the screen as it stood; a closing point repeating the first adds nothing.
TEST_F(MemoryDisplay, AnXorOutlineTogglesEveryPixelOnceCornersIncluded)
{
    const UI_PALETTE box = Colour(5, 5);
    const int square[] = {40, 40, 80, 40, 80, 70, 40, 70};
    const int closed[] = {140, 40, 180, 40, 180, 70, 140, 70, 140, 40};
    for (const auto& [count, xy] : {std::pair{4, square}, std::pair{5, closed}}) {
        // Entries 0 and 1 are the top left point and 4 and 5 the bottom right one. This holds for
        // both lists, since the closing point is only added at the end.
        const int l = xy[0], t = xy[1], r = xy[4], b = xy[5];
        // Background 3 xor 5 gives 6, and 6 xor 5 gives 3 again. If two sides both toggled the
        // corner they share, it would already be back at 3 after this first drawing.
        display->DrawPolygon(kScreenIdAll, count, xy, &box, false, true);
        for (const auto& [x, y] : {std::pair{l, t}, std::pair{r, t}, std::pair{r, b}, std::pair{l, b}})
            EXPECT_EQ(BackPixel(x, y), kBackground ^ 5) << count << " points, corner " << x << "," << y;
        EXPECT_EQ(BackPixel((l + r) / 2, t), kBackground ^ 5) << count;
        EXPECT_EQ(BackPixel(l, (t + b) / 2), kBackground ^ 5) << count;
        EXPECT_EQ(BackPixel((l + r) / 2, (t + b) / 2), kBackground) << count;
        display->DrawPolygon(kScreenIdAll, count, xy, &box, false, true);
        // Counts differing pixels over the box and a margin of 2 around it, so a stray pixel just
        // outside the outline is caught as well as one left on it.
        int changed = 0;
        for (int y = t - 2; y <= b + 2; ++y)
            for (int x = l - 2; x <= r + 2; ++x) changed += BackPixel(x, y) != kBackground;
        EXPECT_EQ(changed, 0) << count << " points: drawn twice, the outline is gone";
    }
    // Drawn solid, the corners are there as before.
    display->DrawPolygon(kScreenIdAll, 4, square, &box);
    EXPECT_EQ(BackPixel(40, 40), 5);
    EXPECT_EQ(BackPixel(80, 70), 5);
}

TEST_F(MemoryDisplay, BitmapsSkipTransparentPixelsAndRawHandlesDrawEverything)
{
    const std::uint8_t pixels[] = {255, 7, 7, 255};
    // Colour 255 is transparent here: the two 7s are drawn and the two 255s leave the background
    // showing.
    display->DrawBitmap(kScreenIdAll, 0, 0, 2, 2, pixels);
    EXPECT_EQ(BackPixel(0, 0), kBackground);
    EXPECT_EQ(BackPixel(1, 0), 7);
    EXPECT_EQ(BackPixel(0, 1), 7);
    EXPECT_EQ(BackPixel(1, 1), kBackground);

    const std::uint8_t* handle = pixels;
    // Passing a handle selects the raw form, which writes 255 like any other colour.
    display->DrawBitmap(kScreenIdAll, 10, 10, 2, 2, pixels, nullptr, nullptr, &handle);
    EXPECT_EQ(BackPixel(10, 10), 255);

    // Left of the screen is skipped, the rest drawn.
    display->DrawBitmap(kScreenIdAll, -1, 20, 2, 2, pixels);
    EXPECT_EQ(BackPixel(0, 20), 7);
}

namespace {
/// The library's own text and an optional underline on a clean bitmap, for comparison.
std::vector<int> Reference(GraphicsLibrary& lib, const char* text, int left, int top, int underlineX)
{
    // Builds the expected picture with library calls alone, so the display's own text code is not
    // compared with itself. The text is placed so that its cell ends at row top + 13, the row that
    // also takes the underline.
    GfxBitmap* b = lib.CreateBitmap(640, 480);
    lib.Clear(b, 3);
    lib.Text(b, text, left, top + 13 - lib.FontHeight() + 1, 15);
    if (underlineX >= 0) lib.Line(b, underlineX, top + 13, underlineX + 7, top + 13, 15);
    // Rows top to top + 14 include the underline row and one below it, and 64 columns hold 8
    // cells, more than the longest text in the cases. The caller must read its pixels in the same
    // order, rows first, or the lists cannot match.
    std::vector<int> out;
    for (int y = top; y <= top + 14; ++y)
        for (int x = left; x < left + 8 * 8; ++x) out.push_back(lib.GetPixel(b, x, y));
    lib.DestroyBitmap(b);
    return out;
}
}  // namespace

TEST_F(MemoryDisplay, TextTakesHotKeysOutAndUnderlinesThem)
{
    struct Case {
        const char* text;
        int font;
        const char* shown;
        int underlineCell;  // -1 none
    };
    // The cell number counts shown characters, not those in the source text. For "E&xit" it is 1,
    // so the underline begins at 40 + 8 x 1 = 48 and is 8 pixels long.
    const Case cases[] = {
        {"&File", 1, "File", 0},
        {"E&xit", 1, "Exit", 1},
        {"a&&b", 1, "a&b", -1},
        {"&File", 1 | kFontNoHotKey, "&File", -1},
        {"Tab\there", 1, "Tab here", -1},
    };
    const UI_PALETTE white = Colour(15);
    const UI_PALETTE background = Colour(kBackground);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Every case writes at the same place, so the previous text is painted over first. Its
        // leftovers would otherwise show up as differences.
        display->DrawRectangle(kScreenIdAll, 0, 0, 639, 479, &background, 0, true);
        display->DrawText(kScreenIdAll, 40, 60, c.text, &white, -1, false, false, nullptr, c.font);
        std::vector<int> drawn;
        for (int y = 60; y <= 74; ++y)
            for (int x = 40; x < 40 + 64; ++x) drawn.push_back(BackPixel(x, y));
        EXPECT_EQ(drawn, Reference(library, c.shown, 40, 60, c.underlineCell < 0 ? -1 : 40 + 8 * c.underlineCell));
    }
    // Nothing for null or empty texts or a null palette.
    const auto copies = ScreenRefreshCount();
    // This refresh copies the drawing of the last case and accounts for the one extra copy
    // expected below. The three calls after it must leave the screen unmarked, so the second
    // refresh adds none.
    RefreshScreen();
    display->DrawText(kScreenIdAll, 0, 0, "", &white);
    display->DrawText(kScreenIdAll, 0, 0, nullptr, &white);
    display->DrawText(kScreenIdAll, 0, 0, "x", nullptr);
    RefreshScreen();
    EXPECT_EQ(ScreenRefreshCount(), copies + 1);
}

TEST_F(MemoryDisplay, LongTextsAreCutTo255Characters)
{
    const std::string text(300, 'W');
    const UI_PALETTE filled = Colour(15, 9);
    // From far left, so the end of the 255th cell is on the screen.
    const int left = -2000;
    // 255 cells of 8 pixels are 2040 wide, so from -2000 the fill ends at column 40. A 256th cell
    // would have covered columns 40 to 47, which is why column 47 is checked too.
    display->DrawText(kScreenIdAll, left, 100, text.c_str(), &filled, -1, true);
    const int end = left + 255 * 8;  // the fill box is TextWidth wide, inclusive
    EXPECT_EQ(BackPixel(end, 105), 9);
    EXPECT_EQ(BackPixel(end + 1, 105), kBackground);
    EXPECT_EQ(BackPixel(end + 7, 105), kBackground);  // no 256th character
}

TEST_F(MemoryDisplay, RefreshCopiesOnlyWhenSomethingWasDrawn)
{
    // Settles what the constructor left pending, so the counter read next changes only through the
    // drawing in this test.
    RefreshScreen();
    const auto copies = display->Screen().ScreenCopies();
    RefreshScreen();
    RefreshScreen();
    EXPECT_EQ(display->Screen().ScreenCopies(), copies);

    const UI_PALETTE red = Colour(12);
    display->DrawRectangle(kScreenIdAll, 5, 5, 6, 6, &red, 0, true);
    EXPECT_EQ(ScreenPixel(5, 5), kBackground);  // nothing reaches the screen until the refresh
    RefreshScreen();
    EXPECT_EQ(display->Screen().ScreenCopies(), copies + 1);
    EXPECT_EQ(ScreenPixel(5, 5), 12);
    RefreshScreen();
    EXPECT_EQ(display->Screen().ScreenCopies(), copies + 1);

    // Identical xor frames draw nothing.
    display->MoveXorFrame({10, 10, 50, 50}, {10, 10, 50, 50});
    RefreshScreen();
    EXPECT_EQ(display->Screen().ScreenCopies(), copies + 1);
    display->MoveXorFrame({10, 10, 50, 50}, {12, 10, 52, 50});
    // Column 10 is the left side of the old frame, so a change there shows that the old position
    // is toggled as well as the new one.
    EXPECT_NE(BackPixel(10, 30), kBackground);
    display->MoveXorFrame({12, 10, 52, 50}, {10, 10, 50, 50});  // the old frame drawn again is erased
    display->MoveXorFrame({10, 10, 50, 50}, {12, 10, 52, 50});
    display->MoveXorFrame({12, 10, 52, 50}, {10, 10, 50, 50});
}

TEST_F(MemoryDisplay, PointerMovesOverTheScreenWithoutTouchingTheBackBuffer)
{
    // The image is 8 x 8, row by row, so entry 1 is column 1 of the top row. With the pointer at
    // 100,100 that hole falls on 101,100 and shows the background.
    std::vector<std::uint8_t> arrow(8 * 8, 5);
    arrow[1] = 14;  // transparent in pointer images
    RefreshScreen();
    ASSERT_EQ(display->SetDeviceImage(UI_DISPLAY::kPointer, 100, 100, 8, 8, arrow.data()), 1);
    EXPECT_EQ(ScreenPixel(100, 100), 5);
    EXPECT_EQ(ScreenPixel(101, 100), kBackground);
    EXPECT_EQ(BackPixel(100, 100), kBackground);

    // Something under the old place, drawn but not yet refreshed, shows once the pointer leaves it.
    const UI_PALETTE red = Colour(12);
    // Changes the back buffer under the pointer without a refresh. The pointer move that follows
    // restores its old area from the back buffer, so this pixel reaches the screen before any full
    // copy.
    display->DrawRectangle(kScreenIdAll, 100, 100, 100, 100, &red, 0, true);
    ASSERT_EQ(display->MoveDeviceImage(UI_DISPLAY::kPointer, 101, 100), 1);
    EXPECT_EQ(ScreenPixel(100, 100), 12);  // the old 32 x 32 area comes from the back buffer
    EXPECT_EQ(ScreenPixel(101, 100), 5);
    // An 8 x 8 image at 101,100 ends at column 101 + 7 = 108 and row 107, so column 109 is the
    // first one outside it.
    EXPECT_EQ(ScreenPixel(108, 107), 5);
    EXPECT_EQ(ScreenPixel(109, 100), kBackground);
    EXPECT_EQ(display->MoveDeviceImage(UI_DISPLAY::kPointer, 101, 100), 0);  // same place

    // A full refresh draws the pointer again over the copied buffer.
    RefreshScreen();
    EXPECT_EQ(ScreenPixel(101, 100), 5);
    EXPECT_EQ(BackPixel(101, 100), kBackground);

    // A null image removes the pointer and restores what was under it. After that there is nothing
    // to move, so MoveDeviceImage reports 0.
    ASSERT_EQ(display->SetDeviceImage(UI_DISPLAY::kPointer, 101, 100, 8, 8, nullptr), 1);
    EXPECT_EQ(ScreenPixel(101, 100), kBackground);
    EXPECT_EQ(display->MoveDeviceImage(UI_DISPLAY::kPointer, 200, 200), 0);  // no image
}

// The caret hidden by moving it just past the screen's corner (as the caret device does): it goes from
// the screen at once and a later full refresh does not bring it back where it stood.
TEST_F(MemoryDisplay, AnImageMovedOffTheScreenLeavesItAndStaysAway)
{
    std::vector<std::uint8_t> caret(2 * 12, 1);
    RefreshScreen();
    // The caret covers columns 266 and 267 and rows 28 to 39, so the pixel 266,30 read below lies
    // inside it.
    ASSERT_EQ(display->SetDeviceImage(UI_DISPLAY::kCursor, 266, 28, 2, 12, caret.data()), 1);
    ASSERT_EQ(ScreenPixel(266, 30), 1);
    // The first place, 640,480, is past both edges. The second, 690,10, is past the right edge
    // only, with its row still on the screen.
    for (const auto& [x, y] : {std::pair{display->columns, display->lines}, std::pair{display->columns + 50, 10}}) {
        ASSERT_EQ(display->MoveDeviceImage(UI_DISPLAY::kCursor, x, y), 1);
        EXPECT_EQ(ScreenPixel(266, 30), kBackground) << "moved to " << x << "," << y;
        const UI_PALETTE red = Colour(12);
        // One drawn pixel is enough to make the next refresh copy the whole buffer and put the
        // device images back. Without it the refresh might skip the copy and prove nothing about
        // the caret.
        display->DrawRectangle(kScreenIdAll, 0, 0, 0, 0, &red, 0, true);
        RefreshScreen();
        EXPECT_EQ(ScreenPixel(266, 30), kBackground) << "after a full refresh";
        // Brings the caret back so that the second place starts from the same state as the first.
        ASSERT_EQ(display->MoveDeviceImage(UI_DISPLAY::kCursor, 266, 28), 1);
        EXPECT_EQ(ScreenPixel(266, 30), 1) << "and back";
    }
}

TEST_F(MemoryDisplay, EndMapDrawKeepsWindowsOverTheMap)
{
    display->DefineRegion(10, 0, 0, 299, 199);    // the map window
    display->DefineRegion(20, 100, 100, 399, 299);  // a window over it
    const UI_PALETTE over = Colour(4);
    display->DrawRectangle(20, 100, 100, 399, 299, &over, 0, true);

    // From here until EndMapDraw, drawing goes to the map bitmap and not to the back buffer.
    ASSERT_EQ(display->BeginMapDraw({0, 0, 299, 199}), 1);
    EXPECT_TRUE(display->MapDrawing());
    const UI_PALETTE sea = Colour(6);
    // Fills the map under window 20 too. The map bitmap knows nothing of windows; they are kept
    // out only when EndMapDraw copies it through the regions of id 10.
    display->DrawRectangle(kScreenIdAll, 0, 0, 299, 199, &sea, 0, true);
    display->DrawScreenLine(0, 299, 33, 0, 0);  // map colour 33 along row 0
    EXPECT_EQ(BackPixel(50, 50), kBackground);  // still only in the map bitmap
    ASSERT_EQ(display->EndMapDraw(10), 1);
    EXPECT_FALSE(display->MapDrawing());
    EXPECT_EQ(BackPixel(50, 50), 6);
    EXPECT_EQ(BackPixel(0, 0), MapColorTable()[33].colorForeground);  // map colour 33's display slot
    // These two points touch window 20: column 99 is just left of it and row 99 just above it.
    // They show that the map is copied right up to its edges.
    EXPECT_EQ(BackPixel(99, 199), 6);
    EXPECT_EQ(BackPixel(299, 99), 6);
    EXPECT_EQ(BackPixel(150, 150), 4);  // the other window keeps its pixels
    EXPECT_EQ(BackPixel(350, 250), 4);
    EXPECT_EQ(BackPixel(300, 50), kBackground);
    // The map bitmap persists between redraws.
    EXPECT_EQ(library.GetPixel(Map(), 150, 150), 6);
}

TEST_F(MemoryDisplay, AnimationsNeedTheScreenForm)
{
    // The result -1 means that nothing was shown. Here the area lies fully on the screen, so the
    // refusal does not come from its position.
    EXPECT_EQ(display->PlayAnimationInRect(10, 10, 42, 26, "missing.flc"), -1);
    EXPECT_EQ(display->PlayAnimationInRect(630, 470, 700, 500, "missing.flc"), -1);  // area off the target
    EXPECT_EQ(display->ShowAnimationFrame(10, "missing.flc", 10, 0, 10), -1);
    EXPECT_EQ(display->ShowAnimationFrame(-1, "missing.flc", 10, 10, 10), -1);
    EXPECT_EQ(display->ShowAnimationFrame(10, "missing.flc", 10, 10, 10), -1);
}

namespace {
/// Memory form that refuses every mode wider than a limit.
class RefusingAbove : public MemoryGraphics {
public:
    explicit RefusingAbove(int maxWidth) : m_maxWidth(maxWidth) {}
    bool SetMode(int width, int height, bool windowed) override
    {
        // The check comes before the base class is called, so a refused mode changes nothing
        // there. The error text is set because the display writes it to the log ahead of its own
        // message.
        if (width > m_maxWidth) {
            m_error = "Resolution not supported";
            return false;
        }
        return MemoryGraphics::SetMode(width, height, windowed);
    }

private:
    int m_maxWidth;
};
}  // namespace

namespace {
/// Runs f with the program log written into a folder of its own; the log's text.
template <class F>
std::string LogOf(F f)
{
    // Lets go of a log that an earlier test may have opened elsewhere, so that the next message
    // opens one in the new folder.
    Logger::Release("");
    TempFolder folder("modes");
    // The log goes to the current directory, which belongs to the whole process. It is therefore
    // restored before returning, or later tests would run in this folder.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    f();
    // Closes the log before it is read back, so the text is complete.
    Logger::Release("");
    std::filesystem::current_path(previous);
    return folder.Read("Orvanel.log");
}

/// Memory form whose window refuses the switch-away mode and both callbacks.
class RefusingCallbacks : public MemoryGraphics {
public:
    // Each override reports failure without calling the base class, so nothing is registered. The
    // display has to log the three refusals and still install.
    bool SetSwitchMode(int) override { return false; }
    bool SetDisplaySwitchCallback(void (*)()) override { return false; }
    bool SetCloseButtonCallback(void (*)()) override { return false; }
};
}  // namespace

TEST(DisplayModes, StepsDownUntilAModeIsTaken)
{
    const std::string log = LogOf([] {
        // The library is declared before the display and so outlives it, as the display keeps
        // using it. Both are gone before LogOf reads the log.
        RefusingAbove library(800);
        Orvanel_Display display(library, 1024, 768, true);
        EXPECT_EQ(display.installed, 1);
        // 1024 is over the limit of 800 and is refused; the next mode down, 800 x 600, is the
        // first that fits. Columns and lines must follow the mode taken, not the one asked for.
        EXPECT_EQ(display.columns, 800);
        EXPECT_EQ(display.lines, 600);
        EXPECT_EQ(library.Width(library.Screen()), 800);
    });
    EXPECT_NE(log.find("Resolution not supported\nUnable to initialize 1024x768 windowed display mode\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Successfully initialized 800x600 windowed display mode"), std::string::npos);
}

TEST(DisplayModes, RefusedCallbacksAreLoggedAndTheDisplayGoesOn)
{
    const std::string log = LogOf([] {
        RefusingCallbacks library;
        // Asking for full screen makes the display request switch mode 4, the number named in the
        // log line checked below.
        Orvanel_Display display(library, 640, 480, false);
        EXPECT_EQ(display.installed, 1);
    });
    const std::string stars(78, '*');
    EXPECT_NE(log.find(stars + "\n***Unable to install Display Switch Callback.\n"
                       "***Proceeding, but Orvanel3 might not refresh correctly if you Alt-Tab out and back.\n" + stars + "\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Display switch mode 4 refused"), std::string::npos);
    EXPECT_NE(log.find("Unable to install the close button callback"), std::string::npos);
}

TEST(DisplayModesDeathTest, BelowTheSmallestModeIsFatal)
{
    // The threadsafe style runs the test program again for the child process, so the fatal exit
    // happens there and this process goes on to the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A limit of 600 refuses even the 640 wide mode, so no step down is left. The test needs both
    // exit code 100 and the message on the error output.
    EXPECT_EXIT(
        {
            RefusingAbove library(600);
            Orvanel_Display display(library, 1024, 768, false);
        },
        testing::ExitedWithCode(100), "Orvanel 3 failed to initialize a graphics mode.  Please check your configured resolution.");
}

TEST(DisplayModes, OtherSizesAndFullScreenKeepTheirSize)
{
    MemoryGraphics library;
    Orvanel_Display display(library, 1024, 768, false);
    EXPECT_EQ(display.columns, 1024);
    EXPECT_EQ(display.lines, 768);
    // Full screen uses switch mode 4, where the windowed display of the fixture uses 3.
    EXPECT_EQ(library.SwitchMode(), 4);
    EXPECT_EQ(display.Screen().Width(), 1024);
}

namespace {
/// Counts the drawing brackets the map copy opens.
class CountingDisplay : public Orvanel_Display {
public:
    using Orvanel_Display::Orvanel_Display;
    // Records the box and then forwards the call, so drawing still works as usual. Calls made
    // while the base constructor runs do not arrive here, since the override is not yet in force.
    int BeginDraw(int screenId, int left, int top, int right, int bottom) override
    {
        bands.push_back({left, top, right, bottom});
        return Orvanel_Display::BeginDraw(screenId, left, top, right, bottom);
    }
    std::vector<UI_REGION> bands;
};
}  // namespace

TEST(MapDrawing, AHundredRowsAreCopiedInFourOverlappingBands)
{
    MemoryGraphics library;
    CountingDisplay display(library, 640, 480, true);
    display.DefineRegion(10, 20, 50, 219, 149);
    ASSERT_EQ(display.BeginMapDraw({20, 50, 219, 149}), 1);
    // Drops brackets opened before this point, so the list holds only those of the copy in
    // EndMapDraw.
    display.bands.clear();
    ASSERT_EQ(display.EndMapDraw(10), 1);
    ASSERT_EQ(display.bands.size(), 4u);
    // Rows 50 to 149 are copied from the bottom up in steps of 30. Neighbouring bands share their
    // edge row: 119 to 149, 89 to 119, 59 to 89. The last would start at 29 and is cut to the
    // map's top, 50.
    const int tops[] = {119, 89, 59, 50}, bottoms[] = {149, 119, 89, 59};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(display.bands[i].top, tops[i]) << i;
        EXPECT_EQ(display.bands[i].bottom, bottoms[i]) << i;
        EXPECT_EQ(display.bands[i].left, 20);
        EXPECT_EQ(display.bands[i].right, 219);
    }
}

TEST_F(MemoryDisplay, OffScreenRectanglesAndNullPalettesDrawNothing)
{
    RefreshScreen();
    const auto copies = display->Screen().ScreenCopies();
    const UI_PALETTE red = Colour(12);
    display->DrawRectangle(kScreenIdAll, 700, 10, 800, 50, &red, 1, true);
    display->DrawRectangle(kScreenIdAll, -50, -50, -1, -1, &red, 1, true);
    display->DrawRectangle(kScreenIdAll, 10, 10, 50, 50, nullptr, 1, true);
    display->DrawLine(kScreenIdAll, 10, 10, 50, 50, nullptr);
    display->DrawEllipse(kScreenIdAll, 10, 10, 0, 0, 5, 5, nullptr);
    display->DrawPolygon(kScreenIdAll, 0, nullptr, &red);
    display->DrawBitmap(kScreenIdAll, 10, 10, 2, 2, nullptr);
    // If one of the calls above had marked the screen, this refresh would copy and raise the
    // counter. The pixel 10,10 is read as well because several of the refused shapes would have
    // touched it.
    RefreshScreen();
    EXPECT_EQ(display->Screen().ScreenCopies(), copies);
    EXPECT_EQ(BackPixel(10, 10), kBackground);
}

namespace {
/// Memory graphics that cannot make the display's last bitmap (the map's, made after the screen's).
class NoMapBitmapGraphics : public MemoryGraphics {
public:
    GfxBitmap* CreateBitmap(int width, int height) override
    {
        // Counts each request and refuses exactly the one whose number equals refuse. The count
        // starts at 1, so the default of -1 never matches and all bitmaps are made.
        if (++made == refuse) return nullptr;
        return MemoryGraphics::CreateBitmap(width, height);
    }
    int made = 0, refuse = -1;
};
}  // namespace

TEST(MapDrawing, ADisplayWithoutItsMapBitmapDrawsTheRest)
{
    int bitmaps = 0;
    {
        // A first display is built only to count its bitmaps. The map's is the last one made, so
        // the total is also its number, and the test keeps working if the display comes to need
        // more bitmaps.
        NoMapBitmapGraphics counting;
        Orvanel_Display plain(counting, 640, 480, true);
        ASSERT_EQ(plain.installed, 1);
        ASSERT_NE(plain.Screen().GetDisplayBitmap(ProgramScreen::MapBitmap), nullptr);
        bitmaps = counting.made;
    }
    NoMapBitmapGraphics library;
    library.refuse = bitmaps;
    Orvanel_Display display(library, 640, 480, true);
    ASSERT_EQ(display.installed, 1);
    EXPECT_EQ(display.Screen().GetDisplayBitmap(ProgramScreen::MapBitmap), nullptr);
    // Without a map bitmap the call returns 0 and the drawing target stays the back buffer, which
    // is why the rectangle below shows up there.
    EXPECT_EQ(display.BeginMapDraw({0, 0, 99, 99}), 0);
    EXPECT_FALSE(display.MapDrawing());
    const UI_PALETTE red{1, 4, 4, 15, 1, 4, 4};
    display.DrawRectangle(kScreenIdAll, 10, 10, 20, 20, &red, 0, true);
    EXPECT_EQ(library.GetPixel(display.Screen().GetDisplayBitmap(ProgramScreen::BackBuffer), 15, 15), 4);
    // Ending a map drawing that never began still returns 1, so a caller may pair the two calls
    // without checking the first.
    EXPECT_EQ(display.EndMapDraw(kScreenIdAll), 1);
}

namespace {
// Reads the bitmap row by row from the top. Two results can be compared directly only if the
// bitmaps have the same size.
std::vector<int> PixelsOf(MemoryGraphics& library, GfxBitmap* bitmap)
{
    std::vector<int> pixels;
    pixels.reserve(static_cast<std::size_t>(library.Width(bitmap) * library.Height(bitmap)));
    for (int y = 0; y < library.Height(bitmap); ++y)
        for (int x = 0; x < library.Width(bitmap); ++x) pixels.push_back(library.GetPixel(bitmap, x, y));
    return pixels;
}
}  // namespace

// The refresh after an update copies only when something was written since the last copy. Each step
// draws (or not) by one path, many of which mark nothing themselves; after that refresh the screen must
// be pixel-equal to what a whole copy makes of it.
TEST_F(MemoryDisplay, ARefreshThatSkipsTheCopyLeavesTheScreenAsAWholeCopyWould)
{
    ProgramScreen& screen = display->Screen();
    std::vector<std::uint8_t> arrow(8 * 8, 5);
    ASSERT_EQ(display->SetDeviceImage(UI_DISPLAY::kPointer, 100, 100, 8, 8, arrow.data()), 1);
    const UI_PALETTE red = Colour(12);
    // The copies field says whether the refresh after the step is expected to copy the buffer.
    struct Step {
        const char* what;
        std::function<void()> draw;
        bool copies;
    };
    // The order matters, as each step starts from the state the one before it left. Changing the
    // drawing target counts as a reason to copy although no pixel is written, while a pixel in the
    // map bitmap does not as long as that bitmap is not the target.
    const std::vector<Step> steps = {
        {"nothing drawn", [] {}, false},
        {"a rectangle through the display", [&] { display->DrawRectangle(kScreenIdAll, 5, 5, 60, 40, &red, 0, true); }, true},
        {"nothing drawn again", [] {}, false},
        {"a pixel put on the drawing target (marks nothing)", [&] { screen.PutPixel(300, 200, 9); }, true},
        {"the library's fill straight into the back buffer", [&] { library.RectFill(Back(), 400, 10, 420, 30, 7); }, true},
        {"a line into a sub-bitmap of the back buffer",
         [&] {
             // A sub-bitmap shares the pixels of its parent, so the line lands in the back buffer
             // from 200,300 to 263,363. The write goes through another bitmap object and must
             // still be noticed.
             GfxBitmap* part = library.CreateSubBitmap(Back(), 200, 300, 64, 64);
             library.Line(part, 0, 0, 63, 63, 11);
             library.DestroyBitmap(part);
         },
         true},
        {"text and a blit within the target",
         [&] {
             library.Text(Back(), "Alpha", 20, 400, 15);
             // Copies the five letters, 5 x 8 = 40 pixels wide, to 120,420 with the back buffer as
             // both source and target.
             library.Blit(Back(), Back(), 20, 400, 120, 420, 40, 8);
         },
         true},
        {"the pointer moved (the screen alone written)", [&] { display->MoveDeviceImage(UI_DISPLAY::kPointer, 130, 110); }, true},
        {"nothing drawn after the pointer", [] {}, false},
        {"the pointer's image redrawn in place", [&] { library.PutPixel(screen.ImageBitmap(0), 2, 2, 13); }, true},
        {"a pixel written on the screen by another hand", [&] { library.PutPixel(Visible(), 600, 450, 1); }, true},
        {"a pixel of the map bitmap, not the target", [&] { library.PutPixel(Map(), 10, 10, 4); }, false},
        {"the map bitmap made the drawing target", [&] { screen.SetDrawingTarget(Map()); }, true},
        {"the back buffer the target again", [&] { screen.SetDrawingTarget(Back()); }, true},
        {"a new graphics mode", [&] { ASSERT_EQ(screen.SetGraphicsMode(480, true, 640), 1); }, true},
        {"nothing drawn at the end", [] {}, false},
    };
    // Starts from a whole copy, so that the first step, which draws nothing, can expect none.
    MarkScreenDirty();
    RefreshScreen();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const auto copies = screen.ScreenCopies();
        step.draw();
        // Leaves the decision to the refresh, which has to find out whether something was written.
        // MarkScreenDirty would force the copy and hide a missed write.
        MarkScreenMaybeDirty();
        RefreshScreen();
        EXPECT_EQ(screen.ScreenCopies() != copies, step.copies);
        // The pixels are saved before the forced copy below. If the refresh wrongly skipped its
        // copy, the forced one changes the screen and the two lists differ.
        const std::vector<int> refreshed = PixelsOf(library, Visible());
        MarkScreenDirty();
        RefreshScreen();
        EXPECT_TRUE(refreshed == PixelsOf(library, Visible()));
    }
}
