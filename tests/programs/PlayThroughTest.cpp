// The game from its start screen, as a player meets it under a private Xvfb, in five legs (each a test of
// its own, run in order by CTest) in one folder the legs hand on:
// 1. "Scenario Selection" lists the sample battle set; "Sample" shows its description; Enter opens the
//    side choice offering Blue alone with its briefing; Difficulty, Hard, Ok; Ok: the map, status bar and
//    message log; each pull-down; Side Orders; Save As "play1" writes SCENARIO/play1.SAV on Hard.
// 2. The game on play1.SAV: Space selects a unit the unit board names, REPORT reports it; Window >
//    Platform Display shows the carrier's sheet, Picture shows its class picture in the media viewer's own
//    window, and Esc on the display closes the viewer with it (the viewer and its widget are set up beside
//    the game as tools/play sets them); F3, two map clicks, F3, the status bar and board still in front of
//    the map; F12 starts the clock, keypad plus twice raises the compression shown; F12 shows "Game
//    Paused" with its picture, Resume.
// 3. The game on play1.SAV at the top compression: the sample ends, the outcome window, Continue, the
//    evaluation naming Blue; End Scenario brings back the start screen; Alt+X and Enter end the program
//    with 0, leaving its recording.
// 4. From the start screen: Resign; the report starts "Scenario Terminated Before Duration Expired.".
// 5. VCR Playback plays the third leg's recording; End Playback brings back the start screen; Load File
//    lists scenarios and saves, Esc returns.
// Writes screens/play-through/NN-<screen>.png; at each of them the game's label log (ORVANEL_LABEL_LOG)
// must name no label drawn cut by its box at 640 x 480.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <thread>
#include <utility>
#include <string>
#include <vector>

#include "Arena/EditorBuild.h"
#include "Arena/ScenarioHeader.h"
#include "common/ByteReader.h"
#include "common/IniFile.h"
#include "gameui/PcxPicture.h"
#include "gameui/ProgramPalettes.h"
#include "common/ResourceLoader.h"
#include "programs/LabelLog.h"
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
// The sample's carrier class shows ship picture 1.
constexpr std::uint32_t kCarrierPicture = 0xC0000u + 1;

/// The legs' program folder under the tests' working folder: the first leg makes it afresh, the others
/// take over what the legs before left in it (the saved game, the recording).
struct LegsFolder {
    std::string dir = std::filesystem::current_path().string() + "/play-through-legs/";
    std::string Dir() const { return dir; }
    std::filesystem::path Path() const { return dir; }
    std::string Read(const std::string& name) const { return ReadAll(dir + name); }
};

// The names of the first and last legs and of the file where the third leg names the recording it left.
const char* const kFirstLeg = "TheStartScreenLeadsToTheGameOnHardAndItsSave";
const char* const kLastLeg = "TheRecordingPlaysBackAndLoadFileListsScenariosAndSaves";
const char* const kRecordingNote = "recording.txt";

