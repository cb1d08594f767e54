// The multiplayer server run as a whole under a private Xvfb, with test clients on loopback sockets:
// start-up and its fatal configuration errors, the lobby as three players meet it, hostile clients,
// the status window and a confirmed exit, and a session hosting the sample game for two players.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/MissionRec.h"
#include "MISSION/MissionSettings.h"
#include "annex/DatabaseSignature.h"
#include "MPLR/Catalogue.h"
#include "MPLR/Messages.h"
#include "MPLR/Renames.h"
#include "common/ListOfFileMgr.h"
#include "common/PropertySet.h"
#include "common/StreamHelpers.h"
#include "navigation/PathPoint.h"
#include "programs/ProgramRun.h"
#include "scenario/ReferencePoint.h"
#include "scenario/Side.h"
#include "support/MpCatalogueData.h"
#include "support/MpTestClient.h"
#include "support/ProgramTestData.h"
#include "support/ReplicaImage.h"
#include "support/SampleWorld.h"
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
    /// The server on its program folder (with the two-player game in its scenario folder), `keys` added
    /// to its ini; the port it listens on, 0 when it does not come up.
    std::uint16_t StartWithTwoPlayerGame(const std::string& keys)
    {
        programdata::IniKeys ini;
        ini.extra = "ServerPort=0\nServerName=Hub\nMPLogging=on\nMPLogDir=MPLOGS\n" + keys;
        std::string error;
        const std::string scenarios = folder.Dir() + "SCENARIO/";
        if (!programdata::WriteProgramFolder(folder.Dir(), ini) ||
            sample::WriteTwoPlayerScenario(scenarios, sample::DefaultMapDataFolder(), error).empty() ||
            !sample::WriteTwoPlayerBattleSet(scenarios))
            return 0;
        run = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T"});
        if (!LogHas("listening on port ")) return 0;
        std::smatch m;
        const std::string log = Log();
        if (!std::regex_search(log, m, std::regex("listening on port ([0-9]+)"))) return 0;
        return static_cast<std::uint16_t>(std::stoi(m[1]));
    }
    /// Ann creates "Alpha", Bob joins; Ann picks the two-player game with the load flag, deals Blue to
    /// herself and Red to Bob and begins it: both have the start data (update 1), which is `start`.
    void BeginTwoPlayerGame(MpTestClient& ann, MpTestClient& bob, mptest::Received& start)
    {
        ASSERT_EQ(ann.Next(44).type, 44u);
        ASSERT_EQ(bob.Next(44).type, 44u);
        ASSERT_TRUE(ann.Send(MsgGetBattlesets()));
        auto catalogue = ann.Next(30).Decode();
        ASSERT_NE(catalogue, nullptr);
        std::int16_t setKey = -1, scenarioKey = -1;
        for (const auto& [key, set] : dynamic_cast<MsgBattlesetList&>(*catalogue).catalogue.entries)
            if (set.displayName == sample::kTwoPlayerBattleSetName) {
                setKey = static_cast<std::int16_t>(key);
                for (const auto& [k, entry] : set.scenarios.entries)
                    if (entry.fileName == "TwoPlayer.SCN") scenarioKey = static_cast<std::int16_t>(k);
            }
        ASSERT_GE(setKey, 0);
        ASSERT_GE(scenarioKey, 0);
        ASSERT_TRUE(ann.Send(MsgCreateSession("Alpha", "Ann")));
        ASSERT_EQ(ann.Next(33).type, 33u);
        ASSERT_TRUE(bob.Send(MsgClientJoinSession("Bob", 1)));
        ASSERT_TRUE(LogHas("Bob joining session 1", 60s, "MPLOGS/Hub-001.EVT"));
        ASSERT_TRUE(ann.Send(MsgSelectBattleset(setKey), "Alpha"));
        ASSERT_TRUE(ann.Send(MsgSelectScenario(scenarioKey, 1), "Alpha"));
        auto sides = ann.Next(31, 60s).Decode();
        ASSERT_NE(sides, nullptr) << folder.Read("MPLOGS/Alpha.001-Hub.EVT");
        EXPECT_EQ(dynamic_cast<MsgScenarioSides&>(*sides).sides,
                  (std::vector<std::pair<std::uint16_t, std::string>>{{sample::kBlue, "Blue"}, {sample::kRed, "Red"}}));
        ClientData blue;
        blue.name = "Ann";
        blue.sideId = sample::kBlue;
        ClientData red;
        red.name = "Bob";
        red.sideId = sample::kRed;
        ASSERT_TRUE(ann.Send(MsgClientStatusChange(blue)));
        ASSERT_TRUE(ann.Send(MsgClientStatusChange(red)));
        ASSERT_TRUE(LogHas("Message of type 4 dispatched", 30s, "MPLOGS/Hub-001.EVT"));
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(ann.Send(MsgBeginScenario(0), "Alpha"));
        start = ann.Next(3, 60s);
        ASSERT_EQ(start.type, 3u);
        ASSERT_EQ(bob.Next(3, 60s).type, 3u);
    }
    TempFolder folder{"server"};
    std::unique_ptr<ProgramRun> run;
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
    EXPECT_NE(log.find("Connections: at most 64 at once (MaxConnections); one without a player name is closed after 10 s "
                       "(NameTimeout)."),
              std::string::npos);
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
    ASSERT_TRUE(p3.Send(MsgChat(0, std::string("P3 (all) : in Alpha\n")), "Alpha"));
    ASSERT_TRUE(p3.SendRaw(MpTestClient::Frame(0, NetworkFrame::kJoinedGroup, "", "Alpha")));
    ASSERT_TRUE(p3.Send(MsgChat(0, std::string("P3 (all) : after join\n")), "Alpha"));
    ASSERT_TRUE(p3.Send(MsgBattlesetList()));
    ASSERT_TRUE(p3.Send(MsgClientStatusChange(p1Record)));
    ASSERT_TRUE(p3.Send(MsgClientJoinSession("P1", 0)));
    ASSERT_TRUE(p3.SendPayload(MpTestClient::Envelope("P3", 0, MsgGameOver()).substr(0, 8) + std::string("\x63\0\0\0", 4)));
    const std::string create = MpTestClient::Envelope("P3", 1, MsgCreateSession("Beta", "P3"));
    ASSERT_TRUE(p3.SendPayload(create.substr(0, create.size() - 3)));
    for (int i = 0; i < 10000 && p3.Send(MsgChat(0, std::string("P3 (all) : spam\n"))); ++i) {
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
    const auto p5Stops = std::chrono::steady_clock::now();  // P5 takes nothing from here on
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
    // A send into a connection the server has just ended can still succeed, so only an answer well
    // within the stall limit shows that P5 was still connected meanwhile.
    if (!p5EndedEarly && std::chrono::steady_clock::now() - p5Stops < 8s) {
        EXPECT_EQ(Log("Orvanel.log").find("'P5' ended"), std::string::npos);
    }
    EXPECT_TRUE(LogHas("connection 'P5' ended: its peer took nothing for 10000 ms", 60s, "Orvanel.log")) << Log("Orvanel.log");

    // P1's next request is answered; P1 and Alpha are as they were.
    p1.Drain(200ms);
    ASSERT_TRUE(p1.Send(MsgGetBattlesets()));
    EXPECT_EQ(p1.Next(30, 60s).type, 30u);
    EXPECT_TRUE(run.Running());
    p2.Drain(1000ms);  // P2 stays connected; what it was sent meanwhile is not the point here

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

namespace {
/// The update number a start-data or update block begins with.
std::uint32_t BlockNumber(const mptest::Received& r)
{
    auto m = r.Decode();
    auto* chunk = dynamic_cast<ChunkMessage*>(m.get());
    if (chunk == nullptr || chunk->chunk.size() < 4) return 0;
    ByteReader br(chunk->chunk);
    return br.u32();
}
/// The game time an update block tells (the first of the world's changes, after the number).
std::uint32_t UpdateGameTime(const mptest::Received& r)
{
    auto m = r.Decode();
    auto* chunk = dynamic_cast<ChunkMessage*>(m.get());
    if (chunk == nullptr || chunk->chunk.size() < 8) return 0;
    ByteReader br(chunk->chunk);
    br.u32();
    return br.u32();
}
}  // namespace

// A session hosts the sample game: its controller picks it, the players take their sides, the game
// begins and its updates go out once both acknowledged the last; orders are taken only for a player's
// own side; a player who stops acknowledging goes back to the lobby and the game is saved.
TEST_F(ServerProgramTest, ASessionHostsAGameAndPacesItsPlayers)
{
    programdata::IniKeys keys;
    keys.extra = "ServerPort=0\nServerName=Hub\nUpdateTimeout=4000\nMPLogging=on\nMPLogDir=MPLOGS\n";
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
    std::string error;
    ASSERT_FALSE(sample::WriteSampleScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error).empty()) << error;
    ProgramRun run(folder.Dir(), {"-T"});
    ASSERT_TRUE(LogHas("listening on port ")) << Log();
    std::smatch m;
    const std::string log = Log();
    ASSERT_TRUE(std::regex_search(log, m, std::regex("listening on port ([0-9]+)")));
    const auto port = static_cast<std::uint16_t>(std::stoi(m[1]));

    MpTestClient p1(port, "P1");
    MpTestClient p2(port, "P2");
    // Every update P1 takes, in order: its copy of the world is rebuilt from them at the end.
    std::vector<std::string> p1Blocks;
    const auto p1Update = [&](std::chrono::milliseconds patience) {
        mptest::Received r = p1.Next(1, patience);
        if (r.type == 1) {
            auto m = r.Decode();
            const auto* chunk = dynamic_cast<const ChunkMessage*>(m.get());
            EXPECT_TRUE(chunk != nullptr && chunk->last == 1);
            if (chunk != nullptr) p1Blocks.push_back(chunk->chunk);
        }
        return r;
    };
    ASSERT_EQ(p1.Next(44).type, 44u);
    ASSERT_EQ(p2.Next(44).type, 44u);
    ASSERT_TRUE(p1.Send(MsgGetBattlesets()));
    const mptest::Received list = p1.Next(30);
    auto catalogue = list.Decode();
    ASSERT_NE(catalogue, nullptr);
    std::int16_t sampleKey = -1;
    for (const auto& [key, entry] : dynamic_cast<MsgBattlesetList&>(*catalogue).catalogue.entries.at(0).scenarios.entries)
        if (entry.fileName == "Sample.SCN") sampleKey = static_cast<std::int16_t>(key);
    ASSERT_GE(sampleKey, 0);

    ASSERT_TRUE(p1.Send(MsgCreateSession("Alpha", "P1")));
    ASSERT_EQ(p1.Next(33).type, 33u);
    ASSERT_TRUE(p2.Send(MsgClientJoinSession("P2", 1)));
    ASSERT_TRUE(LogHas("P2 joining session 1", 60s, "MPLOGS/Hub-001.EVT"));

    // The controller picks the sample with the load flag: the server loads it and tells the sides.
    ASSERT_TRUE(p1.Send(MsgSelectBattleset(0), "Alpha"));
    ASSERT_TRUE(p1.Send(MsgSelectScenario(sampleKey, 1), "Alpha"));
    const mptest::Received sides = p1.Next(31, 60s);
    ASSERT_EQ(sides.type, 31u) << folder.Read("MPLOGS/Alpha.001-Hub.EVT");
    auto sidesMessage = sides.Decode();
    ASSERT_NE(sidesMessage, nullptr);
    const auto expectedSides = std::vector<std::pair<std::uint16_t, std::string>>{{1, "Blue"}, {2, "Red"}};
    EXPECT_EQ(dynamic_cast<MsgScenarioSides&>(*sidesMessage).sides, expectedSides);
    // Every member heard them; a member asking again is answered alone.
    ASSERT_EQ(p2.Next(31, 30s).type, 31u);
    MsgGetScenarioSides ask;
    ask.name = "P2";
    ASSERT_TRUE(p2.Send(ask, "Alpha"));
    EXPECT_EQ(p2.Next(31, 30s).type, 31u);
    EXPECT_EQ(p1.Next(31, 300ms).type, 0u);

    // The controller deals the sides: Blue to itself, Red to P2.
    ClientData blue;
    blue.name = "P1";
    blue.sideId = 1;
    ClientData red;
    red.name = "P2";
    red.sideId = 2;
    ASSERT_TRUE(p1.Send(MsgClientStatusChange(blue)));
    ASSERT_TRUE(p1.Send(MsgClientStatusChange(red)));
    ASSERT_TRUE(LogHas("Message of type 4 dispatched", 30s, "MPLOGS/Hub-001.EVT"));
    std::this_thread::sleep_for(300ms);

    // Begin: both get the start data (update 1) and acknowledge it; updates follow, numbered on.
    ASSERT_TRUE(p1.Send(MsgBeginScenario(0), "Alpha"));
    const mptest::Received start1 = p1.Next(3, 60s);
    const mptest::Received start2 = p2.Next(3, 60s);
    ASSERT_EQ(start1.type, 3u);
    ASSERT_EQ(start2.type, 3u);
    EXPECT_EQ(BlockNumber(start1), 1u);
    EXPECT_GT(start1.body.size(), 1000u);  // the whole game in saved-game form
    // Chunk 1 of a block that fits in one: empty, with the last flag.
    ASSERT_TRUE(p2.Send(MsgSendSessionChunk(48, 1, "P2"), "Alpha"));
    const mptest::Received past = p2.Next(3, 30s);
    ASSERT_EQ(past.type, 3u);
    EXPECT_EQ(past.body, std::string("\1\0\0\0\0", 5));
    // No update before everyone has the start data.
    ASSERT_TRUE(p1.Send(MsgClientAck("P1", 1), "Alpha"));
    EXPECT_EQ(p1Update(1500ms).type, 0u);
    ASSERT_TRUE(p2.Send(MsgClientAck("P2", 1), "Alpha"));
    const mptest::Received update = p1Update(30s);
    ASSERT_EQ(update.type, 1u);
    EXPECT_EQ(BlockNumber(update), 2u);
    ASSERT_EQ(p2.Next(1, 30s).type, 1u);

    // Both ask for compression 1, then 15: once settled, each update steps game time by what they
    // asked (the step the new compression takes effect in may be either).
    std::uint32_t number = 2;
    std::uint32_t time = UpdateGameTime(update);
    for (std::uint16_t asked : {1, 15}) {
        SCOPED_TRACE("compression " + std::to_string(asked));
        for (ClientData* own : {&blue, &red}) own->requestedCompression = asked;
        ASSERT_TRUE(p1.Send(MsgClientStatusChange(blue)));
        ASSERT_TRUE(p2.Send(MsgClientStatusChange(red)));
        std::vector<std::uint32_t> steps;
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(p1.Send(MsgClientAck("P1", number), "Alpha"));
            ASSERT_TRUE(p2.Send(MsgClientAck("P2", number), "Alpha"));
            const mptest::Received next1 = p1Update(30s);
            const mptest::Received next2 = p2.Next(1, 30s);
            ASSERT_EQ(next1.type, 1u);
            ASSERT_EQ(next2.type, 1u);
            ASSERT_EQ(BlockNumber(next1), number + 1);
            EXPECT_EQ(next2.body, next1.body);  // the one update to the whole session
            number = BlockNumber(next1);
            steps.push_back(UpdateGameTime(next1) - time);
            time = UpdateGameTime(next1);
        }
        EXPECT_EQ(std::vector<std::uint32_t>(steps.begin() + 2, steps.end()), (std::vector<std::uint32_t>{asked, asked}));
    }
    ASSERT_TRUE(p1.Send(MsgClientAck("P1", number), "Alpha"));

    // Orders: P1 may make its own carrier Blue's flagship, not Red's submarine Red's.
    ASSERT_TRUE(p1.Send(MsgUnitOrder(61), "Alpha"));  // side 0, unit 0: names nothing
    MsgUnitOrder own(61);
    own.numbers = {sample::kBlue, sample::kCarrier};
    MsgUnitOrder foreign(61);
    foreign.numbers = {sample::kRed, sample::kSubmarine};
    ASSERT_TRUE(p1.Send(foreign, "Alpha"));
    ASSERT_TRUE(p1.Send(own, "Alpha"));
    const mptest::Received flagship = p2.Next(61, 30s);
    ASSERT_EQ(flagship.type, 61u);
    auto told = flagship.Decode();
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(dynamic_cast<LayoutMessage&>(*told).numbers, (std::vector<std::int64_t>{sample::kBlue, sample::kCarrier}));
    EXPECT_EQ(p2.Next(61, 500ms).type, 0u);  // the foreign order went nowhere
    ASSERT_TRUE(LogHas("Order of type 61 from P1 refused: unit 20 is not on its side", 30s, "MPLOGS/Alpha.001-Hub.EVT"));

    // Side 1's reference point, rules, task group path and a patrol mission: P2's copies are refused,
    // P1's reach the world, so they are in the save the time-out writes (and the rules were not in the
    // start data).
    const auto rulesBlock = [](std::uint16_t side) {
        ByteWriter w;
        w.u16(side);
        auto set = AdoptSmart<PropertySet>(new PropertySet);
        set->SetInteger("MissionAutoDefenseWeaponsTight", 1);
        set->WriteBinary(w);
        return w.Data();
    };
    constexpr std::int32_t kDegree = 4096 * 60;
    const auto pathBlock = [&](double firstLongitude) {
        ListOfFileMgr<PathPoint> points;
        for (const double longitude : {firstLongitude, firstLongitude + 0.5}) {
            auto* p = new PathPoint();
            p->SetLocation(LatLonPoint(15 * kDegree, static_cast<std::int32_t>(longitude * kDegree)));
            points.Append(p);
        }
        ByteWriter w;
        points.Write(w);
        return w.Data();
    };
    const auto patrolBlock = [](const std::string& name) {
        ByteWriter w;
        w.u16(sample::kBlue);
        WriteString(name, w);
        w.u16(3);  // a patrol between Blue's reference points 1 and 2
        WriteMissionSettingsMessage(w, MissionSettings{});
        w.u16(0);
        w.u16(2);
        w.u16(1);
        w.u16(2);
        w.u8(0);
        return w.Data();
    };
    struct Orders {
        MsgUnitOrder point{24}, rules{63}, path{8}, mission{18}, rename{68};
        std::vector<const MsgUnitOrder*> All() const { return {&point, &rules, &path, &mission, &rename}; }
    } fromP2, fromP1;
    fromP2.point.numbers = {sample::kBlue, 5000, 6000};
    fromP1.point.numbers = {sample::kBlue, 1000, 2000};
    for (Orders* o : {&fromP2, &fromP1}) {
        o->rules.blocks = {rulesBlock(sample::kBlue)};
        o->path.numbers = {sample::kSurfaceGroup};
    }
    fromP2.path.blocks = {pathBlock(-75.0)};
    fromP1.path.blocks = {pathBlock(-76.0)};
    fromP2.mission.blocks = {patrolBlock("Red's Patrol")};
    fromP1.mission.blocks = {patrolBlock("Loop Patrol")};
    for (Orders* o : {&fromP2, &fromP1}) o->rename.numbers = {static_cast<std::int64_t>(RenameKind::Group), sample::kBlue, sample::kSurfaceGroup};
    fromP2.rename.blocks = {"Red's Name"};
    fromP1.rename.blocks = {"Hunter Killer"};
    for (const MsgUnitOrder* order : fromP2.All()) ASSERT_TRUE(p2.Send(*order, "Alpha"));
    for (const char* refusal : {"Order of type 24 from P2 refused: side 1 is not its side",
                                "Order of type 63 from P2 refused: side 1 is not its side",
                                "Order of type 8 from P2 refused: unit 10 is not on its side",
                                "Order of type 18 from P2 refused: side 1 is not its side",
                                "Order of type 68 from P2 refused: side 1 is not its side"})
        EXPECT_TRUE(LogHas(refusal, 30s, "MPLOGS/Alpha.001-Hub.EVT")) << refusal;
    EXPECT_EQ(start1.body.find("MissionAutoDefenseWeaponsTight"), std::string::npos);
    for (const MsgUnitOrder* order : fromP1.All()) ASSERT_TRUE(p1.Send(*order, "Alpha"));
    const std::size_t ordersAt = p1Blocks.size();  // the update after P2's time-out is the first after them

    // P1 goes on acknowledging, P2 stops: past the time-out P2 is back in the lobby and the game saved.
    // Meanwhile game time stands: the first update after the wait is one step on.
    const auto until = std::chrono::steady_clock::now() + 60s;
    bool saved = false;
    while (!saved && std::chrono::steady_clock::now() < until) {
        const mptest::Received next = p1Update(500ms);
        if (next.type == 1) {
            EXPECT_EQ(UpdateGameTime(next) - time, 15u) << "update " << BlockNumber(next);
            time = UpdateGameTime(next);
            ASSERT_TRUE(p1.Send(MsgClientAck("P1", BlockNumber(next)), "Alpha"));
        }
        saved = std::filesystem::exists(folder.Dir() + "SCENARIO/Alpha001.SAV");
    }
    EXPECT_TRUE(saved);
    // Under load the save can show before the update sent after it has arrived.
    while (p1Blocks.size() <= ordersAt && std::chrono::steady_clock::now() < until + 30s) {
        const mptest::Received next = p1Update(1s);
        if (next.type == 1) {
            EXPECT_EQ(UpdateGameTime(next) - time, 15u) << "update " << BlockNumber(next);
            time = UpdateGameTime(next);
            ASSERT_TRUE(p1.Send(MsgClientAck("P1", BlockNumber(next)), "Alpha"));
        }
    }
    std::this_thread::sleep_for(500ms);  // the save is written whole before it is catalogued
    EXPECT_NE(folder.Read("SCENARIO/Alpha001.SAV").find("MissionAutoDefenseWeaponsTight"), std::string::npos);
    {
        // The save read back as a game: P1's orders are in Blue's world, P2's copies are not.
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
        auto saved = std::make_unique<Session>();
        SetCurrentSession(saved.get());
        std::string readError;
        SetScenarioSignatureSkipped(true);  // the server signs with the program folder's database
        const bool read = LoadHostedGame(*saved, folder.Dir() + "SCENARIO/Alpha001.SAV", readError);
        SetScenarioSignatureSkipped(false);
        ASSERT_TRUE(read) << readError;
        Side* blueSide = saved->arena->Sides().Find(sample::kBlue);
        ASSERT_NE(blueSide, nullptr);
        std::vector<std::int32_t> points;
        for (ReferencePoint* p = blueSide->referencePoints.First(); p; p = ReferencePointList::Next(p))
            if (p->location.latitude.Get() < 10000) points.push_back(p->location.latitude.Get());
        EXPECT_EQ(points, std::vector<std::int32_t>{1000});
        // The rules travel in the parameters of the side's unassigned units.
        std::int32_t tight = 0;
        const MissionRec* unassigned = blueSide->operations.FindMission(OperationsManager::kNoMission);
        ASSERT_TRUE(unassigned != nullptr && unassigned->parameters);
        EXPECT_TRUE(unassigned->parameters->GetInteger("MissionAutoDefenseWeaponsTight", tight));
        EXPECT_EQ(tight, 1);
        std::vector<std::string> missions;
        for (const std::uint16_t id : blueSide->operations.MissionIds())
            if (const std::string* name = blueSide->operations.MissionName(id)) missions.push_back(*name);
        EXPECT_NE(std::find(missions.begin(), missions.end(), "Loop Patrol"), missions.end());
        EXPECT_EQ(std::find(missions.begin(), missions.end(), "Red's Patrol"), missions.end());
        std::vector<std::int32_t> longitudes;
        if (Unit* group = FindUnit(sample::kSurfaceGroup))
            for (PathPoint* p = group->path.First(); p; p = p->Next()) longitudes.push_back(p->location.longitude.Get());
        EXPECT_EQ(longitudes, (std::vector<std::int32_t>{-76 * kDegree, static_cast<std::int32_t>(-75.5 * kDegree)}));
        ASSERT_NE(FindUnit(sample::kSurfaceGroup), nullptr);
        EXPECT_EQ(FindUnit(sample::kSurfaceGroup)->name, "Hunter Killer");
        saved.reset();
        SetCurrentSession(nullptr);
    }
    {
        // P1's copy of the world, read from its start data and then its updates in order: the task group's
        // new path and name and Blue's new point and mission arrive in the first update after the orders.
        auto client = std::make_unique<Session>();
        SetCurrentSession(client.get());
        auto startMessage = start1.Decode();
        const auto* startChunk = dynamic_cast<const ChunkMessage*>(startMessage.get());
        ASSERT_NE(startChunk, nullptr);
        ByteReader r(startChunk->chunk);
        r.u32();  // the update number,
        r.u16();  // the difficulty flags,
        r.u32();  // the option bits, then the game
        std::string readError;
        SetScenarioSignatureSkipped(true);
        const bool read = ReadGameFile(*client, r, folder.Dir() + "SCENARIO/", readError);
        SetScenarioSignatureSkipped(false);
        ASSERT_TRUE(read) << readError;
        struct Seen {
            std::vector<std::int32_t> path, points;
            std::vector<std::string> missions;
            std::string groupName;
            bool operator==(const Seen&) const = default;
        };
        const auto seen = [&] {
            Seen out;
            if (Unit* group = FindUnit(sample::kSurfaceGroup)) {
                for (PathPoint* p = group->path.First(); p; p = p->Next()) out.path.push_back(p->location.longitude.Get());
                out.groupName = group->name;
            }
            Side* side = client->arena->Sides().Find(sample::kBlue);
            for (ReferencePoint* p = side->referencePoints.First(); p; p = ReferencePointList::Next(p))
                if (p->location.latitude.Get() < 10000) out.points.push_back(p->location.latitude.Get());
            for (const std::uint16_t id : side->operations.MissionIds())
                if (const std::string* name = side->operations.MissionName(id); name && name->find("Patrol") != std::string::npos)
                    out.missions.push_back(*name);
            return out;
        };
        const Seen ordered{{-76 * kDegree, static_cast<std::int32_t>(-75.5 * kDegree)}, {1000}, {"Loop Patrol"}, "Hunter Killer"};
        ASSERT_GT(p1Blocks.size(), ordersAt);
        for (std::size_t i = 0; i <= ordersAt; ++i) {
            SCOPED_TRACE("update " + std::to_string(i + 2));
            const Seen before = seen();
            ByteReader u(p1Blocks[i]);
            u.u32();
            ASSERT_TRUE(client->arena->ReadCycleUpdate(u)) << u.Error();
            // The renames follow the world's records in the update after them, and only there.
            EXPECT_EQ(u.Left() > 0, i == ordersAt);
            if (u.Left() > 0) {
                ASSERT_TRUE(ReadRenames(*client->arena, u)) << u.Error();
            }
            EXPECT_EQ(u.Left(), 0u);
            if (i == ordersAt) {
                EXPECT_NE(before.path, ordered.path);
                EXPECT_NE(before.groupName, ordered.groupName);
                EXPECT_EQ(seen(), ordered);
            }
        }
        client.reset();
        SetCurrentSession(nullptr);
    }
    const std::string orders = folder.Read("MPLOGS/Alpha.001-Hub.EVT");
    EXPECT_EQ(orders.find("from P1 refused: side 1"), std::string::npos);
    EXPECT_EQ(orders.find("Order of type 8 from P1"), std::string::npos);
    bool inLobby = false;
    for (int i = 0; i < 20 && !inLobby; ++i) {
        const mptest::Received status = p2.Next(4, 5s);
        if (status.type != 4) break;
        auto told = status.Decode();
        const auto* change = dynamic_cast<const MsgClientStatusChange*>(told.get());
        inLobby = change != nullptr && change->record.name == "P2" && change->record.sessionId == 0;
    }
    EXPECT_TRUE(inLobby);
    EXPECT_TRUE(LogHas("P2 failed to acknowlege update", 30s, "MPLOGS/Alpha.001-Hub.EVT"));
    const mptest::Received added = p1.Next(55, 30s);
    ASSERT_EQ(added.type, 55u);
    auto addedMessage = added.Decode();
    ASSERT_NE(addedMessage, nullptr);
    EXPECT_EQ(dynamic_cast<MsgAddSaveGame&>(*addedMessage).entry.fileName, "Alpha001.SAV");
    // The game goes on for P1 alone.
    const mptest::Received later = p1Update(30s);
    const std::string sessionLog = folder.Read("MPLOGS/Alpha.001-Hub.EVT");
    ASSERT_EQ(later.type, 1u) << sessionLog.substr(sessionLog.size() > 6000 ? sessionLog.size() - 6000 : 0) << Log();
    EXPECT_EQ(UpdateGameTime(later) - time, 15u);
    EXPECT_TRUE(run.Running());
}

