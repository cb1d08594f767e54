// A sonobuoy line against one detection attempt: a line of 16 hydrophone buoys offered a submarine in
// its search box (box test, the buoy nearest the target along the line, that buoy's attempt, the
// report) against the same buoy's attempt on the same target made directly. Reports the line raises
// are dropped between offers, outside the timing. The ratio of the two is the line's cost per target
// in its box, in detection attempts. The fixture's hydrophone buoy does not hear the fixture boat
// ("heard %" 0), so both sides time an attempt that fails inside the sensor. Then the whole pairwise
// pass over 1,000 units, with and without 20 lines.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Components/Weapon.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "sensors/Contact.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/Sensor.h"
#include "sensors/SonobuoyLine.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "support/SensingWorld.h"
#include "support/TestUnit.h"

namespace {

namespace id = annexdata::id;
constexpr std::int32_t kNm = 4096;
constexpr std::uint16_t kBuoys = 16, kLineId = 500, kTargetId = 600;

struct LineWorld {
    std::unique_ptr<Session> session;
    SonobuoyLine* line = nullptr;
    Unit* target = nullptr;
    Unit* middleBuoy = nullptr;

    LineWorld()
    {
        SetSessionSettings(SessionSettings{});
        session = std::make_unique<Session>();
        SetCurrentSession(session.get());
        annexdata::FillFixtureAnnexes();
        annexdata::AddAttackFixtureRecords();
        InstallAircraftAndWeaponModels();
        session->fileVersion = testunit::CurrentFileVersion();
        Arena& world = *session->arena;
        world.SetGameTime(1000);
        auto l = std::make_unique<SonobuoyLine>(kLineId);
        l->sideId = 1;
        line = static_cast<SonobuoyLine*>(world.Units().Insert(std::move(l)));
        // Buoys a mile apart eastward, on one network.
        for (std::uint16_t i = 0; i < kBuoys; ++i) {
            auto w = std::make_unique<Weapon>(id::kPlainBuoy, static_cast<std::uint16_t>(100 + i));
            w->sideId = 1;
            w->networkId = 7;
            w->SetLocation(LatLonPoint{0, i * kNm});
            w->SetAltitude(-20.0);
            w->SetFlags(Unit::kFlagSenses | Unit::kFlagDetectable);
            for (Sensor* s = w->sensors.First(); s; s = IDListOf<Sensor>::Next(s)) s->state = sensor::kActive;
            Unit* buoy = world.Units().Insert(std::move(w));
            buoy->RefreshSensorValues();
            if (i == kBuoys / 2) middleBuoy = buoy;
            line->AddBuoy(*buoy);
        }
        line->RecalculateSearchRectangle();
        // A submarine a quarter mile off the middle of the line.
        auto sub = std::make_unique<Sub>(kTargetId, id::kDieselSub);
        sub->sideId = 2;
        sub->SetLocation(LatLonPoint{kNm / 4, (kBuoys / 2) * kNm});
        sub->SetAltitude(-50.0);
        sub->SetFlags(Unit::kFlagDetectable);
        target = world.Units().Insert(std::move(sub));
    }
    ~LineWorld()
    {
        SetCurrentSession(nullptr);
        session.reset();
        annexdata::ResetAnnexes();
    }
};

void BM_LineOffersATargetInItsBox(benchmark::State& state)
{
    LineWorld w;
    if (!w.line->InSearchRect(w.target->location) || w.line->ChooseBuoy(w.target->location) == 0) {
        state.SkipWithError("the target is not in the line's box");
        return;
    }
    std::size_t heard = 0;
    for (auto _ : state) {
        heard += w.line->EngageTarget(*w.target);
        // Pausing costs more than an offer: only when a report was queued.
        if (w.session->arena->Events().Count() != 0) {
            state.PauseTiming();
            w.session->arena->Events().Clear();
            state.ResumeTiming();
        }
    }
    state.counters["heard %"] = 100.0 * static_cast<double>(heard) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineOffersATargetInItsBox);

void BM_OneBuoyDetectionAttempt(benchmark::State& state)
{
    LineWorld w;
    std::size_t heard = 0;
    for (auto _ : state) {
        DetectionAttempt attempt(*w.middleBuoy, *w.target, false);
        std::unique_ptr<Contact> c = w.middleBuoy->AttemptDetection(attempt);
        heard += c != nullptr;
        benchmark::DoNotOptimize(c);
    }
    state.counters["heard %"] = 100.0 * static_cast<double>(heard) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneBuoyDetectionAttempt);

// A target outside every line's box costs the box test alone.
void BM_LineOffersATargetOutsideItsBox(benchmark::State& state)
{
    LineWorld w;
    w.target->SetLocation(LatLonPoint{60 * kNm, 0});
    std::size_t heard = 0;
    for (auto _ : state) heard += w.line->EngageTarget(*w.target);
    benchmark::DoNotOptimize(heard);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineOffersATargetOutsideItsBox);

// ---- the whole pairwise pass ----

/// The pass's seeded world of 1,000 units with state.range(0) lines of 16 buoys (a mile apart
/// eastward, side 1, a network of their own), each line laid through a unit of the world so its box
/// holds a target. One pass (tick phase 3, called directly) is timed; contacts it reports are dropped
/// between passes. "in-box offers" counts the targets the pass offers a line inside its box; the
/// lines' cost per such target is the time over the pass without lines, divided by it.
void BM_PassWithSonobuoyLines(benchmark::State& state)
{
    constexpr int kUnits = 1000;
    const auto lines = static_cast<int>(state.range(0));
    SetSessionSettings(SessionSettings{});
    std::unique_ptr<Session> session = sensingworld::OpenPlainSession();
    annexdata::FillFixtureAnnexes();
    annexdata::AddAttackFixtureRecords();
    InstallAircraftAndWeaponModels();
    Arena& world = *session->arena;
    sensingworld::Populate(world, kUnits, 4);
    world.Networks().Insert(std::make_unique<Network>(9));
    std::vector<SonobuoyLine*> made;
    std::uint16_t next = 5000;
    for (int k = 0; k < lines; ++k) {
        const Unit* through = world.Units().Find(static_cast<std::uint16_t>(1 + (k * 47) % kUnits));
        auto l = std::make_unique<SonobuoyLine>(next++);
        l->sideId = 1;
        l->networkId = 9;
        SonobuoyLine* line = static_cast<SonobuoyLine*>(world.Units().Insert(std::move(l)));
        for (std::uint16_t i = 0; i < kBuoys; ++i) {
            auto w = std::make_unique<Weapon>(id::kPlainBuoy, next++);
            w->sideId = 1;
            w->SetLocation(LatLonPoint{through->location.latitude, through->location.longitude + (i - kBuoys / 2) * kNm});
            w->SetAltitude(-20.0);
            w->SetFlags(Unit::kFlagSenses | Unit::kFlagDetectable);
            for (Sensor* sn = w->sensors.First(); sn; sn = IDListOf<Sensor>::Next(sn)) sn->state = sensor::kActive;
            Unit* buoy = world.Units().Insert(std::move(w));
            buoy->networkId = 9;
            buoy->RefreshSensorValues();
            line->AddBuoy(*buoy);
        }
        line->RecalculateSearchRectangle();
        made.push_back(line);
    }
    std::size_t inBox = 0;
    for (const SonobuoyLine* line : made)
        for (const Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u))
            if (u->networkId != line->networkId && (u->Flags() & Unit::kFlagDetectable) && u->TypeLetter() != 'F' &&
                line->InSearchRect(u->location))
                ++inBox;
    world.SetSpatialCulling(true);
    sensingworld::AttemptCount() = 0;
    for (auto _ : state) {
        world.RunPairwisePass();
        state.PauseTiming();
        world.Events().Clear();
        state.ResumeTiming();
    }
    state.counters["in-box offers"] = static_cast<double>(inBox);
    state.counters["attempts/pass"] = static_cast<double>(sensingworld::AttemptCount()) / static_cast<double>(state.iterations());
    SetCurrentSession(nullptr);
    session.reset();
    annexdata::ResetAnnexes();
}
BENCHMARK(BM_PassWithSonobuoyLines)->ArgName("lines")->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond);
}  // namespace