class PlayThrough : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        std::error_code ec;
        if (testing::UnitTest::GetInstance()->current_test_info()->name() == std::string(kFirstLeg))
            std::filesystem::remove_all(folder.Dir(), ec);
        if (!std::filesystem::exists(folder.Dir() + "SCENARIO/Sample.SCN")) {
            programdata::IniKeys keys;
            keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\nLoadList=*.SCN,*.SAV\nVCROut=ON\n";
            ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
            std::string error;
            const std::string scenarios = folder.Dir() + "SCENARIO/";
            // Four game hours: at a minute a second the steps before the top compression have time to spare.
            ASSERT_FALSE(
                sample::WriteSampleScenario(scenarios, sample::DefaultMapDataFolder(), error, sample::Options{"Sample", 4 * 3600}).empty())
                << error;
            ASSERT_FALSE(sample::WriteVictoryScenario(scenarios, sample::DefaultMapDataFolder(), error).empty()) << error;
            ASSERT_TRUE(sample::WriteSampleBattleSet(scenarios));
            // The viewer beside the game.
            std::filesystem::create_symlink(ORVANEL_VIEWER_PROGRAM, folder.Dir() + "Zelmar");
        }
        // The viewer's widget in the folder's own registry file, which the game inherits; the viewer's
        // window messages under the folder.
        for (const char* name : {"ORVANEL_COM_REGISTRY", "XDG_RUNTIME_DIR"})
            if (const char* was = std::getenv(name)) keptEnvironment.emplace_back(name, was);
        ::setenv("ORVANEL_COM_REGISTRY", (folder.Dir() + "com-registry").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", folder.Path().string().c_str(), 1);
        // The game writes each label it draws cut by its box to this file: every screen shot is read for it.
        labels = std::make_unique<LabelLog>(folder.Dir() + "labels-cut.txt");
        void* lib = ::dlopen(ORVANEL_ZELMAR, RTLD_NOW);
        ASSERT_NE(lib, nullptr) << ::dlerror();
        auto reg = reinterpret_cast<std::int32_t (*)()>(::dlsym(lib, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), 0);
        ::dlclose(lib);
        server = std::make_unique<XvfbServer>();
    }
    void TearDown() override
    {
        driver.reset();
        game.reset();
        reader.reset();
        ::unsetenv("ORVANEL_COM_REGISTRY");
        ::unsetenv("XDG_RUNTIME_DIR");
        for (const auto& [name, value] : keptEnvironment) ::setenv(name.c_str(), value.c_str(), 1);
        labels.reset();
        // The last leg leaves no folder behind, unless for a look at what failed.
        if (testing::UnitTest::GetInstance()->current_test_info()->name() == std::string(kLastLeg) && !HasFailure()) {
            std::error_code ec;
            std::filesystem::remove_all(folder.Dir(), ec);
        }
        WorldFixture::TearDown();
    }
    /// The game started with `-T` and `more` (no scenario: the start screen), its window found and focused.
    void Start(const std::vector<std::string>& more = {})
    {
        std::vector<std::string> args{"-T"};
        args.insert(args.end(), more.begin(), more.end());
        game = std::make_unique<ProgramRun>(folder.Dir(), args);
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
    /// The screen as a PNG under screens/play-through/, and no label of it drawn cut (the game's own
    /// label log, which names the window and the text, has nothing new).
    void Shot(const std::string& name)
    {
        EXPECT_TRUE(reader->SaveScreenshot(window, "play-through/" + name));
        const std::string cut = labels->Cut();
        EXPECT_EQ(cut.size(), cutSeen) << "labels drawn cut by " << name << ":\n" << cut.substr(std::min(cutSeen, cut.size()));
        cutSeen = cut.size();
    }
    /// The class picture as the game's decoder reads it from the folder's resource files.
    std::unique_ptr<PcxPicture> DecodeHere(std::uint32_t key)
    {
        const std::filesystem::path here = std::filesystem::current_path();
        std::filesystem::current_path(folder.Dir());
        IniFile ini(folder.Dir() + "Orvanel3.ini");
        const auto status = ResourceLoader::Initialize(ini, "Orvanel3", folder.Dir(), "");
        auto picture = status == ResourceLoader::kUsable ? std::make_unique<PcxPicture>(key, false) : nullptr;
        ResourceLoader::Shutdown();
        std::filesystem::current_path(here);
        return picture;
    }
    /// How many of a grid of the picture's points the window shows in the picture's colours, read until
    /// nine in ten do or `patience` runs out (a window is mapped a moment before its owner draws into it).
    std::pair<int, int> MatchPicture(unsigned long shown, const PcxPicture& picture, std::chrono::seconds patience)
    {
        const bool sixBit = picture.palette[3] == 255 || picture.palette[3] == 254;
        auto c = [&](std::size_t at) { return sixBit ? (picture.palette[at] << 2 | picture.palette[at] >> 4) & 0xFF : picture.palette[at]; };
        int matching = 0, points = 0;
        const auto by = std::chrono::steady_clock::now() + patience;
        do {
            if (points != 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            matching = points = 0;
            for (int py = 2; py < picture.height; py += 9)
                for (int px = 2; px < picture.width; px += 9) {
                    ++points;
                    const std::size_t e = static_cast<std::size_t>(picture.Pixel(px, py)) * 4;
                    Rgb seen{};
                    if (reader->Pixel(shown, px, py, seen) && std::abs(seen.r - c(e)) <= 2 && std::abs(seen.g - c(e + 1)) <= 2 &&
                        std::abs(seen.b - c(e + 2)) <= 2)
                        ++matching;
                }
        } while (matching * 10 < points * 9 && std::chrono::steady_clock::now() < by);
        return {matching, points};
    }
    /// How many colours a box of the window shows.
    int Colours(int left, int top, int width, int height)
    {
        std::set<int> seen;
        for (int y = top; y < top + height; y += 3)
            for (int x = left; x < left + width; x += 3) {
                Rgb c{};
                if (reader->Pixel(window, x, y, c)) seen.insert((c.r << 16) | (c.g << 8) | c.b);
            }
        return static_cast<int>(seen.size());
    }
    /// The Window menu's Status Bar, in front. The pull-down's first item stands level with the bar's
    /// lower edge, where ChooseMenuItem does not look.
    void ShowStatusBar()
    {
        std::vector<TextLine> barLines;
        driver->Text(driver->Bar(), ScreenDriver::Has("Window"), &barLines);
        const auto [wx, wy] = ScreenDriver::Find(barLines, "Window");
        ASSERT_GE(wx, 0);
        // Read in the pull-down's own column: once shown, the status bar stands beside it on rows that do
        // not line up with the items', and rows read across both come out garbled.
        const ScreenDriver::Box column{wx - 12, 0, 180, kHeight / 2};
        std::vector<TextLine> items;
        std::string menu;
        for (int attempt = 0; attempt < 3 && menu.find("Status Bar") == std::string::npos; ++attempt) {
            driver->Click(wx + 4, driver->Bar().height / 2);
            menu = driver->Text(column, ScreenDriver::Has("Status Bar"), &items, std::chrono::seconds(10));
        }
        const auto [bx, by] = ScreenDriver::Find(items, "Status Bar", 12);
        if (bx < 0) Shot("status-bar-missing");
        ASSERT_GE(bx, 0) << menu;
        driver->Click(bx + 8, by);
    }
    /// From the start screen: "Sample" shows its description, Enter loads it and the side choice offers
    /// Blue only with its briefing; on `hard` Difficulty, Hard, Ok; Ok: the map, status bar and message log.
    void OpenSample(bool hard)
    {
        std::vector<TextLine> lines;
        const std::string start = driver->Text(driver->Whole(), ScreenDriver::Has("Sample Battles"), &lines);
        // "Sample" in the scenario list (right of the battle set of the same word).
        const auto [sx, sy] = FindLast(lines, "Sample");
        ASSERT_GE(sx, kWidth / 2) << start;
        // A click can be lost while the start screen is still busy: clicked again until the text shows.
        std::string chosen;
        for (int attempt = 0; attempt < 4 && chosen.find("Caribbean: a Blue carrier group") == std::string::npos; ++attempt) {
            driver->Click(sx + 8, sy);
            chosen = driver->Screen(ScreenDriver::Has("Caribbean: a Blue carrier group"), std::chrono::seconds(20));
        }
        EXPECT_NE(chosen.find("Caribbean: a Blue carrier group"), std::string::npos) << chosen;
        if (hard) Shot("02-scenario-description");

        driver->Keys({"Return"});
        // The side choice opens while the scenario loads; the start screen goes on the next pass.
        const std::string sides = driver->Screen([](const std::string& t) {
            return t.find("the task group through") != std::string::npos && t.find("Scenario Selection") == std::string::npos;
        });
        ASSERT_NE(sides.find("Difficulty"), std::string::npos) << sides << folder.Read("stderr.txt");
        EXPECT_NE(sides.find("Blue"), std::string::npos) << sides;
        // The side list (left of the briefing) holds Blue alone: Red is the computer's.
        const std::string listed = driver->Text({20, 150, 185, 170}, ScreenDriver::Has("Blue"));
        std::vector<std::string> words;
        const std::regex word("[A-Za-z]{2,}");
        for (auto it = std::sregex_iterator(listed.begin(), listed.end(), word); it != std::sregex_iterator(); ++it) words.push_back(it->str());
        EXPECT_EQ(words, std::vector<std::string>{"Blue"}) << listed;
        EXPECT_NE(sides.find("the task group through"), std::string::npos) << sides;
        EXPECT_EQ(sides.find("Scenario Selection"), std::string::npos) << "the start screen closed";
        if (hard) Shot("03-side-choice");

        if (hard) {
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
        }

        // Ok in the side choice: the game with its status bar and message log.
        std::vector<TextLine> again;
        driver->Text(driver->Whole(), ScreenDriver::Has("Difficulty"), &again);
        const auto [cx, cy] = ScreenDriver::Find(again, "Ok", kHeight / 3);
        ASSERT_GE(cx, 0);
        driver->Click(cx, cy);
        // The log's five rows show the level's lines and the sample's first ones (the staff's report, the
        // idle oiler), which come once the load is done and push its last line out of sight; the game is on
        // once the side choice is gone too.
        const std::string playing = driver->Screen([](const std::string& t) {
            return t.find(sample::kStaffReport) != std::string::npos && t.find("Choose Side") == std::string::npos;
        });
        EXPECT_NE(playing.find(sample::kStaffReport), std::string::npos) << playing;
        EXPECT_EQ(playing.find("Choose Side"), std::string::npos) << playing;
        // The Window menu's Status Bar: the game's clock and compression.
        ShowStatusBar();
        const std::string bar = driver->Screen(ScreenDriver::Has("Compression:"));
        EXPECT_NE(bar.find("Compression:"), std::string::npos) << "the status bar: " << bar;
        EXPECT_EQ(playing.find("Choose Side"), std::string::npos) << playing;
        if (!hard) return;
        Shot("05-game");
        // Each pull-down of the bar, shot (and its labels checked) while it is open; Esc closes it.
        const std::vector<std::pair<std::string, std::string>> pullDowns = {
            {"Game", "Save As"}, {"View", "Mouseover Display"}, {"Mission", "Create Mission"}, {"Window", "Status Bar"}};
        for (const auto& [title, item] : pullDowns) {
            std::vector<TextLine> barLines;
            driver->Text(driver->Bar(), ScreenDriver::Has(title), &barLines);
            const int x = ScreenDriver::Find(barLines, title).first;
            ASSERT_GE(x, 0) << title;
            const std::string menu = driver->OpenPullDown(x + 4, ScreenDriver::Has(item));
            EXPECT_NE(menu.find(item), std::string::npos) << title << ": " << menu;
            Shot("05-menu-" + title);
            driver->Keys({"Escape"});
            driver->Screen(ScreenDriver::Lacks(item), std::chrono::seconds(10));
        }
    }
    /// The recordings in the scenario folder.
    std::set<std::string> Recordings() const
    {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder.Dir() + "SCENARIO", ec))
            if (e.path().extension() == ".VCR") names.insert(e.path().filename().string());
        return names;
    }
    /// The game started on the first leg's saved game: the side is Blue's already, so no side choice; the
    /// map with the status bar and message log as they were saved.
    void OpenSave()
    {
        ASSERT_TRUE(std::filesystem::exists(folder.Dir() + "SCENARIO/play1.SAV")) << "no saved game in " << folder.Dir()
                                                                                  << ": run the legs in order from the first";
        Start({"play1.SAV"});
        ASSERT_FALSE(HasFatalFailure());
        const std::string playing = driver->Screen([](const std::string& t) {
            return t.find("Done Loading Scenario.") != std::string::npos && t.find("Compression:") != std::string::npos;
        });
        ASSERT_NE(playing.find("Done Loading Scenario."), std::string::npos) << playing << folder.Read("stderr.txt");
        EXPECT_NE(playing.find("Compression:"), std::string::npos) << "the saved status bar: " << playing;
        EXPECT_EQ(playing.find("Choose Side"), std::string::npos) << playing;
    }
    /// "End Scenario" in the evaluation: the start screen again; Alt+X and Enter: the program ends with 0.
    void EndScenarioAndExit(const std::vector<TextLine>& endLines, const std::string& evaluation, const std::string& shot)
    {
        const auto [ex, ey] = ScreenDriver::Find(endLines, "End Scenario");
        ASSERT_GE(ex, 0) << evaluation;
        driver->Click(ex + 8, ey);
        const std::string again = driver->Screen(ScreenDriver::Has("Scenario Selection"));
        EXPECT_NE(again.find("Scenario Selection"), std::string::npos) << again;
        Shot(shot);
        driver->Keys({"alt+x"});
        driver->Screen(ScreenDriver::Has("Exit"));
        driver->Keys({"Return"});
        EXPECT_EQ(game->Wait(std::chrono::seconds(60)), 0) << folder.Read("stderr.txt");
        driver.reset();
        reader.reset();
        game.reset();
    }

    LegsFolder folder;
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ProgramRun> game;
    std::unique_ptr<XWindowReader> reader;
    std::unique_ptr<ScreenDriver> driver;
    unsigned long window = 0;
    std::vector<std::pair<std::string, std::string>> keptEnvironment;
    std::unique_ptr<LabelLog> labels;
    std::size_t cutSeen = 0;
};