// With "MPStateDir" set, the server writes a session's world after each update it sends, as
// "<session>.<k>.SAV" in that folder: the two-player game played for a few updates leaves one file per
// update, each read back as a game whose replica is that of a player's world kept by the updates alone.
TEST_F(ServerProgramTest, EachUpdateLeavesTheSessionsWorldInTheStateFolder)
{
    const std::uint16_t port = StartWithTwoPlayerGame("MPStateDir=STATES\n");
    ASSERT_NE(port, 0) << Log();
    std::string error;
    const std::string scenarios = folder.Dir() + "SCENARIO/";
    EXPECT_TRUE(std::filesystem::is_directory(folder.Dir() + "STATES"));

    MpTestClient p1(port, "Ann");
    MpTestClient p2(port, "Bob");
    mptest::Received start;
    BeginTwoPlayerGame(p1, p2, start);
    if (HasFatalFailure()) return;

    // Ann's copy of the world: the start data, then every update.
    RegisterVesselClasses();
    InstallAircraftAndWeaponModels();
    SetScenarioSignatureSkipped(true);  // the server signs with the program folder's database
    struct Unskip {
        ~Unskip()
        {
            SetScenarioSignatureSkipped(false);
            SetCurrentSession(nullptr);
        }
    } unskip;
    auto client = std::make_unique<Session>();
    SetCurrentSession(client.get());
    {
        auto startMessage = start.Decode();
        const auto* chunk = dynamic_cast<const ChunkMessage*>(startMessage.get());
        ASSERT_TRUE(chunk != nullptr && chunk->last == 1);
        ByteReader r(chunk->chunk);
        r.u32();  // the update number,
        r.u16();  // the difficulty flags,
        r.u32();  // the option bits, then the game
        ASSERT_TRUE(ReadGameFile(*client, r, scenarios, error)) << error;
        client->arena->BindChangeTracking(0);
    }
    std::uint32_t number = 1;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(p1.Send(MsgClientAck("Ann", number), "Alpha"));
        ASSERT_TRUE(p2.Send(MsgClientAck("Bob", number), "Alpha"));
        const mptest::Received update = p1.Next(1, 30s);
        ASSERT_EQ(update.type, 1u);
        ASSERT_EQ(p2.Next(1, 30s).type, 1u);
        number = BlockNumber(update);
        SCOPED_TRACE("update " + std::to_string(number));
        auto decoded = update.Decode();
        const auto* chunk = dynamic_cast<const ChunkMessage*>(decoded.get());
        ASSERT_TRUE(chunk != nullptr && chunk->last == 1);
        ByteReader u(chunk->chunk);
        u.u32();
        SetCurrentSession(client.get());
        ASSERT_TRUE(client->arena->ReadCycleUpdate(u)) << u.Error();
        const std::string ours = replicaimage::OfReadBack(*client->arena);
        ASSERT_GT(ours.size(), 200u) << ours;  // four units, two sides, two networks

        const std::string name = "STATES/Alpha." + std::to_string(number) + ".SAV";
        ASSERT_TRUE(std::filesystem::is_regular_file(folder.Dir() + name)) << name;
        const std::string bytes = folder.Read(name);
        ByteReader r(bytes);
        auto state = std::make_unique<Session>();
        SetCurrentSession(state.get());
        ASSERT_TRUE(ReadGameFile(*state, r, scenarios, error)) << error;
        EXPECT_EQ(state->arena->GameTime(), client->arena->GameTime());
        EXPECT_EQ(replicaimage::OfReadBack(*state->arena), ours);
        state.reset();
    }
    SetCurrentSession(client.get());
    client.reset();
    SetCurrentSession(nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder.Dir() + "STATES/Alpha.1.SAV"));  // the start data is no update
    EXPECT_TRUE(run->Running());
}

