// Order dialogs on a real X window, opened in-process where no menu reaches them yet and answered with
// xdotool: a group's new name typed and confirmed with Enter; a ship's speed typed (20 selects "~Full")
// and given with Ok; a band's radio clicked. Writes screens/dialog-rename.png, dialog-speed.png and
// dialog-speed-band.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Event/EventTypes.h"
#include "ScreenEnvironment.h"
#include "common/DialogSpec.h"
#include "gameui/DialogWindow.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/NameEntry.h"
#include "gameui/SpeedAltDialog.h"
#include "uikit/UIString.h"
#include "tests/gameui/Game2UIWorld.h"
#include "uikit/InputSource.h"
#include "uikit/UIWindowManager.h"

namespace {

// Runs the interface in this process but gives it real input through xdotool. Each input helper
// takes a `done` test for the effect it waits for, so a step ends on a state of the program and
// its result says whether that state came. Afterwards a test can look from two sides: at the
// widget objects directly, and through `reader` at the text and pixels that the X window really
// shows.
class OrderDialogScreen : public g2ui::Game2UIWorld {
protected:
    void SetUp() override
    {
        Game2UIWorld::SetUp();
        ASSERT_TRUE(ScreenEnvironment::library);
        ASSERT_TRUE(reader.Connected());
        ASSERT_TRUE(CreateDisplayAndDevices(*ScreenEnvironment::library, input, InterfaceSettings{}).displayReady);
        // The window can be found only after the display has been created. A failed ASSERT in
        // SetUp keeps the test body from running, so the tests can rely on `window` and `id`.
        window = reader.FindWindow(kProgramWindowTitle, 640, 480, kScreenPatience);
        ASSERT_NE(window, 0u);
        id = std::to_string(window);
    }
    void TearDown() override
    {
        // The interface goes first, while the world its windows show still exists.
        DestroyInterface();
        Game2UIWorld::TearDown();
    }
    // The driver's calls, in one place.
    bool Type(const std::string& text, const std::function<bool()>& done)
    {
        // The delay is in milliseconds between keys, which gives the program time to take each
        // one.
        return DriveWithXdotool(id, {{"type", "--window", id, "--delay", "120", text}}, done);
    }
    bool Key(const std::string& key, const std::function<bool()>& done) { return DriveWithXdotool(id, {{"key", "--window", id, key}}, done); }
    bool Click(const UI_WINDOW_OBJECT* o, const std::function<bool()>& done)
    {
        // The middle of the object, in pixels from the window's top left corner: edges 100 and 140
        // give 120. The pointer has to be moved first, because the button commands act wherever it
        // stands.
        const std::string x = std::to_string((o->screenRegion.left + o->screenRegion.right) / 2);
        const std::string y = std::to_string((o->screenRegion.top + o->screenRegion.bottom) / 2);
        return DriveWithXdotool(id, {{"mousemove", "--window", id, x, y}, {"mousedown", "1"}, {"mouseup", "1"}}, done);
    }
    void Settle()
    {
        // Keeps the main loop running for 400 ms. A plain sleep would stop the drawing too, since
        // the interface runs in this process.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        PumpMainLoop([&] { return std::chrono::steady_clock::now() > until; });
    }
    std::string Shown()
    {
        // What was just changed has to be drawn before the text is read off the window.
        Settle();
        return JoinedText(reader.ReadText(window, 0, 0, 640, 480));
    }

    XWindowReader reader;
    AllegroInputSource input;
    unsigned long window = 0;
    std::string id;
};

TEST_F(OrderDialogScreen, AGroupRenamedByTypingAndEnter)
{
    AddGroup(20).name = "Carrier Group";
    SetSelectedUnitId(20);
    ASSERT_TRUE(OpenNameOrNumberDialog(nullptr, 1));
    const std::string before = Shown();
    EXPECT_NE(before.find("Rename Group"), std::string::npos) << before;
    EXPECT_NE(before.find("Carrier Group"), std::string::npos) << before;
    // Looks the dialog up again on each call and gives an empty text when there is none, so it can
    // be polled while windows come and go.
    auto fieldText = [] {
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* d = dynamic_cast<Dialog_Window*>(o))
                for (const auto& c : d->Controls())
                    if (c.tag == kTagString) return std::string(static_cast<UIW_STRING*>(c.object)->Text());
        return std::string();
    };
    // Nothing is deleted first, and the field must end up equal to the typed text: typing has to
    // replace "Carrier Group", not add to it.
    ASSERT_TRUE(Type("Task Force 7", [&] { return fieldText() == "Task Force 7"; })) << fieldText();
    const std::string typed = Shown();
    EXPECT_NE(typed.find("Task Force 7"), std::string::npos) << typed;
    EXPECT_TRUE(reader.SaveScreenshot(window, "dialog-rename"));
    // The dialog closing is the sign that Enter was taken; the unit's name is read only after
    // that.
    ASSERT_TRUE(Key("Return", [] { return OpenDialog() == nullptr; }));
    EXPECT_EQ(FindUnit(20)->name, "Task Force 7");
}

