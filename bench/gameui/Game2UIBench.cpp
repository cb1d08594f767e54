// The unit layer's logic and the map's pick search over a world of 1,000 ships of the player's side
// spread over the Caribbean (show-all view): DrawUnitsOnMap outside a redraw (no pen: what it decides,
// not what the display costs) and FindUnitInRect over a one-degree box.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/Entities/Unit.h"
#include "gameui/Game2UIQueries.h"
#include "gameui/Game2UISearches.h"
#include "gameui/SideSelectionLeast.h"
#include "scenario/SideManager.h"

namespace {
constexpr std::int32_t kDeg = 245760;

struct World {
    Session session;
    explicit World(int units)
    {
        SetCurrentSession(&session);
        SideManager& sides = session.arena->Sides();
        sides.AddSide(1, "Blue");
        sides.SetCurrentSide(1);
        std::mt19937 gen(47);
        std::uniform_int_distribution<std::int32_t> lat(10 * kDeg, 25 * kDeg), lon(-90 * kDeg, -60 * kDeg);
        for (int i = 0; i < units; ++i) {
            Unit* u = session.arena->Units().Insert(std::make_unique<Unit>(static_cast<std::uint16_t>(100 + i), 'S'));
            u->sideId = 1;
            u->location = LatLonPoint(lat(gen), lon(gen));
        }
        SetShowAllView(true);
    }
    ~World()
    {
        SetShowAllView(false);
        SetCurrentSession(nullptr);
    }
};

void BM_DrawUnitsOnMapLogic(benchmark::State& st)
{
    World world(static_cast<int>(st.range(0)));
    const XYRect everywhere(-0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF);
    for (auto _ : st) DrawUnitsOnMap(0, 0, 0x20, true, 0, everywhere);
    st.counters["ns_per_unit"] = benchmark::Counter(static_cast<double>(st.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawUnitsOnMapLogic)->Arg(1000);

void BM_FindUnitInRect(benchmark::State& st)
{
    World world(static_cast<int>(st.range(0)));
    MapRect box;
    box.south = 15 * kDeg, box.north = 16 * kDeg, box.west = -75 * kDeg, box.east = -74 * kDeg, box.sideId = 1;
    std::uint16_t after = 0;
    for (auto _ : st) benchmark::DoNotOptimize(after = FindUnitInRect(after, 0, 0, box));
}
BENCHMARK(BM_FindUnitInRect)->Arg(1000);
}  // namespace
