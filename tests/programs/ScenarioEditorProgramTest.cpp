// The scenario editor as a user meets it: Orvanel3ScenarioEditor on a program folder under a private
// Xvfb at 1024 x 768, driven with xdotool and read back. Its bar ends with the scenario pull-down; New
// Scenario opens the creator, Edit Sonar Conditions the sonar window and its ~Cancel closes it (no
// scenario is needed for either); Ctrl+F10 opens a staff note; the sample named on the command line
// shows within seconds of the window, standing still.
// Writes screens/scenario-editor/*.png.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MPLR/Catalogue.h"
#include "programs/ProgramRun.h"
#include "support/MapTestData.h"
#include "support/ProgramTestData.h"
#include "support/SampleWorld.h"
#include "support/ScreenDriver.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"
#include "uikit/XWindowReader.h"
#include "uikit/XvfbServer.h"

namespace {
const char* const kTitle = "Orvanel 3 CA Version 3.10.1.0 Release Version";
constexpr int kWidth = 1024, kHeight = 768;

class ScenarioEditorProgram : public WorldFixture {
protected:
    void TearDown() override
    {
        editor.reset();
        reader.reset();
        WorldFixture::TearDown();
    }
    TempFolder folder{"scenarioeditor"};
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ProgramRun> editor;
    std::unique_ptr<XWindowReader> reader;
};

TEST_F(ScenarioEditorProgram, TheScenarioPullDownOpensTheCreatorAndTheSonarWindow)
{
    programdata::IniKeys keys;
    keys.videoWidth = kWidth;
    keys.videoHeight = kHeight;
    keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\n";
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
    server = std::make_unique<XvfbServer>();
    editor = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T"}, ORVANEL3SCENARIOEDITOR_BINARY);
    ASSERT_GT(editor->Pid(), 0);
    reader = std::make_unique<XWindowReader>();
    ASSERT_TRUE(reader->Connected());
    const unsigned long window = reader->FindWindow(kTitle, kWidth, kHeight, std::chrono::milliseconds(120000));
    ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
    ScreenDriver screen(*reader, window, kWidth, kHeight);
    screen.Focus();
    ASSERT_TRUE(screen.DismissStartRequester()) << screen.Screen(ScreenDriver::Has("Saved Game"), std::chrono::seconds(1));
    ASSERT_NE(screen.Text(screen.Bar(), ScreenDriver::Has("Scenario")).find("Scenario"), std::string::npos);

    ASSERT_TRUE(screen.ChooseMenuItem("Scenario", "Sonar Conditions"));
    std::string text = screen.Screen(ScreenDriver::Has("Convergence Zone"));
    EXPECT_NE(text.find("Convergence Zone"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/sonar-conditions"));
    // ~Cancel (its underlined text does not read back): the button row lies two lines under the last list.
    {
        const std::vector<TextLine> lines = screen.Lines(screen.Whole(), ScreenDriver::Has("Polar Latitudes"));
        const auto [px, py] = ScreenDriver::Find(lines, "Polar Latitudes");
        ASSERT_GE(px, 0);
        const auto closed = [](const std::string& t) { return t.find("Convergence Zone") == std::string::npos; };
        for (int attempt = 0; attempt < 3 && !closed(screen.Screen(ScreenDriver::Has("Scenario"))); ++attempt) {
            screen.Click(px + 40, py + 43);
            screen.Text(screen.Whole(), closed, nullptr, std::chrono::seconds(10));
        }
        ASSERT_TRUE(closed(screen.Screen(ScreenDriver::Has("Scenario"))));
    }
    // The first item reads back just under the bar's own line.
    {
        const auto [sx, sy] = ScreenDriver::Find(screen.Lines(screen.Bar(), ScreenDriver::Has("Scenario")), "Scenario");
        ASSERT_GE(sx, 0);
        std::vector<TextLine> lines;
        const std::string menu = screen.OpenPullDown(sx + 4, ScreenDriver::Has("New Scenario"), &lines);
        const auto [nx, ny] = ScreenDriver::Find(lines, "New Scenario", 12);
        ASSERT_GE(nx, 0) << menu;
        screen.Click(nx + 8, ny);
    }
    text = screen.Screen(ScreenDriver::Has("Scenario Data Selection"));
    EXPECT_NE(text.find("Scenario Data Selection"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/creator"));
    // Ctrl+F10 reaches the bar from the open dialog: a new staff note.
    std::string note;
    for (int attempt = 0; attempt < 3 && note.find("Showtime") == std::string::npos; ++attempt) {
        screen.Keys({"ctrl+F10"});
        note = screen.Text(screen.Whole(), ScreenDriver::Has("Showtime"), nullptr, std::chrono::seconds(10));
    }
    EXPECT_NE(note.find("Showtime"), std::string::npos) << note;
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/staff-note"));

    reader->SendDeleteWindow(window);
    screen.Keys({"Return"});
    EXPECT_EQ(editor->Wait(std::chrono::seconds(60)), 0) << folder.Read("stderr.txt");
    // Its log is named by its own short name, not the database editor's.
    EXPECT_TRUE(std::filesystem::exists(folder.File("debug_Rirudivu_b0.txt")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("debug_Q7Editor_b0.txt")));
}

}  // namespace

namespace {
// As tools/edit Sample.scn starts it: the sample ini with the editors' section, the scenario named on
// the command line. Its main map and message log show within seconds of the window, not after a black
// screen.
TEST_F(ScenarioEditorProgram, TheSampleNamedOnTheCommandLineShowsWithinSecondsOfTheWindow)
{
    programdata::IniKeys keys;  // the sample's 640 x 480, the [Editor] section's 1024 x 768
    keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\n";
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
    folder.Write("orvanel3.ini", folder.Read("orvanel3.ini") + "[Editor]\nVideoWidth=1024\nVideoHeight=768\nLoadList=*.SCN,*.SAV\n");
    std::string error;
    ASSERT_FALSE(sample::WriteSampleScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error).empty()) << error;
    server = std::make_unique<XvfbServer>();
    editor = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T", "-SEditor", "Sample.scn"},
                                          ORVANEL3SCENARIOEDITOR_BINARY);
    ASSERT_GT(editor->Pid(), 0);
    reader = std::make_unique<XWindowReader>();
    ASSERT_TRUE(reader->Connected());
    const unsigned long window = reader->FindWindow(kTitle, kWidth, kHeight, std::chrono::milliseconds(120000));
    ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
    const auto shown = std::chrono::steady_clock::now();
    ScreenDriver screen(*reader, window, kWidth, kHeight);
    const auto loaded = [](const std::string& t) {
        return t.find("Main Map") != std::string::npos && t.find("Done Loading Scenario") != std::string::npos;
    };
    const std::string text = screen.Screen(loaded, std::chrono::seconds(20));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shown);
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/sample-on-start"));
    ASSERT_TRUE(loaded(text)) << text;
    // A few seconds even under the sanitizers on a loaded machine; the screen is read back in about one.
    EXPECT_LT(took.count(), 8000) << "the sample showed " << took.count() << " ms after the window";
    // The editor is no game: its world stands still, and the sample's staff report, due 3 s in, never
    // comes (it came with the first tick, a moment after loading).
    const std::string later = screen.Screen(ScreenDriver::Has("submarine reported near"), std::chrono::seconds(3));
    EXPECT_EQ(later.find("submarine reported near"), std::string::npos) << later;
}

TEST_F(ScenarioEditorProgram, BatchRebuildFromBattlesetListsTheFoldersBattlesetsByTitle)
{
    programdata::IniKeys keys;
    keys.videoWidth = kWidth;
    keys.videoHeight = kHeight;
    keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\n";
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
    std::filesystem::create_directories(folder.Dir() + "SCENARIO");
    ASSERT_TRUE(sample::WriteSampleBattleSet(folder.Dir() + "SCENARIO/"));
    BattlesetFile second;
    second.name = "Second Battles";
    ASSERT_TRUE(sample::WriteBattleSet(folder.Dir() + "SCENARIO/Second.DSD", second));
    server = std::make_unique<XvfbServer>();
    editor = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T"}, ORVANEL3SCENARIOEDITOR_BINARY);
    ASSERT_GT(editor->Pid(), 0);
    reader = std::make_unique<XWindowReader>();
    ASSERT_TRUE(reader->Connected());
    const unsigned long window = reader->FindWindow(kTitle, kWidth, kHeight, std::chrono::milliseconds(120000));
    ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
    ScreenDriver screen(*reader, window, kWidth, kHeight);
    screen.Focus();
    ASSERT_TRUE(screen.DismissStartRequester()) << screen.Screen(ScreenDriver::Has("Saved Game"), std::chrono::seconds(1));
    ASSERT_NE(screen.Text(screen.Bar(), ScreenDriver::Has("Scenario")).find("Scenario"), std::string::npos);

    // Scenario > Batch Rebuild opens its sub-menu; its From Battleset opens the choice.
    std::string text;
    for (int attempt = 0; attempt < 3 && text.find("Select Battleset to Rebuild") == std::string::npos; ++attempt) {
        ASSERT_TRUE(screen.ChooseMenuItem("Scenario", "Batch Rebuild", 8, kHeight - 40));
        std::vector<TextLine> lines;
        screen.Text(screen.Whole(), ScreenDriver::Has("From Scenlist.ini"), &lines, std::chrono::seconds(10));
        const auto [bx, by] = ScreenDriver::Find(lines, "Batch Rebuild", 22);
        const auto [fx, fy] = ScreenDriver::Find(lines, "From Battleset", by < 0 ? 22 : by - 4);
        if (fx < 0) {
            screen.Keys({"Escape", "Escape"});
            continue;
        }
        screen.Click(fx + 8, fy, 8, kHeight - 40);
        text = screen.Screen(ScreenDriver::Has("Select Battleset to Rebuild"), std::chrono::seconds(10));
    }
    ASSERT_NE(text.find("Select Battleset to Rebuild"), std::string::npos) << text;
    // The entries' titles (blue on the list's grey buttons) do not read back; the headless choice test
    // checks them, the picture shows both.
    EXPECT_NE(text.find("Choose one"), std::string::npos) << text;
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/battleset-choice"));

    reader->SendDeleteWindow(window);
    screen.Keys({"Return"});
    EXPECT_EQ(editor->Wait(std::chrono::seconds(60)), 0) << folder.Read("stderr.txt");
}
}  // namespace
