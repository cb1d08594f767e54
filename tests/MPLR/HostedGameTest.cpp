// A session hosting a small world over a network in memory: the players' sides and missions, the game's
// start, orders checked against the sender's side, staff alerts and chunk requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/SaveGame.h"
#include "Arena/ServerPacing.h"
#include "Arena/SessionFinder.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Components/Weapon.h"
#include "Event/AttackEvents.h"
#include "Event/ReloadEvent.h"
#include "Event/DeleteUnitEvent.h"
#include "Event/UnitFateEvents.h"
#include "Event/TimeControlEvents.h"
#include "Event/UnderwayReplenishmentEvent.h"
#include "support/AnnexTestData.h"
#include "Arena/GameFile.h"
#include "Arena/ProgramSettings.h"
#include "Arena/UserOptions.h"
#include "zephlib/Logger.h"
#include "common/ListOfFileMgr.h"
#include "gameui/Game2UIThreats.h"
#include "common/GameErrors.h"
#include "navigation/PathOrders.h"
#include "Arena/XOAssistance.h"
#include "common/ResourceLoader.h"
#include "gameui/RulesOfEngagementDialog.h"
#include "gameui/StaffAlertRoute.h"
#include "gameui/SideSelection.h"
#include "navigation/PathPoint.h"
#include "Event/EventTypes.h"
#include "Arena/Entities/Group.h"
#include "Arena/Formation/StationRecord.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/MissionRec.h"
#include "MISSION/MissionSettings.h"
#include "Map/GISManager.h"
#include "common/RandomGen.h"
#include "common/StreamHelpers.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "sensors/SensorStateEvent.h"
#include "MPLR/GameEventSender.h"
#include "MPLR/ClientTransfer.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/MissionEdits.h"
#include "MPLR/Renames.h"
#include "MPLR/ServerSession.h"
#include "common/PropertySet.h"
#include "common/PropertySetManager.h"
#include "common/PropertyTypes.h"
#include "common/StringRegistry.h"
#include "navigation/PathOrderEvents.h"
#include "scenario/ReferencePoint.h"
#include "scenario/StartLocRec.h"
#include "common/IDPosRec.h"
#include "scenario/Side.h"
#include "support/MpCatalogueData.h"
#include "gameui/MapMarks.h"
#include "support/MpFakeNetwork.h"
#include "support/ReplicaImage.h"
#include "support/SampleWorld.h"
#include "support/ScenarioFixture.h"
#include "support/SensingWorld.h"
#include "support/TempFolder.h"
#include "support/TestUnit.h"

using namespace std::chrono_literals;
using mptest::Envelope;

namespace {

using mptest::RunHere;

constexpr std::uint16_t kBlueShip = 5, kRedShip = 6;
namespace id = annexdata::id;

class HostedGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FindSessionsBy(ServerSession::CurrentGame);
        MessageQueue::Settings s;
        s.ownName = "Server";
        s.network = &net;
        s.updateTimeout_ms = 60000;
        s.scenarioDir = scenarioDir;
        s.stateDir = stateDir;
        queue = std::make_unique<MessageQueue>(s);
        Pump();
        for (const char* name : {"P1", "P2"}) {
            queue->OnJoined(name);
            Pump();
        }
        From("P1", MsgCreateSession("Alpha", "P1"));
        Pump();
        ASSERT_TRUE(queue->SetClientSession("P2", 1));
        session = queue->FindSession(1);
        ASSERT_NE(session, nullptr);
        // The session's thread takes a game of two sides, a ship each.
        OnSessionThread([this] {
            auto game = std::make_unique<Session>();
            ASSERT_TRUE(sensingworld::LoadMap(*game, tiles.Dir()));
            Arena& world = *game->arena;
            for (auto [side, name, ship] : {std::tuple{1, "Blue", kBlueShip}, std::tuple{2, "Red", kRedShip}}) {
                world.Sides().AddSide(static_cast<std::uint16_t>(side), name);
                auto unit = std::make_unique<testunit::TestUnit>('S', ship);
                unit->sideId = static_cast<std::uint16_t>(side);
                world.Units().Insert(std::move(unit));
                world.Sides().Find(static_cast<std::uint16_t>(side))->operations.AssignUnit(ship, OperationsManager::kNoMission);
            }
            session->SetGame(std::move(game));
        });
        // The controller deals the sides.
        for (auto [name, side] : {std::pair{"P1", 1}, std::pair{"P2", 2}}) {
            ClientData d;
            d.name = name;
            d.sideId = static_cast<std::uint16_t>(side);
            From("P1", MsgClientStatusChange(d));
        }
        Pump();
    }
    void TearDown() override
    {
        queue.reset();
        // The sessions' threads read the pacing: it is taken back only once they are gone.
        SetServerPacing({});
        FindSessionsBy(nullptr);
        if (usesDatabase) annexdata::ResetAnnexes();
    }
    /// The server's pacing for the test: updates go out once every member acknowledged the last one.
    static void PaceAsTheServer()
    {
        ServerPacing pacing;
        pacing.mayPace = ServerSession::MayPace;
        pacing.paced = ServerSession::Paced;
        SetServerPacing(pacing);
    }
    void Pump()
    {
        while (queue->ProcessNetworkMessages()) {
        }
    }
    void From(const std::string& who, const MessageBase& m, const std::string& group = "default")
    {
        net.Deliver(who, Envelope(who, 0, m), group);
    }
    /// Runs the call on the session's thread and waits for it.
    void OnSessionThread(std::function<void()> call)
    {
        std::atomic<bool> done{false};
        session->Messages().Append(new RunHere([&] {
            call();
            done = true;
        }));
        queue->OnMessage();
        const auto limit = std::chrono::steady_clock::now() + 10s;
        while (!done && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(done.load());
    }
    template <class Pred>
    bool Eventually(Pred pred)
    {
        const auto limit = std::chrono::steady_clock::now() + 10s;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    /// Flag bit 31 of every mission of the side, read on the session's thread.
    std::vector<bool> MissionFlags(std::uint16_t sideId)
    {
        std::vector<bool> out;
        OnSessionThread([&] {
            MissionRecList& missions = CurrentSession()->arena->Sides().Find(sideId)->operations.Missions();
            for (MissionRec* m = missions.First(); m; m = MissionRecList::Next(m)) out.push_back((m->flags & MissionRec::kWeaponsFree) != 0);
        });
        return out;
    }
    std::vector<mptest::Sent> SentOfType(std::uint32_t type)
    {
        std::vector<mptest::Sent> out;
        for (auto& s : net.TakeSent())
            if (s.type == type) out.push_back(s);
        return out;
    }
    /// A second session "Beta" whose P3 plays Blue, with a ship of the same id as Alpha's Blue ship.
    ServerSession* OpenBeta()
    {
        queue->OnJoined("P3");
        Pump();
        From("P3", MsgCreateSession("Beta", "P3"));
        Pump();
        ServerSession* beta = queue->FindSession(2);
        if (beta == nullptr) return nullptr;
        ServerSession* alpha = session;
        session = beta;
        OnSessionThread([this] {
            auto game = std::make_unique<Session>();
            ASSERT_TRUE(sensingworld::LoadMap(*game, tiles.Dir()));
            game->arena->Sides().AddSide(1, "Blue");
            auto unit = std::make_unique<testunit::TestUnit>('S', kBlueShip);
            unit->sideId = 1;
            game->arena->Units().Insert(std::move(unit));
            game->arena->Sides().Find(1)->operations.AssignUnit(kBlueShip, OperationsManager::kNoMission);
            session->SetGame(std::move(game));
        });
        session = alpha;
        ClientData blue;
        blue.name = "P3";
        blue.sideId = 1;
        From("P3", MsgClientStatusChange(blue));
        Pump();
        return beta;
    }
    void Begin()
    {
        From("P1", MsgBeginScenario(3), "Alpha");
        ASSERT_TRUE(Eventually([&] { return session->state.load() == 4; }));
    }
    /// The two-player battle loaded and begun, both players asking for 15; its start data sent.
    void BeginTheTwoPlayerBattle()
    {
        usesDatabase = true;
        annexdata::FillFixtureAnnexes();
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
        InitMissionParameterDefaults();
        std::string error;
        FindSessionsBy(nullptr);  // written as the single game writes it
        const std::string scenario = sample::WriteTwoPlayerScenario(tiles.Dir(), sample::DefaultMapDataFolder(), error);
        FindSessionsBy(ServerSession::CurrentGame);
        ASSERT_FALSE(scenario.empty()) << error;
        bool loaded = false;
        OnSessionThread([&] { loaded = session->LoadGame(scenario, error); });
        ASSERT_TRUE(loaded) << error;
        PaceAsTheServer();
        {
            ThreadSafe guard(queue->PlayersLock());
            for (const char* name : {"P1", "P2"}) {
                queue->FindPlayer(name)->status &= ~static_cast<std::uint32_t>(ClientData::kNew);
                queue->FindPlayer(name)->requestedCompression = 15;
            }
        }
        net.TakeSent();
        Begin();
        ASSERT_TRUE(Eventually([&] { return net.Count("Alpha", 3) == 1; }));
    }
    struct ShipSeen {
        std::uint16_t mission = 0;
        std::size_t points = 0;
    };
    /// Blue's destroyer in the session's world: its mission and the points of its path.
    ShipSeen LookAtTheBlueDestroyer()
    {
        ShipSeen seen;
        OnSessionThread([&] {
            seen.mission = CurrentSession()->arena->Sides().Find(sample::kBlue)->operations.MissionOf(sample::kTwoPlayerBlueShip);
            seen.points = FindUnit(sample::kTwoPlayerBlueShip)->path.Count();
        });
        return seen;
    }
    /// Blue's player orders her destroyer a path: the Path button's message, then two points of open sea
    /// south-west of the ship.
    void GiveTheBlueDestroyerItsPath()
    {
        MsgUnitOrder given(14);
        given.numbers = {sample::kTwoPlayerBlueShip};
        From("P1", given, "Alpha");
        constexpr double kOneDegree = 4096 * 60;
        std::vector<PathPoint*> points;
        for (const auto& [latitude, longitude] : {std::pair{15.3, -77.2}, std::pair{15.2, -77.4}}) {
            auto* p = new PathPoint();
            p->SetLocation(LatLonPoint(static_cast<std::int32_t>(latitude * kOneDegree), static_cast<std::int32_t>(longitude * kOneDegree)));
            if (!points.empty()) LinkedList<PathPoint>::AppendChain(p, points.back());
            points.push_back(p);
        }
        const MsgClientSetUnitPath path(points.front(), sample::kTwoPlayerBlueShip);
        PathPoint::DeletePath(points.front());
        From("P1", path, "Alpha");
    }
    /// The number of the next update sent to the session, once it is sent; 0 when none came in time.
    std::uint32_t NextUpdate()
    {
        std::uint32_t next = 0;
        Eventually([&] {
            Pump();
            for (const auto& sent : net.TakeSent())
                if (sent.type == 1) {
                    ChunkMessage chunk(1);
                    ByteReader r(sent.body);
                    chunk.Read(r);
                    ByteReader block(chunk.chunk);
                    next = block.u32();
                    return true;
                }
            return false;
        });
        return next;
    }

    bool usesDatabase = false;
    std::string scenarioDir;  // the catalogue's folder; none by default
    std::string stateDir;     // where the world goes after each update; none by default
    TempFolder tiles{"hosted"};
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
    ServerSession* session = nullptr;
};

}  // namespace

TEST_F(HostedGameTest, TheSidesOfferedAreThosePlayersMayTakeThatHoldUnits)
{
    From("P2", MsgGetScenarioSides(), "Alpha");  // names nobody: refused
    MsgGetScenarioSides ask;
    ask.name = "P2";
    From("P2", ask, "Alpha");
    ASSERT_TRUE(Eventually([&] { return !net.SentTo("P2", 31).empty(); }));
    auto sides = net.SentTo("P2", 31).front();
    MsgScenarioSides read;
    ByteReader r(sides.body);
    read.Read(r);
    EXPECT_EQ(read.sides, (std::vector<std::pair<std::uint16_t, std::string>>{{1, "Blue"}, {2, "Red"}}));
    // A side closed to players, or without units, is not offered.
    OnSessionThread([] {
        CurrentSession()->arena->Sides().Find(1)->SetHumanPlayable(0);
        CurrentSession()->arena->Sides().AddSide(3, "Empty");
    });
    std::vector<std::pair<std::uint16_t, std::string>> offered;
    OnSessionThread([&] { offered = MsgScenarioSides(*CurrentSession()).sides; });
    EXPECT_EQ(offered, (std::vector<std::pair<std::uint16_t, std::string>>{{2, "Red"}}));
    EXPECT_EQ(queue->Counts().refused.load(), 1u);
}

TEST_F(HostedGameTest, BeginningSendsTheStartDataAndTheMissionsFollowThePlayersBit)
{
    // Only the controller begins.
    From("P2", MsgBeginScenario(3), "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 1; }));
    EXPECT_NE(session->state.load(), 4u);
    OnSessionThread([] {
        Arena& world = *CurrentSession()->arena;
        GetSessionScenarioHeader().SetScenarioFlag(1);  // a scenario, not a saved game
        world.Sides().AddSide(3, "Green");  // the computer's
        // Blue's ship has many start positions, all at one place; a fixed seed makes the draw pick one of
        // them rather than the ship's own place (one chance in 61 otherwise).
        GetArenaRandomGen()->Seed(20261218);
        Side* blue = world.Sides().Find(1);
        blue->startLocations.Insert(std::make_unique<StartLocRec>(kBlueShip));
        for (std::uint16_t i = 1; i <= 60; ++i)
            blue->startLocations.Find(kBlueShip)->positions.Insert(std::make_unique<IDPosRec>(i, LatLonPoint(4096 * 60, 4096 * 60)));
    });
    net.TakeSent();
    Begin();
    ASSERT_TRUE(Eventually([&] { return net.Count("Alpha", 3) == 1; }));
    // The players' sides are theirs, the computer's is not, and the server keeps no current side.
    std::vector<int> sideFlags;
    std::uint16_t currentSide = 99;
    OnSessionThread([&] {
        SideManager& sides = CurrentSession()->arena->Sides();
        for (std::uint16_t id : {1, 2, 3})
            sideFlags.insert(sideFlags.end(), {sides.Find(id)->playerFlag.Get(), sides.Find(id)->followsCurrentSide.Get()});
        currentSide = sides.CurrentSide();
    });
    EXPECT_EQ(sideFlags, (std::vector<int>{1, 0, 1, 0, 0, 1}));
    // On the session's thread each side finds its player; the computer's side finds none.
    std::vector<std::string> bySide;
    OnSessionThread([&] {
        for (std::uint16_t id : {1, 2, 3}) {
            auto it = queue->FindSessionClientBySide(id);
            bySide.push_back(it->AtEnd() ? "-" : it->Get()->name);
        }
    });
    EXPECT_EQ(bySide, (std::vector<std::string>{"P1", "P2", "-"}));
    EXPECT_EQ(currentSide, 0u);
    LatLonPoint blueAt;
    OnSessionThread([&] { blueAt = FindUnit(kBlueShip)->location; });
    EXPECT_EQ(blueAt, LatLonPoint(4096 * 60, 4096 * 60));
    const auto start = net.SentTo("Alpha", 3).front();
    ChunkMessage chunk(3);
    ByteReader r(start.body);
    chunk.Read(r);
    ByteReader block(chunk.chunk);
    EXPECT_EQ(block.u32(), 1u);  // the update number
    EXPECT_EQ(block.u16(), 3u);  // the difficulty flags
    EXPECT_EQ(chunk.last, 1u);
    EXPECT_TRUE(session->awaitingAcks);
    // Both players moved into the session (bit 0x04): their sides' missions have bit 31.
    EXPECT_EQ(MissionFlags(1), (std::vector<bool>{true, true}));
    EXPECT_EQ(MissionFlags(2), (std::vector<bool>{true, true}));
    // The server's own word clears P1's bit: Blue's missions follow, Red's stay.
    ClientData p1;
    for (const ClientData& d : queue->PlayersSnapshot())
        if (d.name == "P1") p1.CopyFrom(d);
    p1.status &= ~std::uint32_t{0x04};
    queue->QueueLocalMessage(new MsgClientStatusChange(p1));
    Pump();
    EXPECT_TRUE(Eventually([&] { return MissionFlags(1) == std::vector<bool>{false, false}; }));
    EXPECT_EQ(MissionFlags(2), (std::vector<bool>{true, true}));
    // A second begin is refused.
    From("P1", MsgBeginScenario(3), "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 2; }));
}

TEST_F(HostedGameTest, TheStartDataLeavesNothingNewForTheFirstUpdate)
{
    Begin();
    // Written again with new elements in the world: what the start data carries whole, the next
    // update does not repeat; it matches an update written with nothing changed since.
    std::string block, first, idle;
    OnSessionThread([&] {
        Arena& world = *CurrentSession()->arena;
        auto unit = std::make_unique<testunit::TestUnit>('S', 40);
        unit->sideId = 1;
        world.Units().Insert(std::move(unit));
        world.Networks().Insert(std::make_unique<Network>(12));
        ASSERT_TRUE(StartData(*session, block));
        ByteWriter a;
        ASSERT_TRUE(world.WriteCycleUpdate(a));
        first = a.Data();
        ByteWriter b;
        ASSERT_TRUE(world.WriteCycleUpdate(b));
        idle = b.Data();
    });
    EXPECT_EQ(first, idle);
    ByteReader r(block);
    EXPECT_EQ(r.u32(), session->updateNumber.load());
    EXPECT_EQ(r.u16(), 3u);  // the difficulty flags of the begin
    r.u32();
    EXPECT_GT(r.Left(), 100u);
}

namespace {
/// A player's copy of the hosted game, current on the test's thread while it reads (the session's
/// thread keeps finding its own game).
thread_local Session* t_playersGame = nullptr;
Session* PlayersGameOrSessionGame() { return t_playersGame != nullptr ? t_playersGame : ServerSession::CurrentGame(); }
struct PlayersGameScope {
    explicit PlayersGameScope(Session& game)
    {
        t_playersGame = &game;
        FindSessionsBy(PlayersGameOrSessionGame);
    }
    ~PlayersGameScope()
    {
        FindSessionsBy(ServerSession::CurrentGame);
        t_playersGame = nullptr;
    }
};
}  // namespace

// A player's world, read from the start data, follows the server's through the updates alone: each
// update carries what changed in the world (not only the clock).
TEST_F(HostedGameTest, APlayersWorldReadFromTheStartDataFollowsTheServersThroughTheUpdates)
{
    // The player's copy makes the fixture's ships as the test units they are; ships are ships again after.
    RegisterUnitClass('S', [] { return std::make_unique<testunit::TestUnit>('S'); });
    struct ShipsAgain {
        ~ShipsAgain() { RegisterVesselClasses(); }
    } shipsAgain;
    PaceAsTheServer();
    net.TakeSent();
    Begin();
    ASSERT_TRUE(Eventually([&] { return net.Count("Alpha", 3) == 1; }));
    ChunkMessage start(3);
    {
        const std::string body = net.SentTo("Alpha", 3).front().body;
        ByteReader r(body);
        start.Read(r);
    }
    ASSERT_EQ(start.last, 1u);
    auto client = std::make_unique<Session>();
    {
        PlayersGameScope scope(*client);
        ByteReader r(start.chunk);
        r.u32();  // the update number,
        r.u16();  // the difficulty flags,
        r.u32();  // the option bits, then the game
        std::string error;
        ASSERT_TRUE(ReadGameFile(*client, r, tiles.Dir(), error)) << error;
    }
    const auto location = [](std::uint16_t unit) {
        const Unit* u = FindUnit(unit);
        return u != nullptr ? u->location : LatLonPoint();
    };
    std::uint32_t next = 1;
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE("update " + std::to_string(next + 1));
        // The ships move on the server between two updates.
        LatLonPoint blue, red;
        std::uint32_t serverTime = 0;
        OnSessionThread([&] {
            for (std::uint16_t id : {kBlueShip, kRedShip}) {
                Unit* u = FindUnit(id);
                u->SetLocation(LatLonPoint(u->location.latitude + 64 * (step + 1), u->location.longitude + 32));
            }
        });
        net.TakeSent();
        for (const char* p : {"P1", "P2"}) From(p, MsgClientAck(p, next), "Alpha");
        Pump();
        ASSERT_TRUE(Eventually([&] { return net.Count("Alpha", 1) >= 1; }));
        OnSessionThread([&] {
            blue = location(kBlueShip);
            red = location(kRedShip);
            serverTime = CurrentSession()->arena->GameTime();
        });
        ChunkMessage update(1);
        const std::string body = SentOfType(1).front().body;
        ByteReader r(body);
        update.Read(r);
        ASSERT_EQ(update.last, 1u);
        ByteReader block(update.chunk);
        next = block.u32();
        EXPECT_EQ(next, static_cast<std::uint32_t>(step + 2));
        PlayersGameScope scope(*client);
        ASSERT_TRUE(client->arena->ReadCycleUpdate(block)) << block.Error();
        EXPECT_EQ(block.Left(), 0u);
        EXPECT_EQ(location(kBlueShip), blue);
        EXPECT_EQ(location(kRedShip), red);
        EXPECT_EQ(client->arena->GameTime(), serverTime);
    }
    PlayersGameScope scope(*client);
    client.reset();
}

// What only the controller may do, an acknowledgement for another player, a chunk of an update already
// acknowledged and a message to another session: from P2 each is refused or ignored, nothing changes, and
// the game goes on once both acknowledged.
TEST_F(HostedGameTest, AMemberWhoIsNotTheControllerChangesNothingAndHoldsNothingUp)
{
    PaceAsTheServer();
    queue->OnJoined("P3");
    Pump();
    From("P3", MsgCreateSession("Beta", "P3"));
    Pump();
    ASSERT_NE(queue->FindSession(2), nullptr);
    Begin();
    for (const char* p : {"P1", "P2"}) From(p, MsgClientAck(p, 1), "Alpha");
    Pump();
    ASSERT_TRUE(Eventually([&] { return net.Count("Alpha", 1) >= 1; }));
    From("P2", MsgClientAck("P2", 2), "Alpha");
    Pump();
    const auto lastAck = [&](const std::string& who) {
        ThreadSafe guard(queue->PlayersLock());
        return queue->FindPlayer(who)->lastAck;
    };
    ASSERT_TRUE(Eventually([&] { return lastAck("P2") == 2; }));
    const std::int32_t battleset = session->selectedBattleset.load(), scenario = session->selectedScenario.load();
    net.TakeSent();
    struct Row {
        const char* what;
        std::function<void()> send;
    };
    MsgUnitOrder order(14);
    order.numbers = {kRedShip};
    const std::vector<Row> rows{
        {"28", [&] { From("P2", MsgSelectScenario(0, 1), "Alpha"); }},
        {"29", [&] { From("P2", MsgBeginScenario(3), "Alpha"); }},
        {"32", [&] { From("P2", MsgSelectBattleset(0), "Alpha"); }},
        {"50", [&] { From("P2", MsgSessionPlayback(1, 2), "Alpha"); }},
        {"54", [&] { From("P2", MsgSaveGame(), "Alpha"); }},
        {"an ack naming P1", [&] { From("P2", MsgClientAck("P1", 2), "Alpha"); }},
        {"49 after acknowledging", [&] { From("P2", MsgSendSessionChunk(49, 0, "P2"), "Alpha"); }},
        {"an order to another session", [&] { From("P2", order, "Beta"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::uint64_t before = queue->Counts().refused.load();
        row.send();
        Pump();
        EXPECT_TRUE(Eventually([&] { return queue->Counts().refused.load() == before + 1; }));
    }
    EXPECT_EQ(lastAck("P1"), 1u);
    EXPECT_EQ(session->state.load(), 4u);
    EXPECT_EQ(session->selectedBattleset.load(), battleset);
    EXPECT_EQ(session->selectedScenario.load(), scenario);
    EXPECT_TRUE(session->pendingSave.empty());
    for (const auto& sent : net.TakeSent()) EXPECT_TRUE(sent.type != 1 && sent.type != 3) << sent.type << " to " << sent.destination;
    // P1's own acknowledgement brings the next update.
    From("P1", MsgClientAck("P1", 2), "Alpha");
    Pump();
    ASSERT_TRUE(Eventually([&] { return net.Count("Alpha", 1) >= 1; }));
    ChunkMessage update(1);
    const std::string body = SentOfType(1).front().body;
    ByteReader r(body);
    update.Read(r);
    ByteReader block(update.chunk);
    EXPECT_EQ(block.u32(), 3u);
}

TEST_F(HostedGameTest, ASideChangeIsToldToTheWholeSession)
{
    Begin();
    net.TakeSent();
    OnSessionThread([] { SendUnitSetSideToClients(kRedShip, 1, 3); });
    const auto notices = SentOfType(67);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].destination, "Alpha");
    LayoutMessage read(67);
    ByteReader r(notices[0].body);
    read.Read(r);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(read.numbers, (std::vector<std::int64_t>{kRedShip, 1, 3}));
    // Off a session's thread nothing is sent: the change is kept.
    SendUnitSetSideToClients(kBlueShip, 2, 0);
    EXPECT_TRUE(SentOfType(67).empty());
    const auto kept = TakeSentSideChanges();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].unitId, kBlueShip);
}

