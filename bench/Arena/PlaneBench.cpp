// Aircraft in flight: a thousand aircraft flying their paths, one tick each; a thousand holding aircraft
// whose mission step is queued, one tick each; the home-base search among a thousand units
// when none is in reach (rerun every tick then); and the figures derived after the database loads over
// a thousand aircraft classes and a thousand weapons.
#include <benchmark/benchmark.h>

#include <memory>

#include "Arena/Arena.h"
#include "Arena/Components/Weapon.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "annex/AnnexFuelStorage.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexPropulsion.h"
#include "annex/AnnexTypes.h"
#include "annex/AnnexWeapon.h"
#include "common/DiagnosticHandlers.h"
#include "common/GameErrors.h"

namespace {

constexpr int kCount = 1000;
constexpr std::uint16_t kEngine = 1, kRocket = 2, kJetFuel = 1, kRocketFuel = 2;

/// A host that takes aircraft, or (capacity 0) one that never does.
class Host : public Unit {
public:
    Host(std::uint16_t id, std::uint16_t capacity) : Unit(id, 'F'), m_capacity(capacity) {}
    std::uint16_t GetAircraftCapacity(std::uint32_t, int) override { return m_capacity; }
    std::uint16_t GetFreeAircraftSpace(std::uint32_t) override { return m_capacity; }

private:
    std::uint16_t m_capacity;
};

void Table(AnnexPropulsion& p, const std::array<std::uint16_t, 4>& speeds)
{
    for (int s = 0; s < 4; ++s)
        for (int b = 0; b < 4; ++b) {
            auto& e = p.performance[4 * s + b];
            e.minAltitude_10m = 300.0 * b;
            e.maxAltitude_10m = 300.0 * (b + 1);
            e.speed_kt = speeds[s];
        }
}

/// A thousand aircraft classes and a thousand missiles on two engines.
void Database()
{
    static const bool made = [] {
        SetErrorHandler([](const std::string&) {});
        SetGameMessageListener([](const std::string&) {});
        CreateAllAnnexes();
        InstallAircraftAndWeaponModels();
        auto fan = std::make_unique<AnnexPropulsion>();
        fan->id = kEngine;
        fan->primaryKind = static_cast<std::uint32_t>(PropulsionKind::Turbofan);
        fan->fuelRates = {45, 38, 32, 28};
        Table(*fan, {0, 480, 620, 1150});
        PropulsionAnnex->Insert(std::move(fan));
        auto rocket = std::make_unique<AnnexPropulsion>();
        rocket->id = kRocket;
        rocket->primaryKind = static_cast<std::uint32_t>(PropulsionKind::Rocket);
        rocket->fuelRates = {1, 1, 1, 1};
        Table(*rocket, {0, 900, 1600, 1600});
        PropulsionAnnex->Insert(std::move(rocket));
        for (auto [id, kind, capacity] : {std::tuple{kJetFuel, FuelKind::Aviation, 4500u}, std::tuple{kRocketFuel, FuelKind::Rocket, 60u}}) {
            auto f = std::make_unique<AnnexFuelStorage>();
            f->id = id;
            f->fuelKind = static_cast<std::uint32_t>(kind);
            f->capacity = capacity;
            FuelAnnex->Insert(std::move(f));
        }
        for (int i = 1; i <= kCount; ++i) {
            auto p = std::make_unique<AnnexPlane>();
            p->id = static_cast<std::uint16_t>(i);
            p->propulsion = {kEngine};
            p->fuelStorage = {kJetFuel};
            p->planeFlags = 0x100000;
            p->climbRate_mps = 100;
            p->name = "class " + std::to_string(i);
            PlaneAnnex->Insert(std::move(p));
            auto w = std::make_unique<AnnexWeapon>();
            w->id = static_cast<std::uint16_t>(i);
            w->weaponType = 1;
            w->legalTargets = 0x4;
            w->propulsion = {kRocket};
            w->fuelStorage = {kRocketFuel};
            w->name = "missile " + std::to_string(i);
            WeaponAnnex->Insert(std::move(w));
        }
        return true;
    }();
    (void)made;
}

std::unique_ptr<Session> World()
{
    SetCurrentSession(nullptr);
    SetSessionSettings(SessionSettings{});
    auto s = std::make_unique<Session>();
    SetCurrentSession(s.get());
    return s;
}

/// A thousand aircraft at 5000 m with a home base; with paths each flies out to a far point ahead,
/// without them each holds and asks its mission for a step.
std::vector<Plane*> Fleet(Session& session, bool paths)
{
    session.arena->Units().Insert(std::make_unique<Host>(2000, 100));
    std::vector<Plane*> planes;
    for (int i = 0; i < kCount; ++i) {
        auto p = std::make_unique<Plane>(static_cast<std::uint16_t>(i % kCount + 1), static_cast<std::uint16_t>(i + 1), 0);
        p->SetLocation(LatLonPoint(i * 4096, -i * 4096));
        p->SetAltitude(5000);
        p->SetOrderedAltitude(paths ? 6000 + i % 3000 : 5000);
        p->SetSpeed(480, 5000, true);
        p->homeBaseId = 2000;
        if (paths) {
            auto* goal = new PathPoint;
            goal->SetLocation(LatLonPoint(i * 4096 + 4096 * 60 * 30, -i * 4096));
            p->path.Append(goal);
        }
        planes.push_back(static_cast<Plane*>(session.arena->Units().Insert(std::move(p))));
    }
    return planes;
}

void BM_AircraftTick(benchmark::State& state)
{
    Database();
    auto session = World();
    const std::vector<Plane*> planes = Fleet(*session, true);
    for (auto _ : state)
        for (Plane* p : planes) p->UpdateMovement(1);
    state.SetItemsProcessed(state.iterations() * kCount);
    session->arena->Units().RemoveAll();
    SetCurrentSession(nullptr);
}
BENCHMARK(BM_AircraftTick)->Unit(benchmark::kMicrosecond);

void BM_HoldingAircraftTick(benchmark::State& state)
{
    Database();
    auto session = World();
    const std::vector<Plane*> planes = Fleet(*session, false);
    // No path: each asks its mission once, then holds while the request waits in the queue.
    for (auto _ : state)
        for (Plane* p : planes) p->UpdateMovement(1);
    state.SetItemsProcessed(state.iterations() * kCount);
    session->arena->Events().Clear();
    session->arena->Units().RemoveAll();
    SetCurrentSession(nullptr);
}
BENCHMARK(BM_HoldingAircraftTick)->Unit(benchmark::kMicrosecond);

void BM_FindNearestFriendlyBaseNoneInReach(benchmark::State& state)
{
    Database();
    auto session = World();
    for (int i = 0; i < kCount - 1; ++i) {
        auto h = std::make_unique<Host>(static_cast<std::uint16_t>(i + 2), i % 2 ? 100 : 0);
        h->SetLocation(LatLonPoint(4096 * 60 * 80 + i * 4096, 0));  // beyond the aircraft's reach
        session->arena->Units().Insert(std::move(h));
    }
    auto* plane = static_cast<Plane*>(session->arena->Units().Insert(std::make_unique<Plane>(1, 1, 0)));
    for (auto _ : state) {
        plane->FindNearestFriendlyBase();
        benchmark::DoNotOptimize(plane->homeBaseId.Get());
    }
    session->arena->Units().RemoveAll();
    SetCurrentSession(nullptr);
}
BENCHMARK(BM_FindNearestFriendlyBaseNoneInReach)->Unit(benchmark::kMicrosecond);

void BM_DerivedFigures(benchmark::State& state)
{
    Database();
    SetCurrentSession(nullptr);
    for (auto _ : state) {
        PlaneAnnex->ForEach([](AnnexPlane& p) {
            p.range_nm = ComputeRange(p, 0);
            ComputePerformanceTable(p);
        });
        WeaponAnnex->ForEach([](AnnexWeapon& w) { w.ComputeInterceptInfo(); });
    }
    state.SetItemsProcessed(state.iterations() * 2 * kCount);
}
BENCHMARK(BM_DerivedFigures)->Unit(benchmark::kMillisecond);

}  // namespace
