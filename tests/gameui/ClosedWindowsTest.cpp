// A window closed leaves the screen as it stood before the window opened: each window a player closes
// with Esc over the sample's game screen (the about window, the file requester, a staff alert, the
// platform display, the scenario description, the legend) leaves no piece of itself behind; and the
// status bar and board stay in front of a map pressed on. A screen with pieces goes to screens/closed/.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Map/Legend_Window.h"
#include "gameui/FileRequester.h"
#include "gameui/GameErrors.h"
#include "gameui/InfoWindows.h"
#include "gameui/PlatformDisplay.h"
#include "gameui/ProgramPalettes.h"
#include "gameui/ScenarioTextWindow.h"
#include "gameui/StaffWindow.h"
#include "gameui/StatusWindow.h"
#include "gameui/UnitStatusWindow.h"
#include "Map/Map_Window.h"
#include "gameui/UserEventQueue.h"
#include "support/LabelCheckWorld.h"
#include "uikit/UIEventManager.h"

namespace {
class ClosedWindows : public LabelCheckWorld {
protected:
    /// The back buffer's palette entries, row by row.
    std::vector<int> Screen()
    {
        GfxBitmap* back = InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
        std::vector<int> pixels;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) pixels.push_back(memory.GetPixel(back, x, y));
        return pixels;
    }
    /// Esc as the keyboard gives it, to the window that has the keys.
    static void PressEsc()
    {
        UI_EVENT esc(UIEventCode::Keyboard, 0x011B);
        esc.key = {0, 0x1B};
        Kit().eventManager->Put(esc, kQueueTail);
        Settle();
    }
    /// A pixel the closed window left: a window's colour (the kit's sixteen) where a whole redraw shows
    /// another. (The map may draw a coast a pixel aside when only a part of it is drawn again: map
    /// colours against map colours are not pieces.)
    static bool Piece(int left, int redrawn) { return left != redrawn && (left < kFirstMapSlot || redrawn < kFirstMapSlot); }
    static int Windows()
    {
        int n = 0;
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o)) ++n;
        return n;
    }
};
}  // namespace

TEST_F(ClosedWindows, EscLeavesTheScreenAsItStoodBeforeTheWindowOpened)
{
    StartSampleAsBlue();
    if (HasFatalFailure()) return;
    Settle();
    struct Case {
        const char* what;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"about", [] { OpenAboutWindow(); }},
        {"file requester", [this] { OpenFileRequester(0, "*.SCN", folder.Dir(), [](const std::string&) {}); }},
        {"staff alert", [] { ShowStaffWindow("Staff: Red submarine reported near the carrier group."); }},
        {"platform display", [] { OpenPlatformDisplay(std::nullopt, sample::kCarrier); }},
        {"scenario description", [] { OpenScenarioText(2); }},
        {"legend", [] { OpenLegendWindow(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string(c.what);
        const std::vector<int> before = Screen();
        const int open = Windows();
        c.open();
        Settle();
        ASSERT_GT(Windows(), open) << "it opened";
        EXPECT_NE(Screen(), before) << "it shows";
        PressEsc();
        ASSERT_EQ(Windows(), open) << "Esc closed it";
        const std::vector<int> after = Screen();
        // What the windows left show when each draws itself whole again, in front to back order.
        UI_EVENT redisplay(UIEventCode::Redisplay);
        InterfaceWindowManager()->HandleEvent(redisplay);
        const std::vector<int> whole = Screen();
        int changed = 0, left = 640, top = 480, right = -1, bottom = -1;
        std::string some;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (Piece(after[static_cast<std::size_t>(y * 640 + x)], whole[static_cast<std::size_t>(y * 640 + x)])) {
                    if (changed < 12)
                        some += " (" + std::to_string(x) + "," + std::to_string(y) + ") " + std::to_string(whole[static_cast<std::size_t>(y * 640 + x)]) +
                                ">" + std::to_string(after[static_cast<std::size_t>(y * 640 + x)]);
                    ++changed;
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
                }
        EXPECT_EQ(changed, 0) << "pixels left changed in (" << left << "," << top << ")-(" << right << "," << bottom << "):" << some;
        if (changed) SaveScreen("closed/" + name);
    }
}

// The status bar and the status board float over the maps: a press on the map's title and a click on
// open sea, with the map's redraws that follow, leave both in front of the map and drawn whole, whether
// the map stood right behind them or the menu bar had been pressed in front of them all (as a pull-down
// opened from it leaves it).
TEST_F(ClosedWindows, TheStatusBarAndBoardStayInFrontOfTheMapAPressBringsForward)
{
    StartSampleAsBlue();
    if (HasFatalFailure()) return;
    Status_Window* bar = OpenStatusWindow();
    Unit_Status_Window* board = OpenUnitStatusWindow();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(board, nullptr);
    auto* map = dynamic_cast<Map_Window*>(FindWindowById(InterfaceWindowManager(), Map_Window::kMainMapId));
    ASSERT_NE(map, nullptr);
    Settle();
    auto press = [](int x, int y) {
        for (int raw : {0x1100, 0x1000}) {
            UI_EVENT e(UIEventCode::Mouse, raw);
            e.position = {x, y};
            Kit().eventManager->Put(e, kQueueTail);
        }
        Settle();
    };
    auto place = [](const UI_WINDOW_OBJECT* w) {
        int n = 0;
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o && o != w; o = UIW_WINDOW::Next(o)) ++n;
        return n;
    };
    const std::pair<const char*, bool> cases[] = {{"the map pressed", false}, {"the menu bar pressed, then the map", true}};
    for (const auto& [what, barFirst] : cases) {
        SCOPED_TRACE(what);
        const std::vector<int> before = Screen();
        // The bar's empty right end: it comes to the front, no pull-down opens.
        if (barFirst) press(630, 4);
        press(map->screenRegion.left + 100, map->screenRegion.top + 8);
        press(map->screenRegion.left + 150, map->screenRegion.top + 120);
        map->MapUpdate_Window(map->screenRegion, true);
        Settle();
        const std::vector<int> after = Screen();
        SaveScreen(std::string("closed/floating-after-map-press") + (barFirst ? "-bar-first" : ""));
        UI_EVENT redisplay(UIEventCode::Redisplay);
        InterfaceWindowManager()->HandleEvent(redisplay);
        const std::vector<int> whole = Screen();
        for (const UIW_WINDOW* w : {static_cast<UIW_WINDOW*>(bar), static_cast<UIW_WINDOW*>(board)}) {
            const char* name = w == bar ? "status bar" : "status board";
            EXPECT_LT(place(w), place(map)) << name << " in front of the map";
            // Inside the frame, whose colour says whether the window has the focus (a redraw of every
            // window gives it to the front one).
            const UI_REGION r{w->screenRegion.left + 4, w->screenRegion.top + 4, w->screenRegion.right - 4, w->screenRegion.bottom - 4};
            int covered = 0, titleChanged = 0;
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y * 640 + x);
                    covered += Piece(after[at], whole[at]);
                    // Its title row reads as it did before the presses.
                    if (y < r.top + 14) titleChanged += Piece(after[at], before[at]);
                }
            EXPECT_EQ(covered, 0) << name << ": pixels the map drew over";
            EXPECT_EQ(titleChanged, 0) << name << ": its title covered";
        }
    }
}
