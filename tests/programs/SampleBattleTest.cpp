// The sample battle as a new user plays it (tools/play's folder, the start screen, Sample, Blue), in legs
// handing on their saved games in a folder of their own (left behind only when a leg fails): the clock run
// until Blue's sonar reports Red's boat, which it does inside the first game hour; a destroyer sent at the
// boat through the map's attack order; the clock on until the boat is sunk.
#include "programs/PlayThrough.h"

#include <iostream>
#include <sstream>
#include <tuple>

namespace {
using namespace playthrough;
using namespace std::chrono_literals;

const char* const kHeard = "BlueHearsTheBoatInsideTheFirstHour";
const char* const kLast = "TheEvaluationReadsMet";
const char* const kAttacked = "battle2";
const char* const kSunk = "battle3";
const char* const kAfternoonSave = "battle4";
// The game minute the passage's leg hands on at (13:45; the game starts at 11:00, the group reaches the box
// in the afternoon).
constexpr int kAfternoon = 13 * 60 + 45;
const char* const kSeed = "-F42";
// The saved games the legs hand on.
const char* const kAfterHeard = "battle1";

bool Own(const Rgb& c) { return c.r == 65 && c.g == 227 && c.b == 65; }
// A hostile symbol, or one whose place is uncertain (an area contact: the hostile colour shifted).
bool Hostile(const Rgb& c) { return (c.r == 255 && c.g == 65 && c.b == 65) || (c.r == 203 && c.g == 32 && c.b == 32); }

class SampleBattle : public PlayThrough {
protected:
    SampleBattle()
    {
        folder.dir = std::filesystem::current_path().string() + "/sample-battle/";
        firstLeg = kHeard;
        lastLeg = kLast;
        shots = "sample-battle/";
    }
    /// The folder tools/play gives a player: its configuration (staff boxes for contact reports), the
    /// twelve-hour sample beside the skirmish and the victory scenario, and the after-action log on.
    void WriteFolder() override
    {
        programdata::IniKeys keys;
        keys.extra = sample::PlayerIniKeys() + "LoadList=*.SCN,*.SAV\n";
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
    /// The player sends the staff's alerts to the message log (ExecutiveOfficerBoxAppears=0) for the long
    /// run at the top dial: each box would drop the dial to one second until answered.
    void StaffAlertsToTheLog()
    {
        programdata::IniKeys keys;
        keys.extra = "VCROut=ON\n" + sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\nLoadList=*.SCN,*.SAV\n";
        ASSERT_TRUE(std::ofstream(folder.Dir() + "orvanel3.ini") << programdata::IniText(keys));
    }
    /// A staff alert still open answered, the clock stopped (F12 on the main map), the game saved as `name`.
    void StopAndSave(const std::string& name, const std::string& shot)
    {
        std::vector<TextLine> lines;
        const std::string text = driver->Text(driver->Whole(), ScreenDriver::Has("Continue"), &lines, 2s);
        if (const auto [x, y] = ScreenDriver::Find(lines, "Continue"); x >= 0 && text.find("Staff Alert") != std::string::npos)
            driver->Click(x + 16, y);
        StopClock();
        ASSERT_EQ(Dial(500ms), -1) << "the clock stopped";
        SaveAs(name, shot);
    }
    /// Where pixels of the box match `want`: their middle and count ({-1, -1, 0} for none).
    std::tuple<int, int, int> Middle(const ScreenDriver::Box& box, bool (*want)(const Rgb&))
    {
        int w = 0, h = 0;
        std::vector<Rgb> pixels;
        if (!reader->Capture(window, w, h, pixels)) return {-1, -1, 0};
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = std::max(0, box.top); y < std::min(h, box.top + box.height); ++y)
            for (int x = std::max(0, box.left); x < std::min(w, box.left + box.width); ++x)
                if (want(pixels[static_cast<std::size_t>(y) * w + x])) sx += x, sy += y, ++n;
        if (n == 0) return {-1, -1, 0};
        return {static_cast<int>(sx / n), static_cast<int>(sy / n), n};
    }
    /// A left drag on the window from (x0, y0) to (x1, y1), in steps the program reads.
    void Drag(int x0, int y0, int x1, int y1)
    {
        const std::string id = std::to_string(window);
        const auto step = [](const std::vector<std::string>& args) {
            RunCommand(args);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        };
        step({"xdotool", "mousemove", "--window", id, std::to_string(x0), std::to_string(y0)});
        step({"xdotool", "mousedown", "1"});
        for (int k = 1; k <= 4; ++k)
            step({"xdotool", "mousemove", "--window", id, std::to_string(x0 + (x1 - x0) * k / 4), std::to_string(y0 + (y1 - y0) * k / 4)});
        step({"xdotool", "mouseup", "1"});
        driver->MoveTo(620, 470);
    }
    /// The first zoom map, made with the main map's zoom button and a box round the group; its title's
    /// place (the word's middle) in zx, zy, where the clock's keys go from then on.
    void ZoomOnTheGroup()
    {
        // The map is drawn a moment after the load's last line.
        std::tuple<int, int, int> group{-1, -1, 0};
        for (const auto by = std::chrono::steady_clock::now() + 20s; std::get<2>(group) == 0 && std::chrono::steady_clock::now() < by;) {
            // East of Hispaniola's south coast as the sample opens; the whole map when its view has moved.
            group = Middle({360, 60, 260, 280}, Own);
            if (std::get<2>(group) == 0) group = Middle({5, 60, 380, 280}, Own);
            if (std::get<2>(group) == 0) std::this_thread::sleep_for(200ms);
        }
        const auto [gx, gy, n] = group;
        ASSERT_GT(n, 0) << "the group's symbols on the main map";
        std::vector<TextLine> lines;
        for (int attempt = 0; attempt < 3 && zx < 0; ++attempt) {
            driver->Click(18, 53);
            Drag(gx - 20, gy - 15, gx + 20, gy + 15);
            driver->Text(driver->Whole(), ScreenDriver::Has("Zoom Map 1"), &lines, 15s);
            std::tie(zx, zy) = ScreenDriver::Find(lines, "Zoom Map 1");
        }
        ASSERT_GE(zx, 0) << "no zoom map";
        keysAt = {zx + 60, zy};
    }
    /// Space on the zoom map until the unit board names one of `names`; empty when it never does.
    std::string SelectOneOf(const std::vector<std::string>& names)
    {
        for (int attempt = 0; attempt < 12; ++attempt) {
            driver->Click(zx + 60, zy, 20, 460);
            driver->Keys({"space"});
            if (attempt == 0) driver->ChooseMenuItem("Window", "Unit Status", 20, 460);
            const std::string board = driver->Screen(ScreenDriver::Has("Name:"), 10s);
            for (const std::string& n : names)
                if (board.find("Name: " + n) != std::string::npos) return n;
        }
        return {};
    }
    /// The leftmost patch (eight-connected, six pixels or more) of the colour `want` inside the box: its
    /// middle, {-1, -1} when there is none. A contact's label stands to the right of its symbol.
    std::pair<int, int> LeftmostPatch(const ScreenDriver::Box& box, bool (*want)(const Rgb&))
    {
        int w = 0, h = 0;
        std::vector<Rgb> pixels;
        if (!reader->Capture(window, w, h, pixels)) return {-1, -1};
        const int left = std::max(0, box.left), right = std::min(w, box.left + box.width);
        const int top = std::max(0, box.top), bottom = std::min(h, box.top + box.height);
        std::vector<char> seen(pixels.size(), 0);
        const auto at = [&](int x, int y) { return static_cast<std::size_t>(y) * w + x; };
        const auto wanted = [&](int x, int y) { return x >= left && x < right && y >= top && y < bottom && want(pixels[at(x, y)]); };
        for (int x = left; x < right; ++x)
            for (int y = top; y < bottom; ++y) {
                if (!wanted(x, y) || seen[at(x, y)]) continue;
                std::vector<std::pair<int, int>> patch{{x, y}}, todo{{x, y}};
                seen[at(x, y)] = 1;
                while (!todo.empty()) {
                    const auto [px, py] = todo.back();
                    todo.pop_back();
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (wanted(px + dx, py + dy) && !seen[at(px + dx, py + dy)]) {
                                seen[at(px + dx, py + dy)] = 1;
                                patch.emplace_back(px + dx, py + dy);
                                todo.emplace_back(px + dx, py + dy);
                            }
                }
                if (patch.size() < 6) continue;
                double sx = 0, sy = 0;
                for (const auto& [qx, qy] : patch) sx += qx, sy += qy;
                return {static_cast<int>(sx / patch.size()), static_cast<int>(sy / patch.size())};
            }
        return {-1, -1};
    }
    /// The game's clock as the status bar shows it, in minutes of the day; -1 unread.
    int GameMinute()
    {
        const std::regex shown("Time: ?([0-9][0-9]):([0-9][0-9]):[0-9][0-9]");
        const std::string bar = driver->Screen([&](const std::string& t) { return std::regex_search(t, shown); }, 3s);
        std::smatch m;
        if (!std::regex_search(bar, m, shown)) return -1;
        return std::stoi(m[1]) * 60 + std::stoi(m[2]);
    }
    /// The dial at one second and the clock stopped (keypad minus to the bottom and F12, in one run of keys
    /// on the map that takes them), the status bar saying so: F12 starts it again at one second, so a save
    /// opens at that dial.
    void StopClock()
    {
        std::vector<std::string> keys(8, "KP_Subtract");
        keys.emplace_back("F12");
        for (int attempt = 0; attempt < 3 && Dial(1000ms) >= 0; ++attempt) {
            driver->Click(keysAt.first, keysAt.second);
            driver->KeyRun(keys);
            driver->Screen(ScreenDriver::Has("Stopped"), 5s);
        }
    }
    /// The zoom map's Attack button, the symbol at `at`, Attack again: the text of what opens (the Attack
    /// Dialog, or the staff's question whether to close to attack), its lines in `lines`.
    std::string OrderAttack(std::pair<int, int> at, std::vector<TextLine>& lines)
    {
        const int bx = zx + 71, by = zy + 19;
        driver->Click(bx, by, 20, 460);
        driver->Click(at.first, at.second, 20, 460);
        const std::string board = driver->Screen(ScreenDriver::Has("Name: Grayling"), 10s);
        EXPECT_NE(board.find("Name: Grayling"), std::string::npos) << "the contact board on the boat's symbol: " << board;
        driver->Click(bx, by, 20, 460);
        return driver->Text(driver->Whole(), [](const std::string& t) {
            return t.find("Allocate All") != std::string::npos || t.find("Close to attack?") != std::string::npos;
        }, &lines, 20s);
    }
    /// A shot of the Attack Dialog: its weapon rows are longer than their box ("Weapon Not Capable : AS-9
    /// anti-ship missile") and cut at the right, as its layout has them; any other label cut fails.
    void ShotWithCutRows(const std::string& name)
    {
        EXPECT_TRUE(reader->SaveScreenshot(window, shots + name));
        const std::string cut = labels->Cut();
        std::istringstream added(cut.substr(std::min(cutSeen, cut.size())));
        for (std::string line; std::getline(added, line);)
            EXPECT_EQ(line.rfind("Attack Dialog: ", 0), 0u) << "a label drawn cut by " << name << ": " << line;
        cutSeen = cut.size();
    }
    /// In the Attack Dialog (its lines in `lines`, shot as `shot`): Allocate All, Ok; the dialog gone.
    void AllocateAllAndOk(const std::vector<TextLine>& lines, const std::string& shot)
    {
        ShotWithCutRows(shot);
        const auto [alx, aly] = ScreenDriver::Find(lines, "Allocate All");
        ASSERT_GE(alx, 0);
        driver->Click(alx + 24, aly, 20, 460);
        const auto [okx, oky] = ScreenDriver::Find(lines, "Ok", aly + 10);
        ASSERT_GE(okx, 0);
        driver->Click(okx + 4, oky, 20, 460);
        driver->Screen(ScreenDriver::Lacks("Attack Dialog"), 20s);
    }
    /// The zoom map's inside.
    ScreenDriver::Box ZoomInside() const { return {zx - 80, zy + 28, 245, 165}; }
    int zx = -1, zy = -1;
};

TEST_F(SampleBattle, BlueHearsTheBoatInsideTheFirstHour)
{
    Start({kSeed});
    ASSERT_FALSE(HasFatalFailure());
    driver->Screen(ScreenDriver::Has("Sample Battles"));
    OpenSample(false);
    ASSERT_FALSE(HasFatalFailure());
    Shot("01-game");
    // The clock at five minutes a second until a Blue unit's sonar reports a contact that is not a weapon
    // ("Grayling Large Sub-Surface  Class Identified" / "  Reported By: Seahawk" / "  At: 11:07:30" /
    // "  Sensors: Passive Sonar"); the staff alerts on the way answered. (At fifteen, a slowed machine read
    // the log an hour of game late, the report long scrolled out of the message log.)
    const std::regex report("\n([^\n]+)\n  Reported By: (Halyard|Bowline|Resolute|Seahawk)\n  At: ([^\n]*)\n  Sensors: [^\n]*Sonar");
    std::string heard, at;
    const auto hears = [&] {
        const std::string log = RunLog();
        for (auto it = std::sregex_iterator(log.begin(), log.end(), report); it != std::sregex_iterator(); ++it)
            if (const std::string line = (*it)[1]; line.find("torpedo") == std::string::npos && line.find("Gun") == std::string::npos) {
                heard = line;
                at = (*it)[3];
                return true;
            }
        return false;
    };
    ASSERT_TRUE(RunClockUntil(hears, 5, 60s)) << RunLog();
    // The report in the message log (or the staff alert it opened, which dropped the dial to one second),
    // made inside the sample's first hour (it starts at 11:00): the report's own time, as the clock may
    // have run on past the hour before a slow machine reads the screen.
    const std::string shown = ScreenDriver::Squeezed(heard);
    const std::string screen = driver->Screen([&](const std::string& t) { return t.find(shown) != std::string::npos; }, 20s);
    EXPECT_NE(screen.find(shown), std::string::npos) << screen;
    EXPECT_NE(screen.find("Sub-Surface"), std::string::npos) << heard;
    EXPECT_TRUE(std::regex_search(at, std::regex("^11:[0-5][0-9]:[0-5][0-9]"))) << heard << " at " << at;
    Shot("02-heard");
    StopAndSave(kAfterHeard, "03-save");
}

// The attack: on the first leg's save, a zoom map round the group, a destroyer chosen and followed; its
// Attack button, the boat's symbol (the contact board names it), Attack again. The boat is out of the
// destroyer's torpedo range: the staff ask "Close to attack?", Yes: the intercept closes and fires (the log's
// firing line), and the clock runs on until a friendly symbol (the torpedo) stands beside the boat's on the
// zoom map. The game stopped and saved with the torpedoes running.
TEST_F(SampleBattle, ADestroyerClosesOnTheBoatAndFires)
{
    StaffAlertsToTheLog();
    ASSERT_FALSE(HasFatalFailure());
    OpenSave(kAfterHeard, {kSeed});
    ASSERT_FALSE(HasFatalFailure());
    ZoomOnTheGroup();
    ASSERT_FALSE(HasFatalFailure());
    const std::string attacker = SelectOneOf({"Halyard", "Bowline"});
    ASSERT_FALSE(attacker.empty()) << "no destroyer on the unit board";
    // Follow keeps the destroyer in the zoom map's middle; zoomed in two steps (the boat stays on the map).
    driver->Click(zx + 18, zy + 19, 620, 470);
    for (int k = 0; k < 2; ++k) driver->Click(zx - 63, zy + 19, zx - 63, zy + 40);
    const std::string followed = driver->Screen(ScreenDriver::Has("Following : " + attacker), 10s);
    EXPECT_NE(followed.find("Following : " + attacker), std::string::npos) << followed;
    Shot("10-zoom-on-" + attacker);
    const std::pair<int, int> boat = LeftmostPatch(ZoomInside(), Hostile);
    ASSERT_GE(boat.first, 0) << "no hostile symbol on the zoom map";
    std::vector<TextLine> lines;
    const std::string asked = OrderAttack(boat, lines);
    if (asked.find("Close to attack?") != std::string::npos) {
        // Out of the torpedoes' range: Yes, the destroyer closes on the boat and fires once in range.
        Shot("11-close-to-attack");
        const auto [yx, yy] = ScreenDriver::Find(lines, "Yes", ScreenDriver::Find(lines, "Close to attack?").second);
        ASSERT_GE(yx, 0) << asked;
        driver->Click(yx + 4, yy, 20, 460);
        driver->Screen(ScreenDriver::Lacks("Close to attack?"), 10s);
        EXPECT_NE(RunLog().find("Ordering intercept."), std::string::npos) << RunLog();
    } else {
        // In range: the Attack Dialog, Allocate All, Ok.
        ASSERT_NE(asked.find("Allocate All"), std::string::npos) << asked;
        EXPECT_NE(asked.find("Grayling 1"), std::string::npos) << asked;
        AllocateAllAndOk(lines, "11-attack-dialog");
    }
    const std::regex firing("\n[^\n]*" + attacker + " +firing [0-9]+ x lightweight torpedo at Grayling 1\\.");
    ASSERT_TRUE(RunClockUntil([&] { return std::regex_search(RunLog(), firing); }, 4, 30s)) << RunLog();
    // The torpedo's symbol (friendly) within a few miles of the boat's (the destroyer stands ten off).
    std::tuple<int, int, int> near{-1, -1, 0};
    const auto beside = [&] {
        const auto [bx, by] = LeftmostPatch(ZoomInside(), Hostile);
        if (bx < 0) return false;
        near = Middle({bx - 14, by - 14, 28, 28}, Own);
        return std::get<2>(near) > 0;
    };
    EXPECT_TRUE(RunClockUntil(beside, 4, 20s)) << RunLog();
    StopClock();
    Shot("12-torpedo-beside-the-boat");
    StopAndSave(kAttacked, "13-save");
}

// The sinking: on the attack's save, the clock on until the log says "Moray sunk."; when the torpedoes
// run out first, the attack ordered again from the Attack Dialog (Allocate All, Ok), at most twice.
TEST_F(SampleBattle, TheBoatIsSunk)
{
    StaffAlertsToTheLog();
    ASSERT_FALSE(HasFatalFailure());
    OpenSave(kAttacked, {kSeed});
    ASSERT_FALSE(HasFatalFailure());
    const auto sunk = [&] { return RunLog().find("S020  Moray sunk.") != std::string::npos; };
    bool done = RunClockUntil(sunk, 4, 45s);
    for (int salvo = 2; salvo <= 3 && !done; ++salvo) {
        StopClock();
        ZoomOnTheGroup();
        ASSERT_FALSE(HasFatalFailure());
        const std::string attacker = SelectOneOf({"Halyard", "Bowline"});
        std::vector<TextLine> lines;
        const std::string dialog = OrderAttack(LeftmostPatch(ZoomInside(), Hostile), lines);
        ASSERT_NE(dialog.find("Allocate All"), std::string::npos) << "salvo " << salvo << ": " << dialog;
        AllocateAllAndOk(lines, "20-attack-dialog-" + std::to_string(salvo));
        std::cerr << "salvo " << salvo << " ordered from " << attacker << "\n";
        done = RunClockUntil(sunk, 4, 25s);
    }
    ASSERT_TRUE(done) << RunLog();
    StopClock();
    Shot("21-sunk");
    StopAndSave(kSunk, "22-save");
}

// The passage: on the sinking's save, the group on its own path for the Mona box (the path ends inside it),
// the clock at the top dial (staff alerts answered: Green's boat works the approaches) to the afternoon;
// saved there.
TEST_F(SampleBattle, TheGroupSteamsForThePassage)
{
    StaffAlertsToTheLog();
    ASSERT_FALSE(HasFatalFailure());
    OpenSave(kSunk, {kSeed});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunClockUntil([&] { return GameMinute() >= kAfternoon; }, 7, 90s)) << RunLog();
    StopClock();
    Shot("30-afternoon");
    StopAndSave(kAfternoonSave, "31-save");
}

