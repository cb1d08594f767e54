// Two players of the real server play the two-player battle on screen, in legs (each a test of its own,
// run in order: tests/programs/CMakeLists.txt; the first starts the server and the clients, the last ends
// them): Ann (Blue) plots her destroyer a path on the map, Bob (Red) orders his submarine's speed in the
// speed dialog, both start the clock and their status bars show it running with the requested
// compression. Server and clients keep their world after each update ("MPStateDir"): for every update
// both wrote, each client's replica is the server's, and the server's later worlds hold the path, the
// speed and the compression. PNGs under screens/client-windows/ (names from clock_).
#include <filesystem>
#include <fstream>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Platform.h"
#include "Arena/Entities/Ship.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "Arena/TimeCompression.h"
#include "MISSION/MissionRec.h"
#include "annex/DatabaseSignature.h"
#include "common/ByteReader.h"
#include "programs/ClientScreens.h"
#include "scenario/Side.h"
#include "support/ReplicaImage.h"

using namespace std::chrono_literals;
using namespace clientscreens;

namespace {
class ClientPlayLegs : public LegsTest {
protected:
    ClientPlayLegs() : LegsTest("clientplay", "") {}
    std::string States() const { return ServerDir() + "STATE/"; }
    /// A number a leg hands on to a later one, in the run's folder (0 when none was written).
    void Hand(const std::string& name, std::uint32_t value) const { std::ofstream(dir + name + ".txt") << value << '\n'; }
    std::uint32_t Handed(const std::string& name) const
    {
        std::ifstream in(dir + name + ".txt");
        std::uint32_t value = 0;
        in >> value;
        return value;
    }
};

/// A state file read with this process's readers: its replica image, the stored compression and what the
/// checks below look at.
struct StateFile {
    bool read = false;
    std::string image, error;
    std::uint16_t compression = 0;
    std::size_t shipPathPoints = 0;
    bool shipOnPatrol = true;
    std::uint16_t subOrderedSpeed = 0;
};

StateFile ReadState(const std::string& path, const std::string& mapDir)
{
    StateFile f;
    f.error = StateFileReader::Read(path, mapDir, [&](Session& game) {
        f.read = true;
        f.image = replicaimage::OfReadBack(*game.arena);
        // A loaded world waits stopped: what the file stored is the dial's value.
        f.compression = TimeCompression().dialValue;
        if (Unit* ship = game.arena->Units().Find(sample::kTwoPlayerBlueShip)) f.shipPathPoints = ship->path.Count();
        if (Side* blue = game.arena->Sides().Find(sample::kBlue)) {
            const MissionRec* patrol = nullptr;
            for (const std::uint16_t id : blue->operations.MissionIds())
                if (const std::string* name = blue->operations.MissionName(id); name && *name == sample::kTwoPlayerBlueMission)
                    patrol = blue->operations.FindMission(id);
            f.shipOnPatrol = patrol != nullptr && blue->operations.GetMissionOfUnit(sample::kTwoPlayerBlueShip) == patrol;
        }
        if (const auto* sub = dynamic_cast<const Platform*>(game.arena->Units().Find(sample::kTwoPlayerRedSub)))
            f.subOrderedSpeed = sub->orderedSpeed.Get();
    });
    return f;
}

std::string Clock(Player& p, std::string* text = nullptr)
{
    const std::string t = p.Shows("Time:", 5s);
    if (text) *text = t;
    std::smatch m;
    return std::regex_search(t, m, std::regex("Time: ?([0-9]+:[0-9]+:[0-9]+)")) ? m[1].str() : std::string();
}
}  // namespace

// The server and Ann's and Bob's clients come up (each keeping its worlds) and are connected. The game
// lasts four hours: at 15 an hour is four real minutes, which the legs on a slow machine reach before
// their last waits for more updates (the game over, no update came).
TEST_F(ClientPlayLegs, Arrive)
{
    Arrive("MPStateDir=STATE\n", "MPStateDir=STATE\n", {}, {"TwoPlayer", 4 * 3600});
}

// They meet in Alpha over the two-player battle, Blue to Ann and Red to Bob.
TEST_F(ClientPlayLegs, TheyMeetInAlpha)
{
    TakeOver();
    if (HasFatalFailure()) return;
    MeetInAlpha(*ann, *bob, "clock_", TwoPlayerBattle());
}

// Ann begins it: both see the map.
TEST_F(ClientPlayLegs, TheGameBegins)
{
    TakeOver();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ann->ClickAway("Begin Scenario")) << ann->Shows("Begin Scenario", 1s);
    WaitForTheGame(Both());
    if (HasFatalFailure()) return;
    ann->Shot("clock_10_ann_map");
    bob->Shot("clock_10_bob_map");
}