TEST_F(HostedGameTest, TheBeginSetsTheStartFlagAndTheServersOwnAskSettlesTheSessionAgain)
{
    Begin();
    std::uint8_t started = 0;
    OnSessionThread([&] { started = CurrentSession()->arena->StartFlag(); });
    EXPECT_EQ(started, 1u);
    {
        ThreadSafe guard(queue->PlayersLock());
        for (const char* name : {"P1", "P2"}) {
            queue->FindPlayer(name)->status &= ~static_cast<std::uint32_t>(ClientData::kNew);
            queue->FindPlayer(name)->requestedCompression = 15;
        }
    }
    const auto ownAsk = [&] {
        ThreadSafe guard(queue->PlayersLock());
        return queue->FindPlayer("Server")->requestedCompression;
    };
    // Off a session's thread the ask is stored and nothing is settled.
    queue->SetClientTimeCompression(30);
    EXPECT_EQ(ownAsk(), 30u);
    EXPECT_NE(session->timeCompression.load(), 15u);
    // On it, the session settles again; the server's own entry never counts.
    OnSessionThread([&] { queue->SetClientTimeCompression(1); });
    EXPECT_EQ(ownAsk(), 1u);
    EXPECT_EQ(session->timeCompression.load(), 15u);
}

TEST_F(HostedGameTest, AHitIsShownOnThePlayersMapsNotTheServers)
{
    Begin();
    ClearMapMarks();
    net.TakeSent();
    OnSessionThread([] { MarkUnitOnMaps(kRedShip); });
    const auto notices = SentOfType(45);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].destination, "Alpha");
    ByteReader r(notices[0].body);
    EXPECT_EQ(r.u16(), kRedShip);
    EXPECT_TRUE(PendingMapMarks().empty());
    // A player's copy is refused: only the server tells of hits.
    From("P2", LayoutMessage(45), "Alpha");
    Pump();
    EXPECT_TRUE(Eventually([&] { return queue->Counts().refused.load() >= 1; }));
    EXPECT_TRUE(SentOfType(45).empty());
}

// The hour is up: the session's players hear that the game is over (10) and see their results; the
// server's world shows none and goes on (no results window, not closing).
TEST_F(HostedGameTest, WhenTheTimeIsUpThePlayersHearTheGameIsOverAndTheServerShowsNoResults)
{
    Begin();
    net.TakeSent();
    bool closing = true;
    OnSessionThread([&] {
        TimesUpEvent up(3600);
        EXPECT_FALSE(up.HandleEvent());
        closing = CurrentSession()->closing != 0;
    });
    EXPECT_FALSE(closing);
    const auto over = SentOfType(10);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].destination, "Alpha");
    EXPECT_TRUE(over[0].body.empty());
    // Outside a hosted game's thread the results are shown as in the game.
    EXPECT_FALSE(SendGameOverToClients());
}

TEST_F(HostedGameTest, TwoSessionsAtTheirOwnCompressionsEachGetOnlyTheirOwnUpdates)
{
    PaceAsTheServer();
    ServerSession* beta = OpenBeta();
    ASSERT_NE(beta, nullptr);
    {
        ThreadSafe guard(queue->PlayersLock());
        for (auto [name, asks] : {std::pair{"P1", 1}, std::pair{"P2", 1}, std::pair{"P3", 15}}) {
            ClientData* d = queue->FindPlayer(name);
            d->status &= ~static_cast<std::uint32_t>(ClientData::kNew);
            d->requestedCompression = static_cast<std::uint16_t>(asks);
        }
    }
    Begin();
    From("P3", MsgBeginScenario(3), "Beta");
    ASSERT_TRUE(Eventually([&] { return beta->state.load() == 4; }));
    ASSERT_TRUE(Eventually([&] { return net.Count("Alpha", 3) == 1 && net.Count("Beta", 3) == 1; }));
    net.TakeSent();
    for (const char* p : {"P1", "P2"}) From(p, MsgClientAck(p, 1), "Alpha");
    From("P3", MsgClientAck("P3", 1), "Beta");
    Pump();
    // Each session's updates go to its own group alone; each steps game time by its own compression.
    std::map<std::string, std::vector<std::uint32_t>> times;
    const std::map<std::string, std::vector<std::string>> members{{"Alpha", {"P1", "P2"}}, {"Beta", {"P3"}}};
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while ((times["Alpha"].size() < 3 || times["Beta"].size() < 3) && std::chrono::steady_clock::now() < limit) {
        for (const auto& sent : net.TakeSent()) {
            if (sent.type != 1) continue;
            ASSERT_TRUE(members.count(sent.destination)) << sent.destination;
            ChunkMessage chunk(1);
            ByteReader r(sent.body);
            chunk.Read(r);
            ByteReader block(chunk.chunk);
            const std::uint32_t number = block.u32();
            times[sent.destination].push_back(block.u32());
            for (const std::string& p : members.at(sent.destination)) From(p, MsgClientAck(p, number), sent.destination);
        }
        Pump();
        std::this_thread::sleep_for(5ms);
    }
    for (auto [name, step] : {std::pair{"Alpha", 1u}, std::pair{"Beta", 15u}}) {
        const auto& t = times[name];
        ASSERT_GE(t.size(), 3u) << name;
        for (std::size_t i = 1; i < t.size(); ++i) EXPECT_EQ(t[i] - t[i - 1], step) << name << " update " << i;
    }
}

TEST_F(HostedGameTest, StartDataPast4MiBGoesInChunksAndFurtherChunksToTheAskerAlone)
{
    OnSessionThread([] {
        Arena& world = *CurrentSession()->arena;
        for (std::uint16_t id = 100; id < 19100; ++id) {
            auto unit = std::make_unique<testunit::TestUnit>('S', id);
            unit->sideId = static_cast<std::uint16_t>(1 + id % 2);
            world.Units().Insert(std::move(unit));
        }
    });
    net.TakeSent();
    Begin();
    ASSERT_TRUE(Eventually([&] { return net.Count("Alpha", 3) == 1; }));
    std::string whole;
    {
        const auto first = net.SentTo("Alpha", 3).front();
        ChunkMessage chunk(3);
        ByteReader r(first.body);
        chunk.Read(r);
        EXPECT_EQ(chunk.last, 0u);
        EXPECT_EQ(chunk.chunk.size(), kChunkSize);
        whole = chunk.chunk;
    }
    net.TakeSent();
    for (std::uint32_t index = 1; index < 64; ++index) {
        From("P2", MsgSendSessionChunk(48, index, "P2"), "Alpha");
        ASSERT_TRUE(Eventually([&] { return net.Count("P2", 3) == 1; })) << "chunk " << index;
        const auto sent = net.TakeSent();
        ASSERT_EQ(sent.size(), 1u);  // nobody else hears of it
        ChunkMessage chunk(3);
        ByteReader r(sent[0].body);
        chunk.Read(r);
        whole += chunk.chunk;
        if (chunk.last) break;
    }
    EXPECT_GT(whole.size(), std::size_t{4} << 20);
    std::string kept;
    OnSessionThread([&] { kept = session->lastUpdate; });
    EXPECT_TRUE(whole == kept);
    ByteReader block(whole);
    EXPECT_EQ(block.u32(), 1u);
    // The chunks put together read back as the game: every unit is there.
    RegisterUnitClass('S', [] { return std::make_unique<testunit::TestUnit>('S'); });
    struct ShipsAgain {
        ~ShipsAgain() { RegisterVesselClasses(); }
    } shipsAgain;
    block.u16();
    block.u32();
    auto client = std::make_unique<Session>();
    PlayersGameScope scope(*client);
    std::string error;
    ASSERT_TRUE(ReadGameFile(*client, block, tiles.Dir(), error)) << error;
    std::size_t units = 0;
    for (Unit* u = client->arena->Units().First(); u != nullptr; u = IDListOf<Unit>::Next(u)) ++units;
    EXPECT_EQ(units, std::size_t{19002});
    client.reset();
}

TEST_F(HostedGameTest, EachSessionHasItsOwnShowAllAndLoadingFlags)
{
    SetViewFlagsSource(ServerSession::CurrentViewFlags);
    SetShowAllView(true);  // the server's own screen
    SetScenarioLoading(false);
    const auto seen = [&] {
        std::vector<bool> out;
        OnSessionThread([&] { out = {ShowAllView(), ScenarioLoading()}; });
        return out;
    };
    EXPECT_EQ(seen(), (std::vector<bool>{false, false}));
    Begin();
    EXPECT_EQ(seen(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(ShowAllView());
    EXPECT_FALSE(ScenarioLoading());
    SetShowAllView(false);
    SetViewFlagsSource(nullptr);
}

TEST_F(HostedGameTest, AFailedSaveIsToldToTheController)
{
    Begin();
    net.TakeSent();
    const std::string path = tiles.Dir() + "missing/Alpha001.SAV";  // a folder that does not exist
    OnSessionThread([&] {
        session->pendingSave = path;
        CurrentSession()->arena->RequestSave(path);
        session->awaitingAcks = false;  // the pacing step is reached without acknowledgements
    });
    std::vector<mptest::Sent> told;
    ASSERT_TRUE(Eventually([&] {
        for (auto& sent : net.TakeSent())
            if (sent.type == 13) told.push_back(sent);
        return !told.empty();
    }));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].destination, "P1");
    EXPECT_NE(told[0].body.find("Save attempt failed"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(HostedGameTest, ASidesOptionsAreThoseOfItsPlayerInTheCallingSession)
{
    {
        ThreadSafe guard(queue->PlayersLock());
        queue->FindPlayer("P1")->optionFlags = 0x0021;  // after-action log and verbose weapon detection
        queue->FindPlayer("P2")->optionFlags = 0x0040;
    }
    SetSideOptionSource(+[](std::uint16_t sideId) {
        MessageQueue* q = MessageQueue::Get();
        return q != nullptr ? q->GetSideClientOptions(sideId) : std::uint16_t{0xFFFF};
    });
    std::vector<std::uint16_t> words;
    std::vector<bool> on;
    std::vector<std::string> names;
    OnSessionThread([&] {
        for (std::uint16_t side : {1, 2, 3}) {
            words.push_back(queue->GetSideClientOptions(side));
            std::string name = "-";
            if (!queue->GetSideClientName(side, name)) name = "none";
            names.push_back(name);
            for (UserOptionId id : {UserOptionId::AALog, UserOptionId::VerboseWeaponDetection, UserOptionId::MovieMaker})
                on.push_back(UserOptionOnForSide(id, side));
        }
    });
    // On the main thread no session: nobody plays anything there.
    const std::uint16_t mainWord = queue->GetSideClientOptions(1);
    SetSideOptionSource(nullptr);
    EXPECT_EQ(words, (std::vector<std::uint16_t>{0x0021, 0x0040, 0xFFFF}));
    EXPECT_EQ(names, (std::vector<std::string>{"P1", "P2", "none"}));
    EXPECT_EQ(on, (std::vector<bool>{true, true, false, false, false, true, true, true, true}));
    EXPECT_EQ(mainWord, 0xFFFF);
    // Without a source a side's options are the program's.
    SetUserOption(UserOptionId::MovieMaker, false);
    EXPECT_FALSE(UserOptionOnForSide(UserOptionId::MovieMaker, 2));
}

TEST_F(HostedGameTest, TheGameStartOpensItsAfterActionLogBesideItsFile)
{
    SetUserOption(UserOptionId::AALog, true);
    OnSessionThread([this] {
        Session* game = CurrentSession();
        game->header.SetName("Convoy");
        game->filePath = tiles.Dir() + "Convoy.scn";
    });
    Begin();
    std::string path;
    OnSessionThread([&] { path = CurrentSession()->afterActionLogPath; });
    SetUserOption(UserOptionId::AALog, false);
    EXPECT_EQ(path, tiles.Dir() + "AALogs/AALog_Convoy.001.txt");
    EXPECT_TRUE(std::filesystem::exists(path));
    Logger::Release(path);
}

TEST_F(HostedGameTest, PlayersOrderOnlyTheUnitsOfTheirOwnSide)
{
    MsgUnitOrder early(14);
    early.numbers = {kBlueShip};
    From("P1", early, "Alpha");  // before the game begins
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 1; }));
    Begin();
    MsgUnitOrder foreign(14);
    foreign.numbers = {kBlueShip};
    From("P2", foreign, "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 2; }));
    std::uint16_t mission = 0;
    OnSessionThread([&] { mission = CurrentSession()->arena->Sides().Find(1)->operations.MissionOf(kBlueShip); });
    EXPECT_EQ(mission, OperationsManager::kNoMission);
    From("P1", early, "Alpha");
    EXPECT_TRUE(Eventually([&] {
        OnSessionThread([&] { mission = CurrentSession()->arena->Sides().Find(1)->operations.MissionOf(kBlueShip); });
        return mission == OperationsManager::kPlotted;
    }));
    // Red's flagship named by Blue's player is refused; Red's player names it and every member hears.
    MsgUnitOrder flagship(61);
    flagship.numbers = {2, kRedShip};
    net.TakeSent();
    From("P1", flagship, "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 3; }));
    From("P2", flagship, "Alpha");
    ASSERT_TRUE(Eventually([&] { return net.Count("Alpha", 61) == 1; }));
    std::uint16_t current = 0;
    OnSessionThread([&] { current = CurrentSession()->arena->Sides().Find(2)->operations.CurrentUnit(); });
    EXPECT_EQ(current, kRedShip);
    // A player back in the lobby orders nothing in the game.
    ASSERT_TRUE(queue->SetClientSession("P2", 0));
    From("P2", flagship, "Alpha");
    EXPECT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 4; }));
}

