// A two-player evening on the players' screens, in legs: the first leg starts the real server and the
// clients of Ann and Bob, each on a private X screen, and leaves them running for the next; each leg is
// a test of its own, run in order (tests/programs/CMakeLists.txt), and the last one ends the evening.
// They chat in the lobby and both read it; they begin the two-player battle and the clients send no
// order of their own; Ann's destroyer attacks Bob's from the map and the Attack Dialog; the hour runs
// out, both read their evaluations and are back in the lobby, and the hosted game kept its after-action
// log. A PNG per step under screens/client-windows/evening_*.
#include "programs/ClientScreens.h"

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <vector>

using namespace std::chrono_literals;
using namespace clientscreens;

namespace {

class EveningLegs : public LegsTest {
protected:
    EveningLegs() : LegsTest("evening", "evening_") {}
    std::string SessionLog() const { return ReadFile(ServerDir() + "MPLOGS/Alpha.001-Hub.EVT"); }
    std::string States() const { return ServerDir() + "STATE/"; }
    /// The player says `text` on the lobby's chat line (typed again when a key was lost under load);
    /// true once `reader` shows it as the player's line.
    static bool SayInTheLobby(Player& p, const std::string& text, Player& reader)
    {
        const std::string heard = p.name + " (all) : " + text;
        for (int attempt = 0; attempt < 3; ++attempt) {
            p.ClickAt(320, 381);  // the chat line, under the chat list
            p.screen->Type(text);
            p.Keys({"Return"});
            if (reader.Has(heard, 15s)) return true;
        }
        return false;
    }
};

}  // namespace

// The server (with the two-player battle in its lobby) and Ann's and Bob's clients come up and meet in
// the lobby; all of them are left running for the next legs.
TEST_F(EveningLegs, Arrive)
{
    Arrive("MPStateDir=STATE\n", "MPStateDir=STATE\n", [&] {
        // The after-action log is on for all three, as in the sample's folders (the option's file only
        // has to be there): the server keeps the hosted game's, a player's option has it record the
        // weapons the side fires.
        for (const std::string& folder : {ServerDir(), dir + "Ann/", dir + "Bob/"}) {
            std::filesystem::create_directories(folder + "options");
            std::ofstream(folder + "options/AALog.opt") << "on\n";
        }
    });
}

// In the lobby each reads the other's line, and the own one, in the lobby's chat list.
TEST_F(EveningLegs, LobbyChat)
{
    TakeOver();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(SayInTheLobby(*ann, "evening all", *bob)) << bob->Shows("Ann (all) : evening all", 1s);
    EXPECT_TRUE(ann->Has("Ann (all) : evening all", 10s)) << ann->Shows("Ann (all)", 1s);
    EXPECT_TRUE(SayInTheLobby(*bob, "evening Ann", *ann)) << ann->Shows("Bob (all) : evening Ann", 1s);
    ann->Shot("1_ann_lobby_chat");
    bob->Shot("1_bob_lobby_chat");
}

// They meet in Alpha: Ann creates it, Bob joins, she picks the two-player battle and gives Blue to
// herself and Red to Bob.
TEST_F(EveningLegs, TheyMeetInAlpha)
{
    TakeOver();
    if (HasFatalFailure()) return;
    MeetInAlpha(*ann, *bob, "2_", TwoPlayerBattle());
}

// Ann begins the game: both see the map, and the clients sent the server no order of their own at the
// start (only what a player orders goes).
TEST_F(EveningLegs, TheGameBegins)
{
    TakeOver();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ann->ClickAway("Begin Scenario")) << ann->Shows("Begin Scenario", 1s);
    WaitForTheGame(Both());
    if (HasFatalFailure()) return;
    ann->Shot("3_ann_map");
    bob->Shot("3_bob_map");
    ASSERT_TRUE(WaitFor([&] { return LastUpdate(States(), "Alpha") >= 2; }, 30s)) << ServerLog();
    std::string refused;
    std::istringstream log(SessionLog());
    for (std::string line; std::getline(log, line);)
        if (line.find(" refused") != std::string::npos) refused += line + "\n";
    EXPECT_TRUE(refused.empty()) << refused;
}

