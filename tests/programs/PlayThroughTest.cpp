// The game from its start screen, as a player meets it under a private Xvfb: "Scenario Selection" lists
// the sample battle set with its description; clicking "Sample" shows the scenario's description; Enter
// loads it and opens the side choice offering Blue only, with Blue's briefing; Difficulty, Hard, Ok;
// Ok: the map with the message log; Side Orders shows Blue's briefing; with real time enforced F12 twice shows "Game Paused" and Resume
// goes on; Resign shows the outcome window over the evaluation, which begins with the early end; End
// Scenario brings back the start screen; Alt+X and Enter end the program with 0. A second run shows Load
// File's requester listing the sample files and Esc brings the start screen back. Writes
// screens/play-through/NN-<screen>.png.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "programs/ProgramRun.h"
#include "support/ProgramTestData.h"
#include "support/RunCommand.h"
#include "support/SampleWorld.h"
#include "support/ScreenDriver.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"
#include "uikit/XWindowReader.h"
#include "uikit/XvfbServer.h"

namespace {
const char* const kTitle = "Orvanel 3 CA Version 3.10.1.0 Release Version";
constexpr int kWidth = 640, kHeight = 480;

class PlayThrough : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        programdata::IniKeys keys;
        keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\nLoadList=*.SCN,*.SAV\n";
        ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
        std::string error;
        const std::string scenarios = folder.Dir() + "SCENARIO/";
        ASSERT_FALSE(sample::WriteSampleScenario(scenarios, sample::DefaultMapDataFolder(), error).empty()) << error;
        ASSERT_FALSE(sample::WriteVictoryScenario(scenarios, sample::DefaultMapDataFolder(), error).empty()) << error;
        ASSERT_TRUE(sample::WriteSampleBattleSet(scenarios));
        server = std::make_unique<XvfbServer>();
    }
    void TearDown() override
    {
        driver.reset();
        game.reset();
        reader.reset();
        WorldFixture::TearDown();
    }
    /// The game started with `-T` and no scenario, its window found and focused.
    void Start()
    {
        game = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T"});
        ASSERT_GT(game->Pid(), 0);
        reader = std::make_unique<XWindowReader>();
        ASSERT_TRUE(reader->Connected());
        window = reader->FindWindow(kTitle, kWidth, kHeight, std::chrono::duration_cast<std::chrono::milliseconds>(ScreenDriver::kPatience));
        ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
        driver = std::make_unique<ScreenDriver>(*reader, window, kWidth, kHeight);
        driver->Focus();
    }
    /// Where the last occurrence of `word` on a line stands (x of its first letter's middle), searching
    /// lines from `fromY` down; x < 0 when absent.
    static std::pair<int, int> FindLast(const std::vector<TextLine>& lines, const std::string& word, int fromY = 0)
    {
        for (const TextLine& l : lines) {
            if (l.y < fromY) continue;
            const auto at = l.text.rfind(word);
            if (at != std::string::npos) return {l.columns[at] + 4, l.y + 8};
        }
        return {-1, -1};
    }
    void Shot(const std::string& name) { EXPECT_TRUE(reader->SaveScreenshot(window, "play-through/" + name)); }

    TempFolder folder{"playthrough"};
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ProgramRun> game;
    std::unique_ptr<XWindowReader> reader;
    std::unique_ptr<ScreenDriver> driver;
    unsigned long window = 0;
};