TEST_F(HostedGameTest, StaffAlertsReachThePlayersOfTheSideAndChunksTheAsker)
{
    Begin();
    net.TakeSent();
    OnSessionThread([&] { queue->SendStaffAlert("Contact!", 4, 1, 77, 0x004, 'S'); });
    OnSessionThread([&] { queue->SendStaffAlert("All hands", 0, 0, 0, 0x100, 'S'); });
    const auto alerts = SentOfType(13);
    std::vector<std::string> to;
    for (const auto& a : alerts) to.push_back(a.destination);
    EXPECT_EQ(to, (std::vector<std::string>{"P1", "P1", "P2"}));
    // A network without a side: the players of its members' sides, once each; none, only the log.
    OnSessionThread([&] {
        Arena& world = *CurrentSession()->arena;
        for (auto [id, members] : {std::pair{std::uint16_t{7}, std::vector<std::uint16_t>{kRedShip}},
                                   std::pair{std::uint16_t{8}, std::vector<std::uint16_t>{kBlueShip, kRedShip, kBlueShip}},
                                   std::pair{std::uint16_t{9}, std::vector<std::uint16_t>{}}}) {
            world.Networks().Insert(std::make_unique<Network>(id));
            for (std::uint16_t m : members) world.Networks().Find(id)->AddMember(m);
        }
    });
    for (const auto& [network, expected] : {std::pair{std::uint16_t{7}, std::vector<std::string>{"P2"}},
                                            std::pair{std::uint16_t{8}, std::vector<std::string>{"P1", "P2"}},
                                            std::pair{std::uint16_t{9}, std::vector<std::string>{}},
                                            std::pair{std::uint16_t{99}, std::vector<std::string>{}}}) {
        SCOPED_TRACE(network);
        OnSessionThread([&] { queue->SendStaffAlert("Link", network, 0, 0, 0x004, 'S'); });
        std::vector<std::string> reached;
        for (const auto& a : SentOfType(13)) reached.push_back(a.destination);
        std::sort(reached.begin(), reached.end());
        EXPECT_EQ(reached, expected);
    }
    // A player whose alert mask holds the category brings the game down to compression 1; another's
    // alert leaves it, and a stopped game stays stopped.
    {
        ThreadSafe guard(queue->PlayersLock());
        queue->FindPlayer("P2")->alertCategories = 0x004;
    }
    struct Row {
        std::uint16_t side, category, before, after;
    };
    for (const Row& row : {Row{1, 0x004, 15, 15}, Row{2, 0x008, 15, 15}, Row{2, 0x004, 15, 1}, Row{2, 0x004, 0, 0}}) {
        SCOPED_TRACE(std::to_string(row.side) + " " + std::to_string(row.category) + " " + std::to_string(row.before));
        std::uint16_t after = 99;
        OnSessionThread([&] {
            Arena& world = *CurrentSession()->arena;
            world.SetTimeCompression(row.before);
            queue->SendStaffAlert("Bearing", 0, row.side, 0, row.category, 'S');
            after = world.GetTimeCompression();
        });
        EXPECT_EQ(after, row.after);
    }
    net.TakeSent();
    // The damage reports of shared game code go out the same way once the route is set.
    SetStaffAlertRoute(+[](const std::string& text, std::uint16_t networkId, std::uint16_t sideId, std::uint32_t value,
                           std::uint16_t category, std::uint8_t unitLetter) {
        if (MessageQueue* q = MessageQueue::Get()) q->SendStaffAlert(text, networkId, sideId, value, category, unitLetter);
    });
    OnSessionThread([&] { SendStaffAlertToClients("Hit", 2, 0, 16, 32); });
    SetStaffAlertRoute(nullptr);
    const auto reports = SentOfType(13);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].destination, "P2");
    EXPECT_TRUE(TakeSentStaffAlerts().empty());
    // A chunk request is answered to the asker and leaves the acknowledgement wait alone.
    OnSessionThread([&] { session->awaitingAcks = false; });
    From("P2", MsgSendSessionChunk(48, 0, "P2"), "Alpha");
    ASSERT_TRUE(Eventually([&] { return !net.SentTo("P2", 3).empty(); }));
    bool awaiting = true;
    OnSessionThread([&] { awaiting = session->awaitingAcks; });
    EXPECT_FALSE(awaiting);
    From("P2", MsgSendSessionChunk(49, 0, "P1"), "Alpha");  // naming another: refused
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 1; }));
    // Once P2 acknowledged the block its requests go unanswered (a stale one would get a newer block);
    // P1 still gets it. Nothing of this touches the wait.
    From("P2", MsgClientAck("P2", 1), "Alpha");
    net.TakeSent();
    From("P2", MsgSendSessionChunk(48, 0, "P2"), "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 2; }));
    From("P1", MsgSendSessionChunk(49, 0, "P1"), "Alpha");
    ASSERT_TRUE(Eventually([&] { return !net.SentTo("P1", 1).empty(); }));
    EXPECT_TRUE(net.SentTo("P2", 3).empty());
    // Out of the session, nothing is taken from it (not even an acknowledgement of its own).
    ASSERT_TRUE(queue->SetClientSession("P2", 0));
    From("P2", MsgSendSessionChunk(48, 0, "P2"), "Alpha");
    From("P2", MsgClientAck("P2", 7), "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 4; }));
    EXPECT_TRUE(net.SentTo("P2", 3).empty());
    std::uint32_t ack = 0;
    {
        ThreadSafe guard(queue->PlayersLock());
        ack = queue->FindPlayer("P2")->lastAck;
    }
    EXPECT_NE(ack, 7u);  // leaving cleared it; the refused one set nothing
}

TEST_F(HostedGameTest, ANewControllerAnnouncesTheServersOptions)
{
    net.TakeSent();
    queue->QueueLocalMessage(new MsgClientControllerMode(true));
    Pump();
    const auto status = SentOfType(4);
    ASSERT_EQ(status.size(), 1u);
    MsgClientStatusChange read;
    ByteReader r(status.front().body);
    read.Read(r);
    EXPECT_EQ(read.record.name, "Server");
    EXPECT_NE(read.record.status & ClientData::kController, 0u);
    EXPECT_EQ(read.record.programVersion, FormatVersion(1, 0, 10, 0));
}

TEST_F(HostedGameTest, SideAndNetworkOrdersReachOnlyTheSendersOwn)
{
    Begin();
    const auto points = [&] {
        std::vector<std::int32_t> out;  // id, latitude of each of Blue's points
        OnSessionThread([&] {
            ReferencePointList& list = CurrentSession()->arena->Sides().Find(1)->referencePoints;
            for (ReferencePoint* p = list.First(); p; p = ReferencePointList::Next(p)) {
                out.push_back(p->GetId());
                out.push_back(static_cast<std::int32_t>(p->location.latitude));
            }
        });
        return out;
    };
    MsgUnitOrder add(24);
    add.numbers = {1, 1000, 2000};
    From("P2", add, "Alpha");  // Red's player adding to Blue
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 1; }));
    EXPECT_TRUE(points().empty());
    From("P1", add, "Alpha");
    ASSERT_TRUE(Eventually([&] { return points() == std::vector<std::int32_t>{1, 1000}; }));
    MsgUnitOrder move(58);
    move.numbers = {1, 1, 3000, 4000};
    From("P2", move, "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 2; }));
    From("P1", move, "Alpha");
    ASSERT_TRUE(Eventually([&] { return points() == std::vector<std::int32_t>{1, 3000}; }));
    MsgUnitOrder remove(57);
    remove.numbers = {1, 1};
    From("P2", remove, "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 3; }));
    EXPECT_EQ(points().size(), 2u);
    From("P1", remove, "Alpha");
    ASSERT_TRUE(Eventually([&] { return points().empty(); }));
    // Points 1, 2 and 4 left after 3 went: the next one added takes id 3.
    for (std::int32_t latitude : {100, 200, 300, 400}) {
        add.numbers = {1, latitude, 0};
        From("P1", add, "Alpha");
    }
    ASSERT_TRUE(Eventually([&] { return points().size() == 8; }));
    remove.numbers = {1, 3};
    From("P1", remove, "Alpha");
    ASSERT_TRUE(Eventually([&] { return points().size() == 6; }));
    add.numbers = {1, 500, 0};
    From("P1", add, "Alpha");
    EXPECT_TRUE(Eventually([&] { return points() == std::vector<std::int32_t>{1, 100, 2, 200, 3, 500, 4, 400}; }));
    // A network none of the player's units is on is not its to order.
    MsgUnitOrder drop(19);
    drop.numbers = {9, kRedShip};
    From("P1", drop, "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 4; }));
}

// A rename from a player's dialog is an order like the others: another side's group or point, a unit
// that is no group, a watcher, a connection that registered no player and a name the field cannot hold
// change nothing. A rename given reaches the session's clients with the next update (one update for
// the whole session: the renaming player's own copy takes the name from it, as the watcher's does).
TEST_F(HostedGameTest, RenamesAreRefusedAsOrdersAreAndTheNextUpdateCarriesThemToTheSessionsClients)
{
    static constexpr std::uint16_t kBlueGroup = 20, kRedGroup = 21;
    RegisterUnitClass('S', [] { return std::make_unique<testunit::TestUnit>('S'); });
    struct ShipsAgain {
        ~ShipsAgain() { RegisterVesselClasses(); }
    } shipsAgain;
    std::uint16_t point = 0;
    OnSessionThread([&] {
        Arena& world = *CurrentSession()->arena;
        for (auto [id, side, ship, name] : {std::tuple{kBlueGroup, 1, kBlueShip, "Task Force"}, std::tuple{kRedGroup, 2, kRedShip, "Surface Group"}}) {
            auto group = std::make_unique<Group>();
            group->SetId(id);
            group->SetGroupId(id);
            group->sideId = static_cast<std::uint16_t>(side);
            group->name = name;
            static_cast<Group*>(world.Units().Insert(std::move(group)))->AddMember(ship, nullptr);
        }
        ReferencePoint* p = world.Sides().Find(1)->AddReferencePoint(LatLonPoint(1000, 2000));
        p->SetName("Pedro Bank");
        point = p->GetId();
    });
    // P3 watches the game: a member of the session without a side.
    queue->OnJoined("P3");
    Pump();
    ASSERT_TRUE(queue->SetClientSession("P3", 1));
    PaceAsTheServer();
    net.TakeSent();
    Begin();
    ASSERT_TRUE(Eventually([&] { return net.Count("Alpha", 3) == 1; }));
    const std::string startBlock = [&] {
        ChunkMessage start(3);
        const std::string body = net.SentTo("Alpha", 3).front().body;
        ByteReader r(body);
        start.Read(r);
        return start.chunk;
    }();
    const auto names = [&] {
        std::vector<std::string> out;
        OnSessionThread([&] {
            for (std::uint16_t id : {kBlueGroup, kRedGroup}) out.push_back(FindUnit(id)->name);
            out.push_back(CurrentSession()->arena->Sides().Find(1)->referencePoints.Find(point)->Name());
        });
        return out;
    };
    const std::vector<std::string> before{"Task Force", "Surface Group", "Pedro Bank"};
    ASSERT_EQ(names(), before);

    struct Row {
        const char* who;
        RenameKind kind;
        std::uint16_t side, id;
        std::string name;
        const char* why;
    } refused[] = {
        {"P2", RenameKind::Group, 1, kBlueGroup, "Captured", "Red's player names Blue's side"},
        {"P2", RenameKind::Group, 2, kBlueGroup, "Captured", "Blue's group under Red's side"},
        {"P1", RenameKind::Group, 1, kRedGroup, "Captured", "Red's group under Blue's side"},
        {"P2", RenameKind::ReferencePoint, 1, point, "Captured", "Blue's point"},
        {"P1", RenameKind::Group, 1, kBlueShip, "Captured", "a ship is no group"},
        {"P1", RenameKind::Group, 1, kBlueGroup, std::string(32, 'N'), "one character past the field"},
        {"P1", RenameKind::ReferencePoint, 1, point, "Cay|Sal", "a name the files cut"},
        {"P3", RenameKind::Group, 1, kBlueGroup, "Captured", "a watcher plays no side"},
        {"Ghost", RenameKind::Group, 1, kBlueGroup, "Captured", "a connection that registered no player"},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.why);
        const std::uint32_t count = queue->Counts().refused.load();
        From(row.who, MsgRename(row.kind, row.side, row.id, row.name), "Alpha");
        ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == count + 1; }));
    }
    EXPECT_EQ(names(), before);

    // Blue's player renames the group (a full field) and the point.
    const std::string full(31, 'H');
    From("P1", MsgRename(RenameKind::Group, 1, kBlueGroup, full), "Alpha");
    From("P1", MsgRename(RenameKind::ReferencePoint, 1, point, "Station Alfa"), "Alpha");
    const std::vector<std::string> after{full, "Surface Group", "Station Alfa"};
    ASSERT_TRUE(Eventually([&] { return names() == after; }));

    // The next update goes to the session, the watcher among its members, and carries both names.
    ASSERT_TRUE(net.IsMember("Alpha", "P3"));
    // The update the session sends once its three members acknowledged `acked` (empty: none came).
    const auto updateAfter = [&](std::uint32_t acked) {
        net.TakeSent();
        for (const char* p : {"P1", "P2", "P3"}) From(p, MsgClientAck(p, acked), "Alpha");
        if (!Eventually([&] { return net.Count("Alpha", 1) >= 1; })) return std::string();
        ChunkMessage update(1);
        const std::string body = net.SentTo("Alpha", 1).front().body;
        ByteReader r(body);
        update.Read(r);
        return update.chunk;
    };
    const std::string update = updateAfter(1);
    ASSERT_FALSE(update.empty());
    auto client = std::make_unique<Session>();
    {
        PlayersGameScope scope(*client);
        ByteReader r(startBlock);
        r.u32();
        r.u16();
        r.u32();
        std::string error;
        ASSERT_TRUE(ReadGameFile(*client, r, tiles.Dir(), error)) << error;
        ByteReader block(update);
        EXPECT_EQ(block.u32(), 2u);
        ASSERT_TRUE(client->arena->ReadCycleUpdate(block)) << block.Error();
        ASSERT_GT(block.Left(), 0u) << "the renames follow the world's records";
        ASSERT_TRUE(ReadRenames(*client->arena, block)) << block.Error();
        EXPECT_EQ(block.Left(), 0u);
        EXPECT_EQ(FindUnit(kBlueGroup)->name, full);
        EXPECT_EQ(FindUnit(kRedGroup)->name, "Surface Group");
        const ReferencePoint* p = client->arena->Sides().Find(1)->referencePoints.Find(point);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Name(), "Station Alfa");
        EXPECT_EQ(std::string(p->Label()), "Stati");
    }
    // Given once: the update after carries the world's records alone.
    const std::string next = updateAfter(2);
    ASSERT_FALSE(next.empty());
    {
        PlayersGameScope scope(*client);
        ByteReader block(next);
        EXPECT_EQ(block.u32(), 3u);
        ASSERT_TRUE(client->arena->ReadCycleUpdate(block)) << block.Error();
        EXPECT_EQ(block.Left(), 0u);
    }
    PlayersGameScope scope(*client);
    client.reset();
}

namespace {
/// An event-list block of speed orders for the units, due late enough to stay queued.
std::string SpeedOrders(std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> orders)
{
    ListOf<GameEvent> list;
    for (auto [unit, speed] : orders) {
        auto* e = new SetSpeedEvent(unit, speed);
        e->SetTime(1'000'000);
        list.Append(e);
    }
    ByteWriter w;
    WriteEventList(list, w);
    return w.Data();
}
}  // namespace

