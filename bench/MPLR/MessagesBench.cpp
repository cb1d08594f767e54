// Decoding, checking and dispatching one lobby message on the server, and rebuilding the status
// window's lines for 64 players (the main loop does it on a change; a pass is about 50 ms).
#include <benchmark/benchmark.h>

#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/ServerStatusWindow.h"
#include "tests/support/MpFakeNetwork.h"

namespace {

// Each message benchmark encodes one payload up front, then times decoding it into the queue's
// default list and dispatching it from there. The rig supplies a server queue on a fake network
// with three players already joined. The status benchmark needs no queue: it times building text
// from 64 made-up player records.
struct Rig {
    // Declared before the queue, which is given its address: members are destroyed in reverse
    // order, so the network outlives the queue.
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
    Rig()
    {
        MessageQueue::Settings s;
        s.ownName = "Server";
        s.network = &net;
        queue = std::make_unique<MessageQueue>(s);
        for (const char* name : {"P1", "P2", "P3"}) queue->OnJoined(name);
        // Works off the joins before timing starts, so the first timed dispatch meets the
        // benchmark's own message.
        while (queue->ProcessNetworkMessages()) {
        }
        net.TakeSent();
    }
};

void DecodeAndDispatch(benchmark::State& state, const MessageBase& message)
{
    Rig rig;
    const std::string payload = mptest::Envelope("P1", 0, message);
    for (auto _ : state) {
        rig.queue->DecodeMessage(payload.data(), static_cast<std::uint32_t>(payload.size()), "P1", rig.queue->DefaultList());
        rig.queue->DispatchNextMessage(rig.queue->DefaultList());
        // Replies pile up in the fake network; emptying it now and then bounds memory and spreads
        // the cost over many passes.
        if (rig.net.sent.size() > 1024) rig.net.TakeSent();
    }
}

void BM_Chat(benchmark::State& state) { DecodeAndDispatch(state, MsgChat(0, std::string("P1 (all) : hello\n"))); }
void BM_ClientAck(benchmark::State& state)
{
    MsgClientAck ack;
    ack.name = "P1";
    ack.value = 7;
    DecodeAndDispatch(state, ack);
}
void BM_GetBattlesets(benchmark::State& state)
{
    MsgGetBattlesets get;
    get.name = "P1";
    DecodeAndDispatch(state, get);
}
// The envelope comes from P1 but the record describes P2.
void BM_RefusedStatus(benchmark::State& state)
{
    ClientData other;
    other.name = "P2";
    other.sideId = 1;
    DecodeAndDispatch(state, MsgClientStatusChange(other));
}

void BM_StatusLines64(benchmark::State& state)
{
    std::vector<ClientData> players(64);
    for (std::size_t i = 0; i < players.size(); ++i) {
        players[i].name = "Player" + std::to_string(i);
        // Sessions 0 to 3 get 13 players each and session 4 gets 12.
        players[i].sessionId = static_cast<std::uint32_t>(i % 5);
        players[i].lastAck = 1000 + static_cast<std::uint32_t>(i);
        players[i].status = i % 7 == 0 ? std::uint32_t{ClientData::kController} : 0u;
    }
    for (auto _ : state) {
        std::string text = ServerStatusWindow::BuildLines(players, 76, [](std::uint32_t id) { return 40LL * id; });
        benchmark::DoNotOptimize(text);
    }
}

}  // namespace

BENCHMARK(BM_Chat);
BENCHMARK(BM_ClientAck);
BENCHMARK(BM_GetBattlesets);
BENCHMARK(BM_RefusedStatus);
BENCHMARK(BM_StatusLines64);
