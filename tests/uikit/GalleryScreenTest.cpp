// A gallery window holding the kit's widgets on a real X window, driven with xdotool: a dragged thumb
// scrolls a bar, typed keys reach a field, a press on a menu bar item or Alt+F opens its menu, and Down
// and Enter choose an item.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "ScreenEnvironment.h"
#include "gameui/InterfaceSetup.h"
#include "uikit/InputSource.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/UIButton.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIMenu.h"
#include "uikit/UIString.h"
#include "uikit/UIText.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
using Clock = std::chrono::steady_clock;
std::atomic<int> g_chosen{0};
std::atomic<UI_WINDOW_OBJECT*> g_lastChosen{nullptr};
int Chosen(UI_WINDOW_OBJECT* item, UI_EVENT&, int code)
{
    if (code == 1002) {
        g_lastChosen = item;
        ++g_chosen;
    }
    return code;
}
// Entries the kit's default palettes use: faces of buttons, tool bars and frames, and the paper of
// windows and fields; each gets its own colour so a widget drawn with the wrong one shows.
constexpr int kBackground = 3, kFace = 7, kPaper = 15;
constexpr std::pair<int, Rgb> kColours[] = {{kBackground, {0, 0, 96}}, {kFace, {0, 160, 0}}, {kPaper, {255, 255, 192}}};
Rgb ColourOf(int entry)
{
    for (const auto& [e, rgb] : kColours)
        if (e == entry) return rgb;
    return {0, 0, 0};
}


class Gallery : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ScreenEnvironment::library);
        UseProgramColours(kBackground, kColours);
        const InterfaceStart start = CreateDisplayAndDevices(*ScreenEnvironment::library, input, InterfaceSettings{});
        ASSERT_TRUE(start.displayReady);
        ASSERT_TRUE(reader.Connected());
        window = reader.FindWindow(kProgramWindowTitle, 640, 480, kScreenPatience);
        ASSERT_NE(window, 0u);
        id = std::to_string(window);
    }
    void TearDown() override { DestroyInterface(); }

    bool Pump(const std::function<bool()>& done) { return PumpMainLoop(done); }
    bool Drive(const std::vector<std::vector<std::string>>& commands, const std::function<bool()>& done)
    {
        return DriveWithXdotool(id, commands, done);
    }
    /// Turns the main loop until (x, y) shows the palette entry's colour (each channel within 4).
    void ExpectShows(int x, int y, int entry, const char* what)
    {
        const Rgb want = ShownColour(ColourOf(entry));
        Rgb seen{-1, -1, -1};
        auto near = [](int a, int b) { return a - b <= 4 && b - a <= 4; };
        const bool shown = Pump([&] {
            return reader.Pixel(window, x, y, seen) && near(seen.r, want.r) && near(seen.g, want.g) && near(seen.b, want.b);
        });
        EXPECT_TRUE(shown) << what << " at " << x << "," << y << " want " << want.r << "," << want.g << "," << want.b << " saw " << seen.r
                           << "," << seen.g << "," << seen.b;
    }
    static std::vector<std::string> Move(const std::string& window, int x, int y)
    {
        return {"mousemove", "--window", window, std::to_string(x), std::to_string(y)};
    }

    AllegroInputSource input;
    XWindowReader reader;
    unsigned long window = 0;
    std::string id;
};
}  // namespace

