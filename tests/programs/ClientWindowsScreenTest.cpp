// Three players meet in the lobby of the real server, each client on its own private X screen, driven
// by xdotool and read back from its window: Ann creates a session, Bob joins it and watches Ann choose
// a battleset and a scenario and give the sides out, the game begins; Cid, left in the lobby, finds the
// session closed. A PNG per step under screens/client-windows/.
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
    ann.Click("Begin Scenario", "", 1);
    for (Player* p : {&ann, &bob}) {
        p->Use();
        const std::string after = p->screen->Screen(ScreenDriver::Lacks("Players"), 60s);
        EXPECT_EQ(after.find("Begin Scenario"), std::string::npos) << p->name << after;
        EXPECT_EQ(after.find("Players"), std::string::npos) << p->name << after;
    }
    ann.Shot("8_begun");

    // Cid sees the session closed, and joining it does nothing.
    EXPECT_TRUE(cid.Has("Alpha (Closed)")) << cid.Shows("Alpha (Closed)");
    ASSERT_TRUE(cid.Click("Alpha (Closed)", "Ann"));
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

// After "Begin Scenario": each game window shows the map and the chat window; Ann's chat line reaches
// Bob's chat window. PNGs play_… and 10_… onward.
TEST_F(ClientWindowsScreenTest, AfterTheBeginningBothSeeTheMapAndTheChatWindowAndBobReadsAnnsLine)
{
    const std::uint16_t port = StartServer();
    ASSERT_NE(port, 0) << ServerLog();
    Player ann("Ann"), bob("Bob");
    for (Player* p : {&ann, &bob}) {
        ASSERT_TRUE(p->Start(port)) << p->name << p->Log();
        ASSERT_TRUE(p->Has("Connected To Server : Hub as " + p->name)) << p->Shows("Connected To Server : Hub as " + p->name);
    }
    MeetInAlpha(ann, bob, "play_");
    if (HasFatalFailure()) return;
    ann.Click("Begin Scenario", "", 1);

    WaitForTheGame({&ann, &bob});
    if (HasFatalFailure()) return;
    ann.Shot("10_ann_map_and_chat");
    bob.Shot("10_bob_map_and_chat");

    // Ann types into her chat line and sends it; Bob reads it in his chat window (typed again when a
    // key was lost under load).
    const std::string heard = "Ann (all) : ahoy";
    bool read = false;
    for (int attempt = 0; attempt < 3 && !read; ++attempt) {
        ann.Use();
        std::vector<TextLine> lines;
        ann.screen->Text(ann.screen->Whole(), ScreenDriver::Has("Chat Window"), &lines, 30s);
        const auto [x, y] = ScreenDriver::Find(lines, "Chat Window");
        ASSERT_GE(x, 0);
        ann.screen->Click(x, y + kChatLineBelowTitle, 600, 8);
        ann.screen->Type("ahoy");
        if (attempt == 0) ann.Shot("11_ann_types");
        ann.Keys({"Return"});
        read = bob.Has(heard, 20s);
    }
    EXPECT_TRUE(read) << bob.Shows(heard, 1s);
    bob.Shot("12_bob_reads");

    for (Player* p : {&ann, &bob}) {
        p->Use();
        p->reader.SendDeleteWindow(p->window);
        EXPECT_EQ(p->run->Wait(60s), 0) << p->name << p->Log();
    }
}
