// Station keeping of 100 surface groups of 6 to 10 members, one tick's worth: every group's on-station
// check and keep-station requests, the random screen's manoeuvre (OSM) request and one member's
// arrival (station event) per group, and all they lead to, handled until nothing is due. Members are
// scattered so that some are off station; the groups sail the generated island map's open sea.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/StationEvents.h"
#include "Arena/Session.h"
#include "Map/Map.h"
#include "Math/NavMath.h"
#include "common/DiagnosticHandlers.h"
#include "common/GameErrors.h"
#include "navigation/PathOrderEvents.h"
#include "scenario/SideManager.h"

namespace {

constexpr std::int32_t kNm = 4096;

Session& World()
{
    static Session* session = [] {
        SetErrorHandler([](const std::string&) {});
        SetGameMessageListener([](const std::string&) {});
        auto* s = new Session;
        SetCurrentSession(s);
        const std::string dir = std::string(ORVANEL_MAPDATA_DIR) + "/";
        std::ifstream in(dir + "ISLANDS.map", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ByteReader r(bytes);
        s->map = std::make_unique<Map>();
        Create_Map(*s->map, r, dir);
        s->arena->Sides().AddSide(1);
        return s;
    }();
    return *session;
}

/// A unit that navigates as a ship.
class BenchShip : public Unit {
public:
    explicit BenchShip(std::uint16_t id) : Unit(id, 'S') {}
    int GetNavigationDomain() const override { return 2; }
};

Unit& AddShip(std::uint16_t id, const LatLonPoint& at)
{
    auto u = std::make_unique<BenchShip>(id);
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
        const Map& map = *World().map;
        // Half a degree apart over 3-18N, 113-128E, sea only.
        for (int cell = 0, g = 0; g < 100 && cell < 900; ++cell) {
            const LatLonPoint centre(4096 * 30 * (6 + 2 * (cell / 30)), 4096 * 30 * (226 + cell % 30));
            if (!map.Contains(centre) || map.IsLand(centre)) continue;
            ++g;
            auto made = std::make_unique<Group>();
            made->SetId(next);
            made->SetGroupId(next++);
            made->sideId = 1;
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
    std::int64_t events = 0, planned = 0;
    for (auto _ : state) {
        for (Group* g : groups) {
            g->formation.CheckAllOnStation(true);
            g->formation.KeepStations();
            ScheduleEvent(new OSMEvent(g->members.First()->GetId(), 1));
            ScheduleEvent(new StationEvent(g->members.Last()->GetId(), 1));
        }
        // Paths the checks refuse go to the planner (not stepped here): counted and dropped.
        for (GameEvent* h = FindNextEvent(nullptr, 255); h && h->IsDue(1); h = FindNextEvent(nullptr, 255)) {
            if (h->GetType() == Code(EventType::ProcessUnitPath)) {
                CancelEvent(h);
                delete h;
                ++planned;
                continue;
            }
            world.Events().ProcessNext(1);
            ++events;
        }
        state.PauseTiming();
        world.Events().Clear();
        state.ResumeTiming();
    }
    const auto perTick = [&](std::int64_t n) { return benchmark::Counter(static_cast<double>(n) / static_cast<double>(state.iterations())); };
    state.counters["events/tick"] = perTick(events);
    state.counters["planner/tick"] = perTick(planned);
}
BENCHMARK(BM_StationKeepingTick)->Unit(benchmark::kMicrosecond);

}  // namespace