// The start screen to the game on Hard, each pull-down, Side Orders, and the game saved as play1.
TEST_F(PlayThrough, TheStartScreenLeadsToTheGameOnHardAndItsSave)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<TextLine> lines;
    const std::string start = driver->Text(driver->Whole(), ScreenDriver::Has("Sample Battles"), &lines);
    ASSERT_NE(start.find("Scenario Selection"), std::string::npos) << start << folder.Read("stderr.txt");
    EXPECT_NE(start.find("Sample Battles"), std::string::npos) << start;
    EXPECT_NE(start.find("Victory"), std::string::npos) << start;
    EXPECT_NE(start.find("The sample waters south of"), std::string::npos) << start;
    Shot("01-start-screen");
    OpenSample(true);
    ASSERT_FALSE(HasFatalFailure());

    // The Window menu's Side Orders: Blue's briefing in the orders window; Esc closes it.
    ASSERT_TRUE(driver->ChooseMenuItem("Window", "Side Orders"));
    const std::string orders = driver->Screen(ScreenDriver::Has("the task group through"));
    EXPECT_NE(orders.find("Orders"), std::string::npos) << orders;
    EXPECT_NE(orders.find("the task group through"), std::string::npos) << orders;
    Shot("05-orders");
    driver->Keys({"Escape"});
    driver->Screen(ScreenDriver::Lacks("the task group through"));

    // Save As "play1": SCENARIO/play1.SAV, a saved game on Hard.
    if (!driver->ChooseMenuItem("Game", "Save As")) {
        Shot("save-as-missing");
        FAIL() << "no Save As in the Game pull-down: " << driver->Screen(ScreenDriver::Has("Save As"), std::chrono::seconds(1));
    }
    std::vector<TextLine> saveLines;
    const std::string saving = driver->Text(driver->Whole(), ScreenDriver::Has("Save Game As"), &saveLines);
    Shot("11-save-as");
    ASSERT_NE(saving.find("Save Game As"), std::string::npos) << saving;
    // The name field holds the pattern; without it read back the field is the current one.
    const auto [nx, ny] = ScreenDriver::Find(saveLines, "*.SAV");
    if (nx >= 0) driver->Click(nx + 8, ny);
    driver->Keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "p", "l", "a", "y", "1"});
    const int titleAt = ScreenDriver::Find(saveLines, "Save Game As").second;
    const auto [sx2, sy2] = ScreenDriver::Find(saveLines, "Ok", titleAt);
    ASSERT_GE(sx2, 0) << saving;
    driver->Click(sx2 + 4, sy2);
    driver->Screen(ScreenDriver::Lacks("Save Game As"));
    const std::string saved = folder.Dir() + "SCENARIO/play1.SAV";
    for (int i = 0; i < 100 && !std::filesystem::exists(saved); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(std::filesystem::exists(saved)) << folder.Read("stderr.txt");
    {
        const std::string bytes = folder.Read("SCENARIO/play1.SAV");
        ByteReader r(bytes);
        // Read as the editors read it: this process holds none of the game's database.
        EditorBuildScope editor;
        ScenarioHeader header;
        std::string error, notes;
        ASSERT_TRUE(header.Read(r, error, notes)) << error;
        EXPECT_TRUE(header.IsSavedGame());
        const std::uint16_t realism = r.u16();
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(realism & 0x100, 0x100) << "saved on Hard: real time enforced";
    }
}