// Ann's destroyer attacks Bob's: her destroyer selected, the Main Map's Attack button (the tool bar's
// third), a click on the red diamond (her contact on his destroyer) and the button once more give the
// order; the Attack Dialog shows her destroyer against the contact, Allocate All and Ok send it.
TEST_F(EveningLegs, AnnAttacksBobsDestroyer)
{
    TakeOver();
    if (HasFatalFailure()) return;
    using namespace mainmap;
    // The diamond is the only mark of that red on her map; the click goes to its side away from her own
    // marks, so that the pick takes the contact, not her destroyer a few pixels off.
    // Her sensors find his destroyer with the game's updates: the diamond is waited for.
    std::vector<std::pair<int, int>> diamond;
    WaitFor([&] { return !(diamond = ann->PixelsOf(kHostileMark, kLeft, kTop, kWidth, kHeight)).empty(); }, 30s);
    ASSERT_FALSE(diamond.empty()) << "no contact on Ann's map";
    int left = kLeft + kWidth, right = 0, top = kTop + kHeight, bottom = 0;
    for (const auto& [x, y] : diamond) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    double ox = 0, oy = 0;
    int near = 0;
    for (const auto& [x, y] : ann->PixelsOf(kOwnMark, cx - 30, cy - 30, 61, 61)) ox += x, oy += y, ++near;
    ASSERT_GT(near, 0) << "none of Ann's units near her contact at " << cx << "," << cy;
    const double dx = cx - ox / near, dy = cy - oy / near, length = std::max(1.0, std::hypot(dx, dy));
    const int targetX = cx + static_cast<int>(std::lround(4 * dx / length)), targetY = cy + static_cast<int>(std::lround(4 * dy / length));

    ASSERT_TRUE(SelectTheNextOwnUnit(*ann));
    ann->Shot("4_ann_destroyer");
    // The button goes down, waiting for the target.
    ASSERT_TRUE(ann->ClickChanging(kAttackX, kBarY, kAttackX - 10, kBarY - 8, 20, 16));
    ann->ClickAt(targetX, targetY);
    ann->Shot("4_ann_target");
    ann->ClickAt(kAttackX, kBarY);
    ann->Use();
    std::vector<TextLine> lines;
    const std::string dialog = ann->screen->Text(ann->screen->Whole(), ScreenDriver::Has("Allocated Weapons"), &lines, 20s);
    ann->Shot("4_ann_attack_dialog");
    ASSERT_NE(dialog.find("Attack Dialog"), std::string::npos) << dialog;
    // Allocate All fills the allocated list under its title (its rows do not read back).
    const auto [allocatedX, allocatedY] = ScreenDriver::Find(lines, "Allocated Weapons");
    const auto [allX, allY] = ScreenDriver::Find(lines, "Allocate All");
    ASSERT_GE(allocatedX, 0) << dialog;
    ASSERT_GE(allX, 0) << dialog;
    EXPECT_TRUE(ann->ClickChanging(allX + 24, allY, allocatedX, allocatedY + 20, 280, 60));
    ann->Shot("4_ann_allocated");
    const std::size_t before = SessionLog().size();
    EXPECT_TRUE(ann->ClickUntil("Ok", ScreenDriver::Lacks("Attack Dialog"), "the Attack Dialog gone")) << ann->Shows("Attack Dialog", 1s);
    EXPECT_FALSE(ann->Has("Attack Dialog", 2s)) << ann->Shows("Attack Dialog", 1s);
    ann->Shot("4_ann_ordered");
    // The server takes her order as hers (nothing of the session's refused).
    const std::regex order("(^|\\n)Ann +: Message [0-9]+ of type 5 received");
    EXPECT_TRUE(WaitFor([&] { return std::regex_search(SessionLog().substr(before), order); }, 20s)) << SessionLog().substr(before);
    EXPECT_EQ(SessionLog().find(" refused"), std::string::npos) << SessionLog().substr(before);
}