TEST_F(HostedGameTest, EventAndPathOrdersActOnlyForTheSendersUnits)
{
    Begin();
    const auto refused = [&] { return queue->Counts().refused.load(); };
    const auto speeds = [&](std::uint16_t unit) {
        std::vector<std::uint32_t> out;
        OnSessionThread([&] {
            for (GameEvent* e = FindNextUnitEvent(Code(EventType::SetSpeed), nullptr, unit); e;
                 e = FindNextUnitEvent(Code(EventType::SetSpeed), e, unit))
                out.push_back(static_cast<SetSpeedEvent*>(e)->Speed());
        });
        return out;
    };
    // Two events: only the first is scheduled.
    MsgUnitOrder events(5);
    events.blocks = {SpeedOrders({{kBlueShip, 12}, {kBlueShip, 20}})};
    From("P1", events, "Alpha");
    ASSERT_TRUE(Eventually([&] { return speeds(kBlueShip) == std::vector<std::uint32_t>{12}; }));
    // An event for another side's unit, or hidden behind the own unit of a path-point order, is refused.
    MsgUnitOrder foreign(5);
    foreign.blocks = {SpeedOrders({{kRedShip, 30}})};
    From("P1", foreign, "Alpha");
    ASSERT_TRUE(Eventually([&] { return refused() == 1; }));
    MsgUnitOrder atPoint(6);
    atPoint.numbers = {kBlueShip, 0, 0};
    atPoint.blocks = {SpeedOrders({{kRedShip, 30}})};
    From("P1", atPoint, "Alpha");
    ASSERT_TRUE(Eventually([&] { return refused() == 2; }));
    // A point that is not on the path: the event is scheduled at once.
    atPoint.blocks = {SpeedOrders({{kBlueShip, 25}})};
    From("P1", atPoint, "Alpha");
    ASSERT_TRUE(Eventually([&] { return speeds(kBlueShip).size() == 2; }));
    EXPECT_TRUE(speeds(kRedShip).empty());
    // A list that does not read is a bad body; nothing is scheduled.
    MsgUnitOrder cut(5);
    cut.blocks = {events.blocks[0].substr(0, 9)};
    From("P1", cut, "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().badBody.load() == 1; }));
    EXPECT_EQ(speeds(kBlueShip).size(), 2u);

    // An empty path clears the unit's path and still moves it to the plotted mission.
    const auto missionOf = [&](std::uint16_t side, std::uint16_t unit) {
        std::uint16_t m = 0;
        OnSessionThread([&] { m = CurrentSession()->arena->Sides().Find(side)->operations.MissionOf(unit); });
        return m;
    };
    MsgUnitOrder path(8);
    path.numbers = {kRedShip};
    path.blocks = {std::string("\0\0", 2)};
    From("P1", path, "Alpha");
    ASSERT_TRUE(Eventually([&] { return refused() == 3; }));
    EXPECT_EQ(missionOf(2, kRedShip), OperationsManager::kNoMission);
    path.blocks = {std::string("\3\0", 2)};  // three points promised, none there
    From("P2", path, "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().badBody.load() == 2; }));
    EXPECT_EQ(missionOf(2, kRedShip), OperationsManager::kNoMission);
    path.blocks = {std::string("\0\0", 2)};
    From("P2", path, "Alpha");
    ASSERT_TRUE(Eventually([&] { return missionOf(2, kRedShip) == OperationsManager::kPlotted; }));

    // Forced out of its mission: the whole list with unit 0; a list naming another side's unit is refused.
    MsgUnitOrder unassign(37);
    unassign.numbers = {2, 0};
    unassign.blocks = {std::string("\6\0\5\0", 4)};
    From("P2", unassign, "Alpha");
    ASSERT_TRUE(Eventually([&] { return refused() == 4; }));
    EXPECT_EQ(missionOf(2, kRedShip), OperationsManager::kPlotted);
    unassign.blocks = {std::string("\6\0", 2)};
    From("P2", unassign, "Alpha");
    ASSERT_TRUE(Eventually([&] { return missionOf(2, kRedShip) == OperationsManager::kNoMission; }));
    std::uint32_t flags = 0;
    OnSessionThread([&] { flags = FindUnit(kRedShip)->Flags(); });
    EXPECT_NE(flags & 0x80000000u, 0u);

    // The avoided-zone mask, for its own unit only.
    MsgUnitOrder threats(38);
    threats.numbers = {kBlueShip, 0x12};
    From("P2", threats, "Alpha");
    ASSERT_TRUE(Eventually([&] { return refused() == 5; }));
    From("P1", threats, "Alpha");
    std::uint32_t mask = 0;
    EXPECT_TRUE(Eventually([&] {
        OnSessionThread([&] { mask = FindUnit(kBlueShip)->navigationFlags; });
        return mask == 0x12;
    }));
}

namespace {
/// An event-list block of the events given (the list owns them while it is written).
std::string EventBlock(std::initializer_list<GameEvent*> events)
{
    ListOf<GameEvent> list;
    for (GameEvent* e : events) {
        e->SetTime(1'000'000);
        list.Append(e);
    }
    ByteWriter w;
    WriteEventList(list, w);
    return w.Data();
}
/// Open sea on the test map, where the ship of the path tests starts.
constexpr std::int32_t kDegree = 4096 * 60;
const LatLonPoint kAtSea(7 * kDegree, 1 * kDegree);
/// A point-list block of two points north of kAtSea, the first carrying the event.
std::string PathBlock(GameEvent* atFirst)
{
    ListOfFileMgr<PathPoint> points;
    for (std::int32_t i = 1; i <= 2; ++i) {
        auto* p = new PathPoint();
        p->SetLocation(LatLonPoint(kAtSea.latitude + kDegree * i, kAtSea.longitude));
        if (i == 1 && atFirst != nullptr) {
            atFirst->SetTime(1'000'000);
            p->AddEvent(atFirst);
        }
        points.Append(p);
    }
    ByteWriter w;
    points.Write(w);
    return w.Data();
}
}  // namespace

// An attack launch acts for the attackers of its records: one firing from the sender's own ship is
// scheduled; one firing from another side's unit, one mixing such a unit in and one naming no attacker
// are refused whole.
TEST_F(HostedGameTest, AttackLaunchesFireOnlyFromTheSendersUnits)
{
    Begin();
    const auto launches = [&] {
        std::size_t n = 0;
        OnSessionThread([&] {
            GameEventManager& events = CurrentSession()->arena->Events();
            for (GameEvent* e = events.FindNext(nullptr, Code(EventType::LaunchAttack)); e; e = events.FindNext(e, Code(EventType::LaunchAttack)))
                ++n;
        });
        return n;
    };
    const auto launch = [](std::vector<std::uint16_t> attackers, std::uint16_t target) {
        auto* e = new LaunchAttackEvent();
        for (const std::uint16_t attacker : attackers) {
            AttackRec a;
            a.attackerId = attacker;
            a.targetId = target;
            a.mountId = a.weaponEntryId = a.weaponId = 1;
            a.quantity = 2;
            e->records.push_back(a);
        }
        return EventBlock({e});
    };
    const auto order = [&](const std::string& who, std::vector<std::uint16_t> attackers, std::uint16_t target) {
        MsgUnitOrder m(5);
        m.blocks = {launch(std::move(attackers), target)};
        From(who, m, "Alpha");
    };
    order("P1", {kBlueShip}, kRedShip);
    ASSERT_TRUE(Eventually([&] { return launches() == 1; }));
    std::uint32_t refused = 0;
    for (const std::vector<std::uint16_t>& attackers : {std::vector<std::uint16_t>{kRedShip}, {kBlueShip, kRedShip}, {}}) {
        order("P1", attackers, kRedShip);
        ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == refused + 1; })) << attackers.size() << " attackers";
        ++refused;
    }
    EXPECT_EQ(launches(), 1u);
    order("P2", {kRedShip}, kBlueShip);
    EXPECT_TRUE(Eventually([&] { return launches() == 2; }));
    EXPECT_EQ(queue->Counts().refused.load(), refused);
}

TEST_F(HostedGameTest, OrdersCarryingTheWorldsOwnEventsAreRefusedWhole)
{
    OnSessionThread([] { FindUnit(kBlueShip)->SetLocation(kAtSea); });
    ServerSession* beta = OpenBeta();
    ASSERT_NE(beta, nullptr);
    Begin();
    From("P3", MsgBeginScenario(3), "Beta");
    ASSERT_TRUE(Eventually([&] { return beta->state.load() == 4; }));
    struct World {
        std::uint32_t events;
        std::uint16_t side, compression;
        std::uint32_t pathPoints;
        std::size_t zones, referencePoints, missions;
        std::uint16_t mission;
        bool rules;
        bool operator==(const World&) const = default;
    };
    const auto world = [&](ServerSession* of) {
        World w{};
        ServerSession* alpha = session;
        session = of;
        OnSessionThread([&] {
            Arena& a = *CurrentSession()->arena;
            const Unit* ship = FindUnit(kBlueShip);
            Side& blue = *a.Sides().Find(1);
            w = {a.Events().Count() + a.Events().IntakeCount(), ship->sideId.Get(), a.GetTimeCompression(), ship->path.Count(),
                 blue.threats.Zones().Count(), blue.referencePoints.Count(), blue.operations.MissionIds().size(),
                 blue.operations.MissionOf(kBlueShip), static_cast<bool>(blue.operations.RulesOfEngagement())};
            if (const Side* red = a.Sides().Find(2)) w.zones += red->threats.Zones().Count();
        });
        session = alpha;
        return w;
    };
    const World before = world(session), betaBefore = world(beta);
    ByteWriter neutral;
    {
        neutral.u16(0);
        ListOfFileMgr<PathPoint> outline;
        for (const LatLonPoint& at : {LatLonPoint(0, 0), LatLonPoint(4096 * 60, 0), LatLonPoint(4096 * 60, 4096 * 60), LatLonPoint(0, 0)}) {
            auto* p = new PathPoint();
            p->location = at;
            outline.Append(p);
        }
        outline.Write(neutral);
        neutral.u32(0x80000012u);
        neutral.u16(0);
    }
    std::string blueZone = neutral.Data();
    blueZone.replace(blueZone.size() - 6, 6, std::string("\x12\0\0\0\1\0", 6));  // an ordinary zone, for side 1
    std::string rulesWithParent;
    {
        auto parent = AdoptSmart<PropertySet>(new PropertySet);
        parent->SetName("Zealous");
        ASSERT_TRUE(RegisterPropertySet(parent));
        auto set = AdoptSmart<PropertySet>(new PropertySet);
        set->SetParent(parent);
        set->SetInteger(RulesOfEngagementDialog::kTightProperty, 1);
        ByteWriter w;
        w.u16(1);
        set->WriteBinary(w);
        rulesWithParent = w.Data();
    }
    std::string unknownMission;
    {
        std::vector<std::unique_ptr<MissionEdit>> list;
        list.push_back(std::make_unique<MissionEdit>());
        list.back()->missionId = 99;
        ByteWriter w;
        WriteMissionEdits(w, list);
        unknownMission = w.Data();
    }
    const std::string path = PathBlock(nullptr);
    enum Outcome { kRefused, kBadBody, kDropped };  // dropped: a compression event is left out as its list is read
    struct Row {
        const char* what;
        const char* from;
        int type;
        std::vector<std::int64_t> numbers;
        std::string block;
        Outcome outcome = kRefused;
    };
    // A path event for Blue's ship whose point deletes Red's.
    auto* deleting = new PathPoint();
    deleting->SetLocation(LatLonPoint(4096 * 60, 0));
    deleting->AddEvent(new DeleteUnitEvent(kRedShip, 0));
    const Row rows[] = {
        {"Red's player: Blue's ship's path", "P2", 8, {kBlueShip}, path},
        {"Red's player: Blue's ship's speed", "P2", 5, {}, EventBlock({new SetSpeedEvent(kBlueShip, 9)})},
        {"Red's player: a reference point of Blue's", "P2", 24, {1, 1000, 2000}, ""},
        {"Red's player: Blue's zone", "P2", 39, {}, blueZone},
        {"Red's player: Blue's rules", "P2", 63, {}, std::string("\1\0", 2) + rulesWithParent.substr(2)},
        {"a compression event (3)", "P1", 5, {}, EventBlock({new SetTimeCompressionEvent(0)}), kDropped},
        {"its own ship to Red (106)", "P1", 5, {}, EventBlock({new UnitSetSideEvent(kBlueShip, 2, 0)})},
        {"a deletion at a path point", "P1", 6, {kBlueShip, 0, 0}, EventBlock({new DeleteUnitEvent(kBlueShip, 0)})},
        {"a deletion inside a path point", "P1", 8, {kBlueShip}, PathBlock(new DeleteUnitEvent(kBlueShip, 0))},
        {"a path event whose point deletes Red's ship", "P1", 5, {}, EventBlock({new ProcessUnitPathEvent(kBlueShip, deleting)})},
        {"a neutral zone (bit 31)", "P1", 39, {}, neutral.Data()},
        {"rules with a parent", "P1", 63, {}, rulesWithParent},
        {"a mission Blue lacks", "P1", 20, {1}, unknownMission},
        {"a reload of -32768", "P1", 23, {-32768, 1, 1, kBlueShip, 2, 2, kBlueShip, 0, 1}, ""},
        {"a station kind 13", "P1", 35, {}, std::string("\5\0\x14\0\x0D", 5), kBadBody},
        {"a path block cut short", "P1", 8, {kBlueShip}, path.substr(0, path.size() - 5), kBadBody},
        {"a point count past the bytes", "P1", 8, {kBlueShip}, std::string("\3\0", 2), kBadBody},
    };
    const auto send = [&](const char* who, int type, std::vector<std::int64_t> numbers, std::string block) {
        MsgUnitOrder m(type);
        m.numbers = std::move(numbers);
        if (!block.empty()) m.blocks = {std::move(block)};
        From(who, m, "Alpha");
    };
    std::uint64_t refused = queue->Counts().refused.load(), badBody = queue->Counts().badBody.load();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        send(row.from, row.type, row.numbers, row.block);
        if (row.outcome == kRefused) {
            ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == refused + 1; }));
            ++refused;
        } else if (row.outcome == kBadBody) {
            ASSERT_TRUE(Eventually([&] { return queue->Counts().badBody.load() == badBody + 1; }));
            ++badBody;
        }
        EXPECT_EQ(world(session), before);
    }
    EXPECT_EQ(queue->Counts().refused.load(), refused);
    EXPECT_EQ(queue->Counts().badBody.load(), badBody);
    // The sender is still served, and the other session's world is as it was.
    net.TakeSent();
    From("P1", MsgSendSessionChunk(48, 0, "P1"), "Alpha");
    EXPECT_TRUE(Eventually([&] { return !net.SentTo("P1", 3).empty(); }));
    EXPECT_EQ(world(beta), betaBefore);
    // An event nested in a path point takes the ordered unit: one naming Red's ship is Blue's order.
    // The test unit has no sea of its own, so the path goes to the planner (the officer plans paths),
    // whose proposal is read back.
    const std::uint16_t assistance = XOAssistance();
    SetXOAssistance(1);
    send("P1", 8, {kBlueShip}, PathBlock(new SetSpeedEvent(kRedShip, 9)));
    std::vector<std::uint16_t> addressed;
    EXPECT_TRUE(Eventually([&] {
        addressed.clear();
        OnSessionThread([&] {
            for (GameEvent* e = FindNextUnitEvent(Code(EventType::ProcessUnitPath), nullptr, kBlueShip); e;
                 e = FindNextUnitEvent(Code(EventType::ProcessUnitPath), e, kBlueShip))
                for (PathPoint* p = static_cast<ProcessUnitPathEvent*>(e)->Proposed().First(); p; p = p->Next())
                    for (GameEvent* n = p->events.First(); n; n = n->Next()) addressed.push_back(n->GetUnitId());
        });
        return !addressed.empty();
    }));
    SetXOAssistance(assistance);
    EXPECT_EQ(addressed, std::vector<std::uint16_t>{kBlueShip});
    EXPECT_EQ(queue->Counts().refused.load(), refused);
}

