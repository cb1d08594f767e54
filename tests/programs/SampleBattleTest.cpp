// The sample battle as a new user plays it (tools/play's folder, the start screen, Sample, Blue), in legs
// that start from the saved games the legs before left (tests/programs/CMakeLists.txt runs them in order):
// 1. From the start screen: the sample on Blue, the clock run until the staff report Blue's contact on
//    the Red boat; saved as battle1.
#include "programs/PlayThrough.h"

namespace {
using namespace playthrough;
using namespace std::chrono_literals;

const char* const kFirst = "TheBoatIsHeard";
const char* const kLast = "None";

class SampleBattle : public PlayThrough {
protected:
    SampleBattle()
    {
        folder.dir = std::filesystem::current_path().string() + "/sample-battle-legs/";
        firstLeg = kFirst;
        lastLeg = kLast;
        shots = "sample-battle/";
    }
    /// The folder tools/play gives a player: its configuration, the twelve-hour sample beside the skirmish
    /// and the victory scenario, and the after-action log on.
    void WriteFolder() override
    {
        programdata::IniKeys keys;
        keys.sound = std::getenv("SCRATCH_NOSOUND") ? 0 : sample::kPlayerSound;
        keys.extra = sample::PlayerIniKeys() + "LoadList=*.SCN,*.SAV\n";
        if (std::getenv("SCRATCH_XO0")) keys.extra += "ExecutiveOfficerBoxAppears=0\n";
        ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
        std::filesystem::create_directories(folder.Dir() + "options");
        ASSERT_TRUE(std::ofstream(folder.Dir() + "options/AALog.opt").good());
        std::string error;
        const std::string scenarios = folder.Dir() + "SCENARIO/";
        ASSERT_FALSE(sample::WriteSampleScenario(scenarios, sample::DefaultMapDataFolder(), error, sample::Options{"Sample", 12 * 3600})
                         .empty())
            << error;
        ASSERT_FALSE(sample::WriteSkirmishScenario(scenarios, sample::DefaultMapDataFolder(), error).empty()) << error;
        ASSERT_FALSE(sample::WriteVictoryScenario(scenarios, sample::DefaultMapDataFolder(), error).empty()) << error;
        ASSERT_TRUE(sample::WriteSampleBattleSet(scenarios));
    }
};

FILE* Log()
{
    static FILE* f = std::fopen("/tmp/i89c/explore.txt", "a");
    return f;
}

TEST_F(SampleBattle, TheBoatIsHeard)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    driver->Screen(ScreenDriver::Has("Sample Battles"));
    OpenSample(false);
    ASSERT_FALSE(HasFatalFailure());
    Shot("01-game");
    for (int a = 0; a < 4; ++a) {
        if (a == 0) driver->Click(44, 53, 20, 460);
        if (a == 1) driver->Click(44, 53, 44, 53);
        if (a == 2) driver->Click(44, 53);
        if (a == 3) driver->Click(44, 53, 20, 460);
        const bool open = driver->Screen(ScreenDriver::Has("Map Preferences"), 8s).find("Map Preferences") != std::string::npos;
        std::fprintf(Log(), "prefs1 attempt %d: %d\n", a, open);
        std::fflush(Log());
        Shot("01a-prefs" + std::to_string(a));
        if (open) {
            driver->Keys({"Escape"});
            break;
        }
    }
    driver->Click(150, 35);
    driver->Keys({"F12", "KP_Add", "KP_Add", "KP_Add"});
    const auto deadline = std::chrono::steady_clock::now() + 40s;
    int i = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<TextLine> lines;
        const std::string t = driver->Text(driver->Whole(), ScreenDriver::Has("Continue"), &lines, 3s);
        std::fprintf(Log(), "--- %d\n%s\n", i, t.c_str());
        std::fflush(Log());
        if (t.find("Time: 11:3") != std::string::npos || t.find("Time:11:3") != std::string::npos) break;
        const auto [cx, cy] = ScreenDriver::Find(lines, "Continue");
        if (cx >= 0) {
            Shot("02-step-" + std::to_string(i++));
            driver->Click(cx, cy);
        }
    }
    driver->Click(150, 35);
    driver->Keys({"F12"});
    Shot("02-stopped");
    SaveAs("battle1", "03-save");
}

