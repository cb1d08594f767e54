// A hosted game of 1,000 units and eight players at compression 1 (one update a second): the session
// thread's work for one update (writing it, sending it to the session, taking the eight acknowledgements)
// with 1 % of the units changed, the update's bytes as a counter; and the CPU a session takes while it
// waits on a player who never acknowledges (per cent of one core).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/ServerPacing.h"
#include "Arena/Session.h"
#include "Arena/SessionFinder.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/ServerSession.h"
#include "tests/support/MpFakeNetwork.h"

namespace mplr {
ServerSession*& ThreadSession();
}

namespace {
constexpr int kUnits = 1000, kPlayers = 8;
constexpr std::uint32_t kAlpha = 7;

std::unique_ptr<Session> MakeWorld()
{
    RegisterUnitClass('S', [] { return std::make_unique<Unit>(0, 'S'); });
    auto session = std::make_unique<Session>();
    for (int i = 0; i < kUnits; ++i) {
        auto u = std::make_unique<Unit>(static_cast<std::uint16_t>(i + 1), 'S');
        u->name = "Unit " + std::to_string(i + 1);
        session->arena->Units().Insert(std::move(u));
    }
    session->arena->SetTimeCompression(1);
    return session;
}

/// Eight players in session Alpha, its game begun (the session runs no thread unless started).
struct HostedRig {
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
    std::unique_ptr<ServerSession> alpha;
    std::vector<std::string> players;
    HostedRig()
    {
        MessageQueue::Settings s;
        s.ownName = "Server";
        s.network = &net;
        s.updateTimeout_ms = 600000;
        queue = std::make_unique<MessageQueue>(s);
        for (int i = 1; i <= kPlayers; ++i) {
            players.push_back("P" + std::to_string(i));
            queue->OnJoined(players.back());
        }
        while (queue->ProcessNetworkMessages()) {
        }
        FindSessionsBy(ServerSession::CurrentGame);
        alpha = std::make_unique<ServerSession>(*queue, kAlpha, "Alpha");
        queue->UpdateSessionInfo(SessionInfo{static_cast<std::uint16_t>(kAlpha), "Alpha", 3});
        for (const std::string& p : players) queue->SetClientSession(p, kAlpha);
        mplr::ThreadSession() = alpha.get();
        alpha->SetGame(MakeWorld());
        alpha->Game()->arena->BindChangeTracking(2);
        mplr::ThreadSession() = nullptr;
        alpha->state = 4;
        net.TakeSent();
    }
    ~HostedRig()
    {
        if (alpha) {
            mplr::ThreadSession() = alpha.get();
            alpha->SetGame(nullptr);
            mplr::ThreadSession() = nullptr;
            alpha.reset();
        }
        queue.reset();
        FindSessionsBy(nullptr);
    }
};

void BM_HostedUpdateTo8Players(benchmark::State& state)
{
    HostedRig rig;
    mplr::ThreadSession() = rig.alpha.get();
    Arena& world = *rig.alpha->Game()->arena;
    std::uint32_t serial = 0, tick = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        int n = 0;
        for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u), ++n) {
            if ((n + static_cast<int>(tick)) % 100 != 0) continue;
            u->fuelCommitted = u->fuelCommitted + 15;
            u->location.latitude = u->location.latitude + 16;
        }
        world.SetGameTime(world.GameTime() + 1);
        ++tick;
        const std::uint32_t number = rig.alpha->updateNumber.load();
        std::vector<std::string> acks;
        for (const std::string& p : rig.players) acks.push_back(mptest::Envelope(p, serial++, MsgClientAck(p, number)));
        state.ResumeTiming();

        rig.alpha->SendUpdate(*rig.alpha->Game());
        for (std::size_t i = 0; i < acks.size(); ++i) rig.net.Deliver(rig.players[i], acks[i], "Alpha");
        while (rig.queue->ProcessNetworkMessages()) {
        }
        if (!rig.queue->WaitForClientAcks(*rig.alpha, 1000)) state.SkipWithError("an acknowledgement was lost");

        state.PauseTiming();
        bytes = rig.alpha->lastUpdate.size();
        rig.net.TakeSent();
        state.ResumeTiming();
    }
    state.counters["update_bytes"] = static_cast<double>(bytes);
    mplr::ThreadSession() = nullptr;
}

double ProcessCpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

/// The session's own thread runs the game; P8 never acknowledges the update it waits for.
void BM_SessionWaitingOnASilentPlayer(benchmark::State& state)
{
    ServerPacing pacing;
    pacing.mayPace = ServerSession::MayPace;
    pacing.paced = ServerSession::Paced;
    SetServerPacing(pacing);
    HostedRig rig;
    for (const std::string& p : rig.players) {
        ThreadSafe guard(rig.queue->PlayersLock());
        if (p != "P8") rig.queue->FindPlayer(p)->lastAck = rig.alpha->updateNumber.load();
    }
    rig.alpha->awaitingAcks = true;
    rig.alpha->Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the game reaches its pacing step
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += ProcessCpuSeconds() - before;
    }
    state.counters["cpu_percent_of_a_core"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
    rig.alpha->stop = true;
    rig.alpha.reset();  // joins the thread, which takes its game with it
    SetServerPacing({});
}

}  // namespace

BENCHMARK(BM_HostedUpdateTo8Players)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionWaitingOnASilentPlayer)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