TEST_F(HostedGameTest, RulesOfEngagementReachOnlyTheSendersSide)
{
    ServerSession* beta = OpenBeta();
    ASSERT_NE(beta, nullptr);
    // The standing missions take the game's parameter sets, which the rules go into.
    InitMissionParameterDefaults();
    for (auto [of, sides] : {std::pair{session, 2}, std::pair{beta, 1}}) {
        ServerSession* alpha = session;
        session = of;
        OnSessionThread([&] {
            for (std::uint16_t side = 1; side <= sides; ++side)
                for (const std::uint16_t id : {OperationsManager::kNoMission, OperationsManager::kPlotted})
                    CurrentSession()->arena->Sides().Find(side)->operations.FindMission(id)->AttachDefaultParameters();
        });
        session = alpha;
    }
    Begin();
    From("P3", MsgBeginScenario(3), "Beta");
    ASSERT_TRUE(Eventually([&] { return beta->state.load() == 4; }));
    const auto body = [](std::function<void(PropertySet&)> fill, std::uint16_t side = 1) {
        auto set = AdoptSmart<PropertySet>(new PropertySet);
        fill(*set);
        ByteWriter w;
        w.u16(side);
        EXPECT_TRUE(set->WriteBinary(w));
        return w.Data();
    };
    const std::string tight = body([](PropertySet& set) { set.SetInteger(RulesOfEngagementDialog::kTightProperty, 7); });
    MsgUnitOrder rules(63);
    rules.blocks = {tight};
    // The side's rules and the rule its unassigned units act on, -1 for none.
    const auto rulesOf = [&](std::uint16_t side, ServerSession* of = nullptr, const std::string& name = RulesOfEngagementDialog::kTightProperty) {
        std::pair<std::int32_t, std::int32_t> value{-1, -1};
        ServerSession* alpha = session;
        if (of != nullptr) session = of;
        OnSessionThread([&] {
            OperationsManager& ops = CurrentSession()->arena->Sides().Find(side)->operations;
            if (const auto& r = ops.RulesOfEngagement()) r->GetInteger(name, value.first);
            if (const auto& p = ops.FindMission(OperationsManager::kNoMission)->parameters) p->GetInteger(name, value.second);
        });
        session = alpha;
        return value;
    };
    const auto ruleOf = [&](std::uint16_t side, const std::string& name = RulesOfEngagementDialog::kTightProperty) {
        return rulesOf(side, nullptr, name).first;
    };
    From("P2", rules, "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 1; }));
    EXPECT_EQ(ruleOf(1), -1);
    // Each player sets his own side's rules; one's change leaves the other sides', here and in the
    // other game, as they were (they were once one set for the whole server).
    const std::int32_t standard = rulesOf(1).second;
    ASSERT_NE(standard, -1);
    struct Given {
        const char* who;
        const char* game;
        std::uint16_t side;
        std::int32_t tight;
    };
    const Given given[] = {{"P2", "Alpha", 2, 5}, {"P1", "Alpha", 1, 7}, {"P3", "Beta", 1, 3}};
    std::map<std::pair<ServerSession*, std::uint16_t>, std::int32_t> expected;
    for (const Given& g : given) {
        rules.blocks = {body([&](PropertySet& set) { set.SetInteger(RulesOfEngagementDialog::kTightProperty, g.tight); }, g.side)};
        From(g.who, rules, g.game);
        ServerSession* at = std::string(g.game) == "Beta" ? beta : session;
        ASSERT_TRUE(Eventually([&] { return rulesOf(g.side, at).first == g.tight; })) << g.who;
        expected[{at, g.side}] = g.tight;
        for (auto [of, side] : {std::pair{session, std::uint16_t{1}}, std::pair{session, std::uint16_t{2}}, std::pair{beta, std::uint16_t{1}}}) {
            const auto it = expected.find({of, side});
            const std::int32_t want = it == expected.end() ? -1 : it->second;
            const auto [own, acted] = rulesOf(side, of);
            EXPECT_EQ(own, want) << "after " << g.who << ": side " << side << (of == beta ? " of Beta" : " of Alpha");
            EXPECT_EQ(acted, want == -1 ? standard : want) << "after " << g.who << ": side " << side << (of == beta ? " of Beta" : " of Alpha");
        }
    }
    rules.blocks = {tight};
    // A set cut short is a bad body.
    rules.blocks = {tight.substr(0, tight.size() - 3)};
    From("P1", rules, "Alpha");
    EXPECT_TRUE(Eventually([&] { return queue->Counts().badBody.load() == 1; }));
    // Only the dialog's two switches: a set inheriting from another, or holding anything else, is refused.
    auto parent = AdoptSmart<PropertySet>(new PropertySet);
    parent->SetName("Zealous");
    parent->SetInteger(RulesOfEngagementDialog::kFreeProperty, 1);
    const std::uint64_t refusedBefore = queue->Counts().refused.load();
    for (const std::string& bad :
         {body([&](PropertySet& set) {
              set.SetParent(parent);
              set.SetInteger(RulesOfEngagementDialog::kTightProperty, 1);
          }),
          body([](PropertySet& set) {
              set.SetInteger(RulesOfEngagementDialog::kTightProperty, 1);
              set.SetInteger("SensorRange", 1);
          }),
          body([](PropertySet& set) { set.SetString(RulesOfEngagementDialog::kFreeProperty, "1"); })}) {
        rules.blocks = {bad};
        From("P1", rules, "Alpha");
    }
    EXPECT_TRUE(Eventually([&] { return queue->Counts().refused.load() == refusedBefore + 3; }));
    // A name the server never heard of is refused before the set is read, so it is not registered.
    ByteWriter unheard;
    unheard.u16(1);
    for (const char* text : {"", "", ""}) unheard.str16(text);
    unheard.u32(1);
    unheard.str16("Unheard-of rule");
    unheard.u8(static_cast<std::uint8_t>(PropertyType::Integer));
    unheard.u32(1);
    rules.blocks = {unheard.Data()};
    From("P1", rules, "Alpha");
    EXPECT_TRUE(Eventually([&] { return queue->Counts().refused.load() == refusedBefore + 4; }));
    EXPECT_EQ(StringRegistry::FindId("Unheard-of rule"), 0u);
    EXPECT_EQ(ruleOf(1), 7);
    EXPECT_NE(ruleOf(1, RulesOfEngagementDialog::kFreeProperty), 1) << "the parent's weapons-free never reached the side";
    EXPECT_EQ(ruleOf(2), 5);
    EXPECT_EQ(rulesOf(1, beta).first, 3);
}

TEST_F(HostedGameTest, AHostedGameIsNamedAfterItsSession)
{
    TempFolder saves{"hostedname"};
    std::string error;
    RegisterVesselClasses();
    InstallAircraftAndWeaponModels();
    FindSessionsBy(nullptr);  // the sample is written as the single game writes it
    const std::string path = sample::WriteSampleScenario(saves.Dir(), sample::DefaultMapDataFolder(), error);
    FindSessionsBy(ServerSession::CurrentGame);
    ASSERT_FALSE(path.empty()) << error;
    bool loaded = false;
    std::string name, autosave, sonarLog;
    // With the sonar log on, the session's game keeps a log of its own, named after it too.
    SessionSettings settings;
    settings.sonarLogMode = 1;
    SetSessionSettings(settings);
    OnSessionThread([&] {
        loaded = session->LoadGame(path, error);
        if (loaded) {
            name = session->Game()->name.Get();
            autosave = session->Game()->autosavePath;
            sonarLog = session->Game()->sonarLogPath;
        }
    });
    SetSessionSettings(SessionSettings{});
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(name, "Alpha");
    EXPECT_NE(autosave.find("Alpha."), std::string::npos) << autosave;
    EXPECT_NE(sonarLog.find("Alpha."), std::string::npos) << sonarLog;
    EXPECT_NE(sonarLog.find("-SonarLog.txt"), std::string::npos) << sonarLog;
}

TEST_F(HostedGameTest, ThreatZonesAreDrawnForTheSendersSide)
{
    Begin();
    const auto zoneBody = [](std::uint16_t zone, int corners, std::uint32_t mask, std::uint16_t side) {
        ListOfFileMgr<PathPoint> points;
        const LatLonPoint outline[] = {{0, 0}, {4096 * 60, 0}, {4096 * 60, 4096 * 60}, {0, 0}};
        for (int i = 0; i < corners; ++i) {
            auto* p = new PathPoint();
            p->location = outline[i];
            points.Append(p);
        }
        ByteWriter w;
        w.u16(zone);
        points.Write(w);
        w.u32(mask);
        w.u16(side);
        return w.Data();
    };
    const auto zones = [&](std::uint16_t side) {
        std::vector<std::uint32_t> out;  // mask of each zone
        OnSessionThread([&] {
            for (std::uint16_t id = 1; id <= 4; ++id)
                if (std::uint32_t m = GetThreatPolyTypeMask(side, id)) out.push_back(m);
        });
        return out;
    };
    MsgUnitOrder zone(39);
    zone.blocks = {zoneBody(0, 4, 0x12, 1)};
    From("P2", zone, "Alpha");  // Blue's zones are not Red's player's
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 1; }));
    zone.blocks = {zoneBody(0, 4, 0x12, 0)};  // side 0: the sender's own
    From("P2", zone, "Alpha");
    ASSERT_TRUE(Eventually([&] { return zones(2) == std::vector<std::uint32_t>{0x12}; }));
    EXPECT_TRUE(zones(1).empty());
    // A new zone without a type or an outline is refused, not reported on the server's screen.
    zone.blocks = {zoneBody(0, 4, 0, 0)};
    From("P2", zone, "Alpha");
    zone.blocks = {zoneBody(0, 0, 0x12, 0)};
    From("P2", zone, "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 3; }));
    // A body cut inside its point list is a bad body.
    const std::string whole = zoneBody(0, 4, 0x12, 0);
    zone.blocks = {whole.substr(0, whole.size() - 12)};
    From("P2", zone, "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().badBody.load() == 1; }));
    EXPECT_EQ(zones(2).size(), 1u);
}

TEST_F(HostedGameTest, MissionGroupAndContactOrdersReachOnlyTheSendersOwn)
{
    static constexpr std::uint16_t kGroup = 20, kNet = 9;
    OnSessionThread([] {
        Arena& world = *CurrentSession()->arena;
        auto group = std::make_unique<Group>();
        group->SetId(kGroup);
        group->SetGroupId(kGroup);
        group->sideId = 1;
        static_cast<Group*>(world.Units().Insert(std::move(group)))->AddMember(kBlueShip, nullptr);
        world.Networks().Insert(std::make_unique<Network>(kNet));
        Network* net = world.Networks().Find(kNet);
        FindUnit(kBlueShip)->networkId = kNet;
        net->AddMember(kBlueShip);
        net->AddContact(std::make_unique<Contact>(*FindUnit(kRedShip), 0));
    });
    Begin();
    const auto refused = [&] { return queue->Counts().refused.load(); };

    // A zoned mission: only on the sender's side; a body cut short is a bad body.
    MissionSettings settings;
    settings.pursuitRadius = 40;
    ByteWriter w;
    w.u16(1);
    WriteString("Picket", w);
    w.u16(3);
    WriteMissionSettingsMessage(w, settings);
    w.u16(0);
    w.u16(2);  // a patrol needs two reference points
    w.u16(1);
    w.u16(2);
    w.u8(0);
    MsgUnitOrder create(18);
    create.blocks = {w.Data()};
    const auto blueMissions = [&] {
        std::vector<std::string> names;
        OnSessionThread([&] {
            OperationsManager& ops = CurrentSession()->arena->Sides().Find(1)->operations;
            for (std::uint16_t id : ops.MissionIds())
                if (const std::string* n = ops.MissionName(id)) names.push_back(*n);
        });
        return names;
    };
    const std::size_t before = blueMissions().size();
    From("P2", create, "Alpha");
    ASSERT_TRUE(Eventually([&] { return refused() == 1; }));
    create.blocks = {w.Data().substr(0, 20)};
    From("P1", create, "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().badBody.load() == 1; }));
    EXPECT_EQ(blueMissions().size(), before);
    create.blocks = {w.Data()};
    From("P1", create, "Alpha");
    ASSERT_TRUE(Eventually([&] { return blueMissions().size() == before + 1; }));
    EXPECT_EQ(blueMissions().back(), "Picket");

    // The ship's patrol station: axis, sector (the smaller range inside), kind.
    const auto station = [&] {
        std::vector<std::int32_t> out;
        OnSessionThread([&] {
            Group* g = static_cast<Group*>(FindUnit(kGroup));
            if (const StationRecord* st = g->FindMemberStation(kBlueShip))
                out = {st->axisIndex.Get(), st->innerRange.Get(), st->outerRange.Get(), st->kind.Get()};
        });
        return out;
    };
    ASSERT_FALSE(station().empty());
    MsgUnitOrder patrol(17);
    patrol.numbers = {kBlueShip, 1, 9000, 0, 4000, 0, 1};
    From("P2", patrol, "Alpha");
    ASSERT_TRUE(Eventually([&] { return refused() == 2; }));
    EXPECT_NE(station(), (std::vector<std::int32_t>{1, 4000, 9000, 1}));
    From("P1", patrol, "Alpha");
    EXPECT_TRUE(Eventually([&] { return station() == std::vector<std::int32_t>{1, 4000, 9000, 1}; }));

    // A sensor order for the member's formation station: kept by the station; not for another's unit.
    const auto sensorOrder = [](std::uint16_t unit) {
        SensorStateEvent e;
        e.unitId = unit;
        e.requestedState = 1;
        e.SetTime(1'000'000);
        ByteWriter w;
        e.Write(w);
        auto m = std::make_unique<MsgUnitOrder>(11);
        m->numbers = {kBlueShip};
        m->blocks = {w.Data()};
        return m;
    };
    const auto stationOrders = [&] {
        std::uint32_t n = 0;
        OnSessionThread([&] {
            if (const StationRecord* st = static_cast<Group*>(FindUnit(kGroup))->FindMemberStation(kBlueShip)) n = st->events.Count();
        });
        return n;
    };
    From("P1", *sensorOrder(kRedShip), "Alpha");  // the event acts for Red's ship
    ASSERT_TRUE(Eventually([&] { return refused() == 3; }));
    EXPECT_EQ(stationOrders(), 0u);
    From("P1", *sensorOrder(kBlueShip), "Alpha");
    EXPECT_TRUE(Eventually([&] { return stationOrders() == 1; }));

    // Detaching from Blue's group.
    MsgUnitOrder detach(16);
    detach.numbers = {kGroup, kBlueShip};
    From("P2", detach, "Alpha");
    ASSERT_TRUE(Eventually([&] { return refused() == 4; }));
    std::uint16_t groupOfShip = 0;
    OnSessionThread([&] { groupOfShip = FindUnit(kBlueShip)->groupId; });
    EXPECT_EQ(groupOfShip, kGroup);
    From("P1", detach, "Alpha");
    EXPECT_TRUE(Eventually([&] {
        OnSessionThread([&] { groupOfShip = FindUnit(kBlueShip)->groupId; });
        return groupOfShip == 0;
    }));

    // Joining it again, with a station of its own kind; an unknown kind is a bad body.
    const auto join = [](std::uint8_t kind) {
        ByteWriter w;
        w.u16(kBlueShip);
        w.u16(kGroup);
        w.u8(kind);
        if (auto st = StationRecord::Create(kind)) {
            st->SetId(kBlueShip);
            st->outerRange = 7000;
            st->Write(w);
        }
        auto m = std::make_unique<MsgUnitOrder>(35);
        m->blocks = {w.Data()};
        return m;
    };
    From("P2", *join(1), "Alpha");
    ASSERT_TRUE(Eventually([&] { return refused() == 5; }));
    From("P1", *join(77), "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().badBody.load() == 2; }));
    From("P1", *join(4), "Alpha");
    EXPECT_TRUE(Eventually([&] { return station() == std::vector<std::int32_t>{0, 0, 7000, 4}; }));

    // Marking a contact of Blue's network hostile.
    MsgUnitOrder hostile(34);
    hostile.numbers = {kNet, kRedShip};
    From("P2", hostile, "Alpha");
    ASSERT_TRUE(Eventually([&] { return refused() == 6; }));
    std::uint8_t marked = 0;
    OnSessionThread([&] { marked = CurrentSession()->arena->Networks().Find(kNet)->FindContact(kRedShip)->markedHostile; });
    EXPECT_EQ(marked, 0u);
    From("P1", hostile, "Alpha");
    EXPECT_TRUE(Eventually([&] {
        OnSessionThread([&] { marked = CurrentSession()->arena->Networks().Find(kNet)->FindContact(kRedShip)->markedHostile; });
        return marked == 1;
    }));
}

TEST_F(HostedGameTest, ASonobuoyLegIsLaidOnlyForTheSendersUnit)
{
    OnSessionThread([] {
        Unit* ship = FindUnit(kBlueShip);
        ship->SetLocation(LatLonPoint(0, 0));
        for (std::int32_t i = 1; i <= 2; ++i) {
            auto* p = new PathPoint();
            p->SetLocation(LatLonPoint(4096 * 60 * i, 0));
            ship->path.Append(p);
        }
    });
    Begin();
    const auto units = [&] {
        std::size_t n = 0;
        OnSessionThread([&] {
            for (Unit* u = CurrentSession()->arena->Units().First(); u; u = IDListOf<Unit>::Next(u)) ++n;
        });
        return n;
    };
    const std::size_t before = units();
    MsgUnitOrder leg(62);
    leg.numbers = {kBlueShip, LatLonPoint::kInvalid, 0};
    From("P2", leg, "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 1; }));
    EXPECT_EQ(units(), before);
    leg.numbers = {kBlueShip, 4096 * 60 * 2, 0};  // the last point: no leg follows it
    From("P1", leg, "Alpha");
    leg.numbers = {kBlueShip, LatLonPoint::kInvalid, 0};  // from the ship's own position
    From("P1", leg, "Alpha");
    ASSERT_TRUE(Eventually([&] { return units() == before + 1; }));
    // The line starts where the ship is, not at its first path point.
    std::vector<std::int32_t> lineStart;
    OnSessionThread([&] {
        for (Unit* u = CurrentSession()->arena->Units().First(); u; u = IDListOf<Unit>::Next(u))
            if (u->GetId() != kBlueShip && u->GetId() != kRedShip)
                lineStart = {u->sideId.Get(), u->location.latitude.Get(), u->location.longitude.Get()};
    });
    EXPECT_EQ(lineStart, (std::vector<std::int32_t>{1, 0, 0}));
    // From a point of its path: the line is laid along the leg that starts there.
    leg.numbers = {kBlueShip, 4096 * 60, 0};
    From("P1", leg, "Alpha");
    ASSERT_TRUE(Eventually([&] { return units() == before + 2; }));
    std::vector<std::int32_t> starts;
    OnSessionThread([&] {
        for (Unit* u = CurrentSession()->arena->Units().First(); u; u = IDListOf<Unit>::Next(u))
            if (u->GetId() != kBlueShip && u->GetId() != kRedShip) starts.push_back(u->location.latitude.Get());
    });
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<std::int32_t>{0, 4096 * 60}));
}

TEST_F(HostedGameTest, ArmsAndAircraftOrdersActOnlyForTheSendersUnits)
{
    static constexpr std::uint16_t kBoat = 30, kNuke = 31, kFlattop = 32, kWing = 77, kFish = 40, kBlueJet = 50,
                                   kRedJet = 51;
    usesDatabase = true;
    std::uint16_t tubes = 0, tubeEntry = 0, room = 0, roomEntry = 0;
    OnSessionThread([&] {
        annexdata::FillFixtureAnnexes();
        annexdata::AddShipFixtureRecords();
        Arena& world = *CurrentSession()->arena;
        for (auto [unitId, classId] : {std::pair{kBoat, id::kDieselSub}, std::pair{kNuke, id::kNuclearSub}}) {
            auto sub = std::make_unique<Sub>(unitId, classId);
            sub->sideId = 1;
            sub->propulsionId = sub->propulsion.First()->GetId();  // under way on its plant
            world.Units().Insert(std::move(sub));
        }
        for (auto [unitId, side] : {std::pair{kBlueJet, 1}, std::pair{kRedJet, 2}}) {
            auto jet = std::make_unique<testunit::TestUnit>('P', unitId);
            jet->sideId = static_cast<std::uint16_t>(side);
            world.Units().Insert(std::move(jet));
            world.Sides().Find(static_cast<std::uint16_t>(side))->operations.AssignUnit(unitId, OperationsManager::kNoMission);
        }
        // A carrier of Blue's with two fighters aboard in one entry.
        auto carrier = std::make_unique<Ship>(kFlattop, id::kCarrier);
        carrier->sideId = 1;
        Ship* flattop = static_cast<Ship*>(world.Units().Insert(std::move(carrier)));
        auto wing = std::make_unique<PlaneRec>(kWing);
        wing->hostId = kFlattop;
        wing->classId = id::kFighter;
        wing->loadoutId = id::kAirToAir;
        wing->count = 2;
        wing->spaceEach = 2;
        wing->status = PlaneRec::kReadyBits;
        flattop->aircraft.Insert(std::move(wing));
        Sub* boat = static_cast<Sub*>(FindUnit(kBoat));
        tubes = boat->mounts.First()->GetId();
        tubeEntry = boat->mounts.First()->weapons.at(0).id;
        room = boat->magazines.First()->GetId();
        roomEntry = boat->magazines.First()->weapons.at(0).id;
        // The tubes are emptied and hold up to eight, so a reload has room; the room holds twelve.
        Mount* t = boat->mounts.First();
        t->weapons.at(0).count = 0;
        t->weapons.at(0).maxCount = 8;
        t->capacity = 8;
        t->RecalculateFreeCapacity();
    });
    Begin();
    // The torpedo joins once the world waits for the players' acknowledgements, so no step ends its run.
    ASSERT_TRUE(Eventually([&] {
        bool waiting = false;
        OnSessionThread([&] { waiting = CurrentSession()->arena->GetPhase() == Arena::kPacing; });
        return waiting;
    }));
    OnSessionThread([] {
        auto fish = std::make_unique<Weapon>(id::kTorpedo, kFish);
        fish->sideId = 1;
        CurrentSession()->arena->Units().Insert(std::move(fish));
    });
    const auto refused = [&] { return queue->Counts().refused.load(); };
    std::uint64_t expectRefused = 0;
    const auto oneMoreRefused = [&] {
        ++expectRefused;
        return Eventually([&] { return refused() == expectRefused; });
    };

    // Battery recharge: only the own side's boat, only when it differs, never a nuclear boat.
    const auto recharging = [&] {
        int on = -1;
        OnSessionThread([&] { on = static_cast<Sub*>(FindUnit(kBoat))->recharging.Get(); });
        return on;
    };
    MsgUnitOrder recharge(60);
    recharge.numbers = {kBoat, 1};
    From("P2", recharge, "Alpha");
    ASSERT_TRUE(oneMoreRefused());
    EXPECT_EQ(recharging(), 0);
    From("P1", recharge, "Alpha");
    ASSERT_TRUE(Eventually([&] { return recharging() == 1; }));
    // The nuclear boat's refusal is the game's own line, in the session's log beside the sender.
    const std::string eventLog = tiles.Dir() + "Alpha.EVT";
    OnSessionThread([&] { session->SetLogNames(eventLog, ""); });
    recharge.numbers = {kNuke, 1};
    From("P1", recharge, "Alpha");
    ASSERT_TRUE(oneMoreRefused());
    OnSessionThread([&] {
        session->SetLogNames("", "");  // the rest of this message's lines must not open the log again
        Logger::Release(eventLog);
    });
    EXPECT_NE(ReadAll(eventLog).find("Order of type 60 from P1 refused: Can't toggle recharge for a nuclear-powered submarine!"),
              std::string::npos);
    recharge.numbers = {kBoat, 0};
    From("P1", recharge, "Alpha");
    ASSERT_TRUE(Eventually([&] { return recharging() == 0; }));

    // A reload from the boat's torpedo room into its tubes: both ends booked, the event built with the
    // containers booked; -4 moves from A (the room, selector 1) to B's magazine, 4 from B to A.
    struct Booked {
        std::uint16_t tubes, tubeEntry, room, roomEntry;
        std::size_t events;
        bool operator==(const Booked&) const = default;
    };
    const auto booked = [&] {
        Booked b{};
        OnSessionThread([&] {
            Sub* boat = static_cast<Sub*>(FindUnit(kBoat));
            Mount* t = boat->mounts.Find(tubes);
            Mount* m = boat->magazines.Find(room);
            b = {t->inTransfer, t->FindWeapon(tubeEntry)->reserveValue, m->inTransfer, m->FindWeapon(roomEntry)->reserveValue, 0};
            for (GameEvent* e = FindNextUnitEvent(Code(EventType::Reload), nullptr, kBoat); e;
                 e = FindNextUnitEvent(Code(EventType::Reload), e, kBoat)) {
                auto* r = static_cast<ReloadEvent*>(e);
                EXPECT_EQ(r->sourceContainer.Get(), room);
                EXPECT_EQ(r->sourceIsMagazine, 1);
                EXPECT_EQ(r->targetContainer.Get(), tubes);
                EXPECT_EQ(r->targetIsMagazine, 0);
                ++b.events;
            }
        });
        return b;
    };
    const Booked none = booked();
    MsgUnitOrder reload(23);
    reload.numbers = {4, tubes, tubeEntry, kBoat, room, roomEntry, kBoat, 0, 1};
    From("P2", reload, "Alpha");
    ASSERT_TRUE(oneMoreRefused());
    EXPECT_EQ(booked(), none);
    reload.numbers = {4, tubes, tubeEntry, kBoat, room, 999, kBoat, 0, 1};  // no such entry: dropped
    From("P1", reload, "Alpha");
    reload.numbers = {4, tubes, tubeEntry, kBoat, room, roomEntry, kBoat, 0, 1};
    From("P1", reload, "Alpha");
    ASSERT_TRUE(Eventually([&] { return booked().events == none.events + 1; }));
    const Booked after = booked();
    EXPECT_EQ(after.tubes, none.tubes + 4);
    EXPECT_EQ(after.tubeEntry, none.tubeEntry + 4);
    EXPECT_EQ(after.room, none.room + 4);
    EXPECT_EQ(after.roomEntry, none.roomEntry + 4);
    // Asked for more, it books only what the tubes still have room for beside the four under way.
    reload.numbers = {20, tubes, tubeEntry, kBoat, room, roomEntry, kBoat, 0, 1};
    From("P1", reload, "Alpha");
    ASSERT_TRUE(Eventually([&] { return booked().events == none.events + 2; }));
    EXPECT_EQ(booked().tubes, none.tubes + 8);
    EXPECT_EQ(booked().roomEntry, none.roomEntry + 8);
    // Full now: nothing more is booked. -32768 has no positive counterpart and is refused.
    From("P1", reload, "Alpha");
    reload.numbers = {-32768, tubes, tubeEntry, kBoat, room, roomEntry, kBoat, 0, 1};
    From("P1", reload, "Alpha");
    ASSERT_TRUE(oneMoreRefused());
    EXPECT_EQ(booked().events, none.events + 2);
    // Between two units only a pair whose reload dialog went to the side: the boat and the carrier never did.
    reload.numbers = {4, tubes, tubeEntry, kBoat, room, roomEntry, kNuke, 0, 1};
    From("P1", reload, "Alpha");
    ASSERT_TRUE(oneMoreRefused());
    EXPECT_EQ(booked().events, none.events + 2);

    // A weapon in flight takes a target of another side; Red's player may not retarget it.
    const auto target = [&] {
        std::uint16_t t = 0;
        OnSessionThread([&] { t = static_cast<Weapon*>(FindUnit(kFish))->targetId.Get(); });
        return t;
    };
    MsgUnitOrder retarget(64);
    retarget.numbers = {kFish, kRedShip, LatLonPoint::kInvalid, LatLonPoint::kInvalid};
    From("P2", retarget, "Alpha");
    ASSERT_TRUE(oneMoreRefused());
    EXPECT_EQ(target(), 0u);
    retarget.numbers = {kFish, kBlueShip, LatLonPoint::kInvalid, LatLonPoint::kInvalid};  // its own side's
    From("P1", retarget, "Alpha");
    retarget.numbers = {kFish, kRedShip, LatLonPoint::kInvalid, LatLonPoint::kInvalid};
    From("P1", retarget, "Alpha");
    ASSERT_TRUE(Eventually([&] { return target() == kRedShip; }));

    // An air strike takes only the side's own aircraft; Red's player may not order one for Blue.
    const auto missionOf = [&](std::uint16_t side, std::uint16_t unit) {
        std::uint16_t m = 0;
        OnSessionThread([&] { m = CurrentSession()->arena->Sides().Find(side)->operations.MissionOf(unit); });
        return m;
    };
    ByteWriter lists;
    lists.u16(2);
    lists.u16(kBlueJet);
    lists.u16(kRedJet);
    lists.u16(1);
    lists.u16(kRedShip);
    MsgUnitOrder strike(22);
    strike.numbers = {1};
    strike.blocks = {lists.Data()};
    From("P2", strike, "Alpha");
    ASSERT_TRUE(oneMoreRefused());
    EXPECT_EQ(missionOf(1, kBlueJet), OperationsManager::kNoMission);
    strike.blocks = {lists.Data().substr(0, 7)};
    From("P1", strike, "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().badBody.load() == 1; }));
    strike.blocks = {lists.Data()};
    From("P1", strike, "Alpha");
    ASSERT_TRUE(Eventually([&] { return missionOf(1, kBlueJet) > OperationsManager::kPlotted; }));
    EXPECT_EQ(missionOf(2, kRedJet), OperationsManager::kNoMission);
    // The strike's mission: the intercept's name text (0x7B010C) and settings flags.
    std::string strikeName;
    std::uint32_t strikeFlags = 0;
    OnSessionThread([&] {
        OperationsManager& ops = CurrentSession()->arena->Sides().Find(1)->operations;
        const std::uint16_t id = ops.MissionOf(kBlueJet);
        if (const std::string* name = ops.MissionName(id)) strikeName = *name;
        if (MissionRec* m = ops.FindMission(id)) strikeFlags = m->flags;
    });
    const std::string named = ResourceLoader::Load(0x7B010C);
    EXPECT_EQ(strikeName, named.empty() ? std::string("Intercept") : named);
    EXPECT_EQ(strikeFlags & 0x80002404u, 0x80002404u);
    // An intercept: a new mission for the side's own interceptor only; Red's player may not order it.
    const std::uint16_t strikeMission = missionOf(1, kBlueJet);
    MsgUnitOrder intercept(26);
    intercept.numbers = {1};
    intercept.blocks = {lists.Data()};
    From("P2", intercept, "Alpha");
    ASSERT_TRUE(oneMoreRefused());
    EXPECT_EQ(missionOf(1, kBlueJet), strikeMission);
    From("P1", intercept, "Alpha");
    ASSERT_TRUE(Eventually([&] { return missionOf(1, kBlueJet) > strikeMission; }));
    EXPECT_EQ(missionOf(2, kRedJet), OperationsManager::kNoMission);

    // A launch names aircraft of the sender's own hosts only; its station must read.
    const auto launch = [&](const char* who, std::uint8_t stationKind, std::uint16_t host = kBlueShip,
                            std::uint16_t entry = 7, std::uint8_t count = 1) {
        PlaneRecRefList list;
        auto ref = std::make_unique<PlaneRecRef>(1);
        ref->hostId = host;
        ref->entryId = entry;
        ref->count = count;
        list.Insert(std::move(ref));
        ByteWriter w;
        list.Write(w);
        w.u8(stationKind);
        if (auto station = StationRecord::Create(stationKind)) station->Write(w);
        MsgUnitOrder m(36);
        m.blocks = {w.Data()};
        From(who, m, "Alpha");
    };
    launch("P2", 0);
    ASSERT_TRUE(oneMoreRefused());
    launch("P1", 13);  // no such station kind
    ASSERT_TRUE(Eventually([&] { return queue->Counts().badBody.load() == 2; }));
    launch("P1", StationRecord::kFixed);  // the ship has no such entry: nothing launches, nothing refused
    launch("P2", 0);
    ASSERT_TRUE(oneMoreRefused());
    EXPECT_EQ(queue->Counts().badBody.load(), 2u);

    // From Blue's carrier the whole entry goes up as one air group: one launch queued for that entry.
    // The world stays at its pacing step (nobody acknowledges), so the launch waits there.
    const auto launches = [&] {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> out;  // entry, group size
        OnSessionThread([&] {
            for (GameEvent* e = FindNextUnitEvent(Code(EventType::LaunchAircraft), nullptr, kFlattop); e;
                 e = FindNextUnitEvent(Code(EventType::LaunchAircraft), e, kFlattop)) {
                auto* l = static_cast<LaunchAircraftEvent*>(e);
                out.emplace_back(l->entryId.Get(), l->groupSize);
            }
        });
        return out;
    };
    launch("P2", 0, kFlattop, kWing, 2);
    ASSERT_TRUE(oneMoreRefused());
    EXPECT_TRUE(launches().empty());
    launch("P1", 0, kFlattop, kWing, 2);
    ASSERT_TRUE(Eventually([&] { return !launches().empty(); }));
    EXPECT_EQ(launches(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{kWing, 2}}));
    EXPECT_EQ(queue->Counts().refused.load(), expectRefused);
    EXPECT_EQ(queue->Counts().badBody.load(), 2u);
}

TEST_F(HostedGameTest, EditedMissionsAreCheckedWholeAgainstTheSendersSide)
{
    std::uint16_t picket = 0;
    OnSessionThread([&] { picket = CurrentSession()->arena->Sides().Find(1)->operations.CreateZonedMission("Picket", {1, 2}, 3); });
    ASSERT_GT(picket, OperationsManager::kPlotted);
    Begin();
    const auto refused = [&] { return queue->Counts().refused.load(); };
    // Edits of Blue's missions: the picket takes the units listed, its radius and follow-on value.
    const auto edits = [&](std::uint16_t missionId, std::vector<std::uint16_t> units, std::uint8_t deleted) {
        std::vector<std::unique_ptr<MissionEdit>> list;
        auto edit = std::make_unique<MissionEdit>();
        edit->missionId = missionId;
        edit->deleted = deleted;
        edit->settings.pursuitRadius = 77;
        edit->followOn = 5;
        for (const std::uint16_t u : units) edit->units.Insert(std::make_unique<MissionUnitRec>(u));
        list.push_back(std::move(edit));
        ByteWriter w;
        WriteMissionEdits(w, list);
        return w.Data();
    };
    const auto send = [&](const char* who, const std::string& block) {
        MsgUnitOrder m(20);
        m.numbers = {1};
        m.blocks = {block};
        From(who, m, "Alpha");
    };
    struct Seen {
        std::uint16_t shipMission, redMission;
        int radius;
        std::uint32_t followOn;
        bool operator==(const Seen&) const = default;
    };
    const auto seen = [&] {
        Seen out{};
        OnSessionThread([&] {
            SideManager& sides = CurrentSession()->arena->Sides();
            OperationsManager& ops = sides.Find(1)->operations;
            MissionRec* m = ops.FindMission(picket);
            out = {ops.MissionOf(kBlueShip), sides.Find(2)->operations.MissionOf(kRedShip), m ? m->pursuitRadius : -1,
                   m ? m->followOn.Get() : 0u};
        });
        return out;
    };
    const Seen before = seen();
    ASSERT_EQ(before.shipMission, OperationsManager::kNoMission);
    send("P2", edits(picket, {kBlueShip}, 0));  // Red's player editing Blue's missions
    ASSERT_TRUE(Eventually([&] { return refused() == 1; }));
    send("P1", edits(99, {kBlueShip}, 0));  // a mission Blue lacks: refused, the server goes on
    ASSERT_TRUE(Eventually([&] { return refused() == 2; }));
    send("P1", edits(picket, {kBlueShip, kRedShip}, 0));  // Red's ship in Blue's mission
    ASSERT_TRUE(Eventually([&] { return refused() == 3; }));
    const std::string whole = edits(picket, {kBlueShip}, 0);
    send("P1", whole.substr(0, whole.size() - 3));
    ASSERT_TRUE(Eventually([&] { return queue->Counts().badBody.load() == 1; }));
    EXPECT_EQ(seen(), before);
    // The parameter set closes each record. It may name only what the server has: a parent, a set-valued
    // property or a property name it never heard of is refused before anything is read or registered.
    auto known = AdoptSmart<PropertySet>(new PropertySet);
    known->SetName("Picket parameters");
    known->SetInteger("MissionTargetConcern", 3);
    ASSERT_TRUE(RegisterPropertySet(known));
    const auto withSet = [&](const std::string& parent, const std::string& item, std::uint8_t type, const std::string& value,
                             std::uint32_t count = 1) {
        ByteWriter set;
        set.str16("Picket parameters");
        set.str16("");
        set.str16(parent);
        set.u32(count);
        set.str16(item);
        set.u8(type);
        if (type == static_cast<std::uint8_t>(PropertyType::Integer)) set.u32(1);
        else set.str16(value);
        constexpr std::size_t kEmptySet = 2 + 2 + 2 + 4;
        return whole.substr(0, whole.size() - kEmptySet) + set.Data();
    };
    constexpr auto kInteger = static_cast<std::uint8_t>(PropertyType::Integer);
    constexpr auto kSet = static_cast<std::uint8_t>(PropertyType::PropertySet);
    struct Row {
        const char* what;
        std::string block;
        const char* unregistered;
    };
    const Row rows[] = {
        {"a parent the server lacks", withSet("Unheard-of parent", "MissionTargetConcern", kInteger, ""), "Unheard-of parent"},
        {"a property the server does not know", withSet("Picket parameters", "Unheard-of switch", kInteger, ""), "Unheard-of switch"},
        {"a set-valued property naming no set", withSet("", "MissionTargetConcern", kSet, "Unheard-of set"), "Unheard-of set"},
    };
    std::uint64_t expectRefused = refused();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        send("P1", row.block);
        ASSERT_TRUE(Eventually([&] { return refused() == expectRefused + 1; }));
        ++expectRefused;
        EXPECT_EQ(seen(), before);
        EXPECT_EQ(StringRegistry::FindId(row.unregistered), 0u);
    }
    send("P1", withSet("Picket parameters", "MissionTargetConcern", kInteger, "", 2));  // a second item promised
    ASSERT_TRUE(Eventually([&] { return queue->Counts().badBody.load() == 2; }));
    EXPECT_EQ(seen(), before);
    // The client's own form: a set inheriting the server's set of that name.
    send("P1", withSet("Picket parameters", "MissionTargetConcern", kInteger, ""));
    ASSERT_TRUE(Eventually([&] { return seen().shipMission == picket; }));
    EXPECT_EQ(seen(), (Seen{picket, OperationsManager::kNoMission, 77, 5}));
    // Marked deleted: the mission goes and its ship goes back to NoMission.
    send("P1", edits(picket, {kBlueShip}, 1));
    ASSERT_TRUE(Eventually([&] { return seen().radius == -1; }));
    EXPECT_EQ(seen().shipMission, OperationsManager::kNoMission);
    EXPECT_EQ(refused(), expectRefused);
}

TEST_F(HostedGameTest, OnlyTheControllerSteersAReplayAndItsStartBlockCarriesTheGame)
{
    const auto refused = [&] { return queue->Counts().refused.load(); };
    From("P1", MsgSessionPlayback(1, 2), "Alpha");  // the session replays nothing
    ASSERT_TRUE(Eventually([&] { return refused() == 1; }));
    OnSessionThread([] { CurrentSession()->replayPlayback = 1; });
    From("P2", MsgSessionPlayback(1, 2), "Alpha");  // not the controller
    ASSERT_TRUE(Eventually([&] { return refused() == 2; }));
    const auto playback = [&] {
        std::pair<int, int> out;
        OnSessionThread([&] { out = {static_cast<int>(CurrentSession()->playbackMode), CurrentSession()->playbackDirection}; });
        return out;
    };
    EXPECT_EQ(playback(), (std::pair{0, 1}));
    struct Row {
        std::uint8_t direction, command;
        std::pair<int, int> after;
    };
    for (const Row& row : {Row{1, 2, {2, 1}}, Row{0, 3, {3, 0}}, Row{0, 0, {3, 0}}, Row{1, 0, {0, 0}}, Row{1, 4, {0, 0}}, Row{0, 2, {2, 0}}}) {
        SCOPED_TRACE(std::to_string(row.direction) + " " + std::to_string(row.command));
        From("P1", MsgSessionPlayback(row.direction, row.command), "Alpha");
        EXPECT_TRUE(Eventually([&] { return playback() == row.after; }));
    }
    EXPECT_EQ(refused(), 2u);
    // A replay takes no orders, begun or not.
    Begin();
    MsgUnitOrder order(14);
    order.numbers = {kBlueShip};
    From("P1", order, "Alpha");
    ASSERT_TRUE(Eventually([&] { return refused() == 3; }));
    // The start block: the update number, then the game as a saved game.
    std::string block, game;
    OnSessionThread([&] {
        CurrentSession()->replayPlayback = 0;
        ASSERT_TRUE(PlaybackStartBlock(*session, block));
        ByteWriter w;
        ASSERT_TRUE(WriteGameFile(*CurrentSession(), w, false));
        game = w.Data();
    });
    ByteReader r(block);
    EXPECT_EQ(r.u32(), 1u);
    EXPECT_EQ(r.bytes(r.Left()), game);
}

TEST_F(HostedGameTest, InOverlayModeTheBeginningSendsAnEmptyOverlay)
{
    // The mode stays on until the session thread has begun the game (it reads the mode then).
    struct ModeScope {
        ModeScope() { Program().gisOverlayMode = true; }
        ~ModeScope() { Program().gisOverlayMode = false; }
    } mode;
    net.TakeSent();
    Begin();
    ASSERT_TRUE(Eventually([&] { return net.Count("Alpha", 46) == 1; }));
    EXPECT_EQ(net.SentTo("Alpha", 46).front().body, std::string(4, '\0'));
}

TEST_F(HostedGameTest, InOverlayModeTheBeginningSendsTheGamesOverlay)
{
    struct ModeScope {
        ModeScope() { Program().gisOverlayMode = true; }
        ~ModeScope() { Program().gisOverlayMode = false; }
    } mode;
    std::string record;
    OnSessionThread([&] {
        Session& game = *CurrentSession();
        game.gis = std::make_unique<GISManager>();
        game.gis->SetBoundary(-80 * 60 * 4096, -60 * 60 * 4096, 10 * 60 * 4096, 20 * 60 * 4096);
        game.gis->AddPointPrimitive(GISManager::kPointRadius, 3, LatLonPoint(15 * 60 * 4096, -70 * 60 * 4096));
        ByteWriter w;
        ASSERT_TRUE(game.gis->WriteOverlay(w));
        record = w.Data();
    });
    net.TakeSent();
    Begin();
    ASSERT_TRUE(Eventually([&] { return net.Count("Alpha", 46) == 1; }));
    const std::string body = net.SentTo("Alpha", 46).front().body;
    ByteReader r(body);
    EXPECT_EQ(r.u32(), record.size());
    EXPECT_TRUE(r.bytes(r.Left()) == record);
    // A player's empty overlay reads it.
    GISManager client;
    ByteReader read(record);
    ASSERT_TRUE(client.ReadOverlay(read));
    EXPECT_EQ(client.Primitives().size(), 1u);
}

namespace {
/// The hosted game's folder holds the sample scenario and a recording that starts from it.
class HostedReplayTest : public HostedGameTest {
protected:
    void SetUp() override
    {
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
        std::string error;
        const std::string path = sample::WriteSampleScenario(folder.Dir(), sample::DefaultMapDataFolder(), error);
        ASSERT_FALSE(path.empty()) << error;
        mptest::WriteBytes(folder.Dir() + "Watch.VCR", mptest::RecordingHeaderBytes(path.substr(path.find_last_of('/') + 1)));
        scenarioDir = folder.Dir();
        HostedGameTest::SetUp();
    }
    TempFolder folder{"hostedreplay"};
};
}  // namespace

namespace {
/// The hosted game saves into a folder of its own.
class HostedSaveTest : public HostedGameTest {
protected:
    void SetUp() override
    {
        InstallGameFileSaver();
        scenarioDir = folder.Dir();
        HostedGameTest::SetUp();
    }
    void TearDown() override
    {
        HostedGameTest::TearDown();
        SetSaveGameWriter({});
    }
    TempFolder folder{"hostedsave"};
};
}  // namespace

TEST_F(HostedSaveTest, APlayerWhoseConnectionDiesLeavesASaveAndTheOthersPlayOn)
{
    const std::string older = "an older save, kept as it is";
    mptest::WriteBytes(folder.Dir() + "Alpha001.SAV", older);
    PaceAsTheServer();
    Begin();
    From("P1", MsgClientAck("P1", 1), "Alpha");
    Pump();
    net.TakeSent();
    queue->OnLeft("P2");  // killed: no goodbye
    Pump();
    ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(folder.Dir() + "Alpha002.SAV"); })) << [&] {
        std::string names;
        for (const auto& e : std::filesystem::directory_iterator(folder.Dir())) names += e.path().filename().string() + " ";
        return names + " refused " + std::to_string(queue->Counts().refused.load());
    }();
    EXPECT_EQ(folder.Read("Alpha001.SAV"), older);
    // P1 alone holds the game up: each update it acknowledges brings the next.
    for (std::uint32_t number = 2; number <= 3; ++number) {
        ASSERT_TRUE(Eventually([&] { return net.Count("Alpha", 1) >= 1; })) << "update " << number;
        const auto update = SentOfType(1);
        ASSERT_FALSE(update.empty());
        ChunkMessage chunk(1);
        ByteReader r(update.back().body);
        chunk.Read(r);
        ByteReader block(chunk.chunk);
        EXPECT_EQ(block.u32(), number);
        From("P1", MsgClientAck("P1", number), "Alpha");
        Pump();
    }
    EXPECT_EQ(session->state.load(), 4u);
}

