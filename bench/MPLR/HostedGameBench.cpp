// A hosted game of 1,000 units and eight players at compression 1 (one update a second): the session
// thread's work for one update (writing it, sending it to the session, taking the eight acknowledgements)
// with 1 % of the units changed, the update's bytes as a counter; and the CPU a session takes while it
// waits on a player who never acknowledges (per cent of one core); a burst of path orders from the eight.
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
#include "common/ListOfFileMgr.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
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

/// A burst of 1,000 path orders, 125 from each of the eight players, each playing a side of its own;
/// with range(0) = 1 every order names the next side's unit and is refused. A session pumps at most 64
/// messages between two steps of its game: "cycles" is how many steps the burst spans.
void BM_PathOrderBurstFrom8Players(benchmark::State& state)
{
    const bool refused = state.range(0) != 0;
    constexpr int kOrders = 1000;
    HostedRig rig;
    mplr::ThreadSession() = rig.alpha.get();
    Arena& world = *rig.alpha->Game()->arena;
    for (std::uint16_t side = 1; side <= kPlayers; ++side) world.Sides().AddSide(side, "Side " + std::to_string(side));
    int n = 0;
    for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u), ++n) u->sideId = static_cast<std::uint16_t>(n % kPlayers + 1);
    for (int i = 0; i < kPlayers; ++i) {
        ThreadSafe guard(rig.queue->PlayersLock());
        rig.queue->FindPlayer(rig.players[static_cast<std::size_t>(i)])->sideId = static_cast<std::uint16_t>(i + 1);
    }
    ListOfFileMgr<PathPoint> points;
    for (std::int32_t i = 1; i <= 3; ++i) {
        auto* p = new PathPoint();
        p->SetLocation(LatLonPoint(1000 * i, 2000 * i));
        points.Append(p);
    }
    ByteWriter path;
    points.Write(path);
    std::uint32_t serial = 0;
    std::size_t cycles = 0;
    const std::uint64_t refusedBefore = rig.queue->Counts().refused.load();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kOrders; ++i) {
            const int player = i % kPlayers;
            // Unit ids 1.. are dealt to sides 1..8 in turn: unit player + 1 + 8k is the player's own.
            const int unit = player + 1 + kPlayers * (i / kPlayers % (kUnits / kPlayers)) + (refused ? 1 : 0);
            MsgUnitOrder order(8);
            order.numbers = {unit > kUnits ? 1 : unit};
            order.blocks = {path.Data()};
            const std::string& who = rig.players[static_cast<std::size_t>(player)];
            rig.net.Deliver(who, mptest::Envelope(who, serial++, order), "Alpha");
        }
        state.ResumeTiming();
        cycles = 0;
        while (rig.queue->ProcessNetworkMessages()) ++cycles;
        state.PauseTiming();
        rig.net.TakeSent();
        state.ResumeTiming();
    }
    const std::uint64_t refusals = rig.queue->Counts().refused.load() - refusedBefore;
    if (refusals != (refused ? static_cast<std::uint64_t>(kOrders) * static_cast<std::uint64_t>(state.iterations()) : 0u)) state.SkipWithError("orders were not carried out as expected");
    state.counters["cycles"] = static_cast<double>(cycles);
    state.counters["per_order"] = benchmark::Counter(static_cast<double>(kOrders * state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    mplr::ThreadSession() = nullptr;
}

}  // namespace

BENCHMARK(BM_PathOrderBurstFrom8Players)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_HostedUpdateTo8Players)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionWaitingOnASilentPlayer)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
