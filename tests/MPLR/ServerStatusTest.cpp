// The status window's lines and the multiplayer log names.
#include <gtest/gtest.h>

#include "MPLR/MessageQueue.h"
#include "MPLR/ServerStatusWindow.h"
#include "support/MpFakeNetwork.h"
#include "support/TempFolder.h"

namespace {
// Splits the text at its newlines and leaves them out of the results. A newline at the very end
// adds no empty line, and empty text gives none.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
    }
    return out;
}
}  // namespace

TEST(ServerStatus, ColumnsFollowTheLineLength)
{
    // 76 characters: c1 = 18, c2 = 11.
    std::vector<ClientData> players(4);
    players[0].name = "Hub";
    players[0].status = ClientData::kServer;
    players[1].name = "P1";
    players[1].sessionId = 2;
    // With both flags set the line shows only (C), so the controller mark wins over the umpire's.
    players[1].status = ClientData::kController | ClientData::kUmpire;
    players[1].lastAck = 41;
    players[1].requestedCompression = 60;
    // 25 characters overrun the session column at 20. The name is not cut: the session follows it
    // directly, and the later columns still start at 39, 51 and 62.
    players[2].name = std::string(25, 'L');
    players[2].sessionId = 3;
    players[2].status = ClientData::kUmpire;
    players[3].name = "Gone";
    players[3].sessionId = 9;
    // A negative count leaves the Cycles column blank, as for id 9. The server's row is blank too,
    // although its id 0 would give 100 here.
    const auto cycles = [](std::uint32_t id) -> long long { return id == 9 ? -1LL : 100LL + id; };
    const auto lines = Lines(ServerStatusWindow::BuildLines(players, 76, cycles));
    ASSERT_EQ(lines.size(), 5u);
    // Headings at 1, 19, 38, 50, 62; values at 0, 20, 39, 51, 62.
    EXPECT_EQ(lines[0], " Client            Session            Last Ack    Cycles      Req TC");
    EXPECT_EQ(lines[1], "Hub                 0                  0                      0");
    EXPECT_EQ(lines[2], "P1                  2(C)               41          102        60");
    EXPECT_EQ(lines[3], std::string(25, 'L') + "3(U)          0           103        0");
    EXPECT_EQ(lines[4], "Gone                9                  0                      0");  // no such session
}

// Numbers 001 and 002 are taken beforehand, so the queue must open 003 and leave the others alone.
TEST(ServerStatus, EndpointLogTakesTheFirstFreeNumber)
{
    TempFolder folder;
    folder.Write("Hub-001.EVT", "x");
    folder.Write("Hub-002.EVT", "x");
    mptest::FakeNetwork net;
    MessageQueue::Settings s;
    s.ownName = "Hub";
    s.network = &net;
    s.logFolder = folder.Dir();
    {
        // The queue has a block of its own, so it is destroyed before its logs are read. The
        // network it points to is declared outside and outlives it.
        MessageQueue queue(s);
        EXPECT_EQ(queue.LogName(), folder.Dir() + "Hub-003.EVT");
        queue.OnJoined("P1");
        // Handles what the join has queued until nothing is left, before the session is made.
        while (queue.ProcessNetworkMessages()) {
        }
        queue.CreateSession("Alpha");
    }
    const std::string evt = folder.Read("Hub-003.EVT");
    EXPECT_NE(evt.find("Before Hub00000000 P1 joined."), std::string::npos) << evt;
    EXPECT_NE(evt.find("Hub                             : Message 0000 of type 7 sent to session default"), std::string::npos);
    EXPECT_NE(evt.find("Message of type 7 dispatched"), std::string::npos);
    // Session logs count separately from the endpoint's: no Alpha file exists yet, so it starts at
    // 001.
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Alpha.001-Hub.EVT"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Alpha.001-Hub_chat"));
}
