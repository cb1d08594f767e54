// Three players meet in the lobby of the real server, each client on its own private X screen, driven
// by xdotool and read back from its window: Ann creates a session, Bob joins it and watches Ann choose
// a battleset and a scenario and give the sides out, the game begins; Cid, left in the lobby, finds the
// session closed (what the players see after the beginning is in ClientWindowsLegsTest.cpp). A PNG per
// step under screens/client-windows/.
#include "programs/ClientScreens.h"

using namespace std::chrono_literals;
using namespace clientscreens;

namespace {
using ClientWindowsScreenTest = ClientScreensTest;
}  // namespace

TEST_F(ClientWindowsScreenTest, AnnsSessionFromCreationToTheBeginningWhileBobFollowsAndCidFindsItClosed)
{
    const std::uint16_t port = StartServer();
    ASSERT_NE(port, 0) << ServerLog();
    Player ann("Ann"), bob("Bob"), cid("Cid");
    for (Player* p : {&ann, &bob, &cid}) {
        ASSERT_TRUE(p->Start(port)) << p->name << p->Log();
        EXPECT_TRUE(p->Has("Connected To Server : Hub as " + p->name)) << p->Shows("Connected To Server : Hub as " + p->name);
    }
    ann.Shot("1_lobby");

    MeetInAlpha(ann, bob, "");
    if (HasFatalFailure()) return;

    // The game begins: both lobbies close.
    ASSERT_TRUE(ann.ClickAway("Begin Scenario")) << ann.Shows("Begin Scenario", 1s);
    for (Player* p : {&ann, &bob}) {
        p->Use();
        const std::string after = p->screen->Screen(ScreenDriver::Lacks("Players"), 60s);
        EXPECT_EQ(after.find("Begin Scenario"), std::string::npos) << p->name << after;
        EXPECT_EQ(after.find("Players"), std::string::npos) << p->name << after;
    }
    ann.Shot("8_begun");

    // Cid sees the session closed, and joining it does nothing.
    EXPECT_TRUE(cid.Has("Alpha (Closed)")) << cid.Shows("Alpha (Closed)");
    ASSERT_TRUE(ChooseSession(cid, "Alpha (Closed)", "Ann")) << cid.Shows("Ann", 1s);
    cid.Click("Join Session", "Battlesets", 1);
    const std::string cids = cid.Shows("Lobby");
    EXPECT_NE(cids.find("Create Session"), std::string::npos) << cids;
    EXPECT_EQ(cids.find("Battlesets"), std::string::npos) << cids;
    cid.Shot("9_cid_closed");

    for (Player* p : {&ann, &bob, &cid}) {
        p->Use();
        p->reader.SendDeleteWindow(p->window);
        EXPECT_EQ(p->run->Wait(60s), 0) << p->name << p->Log();
    }
}
