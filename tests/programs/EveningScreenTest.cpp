// A two-player evening on the players' screens, in legs: the first leg starts the real server and the
// clients of Ann and Bob, each on a private X screen, and leaves them running for the next; each leg is
// a test of its own, run in order (tests/programs/CMakeLists.txt), and the last one ends the evening.
// They chat in the lobby and both read it; they begin the two-player battle and the clients send no
// order of their own; the hour runs out, both read their evaluations and are back in the lobby, and
// the hosted game kept its after-action log. A PNG per step under screens/client-windows/evening_*.
#include "programs/ClientScreens.h"

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
        // The server keeps the hosted game's after-action log (the option's file only has to be there).
        std::filesystem::create_directories(ServerDir() + "options");
        std::ofstream(ServerDir() + "options/AALog.opt") << "on\n";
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
    ann->Click("Begin Scenario", "", 1);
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

// Both ask for the top compression: the hour runs out and each reads an evaluation that does not say
// the game ended early.
TEST_F(EveningLegs, BothReadTheirEvaluations)
{
    TakeOver();
    if (HasFatalFailure()) return;
    for (Player* p : Both()) {
        StartTheClock(*p);
        AskTheTopCompression(*p);
    }
    for (Player* p : Both()) {
        // Alerts on the way hold the clock; each is answered.
        const auto deadline = std::chrono::steady_clock::now() + 50s;
        while (!p->Has(kResults, 2s) && std::chrono::steady_clock::now() < deadline) {
            p->AnswerStaffAlerts(1);
            p->ClickAt(150, 100);
            AskTheTopCompression(*p);
        }
        const std::string results = p->Shows(kResults, 5s);
        p->Shot("7_" + p->name + "_results");
        ASSERT_NE(results.find(kResults), std::string::npos) << p->name << results;
        EXPECT_EQ(results.find("Terminated Before Duration"), std::string::npos) << p->name << results;
    }
}

// From the evaluation End Scenario leads each back to the lobby, where Alpha is gone; the hosted game
// kept its after-action log.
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
}

// The evening ends: both clients and the server close their windows and end, having reported nothing
// amiss; the screens go.
TEST_F(EveningLegs, GoodNight)
{
    Leave();
}
