// The recording of an automatic run of the sample played back in the game program under a private
// Xvfb, as the README starts it (the recording named on the command line): at the first frame, after
// Fast Forward and Pause, after a Back Step and after Rewind, the main map shows the units of Blue's
// network and its contacts where the recording has them at the frame the status bar names; the side
// window opened with the playback shows Blue, and its Show All brings every side's units onto the map.
// The expected pixels come from the same recording opened here on a memory display of the program's
// size, stepped to that frame. Writes screens/playback/NN-<frame>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/Session.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/Map.h"
#include "Map/Map_Window.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/PlaybackControls.h"
#include "gameui/SideSelection.h"
#include "gameui/SideWindow.h"
#include "gameui/ProgramPalettes.h"
#include "gameui/StatusWindow.h"
#include "gameui/SymbolSets.h"
#include "programs/ProgramRun.h"
#include "programs/SampleMapHere.h"
#include "support/ProgramTestData.h"
#include "support/ScreenDriver.h"
#include "support/SampleFixture.h"
#include "support/SampleWorld.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindowManager.h"
#include "uikit/XWindowReader.h"
#include "uikit/XvfbServer.h"

namespace {
using Clock = std::chrono::steady_clock;
const char* const kTitle = "Orvanel 3 CA Version 3.10.1.0 Release Version";
constexpr int kWidth = 640, kHeight = 480;
// The map's colour entries of a unit of the shown network and of a hostile contact, plain and inside
// its uncertainty area.
constexpr int kFriendly = 6, kHostile = 7, kHostileWithArea = 7 + 27;
// An hour of the sample: its aircraft are up and away from where they started.
constexpr std::uint32_t kRunSeconds = 3600;
// Where the pointer waits between clicks: on the message log, off the map.
constexpr int kParkX = 320, kParkY = 470;

using samplemap::Shown;
using samplemap::SlotOf;

bool Near(const Rgb& a, const Rgb& b)
{
    auto near = [](int x, int y) { return x - y <= 4 && y - x <= 4; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b);
}

bool Same(const std::vector<Rgb>& a, const std::vector<Rgb>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const Rgb& p, const Rgb& q) { return p.r == q.r && p.g == q.g && p.b == q.b; });
}

