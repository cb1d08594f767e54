// A sequence of payloads as the server would send them to a client: each a u16 length and its bytes,
// on the default group. The client queue decodes, checks and executes them by its own pump; whatever
// it refuses ends the connection (a new queue takes the next input).
#include "FuzzTarget.h"
#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "MISSION/OperationsManager.h"
#include "common/GameErrors.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "support/SensingWorld.h"
#include "support/TempFolder.h"
#include "support/TestUnit.h"
#include "MPLR/Lobby.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/Renames.h"
#include "scenario/ReferencePoint.h"
#include "support/MpFakeNetwork.h"
#include "support/MpMessageFill.h"

namespace {

// State that outlives a single input. The queue is given a pointer to net, so net is declared
// first and is destroyed after it.
struct Client {
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
    void Make()
    {
        // The old queue goes before its successor is built on the same net; the assignment below
        // would otherwise have both alive for a moment.
        queue.reset();
        MessageQueue::Settings s;
        s.ownName = "Bob";
        s.host = "127.0.0.1";
        s.port = "1";
        s.network = &net;
        queue = std::make_unique<MessageQueue>(s);
        // The lobby's messages act on an open lobby (headless: no window manager here).
        lobby::OpenLobby();
    }
};

// Writes what the target's read loop takes apart: for each payload a u16 size, then its bytes. A
// payload must stay under 65536 bytes, because the cast would cut the size and every later payload
// would be read from the wrong place.
std::string Sequence(const std::vector<std::string>& payloads)
{
    ByteWriter w;
    for (const std::string& p : payloads) {
        w.u16(static_cast<std::uint16_t>(p.size()));
        w.bytes(p);
    }
    return w.Data();
}

// Builds the player record that a status change carries. It takes this program's own version, so
// the seeds keep in step with the build; session 0 stands for a player who is in no session, as
// when Bob leaves again in "join-and-leave".
ClientData Record(const std::string& name, std::uint32_t session, std::uint32_t status)
{
    ClientData d;
    d.name = name;
    d.sessionId = session;
    d.status = status;
    d.programVersion = mplr::OwnProgramVersion();
    return d;
}

/// The map the games are played on: its tile files, written once, are where the client looks for them.
const std::string& MapFolder()
{
    static TempFolder* f = new TempFolder("mpclientfuzz");  // lives until the process ends
    // The initialiser runs on the first call only; later calls just return the path. The scratch
    // session exists to have LoadMap fill the folder and is gone when the lambda returns.
    static const std::string folder = [] {
        Session scratch;
        sensingworld::LoadMap(scratch, f->Dir());
        SetMapFolder(f->Dir());
        return f->Dir();
    }();
    return folder;
}

/// A game of two sides with a ship each, as a hosted session writes it: its start data (update 1)
/// and the update after a move.
struct HostedGame {
    // Either stays empty when its writer reports failure; FuzzSeeds tests both before it builds
    // any seed from a game.
    std::string start, update;
    std::string renamed;  ///< the update with a renames section: Blue's point renamed
};
// Builds a session, makes it current, and takes three snapshots of the same world in turn: the
// whole game, the update after one ship has moved, and that update with a rename added. The order
// matters, since each snapshot builds on the state the one before left behind.
HostedGame MakeHostedGame()
{
    HostedGame out;
    Session* was = CurrentSession();
    auto host = std::make_unique<Session>();
    SetCurrentSession(host.get());
    if (!sensingworld::LoadMap(*host, MapFolder())) return out;
    Arena& world = *host->arena;
    for (std::uint16_t side : {1, 2}) {
        world.Sides().AddSide(side, side == 1 ? "Blue" : "Red");
        // Unit numbers are 4 + side, so Blue has ship 5 and Red ship 6. The event seeds refer to
        // the ships by these numbers.
        auto unit = std::make_unique<testunit::TestUnit>('S', static_cast<std::uint16_t>(4 + side));
        unit->sideId = side;
        unit->SetLocation(LatLonPoint(4096 * 60 * 9, 4096 * 60 * 4));
        world.Units().Insert(std::move(unit));
        world.Sides().Find(side)->operations.AssignUnit(static_cast<std::uint16_t>(4 + side), OperationsManager::kNoMission);
    }
    ReferencePoint* point = world.Sides().Find(1)->AddReferencePoint(LatLonPoint(4096 * 60 * 9, 4096 * 60 * 4));
    ByteWriter w;
    // The start data opens with ten bytes: 4 for update number 1, then 2 and 4 bytes of zeros. The
    // "game-recording" seed cuts off exactly these ten, so a change here must be made there too.
    w.u32(1);
    w.u16(0);
    w.u32(0);
    // Bound before the ship moves, and with 2, the number that the update below opens with.
    world.BindChangeTracking(2);
    // The client channel is set just for writing the game and is put back to 0 straight after.
    host->recordChannelMask = Arena::kClientChannel;
    if (WriteGameFile(*host, w, false)) out.start = w.Data();
    host->recordChannelMask = 0;
    // Blue's ship moves by 640 in the first coordinate, which gives the update a change to carry.
    world.Units().Find(5)->SetLocation(LatLonPoint(4096 * 60 * 9 + 640, 4096 * 60 * 4));
    ByteWriter u;
    u.u32(2);
    if (world.WriteCycleUpdate(u)) out.update = u.Data();
    point->SetName("Station Alfa");
    // The renames are appended to the same writer, so this snapshot is the whole update plus one
    // more section. out.update was copied earlier and stays without it.
    WriteRenames(world, {{RenameKind::ReferencePoint, 1, point->GetId()}}, u);
    out.renamed = u.Data();
    host.reset();
    SetCurrentSession(was);
    return out;
}

/// A chunk message in the server's envelope.
std::string Chunk(std::uint32_t serial, int type, std::string bytes, bool last)
{
    ChunkMessage m(type);
    m.chunk = std::move(bytes);
    // A body sent in pieces has 0 here on all but its final piece.
    m.last = last ? 1 : 0;
    return mptest::Envelope("Hub", serial, m);
}

}  // namespace

