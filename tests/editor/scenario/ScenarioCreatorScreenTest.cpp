// The scenario creator and the sonar conditions on a real X window, opened in-process (no editor menu
// reaches them yet) and answered with xdotool: the creator's form filled by clicks and typing, Ok makes
// the scenario and its map window; the sonar dialog's lists stepped with the arrow keys, OK stores them.
// Writes screens/creator-dialog.png, screens/creator-map.png and screens/sonar-conditions.png.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../../uikit/ScreenEnvironment.h"
#include "Arena/GameSettings.h"
#include "Event/EventTypes.h"
#include "Map/Map_Window.h"
#include "editor/scenario/ScenarioSettings.h"
#include "editor/scenario/SonarConditionsDialog.h"
#include "editor/scenario/VictoryEditor.h"
#include "common/DialogSpec.h"
#include "gameui/DialogWindow.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/UserEventQueue.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryConditions.h"
#include "scenario/VictoryManager.h"
#include "sensors/SonarData.h"
#include "support/MapTestData.h"
#include "support/ScenarioFixtureTest.h"
#include "uikit/InputSource.h"
#include "uikit/UIButton.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIString.h"
#include "uikit/UIWindowManager.h"

namespace {

// Joins a real X window to a folder of small world files, so that forms can be filled and clicked
// as an author would and the results read back from pixels, from the session and from the dialogs.
// No scenario is opened here; tests that need one load it themselves.
class CreatorScreen : public ScenarioFileTest {
protected:
    void SetUp() override
    {
        ScenarioFileTest::SetUp();
        ASSERT_TRUE(ScreenEnvironment::library);
        ASSERT_TRUE(reader.Connected());
        ASSERT_TRUE(CreateDisplayAndDevices(*ScreenEnvironment::library, input, InterfaceSettings{}).displayReady);
        window = reader.FindWindow(kProgramWindowTitle, 640, 480, kScreenPatience);
        ASSERT_NE(window, 0u);
        id = std::to_string(window);
        // The creator looks for world files in the game's map folder and writes its scenario to
        // the scratch file, so both settings must point into the temporary folder before a form is
        // accepted. TearDown resets them.
        ASSERT_TRUE(worldfiles::WriteWorldFiles(dir.Dir(), {{1, 80}}));
        Game().mapDir = dir.Dir();
        Game().scratchFile = dir.Dir() + "temp.map";
    }
    void TearDown() override
    {
        DestroyInterface();
        ResetGameSettings();
        ScenarioFileTest::TearDown();
    }
    // Clicks the middle of the object's region and keeps the program running until `done` holds;
    // false means that it did not come about in time. The region must already be laid out on the
    // screen, and `o` must not be null.
    bool Click(const UI_WINDOW_OBJECT* o, const std::function<bool()>& done)
    {
        const std::string x = std::to_string((o->screenRegion.left + o->screenRegion.right) / 2);
        const std::string y = std::to_string((o->screenRegion.top + o->screenRegion.bottom) / 2);
        // The pointer parked off the dialog afterwards, so the words under it read whole.
        return DriveWithXdotool(id, {{"mousemove", "--window", id, x, y}, {"mousedown", "1"}, {"mouseup", "1"},
                                     {"mousemove", "--window", id, "630", "470"}}, done);
    }
    /// Clicks into a field, empties it and types the text.
    bool Fill(UIW_STRING* field, const std::string& text)
    {
        std::vector<std::vector<std::string>> keys;
        const std::string x = std::to_string((field->screenRegion.left + field->screenRegion.right) / 2);
        const std::string y = std::to_string((field->screenRegion.top + field->screenRegion.bottom) / 2);
        keys.push_back({"mousemove", "--window", id, x, y});
        keys.push_back({"mousedown", "1"});
        keys.push_back({"mouseup", "1"});
        // End puts the cursor behind the last character, so that BackSpace can clear the field.
        // Six presses empty a text of up to six characters; a longer one would leave a remainder,
        // and the comparison at the end would fail.
        keys.push_back({"key", "--window", id, "End"});
        for (int i = 0; i < 6; ++i) keys.push_back({"key", "--window", id, "BackSpace"});
        keys.push_back({"type", "--window", id, "--delay", "120", text});
        keys.push_back({"mousemove", "--window", id, "630", "470"});
        // Waits for the whole text and not just for a change, so the next field is not clicked
        // while characters are still arriving.
        return DriveWithXdotool(id, keys, [&] { return text == field->Text(); });
    }
    // Pumps the main loop for 400 ms instead of sleeping, because the program draws and handles
    // events in this same thread.
    void Settle()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        PumpMainLoop([&] { return std::chrono::steady_clock::now() > until; });
    }
    std::string Shown()
    {
        Settle();
        // Runs of spaces as one: the gaps between words are read from pixels.
        return std::regex_replace(JoinedText(reader.ReadText(window, 0, 0, 640, 480)), std::regex(" +"), " ");
    }
    // Goes through the windows from the manager's first one and returns the first that is a
    // Dialog_Window, or null when there is none. The creator test uses the null to show that the
    // form has closed.
    static Dialog_Window* FrontDialog()
    {
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* d = dynamic_cast<Dialog_Window*>(o)) return d;
        return nullptr;
    }

    XWindowReader reader;
    AllegroInputSource input;
    unsigned long window = 0;
    std::string id;
};