// The saved game: the unit board and report, the platform display and the viewer, a path, the clock.
TEST_F(PlayThrough, TheSavedGameShowsItsUnitsSheetsAndPathsAndRunsItsClock)
{
    OpenSave();
    ASSERT_FALSE(HasFatalFailure());
    // Space on the map selects the next Blue unit in view; the unit board names it, REPORT reports it.
    const std::vector<std::string> blueNames = {"Resolute", "Halyard", "Bowline", "Provider", "Marline", "Palisadoes Field", "Task Group Blue"};
    const auto namesOne = [&](const std::string& t) {
        for (const std::string& n : blueNames)
            if (t.find(n) != std::string::npos) return n;
        return std::string();
    };
    std::string board, named;
    for (int attempt = 0; attempt < 3 && named.empty(); ++attempt) {
        driver->Click(150, 35);
        driver->Keys({"space"});
        if (!driver->ChooseMenuItem("Window", "Unit Status")) continue;
        board = driver->Screen([&](const std::string& t) { return t.find("Name:") != std::string::npos && !namesOne(t).empty(); },
                               std::chrono::seconds(20));
        if (board.find("Name:") != std::string::npos) named = namesOne(board);
    }
    ASSERT_FALSE(named.empty()) << board;
    EXPECT_NE(board.find("Unit Status"), std::string::npos) << board;
    Shot("06-unit-board");
    // The board's REPORT button where its caption reads (the board rises on this short screen to show its rows).
    std::vector<TextLine> boardLines;
    driver->Text(driver->Whole(), ScreenDriver::Has("REPORT"), &boardLines, std::chrono::seconds(10));
    const auto [reportX, reportY] = ScreenDriver::Find(boardLines, "REPORT");
    ASSERT_GE(reportX, 0) << board;
    driver->Click(reportX + 8, reportY);
    const std::string report = driver->Screen(ScreenDriver::Has(named + " Status Report"));
    EXPECT_NE(report.find(named + " Status Report"), std::string::npos) << report;
    Shot("07-report");
    driver->Keys({"Escape"});
    driver->Screen(ScreenDriver::Lacks("Status Report"));

    // Window > Platform Display for the selected unit: its class's figures under "Data for ... platform"
    // (or the empty list's title for a group); Esc closes it.
    std::string display;
    for (int attempt = 0; attempt < 3 && display.empty(); ++attempt)
        if (driver->ChooseMenuItem("Window", "Platform Display"))
            display = driver->Screen(ScreenDriver::Has(" platform"), std::chrono::seconds(20));
    EXPECT_NE(display.find(" platform"), std::string::npos) << display;
    Shot("07b-platform-display");

    // The carrier's sheet (from Show All's list when another unit was selected); Picture starts the
    // viewer through the media widget and its window shows the carrier's class picture.
    const std::string carrierSheet = "Data for Albatross platform";
    for (int attempt = 0; attempt < 3 && display.find(carrierSheet) == std::string::npos; ++attempt) {
        std::vector<TextLine> displayLines;
        driver->Text(driver->Whole(), ScreenDriver::Has("Show All"), &displayLines, std::chrono::seconds(10));
        const auto [ax, ay] = ScreenDriver::Find(displayLines, "Show All", kHeight / 2);
        if (ax >= 0) driver->Click(ax + 8, ay);
        // The class's row in the list, left of the text view.
        std::vector<TextLine> listed;
        driver->Text(driver->Whole(), ScreenDriver::Has("Albatross"), &listed, std::chrono::seconds(10));
        for (const TextLine& l : listed)
            if (const auto at = l.text.find("Albatross"); at != std::string::npos && l.y > 50 && l.columns[at] < 240) {
                driver->Click(l.columns[at] + 12, l.y + 8);
                break;
            }
        display = driver->Screen(ScreenDriver::Has(carrierSheet), std::chrono::seconds(10));
    }
    ASSERT_NE(display.find(carrierSheet), std::string::npos) << display;
    const std::unique_ptr<PcxPicture> picture = DecodeHere(kCarrierPicture);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->status, PcxPicture::kDecoded);
    const std::string viewerTitle = "Orvanel Media Viewer - S " + std::to_string(kCarrierPicture & 0xFFFF);
    unsigned long viewer = 0;
    for (int attempt = 0; attempt < 3 && viewer == 0; ++attempt) {
        std::vector<TextLine> displayLines;
        driver->Text(driver->Whole(), ScreenDriver::Has("Picture"), &displayLines, std::chrono::seconds(10));
        const auto [px, py] = ScreenDriver::Find(displayLines, "Picture", kHeight / 2);
        if (px < 0) continue;
        driver->Click(px + 8, py);
        viewer = reader->FindWindow(viewerTitle, picture->width, picture->height, std::chrono::seconds(15));
    }
    ASSERT_NE(viewer, 0u) << "the viewer's window with the carrier's picture\n" << folder.Read("stderr.txt");
    const auto [matching, points] = MatchPicture(viewer, *picture, std::chrono::seconds(15));
    EXPECT_GE(matching * 10, points * 9) << "the class picture's pixels in the viewer";
    // The drawn class picture is a grey hull on one sea colour: its PNG is a few hundred bytes.
    EXPECT_TRUE(reader->SaveScreenshot(viewer, "play-through/07c-media-viewer"));

    driver->Keys({"Escape"});
    EXPECT_EQ(driver->Screen(ScreenDriver::Lacks(" platform")).find(" platform"), std::string::npos) << "Esc closes it";
    // The display's close asks the viewer to close: its window goes before the map is clicked again.
    bool viewerGone = false;
    for (int i = 0; i < 75 && !viewerGone; ++i) {
        viewerGone = reader->FindWindow(viewerTitle, picture->width, picture->height, std::chrono::milliseconds(200)) == 0;
        if (!viewerGone) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(viewerGone) << "Esc on the display closes the viewer";

    // F3 lays a path for the unit with two map clicks (the map's title bar takes the keys without a
    // click on the sea, which would drop the selection); F3 again ends it.
    const int wx = kWidth / 2 + 40, wy = kHeight / 3 + 30;
    driver->Click(150, 35);
    driver->Keys({"F3"});
    driver->Click(wx - 50, wy - 20);
    driver->Click(wx, wy);
    driver->Keys({"F3"});
    // The status bar and board float in front of the map these clicks brought forward past the menu bar.
    const std::string floating = driver->Screen(
        [](const std::string& t) { return t.find("Compression:") != std::string::npos && t.find("Unit Status") != std::string::npos; },
        std::chrono::seconds(10));
    EXPECT_NE(floating.find("Compression:"), std::string::npos) << "the status bar over the map: " << floating;
    EXPECT_NE(floating.find("Unit Status"), std::string::npos) << "the status board over the map: " << floating;
    Shot("08-path");
    ASSERT_TRUE(game->Running()) << folder.Read("stderr.txt");


    // Hard enforces real time: F12 starts the clock at 15 seconds a second; keypad plus twice raises the
    // compression the status bar shows to a minute; F12 stops it and the pause window shows with its picture.
    driver->Click(150, 35);
    driver->Keys({"F12"});
    const auto shows = [](const char* pattern) { return [pattern](const std::string& t) { return std::regex_search(t, std::regex(pattern)); }; };
    const std::string running = driver->Screen(shows("Compression: ?15 Seconds"));
    EXPECT_TRUE(shows("Compression: ?15 Seconds")(running)) << running;
    driver->Click(150, 35);
    driver->Keys({"KP_Add", "KP_Add"});
    const std::string faster = driver->Screen(shows("Compression: ?1 Minutes"));
    EXPECT_TRUE(shows("Compression: ?1 Minutes")(faster)) << faster;
    Shot("09-compression");
    driver->Click(150, 35);
    driver->Keys({"F12"});
    std::vector<TextLine> pauseLines;
    const std::string paused = driver->Text(driver->Whole(), ScreenDriver::Has("Game Paused"), &pauseLines);
    ASSERT_NE(paused.find("Game Paused"), std::string::npos) << paused;
    // The picture under the title: its bars on their ground, where a plain window shows one colour.
    const auto [tx, ty] = ScreenDriver::Find(pauseLines, "Game Paused");
    EXPECT_GE(Colours(tx - 60, ty + 16, 160, 100), 2) << "the pause picture, not a plain window";
    Shot("10-paused");
    const auto [rx, ry] = ScreenDriver::Find(pauseLines, "Resume");
    ASSERT_GE(rx, 0) << paused;
    driver->Click(rx, ry);
    const std::string resumed = driver->Screen(ScreenDriver::Lacks("Game Paused"));
    EXPECT_EQ(resumed.find("Game Paused"), std::string::npos) << resumed;

}

