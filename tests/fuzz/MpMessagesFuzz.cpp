// One payload as a client's connection "P1" delivers it to the server: the envelope is decoded and
// checked, the body read by its type, and whatever is accepted is dispatched. Every body that reads is
// written again and must read back to the same bytes. Then the same payload reaches session "Alpha",
// which hosts a small world of two sides, from its controller P1 or its member P2 (the envelope's
// sender), and is carried out on this thread as the session's own.
#include "FuzzTarget.h"

#include <filesystem>

#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/MissionEdits.h"
#include "MPLR/Renames.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MPLR/ServerSession.h"
#include "Arena/Entities/Group.h"
#include "Arena/Formation/StationRecord.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/PlaneRecRef.h"
#include "common/ListOfFileMgr.h"
#include "common/StreamHelpers.h"
#include "common/PropertySet.h"
#include "Event/DeleteUnitEvent.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"
#include "support/MpFakeNetwork.h"
#include "support/MpMessageFill.h"
#include "support/SensingWorld.h"
#include "support/TempFolder.h"
#include "support/TestUnit.h"
#include "Arena/SessionFinder.h"
#include "Arena/Session.h"
#include "Arena/GameFile.h"
#include "scenario/ReferencePoint.h"
#include "scenario/Side.h"
#include "sensors/SensorStateEvent.h"
#include "sensors/CommStateEvent.h"

namespace mplr {
// Returns a reference to the pointer, so assigning through it changes which session this thread
// works for.
ServerSession*& ThreadSession();
}

