// Forced redraws of a map window on a 1024 x 768 memory display over the tool's real tiles: the whole
// GLOBE section (level 5) and a close ISLANDS zoom (about 500 units a pixel), the map alone and with
// 1,000 units in view; and one weather update of a world grid.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/Entities/Unit.h"
#include "MapScene.h"
#include "Map/Map_Window.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/SideSelection.h"
#include "scenario/Weather.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIWindowManager.h"

namespace {
// The redraw benchmarks share one routine that opens a section, optionally zooms in on its centre,
// scatters units over what the window shows and then times full repaints. The weather benchmark
// needs no display: it fills a grid with varied pressures and steps it repeatedly. Setup stays
// outside the timed loops.
constexpr std::int32_t kDegree = 245760;

struct Scene : MapScene {
    explicit Scene(const char* section) : MapScene(section) {}
    // Runs before the base destructor, so the view setting is put back while the session is still
    // current.
    ~Scene() { SetShowAllView(false); }
    void AddUnits(int n) {
        std::mt19937 gen(7);
        const XYRect w = window->WorldRect();
        // Corner 1 is the top left and y grows upwards, so corner2.y is the lower bound; the
        // distribution requires its minimum first.
        std::uniform_int_distribution<std::int32_t> x(w.corner1.x, w.corner2.x), y(w.corner2.y, w.corner1.y);
        for (int i = 0; i < n; ++i) {
            // Ids start at 100, so 1,000 units take 100 to 1099, well within 16 bits.
            Unit* u = session.arena->Units().Insert(std::make_unique<Unit>(static_cast<std::uint16_t>(100 + i), 'S'));
            session.map->Projection()->XY_to_LatLon(XYPoint(x(gen), y(gen)), u->location);
        }
        SetShowAllView(true);
    }
};

void Redraw(benchmark::State& st, const char* section, std::int32_t unitsPerPixel, int units) {
    Scene scene(section);
    if (!scene.loaded) {
        st.SkipWithError("map data missing");
        return;
    }
    // Zero keeps the whole section, which the base class has already set.
    if (unitsPerPixel > 0) {
        const XYRect b = scene.session.map->XYBoundary();
        const std::int32_t cx = (b.corner1.x + b.corner2.x) / 2, cy = (b.corner1.y + b.corner2.y) / 2;
        // At 500 units a pixel the rectangle is 512,000 by 384,000 units, which matches the
        // window's 1024 x 768 shape.
        scene.window->SetWorldRect(XYRect(cx - 512 * unitsPerPixel, cy + 384 * unitsPerPixel, cx + 512 * unitsPerPixel,
                                          cy - 384 * unitsPerPixel));
    }
    // Must follow the zoom, because units are placed inside the window's current world rectangle.
    scene.AddUnits(units);
    for (auto _ : st) scene.window->MapUpdate_Window(scene.window->screenRegion, true);
}

void BM_RedrawGlobe(benchmark::State& st) { Redraw(st, "GLOBE.map", 0, static_cast<int>(st.range(0))); }
void BM_RedrawIslandsZoom(benchmark::State& st) { Redraw(st, "ISLANDS.map", 500, static_cast<int>(st.range(0))); }
BENCHMARK(BM_RedrawGlobe)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawIslandsZoom)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_WeatherUpdateWorld(benchmark::State& st) {
    // The edges stop one unit short of both poles and of 180 degrees east.
    WeatherGrid grid(Q7Rect(90 * kDegree - 1, -180 * kDegree, -90 * kDegree + 1, 180 * kDegree - 1), false);
    // A repeatable pattern from 9900 to 10199: row 2, column 5 gives 9900 + 29 = 9929.
    for (std::int32_t r = 0; r < grid.Rows(); ++r)
        for (std::int32_t c = 0; c < grid.Columns(); ++c) grid.Cell(r, c).pressure = static_cast<std::uint16_t>(9900 + (r * 7 + c * 3) % 300);
    // Each pass carries on from the grid the last one left.
    for (auto _ : st) grid.Update(1);
    st.counters["cells"] = static_cast<double>(grid.Rows()) * grid.Columns();
    // The rate flag gives cells per second over all iterations and the invert flag turns that into
    // seconds per cell.
    st.counters["ns_per_cell"] = benchmark::Counter(static_cast<double>(grid.Rows()) * grid.Columns(),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WeatherUpdateWorld)->Unit(benchmark::kMillisecond);
}  // namespace
