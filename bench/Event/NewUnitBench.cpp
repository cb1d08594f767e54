// Units entering the world: 1,000 weapons fired in one tick, each through its new-unit event (built,
// placed, reported to the launcher's network, its fire record scheduled and its first move), with the
// display redrawn after each (hold 0) or held for the batch (hold 1). The weapons and the events they
// schedule are cleared between rounds, outside the timing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "Event/NewUnitEvent.h"
#include "navigation/PathPoint.h"
#include "scenario/SideManager.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"

namespace {

namespace id = annexdata::id;
// One minute of arc in raw coordinate units, so 20 * kMin is 81920.
constexpr std::int32_t kMin = 4096;

// Builds a two-point path along one latitude, from longitude 0 to 30 * kMin (122880 raw units),
// with both points at altitude 20, and hands back its western end.
PathPoint* Leg(std::int32_t north)
{
    auto* a = new PathPoint();
    a->SetLocation(LatLonPoint{north, 0});
    a->altitude = 20.0;
    auto* b = new PathPoint();
    b->SetLocation(LatLonPoint{north, 30 * kMin});
    b->altitude = 20.0;
    LinkedList<PathPoint>::AppendChain(b, a);
    return a;
}

void BM_WeaponNewUnitsInATick(benchmark::State& state)
{
    SetSessionSettings(SessionSettings{});
    auto session = std::make_unique<Session>();
    SetCurrentSession(session.get());
    annexdata::FillFixtureAnnexes();
    InstallAircraftAndWeaponModels();
    session->fileVersion = testunit::CurrentFileVersion();
    Arena& world = *session->arena;
    world.Sides().AddSide(1);
    world.Sides().AddSide(2);
    world.Sides().SetCurrentSide(1);
    world.SetGameTime(1000);
    // The two ships are built by handling their events directly, without the queue, because the
    // weapon events below need both unit ids.
    NewUnitEvent launcherEvent("", 'S', 1, id::kDestroyer, 0, Leg(0), 0, 0, 0, 0);
    launcherEvent.HandleEvent();
    const std::uint16_t launcher = launcherEvent.BuiltUnitId();
    NewUnitEvent targetEvent("", 'S', 2, id::kDestroyer, 0, Leg(20 * kMin), 0, 0, 0, 0);
    targetEvent.HandleEvent();
    const std::uint16_t target = targetEvent.BuiltUnitId();
    const auto n = static_cast<std::size_t>(state.range(0));
    // Set only after both ships exist, so the hold setting affects just the weapons.
    world.displayHold = static_cast<std::uint16_t>(state.range(1));
    std::vector<std::unique_ptr<NewUnitEvent>> events;
    std::size_t built = 0;
    for (auto _ : state) {
        state.PauseTiming();
        events.clear();
        // Each round needs fresh events. The start latitudes repeat every 64 weapons: i = 63 gives
        // 1008 raw units, under a quarter of kMin, and i = 64 starts again at 0.
        for (std::size_t i = 0; i < n; ++i)
            events.push_back(std::make_unique<NewUnitEvent>("", 'W', 1, id::kSsm, 0, Leg(static_cast<std::int32_t>(i % 64) * 16),
                                                            launcher, target, 0, 0));
        state.ResumeTiming();
        for (auto& e : events) {
            e->HandleEvent();
            // A zero id is not counted as a built unit.
            built += e->BuiltUnitId() != 0;
        }
        state.PauseTiming();
        // Erasing the weapons and emptying the queue keeps rounds comparable; otherwise units and
        // events would pile up from one round to the next. An id that finds no unit is skipped.
        for (auto& e : events)
            if (Unit* w = world.Units().Find(e->BuiltUnitId())) world.Units().Erase(w);
        world.Events().Clear();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(built);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    // The weapon events go while the session still exists, and the current-session pointer is
    // cleared before the session is destroyed, so it never refers to a dead object.
    events.clear();
    world.displayHold = 0;
    SetCurrentSession(nullptr);
    session.reset();
    annexdata::ResetAnnexes();
}
// Gives two runs, {1000, 0} and {1000, 1}, which differ only in the hold.
BENCHMARK(BM_WeaponNewUnitsInATick)->ArgNames({"weapons", "hold"})->ArgsProduct({{1000}, {0, 1}})->Unit(benchmark::kMillisecond);
}  // namespace