// The saved game played to its end at the top compression; the program ends with 0.
TEST_F(PlayThrough, TheSavedGamePlaysToItsEndAndTheProgramEnds)
{
    const std::set<std::string> before = Recordings();
    OpenSave();
    ASSERT_FALSE(HasFatalFailure());
    driver->Click(150, 35);
    driver->Keys({"F12"});
    // Keypad plus to the top compression; the sample's end: the outcome window over the evaluation.
    driver->Click(150, 35);
    driver->Keys({"KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add"});
    driver->Screen([](const std::string& t) { return std::regex_search(t, std::regex("Compression: ?30 Minutes")) || t.find("victory conditions") != std::string::npos; });
    std::vector<TextLine> outcomeLines;
    std::string outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(6);
    while (std::chrono::steady_clock::now() < deadline && game->Running()) {
        outcome = driver->Text(driver->Whole(), ScreenDriver::Has("Continue"), &outcomeLines, std::chrono::seconds(20));
        if (outcome.find("victory conditions") != std::string::npos) break;
        // A staff alert on the way stops the clock's compression until it is answered.
        const auto [ax, ay] = ScreenDriver::Find(outcomeLines, "Continue");
        if (ax >= 0) {
            driver->Click(ax, ay);
            driver->Click(150, 35);
            driver->Keys({"KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add"});
        }
    }
    ASSERT_NE(outcome.find("victory conditions"), std::string::npos) << outcome << folder.Read("stderr.txt");
    Shot("12-outcome");
    const auto [ox, oy] = ScreenDriver::Find(outcomeLines, "Continue");
    driver->Click(ox, oy);
    std::vector<TextLine> endLines;
    const std::string evaluation = driver->Text(driver->Whole(), ScreenDriver::Has("End of Scenario Evaluation"), &endLines);
    EXPECT_NE(evaluation.find("End of Scenario Evaluation"), std::string::npos) << evaluation;
    EXPECT_NE(evaluation.find("Blue"), std::string::npos) << evaluation;
    EXPECT_EQ(evaluation.find("Scenario Terminated Before Duration Expired."), std::string::npos) << "the sample ran its time";
    Shot("13-evaluation");
    EndScenarioAndExit(endLines, evaluation, "14-start-screen-again");
    ASSERT_FALSE(HasFatalFailure());
    // The run's recording, named for the fifth leg.
    const std::set<std::string> recordings = Recordings();
    std::vector<std::string> made;
    std::set_difference(recordings.begin(), recordings.end(), before.begin(), before.end(), std::back_inserter(made));
    ASSERT_EQ(made.size(), 1u) << "the run's recording";
    std::ofstream(folder.Dir() + kRecordingNote) << made.front();
}

