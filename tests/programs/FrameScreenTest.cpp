// The game's screen frame as a player meets it: the program started on the sample scenario under a
// private Xvfb, driven with xdotool, its words read back from the window with the game's own glyphs.
// The menu bar shows its five pull-down titles; the message log, maximized to show it whole, the
// loading lines under the scenario's own opening line; a click opens a pull-down; F12 flips the pause
// item and back; Down and Enter in a pull-down run an item; with the map in front V turns the
// animations off and Alt+F1 takes a screenshot; Esc closes the log and the window menu brings an empty
// one back; a save that cannot be written shows its error in a staff window that C~ontinue closes. The
// window is driven through tests/support/ScreenDriver. Writes screens/frame.png, frame-whole-log.png,
// frame-menu.png, frame-new-log.png and frame-error.png.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "programs/LabelLog.h"
#include "programs/ProgramRun.h"
#include "support/AnnexTestData.h"
#include "support/MapTestData.h"
#include "support/ProgramTestData.h"
#include "support/RunCommand.h"
#include "support/SampleWorld.h"
#include "support/ScreenDriver.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"
#include "uikit/XWindowReader.h"
#include "uikit/XvfbServer.h"

namespace {
using Clock = std::chrono::steady_clock;
const char* const kTitle = "Orvanel 3 CA Version 3.10.1.0 Release Version";
constexpr int kWidth = 640, kHeight = 480, kBar = 22;
constexpr int kTitleButtonFromRight = 10;  ///< the middle of a title row's rightmost button
constexpr auto kPatience = ScreenDriver::kPatience;

class FrameScreen : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        programdata::IniKeys keys;
        keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\n";
        ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
        std::string error;
        scenario = sample::WriteSampleScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error);
        ASSERT_FALSE(scenario.empty()) << error;
        // Where "Save Game" would write: a folder, so the save fails.
        std::filesystem::create_directories(folder.Dir() + "SCENARIO/Sample.SAV");
        labels = std::make_unique<LabelLog>(folder.Dir() + "labels-cut.txt");
    }
    /// The game started on a scenario of the folder, its window found and focused.
    void Start(const std::string& scenarioName)
    {
        server = std::make_unique<XvfbServer>();
        game = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T", scenarioName});
        ASSERT_GT(game->Pid(), 0);
        reader = std::make_unique<XWindowReader>();  // on the test's own server
        ASSERT_TRUE(reader->Connected());
        window = reader->FindWindow(kTitle, kWidth, kHeight, std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
        ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
        driver = std::make_unique<ScreenDriver>(*reader, window, kWidth, kHeight, kBar);
        driver->Focus();
    }
    void TearDown() override
    {
        driver.reset();
        game.reset();
        if (labels) {
            EXPECT_EQ(labels->Cut(), "") << "labels the game drew cut by their boxes";
        }
        labels.reset();
        reader.reset();
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }

    static std::function<bool(const std::string&)> Has(const std::string& words) { return ScreenDriver::Has(words); }
    std::string Bar(std::vector<TextLine>* lines = nullptr, const std::function<bool(const std::string&)>& want = Has("Window"))
    {
        return driver->Text(driver->Bar(), want, lines);
    }
    std::string LogText(const std::function<bool(const std::string&)>& want) { return driver->Text(driver->BottomThird(), want); }
    std::string OpenPullDown(int x, const std::function<bool(const std::string&)>& want, std::vector<TextLine>* lines = nullptr)
    {
        return driver->OpenPullDown(x, want, lines);
    }
    std::string Screen(const std::function<bool(const std::string&)>& want) { return driver->Screen(want); }
    void Keys(const std::vector<std::string>& keys) { driver->Keys(keys); }
    void Click(int x, int y) { driver->Click(x, y); }

    TempFolder folder{"framescreen"};
    std::unique_ptr<LabelLog> labels;
    std::string scenario;  ///< the sample's path
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ProgramRun> game;
    std::unique_ptr<XWindowReader> reader;
    unsigned long window = 0;
    std::unique_ptr<ScreenDriver> driver;
};
}  // namespace