namespace {
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds patience)
{
    for (const auto deadline = std::chrono::steady_clock::now() + patience; !done();) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

/// Whether the server has closed the socket (what was waiting on it is read and dropped).
bool ClosedNow(plat::Socket& s)
{
    char buf[4096];
    for (;;) {
        if (s.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Read), nullptr, 0) != plat::SocketWaitResult::Ready) return false;
        const plat::SocketIo io = s.Receive(buf, sizeof buf);
        if (io.Failed()) return !io.WouldBlock();
        if (io.bytes == 0) return true;
    }
}
}  // namespace

// Strangers at the door of a server whose players are in a game: connections named as the server, as
// the session, "default", a playing name, with an empty or a 200-byte name, or renamed to the server's
// name act on nothing and are closed, and the players are sent nothing of them; 200 connections at once
// are held to the cap; a silent one is closed after the time-out. The players play on throughout, and
// the server's own log says what it refused.
TEST_F(ServerProgramTest, StrangersActOnNothingAreClosedAndThePlayersPlayOn)
{
    const std::uint16_t port = StartWithTwoPlayerGame("MaxConnections=16\nNameTimeout=2\n");
    ASSERT_NE(port, 0) << Log();
    EXPECT_NE(Log().find("Connections: at most 16 at once (MaxConnections); one without a player name is closed after 2 s "
                         "(NameTimeout)."),
              std::string::npos)
        << Log();
    MpTestClient ann(port, "Ann");
    MpTestClient bob(port, "Bob");
    mptest::Received start;
    BeginTwoPlayerGame(ann, bob, start);
    if (HasFatalFailure()) return;

    // The players acknowledge every update; what else they are sent is kept.
    std::uint32_t acknowledged = 1;
    std::vector<mptest::Received> sentToPlayers;
    const auto playOn = [&](int updates) {
        for (int i = 0; i < updates; ++i) {
            ASSERT_TRUE(ann.Send(MsgClientAck("Ann", acknowledged), "Alpha"));
            ASSERT_TRUE(bob.Send(MsgClientAck("Bob", acknowledged), "Alpha"));
            const mptest::Received next = ann.Next(1, 30s);
            ASSERT_EQ(next.type, 1u) << "after update " << acknowledged;
            ASSERT_EQ(bob.Next(1, 30s).type, 1u) << "after update " << acknowledged;
            acknowledged = BlockNumber(next);
        }
        // No update is on its way: the next one waits for these acknowledgements.
        for (MpTestClient* p : {&ann, &bob})
            for (mptest::Received& r : p->Drain(100ms)) sentToPlayers.push_back(std::move(r));
    };
    playOn(1);
    if (HasFatalFailure()) return;
    sentToPlayers.clear();

    struct Hostile {
        const char* what;
        std::string name;
        std::string refusal;      // the server log's line
        std::string renamedTo;    // a second name, announced once welcomed
    };
    const Hostile strangers[] = {
        {"the server's name", "Hub", "Network: an unnamed connection ended: 'Hub' was announced: the server's own name", ""},
        {"the session's name", "Alpha", "Network: an unnamed connection ended: 'Alpha' was announced: the name of a session", ""},
        {"default", "default",
         "Network: an unnamed connection ended: 'default' was announced: the name of every connection's group", ""},
        {"a playing name", "Ann", "Network: an unnamed connection ended: 'Ann' was announced, a name another connection has", ""},
        {"an empty name", "", "Network: an unnamed connection ended: empty payload", ""},
        {"a 200-byte name", std::string(200, 'x'),
         "Network: an unnamed connection ended: '" + std::string(64, 'x') + "...' was announced: longer than 31 characters", ""},
        {"a rename to the server's name", "Eve", "Network: connection 'Eve' ended: a second name, 'Hub', was announced", "Hub"},
    };
    for (const Hostile& h : strangers) {
        SCOPED_TRACE(h.what);
        MpTestClient stranger(port, h.name);
        ASSERT_TRUE(stranger.Connected());
        std::string as = h.name;
        if (!h.renamedTo.empty()) {
            ASSERT_EQ(stranger.Next(44).type, 44u);  // a player of that name, for now
            stranger.SendRaw(MpTestClient::Frame(0, NetworkFrame::kName, "", h.renamedTo));
            as = h.renamedTo;
        }
        // What it would do as the name it gave and as the server: make a session, take Ann's record and
        // side, send her to the lobby, chat, end the game.
        ClientData taken;
        taken.name = "Ann";
        taken.sideId = sample::kRed;
        taken.status = ClientData::kController | ClientData::kServer;
        for (const std::string& sender : {as, std::string("Hub")})
            for (const std::string& group : {std::string("default"), std::string("Alpha")}) {
                stranger.SendPayload(MpTestClient::Envelope(sender, 0, MsgCreateSession("Beta", sender)), group);
                stranger.SendPayload(MpTestClient::Envelope(sender, 1, MsgClientStatusChange(taken)), group);
                stranger.SendPayload(MpTestClient::Envelope(sender, 2, MsgClientJoinSession("Ann", 0)), group);
                stranger.SendPayload(MpTestClient::Envelope(sender, 3, MsgChat(0, sender + " (all) : hello\n")), group);
                stranger.SendPayload(MpTestClient::Envelope(sender, 4, MsgGameOver()), group);
            }
        EXPECT_TRUE(stranger.Closed(30s));
        EXPECT_TRUE(LogHas(h.refusal, 30s)) << Log();
        playOn(1);
        if (HasFatalFailure()) return;
    }
    // The players were sent nothing of them but Eve's coming and going in the lobby: no session, no
    // status, no chat, no end of their game.
    for (const mptest::Received& r : sentToPlayers) {
        std::string who;
        if (auto m = r.Decode()) {
            if (auto* n = dynamic_cast<NameMessage*>(m.get())) who = n->name;
            if (auto* gone = dynamic_cast<MsgRemovePlayer*>(m.get())) who = gone->name;
        }
        if ((r.type == 7 || r.type == 9) && who == "Eve") continue;
        ADD_FAILURE() << "the players were sent a message of type " << r.type << " " << who;
    }
    sentToPlayers.clear();

    // 200 at once, none naming itself: held to the cap (Ann and Bob among the 16), the rest closed at
    // once; the ones let in are closed after the time-out.
    std::vector<plat::Socket> crowd;
    for (int i = 0; i < 200; ++i) {
        crowd.push_back(plat::Socket::CreateStream());
        ASSERT_TRUE(crowd.back().Connect(*plat::ParseIPv4("127.0.0.1"), port)) << i;
    }
    const auto openCount = [&] {
        return std::count_if(crowd.begin(), crowd.end(), [](plat::Socket& s) { return !ClosedNow(s); });
    };
    ASSERT_TRUE(WaitFor([&] { return openCount() <= 14; }, 1500ms)) << openCount() << " of 200 still open";
    playOn(1);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitFor([&] { return openCount() == 0; }, 30s)) << openCount() << " of 200 still open";
    EXPECT_TRUE(LogHas("Network: a connection was refused: 16 connections are open", 10s)) << Log();

    // A silent one, the crowd gone: closed after the time-out, not before; the refusals at the cap are
    // counted once a connection is let in again.
    plat::Socket silent = plat::Socket::CreateStream();
    ASSERT_TRUE(silent.Connect(*plat::ParseIPv4("127.0.0.1"), port));
    const auto connected = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitFor([&] { return ClosedNow(silent); }, 30s));
    const auto silentFor = std::chrono::steady_clock::now() - connected;
    EXPECT_GE(silentFor, 1900ms);
    EXPECT_LT(silentFor, 15s);
    EXPECT_TRUE(LogHas("connections were refused at the cap of 16", 10s)) << Log();
    EXPECT_TRUE(LogHas("Network: an unnamed connection ended: it gave no name within 2000 ms", 10s)) << Log();
    playOn(2);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(sentToPlayers.empty()) << sentToPlayers.size() << " messages, the first of type " << sentToPlayers.front().type;

    // An honest newcomer is welcomed as ever.
    MpTestClient cid(port, "Cid");
    EXPECT_EQ(cid.Next(44).type, 44u);
    EXPECT_TRUE(run->Running());
}
