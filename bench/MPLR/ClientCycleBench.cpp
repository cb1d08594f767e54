// The client's cycle application over a 1,000-unit world (chunk assembly, number check, the world's
// read, the refreshes on a memory display, the victory check, the acknowledgement) at 1 %, 10 % and
// every unit changed. Each update is also read alone into a twin world, timed in the same iteration,
// so the counter outside_pct (the time around the reader as a share of the reader's) is read off one
// run rather than the difference of two noisy ones.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "MPLR/AnnexImage.h"
#include "MPLR/ClientTransfer.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "gameui/InterfaceSetup.h"
#include "support/AnnexTestData.h"
#include "support/MpFakeNetwork.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"

namespace {
constexpr int kUnits = 1000;

struct Worlds {
    MemoryGraphics library;
    ScriptedInputSource input;
    std::unique_ptr<Session> host;
    std::unique_ptr<Session> twin;  ///< the reader alone is timed on it
    Session* client = nullptr;
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
    std::uint32_t number = 1;
    bool displayReady = false;

    explicit Worlds(bool display)
    {
        if (display) {
            displayReady = CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady;
            if (displayReady) CreateMainWindows();
        }
        RegisterUnitClass('S', [] { return std::make_unique<Unit>(0, 'S'); });
        host = std::make_unique<Session>();
        SetCurrentSession(host.get());
        for (int i = 0; i < kUnits; ++i) {
            auto u = std::make_unique<Unit>(static_cast<std::uint16_t>(i + 1), 'S');
            u->name = "Unit " + std::to_string(i + 1);
            host->arena->Units().Insert(std::move(u));
        }
        host->arena->BindChangeTracking(2);
        SetCurrentSession(nullptr);
        MessageQueue::Settings s;
        s.ownName = "Bob";
        s.host = "127.0.0.1";
        s.port = "1";
        s.network = &net;
        queue = std::make_unique<MessageQueue>(s);
        auto bob = std::make_unique<ClientData>();
        bob->name = "Bob";
        queue->AddPlayer(std::move(bob));
        twin = std::make_unique<Session>();
        NewSession();
        client = CurrentSession();
        // No start data here: the first update brings every unit.
        queue->sessionBegun = true;
        queue->expectedUpdate = number;
        const std::string first = Update();
        mplr::ApplyCycleUpdate(*queue, first);
        ReadAlone(first);
        net.TakeSent();
    }
    ~Worlds()
    {
        CloseCurrentSession();
        queue.reset();
        SetCurrentSession(twin.get());
        twin.reset();
        SetCurrentSession(host.get());
        host.reset();
        SetCurrentSession(nullptr);
        if (displayReady) DestroyInterface();
    }
    /// The host's next update after `percent` of its units changed.
    std::string Update(int percent = 0)
    {
        SetCurrentSession(host.get());
        Arena& world = *host->arena;
        int n = 0;
        for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u), ++n) {
            if ((n + static_cast<int>(number)) % 100 >= percent) continue;
            u->fuelCommitted = u->fuelCommitted + 15;
            u->location.latitude = u->location.latitude + 16;
        }
        world.SetGameTime(world.GameTime() + 15);
        ByteWriter w;
        w.u32(number++);
        world.WriteCycleUpdate(w);
        SetCurrentSession(client);
        return w.Data();
    }
    /// The twin world's read of the update, as the client's application reads it; its time in seconds.
    double ReadAlone(const std::string& update)
    {
        SetCurrentSession(twin.get());
        const auto begin = std::chrono::steady_clock::now();
        ByteReader r(update);
        r.u32();
        const bool read = twin->arena->ReadCycleUpdate(r);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(read);
        SetCurrentSession(client);
        return std::chrono::duration<double>(end - begin).count();
    }
    /// The client's whole application of the update (as its chunk arrives); its time in seconds.
    double Apply(const std::string& update)
    {
        const auto begin = std::chrono::steady_clock::now();
        mplr::ReceiveChunk(*queue, 1, true, update);
        const auto end = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(end - begin).count();
    }
};

/// range(0): percent of the units changed; range(1): 1 with the memory display (the refreshes copy the
/// screen), 0 without one. The time is the whole application's; reader_us is the twin's read of the same
/// updates, outside_pct = (whole - reader) / reader in percent.
void BM_ClientCycleOf1000Units(benchmark::State& state)
{
    const bool display = state.range(1) == 1;
    Worlds worlds(display);
    const int percent = static_cast<int>(state.range(0));
    double whole = 0, reader = 0;
    bool twinFirst = false;
    std::uint32_t sends = 0;
    for (auto _ : state) {
        const std::string update = worlds.Update(percent);
        // The fake network keeps what is sent: emptied now and then, so that its own growth is not
        // counted as the client's.
        if (++sends % 1024 == 0) worlds.net.TakeSent();
        // Turn about, so that neither world always reads with the other's traces in the caches.
        double applied = 0, alone = 0;
        if (twinFirst) {
            alone = worlds.ReadAlone(update);
            applied = worlds.Apply(update);
        } else {
            applied = worlds.Apply(update);
            alone = worlds.ReadAlone(update);
        }
        twinFirst = !twinFirst;
        state.SetIterationTime(applied);
        whole += applied;
        reader += alone;
    }
    state.counters["bytes"] = static_cast<double>(worlds.Update(percent).size());
    const double n = static_cast<double>(state.iterations());
    state.counters["reader_us"] = reader / n * 1e6;
    state.counters["outside_us"] = (whole - reader) / n * 1e6;
    state.counters["outside_pct"] = reader > 0 ? 100.0 * (whole - reader) / reader : 0.0;
    if (display && !worlds.displayReady) state.SkipWithError("no memory display");
    if (!worlds.queue->Connected()) state.SkipWithError("the client refused an update");
}
BENCHMARK(BM_ClientCycleOf1000Units)
    ->ArgNames({"percent", "display"})
    ->Args({1, 1})->Args({1, 0})
    ->Args({10, 1})->Args({10, 0})
    ->Args({100, 1})->Args({100, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_DatabaseReadOnTheWorker(benchmark::State& state)
{
    annexdata::FillFixtureAnnexes();
    annexdata::AddSampleFixtureRecords();
    const std::string image = BuildAnnexImage();
    // The main thread pumps a client queue meanwhile, as the client's does.
    mptest::FakeNetwork net;
    MessageQueue::Settings s;
    s.ownName = "Bob";
    s.host = "127.0.0.1";
    s.port = "1";
    s.network = &net;
    MessageQueue queue(s);
    for (auto _ : state) {
        std::string error;
        const std::uint32_t code = mplr::RunWorkerThread(
            [&](const std::atomic<bool>& cancel) -> std::uint32_t { return mplr::ReadReceivedAnnexes(image, cancel, error) ? 0 : 1; },
            &queue);
        benchmark::DoNotOptimize(code);
    }
    state.counters["bytes"] = static_cast<double>(image.size());
    annexdata::ResetAnnexes();
}
BENCHMARK(BM_DatabaseReadOnTheWorker)->Unit(benchmark::kMillisecond);
}  // namespace
