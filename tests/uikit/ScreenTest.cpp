// The display on a real X window: a private Xvfb server, the screen form of the graphics library, and the
// window read back through Xlib. Colours are compared with the palette, never glyph shapes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "ScreenEnvironment.h"
#include "gameui/ApplicationClose.h"
#include "gameui/ProgramPalettes.h"
#include "support/AnimationTestData.h"
#include "support/TempFolder.h"
#include "uikit/OrvanelDisplay.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = kScreenPatience;
const char* const kTitle = kProgramWindowTitle;

// Palette entries the tests draw with (0..255 values, as the program's palette holds them).
constexpr int kBackground = 3, kRed = 40, kSky = 41, kText = 42;
// A test that draws with another entry must add it here, because PaletteColour takes the wanted
// colours from this table alone.
constexpr std::pair<int, Rgb> kPalette[] = {{kBackground, {0, 0, 96}}, {kRed, {255, 0, 0}}, {kSky, {0, 128, 255}}, {kText, {255, 255, 0}}};

Rgb Shown(Rgb c)
{
    return ShownColour(c);
}
// A linear search through kPalette. An entry that isn't in the table comes back as black, so a
// missing row shows up as a colour mismatch and not as an error.
Rgb PaletteColour(int entry)
{
    for (const auto& [e, rgb] : kPalette)
        if (e == entry) return rgb;
    return {0, 0, 0};
}

// The parameter is the window's width and height in pixels. Every test below that uses this
// fixture opens a fresh display of that size and finds its window again through a separate X
// connection.
class ScreenDisplay : public testing::TestWithParam<std::pair<int, int>> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so the bodies can
        // use display and window without checking them. TearDown still runs then, and resetting an
        // empty pointer does nothing.
        ASSERT_TRUE(ScreenEnvironment::library);
        // The colours are set before the display opens, since the first test expects kBackground
        // in the window before it has drawn anything.
        UseProgramColours(kBackground, kPalette);
        const auto [width, height] = GetParam();
        display = std::make_unique<Orvanel_Display>(*ScreenEnvironment::library, width, height, true);
        ASSERT_EQ(display->installed, 1);
        ASSERT_TRUE(reader.Connected());
        // The search needs the title and the size to match and gives up after kPatience; 0 stands
        // for no window.
        window = reader.FindWindow(kTitle, width, height, kPatience);
        ASSERT_NE(window, 0u) << "no window titled " << kTitle;
    }
    void TearDown() override { display.reset(); }

    // Polls one window pixel until it has the wanted colour or kPatience runs out, because drawing
    // reaches the X window with a delay. The failure isn't fatal, so the remaining points of a
    // test are still checked, and the last colour seen goes into the message.
    void ExpectShows(int x, int y, int entry)
    {
        Rgb seen{};
        const Rgb want = Shown(PaletteColour(entry));
        EXPECT_TRUE(reader.WaitForColour(window, x, y, want, seen, kPatience))
            << "at " << x << "," << y << " want " << want.r << "," << want.g << "," << want.b << " saw " << seen.r << ","
            << seen.g << "," << seen.b;
    }

    std::unique_ptr<Orvanel_Display> display;
    XWindowReader reader;
    unsigned long window = 0;
};
}  // namespace

TEST_P(ScreenDisplay, FilledRegionsAndTextShowTheirPaletteColours)
{
    const int w = display->columns, h = display->lines;
    ExpectShows(0, 0, kBackground);
    ExpectShows(w - 1, h - 1, kBackground);

    // At 640 x 480, region 10 covers (0,0) to (319,239) and region 20 covers (160,120) to
    // (639,479). They overlap from (160,120) to (319,239), where region 20, defined later, must
    // win.
    display->DefineRegion(10, 0, 0, w / 2 - 1, h / 2 - 1);
    display->DefineRegion(20, w / 4, h / 4, w - 1, h - 1);
    const UI_PALETTE red{1, kRed, kRed, 15, 1, kRed, kRed};
    const UI_PALETTE sky{1, kSky, kSky, 15, 1, kSky, kSky};
    // Both fills ask for the whole screen, so it is the region number that has to cut each of them
    // to its own area.
    display->DrawRectangle(10, 0, 0, w - 1, h - 1, &red, 0, true);
    display->DrawRectangle(20, 0, 0, w - 1, h - 1, &sky, 0, true);
    // A text on a filled box: the box in its background colour, an underline in the text colour.
    const UI_PALETTE text{1, kText, kRed, 15, 1, kText, kRed};
    display->DrawText(10, 8, 8, "&File", &text, -1, true);
    RefreshScreen();

    ExpectShows(0, 0, kRed);
    // At 640 x 480 this is (159,239), the last column before region 20 starts, so it must still be
    // red. The next check, at (160,120), is the first pixel of the overlap and must be sky.
    ExpectShows(w / 4 - 1, h / 2 - 1, kRed);
    ExpectShows(w / 4, h / 4, kSky);
    ExpectShows(w - 1, h - 1, kSky);
    // The F fills the cell from x = 8 to 15, and the ampersand takes up no cell. The underline is
    // tested at both ends of that cell, on row 21.
    ExpectShows(8, 8 + 13, kText);  // the hot key's underline
    ExpectShows(15, 8 + 13, kText);
    ExpectShows(16, 8 + 12, kRed);  // "ile" has no pixel on the cell's bottom row
}