TEST_F(FrameScreen, BarLogMenusKeysAndScreenshots)
{
    ASSERT_NO_FATAL_FAILURE(Start("Sample.scn"));
    // The frame after start-up: the five titles on the bar, the loading lines in the log.
    std::vector<TextLine> bar;
    const std::string titles = Bar(&bar, Has("* Game View Mission Window"));
    ASSERT_NE(titles.find("* Game View Mission Window"), std::string::npos) << titles << folder.Read("stderr.txt");
    EXPECT_TRUE(reader->SaveScreenshot(window, "frame"));
    // The log shows its five newest rows, where the sample's first lines (the staff report, the idle
    // ships' word) may already stand over the load's: its maximize button (the title row's rightmost)
    // clicked, the log fills the screen and shows them all; clicked again it goes back to the bottom.
    std::vector<TextLine> logLines;
    driver->Text(driver->BottomThird(), Has("Messages"), &logLines);
    const auto [logTitleX, logTitleY] = ScreenDriver::Find(logLines, "Messages");
    ASSERT_GE(logTitleX, 0) << JoinedText(logLines);
    // A click lost under load is given again (a late one toggles back, so three at most).
    std::string log;
    for (int attempt = 0; attempt < 3 && log.find("Done Loading Scenario.") == std::string::npos; ++attempt) {
        Click(kWidth - kTitleButtonFromRight, logTitleY);
        log = driver->Screen(Has("Done Loading Scenario."), std::chrono::seconds(20));
    }
    EXPECT_TRUE(reader->SaveScreenshot(window, "frame-whole-log"));
    ASSERT_NE(log.find("Done Loading Scenario."), std::string::npos) << log;
    EXPECT_NE(log.find("Loading"), log.rfind("Done Loading Scenario.")) << "the read's own loading lines stay: " << log;
    // The scenario's own log record (its interface section's first, front window) opens with the situation.
    EXPECT_NE(log.find("Blue carrier group on station"), std::string::npos) << log;
    std::vector<TextLine> whole;
    driver->Text(driver->Whole(), Has("Messages"), &whole);
    const auto [bigTitleX, bigTitleY] = ScreenDriver::Find(whole, "Messages");
    ASSERT_GE(bigTitleX, 0) << JoinedText(whole);
    Click(kWidth - kTitleButtonFromRight, bigTitleY);
    const std::string back = LogText(Has("Messages"));
    ASSERT_NE(back.find("Messages"), std::string::npos) << back;

    // A click on "View" opens its pull-down; the pause item reads as the clock stands.
    const TextLine& titleLine = bar.front();
    const int view = titleLine.XOf("View");
    ASSERT_GE(view, 0) << titleLine.text;
    std::string menu = OpenPullDown(view + 8, Has("Game F12"));
    if (menu.find("Game F12") == std::string::npos) reader->SaveScreenshot(window, "frame-menu-missing");
    ASSERT_NE(menu.find("Game F12"), std::string::npos) << menu << folder.Read("stderr.txt") << game->Running();
    const bool paused = menu.find("Resume Game F12") != std::string::npos;
    EXPECT_TRUE(reader->SaveScreenshot(window, "frame-menu"));
    Keys({"Escape"});
    Screen([](const std::string& t) { return t.find("Game F12") == std::string::npos; });

    // F12 flips the clock: the item says the other thing, and flips back on a second F12.
    for (bool nowPaused : {!paused, paused}) {
        Keys({"F12"});
        const std::string want = nowPaused ? "Resume Game F12" : "Pause Game F12";
        menu = OpenPullDown(view + 8, Has(want));
        EXPECT_NE(menu.find(want), std::string::npos) << menu;
        Keys({"Escape"});
        Screen([](const std::string& t) { return t.find("Game F12") == std::string::npos; });
    }

    // An open pull-down shows its first item current: Down and Enter run the second, the view menu's time
    // compression, whose dial opens; Esc closes it.
    OpenPullDown(view + 8, Has("Game F12"));
    Keys({"Down", "Return"});
    const std::string dial = Screen(Has("Minutes"));
    EXPECT_NE(dial.find("Minutes"), std::string::npos) << dial;
    Keys({"Escape"});
    Screen([](const std::string& t) { return t.find("Minutes") == std::string::npos; });

    // With the map in front its keys reach the bar: V turns the animations off and says so; a quick
    // Alt+F1 (Alt up again before the key is read) takes a screenshot.
    Click(kWidth / 2, kBar + 40);
    Keys({"v"});
    // (the log's caret stands on the newest line's first letter)
    const std::string said = LogText(Has("nimations now OFF"));
    EXPECT_NE(said.find("nimations now OFF"), std::string::npos) << said;
    Keys({"alt+F1"});
    const std::string shot = folder.Dir() + "ScreenShots/Orvanel3ScreenShot1.PCX";
    for (auto deadline = Clock::now() + std::chrono::seconds(20); !std::filesystem::exists(shot) && Clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(std::filesystem::exists(shot));

    // Esc in the log closes it; the window menu's "Message Log" brings an empty one back.
    Click(kWidth / 2, kHeight - 30);
    Keys({"Escape"});
    const std::string gone = LogText([](const std::string& t) { return t.find("Done Loading Scenario.") == std::string::npos; });
    EXPECT_EQ(gone.find("Done Loading Scenario."), std::string::npos) << gone;
    const int windowMenu = titleLine.XOf("Window");
    ASSERT_GE(windowMenu, 0);
    std::vector<TextLine> items;
    menu = OpenPullDown(windowMenu + 8, Has("Message Log"), &items);
    int itemX = -1, itemY = -1;
    for (const TextLine& l : items)
        if (l.XOf("Message Log") >= 0) itemX = l.XOf("Message Log"), itemY = l.y;
    ASSERT_GE(itemX, 0) << menu;
    Click(itemX + 16, itemY + 8);
    const std::string fresh = Screen(Has("Messages"));
    EXPECT_NE(fresh.find("Messages"), std::string::npos) << fresh;
    EXPECT_EQ(fresh.find("Done Loading Scenario."), std::string::npos) << fresh;
    EXPECT_TRUE(reader->SaveScreenshot(window, "frame-new-log"));

    // A save that cannot be written (a folder stands where the saved game goes) is a non-fatal error:
    // its staff window says so; C~ontinue closes it and the game goes on.
    ASSERT_TRUE(driver->ChooseMenuItem("Game", "Save Game"));
    std::vector<TextLine> alert;
    const std::string error = driver->Text(driver->Whole(), Has("Scenario not saved"), &alert);
    ASSERT_NE(error.find("Scenario not saved"), std::string::npos) << error << folder.Read("stderr.txt");
    EXPECT_NE(error.find("Staff Alert"), std::string::npos) << error;
    EXPECT_NE(error.find("Continue"), std::string::npos) << error;
    EXPECT_TRUE(reader->SaveScreenshot(window, "frame-error"));
    const auto [continueX, continueY] = ScreenDriver::Find(alert, "Continue");
    ASSERT_GE(continueX, 0) << error;
    Click(continueX + 8, continueY);
    // (the log keeps the error's lines)
    const std::string after = Screen(ScreenDriver::Lacks("Staff Alert"));
    EXPECT_EQ(after.find("Staff Alert"), std::string::npos) << after;
    EXPECT_NE(after.find("Scenario not saved"), std::string::npos) << after;
    EXPECT_TRUE(game->Running());
}
