// Weapons in flight on the tests' fixture database: one flight step of 1,000 missiles among 2,000
// hostile units, with none or 100 of them seeking (a seeker looks at every unit of the world); 1,000
// attack resolutions against a ship of 6 mounts x 3 entries; one area burst over 10,000 units.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Components/Mount.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Components/WeaponAttack.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "Event/EventTypes.h"
#include "Map/Map.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWarhead.h"
#include "annex/AnnexWeapon.h"
#include "navigation/PathPoint.h"
#include "scenario/PostureElement.h"
#include "scenario/Side.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"

namespace {

namespace id = annexdata::id;
constexpr std::int32_t kMin = 4096;  // one arc-minute

/// A session on the fixture database with sides 1 and 2 and an empty map.
std::unique_ptr<Session> MakeWorld()
{
    SetSessionSettings(SessionSettings{});
    auto session = std::make_unique<Session>();
    SetCurrentSession(session.get());
    annexdata::FillFixtureAnnexes();
    annexdata::AddWeaponRunFixtureRecords();
    WeaponAnnex->ForEach([](AnnexWeapon& w) { w.ClassifyWarheads(); });
    InstallAircraftAndWeaponModels();
    session->fileVersion = testunit::CurrentFileVersion();
    session->map = std::make_unique<Map>();
    session->arena->Sides().AddSide(1);
    session->arena->Sides().AddSide(2);
    // At war: a hit on a neutral would add a violation record every pass.
    session->arena->Sides().Find(1)->SetPosture(2, static_cast<std::uint8_t>(Posture::Hostile));
    session->arena->Sides().Find(2)->SetPosture(1, static_cast<std::uint8_t>(Posture::Hostile));
    return session;
}

void EndWorld(std::unique_ptr<Session>& session)
{
    SetCurrentSession(nullptr);
    session.reset();
    annexdata::ResetAnnexes();
}

/// `count` stand-in units of side 2 on a grid from `corner`, `spacing` apart, `columns` to a row.
void AddFillers(Arena& world, int count, std::uint16_t firstId, LatLonPoint corner, std::int32_t spacing, char letter = 'S',
                int columns = 100)
{
    for (int i = 0; i < count; ++i) {
        auto u = std::make_unique<testunit::TestUnit>(letter, static_cast<std::uint16_t>(firstId + i));
        u->sideId = 2;
        u->flags = Unit::kFlagDetectable;
        u->SetLocation(LatLonPoint(corner.latitude + (i / columns) * spacing, corner.longitude + (i % columns) * spacing));
        world.Units().Insert(std::move(u));
    }
}

void DropEvents(EventType type)
{
    while (GameEvent* e = FindNextEvent(nullptr, Code(type))) {
        CancelEvent(e);
        delete e;
    }
}

// One flight step (1 s) of every missile; a step's fuel, place and altitude are put back between
// passes so the missiles fly the same leg each time. Items: weapon steps. A seeker skips the units
// further north or south than its reach before working out their range.
void BM_WeaponFlightStep(benchmark::State& state)
{
    const int seeking = static_cast<int>(state.range(0));
    auto session = MakeWorld();
    Arena& world = *session->arena;
    // A theatre of 250 by 200 nm, the missiles in its middle: a seeker reaching 50 nm has most units
    // beyond it.
    AddFillers(world, 2000, 1, LatLonPoint(-175 * kMin, -150 * kMin), 5 * kMin, 'S', 40);
    struct Start {
        Weapon* w;
        LatLonPoint at;
        double altitude;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> tanks;
    };
    std::vector<Start> missiles;
    for (int i = 0; i < 1000; ++i) {
        auto m = std::make_unique<Weapon>(id::kSsm, static_cast<std::uint16_t>(3000 + i));
        m->sideId = 1;
        m->SetLocation(LatLonPoint(-80 * kMin + (i % 50) * kMin, -80 * kMin + (i / 50) * kMin));
        m->SetAltitude(20.0);
        m->orderedAltitude = 20.0;
        auto* w = static_cast<Weapon*>(world.Units().Insert(std::move(m)));
        w->SetSpeed(w->GetMaxSpeedAtAltitude(1, 20.0, true), 20.0, true);
        auto* far = new PathPoint();
        far->SetLocation(LatLonPoint(w->location.latitude + 600 * kMin, w->location.longitude));
        far->altitude = 20.0;
        w->path.Append(far);
        if (i < seeking) w->SwitchSeekerOn();
        Start s{w, w->location, w->altitude.Get(), {}};
        for (FuelStorage* f = w->fuelStorages.First(); f; f = f->Next()) s.tanks.emplace_back(f->amount, f->fraction);
        missiles.push_back(std::move(s));
    }
    for (auto _ : state) {
        for (Start& s : missiles) s.w->UpdateMovement(1);
        state.PauseTiming();
        for (Start& s : missiles) {
            s.w->SetLocation(s.at);
            s.w->SetAltitude(s.altitude);
            std::size_t k = 0;
            for (FuelStorage* f = s.w->fuelStorages.First(); f && k < s.tanks.size(); f = f->Next(), ++k) {
                f->amount.SetRaw(s.tanks[k].first);
                f->fraction.SetRaw(s.tanks[k].second);
            }
        }
        DropEvents(EventType::SetTarget);
        state.ResumeTiming();
    }
    int flying = 0;
    for (Start& s : missiles) flying += !s.w->IsRemoved();
    state.counters["flying"] = flying;
    state.SetItemsProcessed(state.iterations() * 1000);
    EndWorld(session);
}
BENCHMARK(BM_WeaponFlightStep)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

// A sea-skimmer's attack resolved against a ship of 6 mounts x 3 entries whose rounds never hit, so
// every mount has its turn before the roll. Items: resolutions.
void BM_ResolveAttackAgainstSixMounts(benchmark::State& state)
{
    auto session = MakeWorld();
    Arena& world = *session->arena;
    for (std::uint16_t w : {id::kGun, id::kSam}) {
        AnnexWeapon* rec = FindAnnexWeapon(w);
        rec->weaponFlags &= ~0x2011u;
        rec->weaponFlags |= 0x4000;
        rec->minLaunchRange_dnm = 0;
        rec->airToAirNear = -100;
    }
    auto& ship = *static_cast<Ship*>(world.Units().Insert(std::make_unique<Ship>(1, id::kBigTarget)));
    ship.sideId = 2;
    ship.SetLocation(LatLonPoint(0, -kMin));
    ship.SetDamageModel(nullptr);  // hits change nothing: every pass the same
    while (ship.mounts.First()) ship.mounts.Erase(ship.mounts.First());
    for (std::uint16_t mid = 1; mid <= 6; ++mid) {
        auto m = std::make_unique<Mount>(mid);
        for (std::uint16_t e = 1; e <= 3; ++e) {
            WeaponRec w;
            w.id = e;
            w.weaponId = e == 2 ? id::kSam : id::kGun;
            w.count = w.maxCount = 1000;
            w.loadSize = 1;
            m->weapons.push_back(w);
        }
        m->state = Mount::kStateOperational;
        m->capacity = 0;
        m->mountFlags = 0x4;
        m->arcs = 0xFF;
        m->owner = &ship;
        ship.mounts.Insert(std::move(m));
    }
    auto& missile = *static_cast<Weapon*>(world.Units().Insert(std::make_unique<Weapon>(id::kSsm, 9)));
    missile.sideId = 1;
    missile.SetLocation(LatLonPoint(0, -kMin - kMin / 4));
    missile.SetAltitude(10);
    missile.weaponFlags = missile.weaponFlags | 0x40000000u;
    missile.targetId = 1;
    missile.acquired = 1;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            for (Mount* m = ship.mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
                m->readyShots = 3;
                for (WeaponRec& w : m->weapons) {
                    w.roundsReady = 3;
                    w.count = 1000;
                }
            }
            missile.flags.ClearBits(Unit::kFlagRemoved);
            ResolveAttack(&ship, missile);
        }
        state.PauseTiming();
        DropEvents(EventType::WeaponDetonation);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    EndWorld(session);
}
BENCHMARK(BM_ResolveAttackAgainstSixMounts)->Unit(benchmark::kMillisecond);

