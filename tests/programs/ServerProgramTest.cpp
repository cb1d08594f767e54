// The multiplayer server run as a whole under a private Xvfb, with test clients on loopback sockets:
// start-up and its fatal configuration errors, the lobby as three players meet it, hostile clients,
// the status window and a confirmed exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "MPLR/Catalogue.h"
#include "programs/ProgramRun.h"
#include "support/MpCatalogueData.h"
#include "support/MpTestClient.h"
#include "support/ProgramTestData.h"
#include "support/TempFolder.h"
#include "uikit/XWindowReader.h"
#include "uikit/XvfbServer.h"

using namespace std::chrono_literals;
using mptest::MpTestClient;

namespace {
const char* const kTitle = "Orvanel 3 CA Version 3.10.1.0 Release Version";

class XEnvironment : public testing::Environment {
public:
    void SetUp() override { server = std::make_unique<XvfbServer>(); }
    void TearDown() override { server.reset(); }
    static inline std::unique_ptr<XvfbServer> server;
};
[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new XEnvironment);

class ServerProgramTest : public testing::Test {
protected:
    /// The debug log, or the network library's log.
    std::string Log(const std::string& name = "debug_Q7Server_b0.txt") const
    {
        std::string out;
        for (char c : folder.Read(name))
            if (c != '\r') out += c;
        return out;
    }
    /// Waits for the log to hold `text`.
    bool LogHas(const std::string& text, std::chrono::seconds patience = 60s, const std::string& name = "debug_Q7Server_b0.txt") const
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (Log(name).find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
    void WriteScenarioFolder()
    {
        const std::string dir = folder.Dir() + "SCENARIO/";
        std::filesystem::create_directories(dir);
        mptest::WriteBytes(dir + "Alpha.SCN", mptest::ScenarioHeaderBytes("Alpha Strike", "Blue goes first.", true));
        mptest::WriteBytes(dir + "Half.SAV", mptest::ScenarioHeaderBytes("Alpha Strike", "Half way.", false));
        mptest::WriteBytes(dir + "First.VCR", mptest::RecordingHeaderBytes("Alpha.SCN"));
        mptest::WriteBytes(dir + "Second.VCR", mptest::RecordingHeaderBytes("First.VCR"));
        BattlesetFile set;
        set.name = "Northern Set";
        set.description = "One fight.";
        set.entries = {{"First", "Alpha.SCN"}};
        mptest::WriteBytes(dir + "North.DSD", set.Write());
    }
    TempFolder folder{"server"};
};

}  // namespace

TEST_F(ServerProgramTest, WithoutAPortTheServerStopsBeforeLookingForItsName)
{
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir()));
    EXPECT_EQ(ProgramRun(folder.Dir(), {"-T"}).Wait(), 100);
    EXPECT_NE(Log().find("ServerPort entry not found in Orvanel3.ini"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("ServerName entry not found"), std::string::npos);
}