// Ann plots her destroyer a path of two points; Bob orders his submarine "Cruise" in its speed dialog.
TEST_F(ClientPlayLegs, AnnPlotsAPathAndBobOrdersHisBoatsSpeed)
{
    TakeOver();
    if (HasFatalFailure()) return;
    Player& ann = *this->ann;
    Player& bob = *this->bob;
    // Space selects the next own unit in view (Ann's destroyer; Bob's destroyer, then his submarine). The
    // Main Map's tool bar: its Path and Speed buttons (their keys reach them only from the bar).
    using mainmap::kBarY, mainmap::kPathX, mainmap::kSpeedX;

    // Ann: her destroyer, the Path button (it shows pressed), two points of sea south-west of it (each
    // drawn where it was clicked).
    ASSERT_TRUE(SelectTheNextOwnUnit(ann));
    ASSERT_TRUE(ann.ClickChanging(kPathX, kBarY, kPathX - 10, kBarY - 8, 20, 16));
    for (const auto& [x, y] : {std::pair{240, 290}, std::pair{190, 300}})
        EXPECT_TRUE(ann.ClickChanging(x, y, x - 5, y - 5, 11, 11)) << x << "," << y;
    ann.Shot("clock_11_ann_path");
    ann.Keys({"Escape"});

    // Bob: his submarine's speed dialog (Space once more when the destroyer's opened), "Cruise", Ok.
    bool subDialog = false;
    ASSERT_TRUE(SelectTheNextOwnUnit(bob));
    for (int attempt = 0; attempt < 3 && !subDialog; ++attempt) {
        ASSERT_TRUE(SelectTheNextOwnUnit(bob));
        bob.ClickAt(kSpeedX, kBarY);
        const std::string shown = bob.Shows("Set Speed", 10s);
        subDialog = shown.find("Set Speed/Depth") != std::string::npos;
        if (!subDialog && shown.find("Set Speed") != std::string::npos) bob.Keys({"Escape"});
    }
    bob.Shot("clock_12_bob_speed_dialog");
    ASSERT_TRUE(subDialog) << bob.Shows("Set Speed", 1s);
    {
        // The band's radio: its limit, 4 kt, goes into the speed field.
        bob.Use();
        std::vector<TextLine> lines;
        bob.screen->Text(bob.screen->Whole(), ScreenDriver::Has("Cruise"), &lines, 30s);
        const auto [x, y] = ScreenDriver::Find(lines, "Cruise");
        ASSERT_GE(x, 0) << bob.Shows("Cruise", 1s);
        EXPECT_TRUE(bob.ClickChanging(x + 8, y, x - 24, y - 8, 90, 16));
    }
    bob.Shot("clock_13_bob_cruise");
    EXPECT_TRUE(bob.ClickUntil("Ok", ScreenDriver::Lacks("Set Speed"), "the speed dialog gone")) << bob.Shows("Set Speed", 1s);
    EXPECT_FALSE(bob.Has("Set Speed", 2s)) << bob.Shows("Set Speed", 1s);
    Hand("ordered", LastUpdate(States(), "Alpha"));
}

namespace {
/// Opens the status bar (the Window menu's first item) until it shows the requested compression.
bool OpenStatusBar(Player& p)
{
    for (int attempt = 0; attempt < 3; ++attempt)
        if (p.FirstMenuItem("Window") && p.Has("Requested Time Compression:", 10s)) return true;
    return false;
}
/// The key on open map, then the status bar until it shows `shown` (a regex); a key or click lost
/// under load is given again. Empty when it showed, else what was read.
std::string Ask(Player& p, const std::string& key, const std::string& shown)
{
    std::string text;
    for (int attempt = 0; attempt < 3; ++attempt) {
        p.ClickAt(150, 100);  // open sea in the Gulf, clear of the status bar's place
        p.Keys({key});
        if (!OpenStatusBar(p)) return p.name + ": no status bar";
        // Not shown yet: the key was lost, it is given again.
        const std::regex want(shown);
        p.Use();
        text = p.screen->Screen([&](const std::string& t) { return std::regex_search(t, want); }, 10s);
        if (std::regex_search(text, want)) return std::string();
    }
    return p.name + ": " + text;
}
}  // namespace

// The clock: F12 on each, Bob first (the session runs at the least request, so not before Ann's).
// The status bar is opened after the key (a click on the map would cover it) and shows the request;
// both clocks run on at 15.
TEST_F(ClientPlayLegs, BothStartTheClockAndItRunsAt15)
{
    TakeOver();
    if (HasFatalFailure()) return;
    for (Player* p : {bob.get(), ann.get()}) {
        const std::string failed = Ask(*p, "F12", "Requested Time Compression: ?15");
        EXPECT_TRUE(failed.empty()) << failed;
    }
    // Both status bars again, in front, and each clock runs on.
    std::string first[2];
    int i = 0;
    for (Player* p : Both()) {
        ASSERT_TRUE(OpenStatusBar(*p)) << p->name << p->Shows("Requested Time Compression:", 1s);
        first[i++] = Clock(*p);
    }
    i = 0;
    for (Player* p : Both()) {
        const std::string before = first[i++];
        EXPECT_FALSE(before.empty()) << p->name << p->Shows("Time:", 1s);
        std::string now, text;
        EXPECT_TRUE(WaitFor([&] { now = Clock(*p, &text); return !now.empty() && now != before; }, 60s))
            << p->name << " still at " << before << ": " << text;
        EXPECT_TRUE(std::regex_search(text, std::regex("Requested Time Compression: ?15"))) << p->name << text;
        p->Shot("clock_14_" + p->name + "_clock_runs");
    }
}

