// The reduced export over the generated 2,000-record database with every ship, sub, plane, facility
// and installation marked: the closure, the copy out of the loaded lists, the index lists and the
// sixteen .DAT files, written into a temporary working and export folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "Arena/GameSettings.h"
#include "annex/AnnexLists.h"
#include "editor/database/MakeAnnexes.h"
#include "common/DialogSpec.h"
#include "common/GameErrors.h"
#include "support/AnnexGenerator.h"

namespace {

template <class T>
DialogList AllMarked(const AnnexList<T>* list)
{
    DialogList members;
    if (list)
        list->ForEach([&](const T& r) {
            dialog_list_member m;
            m.id = r.id;
            m.state = 1;
            members.push_back(m);
        });
    return members;
}

void BM_MakeAnnexesEverythingMarked(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orvanel_bench_export_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(pattern);
    Game().exportDir = pattern + "/EXPORT/";
    SetGameMessageListener([](const std::string&) {});
    annexdata::FillGeneratedAnnexes(2000);
    auto spec = NewDialogSpec(0, nullptr);
    spec->lists = {AllMarked(ShipAnnex), AllMarked(SubAnnex), AllMarked(PlaneAnnex), AllMarked(FacilityAnnex),
                   AllMarked(InstallationAnnex)};
    for (auto _ : state) MakeAnnexes(*spec);
    std::size_t bytes = 0;
    for (const ExportFile& f : kExportFiles) bytes += std::filesystem::file_size(pattern + "/EXPORT/" + f.name);
    state.counters["dat_bytes"] = static_cast<double>(bytes);
    std::filesystem::current_path(before);
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
}
BENCHMARK(BM_MakeAnnexesEverythingMarked)->Unit(benchmark::kMillisecond);

}  // namespace