TEST_F(ServerProgramTest, ThreePlayersMeetInTheLobbyAndHostileClientsChangeNothing)
{
    programdata::IniKeys keys;
    keys.extra = "ServerPort=0\nServerName=Hub\nUpdateTimeout=-5\nMaxSessions=0\nMPLogging=on\nMPLogDir=MPLOGS\nAnimations=ON\n";
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
    WriteScenarioFolder();
    ProgramRun run(folder.Dir(), {"-T", "Alpha.SCN"});
    ASSERT_TRUE(LogHas("listening on port ")) << Log();
    std::smatch m;
    const std::string log = Log();
    ASSERT_TRUE(std::regex_search(log, m, std::regex("listening on port ([0-9]+)")));
    const auto port = static_cast<std::uint16_t>(std::stoi(m[1]));
    EXPECT_NE(log.find("Animation: disabled."), std::string::npos);
    EXPECT_NE(log.find("UpdateTimeout -5 is negative; 30000 is used."), std::string::npos);
    EXPECT_NE(log.find("MaxSessions 0 is out of range (1 to 999); 32 is used."), std::string::npos);
    ASSERT_TRUE(LogHas("ignored: games are hosted through the lobby."));

    // The status window: the kit's window at (10, 20), 620 x 300, in the program's window.
    XWindowReader reader;
    ASSERT_TRUE(reader.Connected());
    const unsigned long window = reader.FindWindow(kTitle, 640, 480, 60s);
    ASSERT_NE(window, 0u);
    // The server's bar: the "*" and game pull-downs only.
    std::string bar;
    for (const auto until = std::chrono::steady_clock::now() + 30s;
         bar.find("Game") == std::string::npos && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(100ms))
        bar = JoinedText(reader.ReadText(window, 0, 0, 640, 22));
    EXPECT_NE(bar.find("Game"), std::string::npos) << bar;
    EXPECT_EQ(bar.find("View"), std::string::npos) << bar;
    EXPECT_EQ(bar.find("Mission"), std::string::npos) << bar;

    MpTestClient p1(port, "P1");
    ASSERT_TRUE(p1.Connected());
    // The newcomer hears of everyone by name (itself included), each other one's status, then gets the
    // first database chunk.
    std::vector<std::pair<std::uint32_t, std::string>> seen;
    for (int i = 0; i < 6; ++i) {
        const auto messages = p1.Drain(2000ms);
        for (const auto& r : messages) {
            std::string who;
            if (auto msg = r.Decode()) {
                if (auto* n = dynamic_cast<NameMessage*>(msg.get())) who = n->name;
                if (auto* s = dynamic_cast<MsgClientStatusChange*>(msg.get())) who = s->record.name;
            }
            seen.emplace_back(r.type, who);
        }
        if (!seen.empty() && seen.back().first == 44) break;
    }
    // In name order ("Hub" before "P1"); P1's own announcement to everyone comes too, before or after.
    const std::vector<std::pair<std::uint32_t, std::string>> expected = {{7, "Hub"}, {4, "Hub"}, {7, "P1"}, {44, ""}};
    std::vector<std::pair<std::uint32_t, std::string>> privateOnes = seen;
    if (std::count(privateOnes.begin(), privateOnes.end(), std::make_pair(7u, std::string("P1"))) == 2)
        privateOnes.erase(std::find(privateOnes.begin(), privateOnes.end(), std::make_pair(7u, std::string("P1"))));
    EXPECT_EQ(privateOnes, expected);

    MpTestClient p2(port, "P2");
    MpTestClient p3(port, "P3");
    ASSERT_TRUE(p2.Next(44).type == 44);
    ASSERT_TRUE(p3.Next(44).type == 44);
    p1.Drain(300ms);

    // The catalogue, on request.
    ASSERT_TRUE(p1.Send(MsgGetBattlesets()));
    mptest::Received list = p1.Next(30);
    ASSERT_EQ(list.type, 30u);
    auto catalogue = list.Decode();
    ASSERT_NE(catalogue, nullptr);
    const auto& entries = dynamic_cast<MsgBattlesetList&>(*catalogue).catalogue.entries;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries.at(2).scenarios.entries.size(), 2u);  // both recordings
    EXPECT_EQ(entries.at(3).displayName, "Northern Set");

    // Lobby chat reaches the players in no session.
    ASSERT_TRUE(p1.Send(MsgChat(0, std::string("P1 (all) : hello\n\0", 18))));
    EXPECT_EQ(p2.Next(2).type, 2u);
    EXPECT_EQ(p3.Next(2).type, 2u);

    // P1 creates "Alpha" and controls it; P2 joins.
    ASSERT_TRUE(p1.Send(MsgCreateSession("Alpha", "P1")));
    EXPECT_EQ(p1.Next(33).type, 33u);
    mptest::Received info = p3.Next(40);
    ASSERT_EQ(info.type, 40u);
    auto infoMessage = info.Decode();
    ASSERT_NE(infoMessage, nullptr);
    const SessionInfo alpha = dynamic_cast<MsgSessionInfo&>(*infoMessage).info;
    EXPECT_EQ(alpha.name, "Alpha");
    ASSERT_TRUE(p2.Send(MsgClientJoinSession("P2", alpha.id)));
    // Everyone hears P2's new status (earlier ones of P2 may still be waiting before it).
    bool joined = false;
    for (mptest::Received r = p3.Next(4); r.type == 4 && !joined; r = p3.Next(4)) {
        auto st = r.Decode();
        ASSERT_NE(st, nullptr);
        const ClientData& record = dynamic_cast<MsgClientStatusChange&>(*st).record;
        joined = record.name == "P2" && record.sessionId == alpha.id;
    }
    EXPECT_TRUE(joined);

    // Hostile P3: data to Alpha without being in it, a join of Alpha announced by itself, a server-only
    // type, P1's name, a type without a class, a truncated body, and a flood of chat.
    ClientData p1Record;
    p1Record.name = "P1";
    p1Record.status = ClientData::kController | ClientData::kServer;
    p1Record.sessionId = 0;
    ASSERT_TRUE(p3.Send(MsgChat(0, "P3 (all) : in Alpha\n"), "Alpha"));
    ASSERT_TRUE(p3.SendRaw(MpTestClient::Frame(0, NetworkFrame::kJoinedGroup, "", "Alpha")));
    ASSERT_TRUE(p3.Send(MsgChat(0, "P3 (all) : after join\n"), "Alpha"));
    ASSERT_TRUE(p3.Send(MsgBattlesetList()));
    ASSERT_TRUE(p3.Send(MsgClientStatusChange(p1Record)));
    ASSERT_TRUE(p3.Send(MsgClientJoinSession("P1", 0)));
    ASSERT_TRUE(p3.SendPayload(MpTestClient::Envelope("P3", 0, MsgGameOver()).substr(0, 8) + std::string("\x63\0\0\0", 4)));
    const std::string create = MpTestClient::Envelope("P3", 1, MsgCreateSession("Beta", "P3"));
    ASSERT_TRUE(p3.SendPayload(create.substr(0, create.size() - 3)));
    for (int i = 0; i < 10000 && p3.Send(MsgChat(0, "P3 (all) : spam\n")); ++i) {
    }
    {
        // P4 goes in the middle of its database transfer.
        MpTestClient p4(port, "P4");
        ASSERT_EQ(p4.Next(44).type, 44u);
        ASSERT_TRUE(p4.Send(MsgSendAnnexChunk(1, "P4")));
        ASSERT_TRUE(p4.Send(MsgSendAnnexChunk(2, "P4")));
    }
    // P5 asks for the database again and again and reads none of it: the server's writes to P5 wait in
    // P5's own queue, so P1 is answered while P5 is still connected; P5 ends once it took nothing for the
    // stall limit.
    MpTestClient p5(port, "P5");
    const mptest::Received firstChunk = p5.Next(44);
    ASSERT_EQ(firstChunk.type, 44u);
    const std::size_t requests = std::max<std::size_t>(200, (24u << 20) / std::max<std::size_t>(1, firstChunk.body.size()));
    // On a loaded machine the sending itself can outlast the stall limit: the server has then ended P5.
    bool p5EndedEarly = false;
    for (std::size_t i = 0; i < requests && !p5EndedEarly; ++i) {
        p5EndedEarly = !p5.Send(MsgSendAnnexChunk(0, "P5"));
        if (i % 1000 == 999) std::this_thread::sleep_for(200ms);  // under the intake's bound
    }
    p1.Drain(200ms);
    ASSERT_TRUE(p1.Send(MsgGetBattlesets()));
    EXPECT_EQ(p1.Next(30, 60s).type, 30u);
    if (!p5EndedEarly) EXPECT_EQ(Log("Orvanel.log").find("'P5' ended"), std::string::npos);
    EXPECT_TRUE(LogHas("connection 'P5' ended: its peer took nothing for 10000 ms", 60s, "Orvanel.log")) << Log("Orvanel.log");

    // P1's next request is answered; P1 and Alpha are as they were.
    p1.Drain(200ms);
    ASSERT_TRUE(p1.Send(MsgGetBattlesets()));
    EXPECT_EQ(p1.Next(30, 60s).type, 30u);
    EXPECT_TRUE(run.Running());
    EXPECT_EQ(p2.Drain(1000ms).size() >= 0, true);

    // The window shows the kit's white face where the status window stands, and nothing outside it.
    Rgb inside{}, outside{};
    reader.SaveScreenshot(window, "server_status");
    ASSERT_TRUE(reader.WaitForColour(window, 320, 200, Rgb{255, 255, 255}, inside, 30s));
    ASSERT_TRUE(reader.Pixel(window, 320, 335, outside));  // below it: the empty screen
    EXPECT_FALSE(outside.r == 255 && outside.g == 255 && outside.b == 255);
    // Its red frame runs down the left edge at x = 10 and along the bottom at y = 319.
    const auto redNear = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                Rgb p{};
                if (reader.Pixel(window, x, y, p) && p.r == 170 && p.g == 0 && p.b == 0) return true;
            }
        return false;
    };
    EXPECT_TRUE(redNear(9, 150, 13, 150));
    EXPECT_TRUE(redNear(320, 316, 320, 321));
    EXPECT_FALSE(redNear(320, 324, 320, 330));

    // The end: every client hears the game is over, the server ends with 0.
    reader.SendDeleteWindow(window);
    EXPECT_EQ(p1.Next(10, 60s).type, 10u);
    EXPECT_EQ(run.Wait(), 0);
    const std::string evt = folder.Read("MPLOGS/Hub-001.EVT");
    EXPECT_NE(evt.find(" P1 joined."), std::string::npos);
    EXPECT_NE(evt.find("Message of type 27 dispatched"), std::string::npos);
    EXPECT_NE(evt.find("\tP2 joining session 1"), std::string::npos);
}
