// The unit layer and the map's pick search. DrawUnitsOnMap draws only inside a map window's redraw, so
// it is measured through one: a 1,024 x 768 memory display over the ISLANDS section with the map's own
// layers off (what is left is the background fill and the unit layer), 1,000 units of the player's
// network and 900 contacts it holds (without and with their labels), against the same redraw with neither. FindUnitInRect steps through
// a one-degree box over 1,000 ships of the player's side (show-all view).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/Entities/Unit.h"
#include "bench/Map/MapScene.h"
#include "gameui/Game2UIQueries.h"
#include "gameui/Game2UISearches.h"
#include "gameui/SideSelection.h"
#include "scenario/SideManager.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
constexpr std::int32_t kDeg = 245760;
constexpr std::uint16_t kPlayerNetwork = 5;

/// Blue (1, the player's) with its units in network 5, Red (2) hostile with the units the contacts stand for.
struct UnitLayerScene : MapScene {
    UnitLayerScene(int units, int contacts, bool labels) : MapScene("ISLANDS.map")
    {
        if (!loaded) return;
        Arena& world = *session.arena;
        SideManager& sides = world.Sides();
        sides.AddSide(1, "Blue");
        sides.AddSide(2, "Red");
        sides.SetPosture(1, 2, Posture::Hostile);
        sides.SetCurrentSide(1);
        auto net = std::make_unique<Network>(kPlayerNetwork);
        Network* player = world.Networks().Insert(std::move(net));
        world.SetCurrentNetworkId(kPlayerNetwork);
        // Only the unit layer: no outlines, no graticule; labels on every symbol or on none.
        window->displayFlags = labels ? mapflags::kAllLabels : 0;
        window->lineInterval = 0;
        const XYRect w = window->WorldRect();
        std::mt19937 gen(47);
        std::uniform_int_distribution<std::int32_t> x(w.corner1.x, w.corner2.x), y(w.corner2.y, w.corner1.y);
        for (int i = 0; i < units + contacts; ++i) {
            const auto id = static_cast<std::uint16_t>(100 + i);
            const bool own = i < units;
            Unit* u = world.Units().Insert(std::make_unique<Unit>(id, own ? 'S' : (i % 3 ? 'S' : 'U')));
            session.map->Projection()->XY_to_LatLon(XYPoint(x(gen), y(gen)), u->location);
            u->sideId = own ? 1 : 2;
            u->orderedSpeed = 12;
            std::snprintf(u->dataBlockLabel, sizeof u->dataBlockLabel, "U%u", static_cast<unsigned>(id % 10000));
            if (own) {
                u->networkId = kPlayerNetwork;
                player->AddMember(id);
            } else {
                auto c = std::make_unique<Contact>(*u, 1);
                c->markedHostile = (i % 2) ? 1 : 0;
                player->Contacts().Insert(std::move(c));
            }
        }
    }
};

void BM_DrawUnitsOnMap(benchmark::State& st)
{
    const int units = static_cast<int>(st.range(0)), contacts = static_cast<int>(st.range(1));
    UnitLayerScene scene(units, contacts, st.range(2) != 0);
    if (!scene.loaded) {
        st.SkipWithError("map data missing");
        return;
    }
    for (auto _ : st) scene.window->MapUpdate_Window(scene.window->screenRegion, true);
    // Against the empty run's time this gives the unit layer's share of a symbol.
    st.counters["symbols"] = units + contacts;
}
BENCHMARK(BM_DrawUnitsOnMap)->Args({0, 0, 0})->Args({1000, 900, 0})->Args({1000, 900, 1})->Unit(benchmark::kMicrosecond);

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
