// The database editor's tools over generated databases of 1,000 and 10,000 records per list: the
// used-entry closure seeded with every ship, sub, plane and facility, REBUILD XREFS (with its files),
// the Previous/Next lookup over every ship name, and the sanity checks (every fifth mount, magazine and
// loadout equal to the one before it). Per-record cost should stay flat as N grows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "annex/AnnexLists.h"
#include "editor/database/AnnexClosure.h"
#include "editor/database/EditorCrossReferences.h"
#include "editor/database/SanityChecks.h"
#include "editor/database/SelectionLists.h"
#include "Arena/Components/Weapon.h"
#include "annex/AnnexSettings.h"
#include "common/GameErrors.h"
#include "support/AnnexGenerator.h"

namespace {

void UseDatabase(std::uint16_t records)
{
    static std::uint16_t filled = 0;
    if (filled == records) return;
    annexdata::FillGeneratedAnnexes(records);
    filled = records;
}

void SeedPlatforms(AnnexIdSets& sets)
{
    for (AnnexKind kind : {AnnexKind::Ship, AnnexKind::Sub, AnnexKind::Plane, AnnexKind::Facility})
        for (std::uint16_t id = 1; id <= ShipAnnex->Count(); ++id) sets.Set(kind).Insert(std::make_unique<IDRec>(id));
}

void BM_CloseAnnexIdSets(benchmark::State& state)
{
    const auto n = static_cast<std::uint16_t>(state.range(0));
    UseDatabase(n);
    for (auto _ : state) {
        state.PauseTiming();
        auto sets = std::make_unique<AnnexIdSets>();
        SeedPlatforms(*sets);
        state.ResumeTiming();
        CloseAnnexIdSets(*sets, true);
        benchmark::DoNotOptimize(sets->Set(AnnexKind::Weapon).Count());
        state.PauseTiming();
        sets.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CloseAnnexIdSets)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RebuildCrossReferences(benchmark::State& state)
{
    const auto n = static_cast<std::uint16_t>(state.range(0));
    UseDatabase(n);
    const auto folder = std::filesystem::temp_directory_path() / "orvanel_bench_xref";
    std::filesystem::create_directories(folder);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    for (auto _ : state) RebuildCrossReferences();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RebuildCrossReferences)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FindEntryNeighbours(benchmark::State& state)
{
    const auto n = static_cast<std::uint16_t>(state.range(0));
    UseDatabase(n);
    const DialogList ships = ListAllShips();
    std::uint16_t previous = 0, next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DialogList copy(ships);  // the lookup consumes its list
        state.ResumeTiming();
        FindEntryNeighbours(std::move(copy), static_cast<std::uint16_t>(n / 2), previous, next);
        benchmark::DoNotOptimize(previous + next);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FindEntryNeighbours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every fifth mount, magazine and loadout takes the compared fields of the one before it (again each
// time, since another benchmark may have filled the lists afresh).
void UseDatabaseWithDuplicates(std::uint16_t records)
{
    UseDatabase(records);
    for (std::uint16_t id = 5; id <= records && id >= 5; id = static_cast<std::uint16_t>(id + 5)) {
        for (AnnexList<AnnexMount>* list : {MountAnnex, MagazineAnnex}) {
            AnnexMount* a = list->Find(static_cast<std::uint16_t>(id - 1));
            AnnexMount* b = list->Find(id);
            b->weaponRecs = a->weaponRecs;
            b->sensors = a->sensors;
            b->capacity = a->capacity;
            b->armor = a->armor;
            b->mountFlags = a->mountFlags;
            b->rateOfFire = a->rateOfFire;
        }
        AnnexLoadout* a = LoadoutAnnex->Find(static_cast<std::uint16_t>(id - 1));
        AnnexLoadout* b = LoadoutAnnex->Find(id);
        b->weaponRecs = a->weaponRecs;
        b->sensors = a->sensors;
        b->capacity = a->capacity;
        b->rateOfFire = a->rateOfFire;
        b->readyTime_min = a->readyTime_min;
        b->loadoutFlags = a->loadoutFlags;
    }
}

// Reports go to a folder of their own.
class ReportFolder {
public:
    ReportFolder() : m_previous(AnnexDir())
    {
        std::filesystem::create_directories(m_folder);
        SetAnnexDir(m_folder.string() + "/");
    }
    ~ReportFolder()
    {
        SetAnnexDir(m_previous);
        std::filesystem::remove_all(m_folder);
    }

private:
    std::filesystem::path m_folder = std::filesystem::temp_directory_path() / "orvanel_bench_sanity";
    std::string m_previous;
};

constexpr SanityCheckResult (*kChecks[])() = {CheckLoadouts, CheckMagazines, CheckMounts, CheckPlanes,
                                              CheckSensors, CheckShips, CheckSubmarines, CheckWeapons};
constexpr const char* kCheckNames[] = {"loadouts", "magazines", "mounts", "planes", "sensors", "ships", "submarines", "weapons"};

// One check, its report write included: range(0) records, range(1) the check.
void BM_SanityCheck(benchmark::State& state)
{
    const auto n = static_cast<std::uint16_t>(state.range(0));
    UseDatabaseWithDuplicates(n);
    const ReportFolder folder;
    const auto check = kChecks[state.range(1)];
    state.SetLabel(kCheckNames[state.range(1)]);
    std::size_t findings = 0;
    for (auto _ : state) findings = check().findings;
    state.counters["findings"] = static_cast<double>(findings);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SanityCheck)->ArgsProduct({{1000, 10000}, {0, 1, 2, 3, 4, 5, 6, 7}})->Unit(benchmark::kMillisecond);

void BM_RunSanityChecks(benchmark::State& state)
{
    const auto n = static_cast<std::uint16_t>(state.range(0));
    UseDatabaseWithDuplicates(n);
    const ReportFolder folder;
    for (auto _ : state) benchmark::DoNotOptimize(RunSanityChecks().AllWritten());
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RunSanityChecks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The weapon check's temporary units alone: one per weapon with propulsion, asked its altitude range.
void BM_WeaponCheckUnits(benchmark::State& state)
{
    const auto n = static_cast<std::uint16_t>(state.range(0));
    UseDatabaseWithDuplicates(n);
    for (auto _ : state) {
        double sum = 0;
        WeaponAnnex->ForEach([&](const AnnexWeapon& w) {
            if (w.propulsion.empty()) return;
            const Weapon unit(w.id, 0);
            double low = 0, high = 0;
            unit.GetPerformanceRange(1, low, high);
            sum += low + high;
        });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_WeaponCheckUnits)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);


}  // namespace