// With autosave on, a hosted game saves itself as the single game does, every tenth paced second: the
// tenth update after the start data finds the autosave written, the ninth does not.
TEST_F(HostedSaveTest, AHostedGameAutosavesEveryTenthUpdate)
{
    struct AutosaveScope {
        AutosaveScope() { SetAutosaveEnabled(true); }
        ~AutosaveScope() { SetAutosaveEnabled(false); }
    } autosave;
    const std::string path = folder.Dir() + "Alpha.001-AUTO.SAV";
    OnSessionThread([&] { CurrentSession()->autosavePath = path; });
    {
        ThreadSafe guard(queue->PlayersLock());
        for (const char* name : {"P1", "P2"}) queue->FindPlayer(name)->requestedCompression = 1;
    }
    PaceAsTheServer();
    Begin();
    for (std::uint32_t number = 1; number <= 10; ++number) {
        SCOPED_TRACE("update " + std::to_string(number + 1));
        net.TakeSent();
        for (const char* p : {"P1", "P2"}) From(p, MsgClientAck(p, number), "Alpha");
        Pump();
        ASSERT_TRUE(Eventually([&] { return net.Count("Alpha", 1) >= 1; }));
        EXPECT_EQ(std::filesystem::exists(path), number == 10);
    }
    // It reads back as a game.
    const std::string saved = folder.Read("Alpha.001-AUTO.SAV");
    ByteReader r(saved);
    std::string error;
    RegisterUnitClass('S', [] { return std::make_unique<testunit::TestUnit>('S'); });
    struct ShipsAgain {
        ~ShipsAgain() { RegisterVesselClasses(); }
    } shipsAgain;
    auto probe = std::make_unique<Session>();
    PlayersGameScope scope(*probe);
    EXPECT_TRUE(ReadGameFile(*probe, r, tiles.Dir(), error)) << error;
    probe.reset();
}