class PlaybackScreen : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        programdata::IniKeys keys;
        keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\nVCROut=ON\n";
        ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
        std::string error;
        ASSERT_FALSE(sample::WriteSampleScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error, {"Sample", kRunSeconds})
                         .empty())
            << error;
        sample::InstallSampleDatabase();
        ASSERT_TRUE(samplemap::UseSampleFolder(folder));
    }
    void TearDown() override
    {
        driver.reset();
        game.reset();
        samplemap::ReleaseSampleMap();
        WorldFixture::TearDown();
    }

    /// The automatic run of the sample with a fixed seed: its recording, moved into the scenario folder
    /// as a player keeps one; empty when the run failed.
    std::string Record()
    {
        const std::string command = "cd '" + folder.Dir() + "' && timeout 120 '" + std::string(ORVANEL3_BINARY) + "' -T -R -C1800 -F42 -O" +
                                    folder.Dir() + "out Sample.SCN >run.txt 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << folder.Read("run.txt");
        const auto made = folder.Path() / "out" / "Session.001.VCR";
        if (!std::filesystem::exists(made)) return {};
        const auto kept = folder.Path() / "SCENARIO" / "Run.VCR";
        std::filesystem::copy_file(made, kept);
        return kept.string();
    }

    /// The same recording opened here as the program opens it, on a memory display of its size, with
    /// the status bar the test opens there.
    void OpenHere(const std::string& vcr)
    {
        settings.scenarioDir = folder.Dir() + "SCENARIO/";
        SetSessionSettings(settings);
        InterfaceSettings display;
        display.width = kWidth, display.height = kHeight;
        ASSERT_TRUE(CreateDisplayAndDevices(memory, input, display).displayReady);
        ASSERT_TRUE(LoadScenarioOrReplay(vcr)) << (errors.empty() ? "" : errors.back());
        ASSERT_NE(CurrentSession(), nullptr);
        ASSERT_TRUE(CurrentSession()->replayPlayback);
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* m = dynamic_cast<Map_Window*>(o)) map = m;
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(map->ClientArea(client));
        Status_Window* status = OpenStatusWindow();
        ASSERT_NE(status, nullptr);
        ASSERT_NE(UIVCRControl::Current(), nullptr);
        ASSERT_NE(CurrentSideWindow(), nullptr) << "the side window opens with the playback";
        covered = {UIVCRControl::Current()->screenRegion, status->screenRegion, CurrentSideWindow()->screenRegion};
        Redraw();
    }
    void Redraw() { map->MapUpdate_Window(map->screenRegion, true); }
    XYPoint ScreenOf(const LatLonPoint& p)
    {
        XYPoint xy, s;
        CurrentMap()->ToMapXY(p, xy);
        map->WorldToScreen(s, xy);
        return s;
    }
    int Here(int x, int y) { return memory.GetPixel(InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer), x, y); }
    /// Whether the pixel is the map's own: inside its client area, behind no window, off the pointer.
    bool MapsOwn(int x, int y) const
    {
        if (x <= client.left || x >= client.right || y <= client.top || y >= client.bottom) return false;
        for (const UI_REGION& r : covered)
            if (x >= r.left - 1 && x <= r.right + 1 && y >= r.top - 1 && y <= r.bottom + 1) return false;
        return true;
    }

    /// The game started on the recording, its window found and the map drawn.
    void StartGame()
    {
        game = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T", "Run.VCR"});
        ASSERT_GT(game->Pid(), 0);
        ASSERT_TRUE(reader.Connected());
        window = reader.FindWindow(kTitle, kWidth, kHeight, std::chrono::seconds(120));
        ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
        driver = std::make_unique<ScreenDriver>(reader, window, kWidth, kHeight);
        const std::string controls = driver->Screen(ScreenDriver::Has("End Playback"));
        ASSERT_NE(controls.find("Scenario Playback Controls"), std::string::npos) << controls << folder.Read("stderr.txt");
    }
    /// Window > Status Bar, the pull-down's first item (clicked again when the pull-down did not show).
    bool OpenStatusBar()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto [barX, barY] = ScreenDriver::Find(driver->Lines(driver->Bar(), ScreenDriver::Has("Window")), "Window");
            if (barX < 0) return false;
            driver->Click(barX + 4, barY, kParkX, kParkY);
            const auto [x, y] = ScreenDriver::Find(driver->Lines(driver->Whole(), ScreenDriver::Has("Status Bar"), std::chrono::seconds(10)),
                                                   "Status Bar", 13);
            if (x < 0) continue;
            driver->Click(x + 8, y, kParkX, kParkY);
            if (driver->Screen(ScreenDriver::Has("Game Status"), std::chrono::seconds(20)).find("Game Status") != std::string::npos) return true;
        }
        return false;
    }
    /// Clicks a playback button by its label.
    void Press(const std::string& label)
    {
        const std::vector<TextLine> lines = driver->Lines(driver->Whole(), ScreenDriver::Has(label), std::chrono::seconds(20));
        const auto [x, y] = ScreenDriver::Find(lines, label);
        ASSERT_GE(x, 0) << label;
        driver->Click(x + 8, y, kParkX, kParkY);
    }
    /// Presses the button until `done` holds: a click can be lost under load (three presses at most).
    bool PressUntil(const std::string& label, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Press(label);
            if (HasFatalFailure()) return false;
            if (done()) return true;
        }
        return false;
    }
    /// The game second the status bar shows once `want` holds for it (the last read when it never
    /// does); -1 when no time shows.
    long ShownTime(const std::function<bool(long)>& want, std::chrono::seconds patience = std::chrono::seconds(60))
    {
        const std::regex time("Time: ?([0-9]{2}):([0-9]{2}):([0-9]{2})");
        const auto seconds = [&](const std::string& text) {
            std::smatch m;
            if (!std::regex_search(text, m, time)) return -1L;
            return (std::stol(m[1]) - sample::kStartHourUtc) * 3600 + std::stol(m[2]) * 60 + std::stol(m[3]);
        };
        const ScreenDriver::Box box{covered[1].left, covered[1].top, covered[1].right - covered[1].left + 1, covered[1].bottom - covered[1].top + 1};
        return seconds(driver->Text(box, [&](const std::string& t) { return want(seconds(t)); }, nullptr, patience));
    }
    /// The game's window once two reads a moment apart agree (the map stands still).
    void Settled(int& width, int& height, std::vector<Rgb>& pixels)
    {
        std::vector<Rgb> before;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        do {
            before = pixels;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ASSERT_TRUE(reader.Capture(window, width, height, pixels));
        } while (!Same(pixels, before) && Clock::now() < deadline);
    }

    /// The map's unit and contact pixels at the frame of game second `at`: each pixel drawn here in the
    /// friendly or a hostile colour shows that colour in the game's window, and no pixel of the map's own
    /// shows one there that is drawn otherwise here. Answers how many pixels the units cover.
    int CompareFrame(std::uint32_t at, const std::string& shot)
    {
        Session& s = *CurrentSession();
        while (s.arena->GameTime() < at && s.StepReplay(true)) {}
        while (s.arena->GameTime() > at && s.StepReplay(false)) {}
        EXPECT_EQ(s.arena->GameTime(), at);
        Redraw();
        int width = 0, height = 0;
        std::vector<Rgb> pixels;
        Settled(width, height, pixels);
        EXPECT_TRUE(reader.SaveScreenshot(window, shot));
        EXPECT_EQ(width, kWidth);
        if (width != kWidth || height != kHeight) return 0;
        const std::vector<int> slots{SlotOf(kFriendly), SlotOf(kHostile), SlotOf(kHostileWithArea)};
        std::vector<Rgb> colours;
        for (int slot : slots) colours.push_back(Shown(slot));
        int units = 0, missing = 0, extra = 0;
        std::string misses, extras;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (!MapsOwn(x, y)) continue;
                const Rgb seen = pixels[static_cast<std::size_t>(y * kWidth + x)];
                const int here = Here(x, y);
                int hereIs = -1, thereIs = -1;
                for (std::size_t k = 0; k < slots.size(); ++k) {
                    if (here == slots[k]) hereIs = static_cast<int>(k);
                    if (thereIs < 0 && Near(seen, colours[k])) thereIs = static_cast<int>(k);
                }
                if (hereIs >= 0) {
                    ++units;
                    if (thereIs != hereIs && ++missing <= 12)
                        misses += " " + std::to_string(x) + "," + std::to_string(y) + " (" + std::to_string(seen.r) + "," + std::to_string(seen.g) + "," +
                                  std::to_string(seen.b) + ")";
                } else if (thereIs >= 0 && ++extra <= 12) {
                    extras += " " + std::to_string(x) + "," + std::to_string(y);
                }
            }
        // Each unit of the shown network and each of its contacts, where the frame has it: its colour
        // round the point the map's projection gives.
        const auto colourNear = [&](const XYPoint& p, const std::vector<Rgb>& want) {
            for (int y = p.y - 6; y <= p.y + 6; ++y)
                for (int x = p.x - 6; x <= p.x + 6; ++x)
                    for (const Rgb& c : want)
                        if (MapsOwn(x, y) && Near(pixels[static_cast<std::size_t>(y * kWidth + x)], c)) return true;
            return false;
        };
        const auto inOpenMap = [&](const XYPoint& p) { return MapsOwn(p.x - 12, p.y - 12) && MapsOwn(p.x + 12, p.y + 12); };
        Network* net = GetCurrentNetwork();
        const bool showAll = ShowAllView();
        EXPECT_NE(net, nullptr);
        int placed = 0;
        std::string unplaced;
        for (Unit* u = s.arena->Units().First(); net && u; u = IDListOf<Unit>::Next(u)) {
            if ((u->flags & Unit::kFlagRemoved) || !(showAll || net->IsMember(u->GetId()))) continue;
            const XYPoint p = ScreenOf(u->location);
            if (!inOpenMap(p)) continue;
            ++placed;
            if (!colourNear(p, showAll ? colours : std::vector<Rgb>{colours[0]})) unplaced += " " + u->name + " at " + std::to_string(p.x) + "," + std::to_string(p.y);
        }
        // Show All draws no contacts.
        for (Contact* c = net && !showAll ? net->Contacts().First() : nullptr; c; c = IDListOf<Contact>::Next(c)) {
            const XYPoint p = ScreenOf(c->location);
            if (!inOpenMap(p)) continue;
            ++placed;
            if (!colourNear(p, colours))
                unplaced += " contact " + std::to_string(c->GetId()) + " at " + std::to_string(p.x) + "," + std::to_string(p.y);
        }
        EXPECT_GE(placed, 4) << "units and contacts in the open map at " << at << " s";
        EXPECT_EQ(unplaced, "") << "no symbol where the recording has them at " << at << " s";
        // A ship's surface-weapon ring has been seen crossing a symbol two pixels longer than it does here
        // (one pixel in some 300, in one frame of three runs): a unit missing shows as a whole symbol's.
        EXPECT_LE(missing * 100, units) << "unit pixels the game's map lacks at " << at << " s:" << misses;
        EXPECT_EQ(extra, 0) << "unit colours the game's map shows where no unit stands at " << at << " s:" << extras;
        return units;
    }

    /// Blue's units and contacts as the map here draws them: the friendly pixels.
    std::vector<int> FriendlyPixels()
    {
        std::vector<int> at;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (MapsOwn(x, y) && Here(x, y) == SlotOf(kFriendly)) at.push_back(y * kWidth + x);
        return at;
    }

    TempFolder folder{"playback"};
    MemoryGraphics memory;
    ScriptedInputSource input;
    Map_Window* map = nullptr;
    UI_REGION client{};
    std::vector<UI_REGION> covered;  // the playback controls, the status bar and the side window
    std::unique_ptr<XvfbServer> server = std::make_unique<XvfbServer>();
    XWindowReader reader;
    std::unique_ptr<ProgramRun> game;
    unsigned long window = 0;
    std::unique_ptr<ScreenDriver> driver;
};
}  // namespace

