// The map under the pointer on a 1024 x 768 memory display over the tool's GLOBE tiles: a pointer move
// with the latitude/longitude readout on, and one frame of a dragged selection box (the old box erased,
// the new one drawn). Each should stay well inside a 33 ms frame.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "MapScene.h"
#include "Map/MapKeyCommand.h"
#include "Map/MapMouseCommands.h"
#include "Map/Map_Window.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/SideSelection.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIWindowManager.h"

namespace {
struct Scene : MapScene {
    Scene() : MapScene("GLOBE.map") { window->MapUpdate_Window(window->screenRegion, true); }
    ~Scene() { SetMapCommandMode(0); }
    bool Mouse(int raw, int x, int y)
    {
        UI_EVENT e(UIEventCode::Mouse, raw);
        e.position = {x, y};
        return MapMouseCommand(e, *window);
    }
};

void BM_PointerMoveWithReadout(benchmark::State& st)
{
    Scene scene;
    if (!scene.loaded) {
        st.SkipWithError("map data missing");
        return;
    }
    SetMouseoverMode(2);
    int i = 0;
    for (auto _ : st) {
        scene.Mouse(0x0000, 100 + (i * 37) % 800, 100 + (i * 53) % 600);
        ++i;
    }
    SetMouseoverMode(1);
}
BENCHMARK(BM_PointerMoveWithReadout)->Unit(benchmark::kMicrosecond);

void BM_DraggedBoxFrame(benchmark::State& st)
{
    Scene scene;
    if (!scene.loaded) {
        st.SkipWithError("map data missing");
        return;
    }
    SetMapCommandMode(mapmode::kZoomArmed);
    scene.Mouse(0x1100, 50, 60);
    int i = 0;
    for (auto _ : st) {
        scene.Mouse(0x0100, 300 + (i * 29) % 700, 200 + (i * 31) % 500);
        ++i;
    }
    SetMapCommandMode(0);
}
BENCHMARK(BM_DraggedBoxFrame)->Unit(benchmark::kMicrosecond);
}  // namespace
