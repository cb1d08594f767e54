// Whole ticks of a seeded world at scale (three sides; ships in groups, submarines, aircraft,
// facilities, weapons; two networks a side; routes asked for) at the fastest dial, called directly and
// unpaced, over 600 game seconds, at 150, 1,000, 2,000 and 5,000 units: game seconds per real second,
// the time of each phase per 15-second tick, and the pairs of the pairwise pass per tick: held
// (matching units on different networks), visited (judged), worked whole, given the facility
// freshness-only path, and passed over. The world is the golden run's: the runs with golden digests
// check those of their recording and saved game (reported as an error when they differ), and every
// run prints both.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "Arena/CurrentSession.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/SessionSettings.h"
#include "Arena/TimeCompression.h"
#include "support/GoldenRun.h"
#include "support/ProgramTestData.h"

namespace {

struct World {
    // The texts the game shows (contact names among them) are part of what is saved.
    programdata::CompiledResources texts;
    std::unique_ptr<Session> session;
    std::string folder;
    bool loaded = false;
    Arena& arena() { return *session->arena; }

    explicit World(int units)
    {
        ResetTimeCompression();
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanel_bench_world_XXXXXX").string();
        if (::mkdtemp(pattern.data())) folder = pattern + "/";
        SetSessionSettings(goldenrun::Settings(folder));
        session = std::make_unique<Session>();
        SetCurrentSession(session.get());
        loaded = texts.Usable() && !folder.empty() && goldenrun::Build(*session, folder, units);
    }
    ~World()
    {
        SetCurrentSession(nullptr);
        session.reset();
        SetSessionSettings(SessionSettings{});
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

void BM_World(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    double seconds = 0;
    std::uint64_t gameSeconds = 0, ticks = 0, pairs = 0, culled = 0, fresh = 0, visited = 0, worked = 0;
    std::array<double, 12> phase{};
    goldenrun::Digests digests;
    for (auto _ : state) {
        World world(static_cast<int>(state.range(0)));
        if (!world.loaded) {
            state.SkipWithError("the map could not be written");
            return;
        }
        Arena& w = world.arena();
        w.ClearPassPairCounts();
        double iteration = 0;
        std::uint32_t now_ms = 100000;
        goldenrun::Sha256 recording;
        while (w.GameTime() < goldenrun::kEnd_s) {
            // The clock is read once a phase, not once a call: the pairwise phase takes a call a pair.
            const std::uint8_t p = w.GetPhase();
            const Clock::time_point t0 = Clock::now();
            do w.Tick(now_ms += 1000);
            while (w.GetPhase() == p);
            const double spent = std::chrono::duration<double>(Clock::now() - t0).count();
            phase[p] += spent;
            iteration += spent;
            if (p == Arena::kReplayFrame) recording.Add(w.LastChangeFrame());
            if (p == Arena::kClock) ++ticks;
        }
        digests = {goldenrun::SaveDigest(*world.session), recording.Hex()};
        gameSeconds += w.GameTime();
        pairs += w.PassPairCounts().pairs;
        culled += w.PassPairCounts().culled;
        fresh += w.PassPairCounts().fresh;
        visited += w.PassPairCounts().visited;
        worked += w.PassPairCounts().worked;
        seconds += iteration;
        state.SetIterationTime(iteration);
    }
    const int units = static_cast<int>(state.range(0));
    std::fprintf(stderr, "units %d: save %s recording %s\n", units, digests.save.c_str(), digests.recording.c_str());
    if (goldenrun::HasDigests(units) && (digests.save != goldenrun::Expected(units).save ||
                                         digests.recording != goldenrun::Expected(units).recording))
        state.SkipWithError("the golden digests differ: a result changed");
    const double t = static_cast<double>(ticks ? ticks : 1);
    state.counters["game_s/s"] = static_cast<double>(gameSeconds) / seconds;
    state.counters["ms/tick"] = 1000.0 * seconds / t;
    static const char* const kNames[12] = {"0move", "1events", "2engage", "3pairs", "4sweep", "5netstart",
                                           "6nets", "7sides", "8changes", "9frame", "10pacing", "11clock"};
    for (int p = 0; p < 12; ++p)
        if (phase[p] * 1000.0 / t >= 0.01) state.counters[std::string("ms/tick ") + kNames[p]] = 1000.0 * phase[p] / t;
    state.counters["pairs offered/tick"] = static_cast<double>(pairs) / t;
    state.counters["pairs visited/tick"] = static_cast<double>(visited) / t;
    state.counters["pairs worked/tick"] = static_cast<double>(worked) / t;
    state.counters["pairs freshness-only/tick"] = static_cast<double>(fresh) / t;
    state.counters["pairs skipped/tick"] = static_cast<double>(culled) / t;
}
BENCHMARK(BM_World)->ArgName("units")->Arg(goldenrun::kSmallUnits)->Arg(goldenrun::kFullUnits)->Arg(goldenrun::kDoubleUnits)->Arg(5000)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
}  // namespace
