// The end of a game on the players' screens, each client on its own private X screen with the real
// server, in legs (each a test of its own, run in order: tests/programs/CMakeLists.txt; the first starts
// the server, a relay for Bob and the clients, the last ends them): a game saved when Bob's connection
// was cut is played again as session "Beta", Bob's Red units where the save has them (the game's end for
// both is in ClientGameEndLegsTest.cpp). A PNG per step under screens/client-windows/.
#include "programs/ClientScreens.h"

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Unit.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "annex/DatabaseSignature.h"
#include "support/AnnexTestData.h"

using namespace std::chrono_literals;
using namespace clientscreens;

namespace {
class BetaLegs : public LegsTest {
protected:
    BetaLegs() : LegsTest("beta", "") { bobThroughRelay = true; }
    std::string States() const { return ServerDir() + "STATE/"; }
    std::string Save() const { return ServerDir() + "SCENARIO/Alpha001.SAV"; }
};

/// What a saved game (or a state file) holds of a unit: where it is and the world's game time.
struct Seen {
    std::int32_t lat = 0, lon = 0;
    std::uint32_t time = 0;
    bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Seen& s) { return o << s.lat << "," << s.lon << " at " << s.time << " s"; }

Seen SeenIn(const std::string& path, std::uint16_t unitId, std::string& error)
{
    Seen seen;
    std::string missing;
    error = StateFileReader::Read(path, sample::DefaultMapDataFolder(), [&](Session& game) {
        seen.time = game.arena->GameTime();
        if (const Unit* u = game.arena->Units().Find(unitId)) seen = {u->location.latitude.Get(), u->location.longitude.Get(), seen.time};
        else missing = "no unit " + std::to_string(unitId) + " in " + path;
    });
    if (error.empty()) error = missing;
    return seen;
}

}  // namespace

// Bob plays through a relay that is cut while the game runs: the server saves the game. Ann plays the
// hour out alone and goes back to the lobby; Bob comes again. Ann opens "Beta" from the saved game, Bob
// takes Red, and his units are where the save has them, not where the game went on.

// The server (keeping its worlds), a relay to it and the clients: Bob's connects through the relay.
TEST_F(BetaLegs, Arrive)
{
    Arrive("MPStateDir=STATE\n", "");
}

TEST_F(BetaLegs, TheyMeetInAlpha)
{
    TakeOver();
    if (HasFatalFailure()) return;
    MeetInAlpha(*ann, *bob, "beta_", TwoPlayerBattle());
}

TEST_F(BetaLegs, TheGameBegins)
{
    TakeOver();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ann->ClickAway("Begin Scenario")) << ann->Shows("Begin Scenario", 1s);
    WaitForTheGame(Both());
}

// The game runs at 15 for a while (both clocks started), so the units leave their start. Then Bob's
// connection is cut: the server saves the game, and Bob ends his client.
TEST_F(BetaLegs, BobsConnectionIsCutAndTheServerSavesTheGame)
{
    TakeOver();
    if (HasFatalFailure()) return;
    for (Player* p : Both()) StartTheClock(*p);
    const std::string states = States();
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(states + "Alpha.12.SAV"); }, 60s)) << ServerLog();

    ASSERT_TRUE(relay->Cut());
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Save()); }, 60s)) << ServerLog();
    ann->Shot("beta_8_ann_alone");
    bob->Shot("beta_8_bob_cut");
    EndClient(bob);
}

// Ann hears of it in a staff alert, which holds her clock until she answers it; then alone she asks the
// top compression: the hour runs out for her, she reads her evaluation and goes back to the lobby.
TEST_F(BetaLegs, AnnPlaysTheHourOutAlone)
{
    TakeOver();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(ann->Has("Bob has disconnected.", 60s)) << ann->Shows("Bob has disconnected.", 1s);
    EXPECT_TRUE(ann->AnswerStaffAlerts());
    AskTheTopCompression(*ann);
    PlayUntilTheResults({ann.get()}, 90s);
    ReadTheResultsAndGoBack(*ann, "beta_9");
}

