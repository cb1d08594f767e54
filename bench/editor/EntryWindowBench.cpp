// The ship entry window opened on a 1024 x 768 memory display and closed again (no commit) over a
// generated database of 5,000 records in every list: the hook's lists (every sensor, mount, magazine,
// propulsion, comm, fuel storage and air facility, and every ship for the neighbours), the window's
// widgets, its first drawing and its teardown.
#include <benchmark/benchmark.h>

#include "annex/AnnexLists.h"
#include "editor/database/EquipmentWindows.h"
#include "editor/database/RecordEntries.h"
#include "gameui/InterfaceSetup.h"
#include "support/AnnexGenerator.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIWindowManager.h"

namespace {

void BM_ShipWindowOpenClose(benchmark::State& state)
{
    annexdata::FillGeneratedAnnexes(static_cast<std::uint16_t>(state.range(0)));
    MemoryGraphics library;
    ScriptedInputSource input;
    InterfaceSettings s;
    s.width = 1024;
    s.height = 768;
    CreateDisplayAndDevices(library, input, s);
    for (auto _ : state) {
        DBShipWindow* w = EditShipEntry(1);
        InterfaceWindowManager()->AddWindow(w);
        InterfaceWindowManager()->RemoveWindow(w);
        delete w;
    }
    DestroyInterface();
}
BENCHMARK(BM_ShipWindowOpenClose)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