// A 1 kt nuclear airburst at the middle of 10,000 units (ships and aircraft) spread over 50 nm: each
// unit's range to the burst against its rings. Items: units looked at.
void BM_AreaBurstOverTenThousandUnits(benchmark::State& state)
{
    auto session = MakeWorld();
    Arena& world = *session->arena;
    AddFillers(world, 5000, 1, LatLonPoint(-25 * kMin, -25 * kMin), kMin / 2, 'S');
    AddFillers(world, 5000, 5001, LatLonPoint(-25 * kMin + kMin / 4, -25 * kMin + kMin / 4), kMin / 2, 'P');
    FindAnnexWarhead(id::kNuclearWarhead)->damageRadius_nm = 0;
    auto& bomb = *static_cast<Weapon*>(world.Units().Insert(std::make_unique<Weapon>(id::kNuclearDepthBomb, 20000)));
    bomb.sideId = 1;
    bomb.SetLocation(LatLonPoint(0, 0));
    Warhead* warhead = bomb.warheads.First();
    for (auto _ : state) {
        if (warhead) ApplyAreaEffect(*warhead, bomb, LatLonPoint(0, 0));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    EndWorld(session);
}
BENCHMARK(BM_AreaBurstOverTenThousandUnits)->Unit(benchmark::kMillisecond);

}  // namespace