// The reader's whole-window pixels are what Xlib's own pixel call reads, point by point; a box reads the
// words the whole window shows in it, at the same places.
TEST_P(ScreenDisplay, TheReaderReadsABoxAsTheWholeWindowShowsIt)
{
    const int w = display->columns, h = display->lines;
    display->DefineRegion(10, 0, 0, w - 1, h - 1);
    const UI_PALETTE red{1, kRed, kRed, 15, 1, kRed, kRed};
    display->DrawRectangle(10, w / 3, h / 3, w - 1, h - 1, &red, 0, true);
    const UI_PALETTE text{1, kText, kRed, 15, 1, kText, kRed};
    const UI_PALETTE sky{1, kSky, kBackground, 15, 1, kSky, kBackground};
    display->DrawText(10, 40, 24, "Fuel Storage Edit", &sky, -1, true);
    display->DrawText(10, w / 3 + 16, h / 3 + 40, "Capacity 900", &text, -1, true);
    RefreshScreen();
    // Capture takes a single picture and does no waiting, so this wait makes sure the drawing has
    // arrived before the window is read.
    ExpectShows(w / 3 + 1, h / 3 + 1, kRed);

    int width = 0, height = 0;
    std::vector<Rgb> all;
    ASSERT_TRUE(reader.Capture(window, width, height, all));
    ASSERT_EQ(width, w);
    ASSERT_EQ(height, h);
    // A sample of the points, as one call per pixel would be slow. The start column shifts from
    // row to row: 0 at y = 0, 3 at y = 7 (91 % 11), 6 at y = 14, so the samples don't line up in
    // columns.
    for (int y = 0; y < h; y += 7)
        for (int x = (y * 13) % 11; x < w; x += 11) {
            Rgb one{};
            ASSERT_TRUE(reader.Pixel(window, x, y, one));
            const Rgb& got = all[static_cast<std::size_t>(y) * w + x];
            ASSERT_TRUE(got.r == one.r && got.g == one.g && got.b == one.b) << x << "," << y;
        }

    const std::vector<TextLine> whole = reader.ReadText(window, 0, 0, w, h);
    // Both texts must be found in the whole window first; otherwise the comparison of the boxes
    // below would have nothing to compare.
    ASSERT_NE(JoinedText(whole).find("Capacity 900"), std::string::npos) << JoinedText(whole);
    ASSERT_NE(JoinedText(whole).find("Fuel Storage Edit"), std::string::npos) << JoinedText(whole);
    // A box round the lower text, and one that runs past the window's corner (cut to the window).
    for (const auto& [left, top, bw, bh] : {std::tuple{w / 3, h / 3, w, h}, std::tuple{w / 3 + 8, h / 3 + 30, 160, 40}}) {
        std::string inBox;
        // Builds the expected answer from the whole-window lines that lie entirely in the box,
        // counting 8 pixels a character and 16 a line. At 640 x 480 "Capacity 900" covers x 229 to
        // 324 and y 200 to 215, inside the small box of 221 to 380 and 190 to 229.
        for (const TextLine& l : whole)
            if (l.x >= left && l.y >= top && l.x + 8 * static_cast<int>(l.text.size()) <= left + bw && l.y + 16 <= top + bh)
                inBox += std::to_string(l.x) + "," + std::to_string(l.y) + " " + l.text + "\n";
        std::string read;
        for (const TextLine& l : reader.ReadText(window, left, top, bw, bh))
            read += std::to_string(l.x) + "," + std::to_string(l.y) + " " + l.text + "\n";
        EXPECT_EQ(read, inBox);
        // Guards against two empty strings passing as equal.
        EXPECT_NE(read.find("Capacity 900"), std::string::npos) << read;
    }
}

