// Air-to-air refuelling and fires: 200 receivers taking fuel from their tankers at compression 1, and
// 100 ships with three fires each, every fire's handling summing the ship's queued fires for a
// conflagration; both while the queue holds from 1,000 to 10,000 other events. The cost per handling
// should stay flat as the queue grows: each walk starts at the unit's own events.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Components/CriticalEvent.h"
#include "Arena/Components/DamageModel.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/FuelStorage.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "Event/TimeControlEvents.h"
#include "MISSION/TankerEvent.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "scenario/SideManager.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"

namespace {

namespace id = annexdata::id;

/// A session with the fixture database, two sides and `padding` unrelated events far in the future.
std::unique_ptr<Session> World(std::int64_t padding)
{
    SetSessionSettings(SessionSettings{});
    auto session = std::make_unique<Session>();
    SetCurrentSession(session.get());
    annexdata::FillFixtureAnnexes();
    session->fileVersion = testunit::CurrentFileVersion();
    Arena& world = *session->arena;
    world.Sides().AddSide(1);
    world.Sides().AddSide(2);
    world.Sides().SetCurrentSide(1);
    world.SetGameTime(1000);
    for (std::int64_t i = 0; i < padding; ++i)
        world.Events().Schedule(new TimesUpEvent(static_cast<std::uint32_t>(100000 + i)), false);
    return session;
}

void Close(std::unique_ptr<Session>& session)
{
    session->arena->Events().Clear();
    SetCurrentSession(nullptr);
    session.reset();
    annexdata::ResetAnnexes();
}

void BM_TankerEventsAtCompressionOne(benchmark::State& state)
{
    constexpr std::uint16_t kPairs = 200;
    auto session = World(state.range(0));
    Arena& world = *session->arena;
    InstallAircraftAndWeaponModels();
    AnnexPlane& fighter = *FindAnnexPlane(id::kFighter);
    fighter.range_nm = ComputeRange(fighter, 0);
    for (auto& l : fighter.loadouts) l.range_nm = ComputeRange(fighter, l.id);
    ComputePerformanceTable(fighter);
    world.SetTimeCompression(1);
    std::vector<Plane*> receivers, tankers;
    std::vector<TankerEvent*> events;
    for (std::uint16_t k = 0; k < kPairs; ++k) {
        // Each pair level and alongside, ten miles from the next.
        const LatLonPoint at{0, k * 10 * 4096};
        auto add = [&](std::uint16_t unitId) {
            auto p = std::make_unique<Plane>(id::kFighter, unitId, id::kAirToAir);
            p->sideId = 1;
            p->SetLocation(at);
            p->SetAltitude(8000.0);
            return static_cast<Plane*>(world.Units().Insert(std::move(p)));
        };
        Plane* t = add(static_cast<std::uint16_t>(10 + 2 * k));
        t->planeFlags = t->planeFlags | Plane::kCentrelineDrogue;
        tankers.push_back(t);
        receivers.push_back(add(static_cast<std::uint16_t>(11 + 2 * k)));
        auto* e = new TankerEvent(1000000000u, receivers.back()->GetId(), t->GetId());
        world.Events().Schedule(e, false);
        events.push_back(e);
    }
    // A first handling of each orders the pair's speeds; those orders carried out, the handlings that
    // are timed order nothing more and the queue keeps its size.
    for (TankerEvent* e : events) e->HandleEvent();
    for (const EventType type : {EventType::SetSpeed, EventType::SetAlt})
        while (GameEvent* order = world.Events().FindNext(nullptr, Code(type))) {
            world.Events().Remove(order, false);
            order->HandleEvent();
            delete order;
        }
    std::size_t going = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (Plane* p : receivers)
            for (FuelStorage* f = p->fuelStorages.First(); f; f = f->Next()) f->amount = f->capacity / 10;
        for (Plane* p : tankers)
            for (FuelStorage* f = p->fuelStorages.First(); f; f = f->Next()) f->amount = f->capacity;
        state.ResumeTiming();
        for (TankerEvent* e : events) going += e->HandleEvent() ? 1 : 0;
    }
    benchmark::DoNotOptimize(going);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPairs);
    RegisterUnitClass('P', {});
    RegisterUnitClass('W', {});
    Close(session);
}
BENCHMARK(BM_TankerEventsAtCompressionOne)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ShipsBurning(benchmark::State& state)
{
    constexpr std::uint16_t kShips = 100, kFires = 3;
    auto session = World(state.range(0));
    Arena& world = *session->arena;
    RegisterVesselClasses();
    std::vector<Ship*> ships;
    std::vector<CriticalEvent*> fires;
    for (std::uint16_t k = 0; k < kShips; ++k) {
        auto* s = static_cast<Ship*>(world.Units().Insert(std::make_unique<Ship>(static_cast<std::uint16_t>(10 + k), id::kDestroyer)));
        s->sideId = 2;
        s->SetLocation(LatLonPoint{0, k * 4096});
        ships.push_back(s);
        for (std::uint16_t f = 0; f < kFires; ++f) {
            auto* fire = new CriticalEvent(s->GetId(), 8);
            fire->SetTime(2000);
            world.Events().Schedule(fire, false);
            fires.push_back(fire);
        }
    }
    const std::set<GameEvent*> own(fires.begin(), fires.end());
    std::size_t burning = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Small fires again on undamaged ships; what the last round started is put out.
        for (CriticalEvent* f : fires) f->first = 1;
        for (Ship* s : ships) {
            if (IDamageModel* m = s->damageModel) m->Repair(m->GetDamage());
            s->ClearFlags(0x20000000);
            std::vector<GameEvent*> extra;
            for (std::uint8_t type : {Code(EventType::Critical), Code(EventType::CriticalDamage)})
                for (GameEvent* e = world.Events().FindNextOfUnit(nullptr, type, s->GetId()); e;
                     e = world.Events().FindNextOfUnit(e, type, s->GetId()))
                    if (!own.count(e)) extra.push_back(e);
            for (GameEvent* e : extra) {
                world.Events().Remove(e, false);
                delete e;
            }
        }
        state.ResumeTiming();
        for (CriticalEvent* f : fires) burning += f->HandleEvent() ? 1 : 0;
    }
    benchmark::DoNotOptimize(burning);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kShips * kFires);
    RegisterUnitClass('S', {});
    RegisterUnitClass('U', {});
    Close(session);
}
BENCHMARK(BM_ShipsBurning)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
