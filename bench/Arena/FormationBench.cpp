// Station keeping of 100 surface groups of 6 to 10 members, one tick's worth: every group's on-station
// check, then the keep-station requests, the manoeuvre (OSM) requests and the station events this
// produces, handled until nothing is due. Members are scattered so that some are off station.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/StationEvents.h"
#include "Arena/Session.h"
#include "Math/NavMath.h"
#include "common/DiagnosticHandlers.h"
#include "gameui/GameErrors.h"
#include "navigation/PathOrderEvents.h"

namespace {

constexpr std::int32_t kNm = 4096;

Session& World()
{
    static Session* session = [] {
        SetErrorHandler([](const std::string&) {});
        SetGameMessageListener([](const std::string&) {});
        auto* s = new Session;
        SetCurrentSession(s);
        return s;
    }();
    return *session;
}

Unit& AddShip(std::uint16_t id, const LatLonPoint& at)
{
    auto u = std::make_unique<Unit>(id, 'S');
    auto p = std::make_unique<Propulsion>(engine::kNuclear);
    p->SetId(1);
    for (int s = 0; s < 4; ++s) {
        p->Band(s, 0).minAltitude.SetRaw(-10);
        p->Band(s, 0).maxAltitude.SetRaw(20000);
        p->Band(s, 0).bandSpeed.SetRaw(static_cast<std::uint16_t>(32 * (s + 1) / 4));
    }
    p->primaryFuelled.SetRaw(1);
    u->propulsion.Insert(std::move(p));
    u->sideId = 1;
    u->SetLocation(at);
    return *World().arena->Units().Insert(std::move(u));
}

std::vector<Group*>& MakeGroups()
{
    static std::vector<Group*> groups = [] {
        std::vector<Group*> out;
        std::uint16_t next = 1000;
        for (int g = 0; g < 100; ++g) {
            auto made = std::make_unique<Group>();
            made->SetId(next);
            made->SetGroupId(next++);
            made->sideId = 1;
            const LatLonPoint centre(4096 * 60 * (g / 10), 4096 * 60 * (g % 10));
            made->SetLocation(centre);
            Group& group = *static_cast<Group*>(World().arena->Units().Insert(std::move(made)));
            const int members = 6 + g % 5;
            for (int m = 0; m < members; ++m) {
                LatLonPoint at = centre;
                NavMath::PointAtRangeBearing((2 + (m * 7) % 9) * kNm, at, centre, m * 40 * kUnitsPerDegree);
                group.AddMember(AddShip(next++, at).GetId(), nullptr);
            }
            // A random station and a sprint-and-drift screen among the plain ones.
            group.SetMemberStationKind(group.members.First()->GetId(), StationRecord::kRandom);
            group.SetMemberStationKind(group.members.Last()->GetId(), StationRecord::kSprintDrift);
            group.speed.SetRaw(12);
            group.course = 45 * kUnitsPerDegree;
            out.push_back(&group);
        }
        return out;
    }();
    return groups;
}

void BM_StationKeepingTick(benchmark::State& state)
{
    World();
    std::vector<Group*>& groups = MakeGroups();
    Arena& world = *World().arena;
    std::int64_t events = 0;
    for (auto _ : state) {
        for (Group* g : groups) {
            g->formation.CheckAllOnStation(true);
            g->formation.KeepStations();
            for (const StationRecord* s = g->formation.stations.First(); s; s = IDListOf<StationRecord>::Next(s)) {
                ScheduleEvent(new OSMEvent(s->GetId(), 1));
                ScheduleEvent(new StationEvent(s->GetId(), 1));
            }
        }
        while (!world.Events().ProcessNext(1)) ++events;
        state.PauseTiming();
        world.Events().Clear();
        state.ResumeTiming();
    }
    state.counters["events/tick"] = benchmark::Counter(static_cast<double>(events) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StationKeepingTick)->Unit(benchmark::kMicrosecond);

}  // namespace

