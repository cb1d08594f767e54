// One client to the server on the loopback interface: the server is the library's endpoint, the
// client writes and reads frames with the library's frame code on a plain socket.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/NetAddress.h"
#include "platform/Socket.h"
#include "zephlib/INetwork.h"
#include "zephlib/NetworkFrame.h"
#include "zephlib/NetworkSubscriber.h"
#include "zephlib/src/NetworkServer.h"

namespace {

// Receives the server endpoint's callbacks and turns them into flags and a counter. These are
// atomic because the benchmark thread spins on them while the callbacks change them.
class Counting : public NetworkSubscriber {
public:
    void OnJoined(const std::string&) override { joined = true; }
    void OnLeft(const std::string&) override {}
    void OnRenamed(const std::string&, const std::string&) override {}
    void OnMessage() override
    {
        // With echo on, one block is taken, sent back to the client named "Bench" and deleted
        // here. With echo off, blocks stay queued until Drain collects them.
        if (echo) {
            std::uint32_t size = 0;
            char* block = net->Receive(size);
            if (block != nullptr) net->Send(size, block, "Bench");
            delete[] block;
        }
        // Counted last, so a message that shows in the count has already had its echo handed to
        // Send.
        ++messages;
    }
    // Set only after Create has returned; echo starts false, so OnMessage does not use the pointer
    // before then.
    INetwork* net = nullptr;
    std::atomic<bool> echo{false};
    std::atomic<bool> joined{false};
    std::atomic<long> messages{0};
};

struct Rig {
    Counting events;
    INetwork* net = nullptr;
    plat::Socket client;

    // The loopback address must be set before Create. Port "0" lets the system pick a free port,
    // which is why the real one is asked for before connecting. The name frame registers the
    // client as "Bench", the name the echo is sent to, and the constructor returns only once the
    // server has reported the join.
    Rig()
    {
        NetworkServer::s_listenAddress_be = htonl(INADDR_LOOPBACK);
        net = INetwork::Create("server", "0", &events, "");
        events.net = net;
        const auto port = dynamic_cast<NetworkServer*>(net)->ListeningPort();
        client = plat::Socket::CreateStream();
        client.Connect(htonl(INADDR_LOOPBACK), port);
        client.SetNonBlocking(true);
        client.SetNoDelay(true);
        NetworkFrame::Write(client, nullptr, 5000, NetworkFrame::MakeControl(NetworkFrame::kName, "Bench"));
        while (!events.joined) std::this_thread::yield();
    }
    ~Rig() { INetwork::Release(); }
};

// One connection serves both benchmarks: it is made on first use and closed at program exit. State
// such as echo and the message count therefore carries over from run to run, and each benchmark
// sets echo itself.
Rig& TheRig()
{
    static Rig rig;
    return rig;
}

void Drain(Rig& rig)
{
    // Receive hands over one block per call and null when nothing is queued; the caller must
    // delete each block.
    std::uint32_t size = 0;
    while (char* b = rig.net->Receive(size)) delete[] b;
}

void BM_ClientToServer(benchmark::State& state)
{
    Rig& rig = TheRig();
    rig.events.echo = false;
    const std::vector<char> payload(static_cast<std::size_t>(state.range(0)), 'p');
    constexpr int kBatch = 64;
    for (auto _ : state) {
        // The count is not reset between batches, so the target is relative: after 128 messages
        // the next batch waits for 192.
        const long target = rig.events.messages + kBatch;
        for (int i = 0; i < kBatch; ++i)
            NetworkFrame::Write(rig.client, nullptr, 5000,
                                new NetworkFrame(static_cast<std::uint32_t>(payload.size()), payload.data(), "default"));
        while (rig.events.messages < target) std::this_thread::yield();
        // Runs inside the timed loop, so its cost is part of the result; without it, received
        // blocks would pile up from batch to batch.
        Drain(rig);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * static_cast<std::int64_t>(payload.size()));
}
BENCHMARK(BM_ClientToServer)->Arg(100)->Arg(64 * 1024)->UseRealTime();

void BM_RoundTrip(benchmark::State& state)
{
    Rig& rig = TheRig();
    // Blocks left from earlier runs must go before echo is turned on, or OnMessage could send back
    // an old one instead of the ping.
    Drain(rig);
    rig.events.echo = true;
    const char payload[16] = "ping";
    for (auto _ : state) {
        // sizeof sends the whole array: the four letters and twelve zero bytes.
        NetworkFrame::Write(rig.client, nullptr, 5000, new NetworkFrame(sizeof payload, payload, "default"));
        NetworkFrame* back = nullptr;
        std::string why;
        for (;;) {
            // The socket is non-blocking, so Read can report NoData even after a wait; the loop
            // then waits again. Any status other than Frame or NoData ends the benchmark with the
            // reason.
            rig.client.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Read), nullptr, 5000);
            const auto st = NetworkFrame::Read(rig.client, nullptr, 5000, back, why);
            if (st == NetworkFrame::ReadStatus::Frame) break;
            if (st != NetworkFrame::ReadStatus::NoData) {
                state.SkipWithError(why.c_str());
                return;
            }
        }
        back->Release();
    }
    rig.events.echo = false;
}
BENCHMARK(BM_RoundTrip)->UseRealTime();

}  // namespace