TEST_F(HostedReplayTest, ARecordingChosenToLoadIsReplayedAndGoesToTheWholeSession)
{
    std::int16_t set = -1, key = -1;
    for (std::int16_t c = 0; c < 4 && key < 0; ++c)
        for (std::int16_t k = 0; k < 32 && key < 0; ++k) {
            ScenarioInfo e;
            if (queue->CatalogueEntry(static_cast<std::uint32_t>(c), k, &e) && e.fileName == "Watch.VCR") {
                set = c;
                key = k;
            }
        }
    ASSERT_GE(key, 0);
    From("P1", MsgSelectBattleset(set), "Alpha");
    From("P2", MsgSelectScenario(key, 1), "Alpha");  // not the controller
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 1; }));
    net.TakeSent();
    From("P1", MsgSelectScenario(key, 1), "Alpha");
    ASSERT_TRUE(Eventually([&] { return !net.SentTo("Alpha", 53).empty(); }));
    EXPECT_TRUE(net.SentTo("P1", 53).empty());
    EXPECT_TRUE(net.SentTo("P2", 53).empty());
    bool replaying = false;
    OnSessionThread([&] { replaying = CurrentSession()->replayPlayback != 0; });
    EXPECT_TRUE(replaying);
    LayoutMessage start(53);
    const std::string body = net.SentTo("Alpha", 53).front().body;
    ByteReader r(body);
    start.Read(r);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(start.blocks.size(), 1u);
    ByteReader block(start.blocks[0]);
    EXPECT_EQ(block.u32(), 1u);  // the update number, then the game
    EXPECT_GT(block.Left(), 1000u);
    // Everyone acknowledges the start block like the start data; a member's chunk request of it is
    // answered until then.
    const auto awaiting = [&] {
        bool out = false;
        OnSessionThread([&] { out = session->awaitingAcks; });
        return out;
    };
    EXPECT_TRUE(awaiting());
    From("P2", MsgSendSessionChunk(48, 0, "P2"), "Alpha");
    ASSERT_TRUE(Eventually([&] { return !net.SentTo("P2", 3).empty(); }));
    for (const char* p : {"P1", "P2"}) From(p, MsgClientAck(p, 1), "Alpha");
    EXPECT_TRUE(Eventually([&] { return !awaiting(); }));
    // P2 steers nothing.
    const std::uint64_t refusedBefore = queue->Counts().refused.load();
    From("P2", MsgSessionPlayback(0, 2), "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == refusedBefore + 1; }));
    // The controller steers it (a recording without frames pauses again at once; the direction stays).
    From("P1", MsgSessionPlayback(0, 2), "Alpha");
    int direction = 1;
    EXPECT_TRUE(Eventually([&] {
        OnSessionThread([&] { direction = CurrentSession()->playbackDirection; });
        return direction == 0;
    }));
    // A seek past the recording's end stops there, paused, its direction taken.
    std::uint32_t before = 0;
    OnSessionThread([&] {
        before = CurrentSession()->arena->GameTime();
        CurrentSession()->seekTarget = before + 3600;
    });
    From("P1", MsgSessionPlayback(1, 4), "Alpha");
    EXPECT_TRUE(Eventually([&] {
        OnSessionThread([&] { direction = CurrentSession()->playbackDirection; });
        return direction == 1;
    }));
    Session::PlaybackMode mode = Session::PlaybackMode::Seek;
    std::uint32_t after = 0;
    OnSessionThread([&] {
        mode = CurrentSession()->playbackMode;
        after = CurrentSession()->arena->GameTime();
    });
    EXPECT_EQ(mode, Session::PlaybackMode::Paused);
    EXPECT_EQ(after, before);
}

namespace {
/// The hosted game's folder holds the sample scenario and a recording of two minutes of its play.
class HostedRecordingTest : public HostedGameTest {
protected:
    void SetUp() override
    {
        usesDatabase = true;
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
        std::string error;
        const std::string path = sample::WriteSampleScenario(folder.Dir(), sample::DefaultMapDataFolder(), error);
        ASSERT_FALSE(path.empty()) << error;
        SessionSettings settings;
        settings.autoRun = true;
        settings.autoRunOutputDir = folder.Dir();
        settings.replayRecording = true;
        SetSessionSettings(settings);
        ASSERT_TRUE(LoadScenarioFile(path));
        Session* game = CurrentSession();
        recording = game->replayPath.substr(game->replayPath.find_last_of('/') + 1);
        game->arena->SetTimeCompression(15);
        std::uint32_t now = 1000;
        for (int i = 0; i < 5000 && game->arena->GameTime() < 120; ++i, now += 1000) game->Cycle(now);
        CloseCurrentSession();
        SetSessionSettings(SessionSettings{});
        scenarioDir = folder.Dir();
        HostedGameTest::SetUp();
    }
    TempFolder folder{"hostedrecording"};
    std::string recording;
};
}  // namespace

// The recording's frames reach the session as updates: a player's world read from the start block and
// then from each update the controller's steps bring stands where the server's replay stands.
TEST_F(HostedRecordingTest, EachReplayedFrameReachesThePlayersWorldsAsAnUpdate)
{
    std::int16_t set = -1, key = -1;
    for (std::int16_t c = 0; c < 4 && key < 0; ++c)
        for (std::int16_t k = 0; k < 32 && key < 0; ++k) {
            ScenarioInfo e;
            if (queue->CatalogueEntry(static_cast<std::uint32_t>(c), k, &e) && mplr::SameNoCase(e.fileName, recording)) {
                set = c;
                key = k;
            }
        }
    ASSERT_GE(key, 0) << recording;
    net.TakeSent();
    From("P1", MsgSelectBattleset(set), "Alpha");
    From("P1", MsgSelectScenario(key, 1), "Alpha");
    ASSERT_TRUE(Eventually([&] { return !net.SentTo("Alpha", 53).empty(); }));
    LayoutMessage start(53);
    {
        const std::string body = net.SentTo("Alpha", 53).front().body;
        ByteReader r(body);
        start.Read(r);
        ASSERT_EQ(start.blocks.size(), 1u);
    }
    auto client = std::make_unique<Session>();
    {
        PlayersGameScope scope(*client);
        ByteReader r(start.blocks[0]);
        EXPECT_EQ(r.u32(), 1u);
        std::string error;
        ASSERT_TRUE(ReadGameFile(*client, r, sample::DefaultMapDataFolder(), error)) << error;
    }
    // Every unit's place, by id, in the calling thread's game.
    const auto places = [] {
        std::vector<std::pair<std::uint16_t, LatLonPoint>> out;
        for (Unit* u = CurrentSession()->arena->Units().First(); u != nullptr; u = IDListOf<Unit>::Next(u))
            out.emplace_back(u->GetId(), u->location);
        return out;
    };
    std::vector<std::pair<std::uint16_t, LatLonPoint>> first;
    OnSessionThread([&] { first = places(); });
    std::uint32_t number = 1;
    bool moved = false;
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE("frame " + std::to_string(step + 1));
        net.TakeSent();
        for (const char* p : {"P1", "P2"}) From(p, MsgClientAck(p, number), "Alpha");
        Pump();
        From("P1", MsgSessionPlayback(1, 1), "Alpha");  // one frame forward
        ASSERT_TRUE(Eventually([&] { return net.Count("Alpha", 1) >= 1; }));
        ChunkMessage update(1);
        const std::string body = SentOfType(1).front().body;
        ByteReader r(body);
        update.Read(r);
        ASSERT_EQ(update.last, 1u);
        ByteReader block(update.chunk);
        number = block.u32();
        EXPECT_EQ(number, static_cast<std::uint32_t>(step + 2));
        std::vector<std::pair<std::uint16_t, LatLonPoint>> server;
        std::uint32_t serverTime = 0;
        OnSessionThread([&] {
            server = places();
            serverTime = CurrentSession()->arena->GameTime();
        });
        moved = moved || server != first;
        PlayersGameScope scope(*client);
        ASSERT_TRUE(client->arena->ReadCycleUpdate(block)) << block.Error();
        EXPECT_EQ(client->arena->GameTime(), serverTime);
        EXPECT_EQ(places(), server);
    }
    EXPECT_TRUE(moved);
    PlayersGameScope scope(*client);
    client.reset();
}

TEST_F(HostedGameTest, OrdersRaiseNoScreenTextsTheDetachNoticeGoesToTheSidesPlayers)
{
    static constexpr std::uint16_t kGroup = 20;
    struct Restore {
        ~Restore()
        {
            SetStaffAlertRoute(nullptr);
            SetGameMessageListener({});
        }
    } restore;
    std::vector<std::string> screenTexts;
    SetGameMessageListener([&](const std::string& text) { screenTexts.push_back(text); });
    SetStaffAlertRoute(+[](const std::string& text, std::uint16_t networkId, std::uint16_t sideId, std::uint32_t value,
                           std::uint16_t category, std::uint8_t unitLetter) {
        if (MessageQueue* q = MessageQueue::Get()) q->SendStaffAlert(text, networkId, sideId, value, category, unitLetter);
    });
    OnSessionThread([] {
        Arena& world = *CurrentSession()->arena;
        auto group = std::make_unique<Group>();
        group->SetId(kGroup);
        group->SetGroupId(kGroup);
        group->sideId = 1;
        group->name = "Task Force";
        static_cast<Group*>(world.Units().Insert(std::move(group)))->AddMember(kBlueShip, nullptr);
    });
    Begin();
    net.TakeSent();
    MsgUnitOrder detach(16);
    detach.numbers = {kGroup, kBlueShip};
    From("P1", detach, "Alpha");
    ASSERT_TRUE(Eventually([&] { return !net.SentTo("P1", 13).empty(); }));
    MsgStaffMessage notice;
    const std::string body = net.SentTo("P1", 13).front().body;
    ByteReader r(body);
    notice.Read(r);
    EXPECT_NE(notice.text.find(" has been detached from Task Force."), std::string::npos) << notice.text;
    EXPECT_TRUE(net.SentTo("P2", 13).empty());
    // A zone the side lacks and a create code no mission form makes are refused before the game's own
    // error boxes.
    ByteWriter zone;
    zone.u16(7);
    zone.u16(0);  // no points: a retype
    zone.u32(0x12);
    zone.u16(1);
    MsgUnitOrder retype(39);
    retype.blocks = {zone.Data()};
    From("P1", retype, "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 1; }));
    ByteWriter w;
    w.u16(1);
    WriteString("Odd", w);
    w.u16(40);
    WriteMissionSettingsMessage(w, MissionSettings());
    w.u16(0);
    w.u16(0);
    w.u8(1);
    MsgUnitOrder create(18);
    create.blocks = {w.Data()};
    From("P1", create, "Alpha");
    ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 2; }));
    EXPECT_TRUE(screenTexts.empty()) << screenTexts.front();
}

// A rearm at sea for a side a client plays is that client's to choose: the server sends it the reload
// dialog's two units and the rearm takes no time on the server.
TEST_F(HostedGameTest, ARearmForAPlayersUnitSendsThatPlayerTheReloadDialog)
{
    struct Restore {
        ~Restore() { SetReloadDialogRoute(nullptr); }
    } restore;
    SetReloadDialogRoute(+[](std::uint16_t receiverId, std::uint16_t sourceId, std::uint16_t sideId) {
        MessageQueue* q = MessageQueue::Get();
        return q != nullptr && q->SendReloadDialog(receiverId, sourceId, sideId);
    });
    Begin();
    net.TakeSent();
    std::uint32_t minutes = 99;
    bool unplayed = true;
    OnSessionThread([&] {
        UnderwayReplenishmentEvent e(kRedShip, kBlueShip);
        minutes = e.Rearm(*FindUnit(kBlueShip), *FindUnit(kRedShip));
        unplayed = MessageQueue::Get()->SendReloadDialog(kBlueShip, kRedShip, 3);
    });
    EXPECT_EQ(minutes, 0u);
    EXPECT_FALSE(unplayed) << "no player plays side 3";
    ASSERT_TRUE(Eventually([&] { return !net.SentTo("P1", 25).empty(); }));
    LayoutMessage dialog(25);
    const std::string body = net.SentTo("P1", 25).front().body;
    ByteReader r(body);
    dialog.Read(r);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(dialog.numbers, (std::vector<std::int64_t>{kBlueShip, kRedShip}));
    EXPECT_TRUE(net.SentTo("P2", 25).empty()) << "only the receiver's side";
}

// A parameter-set name a client makes up names no set on the server: the mission keeps its defaults and
// the process-wide name table does not grow with what clients send.
TEST(MissionSettingsMessage, AnUnknownParameterSetNameIsReadAsNoneAndNotRegistered)
{
    const auto body = [](const std::string& name) {
        ByteWriter w;
        w.u16(40);
        w.u32(0);
        for (int i = 0; i < 12; ++i) w.u16(0);
        w.u32(0);
        w.u32(0);
        WriteString(name, w);
        w.u32(7);
        return w.Data();
    };
    MissionSettings read;
    const std::string made = body("NoSuchSet_FromAClient");
    ByteReader r(made);
    ASSERT_TRUE(ReadMissionSettingsMessage(r, read));
    EXPECT_EQ(read.parameterSet, 0u);
    EXPECT_EQ(read.followOn, 7u);
    EXPECT_EQ(StringRegistry::FindId("NoSuchSet_FromAClient"), 0u);

    const std::uint32_t known = StringRegistry::GetId("MissionDefault_Standard");
    const std::string named = body("MissionDefault_Standard");
    ByteReader again(named);
    ASSERT_TRUE(ReadMissionSettingsMessage(again, read));
    EXPECT_EQ(read.parameterSet, known);
}