TEST_F(Gallery, EachWidgetWorksByMouseAndKeyboard)
{
    UI_WINDOW_MANAGER* manager = InterfaceWindowManager();
    auto* w = new UIW_WINDOW(10, 10, 600, 440, WOF_BORDER);
    w->statusFlags |= WOS_GRAPHICS;
    auto* bar = new UIW_PULL_DOWN_MENU;
    auto* file = new UIW_PULL_DOWN_ITEM("&File");
    file->menu.AddObject(new UIW_POP_UP_ITEM("&Open", 0, BTF_NO_TOGGLE, &Chosen));
    auto* quit = new UIW_POP_UP_ITEM("&Quit", 0, BTF_NO_TOGGLE, &Chosen);
    file->menu.AddObject(quit);
    bar->AddObject(file);
    w->AddObject(bar);
    auto* field = new UIW_STRING(2, 2, 20, "", 30);
    auto* button = new UIW_BUTTON(2, 4, 10, "&Press");
    auto* text = new UIW_TEXT(2, 6, 30, 4, "A multi-line text\r\nin the gallery", 200, WOF_BORDER);
    auto* combo = new UIW_COMBO_BOX(40, 2, 20, 6);
    for (const char* row : {"First", "Second"}) combo->Add(new UIW_BUTTON(0, 0, 10, row, BTF_NO_TOGGLE | BTF_NO_3D, 0));
    auto* scroll = new UIW_SCROLL_BAR(450, 100, 16, 250, SBF_VERTICAL, WOF_BORDER);
    scroll->statusFlags |= WOS_GRAPHICS;
    for (UI_WINDOW_OBJECT* o : {static_cast<UI_WINDOW_OBJECT*>(field), static_cast<UI_WINDOW_OBJECT*>(button),
                                static_cast<UI_WINDOW_OBJECT*>(text), static_cast<UI_WINDOW_OBJECT*>(combo),
                                static_cast<UI_WINDOW_OBJECT*>(scroll)})
        w->AddObject(o);
    manager->AddWindow(w);
    UI_EVENT info = ScrollInformation(true, 0, 0, 100, 10, 1);
    scroll->HandleEvent(info);
    ASSERT_TRUE(Pump([&] { return w->screenId != 0; }));

    // The bar's thumb dragged to the bottom scrolls it to its maximum.
    const int tx = (scroll->thumb->screenRegion.left + scroll->thumb->screenRegion.right) / 2;
    const int ty = (scroll->thumb->screenRegion.top + scroll->thumb->screenRegion.bottom) / 2;
    EXPECT_TRUE(Drive({Move(id, tx, ty - 3), Move(id, tx, ty), {"mousedown", "1"}, Move(id, tx, ty + 100), Move(id, tx, scroll->screenRegion.bottom - 2),
                       {"mouseup", "1"}},
                      [&] { return scroll->current == 100; }))
        << scroll->current;

    // A click into the field, then typing.
    const int fx = field->screenRegion.left + 10, fy = (field->screenRegion.top + field->screenRegion.bottom) / 2;
    EXPECT_TRUE(Drive({Move(id, fx - 5, fy), Move(id, fx, fy), {"mousedown", "1"}, {"mouseup", "1"}, {"type", "abc"}},
                      [&] { return std::string(field->Text()).find("abc") != std::string::npos; }))
        << field->Text();

    // A press on File opens its menu under it.
    const int mx = (file->screenRegion.left + file->screenRegion.right) / 2, my = (file->screenRegion.top + file->screenRegion.bottom) / 2;
    EXPECT_TRUE(Drive({Move(id, mx - 3, my), Move(id, mx, my), {"mousedown", "1"}, {"mouseup", "1"}}, [&] { return file->menu.Shown(); }));
    EXPECT_EQ(file->menu.screenRegion.top, file->screenRegion.bottom + 1);
    // A menu opens with its first item current: Down and Enter choose the second, its callback runs
    // and the menu closes.
    EXPECT_EQ(file->menu.Current(), file->menu.First());
    EXPECT_TRUE(Drive({{"key", "Down"}, {"key", "Return"}}, [&] { return g_chosen == 1 && !file->menu.Shown(); }));
    EXPECT_EQ(g_lastChosen.load(), quit);

    // Alt+F opens the menu from the keyboard; Down and Enter choose again.
    EXPECT_TRUE(Drive({{"keydown", "alt"}, {"key", "f"}, {"keyup", "alt"}, {"key", "Down"}, {"key", "Return"}},
                      [&] { return g_chosen == 2 && !file->menu.Shown(); }));
    EXPECT_EQ(g_lastChosen.load(), quit);
}

TEST_F(Gallery, WidgetsShowTheirPaletteColoursAtKnownPoints)
{
    UI_WINDOW_MANAGER* manager = InterfaceWindowManager();
    auto* w = new UIW_WINDOW(10, 10, 400, 300, WOF_BORDER);
    w->statusFlags |= WOS_GRAPHICS;
    auto* tools = new UIW_TOOL_BAR;
    tools->AddObject(new UIW_BUTTON(1, 0, 6, "Go", BTF_NO_TOGGLE));
    w->AddObject(tools);
    auto* button = new UIW_BUTTON(2, 4, 10, "&Press");
    w->AddObject(button);
    manager->AddWindow(w);
    ASSERT_TRUE(Pump([&] { return w->screenId != 0; }));

    const UI_REGION& r = w->screenRegion;
    ExpectShows(r.left, (r.top + r.bottom) / 2, kFace, "window frame");
    ExpectShows(r.right - 5, r.bottom - 5, kPaper, "window client");
    const UI_REGION& t = tools->screenRegion;
    ExpectShows(t.right - 5, (t.top + t.bottom) / 2, kFace, "tool bar");
    ExpectShows(t.right - 5, t.bottom + 2, kPaper, "client under the tool bar");
    const UI_REGION& b = button->screenRegion;
    ExpectShows(b.left + 5, (b.top + b.bottom) / 2, kFace, "button face");
    EXPECT_TRUE(reader.SaveScreenshot(window, "widget-gallery"));
}
