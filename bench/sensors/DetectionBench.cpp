// One pairwise detection pass over two sides of N units carrying every sensor kind (radar, eye,
// infra-red, sonars, ESM, jammer, semi-active seeker, MAD, laser): per pair one attempt, offered to
// every covering sensor of the first unit, reversed and offered to the second's. No sonar log.
#include <benchmark/benchmark.h>

#include <memory>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Map/Map.h"
#include "sensors/Contact.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/SensorKinds.h"
#include "support/SensingWorld.h"

namespace {
constexpr std::int32_t kDeg = 245760;

struct World {
    std::unique_ptr<Session> session;
    Arena& arena() { return *session->arena; }

    explicit World(int units)
    {
        session = sensingworld::OpenPlainSession();
        for (int i = 0; i < units; ++i) {
            const std::uint16_t id = static_cast<std::uint16_t>(i + 1);
            const char letter = "SUPSW"[i % 5];
            const double altitude = letter == 'U' ? -80.0 : letter == 'P' ? 3000.0 : letter == 'W' ? 30.0 : 0.0;
            auto u = std::make_unique<sensingworld::SensingUnit>(id, letter, altitude < 0 ? altitude : altitude + 20);
            u->sideId = i % 2 ? 2 : 1;
            u->SetLocation(LatLonPoint(10 * kDeg + (i % 40) * 12000, 20 * kDeg + (i / 40) * 12000));
            u->SetAltitude(altitude);
            u->horizonRange = 20;
            sensingworld::Equip(*u, i, true);
            u->UpdateEmissionLevels();
            arena().Units().Insert(std::move(u));
        }
    }
    ~World() { SetCurrentSession(nullptr); }
};

std::int64_t OfferAll(Unit& u, DetectionAttempt& a)
{
    std::int64_t n = 0;
    for (Sensor* s = u.sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
        if (!(s->arcs & a.SectorBit())) continue;
        ++n;
        benchmark::DoNotOptimize(s->AttemptDetection(a));
    }
    return n;
}

void BM_DetectionPass(benchmark::State& state)
{
    World world(static_cast<int>(state.range(0)));
    std::int64_t attempts = 0;
    for (auto _ : state) {
        for (Unit* a = world.arena().Units().First(); a; a = IDListOf<Unit>::Next(a)) {
            for (Unit* b = IDListOf<Unit>::Next(a); b; b = IDListOf<Unit>::Next(b)) {
                DetectionAttempt attempt(*a, *b, false);
                attempts += OfferAll(*a, attempt);
                attempt.Reverse();
                attempts += OfferAll(*b, attempt);
            }
        }
    }
    state.counters["attempts/s"] = benchmark::Counter(static_cast<double>(attempts), benchmark::Counter::kIsRate);
    // Game seconds per real second at a 15-second step: 15 over the time of one pass.
    state.counters["game s/real s"] =
        benchmark::Counter(15.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DetectionPass)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
}  // namespace
