#include <benchmark/benchmark.h>

#include <string>

#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MessageWindow.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIWindowManager.h"

namespace {
/// One game message into a full log on a 1024 x 768 memory display: the oldest lines drop, the log
/// window redraws its six lines and the screen is refreshed.
void PostGameMessageIntoAFullLog(benchmark::State& state)
{
    MemoryGraphics library;
    ScriptedInputSource input;
    InterfaceSettings settings;
    settings.width = 1024, settings.height = 768;
    if (!CreateDisplayAndDevices(library, input, settings).displayReady) {
        state.SkipWithError("no display");
        return;
    }
    const std::string line = "Contact gained: surface vessel bearing 045, range 18 nm, course 270, speed 12 kts";
    for (int i = 0; i < 80; ++i) PostGameMessage(line);
    if (const Message_Window* log = FindMessageWindow(InterfaceWindowManager()); !log || log->Log().Length() < 3900) {
        state.SkipWithError("the log is not full");
        DestroyInterface();
        return;
    }
    for (auto _ : state) PostGameMessage(line);
    state.SetItemsProcessed(state.iterations());
    DestroyInterface();
}
BENCHMARK(PostGameMessageIntoAFullLog)->Unit(benchmark::kMicrosecond);
}  // namespace
