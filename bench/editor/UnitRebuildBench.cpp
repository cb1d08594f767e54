// The scenario editor's rebuild from the database and its weapon edits over 1,000 destroyers of the
// tests' fixture database on the large world's map: building one destroyer from the database, for
// scale; RebuildUnitsFromDatabase with magazines after a database change (the class loses a launcher
// and gains it back on alternate runs), per unit, which should stay within a small multiple of the
// build; the .sem export and its import over the same units with every launcher's load changed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Ship.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexShip.h"
#include "common/DiagnosticHandlers.h"
#include "editor/scenario/UnitRebuild.h"
#include "editor/scenario/UnitWeaponEdits.h"
#include "common/GameErrors.h"
#include "support/AnnexTestData.h"
#include "support/LargeWorld.h"

namespace {

struct Folder {
    std::string path;
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanel_bench_rebuild_XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern + "/";
    }
    ~Folder()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

struct DestroyerWorld {
    Folder folder;
    std::unique_ptr<Session> session = std::make_unique<Session>();
    bool loaded = false;
    explicit DestroyerWorld(int units)
    {
        SetErrorHandler([](const std::string&) {});
        SetGameMessageListener([](const std::string&) {});
        annexdata::FillFixtureAnnexes();
        SetCurrentSession(session.get());
        session->fileVersion = ScenarioHeader::GameFormatVersion();
        loaded = !folder.path.empty() && largeworld::LoadMap(*session, folder.path);
        if (!loaded) return;
        session->arena->Sides().AddSide(1);
        for (int i = 1; i <= units; ++i) {
            auto ship = std::make_unique<Ship>(static_cast<std::uint16_t>(i), annexdata::id::kDestroyer);
            ship->sideId = 1;
            ship->SetLocation(LatLonPoint{(i % 20 + 2) * 245760, (i / 20 % 20 + 2) * 245760});
            session->arena->Units().Insert(std::move(ship));
        }
    }
    ~DestroyerWorld()
    {
        SetCurrentSession(nullptr);
        annexdata::ResetAnnexes();
    }
};

void BM_BuildDestroyerFromDatabase(benchmark::State& state)
{
    annexdata::FillFixtureAnnexes();
    for (auto _ : state) benchmark::DoNotOptimize(std::make_unique<Ship>(1, annexdata::id::kDestroyer));
    annexdata::ResetAnnexes();
}
BENCHMARK(BM_BuildDestroyerFromDatabase)->Unit(benchmark::kMicrosecond);

void BM_RebuildUnitsFromDatabase(benchmark::State& state)
{
    DestroyerWorld w(static_cast<int>(state.range(0)));
    if (!w.loaded) {
        state.SkipWithError("world not built");
        return;
    }
    AnnexShip& cls = *ShipAnnex->Find(annexdata::id::kDestroyer);
    const AnnexArcList mounts = cls.mounts;
    bool shorter = false;
    for (auto _ : state) {
        shorter = !shorter;
        cls.mounts = mounts;
        if (shorter) cls.mounts.pop_back();  // the database changed since the last rebuild
        RebuildUnitsFromDatabase(true);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RebuildUnitsFromDatabase)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_WeaponEditsExportImport(benchmark::State& state)
{
    DestroyerWorld w(static_cast<int>(state.range(0)));
    if (!w.loaded) {
        state.SkipWithError("world not built");
        return;
    }
    for (Unit* u = w.session->arena->Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u))
        if (Mount* m = u->mounts.First(); m && !m->weapons.empty()) m->weapons.front().count = 1;
    const std::string path = w.folder.path + "bench.sem";
    for (auto _ : state) {
        WriteUnitWeaponEdits(path);
        ApplyUnitWeaponEdits(path);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WeaponEditsExportImport)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