// The sample from the start screen, resigned: the evaluation begins with the early end.
TEST_F(PlayThrough, ResignEndsTheSampleEarly)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<TextLine> outcomeLines, endLines;
    driver->Screen(ScreenDriver::Has("Sample Battles"));
    OpenSample(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(driver->ChooseMenuItem("Game", "Resign"));
    driver->Screen(ScreenDriver::Has("Resign"));
    driver->Keys({"Return"});
    const std::string resigned = driver->Text(driver->Whole(), ScreenDriver::Has("Continue"), &outcomeLines);
    ASSERT_NE(resigned.find("Continue"), std::string::npos) << resigned << folder.Read("stderr.txt");
    EXPECT_NE(resigned.find("victory conditions"), std::string::npos) << resigned;
    Shot("15-resign-outcome");
    const auto [cx2, cy2] = ScreenDriver::Find(outcomeLines, "Continue");
    driver->Click(cx2, cy2);
    const std::string early = driver->Text(driver->Whole(), ScreenDriver::Has("Scenario Terminated Before Duration Expired."), &endLines);
    EXPECT_NE(early.find("End of Scenario Evaluation"), std::string::npos) << early;
    EXPECT_NE(early.find("Blue"), std::string::npos) << early;
    // The report's first line.
    const auto [fx, fy] = ScreenDriver::Find(endLines, "Scenario Terminated Before Duration Expired.");
    ASSERT_GE(fx, 0) << early;
    const int titleY = ScreenDriver::Find(endLines, "End of Scenario Evaluation").second;
    for (const TextLine& l : endLines) {
        if (l.y + 8 < fy && l.y + 8 > titleY) {
            EXPECT_FALSE(std::regex_search(l.text, std::regex("[A-Za-z]{2,}"))) << "words above the report's first line: " << l.text;
        }
    }
    Shot("16-resign-evaluation");
    EndScenarioAndExit(endLines, early, "17-start-screen-again");
    ASSERT_FALSE(HasFatalFailure());

}

