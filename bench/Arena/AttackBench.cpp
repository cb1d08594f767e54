// Attack planning's hot paths: allocating an order of 20 attackers against 10 targets (guided entries,
// one record per pair) and the fire clocks of 1,000 ships' mounts for one step.
#include <benchmark/benchmark.h>

#include <vector>

#include "Arena/Components/Allocation.h"
#include "Arena/Components/Mount.h"

namespace {

// Stands in for the game world with fixed answers, so a run needs no session: ratings are 40 plus
// the id, nothing is a plane, and any target is a known contact of size 16 for odd ids and 8 for
// even ones.
AllocationWorld World()
{
    AllocationWorld w;
    w.warheadRating = [](std::uint16_t id) { return static_cast<std::uint16_t>(40 + id); };
    w.isPlane = [](std::uint16_t) { return false; };
    w.contact = [](std::uint16_t, std::uint16_t target, TargetRec::ContactFacts& f) {
        f.id = target;
        f.category = 0x1;
        f.size = static_cast<std::uint8_t>(target % 2 ? 16 : 8);
        return true;
    };
    return w;
}

void BM_AllocateOrder(benchmark::State& state)
{
    const AllocationWorld world = World();
    std::vector<AttackRec> order;
    // Gives 20 x 10 = 200 records, with weapon ids 1 to 4 shared out by attacker and impact times
    // of 160 to 169.
    for (std::uint16_t a = 1; a <= 20; ++a)
        for (std::uint16_t t = 100; t < 110; ++t) {
            AttackRec r;
            r.attackerId = a;
            r.targetId = t;
            r.mountId = 1;
            r.weaponId = static_cast<std::uint16_t>(a % 4 + 1);
            r.weaponType = 1;
            r.quantity = 8;
            r.damageValue = 50;
            r.timeToImpact = 60u + t;
            order.push_back(r);
        }
    for (auto _ : state) {
        // A fresh copy and empty pools start each pass from the same order; the copying is part of
        // the measured time.
        std::vector<AttackRec> records = order;
        std::vector<VirtualMount> pools;
        benchmark::DoNotOptimize(AllocateWeaponsToTargets(records, pools, true, false, world));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(order.size()));
}
BENCHMARK(BM_AllocateOrder);

void BM_FireClocks(benchmark::State& state)
{
    std::vector<Mount> mounts(6000);  // six mounts a ship
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        Mount& m = mounts[i];
        // Every third mount gets the negative rate, so both signs occur among mounts as well as
        // among their entries.
        m.rateOfFire = static_cast<std::int8_t>(i % 3 == 0 ? -2 : 10);
        for (int e = 0; e < 3; ++e) {
            WeaponRec w;
            w.id = static_cast<std::uint16_t>(e + 1);
            w.rateOfFire = static_cast<std::int8_t>(e == 0 ? 5 : -1);
            w.count = 10;
            m.weapons.push_back(w);
        }
    }
    // The mounts are not reset between passes, so a pass goes on from the state the last one left.
    for (auto _ : state)
        for (Mount& m : mounts) m.AdvanceCycle(15);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mounts.size()));
}
BENCHMARK(BM_FireClocks);

}  // namespace
