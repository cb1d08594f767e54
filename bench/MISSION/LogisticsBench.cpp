// Replenishments at sea: 100 receivers taking fuel from one oiler, each minute's handling walking the
// queue for pending reloads, while the queue holds from 1,000 to 10,000 other events. The cost per
// handling should stay flat as the queue grows: the walk starts at the reloads, not the queue's head.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/FuelStorage.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "Event/TimeControlEvents.h"
#include "Event/UnderwayReplenishmentEvent.h"
#include "scenario/SideManager.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"

namespace {

namespace id = annexdata::id;
// Unit ids, unlike id::kOiler, which is a ship class. Receivers take ids 10 to 109, so none
// collides with the oiler's 1.
constexpr std::uint16_t kOiler = 1, kReceivers = 100;

// Puts a side 2 ship of class cls into the world. Every ship gets the same position and zero
// speed, so the oiler and its receivers stay together. The unit list takes ownership; the
// reference is only borrowed.
Ship& Put(Arena& world, std::uint16_t unitId, std::uint16_t cls)
{
    auto* s = static_cast<Ship*>(world.Units().Insert(std::make_unique<Ship>(unitId, cls)));
    s->sideId = 2;
    s->SetLocation(LatLonPoint{0, 0});
    s->speed.SetRaw(0);
    return *s;
}

void BM_ReplenishmentsUnderWay(benchmark::State& state)
{
    SetSessionSettings(SessionSettings{});
    auto session = std::make_unique<Session>();
    SetCurrentSession(session.get());
    annexdata::FillFixtureAnnexes();
    annexdata::AddLogisticsFixtureRecords();
    session->fileVersion = testunit::CurrentFileVersion();
    Arena& world = *session->arena;
    world.Sides().AddSide(1);
    world.Sides().AddSide(2);
    world.Sides().SetCurrentSide(1);
    world.SetGameTime(1000);
    Put(world, kOiler, id::kOiler);
    // Borrowed pointers to the queued events, kept so that the timed loop can call each one
    // directly without taking it off the queue.
    std::vector<UnderwayReplenishmentEvent*> events;
    for (std::uint16_t k = 0; k < kReceivers; ++k) {
        Put(world, static_cast<std::uint16_t>(10 + k), id::kRigReceiver);
        auto* e = new UnderwayReplenishmentEvent(kOiler, static_cast<std::uint16_t>(10 + k));
        // The state flags are set by hand, so the first timed handling already finds the
        // replenishment marked as on station and under way.
        e->flags = UnderwayReplenishmentEvent::kOnStation | UnderwayReplenishmentEvent::kUnderway |
                   UnderwayReplenishmentEvent::kAsternHeld;
        e->fuelTypes = {0};
        e->rate = 1;
        world.Events().Schedule(e, false);
        events.push_back(e);
    }
    // Padding that the loop never handles: with 1000 events the times run from 100000 to 100999,
    // while the game time stays at 1000.
    for (std::int64_t i = 0; i < state.range(0); ++i)
        world.Events().Schedule(new TimesUpEvent(static_cast<std::uint32_t>(100000 + i)), false);
    std::size_t going = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every receiver's tanks go back to a tenth of capacity (500 becomes 50) outside the
        // timing, so each round starts with the same room for fuel. The oiler's own tanks are not
        // reset.
        for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u))
            if (u->GetId() != kOiler)
                for (FuelStorage* f = u->fuelStorages.First(); f; f = f->Next()) f->amount = f->capacity / 10;
        state.ResumeTiming();
        // Counts the handlings that return true; the total is used only to keep the calls' results
        // alive.
        for (UnderwayReplenishmentEvent* e : events) going += e->HandleEvent() ? 1 : 0;
    }
    benchmark::DoNotOptimize(going);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kReceivers);
    // The queue is emptied while the session is still current; the global pointer is then cleared
    // before the session it refers to is destroyed.
    world.Events().Clear();
    SetCurrentSession(nullptr);
    session.reset();
    annexdata::ResetAnnexes();
}
// Compare the time per item of the two runs, not the totals alone: both handle 100 receivers a
// round and differ only in padding.
BENCHMARK(BM_ReplenishmentsUnderWay)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
