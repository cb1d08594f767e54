// Editing a carrier's aircraft on a real X window under Xvfb, answered with xdotool: the launch
// window's editing form shows the carrier's entries and free space, its Add button asks for the class
// (the selection list) and the number, and the new entry joins the list. Writes
// screens/edit-aircraft.png.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "../../uikit/ScreenEnvironment.h"
#include "Arena/Arena.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameSettings.h"
#include "MISSION/AirFacility.h"
#include "MISSION/PlaneRecRef.h"
#include "editor/scenario/AircraftEditing.h"
#include "common/DialogSpec.h"
#include "gameui/DialogWindow.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/LaunchACWindow.h"
#include "gameui/UserEventQueue.h"
#include "support/AnnexTestData.h"
#include "support/ScenarioFixtureTest.h"
#include "uikit/InputSource.h"
#include "uikit/UIButton.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::uint16_t kCarrierId = 71;

// Fixture with a real program window and a carrier, Petrel, in the current side. It holds the
// reader and the input source that the interface works with, so they live until after TearDown has
// destroyed the interface.
class AircraftEditingScreen : public ScenarioFileTest {
protected:
    // The annex records come first, since the scenario and the carrier refer to them by id. The
    // window can be looked up only once the display is ready, and its number is kept as text for
    // the xdotool arguments.
    void SetUp() override
    {
        annexdata::FillFixtureAnnexes();
        annexdata::AddAirOperationsFixtureRecords();
        ScenarioFileTest::SetUp();
        ASSERT_TRUE(LoadScenarioFile(scenario));
        ASSERT_TRUE(ScreenEnvironment::library);
        ASSERT_TRUE(reader.Connected());
        ASSERT_TRUE(CreateDisplayAndDevices(*ScreenEnvironment::library, input, InterfaceSettings{}).displayReady);
        window = reader.FindWindow(kProgramWindowTitle, 640, 480, kScreenPatience);
        ASSERT_NE(window, 0u);
        id = std::to_string(window);
        UseEditorAircraftEditing();
        auto deck = std::make_unique<Ship>(kCarrierId, annexdata::id::kDeckCarrier);
        deck->sideId = CurrentWorld()->Sides().GetCurrentSideId();
        deck->name = "Petrel";
        Ship* carrier = static_cast<Ship*>(CurrentWorld()->Units().Insert(std::move(deck)));
        for (auto [size, capacity] : {std::pair{2u, 60}, std::pair{16u, 20}}) {
            auto a = std::make_unique<AirFacility>(carrier->airFacilities.NextFreeId());
            a->sizeClass = size;
            for (auto& c : a->capacity) c.SetRaw(static_cast<std::uint8_t>(capacity));
            carrier->airFacilities.Insert(std::move(a));
        }
        // The one entry the carrier starts with: four fighters. The test counts on it when it
        // waits for a list of two.
        carrier->aircraft.AddAircraft(kCarrierId, annexdata::id::kFighter, 4, 0, 0);
    }
    // Works from the top down: open dialogs, then the launch window, then the queued events that
    // finish the closing. Only after that are the hooks emptied and the interface destroyed, so no
    // window outlives what it uses.
    void TearDown() override
    {
        while (CancelOpenDialog()) {}
        if (LaunchACWindow* w = FindLaunchWindow()) w->Cancel();
        RunUserEvents();
        SetEditAircraftHooks({});
        DestroyInterface();
        ResetGameSettings();
        ScenarioFileTest::TearDown();
        annexdata::ResetAnnexes();
    }
    // Clicks the centre of the object and then moves the pointer to 630,470, near the lower right
    // corner, so that it does not rest on the button. The result tells whether the awaited state,
    // done, was reached.
    bool Click(const UI_WINDOW_OBJECT* o, const std::function<bool()>& done)
    {
        const std::string x = std::to_string((o->screenRegion.left + o->screenRegion.right) / 2);
        const std::string y = std::to_string((o->screenRegion.top + o->screenRegion.bottom) / 2);
        return DriveWithXdotool(id, {{"mousemove", "--window", id, x, y}, {"mousedown", "1"}, {"mouseup", "1"},
                                     {"mousemove", "--window", id, "630", "470"}}, done);
    }
    // Lets the main loop run for 400 ms so that pending drawing reaches the screen, then reads the
    // whole window. Runs of spaces become one, so that a search for a phrase does not depend on
    // the gaps between words.
    std::string Shown()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        PumpMainLoop([&] { return std::chrono::steady_clock::now() > until; });
        return std::regex_replace(JoinedText(reader.ReadText(window, 0, 0, 640, 480)), std::regex(" +"), " ");
    }
    // Takes the first dialog in the window manager's order, passing over other windows, and gives
    // null when there is none. The test uses that null as the sign that the Add chain has ended.
    static Dialog_Window* FrontDialog()
    {
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* d = dynamic_cast<Dialog_Window*>(o)) return d;
        return nullptr;
    }
    static UI_WINDOW_OBJECT* Accept(Dialog_Window* d)
    {
        for (const Dialog_Window::Control& c : d->Controls())
            if (c.tag == kTagAccept) return c.object;
        return nullptr;
    }
    XWindowReader reader;
    AllegroInputSource input;
    unsigned long window = 0;
    std::string id;
};

TEST_F(AircraftEditingScreen, AddAsksForTheClassAndNumberAndTheEntryJoinsTheList)
{
    EditUnitAircraft(kCarrierId);
    LaunchACWindow* w = FindLaunchWindow();
    ASSERT_NE(w, nullptr);
    const std::string before = Shown();
    EXPECT_NE(before.find("Edit Unit Aircraft"), std::string::npos) << before;
    EXPECT_EQ(w->Title().rfind("Edit Aircraft - Petrel : Free Cap = ", 0), 0u) << w->Title();
    ASSERT_NE(w->ButtonOf(LaunchACWindow::kAdd), nullptr);

    // Layout 12 is the class list and layout 26 the number entry. Waiting for the layout, not just
    // for a dialog, keeps the second step from being satisfied by the list that is still open.
    ASSERT_TRUE(Click(w->ButtonOf(LaunchACWindow::kAdd), [] { return FrontDialog() && FrontDialog()->LayoutId() == 12; }));
    const std::string list = Shown();
    EXPECT_NE(list.find("Select Plane Type"), std::string::npos) << list;
    // The list is accepted as it opens, and so is the number after it, so the test relies on both
    // dialogs offering a usable default.
    UI_WINDOW_OBJECT* ok = Accept(FrontDialog());
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(Click(ok, [] { return FrontDialog() && FrontDialog()->LayoutId() == 26; }));
    const std::string number = Shown();
    EXPECT_NE(number.find("Number of"), std::string::npos) << number;
    ok = Accept(FrontDialog());
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(Click(ok, [&] { return FrontDialog() == nullptr && w->List().Count() == 2; }));
    EXPECT_EQ(w->Lines().size(), 2u);
    // The text is not needed here; the call is made for its 400 ms of main loop, so that the
    // screenshot shows the finished list.
    Shown();
    EXPECT_TRUE(reader.SaveScreenshot(window, "edit-aircraft"));
}

}  // namespace
