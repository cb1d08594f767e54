// Database hot paths: reading a large ship list, lookups by id, cross-reference build and query.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "annex/AnnexLists.h"
#include "annex/AnnexTypes.h"
#include "annex/CrossReference.h"
#include "annex/DiskAnnexLists.h"

namespace {

constexpr int kShips = 10000;

std::unique_ptr<AnnexShip> MakeShip(std::uint16_t id)
{
    auto s = std::make_unique<AnnexShip>();
    s->id = id;
    s->name = "Class " + std::to_string(id);
    s->modelNumber = "Mk " + std::to_string(id % 7);
    // Sensor ids run from 1 to 400, and a ship's six never repeat because k * 13 stays at or below
    // 65. Ship 1 carries 8, 21, 34, 47, 60 and 73. The pattern comes round every 400 ids, so ship
    // 401 has the same six.
    for (std::uint16_t k = 0; k < 6; ++k) s->sensors.push_back({static_cast<std::uint16_t>(1 + (id * 7 + k * 13) % 400), 0xFF});
    s->mounts = {{1, 0xFF}, {2, 0x0F}};
    s->propulsion = {1};
    s->comms = {1, 2};
    return s;
}

void FillShips()
{
    CreateAllAnnexes();
    // The list is global and the library may call a benchmark function several times while it
    // settles the iteration count, so earlier ships go before ids 1 to 10,000 are inserted again.
    ShipAnnex->RemoveAll();
    for (int i = 1; i <= kShips; ++i) ShipAnnex->Insert(MakeShip(static_cast<std::uint16_t>(i)));
}

void BM_ReadShipList(benchmark::State& state)
{
    FillShips();
    ByteWriter w;
    ShipAnnex->WriteList(w);
    const std::string bytes = w.Data();
    for (auto _ : state) {
        // Built and destroyed inside the loop, so the time covers the list's teardown as well as
        // the read.
        AnnexList<AnnexShip> list;
        ByteReader r{std::string_view(bytes)};
        benchmark::DoNotOptimize(list.ReadList(r, AnnexFormat{}));
    }
    state.SetItemsProcessed(state.iterations() * kShips);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadShipList)->Unit(benchmark::kMillisecond);

void BM_FindShip(benchmark::State& state)
{
    FillShips();
    std::uint16_t id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindAnnexShip(id));
        // Goes 1, 2 and so on to 10,000, then back to 1 (10,000 % 10,000 + 1), so each lookup
        // names an inserted ship and id 0 is not asked for.
        id = static_cast<std::uint16_t>(id % kShips + 1);
    }
}
BENCHMARK(BM_FindShip);

void BM_BuildShipCrossReferences(benchmark::State& state)
{
    FillShips();
    for (auto _ : state) {
        // Timed together with the build; each pass starts by dropping the references of the one
        // before.
        DeleteCrossReferences();
        BuildShipCrossReferences();
    }
    state.SetItemsProcessed(state.iterations() * kShips);
}
BENCHMARK(BM_BuildShipCrossReferences)->Unit(benchmark::kMillisecond);

void BM_ShipClassesBySensors(benchmark::State& state)
{
    FillShips();
    BuildDiskAnnexLists();
    DeleteCrossReferences();
    BuildShipCrossReferences();
    // Sensors 50 and 63, the first two that MakeShip gives ship 7. Keep this in step with its
    // formula, or the query may match nothing.
    const std::vector<std::uint16_t> sensors = {static_cast<std::uint16_t>(1 + (7 * 7) % 400),
                                                static_cast<std::uint16_t>(1 + (7 * 7 + 13) % 400)};
    DialogList result;
    for (auto _ : state) {
        FindShipClassesBySensors(sensors, result);
        benchmark::DoNotOptimize(result.size());
    }
}
BENCHMARK(BM_ShipClassesBySensors)->Unit(benchmark::kMicrosecond);

}  // namespace

// Every weapon's warhead rating when weapon k carries weapon k + 1 (a chain of 8,000 weapons, cut
// 32 deep), asked in id order with the caches forgotten first: one walk per weapon, not per path.
void BM_RateEveryWeaponOfAPayloadChain(benchmark::State& state)
{
    CreateAllAnnexes();
    WeaponAnnex->RemoveAll();
    WarheadAnnex->RemoveAll();
    constexpr std::uint16_t kWeapons = 8000;
    for (std::uint16_t k = 1; k <= kWeapons; ++k) {
        auto h = std::make_unique<AnnexWarhead>();
        h->id = k;
        // Weapon k has the single warhead k. Below 8,000 the warhead's capacity holds the id of
        // the next weapon, so warhead 1 has capacity 2 and leads to weapon 2; warhead 8,000 ends
        // the chain as a high explosive of capacity 250.
        h->kind = k < kWeapons ? kDamageWeapon : kDamageHighExplosive;
        h->capacity = k < kWeapons ? static_cast<std::uint16_t>(k + 1) : 250;
        h->number = 1;
        WarheadAnnex->Insert(std::move(h));
        auto w = std::make_unique<AnnexWeapon>();
        w->id = k;
        w->warheads = {k};
        WeaponAnnex->Insert(std::move(w));
    }
    for (auto _ : state) {
        // A full pass of its own, so no rating is asked while a weapon further along still holds
        // one from the previous iteration.
        WeaponAnnex->ForEach([](AnnexWeapon& w) { w.ResetCaches(); });
        std::uint32_t sum = 0;
        WeaponAnnex->ForEach([&](AnnexWeapon& w) { sum += w.GetWarheadRating(); });
        benchmark::DoNotOptimize(sum);
    }
    // Both lists are global, so the chain is cleared rather than left for whatever runs next.
    WeaponAnnex->RemoveAll();
    WarheadAnnex->RemoveAll();
}
BENCHMARK(BM_RateEveryWeaponOfAPayloadChain)->Unit(benchmark::kMillisecond);