// Blue's player's orders over the fixture scenario with its forces, one row each: the order, then what
// it left in the session's world.
TEST_F(HostedGameTest, BluesOrdersAreCarriedOutInTheFixtureWorld)
{
    using namespace fixture;
    static constexpr std::uint16_t kFlattop = 40, kWing = 77, kFish = 41;
    usesDatabase = true;
    TempFolder folder{"hostedfixture"};
    testunit::RegisterTestUnits();
    RegisterVesselClasses();
    annexdata::FillFixtureAnnexes();
    annexdata::AddSampleFixtureRecords();
    struct TestUnitsAgain {
        ~TestUnitsAgain() { testunit::UnregisterTestUnits(); }
    } testUnitsAgain;
    ScenarioFixtureOptions options;
    options.name = "Forces";
    options.withForces = true;
    FindSessionsBy(nullptr);  // the fixture is written as the single game writes it
    const std::string forces = WriteFixtureScenario(folder.Dir(), options);
    FindSessionsBy(ServerSession::CurrentGame);
    ASSERT_FALSE(forces.empty());
    bool loaded = false;
    std::string error;
    std::vector<std::uint16_t> reload;  // the destroyer's mount and entry, magazine and entry
    OnSessionThread([&] {
        loaded = session->LoadGame(forces, error);
        if (!loaded) return;
        // The nuclear boat serves Blue here, so Blue's player can ask it to recharge; the helicopter has a
        // route to lay sonobuoys along, and a carrier of Blue's holds two fighters in one entry.
        FindUnit(kNuclearSub)->sideId = kBlue;
        Unit* helicopter = FindUnit(kHelicopter);
        for (const double north : {0.05, 0.1}) {
            auto* p = new PathPoint();
            p->SetLocation(LatLonPoint(helicopter->location.latitude + static_cast<std::int32_t>(north * kDegree), helicopter->location.longitude));
            helicopter->path.Append(p);
        }
        // The destroyer's first mount is emptied, so its magazine has somewhere to reload into.
        for (Mount* mount = FindUnit(1)->mounts.First(); mount && reload.empty(); mount = IDListOf<Mount>::Next(mount))
            for (Mount* room = FindUnit(1)->magazines.First(); room && reload.empty(); room = IDListOf<Mount>::Next(room))
                for (Mount::WeaponEntry& w : mount->weapons)
                    for (Mount::WeaponEntry& r : room->weapons)
                        if (reload.empty() && w.weaponId == r.weaponId && r.count >= 4 && w.maxCount >= 4) {
                            w.count = 0;
                            mount->RecalculateFreeCapacity();
                            reload = {mount->GetId(), w.id, room->GetId(), r.id};
                        }
        auto carrier = std::make_unique<Ship>(kFlattop, annexdata::id::kCarrier);
        carrier->sideId = kBlue;
        carrier->SetLocation(FindUnit(1)->location);
        Ship* flattop = static_cast<Ship*>(CurrentSession()->arena->Units().Insert(std::move(carrier)));
        auto wing = std::make_unique<PlaneRec>(kWing);
        wing->hostId = kFlattop;
        wing->classId = annexdata::id::kFighter;
        wing->loadoutId = annexdata::id::kAirToAir;
        wing->count = 2;
        wing->spaceEach = 2;
        wing->status = PlaneRec::kReadyBits;
        flattop->aircraft.Insert(std::move(wing));
    });
    ASSERT_TRUE(loaded) << error;
    const std::string eventLog = folder.Dir() + "Alpha.EVT";
    OnSessionThread([&] { session->SetLogNames(eventLog, ""); });
    Begin();
    // A torpedo of Blue's joins once the world waits for the players' acknowledgements, so no step ends
    // its run.
    ASSERT_TRUE(Eventually([&] {
        bool waiting = false;
        OnSessionThread([&] { waiting = CurrentSession()->arena->GetPhase() == Arena::kPacing; });
        return waiting;
    }));
    OnSessionThread([] {
        auto fish = std::make_unique<Weapon>(annexdata::id::kTorpedo, kFish);
        fish->sideId = kBlue;
        CurrentSession()->arena->Units().Insert(std::move(fish));
    });

    LatLonPoint at;
    OnSessionThread([&] { at = FindUnit(1)->location; });
    const auto near = [&](double north, double east) {
        return LatLonPoint(at.latitude + static_cast<std::int32_t>(north * kDegree), at.longitude + static_cast<std::int32_t>(east * kDegree));
    };
    const auto order = [](int type, std::vector<std::int64_t> numbers, std::string block = {}) {
        auto m = std::make_unique<MsgUnitOrder>(type);
        m->numbers = std::move(numbers);
        if (!block.empty()) m->blocks = {std::move(block)};
        return m;
    };
    const auto pathOf = [&](std::vector<LatLonPoint> points) {
        ListOfFileMgr<PathPoint> list;
        for (const LatLonPoint& p : points) {
            auto* point = new PathPoint();
            point->SetLocation(p);
            list.Append(point);
        }
        ByteWriter w;
        list.Write(w);
        return w.Data();
    };
    const auto speeds = [](std::uint16_t unit) {
        std::vector<std::uint32_t> out;
        for (GameEvent* e = FindNextUnitEvent(Code(EventType::SetSpeed), nullptr, unit); e;
             e = FindNextUnitEvent(Code(EventType::SetSpeed), e, unit))
            out.push_back(static_cast<SetSpeedEvent*>(e)->Speed());
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto blue = [] { return CurrentSession()->arena->Sides().Find(kBlue); };
    const auto pointIds = [&] {
        std::vector<std::int32_t> ids;
        for (ReferencePoint* p = blue()->referencePoints.First(); p; p = ReferencePointList::Next(p)) ids.push_back(p->GetId());
        return ids;
    };
    const auto joinBlock = [] {
        ByteWriter w;
        w.u16(kShip);
        w.u16(kGroup);
        w.u8(4);
        auto st = StationRecord::Create(4);
        st->SetId(kShip);
        st->outerRange = 7000;
        st->Write(w);
        return w.Data();
    };
    const auto ids = [](std::vector<std::uint16_t> list) {
        ByteWriter w;
        w.u16(static_cast<std::uint16_t>(list.size()));
        for (std::uint16_t id : list) w.u16(id);
        return w.Data();
    };
    struct Row {
        const char* what;
        std::unique_ptr<MsgUnitOrder> order;
        std::function<bool()> done;  // run on the session's thread
        bool refused = false;
    };
    std::vector<std::int32_t> startIds;
    OnSessionThread([&] { startIds = pointIds(); });
    ASSERT_TRUE(startIds.empty());  // a player's side begins a scenario without its unlocked points
    std::vector<Row> rows;
    rows.push_back({"a path set, then the unit's path", order(8, {1}, pathOf({near(0.05, 0), near(0.1, 0.05)})), [&] {
                        const Unit* u = FindUnit(1);
                        return u->path.Count() == 2 && u->path.Last()->location == near(0.1, 0.05);
                    }});
    rows.push_back({"two events, the first scheduled", order(5, {}, SpeedOrders({{1, 12}, {1, 20}})),
                    [&] { return speeds(1) == std::vector<std::uint32_t>{12}; }});
    rows.push_back({"a point not on the path: scheduled at once", order(6, {1, 0, 0}, SpeedOrders({{1, 25}})),
                    [&] { return speeds(1) == std::vector<std::uint32_t>{12, 25}; }});
    std::vector<std::uint16_t> unitsBefore;
    LatLonPoint legStart;
    OnSessionThread([&] {
        for (Unit* u = CurrentSession()->arena->Units().First(); u; u = IDListOf<Unit>::Next(u)) unitsBefore.push_back(u->GetId());
        legStart = FindUnit(kHelicopter)->path.First()->location;
    });
    rows.push_back({"a sonobuoy leg from a path point", order(62, {kHelicopter, legStart.latitude, legStart.longitude}), [&] {
                        std::vector<const Unit*> added;
                        for (Unit* u = CurrentSession()->arena->Units().First(); u; u = IDListOf<Unit>::Next(u))
                            if (std::find(unitsBefore.begin(), unitsBefore.end(), u->GetId()) == unitsBefore.end()) added.push_back(u);
                        return added.size() == 1 && added[0]->location == legStart;
                    }});
    for (std::int32_t n = 1; n <= 4; ++n)
        rows.push_back({"a reference point added", order(24, {kBlue, 1000 * n, 0}), [&, n] {
                            std::vector<std::int32_t> expected;
                            for (std::int32_t i = 1; i <= n; ++i) expected.push_back(i);
                            return pointIds() == expected;
                        }});
    rows.push_back({"reference point 3 deleted", order(57, {kBlue, 3}), [&] { return pointIds() == std::vector<std::int32_t>{1, 2, 4}; }});
    rows.push_back({"points 1, 2, 4: the new one is 3", order(24, {kBlue, 5000, 6000}), [&] {
                        const ReferencePoint* p = blue()->referencePoints.Find(3);
                        return pointIds() == std::vector<std::int32_t>{1, 2, 3, 4} && p != nullptr && p->location.latitude == 5000;
                    }});
    rows.push_back({"the ship detached from its group", order(16, {kGroup, kShip}), [&] { return FindUnit(kShip)->groupId == 0; }});
    rows.push_back({"the ship joins again with a kind-4 station", order(35, {}, joinBlock()), [&] {
                        const StationRecord* st = static_cast<Group*>(FindUnit(kGroup))->FindMemberStation(kShip);
                        return FindUnit(kShip)->groupId == kGroup && st != nullptr && st->kind == 4 && st->outerRange == 7000;
                    }});
    rows.push_back({"force unassigned with a list", order(37, {kBlue, 0}, ids({kAirGroup, kHelicopter})), [&] {
                        return (FindUnit(kHelicopter)->Flags() & 0x80000000u) != 0 && (FindUnit(kAirGroup)->Flags() & 0x80000000u) != 0 &&
                               blue()->operations.MissionOf(kHelicopter) == OperationsManager::kNoMission;
                    }});
    rows.push_back({"an air strike on Red's boat", order(22, {kBlue}, ids({kHelicopter}) + ids({kDieselSub})), [&] {
                        OperationsManager& ops = blue()->operations;
                        const std::string* name = ops.MissionName(ops.MissionOf(kHelicopter));
                        const MissionRec* m = ops.FindMission(ops.MissionOf(kHelicopter));
                        const std::string named = ResourceLoader::Load(0x7B010C);
                        return name != nullptr && *name == (named.empty() ? std::string("Intercept") : named) && m != nullptr &&
                               (m->flags & 0x80002404u) == 0x80002404u;
                    }});
    ASSERT_EQ(reload.size(), 4u);
    struct Booked {
        std::uint16_t mount, mountEntry, room, roomEntry;
        bool operator==(const Booked&) const = default;
    };
    const auto booked = [&] {
        Unit* destroyer = FindUnit(1);
        Mount* m = destroyer->mounts.Find(reload[0]);
        Mount* r = destroyer->magazines.Find(reload[2]);
        return Booked{m->inTransfer, m->FindWeapon(reload[1])->reserveValue, r->inTransfer, r->FindWeapon(reload[3])->reserveValue};
    };
    Booked unbooked{};
    OnSessionThread([&] { unbooked = booked(); });
    rows.push_back({"a reload of 4 booked at both ends", order(23, {4, reload[0], reload[1], 1, reload[2], reload[3], 1, 0, 1}), [&] {
                        const Booked b = booked();
                        return b == Booked{static_cast<std::uint16_t>(unbooked.mount + 4), static_cast<std::uint16_t>(unbooked.mountEntry + 4),
                                           static_cast<std::uint16_t>(unbooked.room + 4), static_cast<std::uint16_t>(unbooked.roomEntry + 4)} &&
                               FindNextUnitEvent(Code(EventType::Reload), nullptr, 1) != nullptr;
                    }});
    std::uint16_t strike = 0;
    rows.push_back({"an intercept of Red's boat", order(26, {kBlue}, ids({kHelicopter}) + ids({kDieselSub})), [&] {
                        const std::uint16_t now = blue()->operations.MissionOf(kHelicopter);
                        if (strike == 0) strike = now;  // the strike's, on the first look
                        return now > strike;
                    }});
    rows.push_back({"a torpedo retargeted on Red's boat", order(64, {kFish, kDieselSub, LatLonPoint::kInvalid, LatLonPoint::kInvalid}),
                    [&] { return static_cast<Weapon*>(FindUnit(kFish))->targetId == kDieselSub; }});
    const auto launchBlock = [&] {
        PlaneRecRefList list;
        auto ref = std::make_unique<PlaneRecRef>(1);
        ref->hostId = kFlattop;
        ref->entryId = kWing;
        ref->count = 2;
        list.Insert(std::move(ref));
        ByteWriter w;
        list.Write(w);
        w.u8(0);
        return w.Data();
    };
    rows.push_back({"a launch from the list", order(36, {}, launchBlock()), [&] {
                        std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
                        for (GameEvent* e = FindNextUnitEvent(Code(EventType::LaunchAircraft), nullptr, kFlattop); e;
                             e = FindNextUnitEvent(Code(EventType::LaunchAircraft), e, kFlattop)) {
                            auto* l = static_cast<LaunchAircraftEvent*>(e);
                            out.emplace_back(l->entryId.Get(), l->groupSize);
                        }
                        return out == std::vector<std::pair<std::uint16_t, std::uint16_t>>{{kWing, 2}};
                    }});
    rows.push_back({"a nuclear boat's recharge", order(60, {kNuclearSub, 1}), [&] { return static_cast<Sub*>(FindUnit(kNuclearSub))->recharging == 0; }, true});
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::uint64_t refused = queue->Counts().refused.load(), bad = queue->Counts().badBody.load();
        From("P1", *row.order, "Alpha");
        if (row.refused) {
            ASSERT_TRUE(Eventually([&] { return queue->Counts().refused.load() == refused + 1; }));
        }
        EXPECT_TRUE(Eventually([&] {
            bool done = false;
            OnSessionThread([&] { done = row.done(); });
            return done;
        }));
        if (!row.refused) {
            EXPECT_EQ(queue->Counts().refused.load(), refused);
        }
        EXPECT_EQ(queue->Counts().badBody.load(), bad);
    }
    OnSessionThread([&] {
        session->SetLogNames("", "");
        Logger::Release(eventLog);
    });
    EXPECT_NE(ReadAll(eventLog).find("refused: Can't toggle recharge for a nuclear-powered submarine!"), std::string::npos);
}

namespace {
class HostedStateFileTest : public HostedGameTest {
protected:
    void SetUp() override
    {
        stateDir = states.Dir() + "states";
        std::filesystem::create_directories(stateDir);
        HostedGameTest::SetUp();
    }
    /// Acknowledges update `number` for both players and waits for the next one.
    void AckAndAwaitNext(std::uint32_t number)
    {
        net.TakeSent();
        for (const char* p : {"P1", "P2"}) From(p, MsgClientAck(p, number), "Alpha");
        Pump();
        ASSERT_TRUE(Eventually([&] { return net.Count("Alpha", 1) >= 1; })) << "after update " << number;
    }
    TempFolder states{"hostedstate"};
};
}  // namespace

// With a state folder, the server writes the session's world right after each update: "Alpha.<k>.SAV"
// exists as update k goes out, reads back as a game, and its replica is the server's world's.
TEST_F(HostedStateFileTest, EachUpdateLeavesTheSessionsWorldInTheStateFolder)
{
    RegisterUnitClass('S', [] { return std::make_unique<testunit::TestUnit>('S'); });
    struct ShipsAgain {
        ~ShipsAgain() { RegisterVesselClasses(); }
    } shipsAgain;
    PaceAsTheServer();
    Begin();
    for (std::uint32_t number = 1; number <= 3; ++number) {
        SCOPED_TRACE("update " + std::to_string(number + 1));
        // The Blue ship moves on the server before the update that carries it.
        OnSessionThread([&] {
            Unit* u = FindUnit(kBlueShip);
            u->SetLocation(LatLonPoint(u->location.latitude + 64 * number, u->location.longitude + 32));
        });
        AckAndAwaitNext(number);
        const std::string path = stateDir + "/Alpha." + std::to_string(number + 1) + ".SAV";
        ASSERT_TRUE(std::filesystem::is_regular_file(path));
        // The session waits for the acknowledgements: its world is the one the update was written from.
        std::string serverImage;
        LatLonPoint serverBlue;
        OnSessionThread([&] {
            serverImage = replicaimage::Of(*CurrentSession()->arena);
            serverBlue = FindUnit(kBlueShip)->location;
        });
        const std::string bytes = states.Read("states/Alpha." + std::to_string(number + 1) + ".SAV");
        ByteReader r(bytes);
        auto probe = std::make_unique<Session>();
        PlayersGameScope scope(*probe);
        std::string error;
        ASSERT_TRUE(ReadGameFile(*probe, r, tiles.Dir(), error)) << error;
        EXPECT_EQ(FindUnit(kBlueShip)->location, serverBlue);
        probe->arena->BindChangeTracking(0);  // sized as a client's world is
        EXPECT_EQ(replicaimage::Of(*probe->arena), serverImage);
        probe.reset();
    }
    EXPECT_FALSE(std::filesystem::exists(stateDir + "/Alpha.1.SAV"));  // the start data is no update
}

// A state folder that cannot be written to loses the state files only: the game goes on, and the debug
// log hears of the first failure.
TEST_F(HostedStateFileTest, AnUnwritableStateFolderStopsNothing)
{
    std::filesystem::remove_all(stateDir);
    mptest::WriteBytes(stateDir, "a file where the folder was");
    const std::string log = states.File("debug.txt");
    Logger::InitializeTextLog(log);
    SetDebugLogName(log);
    PaceAsTheServer();
    Begin();
    for (std::uint32_t number = 1; number <= 3; ++number) AckAndAwaitNext(number);
    EXPECT_EQ(session->state.load(), 4u);
    SetDebugLogName("");
    Logger::Release(log);
    EXPECT_EQ(states.Read("states"), "a file where the folder was");
    const std::string text = states.Read("debug.txt");
    const std::string line = "State file " + stateDir + "/Alpha.2.SAV not written";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find("Alpha.3.SAV"), std::string::npos) << "only the first failure: " << text;
}

// A session's name picks the file's name only, never its folder.
TEST(ServerStateFileName, TheSessionsNameNeverLeavesTheFolder)
{
    const struct {
        const char* session;
        const char* file;
    } cases[] = {
        {"Alpha", "Alpha.7.SAV"},     {"../../etc/passwd", ".._.._etc_passwd.7.SAV"},
        {"..", "__.7.SAV"},           {"/abs", "_abs.7.SAV"},
        {"a\\b", "a_b.7.SAV"},        {"", "_.7.SAV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        const std::string path = mplr::StateFilePath("/tmp/states", c.session, 7);
        EXPECT_EQ(path, std::string("/tmp/states/") + c.file);
        EXPECT_EQ(std::filesystem::path(path).parent_path(), "/tmp/states");
    }
    EXPECT_EQ(mplr::StateFilePath("/tmp/states/", "Alpha", 12), "/tmp/states/Alpha.12.SAV");
}


// An order given right at the start of the two-player battle, its path with it, while the other player's
// client still reads the start data (the world steps on once both have it): the destroyer joins the
// plotted mission on that path and keeps both through the first updates. The player's side begins with
// the scenario's patrol dissolved, so the ship starts in NoMission.
TEST_F(HostedGameTest, AnOrderGivenAtTheStartKeepsItsShipOnItsPathThroughTheFirstUpdates)
{
    BeginTheTwoPlayerBattle();
    if (HasFatalFailure()) return;
    EXPECT_EQ(LookAtTheBlueDestroyer().mission, OperationsManager::kNoMission);
    // Blue's player has the start and orders at once: the Path button's message, then two points of open
    // sea south-west of the ship; Red's acknowledgement comes after.
    From("P1", MsgClientAck("P1", 1), "Alpha");
    GiveTheBlueDestroyerItsPath();
    From("P2", MsgClientAck("P2", 1), "Alpha");
    for (int update = 0; update < 6; ++update) {
        const std::uint32_t next = NextUpdate();
        ASSERT_NE(next, 0u) << "update " << update + 2;
        const ShipSeen seen = LookAtTheBlueDestroyer();
        EXPECT_EQ(seen.mission, OperationsManager::kPlotted) << "update " << next;
        EXPECT_GE(seen.points, 1u) << "update " << next;
        for (const char* p : {"P1", "P2"}) From(p, MsgClientAck(p, next), "Alpha");
    }
}

// The Path button let go over a path the client refuses (one that crosses land) sends the given-orders
// message alone: the destroyer, plotted on its path already, keeps both through the next updates, as the
// game keeps a unit's path when it refuses a new one.
TEST_F(HostedGameTest, TheGivenOrdersMessageAloneLeavesAPlottedShipItsPath)
{
    BeginTheTwoPlayerBattle();
    if (HasFatalFailure()) return;
    for (const char* p : {"P1", "P2"}) From(p, MsgClientAck(p, 1), "Alpha");
    GiveTheBlueDestroyerItsPath();
    std::uint32_t next = NextUpdate();
    ASSERT_NE(next, 0u);
    ASSERT_EQ(LookAtTheBlueDestroyer().mission, OperationsManager::kPlotted);
    MsgUnitOrder given(14);
    given.numbers = {sample::kTwoPlayerBlueShip};
    From("P1", given, "Alpha");
    for (int update = 0; update < 3; ++update) {
        for (const char* p : {"P1", "P2"}) From(p, MsgClientAck(p, next), "Alpha");
        next = NextUpdate();
        ASSERT_NE(next, 0u);
        const ShipSeen seen = LookAtTheBlueDestroyer();
        EXPECT_EQ(seen.mission, OperationsManager::kPlotted) << "update " << next;
        EXPECT_EQ(seen.points, 2u) << "update " << next;
    }
    EXPECT_EQ(queue->Counts().refused.load(), 0u);
}