// "Met": on the afternoon's save, the clock at the top dial until the outcome window says Blue has achieved
// its victory conditions (a ship an hour in the box, the boat sunk); No: the evaluation reads "Your side
// has met its victory conditions." and its conditions "Condition met".
TEST_F(SampleBattle, TheEvaluationReadsMet)
{
    StaffAlertsToTheLog();
    ASSERT_FALSE(HasFatalFailure());
    OpenSave(kAfternoonSave, {kSeed});
    ASSERT_FALSE(HasFatalFailure());
    std::string outcome;
    std::vector<TextLine> outcomeLines;
    const auto won = [&] {
        outcome = driver->Text(driver->Whole(), ScreenDriver::Has("victory conditions"), &outcomeLines, 1s);
        return outcome.find("victory conditions") != std::string::npos;
    };
    const bool ended = RunClockUntil(won, 7, 90s);
    Shot("40-outcome");
    ASSERT_TRUE(ended) << outcome << RunLog();
    // "Your side has achieved its victory conditions. Would you like to continue playing?", wrapped.
    EXPECT_NE(ScreenDriver::Squeezed(outcome).find("has achieved its"), std::string::npos) << outcome;
    const auto [yx, yy] = ScreenDriver::Find(outcomeLines, "Yes");
    ASSERT_GE(yx, 0) << outcome;
    const auto [nx, ny] = FindLast(outcomeLines, "No", yy - 8);
    ASSERT_GT(nx, yx) << outcome;
    driver->Click(nx, ny);
    // The evaluation with the congratulations over it: Continue.
    std::vector<TextLine> endLines;
    const std::string over = driver->Text(driver->Whole(), ScreenDriver::Has("you have met the victory conditions"), &endLines, 20s);
    EXPECT_NE(over.find("End of Scenario Evaluation"), std::string::npos) << over;
    Shot("41-congratulations");
    const auto [cx, cy] = ScreenDriver::Find(endLines, "Continue", ScreenDriver::Find(endLines, "you have met the victory").second);
    ASSERT_GE(cx, 0) << over;
    driver->Click(cx + 8, cy);
    const std::string evaluation = driver->Text(driver->Whole(), [](const std::string& t) {
        return t.find("End of Scenario Evaluation") != std::string::npos && t.find("Condition met") != std::string::npos;
    }, &endLines, 20s);
    EXPECT_NE(evaluation.find("has met its victory conditions"), std::string::npos) << evaluation;
    EXPECT_NE(evaluation.find("(all met)"), std::string::npos) << evaluation;
    EXPECT_NE(evaluation.find("Condition met"), std::string::npos) << evaluation;
    EXPECT_EQ(evaluation.find("Condition not met"), std::string::npos) << evaluation;
    Shot("42-evaluation");
}

}  // namespace