// The client is kept from one input to the next, so the steps after the pump clear the traffic,
// the open game and, when needed, the queue itself. Without them an input's result would depend on
// those run before it.
ORVANEL_FUZZ_TARGET(data, size)
{
    static Client* client = [] {
        // Games arrive with the test units' letter; their reports go nowhere.
        RegisterUnitClass('S', [] { return std::make_unique<testunit::TestUnit>('S'); });
        SetGameMessageListener([](const std::string&) {});
        // Called for its side effect: it sets the map folder, so the tiles are in place before any
        // input can start a game.
        MapFolder();
        auto* c = new Client;  // lives until the process ends
        c->Make();
        return c;
    }();
    ByteReader r(FuzzBytes(data, size));
    // A length needs two bytes, so a single byte left at the end is ignored.
    while (r.ok() && r.Left() >= 2) {
        const std::uint16_t length = r.u16();
        const std::string_view payload = r.bytes(length);
        // A length that runs past the end stops the reading. With length 10 and 4 bytes left, that
        // payload is dropped, while those already delivered are still processed.
        if (!r.ok()) break;
        client->net.Deliver("Bob", std::string(payload));
    }
    // At most 64 passes, so that one input cannot hold the target here; it ends sooner once a pass
    // reports nothing more to do.
    for (int i = 0; i < 64 && client->queue->ProcessNetworkMessages(); ++i) {
    }
    client->net.TakeSent();
    // Messages that the passes did not reach must not leak into the next input.
    client->net.inbox.clear();
    CloseCurrentSession();
    // A refused payload has ended the connection, and more than 64 known players would keep
    // growing over the inputs; either way a new queue starts afresh.
    if (!client->queue->Connected() || client->queue->PlayersSnapshot().size() > 64) client->Make();
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    using mptest::Envelope;
    std::vector<FuzzSeed> seeds;
    // The lobby prelude shared by the seeds: its five messages take serials 0 to 4, and what
    // follows is numbered from 5 or 6 on.
    const std::string hub = Envelope("Hub", 0, MsgNewPlayer("Hub"));
    const std::string hubStatus = Envelope("Hub", 1, MsgClientStatusChange(Record("Hub", 0, ClientData::kServer)));
    const std::string bob = Envelope("Hub", 2, MsgNewPlayer("Bob"));
    const std::string ann = Envelope("Hub", 3, MsgNewPlayer("Ann"));
    const std::string alpha = Envelope("Hub", 4, MsgSessionInfo(SessionInfo{1, "Alpha", 1}));
    seeds.push_back({"lobby", Sequence({hub, hubStatus, bob, ann, alpha})});
    seeds.push_back({"join-and-leave",
                     Sequence({hub, hubStatus, bob, ann, alpha, Envelope("Hub", 5, MsgClientStatusChange(Record("Bob", 1, 0x10))),
                               Envelope("Hub", 6, MsgClientStatusChange(Record("Bob", 0, 0x10))),
                               Envelope("Hub", 7, MsgSessionInfo(SessionInfo{1, "Alpha", 5})),
                               Envelope("Hub", 8, MsgRemovePlayer("Ann"))})});
    MsgScenarioSides sides;
    sides.sides = {{1, "Blue"}, {2, "Red"}};
    BattlesetInfoList catalogue;
    // Key 3 is the one that MsgSelectBattleset(3) names in the seed below, so the choice finds an
    // entry in the list.
    catalogue.entries[3].displayName = "North Sea";
    catalogue.entries[3].scenarios.entries[0] = ScenarioInfo{"first.scn", "First", "one"};
    seeds.push_back({"choosing",
                     Sequence({hub, hubStatus, bob, ann, alpha, Envelope("Hub", 5, MsgClientStatusChange(Record("Bob", 1, 0x10))),
                               Envelope("Hub", 6, MsgBattlesetList(catalogue)), Envelope("Hub", 7, MsgSelectBattleset(3)),
                               Envelope("Hub", 8, MsgSelectScenario(0, 1)), Envelope("Hub", 9, sides),
                               Envelope("Hub", 10, MsgChat(0, std::string("Ann (all) : hello\n"))),
                               Envelope("Hub", 11, MsgClientControllerMode(true))})});
    // A game: Bob joins Alpha as Blue, the start data and an update in chunks, then the game's own
    // messages over that world.
    const HostedGame game = MakeHostedGame();
    // The start data also travels whole in one payload, whose size must fit in a u16. The limit of
    // 60000 leaves over 5000 bytes for the envelope. If the game could not be made, only the game
    // seeds are left out.
    if (!game.start.empty() && game.start.size() < 60000 && !game.update.empty()) {
        ClientData blue = Record("Bob", 1, 0);
        blue.sideId = 1;
        const std::vector<std::string> joined{hub, hubStatus, bob, ann, alpha, Envelope("Hub", 5, MsgClientStatusChange(blue))};
        // Copies the prelude for each seed, so that every one joins Alpha as Blue from the
        // beginning.
        const auto with = [&](std::vector<std::string> more) {
            std::vector<std::string> all = joined;
            all.insert(all.end(), more.begin(), more.end());
            return Sequence(all);
        };
        // The second piece runs to the end, so an odd size loses nothing: 1001 bytes split into
        // 500 and 501.
        const std::size_t half = game.start.size() / 2;
        const std::string started = Chunk(6, 3, game.start, true);
        seeds.push_back({"game-start-in-chunks", with({Chunk(6, 3, game.start.substr(0, half), false),
                                                       Chunk(7, 3, game.start.substr(half), true),
                                                       Chunk(8, 1, game.update, true)})});
        // Every message made here has serial 9, even where a seed sends several of them in a row.
        const auto layout = [](int type, std::vector<std::int64_t> numbers, std::vector<std::string> blocks = {}) {
            LayoutMessage m(type);
            m.numbers = std::move(numbers);
            m.blocks = std::move(blocks);
            return Envelope("Hub", 9, m);
        };
        ByteWriter overlay;
        overlay.u32(0);
        ByteWriter recording;
        recording.u32(1);
        // Leaves out the ten header bytes that MakeHostedGame wrote and puts a u32 of 1 in their
        // place.
        recording.bytes(game.start.substr(10));
        // The update is cut after six bytes: the first piece holds its four-byte number and just
        // two bytes of what follows, so it makes sense only when joined to the second.
        seeds.push_back({"game-events", with({started, Chunk(7, 1, game.update.substr(0, 6), false),
                                              Chunk(8, 1, game.update.substr(6), true), layout(61, {1, 5}),
                                              layout(67, {6, 1, 0}), layout(25, {5, 6}), layout(45, {5}), layout(46, {}, {overlay.Data()}),
                                              Envelope("Hub", 10, MsgStaffMessage(0, "Staff: contact.", 0, 0x100, 0)),
                                              Envelope("Hub", 11, MsgGameOver())})});
        seeds.push_back({"game-renames", with({started, Chunk(7, 1, game.renamed, true)})});
        // Both chunks carry update number 2, so the second repeats one that the client has already
        // been sent.
        seeds.push_back({"game-repeat-and-gap", with({started, Chunk(7, 1, game.update, true),
                                                      Chunk(8, 1, game.update, true)})});
        seeds.push_back({"game-recording", with({layout(53, {}, {recording.Data()})})});
        seeds.push_back({"database-chunks", with({Chunk(6, 44, std::string(40, '\0'), false),
                                                  Chunk(7, 44, std::string(40, '\0'), true)})});
    }
    // Every type as the shared writers fill it, after the lobby.
    for (std::uint32_t type = 1; type <= kHighestMessageType; ++type) {
        std::unique_ptr<MessageBase> m = mptest::Filled(type);
        // Type numbers for which the writers make no message yield null and get no seed.
        if (!m) continue;
        seeds.push_back({"type-" + std::to_string(type), Sequence({hub, hubStatus, bob, Envelope("Hub", 9, *m)})});
    }
    return seeds;
}