namespace {

// Must fit in 16 bits, because ResetAlpha narrows it for SessionInfo; 60000 does, so the session
// and its info carry the same id.
constexpr std::uint32_t kAlpha = 60000;

// A slot for the session being read back. The lookup given to FindSessionsBy is a plain function
// pointer, which cannot capture a local, so PumpAlpha leaves the address here for it.
Session*& ProbeGame()
{
    static Session* game = nullptr;
    return game;
}

// Shared by all inputs: a queue that P1 and P2 have joined, and the session alpha, which is owned
// here and works through that queue. ResetAlpha puts the players and the state back before each
// use, but the world is not rebuilt, so accepted orders add up over the inputs.
struct Server {
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
    TempFolder tiles{"mpfuzz"};
    TempFolder saves{"mpfuzzsaves"};  // the scenario folder: saves go there and are cleared
    // The hosted session runs no thread of its own: this thread pumps it.
    std::unique_ptr<ServerSession> alpha;
    Server()
    {
        MessageQueue::Settings s;
        s.ownName = "Server";
        s.network = &net;
        s.maxSessions = 2;
        s.scenarioDir = saves.Dir();
        queue = std::make_unique<MessageQueue>(s);
        queue->OnJoined("P1");
        queue->OnJoined("P2");
        // Works off whatever the two joins queued, so that the first input starts with nothing
        // pending.
        while (queue->ProcessNetworkMessages()) {
        }
        // From here on the current session is looked up through the thread's ServerSession, which
        // is why ThreadSession must be set around any work on Alpha's world.
        FindSessionsBy(ServerSession::CurrentGame);
        // The world's test ships read back as the test units they are.
        RegisterUnitClass('S', [] { return std::make_unique<testunit::TestUnit>('S'); });
        alpha = std::make_unique<ServerSession>(*queue, kAlpha, "Alpha");
        auto game = std::make_unique<Session>();
        // If the map cannot be loaded, alpha still receives the game below, only without sides,
        // units or networks.
        if (sensingworld::LoadMap(*game, tiles.Dir())) {
            Arena& world = *game->arena;
            for (std::uint16_t side : {1, 2}) {
                world.Sides().AddSide(side, side == 1 ? "Blue" : "Red");
                // Side 1 gets ship 5 and side 2 ship 6 (4 + side); the order seeds count on these
                // numbers.
                auto unit = std::make_unique<testunit::TestUnit>('S', static_cast<std::uint16_t>(4 + side));
                unit->sideId = side;
                world.Units().Insert(std::move(unit));
                world.Sides().Find(side)->operations.AssignUnit(static_cast<std::uint16_t>(4 + side), OperationsManager::kNoMission);
            }
            for (std::uint16_t n : {1, 2}) {
                world.Networks().Insert(std::make_unique<Network>(n));
                // One ship in each network: ship 5 in network 1, ship 6 in network 2.
                world.Networks().Find(n)->AddMember(static_cast<std::uint16_t>(4 + n));
            }
            // Side 1's group and point, for the renames.
            auto group = std::make_unique<Group>();
            // The unit id and the group id are both 20, the number by which the rename, join and
            // detach seeds address the group.
            group->SetId(20);
            group->SetGroupId(20);
            group->sideId = 1;
            world.Units().Insert(std::move(group));
            world.Sides().Find(1)->AddReferencePoint(LatLonPoint(1000, 2000));
        }
        // Alpha is the thread's session only while it takes over the game. It is cleared again so
        // that the target's first pass runs outside any session.
        mplr::ThreadSession() = alpha.get();
        alpha->SetGame(std::move(game));
        mplr::ThreadSession() = nullptr;
    }
    /// P1 controls Alpha (not yet begun) and plays side 1, P2 plays side 2.
    void ResetAlpha()
    {
        alpha->state = 3;
        // The queue keeps its own record of the session, so the state is set in both places.
        queue->UpdateSessionInfo(SessionInfo{static_cast<std::uint16_t>(kAlpha), "Alpha", 3});
        for (const char* name : {"P1", "P2"}) {
            queue->SetClientSession(name, kAlpha);
            // Held for as long as d is in use, since it points into the queue's player list. It is
            // taken after SetClientSession and released at the end of each turn of the loop.
            ThreadSafe guard(queue->PlayersLock());
            if (ClientData* d = queue->FindPlayer(name)) {
                // The digit in the name decides: P1 gets side 1, P2 side 2.
                d->sideId = name[1] == '1' ? 1 : 2;
                d->lastAck = 0;
                // Set for one and cleared for the other on every reset, because an earlier payload
                // may have changed who controls the session.
                if (name[1] == '1') d->status |= ClientData::kController;
                else d->status &= ~ClientData::kController;
            }
        }
    }
    /// Orders go to the running game; after one, the world must still save and read back.
    void PumpAlpha(const std::string& from, std::string_view payload, bool order)
    {
        ResetAlpha();
        // Must follow ResetAlpha, which sets the state to 3.
        if (order) alpha->state = 4;
        // Goes to the group "Alpha" instead of the default group that the target's first delivery
        // uses.
        net.Deliver(from, std::string(payload), "Alpha");
        // Needed both for carrying out the payload and for saving the world after it, so it stays
        // set until the check is over.
        mplr::ThreadSession() = alpha.get();
        while (queue->ProcessNetworkMessages()) {
        }
        if (order && alpha->Game() != nullptr) {
            // Saves the world into memory and loads it into a second session, so Alpha's own game
            // is only read here.
            ByteWriter w;
            FuzzCheck(WriteGameFile(*alpha->Game(), w, false) && w.ok(), "the world saves after an order");
            Session probe;
            ProbeGame() = &probe;
            // While the file is read, lookups of the current session must find the probe and not
            // Alpha's game, which is still alive beside it.
            FindSessionsBy(+[] { return ProbeGame(); });
            ByteReader r(w.Data());
            std::string error;
            const bool read = ReadGameFile(probe, r, tiles.Dir(), error);
            // The lookup and the slot are put back before the result is checked; probe is a local,
            // and its address must not outlive this block.
            FindSessionsBy(ServerSession::CurrentGame);
            ProbeGame() = nullptr;
            FuzzCheck(read, "the saved world reads back");
        }
        mplr::ThreadSession() = nullptr;
        std::error_code ec;
        // Empties the folder but keeps it, so saves do not pile up over the inputs. The error
        // codes make a folder that cannot be opened or an entry that cannot be removed pass
        // without an exception.
        for (const auto& f : std::filesystem::directory_iterator(saves.Path(), ec)) std::filesystem::remove_all(f.path(), ec);
    }
};

// Compares the first writing with the second, not with the payload itself, since a payload may
// hold more than its message needs, such as spare bytes after the body, and still read well.
void RoundTrip(std::string_view payload)
{
    ByteReader env(payload);
    // Steps over the sender and the serial to reach the type. A payload too short for them shows
    // up in env.ok() below.
    env.str16();
    env.u32();
    const std::uint32_t type = env.u32();
    std::unique_ptr<MessageBase> m = env.ok() ? CreateMessage(type) : nullptr;
    if (!m) return;
    // The body begins where the envelope's fields ended.
    ByteReader body(payload.substr(env.Pos()));
    m->Read(body);
    // A body that does not read is simply refused, and there is nothing to compare; the same goes
    // for one the writer rejects below.
    if (!body.ok()) return;
    ByteWriter w;
    m->Write(w);
    if (!w.ok()) return;
    std::unique_ptr<MessageBase> again = CreateMessage(type);
    ByteReader back(w.Data());
    again->Read(back);
    ByteWriter w2;
    again->Write(w2);
    // The two halves catch different slips: bytes left over mean that Write puts out more than
    // Read takes, and differing data means that a value was lost or changed on the way.
    FuzzCheck(back.ok() && back.Left() == 0 && w2.Data() == w.Data(), "a body read back equal");
}

}  // namespace

