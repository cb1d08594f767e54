// The window kit on a real X window, driven through the real keyboard and mouse with xdotool: two
// framed windows come forward on a click and on Ctrl+Tab, one moves by cells with Alt+F7 and the arrows,
// and Alt+F4 twice ends the main loop. The window is read back at known points.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "ScreenEnvironment.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramPalettes.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/UIWindowManager.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kBackground = 3, kRed = 40, kSky = 41;
constexpr std::pair<int, Rgb> kColours[] = {{kBackground, {0, 0, 96}}, {kRed, {255, 0, 0}}, {kSky, {0, 128, 255}}};

/// A framed window whose client area is one colour.
class ColouredWindow : public UIW_WINDOW {
public:
    ColouredWindow(int left, int top, int width, int height, int colour) : UIW_WINDOW(left, top, width, height, WOF_BORDER)
    {
        statusFlags |= WOS_GRAPHICS;
        m_map[0] = {1007, 0, UI_PALETTE{1, colour, colour, 15, 1, colour, colour}};
        m_map[1] = {2100, 0, UI_PALETTE{1, kBackground, kBackground, 15, 1, kBackground, kBackground}};
        m_map[2] = {-1, 0, UI_PALETTE{}};
        paletteTable = m_map;
    }

private:
    UI_PALETTE_MAP m_map[3];
};

class WindowScreen : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ScreenEnvironment::library);
        UseProgramColours(kBackground, kColours);
        const InterfaceStart start = CreateDisplayAndDevices(*ScreenEnvironment::library, input, InterfaceSettings{});
        ASSERT_TRUE(start.mousePresent);
        ASSERT_TRUE(start.displayReady);
        // The kit's own windows alone: the game's frame (menu bar, message log) is taken off.
        UI_WINDOW_MANAGER* manager = InterfaceWindowManager();
        while (UIW_WINDOW* w = manager->Front()) {
            manager->RemoveWindow(w);
            delete w;
        }
        ASSERT_TRUE(reader.Connected());
        window = reader.FindWindow(kProgramWindowTitle, 640, 480, kScreenPatience);
        ASSERT_NE(window, 0u);
        id = std::to_string(window);
    }
    void TearDown() override { DestroyInterface(); }

    /// Runs the main loop until done() holds or the loop ends; false on timeout.
    bool Pump(const std::function<bool()>& done) { return PumpMainLoop(done, &loopEnded); }
    bool Drive(const std::vector<std::vector<std::string>>& commands, const std::function<bool()>& done)
    {
        return DriveWithXdotool(id, commands, done, &loopEnded);
    }
    bool Shows(int x, int y, int entry)
    {
        Rgb want{};
        for (const auto& [e, rgb] : kColours)
            if (e == entry) want = ShownColour(rgb);
        Rgb seen{};
        const bool ok = reader.WaitForColour(window, x, y, want, seen, std::chrono::milliseconds(50));
        return ok;
    }
    bool EventuallyShows(int x, int y, int entry)
    {
        return Pump([&] { return Shows(x, y, entry); });
    }

    AllegroInputSource input;
    XWindowReader reader;
    unsigned long window = 0;
    std::string id;
    bool loopEnded = false;
};
}  // namespace

TEST_F(WindowScreen, WindowsComeForwardMoveAndClose)
{
    UI_WINDOW_MANAGER* manager = InterfaceWindowManager();
    auto* back = new ColouredWindow(20, 20, 300, 200, kRed);
    auto* front = new ColouredWindow(200, 150, 300, 200, kSky);
    manager->AddWindow(back);
    manager->AddWindow(front);
    EXPECT_TRUE(EventuallyShows(250, 180, kSky)) << "the front window covers the overlap";
    EXPECT_TRUE(EventuallyShows(60, 60, kRed));
    EXPECT_TRUE(EventuallyShows(600, 300, kBackground));

    // A click on the back window's uncovered part brings it forward. The pointer enters the window
    // first: the library takes no position from the move that brings it in.
    EXPECT_TRUE(Drive({{"mousemove", "--window", id, "50", "90"}, {"mousemove", "--window", id, "60", "100"}, {"mousedown", "1"}, {"mouseup", "1"}, {"mousemove", "--window", id, "5", "470"}},
                      [&] { return manager->First() == back; }));
    EXPECT_TRUE(EventuallyShows(250, 180, kRed));

    // Ctrl+Tab brings the backmost window forward again. Modifiers are read when the key is, so they
    // are held around it.
    EXPECT_TRUE(Drive({{"keydown", "ctrl"}, {"key", "Tab"}, {"keyup", "ctrl"}}, [&] { return manager->First() == front; }));
    EXPECT_TRUE(EventuallyShows(250, 180, kSky));

    // Alt+F7 starts a move; two cells right, one down, Enter commits it.
    const int cellWidth = InterfaceDisplay()->cellWidth, cellHeight = InterfaceDisplay()->cellHeight;
    EXPECT_TRUE(Drive({{"keydown", "alt"}, {"key", "F7"}, {"keyup", "alt"}, {"key", "Right"}, {"key", "Right"}, {"key", "Down"}, {"key", "Return"}},
                      [&] { return front->screenRegion.left != 200; }));
    EXPECT_EQ(front->screenRegion.left, 200 + 2 * cellWidth);
    EXPECT_EQ(front->screenRegion.top, 150 + cellHeight);
    EXPECT_TRUE(EventuallyShows(499 + 2 * cellWidth - 3, 200, kSky)) << "the moved window's right part";
    EXPECT_TRUE(EventuallyShows(205, 155, kRed)) << "what it uncovered";

    // Alt+F4 twice closes both windows (the loop itself ends only on the exit event).
    EXPECT_TRUE(Drive({{"keydown", "alt"}, {"key", "F4"}, {"key", "F4"}, {"keyup", "alt"}},
                      [&] { return manager->First() == nullptr; }));
}

// A click as quick as xdotool makes it (press and release in one go, well inside one of the kit's mouse
// polls) still brings a window forward, every time.
TEST_F(WindowScreen, QuickClicksAreNotLost)
{
    UI_WINDOW_MANAGER* manager = InterfaceWindowManager();
    auto* left = new ColouredWindow(20, 20, 300, 200, kRed);
    auto* right = new ColouredWindow(300, 150, 300, 200, kSky);
    manager->AddWindow(left);
    manager->AddWindow(right);
    for (int i = 0; i < 6; ++i) {
        UIW_WINDOW* back = i % 2 == 0 ? left : right;
        const int x = i % 2 == 0 ? 60 : 550, y = i % 2 == 0 ? 60 : 300;
        const std::string sx = std::to_string(x);
        // The pointer enters the window first: the library takes no position from the move that brings it in.
        EXPECT_TRUE(Drive({{"mousemove", "--window", id, sx, std::to_string(y)},
                           {"mousemove", "--window", id, sx, std::to_string(y + 1)},
                           {"click", "1"}},
                          [&] { return manager->First() == back; }))
            << "click " << i;
    }
}