// Both ask for the top compression: the hour runs out and each reads an evaluation that does not say
// the game ended early. A staff alert of either player holds the hosted clock for both (Bob's, when Ann's
// salvo arrives), so the wait answers both players' alerts, not one player's at a time.
TEST_F(EveningLegs, BothReadTheirEvaluations)
{
    TakeOver();
    if (HasFatalFailure()) return;
    for (Player* p : Both()) {
        StartTheClock(*p);
        AskTheTopCompression(*p);
    }
    std::set<Player*> done;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (done.size() < 2 && std::chrono::steady_clock::now() < deadline)
        for (Player* p : Both()) {
            if (done.count(p) != 0) continue;
            if (p->Has(kResults, 1s)) {
                done.insert(p);
                continue;
            }
            p->AnswerStaffAlerts(1);
            p->ClickAt(150, 100);
            AskTheTopCompression(*p);
        }
    for (Player* p : Both()) {
        const std::string results = p->Shows(kResults, 5s);
        p->Shot("7_" + p->name + "_results");
        EXPECT_NE(results.find(kResults), std::string::npos) << p->name << results;
        EXPECT_EQ(results.find("Terminated Before Duration"), std::string::npos) << p->name << results;
    }
}

// From the evaluation End Scenario leads each back to the lobby, where Alpha is gone; the hosted game
// kept its after-action log, Ann's salvo in it and its missiles reaching Bob's destroyer.
TEST_F(EveningLegs, BothAreBackInTheLobby)
{
    TakeOver();
    if (HasFatalFailure()) return;
    BackInTheLobbyWithAlphaGone(Both(), "8");
    if (HasFatalFailure()) return;
    // The hosted game kept its after-action log beside its scenario (what it holds is what happened:
    // the alerts its players were given, the combat).
    std::vector<std::string> logs;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ServerDir() + "SCENARIO/AALogs", ec))
        logs.push_back(e.path().filename().string());
    EXPECT_NE(std::find(logs.begin(), logs.end(), "AALog_TwoPlayer.001.txt"), logs.end()) << logs.size() << " logs";
    // It holds the engagement: Ann's salvo, with her destroyer's label, at her contact on Bob's.
    const std::string log = ReadFile(ServerDir() + "SCENARIO/AALogs/AALog_TwoPlayer.001.txt");
    EXPECT_TRUE(std::regex_search(log, std::regex("\\S+ +Cleat firing 4 x anti-ship missile at Kestrel [0-9]+\\."))) << log;
    // The salvo reaches Bob's destroyer: its missiles' attack entries at Corvina, each with its roll (a
    // miss is each one's chance, so the hit is not asked for); a hit sinks her. The log's lines end in
    // CR LF.
    std::string lines = log;
    lines.erase(std::remove(lines.begin(), lines.end(), '\r'), lines.end());
    int reached = 0;
    bool hit = false;
    const std::string attack = " anti-ship missile attacking ";
    for (std::size_t at = lines.find(attack); at != std::string::npos; at = lines.find(attack, at + 1)) {
        const std::string entry = lines.substr(at, lines.find("\n\n", at) - at);
        if (entry.find(" Corvina\npK ") == std::string::npos) continue;
        ++reached;
        hit = hit || entry.find("\nHit") != std::string::npos;
    }
    EXPECT_GT(reached, 0) << log;
    EXPECT_TRUE(!hit || std::regex_search(log, std::regex("\\S+ +Corvina sunk\\."))) << log;
}

// The evening ends: both clients and the server close their windows and end, having reported nothing
// amiss; the screens go.
TEST_F(EveningLegs, GoodNight)
{
    Leave();
}
