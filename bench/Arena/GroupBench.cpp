// Groups in a world: 100 surface groups of 10 ships and 25 air groups of 4 aircraft, one movement step
// each (reference point, station check, the members' speed chain); 200 facilities' per-tick upkeep;
// one threat-axis evaluation over 1,000 contacts; one planning pass of a group with ships and aircraft.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Group.h"
#include "Arena/Session.h"
#include "common/DiagnosticHandlers.h"
#include "common/GameErrors.h"
#include "Arena/XOAssistance.h"
#include "navigation/PathPoint.h"
#include "sensors/Network.h"

namespace {

// Built on first use and never deleted, so the session, its units and the groups made in it are
// shared by the benchmarks of this process. Network 1 must exist because AddUnit puts its units on
// it.
Session& World()
{
    static Session* session = [] {
        SetErrorHandler([](const std::string&) {});
        SetGameMessageListener([](const std::string&) {});
        auto* s = new Session;
        SetCurrentSession(s);
        s->arena->Networks().Insert(std::make_unique<Network>(1));
        return s;
    }();
    return *session;
}

Unit& AddUnit(char letter, std::uint16_t id, std::uint16_t speed)
{
    auto u = std::make_unique<Unit>(id, letter);
    auto p = std::make_unique<Propulsion>(engine::kNuclear);
    p->SetId(1);
    for (int s = 0; s < 4; ++s) {
        p->Band(s, 0).minAltitude.SetRaw(-10);
        p->Band(s, 0).maxAltitude.SetRaw(20000);
        // Integer steps up to the full speed: 30 gives 7, 15, 22 and 30; 480 gives 120, 240, 360
        // and 480.
        p->Band(s, 0).bandSpeed.SetRaw(static_cast<std::uint16_t>(speed * (s + 1) / 4));
    }
    p->primaryFuelled.SetRaw(1);
    u->propulsion.Insert(std::move(p));
    u->sideId = 1;
    u->networkId = 1;
    u->SetLocation(LatLonPoint(id * 64, id * 64));
    return *World().arena->Units().Insert(std::move(u));
}

template <class G>
G& AddGroup(std::uint16_t id)
{
    auto g = std::make_unique<G>();
    g->SetId(id);
    g->SetGroupId(id);
    g->sideId = 1;
    // The world takes ownership; the downcast holds because the object just inserted was made as a
    // G.
    return *static_cast<G*>(World().arena->Units().Insert(std::move(g)));
}

// Plain pointers into the world's unit list, which owns the groups; they must not be deleted
// through this.
struct Groups {
    std::vector<Group*> all;
};

Groups& MakeGroups()
{
    static Groups groups = [] {
        Groups out;
        // Groups and members draw on one counter, so ids never clash: surface groups and ships
        // take 1000 to 2099, air groups and aircraft 2100 to 2224.
        std::uint16_t next = 1000;
        for (int g = 0; g < 100; ++g) {
            Group& group = AddGroup<Group>(next++);
            for (int m = 0; m < 10; ++m) group.AddMember(AddUnit('S', next++, 30).GetId(), nullptr);
            auto* point = new PathPoint;
            // Far from the members, which start at id x 64 (at most 142,272 on either axis against
            // 4,915,200 here), so the groups have a long way to go.
            point->SetLocation(LatLonPoint(4096 * 60 * 20, 4096 * 60 * 20));
            group.path.Append(point);
            group.SetSpeed(18, 0, true);
            out.all.push_back(&group);
        }
        for (int g = 0; g < 25; ++g) {
            AirGroup& group = AddGroup<AirGroup>(next++);
            for (int m = 0; m < 4; ++m) group.AddMember(AddUnit('P', next++, 480).GetId(), nullptr);
            auto* point = new PathPoint;
            point->SetLocation(LatLonPoint(4096 * 60 * 20, 4096 * 60 * 20));
            group.path.Append(point);
            group.SetSpeed(400, 0, true);
            out.all.push_back(&group);
        }
        return out;
    }();
    return groups;
}

void BM_GroupMovementStep(benchmark::State& state)
{
    World();
    Groups& groups = MakeGroups();
    // Positions carry over from step to step; the groups are not put back between passes.
    for (auto _ : state)
        for (Group* g : groups.all) g->UpdateMovement(1);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(groups.all.size()));
}
BENCHMARK(BM_GroupMovementStep)->Unit(benchmark::kMicrosecond);

void BM_FacilityUpkeep(benchmark::State& state)
{
    // The facilities stay in the local vector and are not inserted into the world, but the call
    // makes sure a current session exists.
    World();
    std::vector<std::unique_ptr<Facility>> facilities;
    for (int i = 0; i < 200; ++i) {
        auto f = std::make_unique<Facility>();
        f->SetLocation(LatLonPoint(i * 4096, -i * 4096));
        facilities.push_back(std::move(f));
    }
    for (auto _ : state)
        for (auto& f : facilities) f->UpdateMovement(1);
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_FacilityUpkeep)->Unit(benchmark::kMicrosecond);

void BM_AxisEvaluation(benchmark::State& state)
{
    World();
    SetXOAssistance(0x10);
    // The first entry is a surface group, because those are built before the air groups. It is the
    // shared one, so the values set here stay on it after this benchmark.
    Group& g = *MakeGroups().all.front();
    g.networkId = 1;
    g.replan = 0;
    std::vector<AxisContact> contacts(1000);
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        contacts[i].id = static_cast<std::uint16_t>(i + 1);
        // The multipliers share no factor with 400000, so the contacts scatter without repeating,
        // the same way in each run, between -200000 and 199999; contact 1 lies at -192081, -95271.
        contacts[i].position = LatLonPoint(static_cast<std::int32_t>((i * 7919) % 400000) - 200000,
                                           static_cast<std::int32_t>((i * 104729) % 400000) - 200000);
        contacts[i].category = 1;
        contacts[i].threat = static_cast<std::int32_t>(i % 50);
        contacts[i].uncertain = (i % 3) == 0;
    }
    for (auto _ : state) {
        // Clears the bearings the previous pass may have left, so that passes start alike.
        g.axes[1].bearing = 0;
        g.axes[2].bearing = 0;
        g.EvaluateThreatAxes(contacts);
    }
}
BENCHMARK(BM_AxisEvaluation)->Unit(benchmark::kMicrosecond);

void BM_PlanningPass(benchmark::State& state)
{
    World();
    Group& g = *MakeGroups().all.front();
    for (auto _ : state) {
        // Empties the station list first, so a pass does not start from the stations of the one
        // before; the clearing is timed too.
        g.airStations.list.RemoveAll();
        g.PlanAirAssets(true, true);
    }
}
BENCHMARK(BM_PlanningPass)->Unit(benchmark::kMicrosecond);

}  // namespace
