// The database editor's tools over generated databases of 1,000 and 10,000 records per list: the
// used-entry closure seeded with every ship, sub, plane and facility, REBUILD XREFS (with its files),
// and the Previous/Next lookup over every ship name. Per-record cost should stay flat as N grows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "annex/AnnexLists.h"
#include "editor/database/AnnexClosure.h"
#include "editor/database/EditorCrossReferences.h"
#include "editor/database/SelectionLists.h"
#include "gameui/GameErrors.h"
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

}  // namespace
