// The game's dialogs as a player meets them: the program on the sample scenario under a private Xvfb,
// driven with xdotool and read back from its window. The window menu opens the status bar; a
// rules-of-engagement box ticked and saved opens ticked again; the view menu's time-compression dial,
// answered "5  Minutes" and Ok with the clock running, shows 5 and its minutes on the bar; "Exit
// Orvanel 3" from the game menu cancelled leaves the game running, confirmed ends it with 0. Writes
// screens/dialog-dial.png, dialog-status.png, dialog-roe.png, dialog-roe-saved.png and dialog-exit.png.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "programs/LabelLog.h"
#include "programs/ProgramRun.h"
#include "support/AnnexTestData.h"
#include "support/MapTestData.h"
#include "support/ProgramTestData.h"
#include "support/SampleWorld.h"
#include "support/ScreenDriver.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"
#include "uikit/XWindowReader.h"
#include "uikit/XvfbServer.h"

namespace {
using Clock = std::chrono::steady_clock;
using Want = ScreenDriver::Want;
const char* const kTitle = "Orvanel 3 CA Version 3.10.1.0 Release Version";
constexpr int kWidth = 640, kHeight = 480, kBar = 22;
constexpr auto kPatience = std::chrono::seconds(120);

std::string Squeezed(const std::string& text) { return ScreenDriver::Squeezed(text); }
Want Has(const std::string& words) { return ScreenDriver::Has(words); }
Want Lacks(const std::string& words) { return ScreenDriver::Lacks(words); }

class DialogScreen : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        programdata::IniKeys keys;
        // No staff alerts: their windows would hold the clock at real time and cover the menus.
        keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\n";
        ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
        std::string error;
        ASSERT_FALSE(sample::WriteSampleScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error).empty()) << error;
        server = std::make_unique<XvfbServer>();
        labels = std::make_unique<LabelLog>(folder.Dir() + "labels-cut.txt");
        game = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T", "Sample.scn"});
        ASSERT_GT(game->Pid(), 0);
        reader = std::make_unique<XWindowReader>();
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

    /// The window's lines once `want` holds for their text (the last read when it never does).
    std::vector<TextLine> Lines(const Want& want, std::chrono::seconds patience = kPatience) { return driver->Lines(driver->Whole(), want, patience); }
    std::string Screen(const Want& want, std::chrono::seconds patience = kPatience) { return driver->Screen(want, patience); }
    /// Where a word stands (its first letter's middle), searching lines from `fromY` down; x < 0 when absent.
    static std::pair<int, int> Find(const std::vector<TextLine>& lines, const std::string& word, int fromY = 0)
    {
        return ScreenDriver::Find(lines, word, fromY);
    }
    void Keys(const std::vector<std::string>& keys) { driver->Keys(keys); }
    void Click(int x, int y) { driver->Click(x, y); }
    /// A bar title clicked until its pull-down shows `item` (a first click may be missed), then the item
    /// clicked. False when the item never shows. The pull-down is read in its own column, under the bar
    /// and down from it (its first item stands level with the bar's lower edge).
    bool MenuItem(const std::string& title, const std::string& item)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto bar = Find(driver->Lines(driver->Bar(), Has(title)), title);
            if (bar.first < 0) return false;
            Click(bar.first, kBar / 2);
            const ScreenDriver::Box column{bar.first - 12, 0, 240, kHeight};
            const std::vector<TextLine> lines = driver->Lines(column, Has(item), std::chrono::seconds(10));
            const auto at = Find(lines, item, kBar / 2 + 2);
            if (at.first >= 0) {
                Click(at.first + 8, at.second);
                return true;
            }
        }
        return false;
    }
    /// The colours of a check box's glyph (its first two cells), row by row.
    std::string BoxPixels(int left, int middle)
    {
        std::string seen;
        for (int y = middle - 6; y <= middle + 6; y += 2)
            for (int x = left; x < left + 16; x += 2) {
                Rgb c{};
                if (reader->Pixel(window, x, y, c)) seen += std::to_string(c.r + c.g + c.b) + ",";
            }
        return seen;
    }
    /// The exit dialog through the game menu's Exit (Alt+X under xdotool does not reach the bar as a
    /// player's key does; the bar's key is tested on the memory display).
    bool OpenExitDialog()
    {
        return MenuItem("Game", "Exit") && Screen(Has("Are you sure?")).find("Are you sure?") != std::string::npos;
    }

    TempFolder folder{"dialogscreen"};
    std::unique_ptr<LabelLog> labels;
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ProgramRun> game;
    std::unique_ptr<XWindowReader> reader;
    unsigned long window = 0;
    std::unique_ptr<ScreenDriver> driver;
};
}  // namespace