TEST_F(PlaybackScreen, TheMapShowsTheRecordedUnitsPlayedForwardAndSteppedBack)
{
    const std::string vcr = Record();
    ASSERT_FALSE(vcr.empty()) << folder.Read("run.txt");
    StartGame();
    if (HasFatalFailure()) return;
    OpenHere(vcr);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(OpenStatusBar()) << driver->Screen(ScreenDriver::Has("")) << folder.Read("stderr.txt");

    // The side window beside the controls: Blue's picture, Blue's network members alone.
    const std::string view = driver->Screen(ScreenDriver::Has("Limited"));
    EXPECT_NE(view.find("View Selection"), std::string::npos) << view;
    EXPECT_TRUE(std::regex_search(view, std::regex("Current Side *Blue"))) << view;
    EXPECT_EQ(CurrentSideWindow()->ViewModeText(), "Limited");

    // The first frame: the recording's start.
    ASSERT_EQ(ShownTime([](long t) { return t >= 0; }), 0) << folder.Read("stderr.txt");
    EXPECT_GT(CompareFrame(0, "playback/01-start"), 40);
    const std::vector<int> atStart = FriendlyPixels();

    // Fast Forward, and Pause once a quarter of an hour has played.
    ASSERT_TRUE(PressUntil("Fast Forward", [&] { return ShownTime([](long t) { return t > 0; }, std::chrono::seconds(15)) > 0; }));
    ASSERT_GE(ShownTime([](long t) { return t >= 900; }, std::chrono::seconds(120)), 900) << folder.Read("stderr.txt");
    Press("Pause");
    ASSERT_FALSE(HasFatalFailure());
    // Paused: two reads a second apart agree.
    long played = -1, again = ShownTime([](long t) { return t >= 900; });
    for (int k = 0; k < 20 && again != played; ++k) {
        played = again;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        again = ShownTime([](long t) { return t >= 900; });
    }
    ASSERT_EQ(again, played) << "the playback never paused";
    EXPECT_EQ(played % 15, 0) << "a frame is a 15-second step";
    EXPECT_GT(CompareFrame(static_cast<std::uint32_t>(played), "playback/02-played"), 40);
    // The units moved on the map: pixels of theirs stand where none stood at the start.
    const std::vector<int> later = FriendlyPixels();
    int moved = 0;
    for (int p : later) moved += !std::binary_search(atStart.begin(), atStart.end(), p);
    EXPECT_GT(moved, 10) << "the units at " << played << " s cover what they covered at the start";

    // Back Step: one frame back.
    const auto before = [&](long t) { return t >= 0 && t < played; };
    EXPECT_TRUE(PressUntil("Back Step", [&] { return before(ShownTime(before, std::chrono::seconds(15))); }));
    const long back = ShownTime(before);
    EXPECT_EQ(back, played - 15);
    if (back >= 0) {
        EXPECT_GT(CompareFrame(static_cast<std::uint32_t>(back), "playback/03-back-step"), 40);
    }

    // Rewind: back to the first frame, the units where they started.
    const auto earlier = [&](long t) { return t >= 0 && t < back; };
    EXPECT_TRUE(PressUntil("Rewind", [&] { return earlier(ShownTime(earlier, std::chrono::seconds(15))); }));
    EXPECT_EQ(ShownTime([](long t) { return t == 0; }, std::chrono::seconds(120)), 0);
    const int limited = CompareFrame(0, "playback/04-rewound");
    EXPECT_GT(limited, 40);

    // Show All: every side's units where the frame has them, Red's boat among them.
    EXPECT_TRUE(PressUntil("Limited", [&] {
        return driver->Screen(ScreenDriver::Has("Show All"), std::chrono::seconds(15)).find("Show All") != std::string::npos;
    }));
    CurrentSideWindow()->ToggleViewMode();
    ASSERT_TRUE(ShowAllView());
    EXPECT_GT(CompareFrame(0, "playback/05-show-all"), limited) << "more units than Blue's network shows";
}