TEST_P(ScreenDisplay, TheCloseButtonSetsThePendingClose)
{
    // The pending close is kept outside the fixture, so one left by an earlier test is taken away
    // first.
    TakePendingApplicationClose();
    reader.SendDeleteWindow(window);
    const auto deadline = Clock::now() + kPatience;
    while (!ApplicationClosePending() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Taking the close also reports whether there was one, so a wait that timed out fails here.
    EXPECT_TRUE(TakePendingApplicationClose());
}

TEST_P(ScreenDisplay, AKeyStopsAnAnimation)
{
    TempFolder folder("anim");
    animdata::Animation a;
    a.frames = 1000;
    a.speed_ms = 40;  // 40 seconds when nothing stops it
    const std::string file = folder.Write("intro.flc", animdata::MakeAnimation(a));

    // Written by the test's thread and read by the presser, hence atomic.
    std::atomic<bool> done{false};
    const std::string id = std::to_string(window);
    // The thread uses done and id by reference, so it must be joined before they go out of scope.
    // Put no ASSERT between here and the join: its early return would destroy a joinable thread
    // and end the process.
    std::thread presser([&] {
        // Keeps pressing until the playback has ended (the first press may come before it starts).
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!done && Clock::now() < deadline) {
            RunCommand({"xdotool", "mousemove", "--window", id, "5", "5"});
            RunCommand({"xdotool", "key", "--window", id, "space"});
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const auto start = Clock::now();
    const int result = display->PlayAnimationInRect(10, 10, 10 + a.width, 10 + a.height, file);
    done = true;
    presser.join();
    EXPECT_EQ(result, -1);
    // The limit lies below the 40 seconds of a full playback, so running to the end can't pass.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(35));
}

TEST_P(ScreenDisplay, AnimationFilesPlayOrAreRefused)
{
    TempFolder folder("anim");
    animdata::Animation a;
    a.frames = 3;
    const std::string bytes = animdata::MakeAnimation(a);
    const std::string file = folder.Write("intro.flc", bytes);
    // These checks read palette numbers from the back buffer, not colours from the window, so they
    // need no waiting.
    GfxBitmap* back = display->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
    GraphicsLibrary& lib = *ScreenEnvironment::library;

    EXPECT_EQ(display->PlayAnimationInRect(10, 10, 10 + a.width, 10 + a.height, file), 0);
    // Frames count from 0, so the third has firstColour + 2. The pixel is one to the right of the
    // corner because column 0 holds 1, as the check at x = 100 below shows.
    EXPECT_EQ(lib.GetPixel(back, 11, 10), a.firstColour + 2);  // the last frame stays

    // The file was written as intro.flc, so the name must be found whatever its case. The frame is
    // put at x = 100, y = 50 and is 8 wide and 4 high: (107,53) is its last pixel and (108,50) is
    // already outside.
    ASSERT_EQ(display->ShowAnimationFrame(100, folder.Dir() + "INTRO.FLC", 50, 8, 4), 0);
    EXPECT_EQ(lib.GetPixel(back, 100, 50), 1);
    EXPECT_EQ(lib.GetPixel(back, 101, 50), a.firstColour);
    EXPECT_EQ(lib.GetPixel(back, 107, 53), a.firstColour);
    EXPECT_EQ(lib.GetPixel(back, 108, 50), kBackground);

    // In turn: cut after 100 bytes, five bytes short of the end, and 400 bytes that are no
    // animation at all.
    const std::string damaged[] = {bytes.substr(0, 100), bytes.substr(0, bytes.size() - 5), std::string(400, 'x')};
    int k = 0;
    for (const std::string& d : damaged) {
        SCOPED_TRACE(k);
        const std::string bad = folder.Write("bad" + std::to_string(k++) + ".flc", d);
        EXPECT_EQ(display->PlayAnimationInRect(200, 10, 200 + a.width, 10 + a.height, bad), -1);
        EXPECT_EQ(display->ShowAnimationFrame(200, bad, 100, 8, 4), -1);
        // A refused file must leave the picture untouched, even the one that lacks just its last
        // five bytes.
        EXPECT_EQ(lib.GetPixel(back, 201, 10), kBackground);
        EXPECT_EQ(lib.GetPixel(back, 201, 100), kBackground);
    }
    EXPECT_EQ(display->PlayAnimationInRect(10, 10, 42, 26, folder.File("missing.flc")), -1);
}

// The names become part of the test names, where the framework accepts letters, digits and
// underscores, so the sizes are joined with an x, as in 640x480.
INSTANTIATE_TEST_SUITE_P(Windowed, ScreenDisplay, testing::Values(std::pair{640, 480}, std::pair{1024, 768}),
                         [](const auto& info) { return std::to_string(info.param.first) + "x" + std::to_string(info.param.second); });

TEST(ScreenModes, FullScreenOpensToo)
{
    ASSERT_TRUE(ScreenEnvironment::library);
    Orvanel_Display display(*ScreenEnvironment::library, 800, 600, false);
    EXPECT_EQ(display.installed, 1);
    EXPECT_EQ(display.columns, 800);
    EXPECT_EQ(display.lines, 600);
}
