#pragma once
// The game program under a private Xvfb, driven from its start screen as a player drives it, in legs that
// hand on one program folder (the saved games, the recording): the play-through's fixture, shared by the
// legs of the sample's own battle.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

namespace playthrough {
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

// The names of the first and last legs and of the file where a leg names the recording it left.
const char* const kFirstLeg = "TheStartScreenLeadsToTheGameOnHardAndItsSave";
const char* const kLastLeg = "TheRecordingPlaysBackAndLoadFileListsScenariosAndSaves";
const char* const kRecordingNote = "recording.txt";

class PlayThrough : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        std::error_code ec;
        if (testing::UnitTest::GetInstance()->current_test_info()->name() == firstLeg)
            std::filesystem::remove_all(folder.Dir(), ec);
        if (!std::filesystem::exists(folder.Dir() + "SCENARIO/Sample.SCN")) {
            WriteFolder();
            if (HasFatalFailure()) return;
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
    /// The program folder with its scenarios and the sample battle set: no staff boxes, the sample an hour
    /// long (at a minute a second the steps before the top compression have time to spare; the leg that
    /// plays it to its end waits for it at the top compression).
    virtual void WriteFolder()
    {
        programdata::IniKeys keys;
        keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\nLoadList=*.SCN,*.SAV\nVCROut=ON\n";
        ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
        std::string error;
        const std::string scenarios = folder.Dir() + "SCENARIO/";
        ASSERT_FALSE(
            sample::WriteSampleScenario(scenarios, sample::DefaultMapDataFolder(), error, sample::Options{"Sample", 3600}).empty())
            << error;
        ASSERT_FALSE(sample::WriteVictoryScenario(scenarios, sample::DefaultMapDataFolder(), error).empty()) << error;
        ASSERT_TRUE(sample::WriteSampleBattleSet(scenarios));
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
        if (testing::UnitTest::GetInstance()->current_test_info()->name() == lastLeg && !HasFailure()) {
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
    /// The screen as a PNG under screens/<shots>, and no label of it drawn cut (the game's own
    /// label log, which names the window and the text, has nothing new).
    void Shot(const std::string& name)
    {
        EXPECT_TRUE(reader->SaveScreenshot(window, shots + name));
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
        if (hard) Shot("05-game");
    }
    /// Game > Save As, the name typed over the field's pattern, Ok: SCENARIO/<name>.SAV written. The
    /// requester is shot as `shot`.
    void SaveAs(const std::string& name, const std::string& shot)
    {
        if (!driver->ChooseMenuItem("Game", "Save As")) {
            Shot("save-as-missing");
            FAIL() << "no Save As in the Game pull-down: " << driver->Screen(ScreenDriver::Has("Save As"), std::chrono::seconds(1));
        }
        std::vector<TextLine> saveLines;
        const std::string saving = driver->Text(driver->Whole(), ScreenDriver::Has("Save Game As"), &saveLines);
        Shot(shot);
        ASSERT_NE(saving.find("Save Game As"), std::string::npos) << saving;
        // The name field holds the pattern; without it read back the field is the current one.
        const auto [nx, ny] = ScreenDriver::Find(saveLines, "*.SAV");
        if (nx >= 0) driver->Click(nx + 8, ny);
        std::vector<std::string> keys{"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"};
        for (const char c : name) keys.emplace_back(1, c);
        driver->KeyRun(keys);
        const int titleAt = ScreenDriver::Find(saveLines, "Save Game As").second;
        const auto [sx, sy] = ScreenDriver::Find(saveLines, "Ok", titleAt);
        ASSERT_GE(sx, 0) << saving;
        driver->Click(sx + 4, sy);
        driver->Screen(ScreenDriver::Lacks("Save Game As"));
        const std::string saved = folder.Dir() + "SCENARIO/" + name + ".SAV";
        for (int i = 0; i < 100 && !std::filesystem::exists(saved); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(std::filesystem::exists(saved)) << folder.Read("stderr.txt");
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
    /// The game started on a saved game (the first leg's): the side is Blue's already, so no side choice; the
    /// map with the status bar and message log as they were saved.
    void OpenSave(const std::string& name = "play1")
    {
        ASSERT_TRUE(std::filesystem::exists(folder.Dir() + "SCENARIO/" + name + ".SAV"))
            << "no saved game " << name << " in " << folder.Dir() << ": run the legs in order from the first";
        Start({name + ".SAV"});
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
        // The confirmation's title: the start screen's own Exit button would pass a wait for "Exit".
        const std::string confirm = driver->Screen(ScreenDriver::Has("Exit Orvanel 3"));
        ASSERT_NE(confirm.find("Exit Orvanel 3"), std::string::npos) << confirm;
        driver->Keys({"Return"});
        EXPECT_EQ(game->Wait(std::chrono::seconds(60)), 0) << folder.Read("stderr.txt");
        driver.reset();
        reader.reset();
        game.reset();
    }

    /// The after-action log this run of the game writes (the newest in SCENARIO/AALogs), its lines ending
    /// in '\n' alone; empty before it has one.
    std::string RunLog() const
    {
        std::filesystem::path newest;
        std::filesystem::file_time_type at{};
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder.Dir() + "SCENARIO/AALogs", ec))
            if (newest.empty() || e.last_write_time() > at) newest = e.path(), at = e.last_write_time();
        std::string text = newest.empty() ? std::string() : ReadAll(newest.string());
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    }
    /// The clock's dial as the status bar shows it: 0 one second a second ... 7 thirty minutes; -1 stopped
    /// or unread.
    int Dial(std::chrono::milliseconds patience = std::chrono::milliseconds(3000))
    {
        static const char* const kSteps[] = {"1 Seconds", "5 Seconds", "15 Seconds", "30 Seconds",
                                             "1 Minutes", "5 Minutes", "15 Minutes", "30 Minutes"};
        const std::regex shown("Compression: ?([0-9]+ (Seconds|Minutes))");
        const std::string bar = driver->Screen([&](const std::string& t) { return std::regex_search(t, shown); }, patience);
        std::smatch m;
        if (!std::regex_search(bar, m, shown)) return -1;
        for (int k = 0; k < 8; ++k)
            if (m[1] == kSteps[k]) return k;
        return -1;
    }
    /// Keypad plus or minus on the main map (its title bar takes the keys) until the status bar shows the
    /// dial at `dial`; false when it does not come to it.
    bool SetDial(int dial)
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            const int now = Dial();
            if (now == dial) return true;
            if (now < 0) continue;
            driver->Click(150, 35);
            driver->Keys(std::vector<std::string>(static_cast<std::size_t>(std::abs(dial - now)), dial > now ? "KP_Add" : "KP_Subtract"));
            // The bar shows the new dial a moment later: read again before it does and the keys go twice.
            for (const auto by = std::chrono::steady_clock::now() + std::chrono::seconds(3); Dial(std::chrono::milliseconds(300)) == now &&
                                                                                              std::chrono::steady_clock::now() < by;) {
            }
        }
        return Dial() == dial;
    }
    /// The clock started (F12) and its dial set to `dial` (see Dial); each staff alert on the way (which
    /// drops the dial to one second) answered with Continue and the dial set again, until `done` holds
    /// (true) or `limit` passes (false). The clock runs on.
    bool RunClockUntil(const std::function<bool()>& done, int dial, std::chrono::seconds limit)
    {
        driver->Click(150, 35);
        driver->Keys({"F12"});
        SetDial(dial);
        for (const auto deadline = std::chrono::steady_clock::now() + limit; !done();) {
            if (std::chrono::steady_clock::now() > deadline || !game->Running()) return false;
            std::vector<TextLine> lines;
            const std::string text = driver->Text(driver->Whole(), ScreenDriver::Has("Continue"), &lines, std::chrono::seconds(1));
            const auto [x, y] = ScreenDriver::Find(lines, "Continue");
            if (x < 0 || text.find("Staff Alert") == std::string::npos) continue;
            driver->Click(x + 16, y);
            if (done()) break;
            SetDial(dial);
        }
        return true;
    }

    LegsFolder folder;
    /// The first leg makes the folder afresh; the last leaves none behind when it passes.
    std::string firstLeg = kFirstLeg, lastLeg = kLastLeg;
    /// The screen shots' folder under screens/.
    std::string shots = "play-through/";
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ProgramRun> game;
    std::unique_ptr<XWindowReader> reader;
    std::unique_ptr<ScreenDriver> driver;
    unsigned long window = 0;
    std::vector<std::pair<std::string, std::string>> keptEnvironment;
    std::unique_ptr<LabelLog> labels;
    std::size_t cutSeen = 0;
};
}  // namespace playthrough