TEST_F(PlayThrough, StartScreenSideChoiceDifficultyAndTheGameThenExit)
{
    Start();
    std::vector<TextLine> lines;
    const std::string start = driver->Text(driver->Whole(), ScreenDriver::Has("Sample Battles"), &lines);
    ASSERT_NE(start.find("Scenario Selection"), std::string::npos) << start << folder.Read("stderr.txt");
    EXPECT_NE(start.find("Sample Battles"), std::string::npos) << start;
    EXPECT_NE(start.find("Victory"), std::string::npos) << start;
    EXPECT_NE(start.find("The sample waters south of"), std::string::npos) << start;
    Shot("01-start-screen");

    // "Sample" in the scenario list (right of the battle set of the same word).
    const auto [sx, sy] = FindLast(lines, "Sample");
    ASSERT_GE(sx, kWidth / 2) << start;
    driver->Click(sx + 8, sy);
    const std::string chosen = driver->Screen(ScreenDriver::Has("Caribbean: a Blue carrier group"));
    EXPECT_NE(chosen.find("Caribbean: a Blue carrier group"), std::string::npos) << chosen;
    Shot("02-scenario-description");

    // Enter: the scenario loads and the side choice offers Blue, with its briefing.
    driver->Keys({"Return"});
    // The side choice opens while the scenario loads; the start screen goes on the next pass.
    const std::string sides = driver->Screen([](const std::string& t) {
        return t.find("the task group east") != std::string::npos && t.find("Scenario Selection") == std::string::npos;
    });
    ASSERT_NE(sides.find("Difficulty"), std::string::npos) << sides << folder.Read("stderr.txt");
    EXPECT_NE(sides.find("Blue"), std::string::npos) << sides;
    EXPECT_NE(sides.find("the task group east"), std::string::npos) << sides;
    EXPECT_EQ(sides.find("Scenario Selection"), std::string::npos) << "the start screen closed";
    Shot("03-side-choice");

    std::vector<TextLine> sideLines;
    driver->Text(driver->Whole(), ScreenDriver::Has("Difficulty"), &sideLines);
    const auto [dx, dy] = ScreenDriver::Find(sideLines, "Difficulty", kHeight / 3);
    ASSERT_GE(dx, 0);
    driver->Click(dx + 8, dy);
    std::vector<TextLine> levelLines;
    const std::string levels = driver->Text(driver->Whole(), ScreenDriver::Has("Difficulty Level"), &levelLines);
    ASSERT_NE(levels.find("Difficulty Level"), std::string::npos) << levels;
    Shot("04-difficulty");
    const auto [hx, hy] = ScreenDriver::Find(levelLines, "Hard");
    ASSERT_GE(hx, 0) << levels;
    driver->Click(hx, hy);
    const auto [okx, oky] = FindLast(levelLines, "Ok", hy);
    ASSERT_GE(okx, 0) << levels;
    driver->Click(okx, oky);
    const std::string back = driver->Screen(ScreenDriver::Lacks("Difficulty Level"));
    EXPECT_EQ(back.find("Difficulty Level"), std::string::npos) << back;

    // Ok in the side choice: the game with its message log.
    std::vector<TextLine> again;
    driver->Text(driver->Whole(), ScreenDriver::Has("Difficulty"), &again);
    const auto [cx, cy] = ScreenDriver::Find(again, "Ok", kHeight / 3);
    ASSERT_GE(cx, 0);
    driver->Click(cx, cy);
    const std::string playing = driver->Screen(ScreenDriver::Has("Done Loading Scenario."));
    EXPECT_NE(playing.find("Done Loading Scenario."), std::string::npos) << playing;
    EXPECT_EQ(playing.find("Choose Side"), std::string::npos) << playing;
    Shot("05-game");

    // The Window menu's Side Orders: Blue's briefing in the orders window; Esc closes it.
    ASSERT_TRUE(driver->ChooseMenuItem("Window", "Side Orders"));
    const std::string orders = driver->Screen(ScreenDriver::Has("the task group east"));
    EXPECT_NE(orders.find("Orders"), std::string::npos) << orders;
    EXPECT_NE(orders.find("the task group east"), std::string::npos) << orders;
    Shot("05-orders");
    driver->Keys({"Escape"});
    driver->Screen(ScreenDriver::Lacks("the task group east"));

    // Hard enforces real time: F12 starts the clock, F12 again stops it and the pause window shows;
    // Resume starts it again.
    driver->Click(kWidth - 60, 60);
    driver->Keys({"F12", "F12"});
    std::vector<TextLine> pauseLines;
    const std::string paused = driver->Text(driver->Whole(), ScreenDriver::Has("Game Paused"), &pauseLines);
    ASSERT_NE(paused.find("Game Paused"), std::string::npos) << paused;
    Shot("06-paused");
    const auto [rx, ry] = ScreenDriver::Find(pauseLines, "Resume");
    ASSERT_GE(rx, 0) << paused;
    driver->Click(rx, ry);
    const std::string resumed = driver->Screen(ScreenDriver::Lacks("Game Paused"));
    EXPECT_EQ(resumed.find("Game Paused"), std::string::npos) << resumed;

    // Resign: the outcome window over the evaluation, which begins with the early end.
    ASSERT_TRUE(driver->ChooseMenuItem("Game", "Resign"));
    driver->Screen(ScreenDriver::Has("Resign"));
    driver->Keys({"Return"});
    std::vector<TextLine> outcomeLines;
    const std::string outcome = driver->Text(driver->Whole(), ScreenDriver::Has("Continue"), &outcomeLines);
    ASSERT_NE(outcome.find("Continue"), std::string::npos) << outcome << folder.Read("stderr.txt");
    EXPECT_NE(outcome.find("victory conditions"), std::string::npos) << outcome;
    Shot("07-outcome");
    const auto [ox, oy] = ScreenDriver::Find(outcomeLines, "Continue");
    driver->Click(ox, oy);
    std::vector<TextLine> endLines;
    const std::string evaluation = driver->Text(driver->Whole(), ScreenDriver::Has("Scenario Terminated Before Duration Expired."), &endLines);
    EXPECT_NE(evaluation.find("End of Scenario Evaluation"), std::string::npos) << evaluation;
    EXPECT_NE(evaluation.find("Scenario Terminated Before Duration Expired."), std::string::npos) << evaluation;
    EXPECT_NE(evaluation.find("Blue"), std::string::npos) << evaluation;
    Shot("08-evaluation");

    // End Scenario: back to the start screen.
    const auto [ex, ey] = ScreenDriver::Find(endLines, "End Scenario");
    ASSERT_GE(ex, 0) << evaluation;
    driver->Click(ex + 8, ey);
    const std::string again2 = driver->Screen(ScreenDriver::Has("Scenario Selection"));
    EXPECT_NE(again2.find("Scenario Selection"), std::string::npos) << again2;
    Shot("09-start-screen-again");

    // Alt+X asks; Enter confirms; the program ends normally.
    driver->Keys({"alt+x"});
    driver->Screen(ScreenDriver::Has("Exit"));
    driver->Keys({"Return"});
    EXPECT_EQ(game->Wait(std::chrono::seconds(60)), 0) << folder.Read("stderr.txt");
}