// The third leg's recording played back; the file requester lists scenarios and the saved game.
TEST_F(PlayThrough, TheRecordingPlaysBackAndLoadFileListsScenariosAndSaves)
{
    const std::string recording = folder.Read(kRecordingNote);
    ASSERT_FALSE(recording.empty()) << "no recording named in " << folder.Dir() << ": run the legs in order from the first";
    // The name without its first letter: the file-name field's caret has been read standing on it.
    const std::string listed = recording.substr(1);
    ASSERT_TRUE(std::filesystem::exists(folder.Dir() + "SCENARIO/play1.SAV")) << "no saved game: run the legs in order from the first";
    Start();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<TextLine> lines;
    driver->Text(driver->Whole(), ScreenDriver::Has("VCR Playback"), &lines);
    const auto [vx, vy] = ScreenDriver::Find(lines, "VCR Playback");
    ASSERT_GE(vx, 0);
    std::vector<TextLine> vcrLines;
    std::string vcrFiles;
    // A click can be lost while the start screen is still busy: clicked again while no requester shows.
    const auto requesterShows = [&] {
        return vcrFiles.find("Select VCR File") != std::string::npos || vcrFiles.find(listed) != std::string::npos;
    };
    for (int attempt = 0; attempt < 3 && !requesterShows(); ++attempt) {
        driver->Click(vx + 8, vy);
        vcrFiles = driver->Text(driver->Whole(), ScreenDriver::Has(listed), &vcrLines, std::chrono::seconds(20));
    }
    EXPECT_NE(vcrFiles.find("Select VCR File for Playback"), std::string::npos) << vcrFiles;
    // The name without its first letter: the file-name field's caret has been read standing on it.
    const auto [fx1, fy1] = ScreenDriver::Find(vcrLines, listed);
    ASSERT_GE(fx1, 0) << vcrFiles;
    Shot("18-vcr-files");
    driver->DoubleClick(fx1 + 8, fy1);
    std::vector<TextLine> controlLines;
    const std::string controls = driver->Text(driver->Whole(), ScreenDriver::Has("End Playback"), &controlLines);
    ASSERT_NE(controls.find("Scenario Playback Controls"), std::string::npos) << controls << folder.Read("stderr.txt");
    const auto [plx, ply] = ScreenDriver::Find(controlLines, "Fast Forward");
    ASSERT_GE(plx, 0) << controls;
    driver->Click(plx + 8, ply);
    // Played forward the clock the status bar shows reaches the hours the first run ran.
    // An hour or more: a fast machine winds on to the recording's end between two reads.
    const std::regex pastTheFirstHour("Time: ?(0[1-9]|[1-9][0-9]):[0-9][0-9]");
    const std::string played = driver->Screen([&](const std::string& t) { return std::regex_search(t, pastTheFirstHour); },
                                              std::chrono::minutes(3));
    EXPECT_TRUE(std::regex_search(played, pastTheFirstHour)) << played;
    Shot("19-playback");
    driver->Text(driver->Whole(), ScreenDriver::Has("End Playback"), &controlLines);
    const auto [epx, epy] = ScreenDriver::Find(controlLines, "End Playback");
    ASSERT_GE(epx, 0);
    driver->Click(epx + 8, epy);
    const std::string ended = driver->Screen(ScreenDriver::Has("Scenario Selection"));
    EXPECT_NE(ended.find("Scenario Selection"), std::string::npos) << ended << folder.Read("stderr.txt");
    EXPECT_EQ(ended.find("End Playback"), std::string::npos) << ended;
    Shot("20-playback-ended");

    driver->Text(driver->Whole(), ScreenDriver::Has("Load File"), &lines);
    const auto [lx, ly] = ScreenDriver::Find(lines, "Load File");
    ASSERT_GE(lx, 0) << folder.Read("stderr.txt");
    driver->Click(lx + 8, ly);
    const std::string requester = driver->Screen(ScreenDriver::Has("Victory.SCN"));
    EXPECT_NE(requester.find("Sample.SCN"), std::string::npos) << requester;
    EXPECT_NE(requester.find("Victory.SCN"), std::string::npos) << requester;
    EXPECT_NE(requester.find("play1.SAV"), std::string::npos) << "LoadList lists both kinds: " << requester;
    EXPECT_NE(requester.find("Load Battleset"), std::string::npos) << requester;
    EXPECT_EQ(requester.find("Scenario Selection"), std::string::npos) << requester;
    Shot("21-load-file");
    driver->Keys({"Escape"});
    const std::string back = driver->Screen(ScreenDriver::Has("Scenario Selection"));
    EXPECT_NE(back.find("Scenario Selection"), std::string::npos) << back;
    EXPECT_EQ(back.find("Victory.SCN"), std::string::npos) << back;
    Shot("22-back-to-start");
    ASSERT_TRUE(game->Running());
}

