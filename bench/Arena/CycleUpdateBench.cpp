// The clients' update body over 1,000 units: 1 %, 10 % and every unit changed, and every unit new,
// against the replay frame written for the same changes (both receivers bound, as in a recorded hosted
// game). Bytes of the last body or frame are reported as a counter.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"

namespace {
constexpr int kUnits = 1000;

std::unique_ptr<Session> MakeWorld()
{
    RegisterUnitClass('S', [] { return std::make_unique<Unit>(0, 'S'); });
    auto session = std::make_unique<Session>();
    SetCurrentSession(session.get());
    for (int i = 0; i < kUnits; ++i) {
        auto u = std::make_unique<Unit>(static_cast<std::uint16_t>(i + 1), 'S');
        u->name = "Unit " + std::to_string(i + 1);
        session->arena->Units().Insert(std::move(u));
    }
    session->arena->BindChangeTracking(3);
    return session;
}

/// `percent` of the units change a few members and move.
void Change(Arena& world, int percent, std::uint32_t tick)
{
    int n = 0;
    for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u), ++n) {
        if ((n + static_cast<int>(tick)) % 100 >= percent) continue;
        u->fuelCommitted = u->fuelCommitted + 15;
        u->navigationFlags = u->navigationFlags ^ 1u;
        u->location.latitude = u->location.latitude + 16;
    }
    world.SetGameTime(world.GameTime() + 15);
}

/// range(0): percent changed, or 0 for every unit new; range(1): 1 the update body, 0 the replay frame.
void BM_ChangesOf1000Units(benchmark::State& state)
{
    auto session = MakeWorld();
    Arena& world = *session->arena;
    const int percent = static_cast<int>(state.range(0));
    const bool update = state.range(1) == 1;
    {
        ByteWriter first, frame;
        world.WriteCycleUpdate(first);
        world.WriteChangeFrame(frame);
    }
    std::uint32_t tick = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (percent == 0) world.BindChangeTracking(3);
        else Change(world, percent, tick++);
        // The other receiver's marks are written (untimed) so both writers see one cycle's changes.
        ByteWriter other;
        if (update) world.WriteChangeFrame(other);
        else world.WriteCycleUpdate(other);
        state.ResumeTiming();
        ByteWriter w;
        if (update) world.WriteCycleUpdate(w);
        else world.WriteChangeFrame(w);
        bytes = w.Size();
        benchmark::DoNotOptimize(w.Data().data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    SetCurrentSession(nullptr);
}
BENCHMARK(BM_ChangesOf1000Units)
    ->ArgNames({"percent", "update"})
    ->Args({1, 1})->Args({1, 0})
    ->Args({10, 1})->Args({10, 0})
    ->Args({100, 1})->Args({100, 0})
    ->Args({0, 1})->Args({0, 0})
    ->Unit(benchmark::kMicrosecond);

/// The client's read of the same bodies (range(0) as above): the server's world writes one update,
/// untimed; a client's world, built from the server's first update, reads it. Every unit new: a
/// client holding none reads the whole world.
void BM_ReadCycleUpdateOf1000Units(benchmark::State& state)
{
    auto server = MakeWorld();
    Arena& world = *server->arena;
    const int percent = static_cast<int>(state.range(0));
    auto client = std::make_unique<Session>();
    {
        ByteWriter first, frame;
        world.WriteCycleUpdate(first);
        world.WriteChangeFrame(frame);
        SetCurrentSession(client.get());
        ByteReader r(first.Data());
        if (!client->arena->ReadCycleUpdate(r)) state.SkipWithError(r.Error().c_str());
    }
    std::uint32_t tick = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SetCurrentSession(server.get());
        if (percent == 0) world.BindChangeTracking(3);
        else Change(world, percent, tick++);
        ByteWriter frame, w;
        world.WriteChangeFrame(frame);
        world.WriteCycleUpdate(w);
        bytes = w.Size();
        if (percent == 0) {
            SetCurrentSession(nullptr);
            client = std::make_unique<Session>();
        }
        SetCurrentSession(client.get());
        state.ResumeTiming();
        ByteReader r(w.Data());
        if (!client->arena->ReadCycleUpdate(r)) {
            state.SkipWithError(r.Error().c_str());
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    SetCurrentSession(nullptr);
    client.reset();
}
BENCHMARK(BM_ReadCycleUpdateOf1000Units)
    ->ArgNames({"percent"})
    ->Arg(1)->Arg(10)->Arg(100)->Arg(0)
    ->Unit(benchmark::kMicrosecond);
}  // namespace
