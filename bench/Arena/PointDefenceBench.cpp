// Point defence per incoming weapon: a ship of 6 mounts x 3 entries plans its engagements against one
// missile and fires them (every mount and entry offered; the rounds put back each pass).
#include <benchmark/benchmark.h>

#include <memory>

#include "Arena/Arena.h"
#include "Arena/Components/Mount.h"
#include "Arena/Components/Weapon.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"

namespace {

namespace id = annexdata::id;

// Builds the ship, its mounts and the missile once, ahead of the timed loop. Each pass then
// refills the mounts and calls PointDefense, so the refill is part of the measured time.
void BM_PointDefencePerIncomingWeapon(benchmark::State& state)
{
    SetSessionSettings(SessionSettings{});
    auto session = std::make_unique<Session>();
    SetCurrentSession(session.get());
    annexdata::FillFixtureAnnexes();
    annexdata::AddShipFixtureRecords();
    annexdata::AddAttackFixtureRecords();
    session->fileVersion = testunit::CurrentFileVersion();
    // Rounds that never hit, so every mount gets its turn.
    for (std::uint16_t w : {id::kGun, id::kSam}) {
        // Records are looked up by weapon id, so editing the gun and the SAM here covers all 18
        // entries built below. This has to follow the fixture calls that fill the annexes.
        AnnexWeapon* rec = FindAnnexWeapon(w);
        rec->weaponFlags &= ~0x2011u;
        rec->weaponFlags |= 0x4000;
        rec->minLaunchRange_dnm = 0;
        rec->airToAirNear = -100;
    }
    Arena& world = *session->arena;
    auto& ship = *static_cast<Ship*>(world.Units().Insert(std::make_unique<Ship>(1, id::kDestroyer)));
    ship.SetLocation(LatLonPoint(0, 0));
    while (ship.mounts.First()) ship.mounts.Erase(ship.mounts.First());
    // The ship has been emptied of whatever mounts its class gave it, so these six are the whole
    // defence.
    for (std::uint16_t mid = 1; mid <= 6; ++mid) {
        auto m = std::make_unique<Mount>(mid);
        for (std::uint16_t e = 1; e <= 3; ++e) {
            WeaponRec w;
            w.id = e;
            // Entry 2 carries the SAM, entries 1 and 3 the gun: 12 gun and 6 SAM entries over the
            // six mounts.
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
    // 4096 units are one arc-minute, so the missile is 2 nm from the ship in latitude.
    missile.SetLocation(LatLonPoint(2 * 4096, 0));
    missile.SetAltitude(500);
    std::uint32_t down = 0;
    for (auto _ : state) {
        for (Mount* m = ship.mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
            // Without this refill, rounds spent in earlier passes would leave later ones less to
            // fire.
            m->readyShots = 3;
            for (WeaponRec& w : m->weapons) {
                w.roundsReady = 3;
                w.count = 1000;
            }
        }
        std::uint32_t ecm = 0, acoustic = 0, ircm = 0;
        down += ship.PointDefense(missile, ecm, acoustic, ircm);
    }
    benchmark::DoNotOptimize(down);
    state.SetItemsProcessed(state.iterations());
    // The current-session pointer is cleared before its session is destroyed, so it never dangles;
    // the annexes go last.
    SetCurrentSession(nullptr);
    session.reset();
    annexdata::ResetAnnexes();
}
BENCHMARK(BM_PointDefencePerIncomingWeapon);

}  // namespace