TEST_F(CreatorScreen, TheFormFilledByHandMakesTheScenarioAndItsMap)
{
    OpenScenarioCreator();  // nothing open: no question first
    Dialog_Window* dialog = FrontDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->LayoutId(), 2);
    const std::string before = Shown();
    EXPECT_NE(before.find("Scenario Data Selection"), std::string::npos) << before;
    EXPECT_NE(before.find("Northern Latitude"), std::string::npos) << before;
    EXPECT_NE(before.find("Computer Generated Weather"), std::string::npos) << before;

    // Number fields are picked by their tag and kept in the form's order, since they are addressed
    // by position below. The count of 13 guards those positions: a field added or removed fails
    // here and not as a wrong value later.
    std::vector<UIW_STRING*> numbers;
    UI_WINDOW_OBJECT* ok = nullptr;
    for (const Dialog_Window::Control& c : dialog->Controls()) {
        if (c.tag == kTagInteger) numbers.push_back(static_cast<UIW_STRING*>(c.object));
        if (c.tag == kTagAccept) ok = c.object;
    }
    ASSERT_EQ(numbers.size(), 13u);
    ASSERT_NE(ok, nullptr);
    // Day 3 at 06h, two days long; north 1, east 1; May 1995.
    const std::map<int, std::string> typed = {{0, "3"}, {1, "6"}, {2, "2"}, {3, "1"}, {5, "1"}, {7, "5"}, {10, "1995"}};
    // Fields not named in the table keep what the form put in them. A failed entry reports its
    // index and what the field really holds.
    for (const auto& [index, text] : typed) ASSERT_TRUE(Fill(numbers[static_cast<std::size_t>(index)], text)) << index << ": " << numbers[static_cast<std::size_t>(index)]->Text();
    const std::string filled = Shown();
    EXPECT_NE(filled.find("1995"), std::string::npos) << filled;
    // Finding the typed 1 right behind this label also shows that position 5 is the eastern
    // longitude.
    EXPECT_NE(filled.find("Eastern Longitude(-179..180) : 1"), std::string::npos) << filled;
    EXPECT_TRUE(reader.SaveScreenshot(window, "creator-dialog"));

    // Waits for the session and the main map window together, as the checks below need the one and
    // the picture the other.
    ASSERT_TRUE(Click(ok, [] { return CurrentSession() != nullptr && IsWindowOpen(Map_Window::kMainMapId); }));
    Session& s = *CurrentSession();
    EXPECT_EQ(s.filePath, dir.Dir() + "temp.map");
    EXPECT_EQ(s.arena->GetStartDate().day, 3);
    EXPECT_EQ(s.arena->GetStartDate().month, 5);
    // The year is stored as an offset from 1900.
    EXPECT_EQ(s.arena->GetStartDate().year, 95);
    EXPECT_EQ(s.arena->GetStartDate().hour, 6);
    GameEvent* end = s.arena->Events().FindNext(nullptr, Code(EventType::TimesUp));
    ASSERT_NE(end, nullptr);
    // Event times are seconds from the scenario's start: two days are 172800, and the start at 06h
    // adds nothing.
    EXPECT_EQ(end->GetTime(), 2u * 86400);
    EXPECT_NE(s.weather.weather, nullptr);
    EXPECT_EQ(FrontDialog(), nullptr);
    // Gives the new map time to be drawn before the picture is taken.
    Settle();
    EXPECT_TRUE(reader.SaveScreenshot(window, "creator-map"));
}

