// One full pairwise sensing pass (tick phase 3, called directly, no sonar log) over two sides of N units
// carrying every sensor kind, on a map with a coast, relief and an ice pack; with the spatial culling on
// (1) and off (0). Contacts the pass reports are dropped between passes, outside the timing. An
// attempt is one unit's sensors offered one target (within the detection range gate).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "Arena/CurrentSession.h"
#include "Arena/ScenarioHeader.h"
#include "support/SensingWorld.h"

namespace {

struct World {
    std::unique_ptr<Session> session;
    std::string folder;
    bool loaded = false;
    Arena& arena() { return *session->arena; }

    explicit World(int units)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanel_bench_sensing_XXXXXX").string();
        if (::mkdtemp(pattern.data())) folder = pattern + "/";
        session = std::make_unique<Session>();
        SetCurrentSession(session.get());
        session->fileVersion = ScenarioHeader::GameFormatVersion();
        loaded = !folder.empty() && sensingworld::LoadMap(*session, folder);
        arena().SetGameTime(3600);
        sensingworld::Populate(arena(), units, 4);
    }
    ~World()
    {
        SetCurrentSession(nullptr);
        session.reset();
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

void BM_SensingPass(benchmark::State& state)
{
    World world(static_cast<int>(state.range(0)));
    if (!world.loaded) {
        state.SkipWithError("the map could not be written");
        return;
    }
    world.arena().SetSpatialCulling(state.range(1) != 0);
    world.arena().ClearPassPairCounts();
    sensingworld::AttemptCount() = 0;
    for (auto _ : state) {
        world.arena().RunPairwisePass();
        state.PauseTiming();
        world.arena().Events().Clear();
        state.ResumeTiming();
    }
    const Arena::PairCounts counts = world.arena().PassPairCounts();
    state.counters["pairs/s"] = benchmark::Counter(static_cast<double>(counts.pairs), benchmark::Counter::kIsRate);
    state.counters["worked pairs/s"] =
        benchmark::Counter(static_cast<double>(counts.pairs - counts.culled), benchmark::Counter::kIsRate);
    state.counters["attempts/s"] =
        benchmark::Counter(static_cast<double>(sensingworld::AttemptCount()), benchmark::Counter::kIsRate);
    state.counters["culled %"] = counts.pairs ? 100.0 * static_cast<double>(counts.culled) / static_cast<double>(counts.pairs) : 0.0;
    // Game seconds per real second at a 15-second step: 15 over the time of one pass.
    state.counters["game s/real s"] =
        benchmark::Counter(15.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SensingPass)
    ->ArgNames({"units", "culling"})
    ->ArgsProduct({{100, 300, 1000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
}  // namespace
