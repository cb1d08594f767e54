// A sequence of payloads as the server would send them to a client: each a u16 length and its bytes,
// on the default group. The client queue decodes, checks and executes them by its own pump; whatever
// it refuses ends the connection (a new queue takes the next input).
#include "FuzzTarget.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "MPLR/Lobby.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "support/MpFakeNetwork.h"
#include "support/MpMessageFill.h"

namespace {

struct Client {
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
    void Make()
    {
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

std::string Sequence(const std::vector<std::string>& payloads)
{
    ByteWriter w;
    for (const std::string& p : payloads) {
        w.u16(static_cast<std::uint16_t>(p.size()));
        w.bytes(p);
    }
    return w.Data();
}

ClientData Record(const std::string& name, std::uint32_t session, std::uint32_t status)
{
    ClientData d;
    d.name = name;
    d.sessionId = session;
    d.status = status;
    d.programVersion = mplr::OwnProgramVersion();
    return d;
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    static Client* client = [] {
        auto* c = new Client;  // lives until the process ends
        c->Make();
        return c;
    }();
    ByteReader r(FuzzBytes(data, size));
    while (r.ok() && r.Left() >= 2) {
        const std::uint16_t length = r.u16();
        const std::string_view payload = r.bytes(length);
        if (!r.ok()) break;
        client->net.Deliver("Bob", std::string(payload));
    }
    for (int i = 0; i < 64 && client->queue->ProcessNetworkMessages(); ++i) {
    }
    client->net.TakeSent();
    client->net.inbox.clear();
    CloseCurrentSession();
    if (!client->queue->Connected() || client->queue->PlayersSnapshot().size() > 64) client->Make();
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    using mptest::Envelope;
    std::vector<FuzzSeed> seeds;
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
    catalogue.entries[3].displayName = "North Sea";
    catalogue.entries[3].scenarios.entries[0] = ScenarioInfo{"first.scn", "First", "one"};
    seeds.push_back({"choosing",
                     Sequence({hub, hubStatus, bob, ann, alpha, Envelope("Hub", 5, MsgClientStatusChange(Record("Bob", 1, 0x10))),
                               Envelope("Hub", 6, MsgBattlesetList(catalogue)), Envelope("Hub", 7, MsgSelectBattleset(3)),
                               Envelope("Hub", 8, MsgSelectScenario(0, 1)), Envelope("Hub", 9, sides),
                               Envelope("Hub", 10, MsgChat(0, "Ann (all) : hello\n")),
                               Envelope("Hub", 11, MsgClientControllerMode(true))})});
    // Every type as the shared writers fill it, after the lobby.
    for (std::uint32_t type = 1; type <= kHighestMessageType; ++type) {
        std::unique_ptr<MessageBase> m = mptest::Filled(type);
        if (!m) continue;
        seeds.push_back({"type-" + std::to_string(type), Sequence({hub, hubStatus, bob, Envelope("Hub", 9, *m)})});
    }
    return seeds;
}