// The skirmish started from the command line as `tools/play Skirmish.scn` starts it: the clock run up,
// Halyard's strike sinks Corvina, and the evaluation says Blue has met its conditions. In a folder of its
// own, made afresh and left behind only when it fails.
class SkirmishPlay : public PlayThrough {
protected:
    /// The main map's open sea at points of this screen, away from every symbol, line and window: east of
    /// the Windward Passage's approaches (14N 66W, 12.5N 62.5W) and, just below the animation window where
    /// it opens, south of Cuba (a frame spilled there stays until the map is drawn again).
    static constexpr std::pair<int, int> kOpenSea[] = {{506, 272}, {579, 300}};
    static constexpr std::pair<int, int> kBelowTheAnimation = {76, 196};
    /// The sea's colour as the window shows the program's palette (six bits a channel, 63 as 255).
    static Rgb Sea()
    {
        ProgramPaletteTable table{};
        FillBuiltInPalette(table);
        const int slot = MapColorTable()[0].colorForeground;
        auto shown = [](int v) { return (v / 4) * 255 / 63; };
        return {shown(table[4 * slot]), shown(table[4 * slot + 1]), shown(table[4 * slot + 2])};
    }
    /// Whether the map shows its sea at (x, y) within a few seconds.
    bool ShowsSea(int x, int y, std::string& seenText)
    {
        Rgb seen{};
        const bool sea = reader->WaitForColour(window, x, y, Sea(), seen, std::chrono::seconds(5));
        seenText = std::to_string(seen.r) + "," + std::to_string(seen.g) + "," + std::to_string(seen.b);
        return sea;
    }
    void SetUp() override
    {
        folder.dir = std::filesystem::current_path().string() + "/play-skirmish/";
        std::error_code ec;
        std::filesystem::remove_all(folder.Dir(), ec);
        PlayThrough::SetUp();
    }
    void TearDown() override
    {
        const bool keep = HasFailure();
        PlayThrough::TearDown();
        std::error_code ec;
        if (!keep) std::filesystem::remove_all(folder.Dir(), ec);
    }
};

TEST_F(SkirmishPlay, TheSkirmishIsWonOnceHalyardsStrikeSinksCorvina)
{
    std::string error;
    ASSERT_FALSE(sample::WriteSkirmishScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error).empty()) << error;
    Start({"Skirmish.scn"});
    ASSERT_FALSE(HasFatalFailure());
    const std::string playing = driver->Screen(ScreenDriver::Has("Halyard"));
    ASSERT_NE(playing.find("Halyard"), std::string::npos) << playing << folder.Read("stderr.txt");
    ShowStatusBar();
    driver->Screen(ScreenDriver::Has("Compression:"));
    Shot("skirmish-01-start");
    std::string seen;
    for (const auto& [x, y] : kOpenSea) EXPECT_TRUE(ShowsSea(x, y, seen)) << "the opening map's sea at " << x << "," << y << ": " << seen;
    // F12 starts the clock, keypad plus raises it to the top compression: the strike's missiles fly,
    // Corvina sinks, and the outcome window comes once Blue's conditions have held for the announcement's wait.
    driver->Click(150, 35);
    driver->Keys({"F12", "KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add", "KP_Add"});
    const std::string fast = driver->Screen([](const std::string& t) {
        return std::regex_search(t, std::regex("Compression: ?30 Minutes")) || t.find("victory conditions") != std::string::npos;
    });
    Shot("skirmish-02-running");
    std::vector<TextLine> outcomeLines;
    const std::string outcome = driver->Text(driver->Whole(), ScreenDriver::Has("victory conditions"), &outcomeLines, std::chrono::seconds(60));
    ASSERT_NE(outcome.find("victory conditions"), std::string::npos) << fast << "\n" << outcome << folder.Read("stderr.txt");
    // "Your side has achieved its victory conditions. Would you like to continue playing?" No: the end.
    Shot("skirmish-03-outcome");
    // Halyard's launches played their animation: the map keeps its own colours, and the frames stayed
    // inside their window.
    for (const auto& [x, y] : kOpenSea) EXPECT_TRUE(ShowsSea(x, y, seen)) << "the sea after the launches at " << x << "," << y << ": " << seen;
    EXPECT_TRUE(ShowsSea(kBelowTheAnimation.first, kBelowTheAnimation.second, seen)) << "below the animation window: " << seen;
    const auto [yx, yy] = ScreenDriver::Find(outcomeLines, "Yes");
    ASSERT_GE(yx, 0) << outcome;
    const auto [nx, ny] = FindLast(outcomeLines, "No", yy - 8);
    ASSERT_GT(nx, yx) << outcome;
    driver->Click(nx, ny);
    std::vector<TextLine> endLines;
    const std::string evaluation = driver->Text(driver->Whole(), ScreenDriver::Has("End of Scenario Evaluation"), &endLines);
    EXPECT_NE(evaluation.find("has met its victory conditions"), std::string::npos) << evaluation;
    Shot("skirmish-04-evaluation");
}

}  // namespace
