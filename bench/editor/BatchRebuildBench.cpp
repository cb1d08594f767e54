// The battleset rebuild over 20 scenarios of 200 units each (the large scenario's layout on the sample
// database): load, backup, rebuild with magazines, weapon edits written and applied, save; per
// scenario. Beside it one load and one save of the same file, which the batch should stay within a
// small multiple of.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "Arena/Entities/FuelStorage.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/SaveGame.h"
#include "Arena/Session.h"
#include "MPLR/Catalogue.h"
#include "editor/scenario/BatchRebuild.h"
#include "common/GameErrors.h"
#include "support/AnnexTestData.h"
#include "support/LargeScenario.h"
#include "support/SampleWorld.h"

namespace {
constexpr int kScenarios = 20;

// Writes the scenarios, the battleset naming them and the global editor state in its constructor.
// ready turns true only at the very end, so any early return leaves it false and the benchmarks
// skip with an error.
struct BatchFolder {
    std::string dir, pristine, dataset;
    bool ready = false;
    BatchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanel_bench_batch_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern holds the real folder name afterwards.
        if (!::mkdtemp(pattern.data())) return;
        // The trailing slash is needed, since file names are appended to dir directly.
        dir = pattern + "/";
        pristine = dir + "pristine/";
        std::filesystem::create_directories(pristine);
        SetGameMessageListener([](const std::string&) {});
        BattlesetFile set;
        set.name = "Bench";
        for (int i = 0; i < kScenarios; ++i) {
            largescenario::Options options;
            options.name = "Batch" + std::to_string(i);
            options.units = 200;
            // Seeds run from 35 to 54, so each scenario has its own and gets the same one on every
            // run.
            options.seed = static_cast<std::uint32_t>(35 + i);
            std::string error;
            if (largescenario::WriteLargeScenario(dir, error, options).empty()) return;
            set.entries.push_back({options.name, options.name + ".SCN"});
        }
        // Runs before the battleset is written, so pristine holds only what the scenario writer
        // produced. The regular-file test passes over the pristine folder, which lies inside dir.
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.is_regular_file()) std::filesystem::copy_file(e.path(), pristine + e.path().filename().string());
        dataset = dir + "Bench.dsd";
        if (!sample::WriteBattleSet(dataset, set)) return;
        annexdata::FillFixtureAnnexes();
        annexdata::AddSampleFixtureRecords();
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
        SelectGameFileVariant(EditorGameFiles());
        FuelStorage::SetEditorBuild(true);
        Game().scenarioDir = dir;
        ready = true;
    }
    // Every scenario as written, no backups or edits beside them.
    void Restore()
    {
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string ext = e.path().extension().string();
            if (ext == ".sbk" || ext == ".sem") std::filesystem::remove(e.path());
        }
        // Only the .SCN files are put back. They already exist in dir, and without
        // overwrite_existing copy_file would throw.
        for (int i = 0; i < kScenarios; ++i) {
            const std::string name = "Batch" + std::to_string(i) + ".SCN";
            std::filesystem::copy_file(pristine + name, dir + name, std::filesystem::copy_options::overwrite_existing);
        }
    }
};

BatchFolder& Folder()
{
    // Built on the first call and shared by both benchmarks, so the 20 scenarios are written once
    // per run. A failed setup is not tried again.
    static BatchFolder folder;
    return folder;
}

void BM_BattlesetRebuild(benchmark::State& state)
{
    BatchFolder& f = Folder();
    if (!f.ready) {
        state.SkipWithError("scenarios not written");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The rebuild changes the scenario files and leaves others beside them, so each pass is
        // given fresh copies, off the clock.
        f.Restore();
        state.ResumeTiming();
        RebuildDatasetScenarios(f.dataset);
    }
    // Counts scenarios rather than passes, which makes the rate directly comparable with that of
    // BM_OneLoadAndSave.
    state.SetItemsProcessed(state.iterations() * kScenarios);
}
BENCHMARK(BM_BattlesetRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneLoadAndSave(benchmark::State& state)
{
    BatchFolder& f = Folder();
    if (!f.ready) {
        state.SkipWithError("scenarios not written");
        return;
    }
    // Undoes what an earlier rebuild did to Batch0. It is done once, so from the second pass on
    // the file loaded is the one the previous pass saved.
    f.Restore();
    const std::string path = f.dir + "Batch0.SCN";
    for (auto _ : state) {
        // A failed load skips the save, but the session is closed either way before the next pass.
        if (!LoadScenarioFile(path) || !SaveGame(path)) state.SkipWithError("load or save failed");
        CloseCurrentSession();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneLoadAndSave)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