TEST_F(DialogScreen, DialStatusBarAndExitConfirmation)
{
    // Loaded: the load's last line, or the idle oiler's word that the first mission pass (after the
    // load) gives, which may have pushed it out of the log's five rows.
    const Want done = [](const std::string& t) {
        return t.find("Done Loading Scenario.") != std::string::npos || t.find("is awaiting orders.") != std::string::npos;
    };
    const std::string loaded = Screen(done);
    ASSERT_TRUE(done(loaded)) << loaded << folder.Read("stderr.txt");

    // The status bar from the window menu: the stopped clock, the date and the time.
    ASSERT_TRUE(MenuItem("Window", "Status Bar")) << Screen(Has(""));
    std::string screen = Screen(Has("Stopped"));
    EXPECT_NE(screen.find("Game Status"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Stopped"), std::string::npos) << screen;
    EXPECT_TRUE(std::regex_search(screen, std::regex("Time: ?[0-9][0-9]:[0-9][0-9]:[0-9][0-9]"))) << screen;
    EXPECT_TRUE(std::regex_search(screen, std::regex("Date: ?[0-9]+ [A-Za-z]+ [0-9]{4}"))) << screen;

    // Before the clock runs (at 5 minutes a second the sample scenario soon ends): "Rules of Engagement"
    // from the view menu: the "Weapons Tight" box ticked and saved is ticked when
    // the dialog opens again from the side's rules; closed then by its Cancel.
    ASSERT_TRUE(MenuItem("View", "Rules of Engagement")) << Screen(Has(""));
    std::vector<TextLine> roe = Lines(Has("Automatically Engage Contacts"));
    EXPECT_NE(Squeezed(JoinedText(roe)).find("Weapons Tight"), std::string::npos) << JoinedText(roe);
    const auto tight = Find(roe, "Weapons Tight");
    ASSERT_GE(tight.first, 0) << JoinedText(roe);
    // The box stands five cells right of its caption, one line down; it is not the control a new dialog
    // makes current, so it shows its glyph when it opens again.
    const int boxX = tight.first - 4 + 5 * 8, boxY = tight.second + 16;
    const std::string unticked = BoxPixels(boxX, boxY);
    Click(boxX + 6, boxY);
    EXPECT_TRUE(reader->SaveScreenshot(window, "dialog-roe"));
    const auto save = Find(roe, "Save", tight.second);
    ASSERT_GE(save.first, 0) << JoinedText(roe);
    Click(save.first + 4, save.second);
    EXPECT_EQ(Screen(Lacks("Automatically Engage")).find("Automatically Engage"), std::string::npos);
    ASSERT_TRUE(MenuItem("View", "Rules of Engagement")) << Screen(Has(""));
    roe = Lines(Has("Automatically Engage Contacts"));
    ASSERT_NE(Squeezed(JoinedText(roe)).find("Automatically Engage Contacts"), std::string::npos) << JoinedText(roe);
    // The box read once two reads a moment apart agree (the dialog drawn whole).
    std::string ticked = BoxPixels(boxX, boxY), before;
    for (const auto by = Clock::now() + std::chrono::seconds(5); ticked != before && Clock::now() < by;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        before = std::exchange(ticked, BoxPixels(boxX, boxY));
    }
    EXPECT_NE(ticked, unticked) << "the saved rule set opens with the box ticked";
    EXPECT_TRUE(reader->SaveScreenshot(window, "dialog-roe-saved"));
    const auto roeCancel = Find(roe, "Cancel", Find(roe, "Automatically Engage Contacts").second);
    ASSERT_GE(roeCancel.first, 0) << JoinedText(roe);
    Click(roeCancel.first + 4, roeCancel.second);
    EXPECT_EQ(Screen(Lacks("Automatically Engage")).find("Automatically Engage"), std::string::npos);

    // The dial: "5  Minutes", Ok; with the clock running the bar shows 5 minutes a second.
    ASSERT_TRUE(MenuItem("View", "Resume Game")) << Screen(Has(""));
    ASSERT_TRUE(MenuItem("View", "Time Compression")) << Screen(Has(""));
    std::vector<TextLine> dial = Lines(Has("Cancel"));
    ASSERT_NE(Squeezed(JoinedText(dial)).find("1 Second"), std::string::npos) << JoinedText(dial);
    EXPECT_TRUE(reader->SaveScreenshot(window, "dialog-dial"));
    const auto five = Find(dial, "5 Minutes");
    ASSERT_GE(five.first, 0) << JoinedText(dial);
    Click(five.first, five.second);
    const auto ok = Find(dial, "Ok", five.second);
    ASSERT_GE(ok.first, 0) << JoinedText(dial);
    Click(ok.first + 4, ok.second);
    screen = Screen([](const std::string& t) { return t.find("Cancel") == std::string::npos && t.find("Minutes") != std::string::npos; });
    EXPECT_EQ(screen.find("Cancel"), std::string::npos) << screen;
    EXPECT_TRUE(std::regex_search(screen, std::regex("Compression: ?5 Minutes"))) << screen;
    EXPECT_TRUE(reader->SaveScreenshot(window, "dialog-status"));
    // Stopped again before the exit dialog: at 5 minutes a second the sample's alerts and its end would
    // otherwise race the menu clicks on a loaded machine.
    ASSERT_TRUE(MenuItem("View", "Pause Game")) << Screen(Has(""));
    EXPECT_NE(Screen(Has("Stopped")).find("Stopped"), std::string::npos);

    // "Exit Orvanel 3": Cancel keeps the game; Ok ends it with 0.
    ASSERT_TRUE(OpenExitDialog()) << Screen(Has(""));
    std::vector<TextLine> exit = Lines(Has("Exit Orvanel 3"));
    EXPECT_NE(Squeezed(JoinedText(exit)).find("Exit Orvanel 3"), std::string::npos) << JoinedText(exit);
    EXPECT_TRUE(reader->SaveScreenshot(window, "dialog-exit"));
    const auto question = Find(exit, "Are you sure?");
    ASSERT_GE(question.first, 0);
    const auto cancel = Find(exit, "Cancel", question.second - 8);
    ASSERT_GE(cancel.first, 0) << JoinedText(exit);
    Click(cancel.first + 4, cancel.second);
    EXPECT_EQ(Screen(Lacks("Are you sure?")).find("Are you sure?"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(game->Running());

    ASSERT_TRUE(OpenExitDialog());
    exit = Lines(Has("Are you sure?"));
    const auto confirm = Find(exit, "Ok", Find(exit, "Are you sure?").second - 40);
    ASSERT_GE(confirm.first, 0) << JoinedText(exit);
    driver->ClickUnparked(confirm.first + 4, confirm.second);
    EXPECT_EQ(game->Wait(std::chrono::seconds(60)), 0);
}