// Each payload is used three times: for the round trip, as a message from P1 in the lobby, and
// inside Alpha. The lobby pass is cleaned up before Alpha's begins, so that P1 enters it from no
// session.
ORVANEL_FUZZ_TARGET(data, size)
{
    static Server* server = new Server;  // lives until the process ends
    const std::string_view payload = FuzzBytes(data, size);
    RoundTrip(payload);
    // Always delivered as coming from P1, whatever sender the envelope names, so a mismatch
    // between the two is tried as well.
    server->net.Deliver("P1", std::string(payload));
    while (server->queue->ProcessNetworkMessages()) {
    }
    server->net.TakeSent();
    // Sessions a payload created end with their last member's departure; keep the server's state small.
    for (const SessionInfo& s : server->queue->SessionInfos()) {
        // Sessions are told to stop before they are reaped: the loop below repeats until none are
        // left, and would wait on one that was never told.
        if (ServerSession* session = server->queue->FindSession(s.id)) session->stop = true;
    }
    while (server->queue->SessionCount() > 0) server->queue->ReapFinishedSessions();
    server->queue->SetClientSession("P1", 0);
    // In the session: as its member or as its controller, by the envelope's sender.
    ByteReader env(payload);
    const std::string sender = env.str16();
    env.u32();
    const std::uint32_t type = env.u32();
    // An envelope cut short or an unknown type gives null here; the cast below then yields null
    // too, and the payload is not treated as an order.
    std::unique_ptr<MessageBase> kind = env.ok() ? CreateMessage(type) : nullptr;
    // Any sender other than "P2" counts as P1, including names that belong to neither.
    server->PumpAlpha(sender == "P2" ? "P2" : "P1", payload, dynamic_cast<MsgUnitOrder*>(kind.get()) != nullptr);
    server->net.TakeSent();
    // Both leave Alpha, so the next input's lobby pass again finds P1 in no session.
    server->queue->SetClientSession("P1", 0);
    server->queue->SetClientSession("P2", 0);
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    std::vector<FuzzSeed> seeds;
    for (std::uint32_t type = 1; type <= kHighestMessageType; ++type) {
        std::unique_ptr<MessageBase> m = mptest::Filled(type);
        if (!m) continue;
        seeds.push_back({"type-" + std::to_string(type), mptest::Envelope("P1", type, *m)});
    }
    seeds.push_back({"create-session", mptest::Envelope("P1", 100, MsgCreateSession("Alpha", "P1"))});
    // The length is given so that the closing zero byte counts as the fifteenth character; without
    // it the string would end after the line break, at 14.
    seeds.push_back({"chat", mptest::Envelope("P1", 101, MsgChat(0, std::string("P1 (all) : hi\n\0", 15)))});
    seeds.push_back({"sender-bar", mptest::Envelope("P1|x", 102, MsgGetBattlesets())});
    // The session's messages as its member sends them (the controller's are the typed seeds above).
    for (std::uint32_t type : {2u, 21u, 28u, 29u, 32u, 43u, 48u, 49u, 50u, 54u}) {
        std::unique_ptr<MessageBase> m = mptest::Filled(type);
        if (m) seeds.push_back({"member-type-" + std::to_string(type), mptest::Envelope("P2", type, *m)});
    }
    seeds.push_back({"member-ack", mptest::Envelope("P2", 104, MsgClientAck("P2", 1))});
    seeds.push_back({"member-ack-other", mptest::Envelope("P2", 105, MsgClientAck("P1", 1))});
    seeds.push_back({"member-chunk", mptest::Envelope("P2", 106, MsgSendSessionChunk(49, 3, "P2"))});
    seeds.push_back({"controller-begin", mptest::Envelope("P1", 107, MsgBeginScenario(3))});
    // The highest number a u32 can hold, as a request far beyond the end of the data.
    seeds.push_back({"controller-chunk-far", mptest::Envelope("P1", 108, MsgSendSessionChunk(48, 0xFFFFFFFF, "P1"))});
    seeds.push_back({"controller-playback", mptest::Envelope("P1", 109, MsgSessionPlayback(1, 2))});
    seeds.push_back({"controller-save", mptest::Envelope("P1", 110, MsgSaveGame())});
    // Orders with their nested blocks as the game's own writers make them.
    const auto order = [&](const std::string& name, int type, std::vector<std::int64_t> numbers, std::vector<std::string> blocks) {
        // Takes raw numbers and blocks instead of a typed constructor, so that seeds can also hold
        // values such a constructor would not produce. All are sent by P1, the controller.
        MsgUnitOrder m(type);
        m.numbers = std::move(numbers);
        m.blocks = std::move(blocks);
        seeds.push_back({name, mptest::Envelope("P1", 103, m)});
    };
    ListOf<GameEvent> events;
    events.Append(new SetSpeedEvent(5, 12));
    events.Append(new SetSpeedEvent(5, 20));
    ByteWriter eventBlock;
    WriteEventList(events, eventBlock);
    ListOfFileMgr<PathPoint> points;
    for (std::int32_t i = 0; i < 3; ++i) {
        auto* p = new PathPoint();
        // Gives the points (0, 0), (1000, 2000) and (2000, 4000).
        p->location = LatLonPoint(1000 * i, 2000 * i);
        points.Append(p);
    }
    ByteWriter pathBlock;
    points.Write(pathBlock);
    // The same values in the same order as the "client-zone" seed passes to MsgSetThreatPoly: 0,
    // the path, 0x12 and 1.
    ByteWriter zone;
    zone.u16(0);
    zone.bytes(pathBlock.Data());
    zone.u32(0x12);
    zone.u16(1);
    auto rules = AdoptSmart<PropertySet>(new PropertySet);
    rules->SetInteger("WeaponsTight", 7);
    ByteWriter rulesBlock;
    rulesBlock.u16(1);
    rules->WriteBinary(rulesBlock);
    ByteWriter lists;
    // Two lists, each led by its count: 2 with 7 and 8, then 1 with 9.
    for (std::uint16_t v : {2, 7, 8, 1, 9}) lists.u16(v);
    ByteWriter mission;
    mission.u16(1);
    WriteString("Picket", mission);
    mission.u16(3);
    WriteMissionSettingsMessage(mission, MissionSettings());
    mission.u16(0);
    // Six bytes are three u16 values, so the mission gets just the first list: 2, 7, 8.
    mission.bytes(lists.Data().substr(0, 6));
    mission.u8(0);
    order("order-mission", 18, {}, {mission.Data()});
    // Unit 5, group 20, the station's kind, then its record. The launch order reuses this block
    // from its fifth byte on, so the order of the fields matters there too.
    ByteWriter joinBlock;
    joinBlock.u16(5);
    joinBlock.u16(20);
    joinBlock.u8(StationRecord::kFixed);
    if (auto station = StationRecord::Create(StationRecord::kFixed)) {
        station->SetId(5);
        station->Write(joinBlock);
    }
    order("order-join-group", 35, {}, {joinBlock.Data()});
    order("order-patrol", 17, {5, 1, 9000, 0, 4000, 0, 1}, {});
    order("order-event", 5, {}, {eventBlock.Data()});
    order("order-event-at-point", 6, {5, 1000, 2000}, {eventBlock.Data()});
    order("order-path", 8, {5}, {pathBlock.Data()});
    order("order-intercept", 26, {1}, {lists.Data()});
    // The explicit length keeps the zero bytes; a plain C string would end at the first of them.
    order("order-unassign", 37, {1, 0}, {std::string("\5\0\6\0", 4)});
    order("order-threat-zone", 39, {}, {zone.Data()});
    order("order-sonobuoys", 62, {5, 0x7FFFFFFF, 0}, {});
    order("order-rules", 63, {}, {rulesBlock.Data()});
    order("order-air-strike", 22, {1}, {lists.Data()});
    order("order-reload", 23, {-4, 1, 1, 5, 1, 1, 5, 1, 1}, {});
    order("order-recharge", 60, {5, 1}, {});
    order("order-retarget", 64, {40, 6, 0x7FFFFFFF, 0x7FFFFFFF}, {});
    order("order-rename-group", 68, {1, 1, 20}, {"Hunter Killer"});
    order("order-rename-point", 68, {2, 1, 1}, {"Station Alfa"});
    // Unit 5 exists but is a ship, so this names a real unit under the kind meant for groups.
    order("order-rename-ship", 68, {1, 1, 5}, {"Not a Group"});
    order("order-rename-long", 68, {2, 1, 1}, {std::string(32, 'N')});
    PlaneRecRefList aircraft;
    auto ref = std::make_unique<PlaneRecRef>(1);
    ref->hostId = 5;
    ref->entryId = 1;
    ref->count = 2;
    aircraft.Insert(std::move(ref));
    ByteWriter launch;
    aircraft.Write(launch);
    // Skips four bytes, the two u16 ids of the unit and the group.
    launch.bytes(joinBlock.Data().substr(4));  // the station: kind, then its record
    order("order-launch", 36, {}, {launch.Data()});
    std::vector<std::unique_ptr<MissionEdit>> edited;
    edited.push_back(std::make_unique<MissionEdit>());
    edited.back()->missionId = 3;
    edited.back()->units.Insert(std::make_unique<MissionUnitRec>(5));
    // A copy, because each list owns its entries.
    edited.back()->aircraft.Insert(std::make_unique<PlaneRecRef>(*aircraft.First()));
    edited.back()->parameters = rules;
    ByteWriter missions;
    WriteMissionEdits(missions, edited);
    order("order-missions-edited", 20, {1}, {missions.Data()});
    // The refused kinds: a deletion inside a path point, a neutral zone, rules inheriting from a set.
    ListOfFileMgr<PathPoint> deleting;
    deleting.Append(new PathPoint());
    deleting.First()->AddEvent(new DeleteUnitEvent(5, 0));
    ByteWriter deletingPath;
    deleting.Write(deletingPath);
    order("order-path-deleting", 8, {5}, {deletingPath.Data()});
    ByteWriter neutral;
    neutral.u16(0);
    neutral.bytes(pathBlock.Data());
    // The zone's 0x12 from above with the top bit set as well.
    neutral.u32(0x80000012u);
    neutral.u16(0);
    order("order-neutral-zone", 39, {}, {neutral.Data()});
    auto inheriting = AdoptSmart<PropertySet>(new PropertySet);
    inheriting->SetParent(rules);
    inheriting->SetInteger("MissionAutoDefenseWeaponsTight", 1);
    ByteWriter inheritingBlock;
    inheritingBlock.u16(1);
    inheriting->WriteBinary(inheritingBlock);
    order("order-rules-inheriting", 63, {}, {inheritingBlock.Data()});
    // The lowest value of a signed 16-bit number in place of the -4 used before; its negation,
    // 32768, no longer fits in 16 bits.
    order("order-reload-lowest", 23, {-32768, 1, 1, 5, 1, 1, 5, 1, 1}, {});
    // Edited missions whose parameters inherit a set the server never had.
    auto stranger = AdoptSmart<PropertySet>(new PropertySet);
    stranger->SetName("Unheard-of parent");
    auto strangers = AdoptSmart<PropertySet>(new PropertySet);
    strangers->SetParent(stranger);
    // Changes the same edit again. The "order-missions-edited" seed is not affected, as its bytes
    // were written earlier.
    edited.back()->parameters = strangers;
    ByteWriter strangeMissions;
    WriteMissionEdits(strangeMissions, edited);
    order("order-missions-strange-parameters", 20, {1}, {strangeMissions.Data()});
    // The client's own constructors, one seed each.
    const auto client = [&](const std::string& name, const MessageBase& m) {
        seeds.push_back({"client-" + name, mptest::Envelope("P1", 120, m)});
    };
    SetSpeedEvent speed(5, 14);
    // A copy owned by this function. Several messages below take it as a bare pointer, so it must
    // live until the last of them is written; DeletePath releases it at the end.
    PathPoint* route = PathPoint::CopyPath(points.First());
    const LatLonPoint near(1000, 2000);
    client("chat", MsgChat(1, "P1 (net) : hi\n"));
    client("ack", MsgClientAck("P1", 1));
    client("event", MsgGameEvent(speed));
    client("event-at-point", MsgClientAddEventToPathPoint(5, *route, speed));
    client("path", MsgClientSetUnitPath(route, 5));
    // The same constructor with no path at all.
    client("no-path", MsgClientSetUnitPath(nullptr, 5));
    client("given-orders", MsgUnitGivenOrders(5));
    client("remove-events", MsgRemoveUnitEvents(5, 62));
    client("detach", MsgDetachUnit(20, 5));
    client("patrol", MsgShipPatrolSet(5, 1, 9000, 0, 4000, 0, 1));
    client("drop-contact", MsgDropContact(1, 6));
    client("air-strike", MsgAirStrike(1, lists.Data()));
    client("intercept", MsgIntercept(1, lists.Data()));
    client("reload", MsgReloadMount(2, 1, 1, 5, 1, 1, 5, 0));
    client("add-point", MsgAddRefPoint(1, near));
    client("move-point", MsgMoveRefPoint(1, 1, near));
    client("delete-point", MsgDeleteRefPoint(1, 1));
    client("hostile", MsgMarkContactHostile(1, 6, {6, 7}));
    // The station is a temporary that lives to the end of this statement, which is long enough for
    // the message to be written.
    client("join", MsgAddUnitToGroup(StationRecord::Create(StationRecord::kFixed).get(), 20, 5));
    client("launch", MsgLaunchAircraft(nullptr, aircraft));
    client("unassign", MsgForceUnassigned(1, 5, {}));
    client("threats", MsgChangeUnitThreats(5, 0x12));
    client("zone", MsgSetThreatPoly(0, route, 0x12, 1));
    client("probable-kill", MsgMarkContactAsProbableKill(1, 6));
    client("recharge", MessageToggleBatteryRecharge(5, 1));
    client("flagship", MsgChangeFlagship(1, 5));
    client("sonobuoys", MsgCreateSonobuoyLeg(5, route));
    client("rules", MessageSetRulesOfEngagement(1, *rules));
    client("retarget", MsgWeaponRetarget(40, 6, near));
    // The longer and the shorter argument list pick different constructors, so each has its own
    // seed.
    client("create-mission", MsgCreateMission(1, "Picket", 9, MissionSettings(), 6, {5}));
    client("create-zoned-mission", MsgCreateMission(1, "Picket", 3, MissionSettings(), {5}));
    client("missions-edited", MsgMissionsEdited(1));
    client("create-session", MsgCreateSession("Beta", "P1"));
    client("annex-chunk", MsgSendAnnexChunk(0, "P1"));
    client("battlesets", MsgGetBattlesets("P1"));
    client("sides", MsgGetScenarioSides("P1"));
    SensorStateEvent sensing;
    sensing.SetUnitId(5);
    client("station-sensors", MsgSetFormationSensorMode(5, sensing));
    CommStateEvent talking;
    talking.SetUnitId(5);
    client("station-comms", MsgClientSetFormationCommMode(5, talking));
    client("save", MsgSaveGame());
    client("rename", MsgRename(RenameKind::Group, 1, 20, "Hunter Killer"));
    PathPoint::DeletePath(route);
    return seeds;
}
