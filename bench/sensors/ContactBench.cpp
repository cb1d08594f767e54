// Contacts on a fixture map: two sides of N units, each side one network holding contacts of most of
// the other side's units (exact, sector and circle areas, mixed ages). One contact sweep and one network
// pass (ageing, report to the side, end-of-update pass) per iteration; area merge and growth per call.
#include <benchmark/benchmark.h>

#include <memory>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Map/Map.h"
#include "Map/Uncertain_Poly.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "support/SensingWorld.h"

namespace {
// Measures how the cost of keeping contacts up to date grows with the number of units, and what
// one merge and one growth of an uncertain area cost. World inserts the units first and then one
// network per side, because members and contacts are both drawn from the finished unit list. The
// pass benchmark carries its networks over from one iteration to the next, while the merge
// benchmark starts every iteration with fresh contacts.
constexpr std::int32_t kDeg = 245760;

class BenchUnit : public Unit {
public:
    BenchUnit(std::uint16_t id, char letter) : Unit(id, letter) {}
};

struct World {
    std::unique_ptr<Session> session;
    Arena& arena() { return *session->arena; }

    // Needs at least two units. With one, half is 0, the unit goes to side 2, and the network of
    // side 1 has no member to name as reporting unit.
    explicit World(int units)
    {
        session = sensingworld::OpenPlainSession();
        const int half = units / 2;
        for (int i = 0; i < units; ++i) {
            const std::uint16_t id = static_cast<std::uint16_t>(i + 1);
            auto u = std::make_unique<BenchUnit>(id, i % 3 == 0 ? 'P' : 'S');
            u->sideId = i < half ? 1 : 2;
            u->SetLocation(LatLonPoint(10 * kDeg + (i % 40) * 6000, 20 * kDeg + (i / 40) * 6000));
            u->speed = static_cast<std::uint16_t>(5 + i % 20);
            u->course = (i % 360) * kDeg;
            u->name = "Unit " + std::to_string(id);
            arena().Units().Insert(std::move(u));
        }
        for (std::uint16_t side = 1; side <= 2; ++side) {
            // Each network takes the id of the first unit on its side: with 100 units these are 1
            // and 51.
            Network* n = arena().Networks().Insert(std::make_unique<Network>(side == 1 ? 1 : static_cast<std::uint16_t>(half + 1)));
            for (Unit* u = arena().Units().First(); u; u = IDListOf<Unit>::Next(u)) {
                if (u->sideId == side) {
                    n->AddMember(u->GetId());
                    u->networkId = n->GetId();
                }
            }
            int k = 0;
            for (Unit* u = arena().Units().First(); u; u = IDListOf<Unit>::Next(u)) {
                // The side test comes first, so k counts enemy units only and every tenth of them
                // is skipped. With 100 units each side sees 50 enemies and holds 45 contacts, 90
                // in all.
                if (u->sideId == side || ++k % 10 == 0) continue;  // most enemy units
                auto c = std::make_unique<Contact>(*u, 1);
                // Spreads the detection times from 3600 (k a multiple of 50) down to 3110 (k % 50
                // is 49).
                c->lastDetectionTime = 3600 - static_cast<std::uint32_t>(k % 50) * 10;
                c->lastTrackTime = c->lastDetectionTime.Get();
                c->historyBits = 0x2F;
                c->trackBits = 0x1F;
                c->reportingUnit = n->Members().First()->GetId();
                // The remainder of k picks the kind of area: 1 gives a sector computed from the
                // reporting unit's location, 2 a circle, and 0 leaves the contact as constructed.
                if (k % 3 == 1) {
                    c->SetSensorFlags(1, 4);
                    c->SetSensorValues(0, 1, 4096, 40);
                    c->UpdateUncertainArea(arena().Units().Find(c->reportingUnit)->location);
                } else if (k % 3 == 2) {
                    c->TakeArea(Uncertain_Poly::Circle(3 * 4096, u->location));
                }
                n->AddContact(std::move(c));
            }
            n->ProcessContactChanges();
        }
        arena().Events().Clear();
    }
    ~World()
    {
        // The current-session pointer is cleared after the reset, so that it does not go on
        // pointing at a destroyed session.
        session.reset();
        SetCurrentSession(nullptr);
    }
};

void BM_ContactSweepAndNetworkPass(benchmark::State& state)
{
    World world(static_cast<int>(state.range(0)));
    Arena& a = world.arena();
    std::size_t contacts = 0;
    // Counted once before the loop, so the counter shows the starting number of contacts, not what
    // is left at the end.
    for (Network* n = a.Networks().First(); n; n = IDListOf<Network>::Next(n)) contacts += n->Contacts().Count();
    for (auto _ : state) {
        a.SweepContacts();
        for (Network* n = a.Networks().First(); n; n = IDListOf<Network>::Next(n)) {
            n->Step(15);
            n->ReportToSide(1);
            n->ReportToSide(2);
            n->ProcessContactChanges();
        }
        state.PauseTiming();
        // Keeps events from piling up over the iterations without charging their removal to the
        // pass.
        a.Events().Clear();
        state.ResumeTiming();
    }
    state.counters["contacts"] = static_cast<double>(contacts);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ContactSweepAndNetworkPass)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_MergeTwoAreas(benchmark::State& state)
{
    World world(2);
    Unit* u = world.arena().Units().First();
    for (auto _ : state) {
        state.PauseTiming();
        // The merge works on held itself, so both contacts are rebuilt untimed for each iteration.
        // The radii are 81920 and the centres 80000 apart in longitude, so the circles overlap.
        // Both destructors run after timing resumes and are counted.
        Contact held(*u, 1), report(*u, 1);
        held.TakeArea(Uncertain_Poly::Circle(20 * 4096, LatLonPoint(u->location.latitude, u->location.longitude - 40000)));
        report.TakeArea(Uncertain_Poly::Circle(20 * 4096, LatLonPoint(u->location.latitude, u->location.longitude + 40000)));
        state.ResumeTiming();
        held.MergeArea(report);
        benchmark::DoNotOptimize(held.Area());
    }
}
BENCHMARK(BM_MergeTwoAreas)->Unit(benchmark::kMicrosecond);

void BM_GrowArea(benchmark::State& state)
{
    World world(2);
    auto area = Uncertain_Poly::Circle(8 * 4096, LatLonPoint(10 * kDeg, 20 * kDeg));
    for (auto _ : state) {
        // The area is not reset, so each iteration grows the result of the one before.
        area->Grow(64);
        benchmark::DoNotOptimize(area->Centre());
    }
}
BENCHMARK(BM_GrowArea)->Unit(benchmark::kMicrosecond);
}  // namespace