// Bob comes again, directly this time (on his screen, in a program folder of its own); the lobby
// offers the saved game. Ann creates "Beta", Bob joins, Ann opens the save and gives the sides out.
TEST_F(BetaLegs, BobComesAgainAndAnnOpensBetaFromTheSave)
{
    TakeOver();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(StartBobAgain(kept.port, "Bob2")) << bob->Log();
    Player& ann = *this->ann;
    Player& bob2 = *this->bob;
    ASSERT_TRUE(bob2.Has("Connected To Server : Hub as Bob")) << bob2.Shows("Connected To Server : Hub as Bob");
    ASSERT_TRUE(ann.Click("Create Session", "Enter Name for New Session")) << ann.Shows("Enter Name");
    ann.Keys({"shift+b", "e", "t", "a", "Return"});
    ASSERT_TRUE(ann.Has("Saved Games")) << ann.Shows("Saved Games");
    ASSERT_TRUE(JoinSession(bob2, "Beta (Open)", "Ann", "Battlesets")) << bob2.Shows("Battlesets");
    ASSERT_TRUE(ann.Click("Saved Games", "In-Progress")) << ann.Shows("In-Progress");
    // The battle sets' list holds "Scenarios" too: the controller's Select Scenario button shows the page.
    ASSERT_TRUE(ann.Click("Select Battleset", "Select Scenario")) << ann.Shows("Select Scenario");
    EXPECT_TRUE(ann.Has("Scenarios")) << ann.Shows("Scenarios");
    ann.Shot("beta_10_saved_games");
    ASSERT_TRUE(ann.Click("TwoPlayer", "Alpha001")) << ann.Shows("Alpha001");
    ASSERT_TRUE(ann.Click("Select Scenario", "Sides")) << ann.Shows("Sides");
    ASSERT_TRUE(GiveSides(ann, {{"Ann", "Blue"}, {"Bob", "Red"}})) << ann.Shows("Bob : Red");
    EXPECT_TRUE(bob2.Has("Bob : Red")) << bob2.Shows("Bob : Red");
    ann.Shot("beta_11_sides_given");
}

// Ann begins Beta. Its world, as the server sends it to Bob, is the save's: his units where the save has
// them, at its time; the game he dropped out of went on for the hour.
TEST_F(BetaLegs, BetaBeginsWithBobsUnitsWhereTheSaveHasThem)
{
    TakeOver();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ann->ClickAway("Begin Scenario")) << ann->Shows("Begin Scenario", 1s);
    WaitForTheGame(Both());
    if (HasFatalFailure()) return;
    bob->Shot("beta_12_bob_plays_red");

    const std::string states = States();
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(states + "Beta.2.SAV"); }, 60s)) << ServerLog();
    const StateFileReader reading;
    annexdata::FillFixtureAnnexes();
    const std::string alphaLast = states + "Alpha." + std::to_string(LastUpdate(states, "Alpha")) + ".SAV";
    for (const std::uint16_t red : {sample::kTwoPlayerRedShip, sample::kTwoPlayerRedSub}) {
        SCOPED_TRACE("unit " + std::to_string(red));
        std::string error;
        const Seen saved = SeenIn(Save(), red, error);
        ASSERT_TRUE(error.empty()) << error;
        EXPECT_EQ(SeenIn(states + "Beta.2.SAV", red, error), saved);
        EXPECT_TRUE(error.empty()) << error;
        const Seen later = SeenIn(alphaLast, red, error);
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_GT(later.time, saved.time) << alphaLast;
    }
    annexdata::ResetAnnexes();
}

// Both close their windows and end with code 0; the server, the relay and the screens go.
TEST_F(BetaLegs, TheyLeave)
{
    Leave();
}
