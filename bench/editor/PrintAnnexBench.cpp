// Print Annex of ships (every ship's report into SHIPANNX.TXT in a temporary current folder) over the
// generated database at two sizes: the reports build no annex lists and no neighbours, so the time
// grows with the number of ships, not its square.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "annex/AnnexLists.h"
#include "editor/database/AnnexReports.h"
#include "support/AnnexGenerator.h"
#include "support/AnnexTestData.h"

namespace {

void BM_PrintAnnexShips(benchmark::State& state)
{
    annexdata::FillGeneratedAnnexes(static_cast<std::uint16_t>(state.range(0)));
    const std::string folder = annexdata::MakeTempFolder("printannex");
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(folder.c_str()) != 0) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(PrintAnnex(10064));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ShipAnnex->Count()));
    if (chdir(here) != 0) state.SkipWithError("cannot return to the first folder");
    annexdata::RemoveFolder(folder);
}
BENCHMARK(BM_PrintAnnexShips)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
