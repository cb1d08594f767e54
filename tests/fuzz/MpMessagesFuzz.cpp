// One payload as a client's connection "P1" delivers it to the server: the envelope is decoded and
// checked, the body read by its type, and whatever is accepted is dispatched. Every body that reads is
// written again and must read back to the same bytes.
#include "FuzzTarget.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/ServerSession.h"
#include "support/MpFakeNetwork.h"
#include "support/MpMessageFill.h"

namespace {

struct Server {
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
    Server()
    {
        MessageQueue::Settings s;
        s.ownName = "Server";
        s.network = &net;
        s.maxSessions = 2;
        queue = std::make_unique<MessageQueue>(s);
        queue->OnJoined("P1");
        queue->OnJoined("P2");
        while (queue->ProcessNetworkMessages()) {
        }
    }
};

void RoundTrip(std::string_view payload)
{
    ByteReader env(payload);
    env.str16();
    env.u32();
    const std::uint32_t type = env.u32();
    std::unique_ptr<MessageBase> m = env.ok() ? CreateMessage(type) : nullptr;
    if (!m) return;
    ByteReader body(payload.substr(env.Pos()));
    m->Read(body);
    if (!body.ok()) return;
    ByteWriter w;
    m->Write(w);
    if (!w.ok()) return;
    std::unique_ptr<MessageBase> again = CreateMessage(type);
    ByteReader back(w.Data());
    again->Read(back);
    ByteWriter w2;
    again->Write(w2);
    FuzzCheck(back.ok() && back.Left() == 0 && w2.Data() == w.Data(), "a body read back equal");
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    static Server* server = new Server;  // lives until the process ends
    const std::string_view payload = FuzzBytes(data, size);
    RoundTrip(payload);
    server->net.Deliver("P1", std::string(payload));
    while (server->queue->ProcessNetworkMessages()) {
    }
    server->net.TakeSent();
    // Sessions a payload created end with their last member's departure; keep the server's state small.
    for (const SessionInfo& s : server->queue->SessionInfos()) {
        if (ServerSession* session = server->queue->FindSession(s.id)) session->stop = true;
    }
    while (server->queue->SessionCount() > 0) server->queue->ReapFinishedSessions();
    server->queue->SetClientSession("P1", 0);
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
    seeds.push_back({"chat", mptest::Envelope("P1", 101, MsgChat(0, std::string("P1 (all) : hi\n\0", 15)))});
    seeds.push_back({"sender-bar", mptest::Envelope("P1|x", 102, MsgGetBattlesets())});
    return seeds;
}
