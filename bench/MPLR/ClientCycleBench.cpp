// The client's cycle application over a 1,000-unit world (chunk assembly, number check, the world's
// read, the refreshes, the victory check, the acknowledgement) at 1 %, 10 % and every unit changed,
// against the world's read alone of the same updates: the difference is what the client adds around
// the reader. Also the database read on the worker thread for the fixture database.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "MPLR/AnnexImage.h"
#include "MPLR/ClientTransfer.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "support/AnnexTestData.h"
#include "support/MpFakeNetwork.h"

namespace {
constexpr int kUnits = 1000;

struct Worlds {
    std::unique_ptr<Session> host;
    Session* client = nullptr;
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
    std::uint32_t number = 1;

    Worlds()
    {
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
        NewSession();
        client = CurrentSession();
        // No start data here: the first update brings every unit.
        queue->sessionBegun = true;
        queue->expectedUpdate = number;
        mplr::ApplyCycleUpdate(*queue, Update());
        net.TakeSent();
    }
    ~Worlds()
    {
        CloseCurrentSession();
        queue.reset();
        SetCurrentSession(host.get());
        host.reset();
        SetCurrentSession(nullptr);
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
};

/// range(0): percent of the units changed; range(1): 1 the whole application, 0 the world's read alone.
void BM_ClientCycleOf1000Units(benchmark::State& state)
{
    Worlds worlds;
    const int percent = static_cast<int>(state.range(0));
    const bool whole = state.range(1) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string update = worlds.Update(percent);
        worlds.net.TakeSent();
        state.ResumeTiming();
        if (whole) {
            mplr::ReceiveChunk(*worlds.queue, 1, true, update);
        } else {
            ByteReader r(update);
            r.u32();
            worlds.client->arena->ReadCycleUpdate(r);
            ++worlds.queue->expectedUpdate;
        }
    }
    state.counters["bytes"] = static_cast<double>(worlds.Update(percent).size());
    if (!worlds.queue->Connected()) state.SkipWithError("the client refused an update");
}
BENCHMARK(BM_ClientCycleOf1000Units)
    ->ArgNames({"percent", "whole"})
    ->Args({1, 1})->Args({1, 0})
    ->Args({10, 1})->Args({10, 0})
    ->Args({100, 1})->Args({100, 0})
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
