// The real server hosting the two-player sample game on loopback: Ann, a scripted controller playing Blue, and
// Bob, this process's client queue playing Red through the client's own code (the database read on the
// worker, the start data, every update applied and acknowledged). Both programs write their world
// after each update into their "MPStateDir"; for every update both wrote, Bob's replica of the world
// is the server's.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Platform.h"
#include "Arena/Entities/Ship.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/Session.h"
#include "MPLR/ClientProgram.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "Arena/Entities/WorldAccessors.h"
#include "annex/AnnexLists.h"
#include "sensors/Network.h"
#include "navigation/PathOrderEvents.h"
#include "programs/ProgramRun.h"
#include "programs/ServerLog.h"
#include "support/MpRelay.h"
#include "support/MpTestClient.h"
#include "support/ProgramTestData.h"
#include "support/ReplicaImage.h"
#include "support/SampleWorld.h"
#include "support/TempFolder.h"
#include "uikit/XvfbServer.h"

using namespace std::chrono_literals;
using mptest::MpTestClient;

namespace {

class XEnvironment : public testing::Environment {
public:
    void SetUp() override { server = std::make_unique<XvfbServer>(); }
    void TearDown() override { server.reset(); }
    static inline std::unique_ptr<XvfbServer> server;
};
[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new XEnvironment);

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

bool PumpUntil(MessageQueue& queue, const std::function<bool()>& done, std::chrono::seconds patience = 60s)
{
    for (const auto limit = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < limit;) {
        queue.ProcessNetworkMessages();
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

/// The replica image of the game in a state file, read with this process's readers.
std::string ImageOf(const std::string& path, const std::string& mapDir)
{
    const std::string bytes = ReadFile(path);
    if (bytes.empty()) return "no file " + path;
    Session* was = CurrentSession();
    auto game = std::make_unique<Session>();
    SetCurrentSession(game.get());
    ByteReader r(bytes);
    std::string error;
    std::string image = ReadGameFile(*game, r, mapDir, error) ? replicaimage::OfReadBack(*game->arena) : "does not read: " + error;
    game.reset();
    SetCurrentSession(was);
    return image;
}

}  // namespace

TEST(MultiplayerPlayTest, AClientFollowsTheServersGameUpdateForUpdate)
{
    TempFolder folder{"mpplay"};
    TempFolder bobState{"mpplaybob"};
    programdata::IniKeys keys;
    keys.extra = "ServerPort=0\nServerName=Hub\nUpdateTimeout=60000\nMPLogging=on\nMPLogDir=MPLOGS\nMPStateDir=STATE\n";
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
    std::string error;
    ASSERT_FALSE(sample::WriteTwoPlayerScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error).empty()) << error;
    ASSERT_TRUE(sample::WriteTwoPlayerBattleSet(folder.Dir() + "SCENARIO/"));
    ProgramRun run(folder.Dir(), {"-T"}, ORVANEL3_SERVER_BINARY);
    const std::uint16_t port = ServerListeningPort(folder.Dir());
    ASSERT_NE(port, 0) << ServerLogText(folder.Dir());

    // This process is Bob's client program: its start-up call, its map folder.
    SelectClientBuild();
    RegisterVesselClasses();
    InstallAircraftAndWeaponModels();
    // The tile files beside the scenarios, as in the sample's folders.
    Game().scenarioDir = folder.Dir() + "SCENARIO/";
    MessageQueue::Settings settings;
    settings.ownName = "Bob";
    settings.host = "127.0.0.1";
    mptest::MpRelay relay(port);
    ASSERT_TRUE(relay.Listening());
    settings.port = std::to_string(relay.Port());
    settings.stateDir = bobState.Dir();
    auto bob = std::make_unique<MessageQueue>(settings);
    MpTestClient ann(port, "Ann");
    ASSERT_TRUE(ann.Connected());

    // Bob's database comes from the server and is read on the worker.
    ASSERT_TRUE(PumpUntil(*bob, [&] { return ShipAnnex != nullptr && ShipAnnex->Count() > 0 && !bob->annexReceive.open; }));
    ASSERT_EQ(ann.Next(44).type, 44u);
    ASSERT_TRUE(ann.Send(MsgGetBattlesets()));
    auto catalogue = ann.Next(30).Decode();
    ASSERT_NE(catalogue, nullptr);
    // The lobby offers the game in the two-player battle set.
    std::int16_t setKey = -1, sampleKey = -1;
    for (const auto& [key, set] : dynamic_cast<MsgBattlesetList&>(*catalogue).catalogue.entries)
        if (set.displayName == sample::kTwoPlayerBattleSetName) {
            setKey = static_cast<std::int16_t>(key);
            for (const auto& [k, entry] : set.scenarios.entries)
                if (entry.fileName == "TwoPlayer.SCN") sampleKey = static_cast<std::int16_t>(k);
        }
    ASSERT_GE(setKey, 0);
    ASSERT_GE(sampleKey, 0);
    ASSERT_TRUE(ann.Send(MsgCreateSession("Alpha", "Ann")));
    ASSERT_EQ(ann.Next(33).type, 33u);
    SessionInfo alpha;
    ASSERT_TRUE(PumpUntil(*bob, [&] {
        for (const SessionInfo& i : bob->SessionInfos())
            if (i.name == "Alpha") alpha = i;
        return alpha.id != 0;
    }));
    ASSERT_TRUE(bob->SendClientJoinSession(alpha.id));
    ASSERT_TRUE(PumpUntil(*bob, [&] { return CurrentSession() != nullptr; }));

    ASSERT_TRUE(ann.Send(MsgSelectBattleset(setKey), "Alpha"));
    ASSERT_TRUE(ann.Send(MsgSelectScenario(sampleKey, 1), "Alpha"));
    ASSERT_EQ(ann.Next(31, 60s).type, 31u);
    ClientData blue;
    blue.name = "Ann";
    blue.sideId = sample::kBlue;
    ClientData red;
    red.name = "Bob";
    red.sideId = sample::kRed;
    ASSERT_TRUE(ann.Send(MsgClientStatusChange(blue)));
    ASSERT_TRUE(ann.Send(MsgClientStatusChange(red)));
    ASSERT_TRUE(PumpUntil(*bob, [&] { return bob->GetOwnSideId() == sample::kRed; }));

    // The game begins; Ann acknowledges by hand, Bob's client by itself.
    ASSERT_TRUE(ann.Send(MsgBeginScenario(0), "Alpha"));
    ASSERT_EQ(ann.Next(3, 60s).type, 3u);
    ASSERT_TRUE(ann.Send(MsgClientAck("Ann", 1), "Alpha"));
    ASSERT_TRUE(PumpUntil(*bob, [&] { return bob->sessionBegun; })) << [&] {
        std::string all;
        for (const std::string& n : bob->Notices()) all += n + "\n";
        for (const std::string& p : bob->Problems()) all += p;
        return all;
    }();
    ASSERT_NE(CurrentSession()->arena->Sides().GetCurrentSide(), nullptr);
    EXPECT_EQ(CurrentSession()->arena->Sides().GetCurrentSide()->GetId(), sample::kRed);
    // Both ask for compression 15 on the way.
    constexpr std::uint32_t kLast = 8;
    for (std::uint32_t k = 2; k <= kLast; ++k) {
        SCOPED_TRACE("update " + std::to_string(k));
        if (k == 4) {
            // Bob orders his submarine's speed, as the speed dialog does.
            SetSpeedEvent order(sample::kTwoPlayerRedSub, 4);
            order.SetTime(CurrentSession()->arena->GameTime());
            ASSERT_TRUE(bob->PostSimMessage(MsgGameEvent(order)));
        }
        if (k == 3) {
            blue.requestedCompression = 15;
            ASSERT_TRUE(ann.Send(MsgClientStatusChange(blue)));
            ASSERT_TRUE(bob->SendClientStatus(15));
        }
        ASSERT_EQ(ann.Next(1, 60s).type, 1u);
        ASSERT_TRUE(ann.Send(MsgClientAck("Ann", k), "Alpha"));
        ASSERT_TRUE(PumpUntil(*bob, [&] { return bob->expectedUpdate.load() > k; }));
        EXPECT_TRUE(bob->Connected());
    }
    EXPECT_EQ(CurrentSession()->arena->GetTimeCompression(), 15u);
    {
        Network* red = FindNetwork(sample::kRedNetwork);
        ASSERT_NE(red, nullptr);
        EXPECT_NE(red->FindContact(sample::kTwoPlayerBlueShip), nullptr) << "at " << CurrentSession()->arena->GameTime();
    }

    // The relay is cut: Bob is told, the game goes on for Ann alone.
    relay.Cut();
    EXPECT_TRUE(PumpUntil(*bob, [&] { return !bob->Connected(); }));
    const auto told = [&](const std::string& text) {
        for (const std::string& n : bob->Notices())
            if (n == text) return true;
        return false;
    };
    EXPECT_TRUE(told("You have been disconnected from the server."));
    EXPECT_EQ(CurrentSession(), nullptr);
    std::uint32_t next = kLast + 1;
    for (int i = 0; i < 2; ++i, ++next) {
        ASSERT_EQ(ann.Next(1, 90s).type, 1u) << "update " << next;
        ASSERT_TRUE(ann.Send(MsgClientAck("Ann", next), "Alpha"));
    }
    // Restored: Bob reconnects, has the roster and the database again and sees Alpha in the catalogue.
    relay.Restore();
    ASSERT_TRUE(bob->Reconnect());
    ASSERT_TRUE(PumpUntil(*bob, [&] {
        bool hub = false, annThere = false, alphaListed = false;
        for (const ClientData& d : bob->PlayersSnapshot()) hub |= d.name == "Hub", annThere |= d.name == "Ann";
        for (const SessionInfo& i : bob->SessionInfos()) alphaListed |= i.name == "Alpha";
        return hub && annThere && alphaListed && ShipAnnex != nullptr && ShipAnnex->Count() > 0 && !bob->annexReceive.open &&
               !bob->Notices().empty();
    }, 90s));
    EXPECT_TRUE(bob->Connected());
    EXPECT_EQ(relay.Relayed(), 2);

    const std::string mapDir = folder.Dir() + "SCENARIO/";
    int compared = 0;
    for (std::uint32_t k = 2; k <= kLast; ++k) {
        SCOPED_TRACE("update " + std::to_string(k));
        const std::string server = folder.Dir() + "STATE/Alpha." + std::to_string(k) + ".SAV";
        const std::string client = bobState.Dir() + "Bob." + std::to_string(k) + ".SAV";
        if (!std::filesystem::exists(server) || !std::filesystem::exists(client)) continue;
        const std::string theirs = ImageOf(server, mapDir);
        EXPECT_EQ(theirs.rfind("does not read", 0), std::string::npos) << theirs;
        EXPECT_GT(theirs.size(), 1000u);
        EXPECT_EQ(ImageOf(client, mapDir), theirs);
        ++compared;
    }
    EXPECT_GE(compared, 3);
    // The server's last file holds the order (a saved game loads paused: its compression is not kept).
    {
        const std::string bytes = ReadFile(folder.Dir() + "STATE/Alpha." + std::to_string(kLast) + ".SAV");
        auto game = std::make_unique<Session>();
        SetCurrentSession(game.get());
        ByteReader r(bytes);
        ASSERT_TRUE(ReadGameFile(*game, r, mapDir, error)) << error;
        const auto* ship = dynamic_cast<const Platform*>(game->arena->Units().Find(sample::kTwoPlayerRedSub));
        ASSERT_NE(ship, nullptr);
        EXPECT_EQ(ship->orderedSpeed.Get(), 4u);
        game.reset();
        SetCurrentSession(nullptr);
    }
    bob.reset();
    EXPECT_TRUE(run.Running());
}