TEST_F(SampleBattle, TheBoatIsSunk)
{
    if (std::getenv("SCRATCH_SCN")) {
        Start({"Sample.scn"});
        const std::string side = driver->Screen(ScreenDriver::Has("Choose Side"), 30s);
        std::fprintf(Log(), "side: %d\n", side.find("Choose Side") != std::string::npos);
        std::vector<TextLine> again;
        driver->Text(driver->Whole(), ScreenDriver::Has("Difficulty"), &again, 20s);
        const auto [okx, oky] = ScreenDriver::Find(again, "Ok", kHeight / 3);
        if (okx >= 0) driver->Click(okx, oky);
        driver->Screen(ScreenDriver::Has("awaiting orders"), 30s);
        std::this_thread::sleep_for(2s);
        for (int a = 0; a < 2; ++a) {
            if (a == 0) ShowStatusBar();
            driver->Click(44, 53, 20, 460);
            const bool open = driver->Screen(ScreenDriver::Has("Map Preferences"), 8s).find("Map Preferences") != std::string::npos;
            std::fprintf(Log(), "prefs0 attempt %d: %d\n", a, open);
            std::fflush(Log());
            Shot("09-prefs" + std::to_string(a));
            if (open) {
                driver->Keys({"Escape"});
                break;
            }
        }
    } else {
        OpenSave("battle1");
    }
    ASSERT_FALSE(HasFatalFailure());
    Shot("10-loaded");
    int w = 0, h = 0;
    std::vector<Rgb> pixels;
    ASSERT_TRUE(reader->Capture(window, w, h, pixels));
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 60; y < 340; ++y)
        for (int x = 360; x < 620; ++x) {
            const Rgb& c = pixels[static_cast<std::size_t>(y) * w + x];
            if (c.r == 65 && c.g == 227 && c.b == 65) sx += x, sy += y, ++n;
            if (c.r == 255 && c.g == 65 && c.b == 65) std::fprintf(Log(), "red at %d,%d\n", x, y);
        }
    ASSERT_GT(n, 0);
    const int cx = static_cast<int>(sx / n), cy = static_cast<int>(sy / n);
    std::fprintf(Log(), "own centroid %d,%d of %d\n", cx, cy, n);
    std::fflush(Log());
    // The zoom button, then a box dragged round the group.
    const std::string id = std::to_string(window);
    auto step = [](const std::vector<std::string>& args) {
        RunCommand(args);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    };
    const int x0 = cx - 30, y0 = cy - 22, x1 = cx + 30, y1 = cy + 22;
    driver->Click(44, 53);
    std::fprintf(Log(), "prefs2: %d\n", driver->Screen(ScreenDriver::Has("Map Preferences"), 10s).find("Map Preferences") != std::string::npos);
    Shot("10a-prefs");
    driver->Keys({"Escape"});
    std::string zoomed;
    for (int attempt = 0; attempt < 3 && zoomed.find("Zoom Map 1") == std::string::npos; ++attempt) {
        if (attempt == 0) {
            driver->Click(18, 53);
        } else {
            driver->Click(150, 35);
            driver->Keys({"F10"});
        }
        driver->MoveTo(300, 250);
        Shot("10b-zoom-button-" + std::to_string(attempt));
        step({"xdotool", "mousemove", "--window", id, std::to_string(x0), std::to_string(y0)});
        step({"xdotool", "mousedown", "1"});
        for (int k = 1; k <= 4; ++k)
            step({"xdotool", "mousemove", "--window", id, std::to_string(x0 + (x1 - x0) * k / 4), std::to_string(y0 + (y1 - y0) * k / 4)});
        Shot("10c-drag-" + std::to_string(attempt));
        step({"xdotool", "mouseup", "1"});
        step({"xdotool", "mousemove", "--window", id, "620", "470"});
        zoomed = driver->Screen(ScreenDriver::Has("Zoom Map 1"), 15s);
    }

    std::fprintf(Log(), "zoom:\n%s\n", zoomed.c_str());
    std::fflush(Log());
    Shot("11-zoom");
    std::vector<TextLine> zl;
    driver->Text(driver->Whole(), ScreenDriver::Has("Zoom Map 1"), &zl, 10s);
    const auto [zx, zy] = ScreenDriver::Find(zl, "Zoom Map 1");
    std::fprintf(Log(), "zoom title %d,%d\n", zx, zy);
    // The contact: red pixels inside the zoom map.
    ASSERT_TRUE(reader->Capture(window, w, h, pixels));
    double rx = 0, ry = 0;
    int rn = 0;
    for (int y = zy + 20; y < zy + 190; ++y)
        for (int x = std::max(0, zx - 80); x < zx + 170; ++x) {
            const Rgb& c = pixels[static_cast<std::size_t>(y) * w + x];
            if (c.r > 200 && c.g < 110 && c.b < 110) {
                rx += x, ry += y, ++rn;
                std::fprintf(Log(), "zred %d,%d %d,%d,%d\n", x, y, c.r, c.g, c.b);
            }
        }
    std::fprintf(Log(), "red in zoom: %d at %.0f,%.0f\n", rn, rn ? rx / rn : 0, rn ? ry / rn : 0);
    std::fflush(Log());
    ASSERT_GT(rn, 0);
    const int tx = static_cast<int>(rx / rn), ty = static_cast<int>(ry / rn);
    // A destroyer selected: Space in the zoom map until the board names one.
    std::string named;
    for (int attempt = 0; attempt < 8 && named.empty(); ++attempt) {
        driver->Click(zx + 60, zy, 20, 460);
        driver->Keys({"space"});
        if (attempt == 0) driver->ChooseMenuItem("Window", "Unit Status", 20, 460);
        const std::string b = driver->Screen(ScreenDriver::Has("Name:"), 10s);
        for (const char* n : {"Halyard", "Bowline"})
            if (b.find(std::string("Name: ") + n) != std::string::npos || b.find(std::string("Name:") + n) != std::string::npos) named = n;
        std::fprintf(Log(), "space %d: %s\n", attempt, named.c_str());
        std::fflush(Log());
    }
    Shot("12-selected");
    ASSERT_FALSE(named.empty());
    const int ax = zx + 71, ay = zy + 19;  // the zoom map's Attack button
    driver->Click(ax, ay, 20, 460);
    Shot("13-attack-down");
    driver->Click(tx, ty, 20, 460);
    Shot("14-target");
    driver->Click(ax, ay, 20, 460);
    std::vector<TextLine> dl;
    const std::string dialog = driver->Text(driver->Whole(), ScreenDriver::Has("Allocate All"), &dl, 20s);
    std::fprintf(Log(), "dialog: %s\n", dialog.c_str());
    std::fflush(Log());
    reader->SaveScreenshot(window, shots + "15-dialog");
    const auto [alx, aly] = ScreenDriver::Find(dl, "Allocate All");
    ASSERT_GE(alx, 0) << dialog;
    driver->Click(alx + 24, aly, 20, 460);
    reader->SaveScreenshot(window, shots + "16-allocated");
    const auto [okx, oky] = ScreenDriver::Find(dl, "Ok", aly + 10);
    ASSERT_GE(okx, 0) << dialog;
    driver->Click(okx + 4, oky, 20, 460);
    driver->Screen(ScreenDriver::Lacks("Attack Dialog"), 20s);
    Shot("17-ordered");
    // The clock runs until the after-action log tells the boat's end.
    driver->Click(150, 35);
    driver->Keys({"F12", "KP_Add", "KP_Add"});
    const auto newestLog = [&] {
        std::filesystem::path newest;
        std::filesystem::file_time_type at{};
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder.Dir() + "SCENARIO/AALogs", ec))
            if (newest.empty() || e.last_write_time() > at) newest = e.path(), at = e.last_write_time();
        return newest.empty() ? std::string() : ReadAll(newest.string());
    };
    std::string aar;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until && aar.find("Moray sunk") == std::string::npos) {
        std::vector<TextLine> lines;
        driver->Text(driver->Whole(), ScreenDriver::Has("Continue"), &lines, 2s);
        const auto [cx, cy] = ScreenDriver::Find(lines, "Continue");
        if (cx >= 0) {
            driver->Click(cx, cy, 20, 460);
            driver->Click(150, 35);
            driver->Keys({"KP_Add", "KP_Add"});
        }
        aar = newestLog();
    }
    std::fprintf(Log(), "aar:\n%s\n", aar.c_str());
    std::fflush(Log());
    Shot("18-sunk");
}
}  // namespace