TEST_F(OrderDialogScreen, AShipsSpeedTypedSelectsItsBandAndOkQueuesIt)
{
    AddUnit('S', 40);
    auto order = std::make_unique<SpeedAltOrder>();
    order->title = "Set Speed For S40";
    order->kind = 'S';
    order->unitId = 40;
    // The current speed comes first, then one limit per band: 0, 5, 12 and 25. The closing 0
    // leaves the fifth band out, which is why "Flank" must not be shown.
    order->speeds = {0, 0, 5, 12, 25, 0};
    order->speedRange = "0..25";
    order->apply = ApplySpeedAltOrder;
    // The dialog takes the order over; `order` is empty from here on.
    ASSERT_TRUE(OpenSpeedAltDialog(std::move(order)));
    SpeedAlt_Window* w = OpenSpeedAltWindow();
    ASSERT_NE(w, nullptr);
    const std::string shown = Shown();
    EXPECT_NE(shown.find("Set Speed For S40"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Cruise"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Flank"), std::string::npos) << shown;

    auto selected = [w] {
        for (std::size_t i = 0; i < w->SpeedRadios().size(); ++i)
            if (w->SpeedRadios()[i]->statusFlags & WOS_SELECTED) return static_cast<int>(i);
        return -1;
    };
    ASSERT_TRUE(Click(w->SpeedField(), [w] { return w->Current() == w->SpeedField(); }));
    // BackSpace takes out the starting 0, and Return makes the field act on the number. 20 lies
    // above 12 and within 25, so radio 3 is the one to wait for.
    ASSERT_TRUE(DriveWithXdotool(id, {{"key", "--window", id, "BackSpace"}, {"type", "--window", id, "20"}, {"key", "--window", id, "Return"}},
                                 [&] { return selected() == 3; }))
        << w->SpeedField()->Text();
    EXPECT_STREQ(w->SpeedField()->Text(), "20");
    Settle();
    EXPECT_TRUE(reader.SaveScreenshot(window, "dialog-speed"));

    ASSERT_TRUE(Click(w->OkButton(), [] { return OpenSpeedAltWindow() == nullptr; }));
    int queued = 0;
    // Each call continues after the event it is given, and null starts from the beginning. The
    // order counts only with both the right type and the right unit.
    for (GameEvent* e = FindNextEvent(nullptr, 255); e; e = FindNextEvent(e, 255))
        queued += e->GetType() == Code(EventType::SetSpeed) && e->GetUnitId() == 40;
    EXPECT_EQ(queued, 1);
}

// A band's radio clicked: it alone shows selected and its limit goes into the speed field.
TEST_F(OrderDialogScreen, AClickedSpeedBandIsTheOneSelectedAndFillsTheField)
{
    AddUnit('S', 40);
    auto order = std::make_unique<SpeedAltOrder>();
    order->title = "Set Speed For S40";
    order->kind = 'S';
    order->unitId = 40;
    order->speeds = {0, 0, 5, 12, 25, 0};
    order->speedRange = "0..25";
    order->apply = ApplySpeedAltOrder;
    ASSERT_TRUE(OpenSpeedAltDialog(std::move(order)));
    SpeedAlt_Window* w = OpenSpeedAltWindow();
    ASSERT_NE(w, nullptr);
    Shown();
    // Collects every selected radio, so a second one left on makes the comparison fail.
    auto selected = [w] {
        std::vector<int> on;
        for (std::size_t i = 0; i < w->SpeedRadios().size(); ++i)
            if (w->SpeedRadios()[i]->statusFlags & WOS_SELECTED) on.push_back(static_cast<int>(i));
        return on;
    };
    ASSERT_EQ(selected(), std::vector<int>{0});
    // The result is kept and checked after Settle, so that a failed click still leaves the drawn
    // state to be examined and saved below.
    const bool filled = Click(w->SpeedRadios()[2], [w] { return std::string(w->SpeedField()->Text()) == "12"; });
    Settle();
    EXPECT_TRUE(filled) << w->SpeedField()->Text();
    EXPECT_EQ(selected(), std::vector<int>{2});
    // As drawn: the clicked radio holds its mark; the one it replaced looks as the untouched ones (it was
    // drawn highlighted, and the clicked one without its mark).
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    ASSERT_TRUE(reader.Capture(window, width, height, pixels));
    // Counts the pixels of an object, up to column `right`, that `want` accepts. The pixels lie
    // row by row, so the loops also stop at the captured width and height; beyond them the index
    // would hit another row or leave the vector.
    auto count = [&](const UI_WINDOW_OBJECT* o, int right, auto want) {
        int n = 0;
        for (int y = o->screenRegion.top; y <= o->screenRegion.bottom && y < height; ++y)
            for (int x = o->screenRegion.left; x <= std::min(right, static_cast<int>(o->screenRegion.right)) && x < width; ++x)
                n += want(pixels[static_cast<std::size_t>(y) * width + x]);
        return n;
    };
    // Equal parts of red, green and blue between 101 and 219: black and white are both left out.
    const auto grey = [](const Rgb& c) { return c.r == c.g && c.g == c.b && c.r > 100 && c.r < 220; };
    const auto& radios = w->SpeedRadios();
    // The circle and its mark: what differs from the radio's own background.
    auto markArea = [&](int i) {
        const UI_REGION& r = radios[i]->screenRegion;
        // One pixel in from the corner is taken as the background, so each radio is measured
        // against its own colour, highlighted or not.
        const Rgb back = pixels[static_cast<std::size_t>(r.top + 1) * width + r.left + 1];
        return count(radios[i], r.left + 24, [&](const Rgb& c) { return c.r != back.r || c.g != back.g || c.b != back.b; });
    };
    auto highlight = [&](int i) { return count(radios[i], radios[i]->screenRegion.right, grey); };
    // Radio 1 was never touched and serves as the measure of an empty circle. The 4 pixels of
    // margin keep a tiny drawing difference from passing as a mark.
    EXPECT_GT(markArea(2), markArea(1) + 4) << "no mark on the clicked radio";
    EXPECT_EQ(highlight(0), highlight(1)) << "the radio given up still looks highlighted";
    EXPECT_TRUE(reader.SaveScreenshot(window, "dialog-speed-band"));
    ASSERT_TRUE(Click(w->CancelButton(), [] { return OpenSpeedAltWindow() == nullptr; }));
}

}  // namespace