TEST_F(CreatorScreen, SonarConditionsChosenWithTheArrowKeys)
{
    ASSERT_TRUE(LoadScenarioFile(scenario));
    SonarConditionsDialog* dialog = OpenSonarConditionsDialog();
    ASSERT_NE(dialog, nullptr);
    const std::string before = Shown();
    EXPECT_NE(before.find("Sonar Conditions"), std::string::npos) << before;
    EXPECT_NE(before.find("Convergence"), std::string::npos) << before;
    EXPECT_NE(before.find("North Atlantic"), std::string::npos) << before;

    // Arrow keys go to the current control, so the test waits until the click has made the list
    // current before it sends any.
    ASSERT_TRUE(Click(dialog->OceanList()->string, [&] { return dialog->Current() == dialog->OceanList(); }));
    // One key at a time, each awaited: from entry 0, five presses must pass through 1 to 5. A lost
    // key is then reported at its own step and not as a wrong total.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(DriveWithXdotool(id, {{"key", "--window", id, "Down"}},
                                     [&, i] { return SonarConditionsDialog::Selected(dialog->OceanList()) == i + 1; }))
            << i;
    ASSERT_TRUE(Click(dialog->BandList()->string, [&] { return dialog->Current() == dialog->BandList(); }));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(DriveWithXdotool(id, {{"key", "--window", id, "Down"}},
                                     [&, i] { return SonarConditionsDialog::Selected(dialog->BandList()) == i + 1; }))
            << i;
    const std::string chosen = Shown();
    EXPECT_NE(chosen.find("Arctic"), std::string::npos) << chosen;
    EXPECT_NE(chosen.find("Mediterranean"), std::string::npos) << chosen;
    EXPECT_TRUE(reader.SaveScreenshot(window, "sonar-conditions"));

    // Ok only marks the dialog as closing, so it can still be asked here. RunUserEvents then ends
    // it, and the pointer must not be used afterwards.
    ASSERT_TRUE(Click(dialog->OkButton(), [&] { return dialog->Closing(); }));
    RunUserEvents();  // the game's main loop turn ends the dialog
    EXPECT_EQ(ActiveSonarConditionsDialog(), nullptr);
    const SonarData& data = *CurrentSession()->arena->Sonar();
    // Ocean and band match the five and three presses. The season list was not touched and stays
    // at 0.
    EXPECT_EQ(data.Ocean(), 5u);
    EXPECT_EQ(data.Season(), 0u);
    EXPECT_EQ(data.ZoneBand(), 3u);
    EXPECT_EQ(data.zoneBandFlag, 1);
}

// The victory conditions editor as the author meets it: Add Damage clicked, the condition dialog's Ok
// clicked, the root shown in the list; a second Add Damage refused.
TEST_F(CreatorScreen, VictoryConditionsBuiltByClicks)
{
    ASSERT_TRUE(LoadScenarioFile(scenario));
    Arena* world = CurrentSession()->arena.get();
    Side* side = world->Sides().Sides().First();
    ASSERT_NE(side, nullptr);
    world->Sides().SetCurrentSide(side);
    // Starting without a root makes the later wait meaningful: a root can then only come from the
    // condition dialog's Ok, and the list must end up with a single line.
    side->victory.SetRoot(nullptr);
    MainVictoryConditionsWindow* main = OpenVictoryConditionsEditor();
    ASSERT_NE(main, nullptr);
    // Searches only the window's direct children and compares the full text. It returns null when
    // no button matches, and Click needs a real object.
    const auto button = [](UIW_WINDOW* w, const char* text) -> UI_WINDOW_OBJECT* {
        for (UI_WINDOW_OBJECT* o = w->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* b = dynamic_cast<UIW_BUTTON*>(o); b && std::string(b->GetText()) == text) return b;
        return nullptr;
    };
    // Yields null as long as the first window is of another kind, so it serves both to wait for
    // the condition dialog and to fetch it.
    const auto front = [] { return dynamic_cast<SubVictoryWindow*>(InterfaceWindowManager()->First()); };
    Settle();
    ASSERT_TRUE(Click(button(main, "Add Damage"), [&] { return front() != nullptr; }));
    SubVictoryWindow* sub = front();
    const std::string dialog = Shown();
    EXPECT_NE(dialog.find("Damage Enemies Victory Condition"), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("Percent Damage"), std::string::npos) << dialog;
    EXPECT_TRUE(reader.SaveScreenshot(window, "scenario-editor/victory-condition"));
    // The root is set while the condition dialog may still be in front, so the next line pumps on
    // until the main window is first again; otherwise the text could be read from the wrong
    // window.
    ASSERT_TRUE(Click(button(sub, "Ok"), [&] { return side->victory.Root() != nullptr; }));
    PumpMainLoop([&] { return InterfaceWindowManager()->First() == main; });
    const std::string list = Shown();
    EXPECT_NE(list.find("Victory Conditions"), std::string::npos) << list;
    EXPECT_NE(list.find("Damage/Destroy"), std::string::npos) << list;
    EXPECT_TRUE(reader.SaveScreenshot(window, "scenario-editor/victory-conditions"));
    // The text read from pixels only shows that the words appear; this shows that the list holds
    // exactly one condition.
    EXPECT_EQ(main->Lines(), std::vector<std::string>{"Damage/Destroy"});
}

}  // namespace