// Ann asks for more (keypad +: 30): the session keeps the least request, Bob's 15. The map takes the
// key; the status bar comes to the front again.
TEST_F(ClientPlayLegs, AnnAsksFor30AndTheSessionKeepsBobs15)
{
    TakeOver();
    if (HasFatalFailure()) return;
    {
        const std::string failed = Ask(*ann, "KP_Add", "Requested Time Compression: ?30");
        EXPECT_TRUE(failed.empty()) << failed;
    }
    const std::string asked = ann->Shows("Requested Time Compression:", 10s);
    ann->Shot("clock_15_ann_asks_30");
    EXPECT_TRUE(std::regex_search(asked, std::regex("Requested Time Compression: ?30"))) << asked;
    std::smatch world;  // the first compression line is the world's
    EXPECT_TRUE(std::regex_search(asked, world, std::regex("Compression: ?([0-9]+)")) && world[1] == "15") << asked;
}

// A few more updates, then both leave (from here on a staff alert or the exit may have a client ask for
// real time, 1: later files are not checked for the compression). Every update both wrote: the client's
// world is the server's; the server's world while both played on, and its last, hold Ann's path and
// Bob's speed.
TEST_F(ClientPlayLegs, TheyLeaveAndEachReplicaWasTheServersWorld)
{
    // The last leg: it leaves also when a leg before failed.
    TakeOver();
    const std::string states = States();
    const std::uint32_t running = LastUpdate(states, "Alpha");
    if (!HasFatalFailure()) {
        EXPECT_GT(running, Handed("ordered"));
        // A staff alert holds the hosted clock for both: either player's is answered while the updates are awaited.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (LastUpdate(states, "Alpha") < running + 3 && std::chrono::steady_clock::now() < deadline)
            for (Player* p : Both()) p->AnswerStaffAlerts(1);
        EXPECT_GE(LastUpdate(states, "Alpha"), running + 3);
    }
    Leave([&] {
        const StateFileReader reading;
        const std::string mapDir = ServerDir() + "SCENARIO/";
        const std::uint32_t last = LastUpdate(states, "Alpha");
        int compared = 0;
        for (Player* p : Both()) {
            const std::string theirs = p->folder.Dir() + "STATE/";
            // The updates both wrote; on a slow machine the legs leave hundreds, so at most a dozen of
            // them are compared, spread from the first to the last (a whole world read each is seconds
            // under the sanitizers).
            std::vector<std::uint32_t> both;
            for (std::uint32_t k = 1; k <= last; ++k) {
                const std::string name = std::to_string(k) + ".SAV";
                if (std::filesystem::exists(states + "Alpha." + name) && std::filesystem::exists(theirs + p->name + "." + name))
                    both.push_back(k);
            }
            constexpr std::size_t kCompared = 12;
            std::vector<std::uint32_t> picked = both;
            if (both.size() > kCompared) {
                picked.clear();
                for (std::size_t i = 0; i < kCompared; ++i) picked.push_back(both[i * (both.size() - 1) / (kCompared - 1)]);
            }
            for (const std::uint32_t k : picked) {
                SCOPED_TRACE(p->name + " update " + std::to_string(k));
                const std::string name = std::to_string(k) + ".SAV";
                const StateFile server = ReadState(states + "Alpha." + name, mapDir);
                ASSERT_TRUE(server.read) << server.error;
                const StateFile client = ReadState(theirs + p->name + "." + name, mapDir);
                ASSERT_TRUE(client.read) << client.error;
                EXPECT_GT(server.image.size(), 1000u);
                EXPECT_EQ(client.image, server.image);
                ++compared;
            }
        }
        EXPECT_GE(compared, 6);
        // Ann's ship left its patrol for her path of two points, Bob's boat keeps his 4 kt; the session
        // ran at 15.
        for (const std::uint32_t k : {running, last}) {
            SCOPED_TRACE("server update " + std::to_string(k));
            const StateFile f = ReadState(states + "Alpha." + std::to_string(k) + ".SAV", mapDir);
            ASSERT_TRUE(f.read) << f.error;
            EXPECT_FALSE(f.shipOnPatrol);
            EXPECT_GE(f.shipPathPoints, 2u);
            EXPECT_EQ(f.subOrderedSpeed, 4u);
            if (k == running) { EXPECT_EQ(f.compression, 15u); }
        }
    });
}