TEST_F(PlayThrough, LoadFileListsTheScenariosAndEscReturnsToTheStartScreen)
{
    Start();
    std::vector<TextLine> lines;
    const std::string start = driver->Text(driver->Whole(), ScreenDriver::Has("Load File"), &lines);
    const auto [lx, ly] = ScreenDriver::Find(lines, "Load File");
    ASSERT_GE(lx, 0) << start << folder.Read("stderr.txt");
    driver->Click(lx + 8, ly);
    const std::string requester = driver->Screen(ScreenDriver::Has("Victory.SCN"));
    EXPECT_NE(requester.find("Sample.SCN"), std::string::npos) << requester;
    EXPECT_NE(requester.find("Victory.SCN"), std::string::npos) << requester;
    EXPECT_NE(requester.find("Load Battleset"), std::string::npos) << requester;
    EXPECT_EQ(requester.find("Scenario Selection"), std::string::npos) << requester;
    Shot("10-load-file");
    driver->Keys({"Escape"});
    const std::string back = driver->Screen(ScreenDriver::Has("Scenario Selection"));
    EXPECT_NE(back.find("Scenario Selection"), std::string::npos) << back;
    EXPECT_EQ(back.find("Victory.SCN"), std::string::npos) << back;
    Shot("11-back-to-start");
    ASSERT_TRUE(game->Running());
}

}  // namespace
