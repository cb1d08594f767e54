// The time of the two-player game runs out on the players' screens, in legs: the first leg starts the
// real server and Ann's and Bob's clients, each on a private X screen, and leaves them running for the
// next; each leg is a test of its own, run in order (tests/programs/CMakeLists.txt), and the last one
// ends them. They meet in Alpha and begin; both ask the top compression (the session goes at the least of
// its players' requests), the game's time runs out and the server ends it; both read their results, End
// Scenario brings each back to the lobby and Alpha is gone. A PNG per step under
// screens/client-windows/results_*.
#include "programs/ClientScreens.h"

using namespace std::chrono_literals;
using namespace clientscreens;

namespace {
class GameEndLegs : public LegsTest {
protected:
    GameEndLegs() : LegsTest("gameend", "results_") {}
};
}  // namespace

// The server (the two-player battle in its lobby) and Ann's and Bob's clients come up and are connected;
// all of them are left running for the next legs. The battle ends after ten game minutes, not the hour,
// so that its end comes within a leg on a loaded machine.
TEST_F(GameEndLegs, Arrive)
{
    Arrive("", "", {}, {"TwoPlayer", 600});
}

// They meet in Alpha over the two-player battle, Blue to Ann and Red to Bob.
TEST_F(GameEndLegs, TheyMeetInAlpha)
{
    TakeOver();
    if (HasFatalFailure()) return;
    MeetInAlpha(*ann, *bob, "", TwoPlayerBattle());
}

// Ann begins it: both see the map.
TEST_F(GameEndLegs, TheGameBegins)
{
    TakeOver();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ann->ClickAway("Begin Scenario")) << ann->Shows("Begin Scenario", 1s);
    WaitForTheGame(Both());
}

// Both start their clocks and ask the top compression: the game's time runs out and each reads an evaluation
// that does not say the game ended early.
TEST_F(GameEndLegs, TheTimeRunsOut)
{
    TakeOver();
    if (HasFatalFailure()) return;
    for (Player* p : Both()) {
        StartTheClock(*p);
        AskTheTopCompression(*p);
    }
    PlayUntilTheResults(Both(), 50s);
    for (Player* p : Both()) ReadTheResults(*p, "9");
}

// End Scenario brings each back to the lobby, and the session is gone from both lobbies.
TEST_F(GameEndLegs, EndScenarioLeadsBackToTheLobby)
{
    TakeOver();
    if (HasFatalFailure()) return;
    BackInTheLobbyWithAlphaGone(Both(), "9");
}

// Both clients close their windows and end with code 0; the server and the screens go.
TEST_F(GameEndLegs, TheyLeave)
{
    Leave();
}
