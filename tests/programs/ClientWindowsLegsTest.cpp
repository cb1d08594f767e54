// After "Begin Scenario" on the players' screens, in legs (each a test of its own, run in order:
// tests/programs/CMakeLists.txt; the first starts the server and Ann's and Bob's clients, the last ends
// them): each game window shows the map and the chat window; Ann's chat line reaches Bob's chat window.
// PNGs play_… and 10_… onward under screens/client-windows/.
#include "programs/ClientScreens.h"

using namespace std::chrono_literals;
using namespace clientscreens;

namespace {
class ClientWindowsLegs : public LegsTest {
protected:
    ClientWindowsLegs() : LegsTest("clientwindows", "") {}
};
}  // namespace

// The server's lobby holds the sample battle set beside the two-player one.
TEST_F(ClientWindowsLegs, Arrive)
{
    Arrive("", "", [&] {
        const std::string scenarios = ServerDir() + "SCENARIO/";
        std::string error;
        ASSERT_FALSE(sample::WriteSampleScenario(scenarios, sample::DefaultMapDataFolder(), error).empty()) << error;
        ASSERT_FALSE(sample::WriteVictoryScenario(scenarios, sample::DefaultMapDataFolder(), error).empty()) << error;
        ASSERT_TRUE(sample::WriteSampleBattleSet(scenarios));
    });
}

// They meet in Alpha over the sample battle, Blue to Ann and Red to Bob.
TEST_F(ClientWindowsLegs, TheyMeetInAlpha)
{
    TakeOver();
    if (HasFatalFailure()) return;
    MeetInAlpha(*ann, *bob, "play_");
}

// Ann begins it: each game window shows the map and the chat window (Ann's first, then Bob's, a leg
// each: the sample's start data takes a while to read on both).
TEST_F(ClientWindowsLegs, AnnSeesTheMapAndTheChatWindow)
{
    TakeOver();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ann->ClickAway("Begin Scenario")) << ann->Shows("Begin Scenario", 1s);
    WaitForTheGame({ann.get()});
    if (HasFatalFailure()) return;
    ann->Shot("10_ann_map_and_chat");
}

TEST_F(ClientWindowsLegs, BobSeesTheMapAndTheChatWindow)
{
    TakeOver();
    if (HasFatalFailure()) return;
    WaitForTheGame({bob.get()});
    if (HasFatalFailure()) return;
    bob->Shot("10_bob_map_and_chat");
}

// Ann types into her chat line and sends it; Bob reads it in his chat window (typed again when a key
// was lost under load).
TEST_F(ClientWindowsLegs, BobReadsAnnsLine)
{
    TakeOver();
    if (HasFatalFailure()) return;
    const std::string heard = "Ann (all) : ahoy";
    bool read = false;
    for (int attempt = 0; attempt < 3 && !read; ++attempt) {
        ann->Use();
        std::vector<TextLine> lines;
        ann->screen->Text(ann->screen->Whole(), ScreenDriver::Has("Chat Window"), &lines, 30s);
        const auto [x, y] = ScreenDriver::Find(lines, "Chat Window");
        ASSERT_GE(x, 0);
        ann->screen->Click(x, y + kChatLineBelowTitle, 600, 8);
        ann->screen->Type("ahoy");
        if (attempt == 0) ann->Shot("11_ann_types");
        ann->Keys({"Return"});
        read = bob->Has(heard, 20s);
    }
    EXPECT_TRUE(read) << bob->Shows(heard, 1s);
    bob->Shot("12_bob_reads");
}

// Both close their windows and end with code 0; the server and the screens go.
TEST_F(ClientWindowsLegs, TheyLeave)
{
    Leave();
}
