// The victory bookkeeping at scale: the periodic check of a side with 50 conditions (25 on-station
// conditions tracking every ship in their boxes, 25 damage conditions of 100 named enemy units each)
// over 100 and 1,000 units, as a cost per (unit, condition) to set beside one AreFriendly
// (bench_sides); and one destruction checked against the 50 damage conditions.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Session.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryConditions.h"
#include "scenario/VictoryManager.h"
#include "scenario/VictoryThings.h"

namespace {
constexpr std::int32_t kDeg = 245760;
constexpr int kArea = 25, kDamage = 25, kSubjects = 100;

struct World {
    Session session;
    explicit World(int units, int areas, int damages)
    {
        SetCurrentSession(&session);
        SideManager& sides = session.arena->Sides();
        sides.AddSide(1, "Blue");
        sides.AddSide(2, "Red");
        sides.SetPosture(1, 2, Posture::Hostile);
        sides.SetPosture(2, 1, Posture::Hostile);
        std::mt19937 gen(44);
        std::uniform_int_distribution<std::int32_t> lat(10 * kDeg, 25 * kDeg), lon(-90 * kDeg, -60 * kDeg);
        for (int i = 0; i < units; ++i) {
            Unit* u = session.arena->Units().Insert(std::make_unique<Unit>(static_cast<std::uint16_t>(100 + i), 'S'));
            u->sideId = static_cast<std::uint16_t>(1 + i % 2);
            u->name = "Ship " + std::to_string(i);
            u->location = LatLonPoint(lat(gen), lon(gen));
        }
        auto root = std::make_unique<VictoryConditionComposite>();
        root->required.SetRaw(static_cast<std::uint16_t>(areas + damages));
        for (int a = 0; a < areas; ++a) {
            auto box = std::make_unique<VictoryConditionOnStation>();
            box->number.SetRaw(static_cast<std::uint16_t>(units));  // never met: every unit stays tracked
            box->absolute.SetRaw(0);
            box->deltaTime.SetRaw(600);
            const std::int32_t south = (10 + a % 10) * kDeg, west = (-90 + a) * kDeg;
            box->area = Q7Rect(south + 5 * kDeg, west, south, west + 5 * kDeg);
            box->AddThing(std::make_unique<UnitTypeThing>('S'));
            root->AddChild(std::move(box));
        }
        for (int d = 0; d < damages; ++d) {
            auto sink = std::make_unique<VictoryConditionDamage>();
            sink->number.SetRaw(kSubjects + 1);  // never met
            sink->percent.SetRaw(100);
            for (int s = 0; s < kSubjects; ++s) {
                const auto id = static_cast<std::uint16_t>(100 + (2 * (d * kSubjects + s) + 1) % units);
                sink->AddThing(std::make_unique<UniqueIDThing>(id, "Ship"));
            }
            root->AddChild(std::move(sink));
        }
        sides.Find(1)->victory.SetRoot(std::move(root));
    }
    ~World() { SetCurrentSession(nullptr); }
    VictoryManager& Blue() { return session.arena->Sides().Find(1)->victory; }
};

void BM_PeriodicCheck(benchmark::State& st)
{
    const int units = static_cast<int>(st.range(0));
    World world(units, kArea, kDamage);
    std::uint32_t t = 60;
    for (auto _ : st) {
        world.session.arena->SetGameTime(t += 60);
        world.Blue().Check(nullptr);
    }
    st.counters["ns_per_unit_condition"] = benchmark::Counter(
        static_cast<double>(units) * (kArea + kDamage), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PeriodicCheck)->Arg(100)->Arg(1000);

void BM_DestructionAgainstFiftyDamageConditions(benchmark::State& st)
{
    World world(1000, 0, 2 * kDamage);
    Unit* lost = world.session.arena->Units().Find(101);  // a Red ship (a damage percent of 100 without a model)
    for (auto _ : st) world.Blue().Check(lost);
}
BENCHMARK(BM_DestructionAgainstFiftyDamageConditions);
}  // namespace
