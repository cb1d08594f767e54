// Shapefile overlays: a forced 1,024 x 768 redraw of the CARIB map with 0 or 1,000 overlay primitives
// (points, arcs, 20-vertex polygons) in view, and loading an overlay of 100,000 vertices.
#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "MapScene.h"
#include "Map/GISManager.h"
#include "Map/Map_Window.h"
#include "gameui/InterfaceSetup.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIWindowManager.h"

namespace {
// Covers drawing an overlay and loading one. The redraw benchmark fills the session's overlay
// manager with primitives placed in degrees, then repaints the same window on each pass. The load
// benchmark writes a shapefile and its attribute table once, then reads them into a new manager on
// each pass. This constant turns degrees into the map's integer units for both.
constexpr std::int32_t kDeg = 245760;

struct Scene : MapScene {
    Scene() : MapScene("CARIB.map") {}
};

void BM_RedrawWithOverlay(benchmark::State& st)
{
    Scene scene;
    if (!scene.loaded) {
        st.SkipWithError("map data missing");
        return;
    }
    scene.session.gis = std::make_unique<GISManager>();
    GISManager& gis = *scene.session.gis;
    // A fixed seed gives the same overlay on every run, so timings can be compared.
    std::mt19937 gen(51);
    std::uniform_real_distribution<double> lat(11, 24), lon(-89, -61);
    const auto at = [](double la, double lo) {
        return LatLonPoint(static_cast<std::int32_t>(la * kDeg), static_cast<std::int32_t>(lo * kDeg));
    };
    // The three kinds take turns: 1,000 gives 334 points, 333 segments and 333 polygons.
    for (int i = 0; i < st.range(0); ++i) {
        const double la = lat(gen), lo = lon(gen);
        if (i % 3 == 0) {
            gis.AddPointPrimitive(GISManager::kPointRadius, 22, at(la, lo));
        } else if (i % 3 == 1) {
            // The third point repeats the first, so the line runs out and back.
            const LatLonPoint s[3] = {at(la, lo), at(la + 0.3, lo + 0.4), at(la, lo)};
            gis.AddSegmentPrimitive(s, 37);
        } else {
            LatLonPoint ring[20];
            // Steps of 18 degrees go once round without repeating the first vertex; k = 5 lies 0.2
            // degrees north of the centre.
            for (int k = 0; k < 20; ++k) ring[k] = at(la + 0.2 * std::sin(k * M_PI / 10), lo + 0.2 * std::cos(k * M_PI / 10));
            gis.AddPolygonPrimitive(ring, 20, 38);
        }
    }
    for (auto _ : st) scene.window->MapUpdate_Window(scene.window->screenRegion, true);
}
BENCHMARK(BM_RedrawWithOverlay)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LoadOverlay100kVertices(benchmark::State& st)
{
    // A writable array, because mkdtemp puts the folder's real name over the X characters.
    char pattern[] = "/tmp/orvanel_gisbench_XXXXXX";
    if (!::mkdtemp(pattern)) {
        st.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = pattern;
    SHPHandle shp = SHPCreate((folder + "/area").c_str(), SHPT_POLYGON);
    DBFHandle dbf = DBFCreate((folder + "/area").c_str());
    DBFAddField(dbf, "GIS_COLOR", FTInteger, 9, 0);
    for (int p = 0; p < 10; ++p) {
        std::vector<double> x(10000), y(10000);
        for (int k = 0; k < 10000; ++k) {
            // Dividing by 9999 brings the last vertex back to the first, closing the ring. Centres
            // are one degree apart and radii 0.4, so rings don't overlap.
            x[k] = -75 + p + 0.4 * std::cos(2 * M_PI * k / 9999);
            y[k] = 15 + 0.4 * std::sin(2 * M_PI * k / 9999);
        }
        SHPObject* o = SHPCreateSimpleObject(SHPT_POLYGON, 10000, x.data(), y.data(), nullptr);
        SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
        // Shapes and table records are paired by position, so record p carries the colour of shape
        // p.
        DBFWriteIntegerAttribute(dbf, p, 0, 38);
    }
    // Both files must be closed before the loop reads them, since closing completes what is on
    // disk.
    SHPClose(shp);
    DBFClose(dbf);
    Map map;
    map.SetBoundary(Q7Rect(25 * kDeg, -90 * kDeg, 10 * kDeg, -60 * kDeg));
    for (auto _ : st) {
        // A new manager on each pass starts empty, so primitives don't add up; its construction
        // and destruction are timed too.
        GISManager gis(folder + "/Bench.SCN", &map);
        gis.Load();
        benchmark::DoNotOptimize(gis.Primitives().size());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadOverlay100kVertices)->Unit(benchmark::kMillisecond);
}  // namespace
