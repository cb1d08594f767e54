// The scenario creator and the editor save's usage lists: the whole-world map extract (64,800 tiles,
// 361 x 721 terrain samples) from world files the tests' writer makes; the weather seeding of a
// 20-degree box (it should stay well under a second) and one update round of the world's grid, per
// cell (the world's seeding runs thousands of them); ComputeAnnexUsageSets over a 1,000-unit world beside that world's whole save, of which it
// should be a small part.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameFile.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "common/ByteWriter.h"
#include "editor/scenario/AnnexUsageSets.h"
#include "editor/scenario/MapMaker.h"
#include "editor/scenario/ScenarioCreator.h"
#include "Map/Map.h"
#include "scenario/Weather.h"
#include "support/LargeWorld.h"
#include "support/MapTestData.h"

namespace {

constexpr std::int32_t kAngle = 245760;

struct Folder {
    std::string path;
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanel_bench_creator_XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern + "/";
    }
    ~Folder()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

const std::string& WorldFiles()
{
    static Folder folder;
    static const bool written = !folder.path.empty() && worldfiles::WriteWorldFiles(folder.path, {{1, 80}});
    static const std::string none;
    return written ? folder.path : none;
}

void BM_WholeWorldExtract(benchmark::State& state)
{
    const std::string& folder = WorldFiles();
    if (folder.empty()) {
        state.SkipWithError("world files not written");
        return;
    }
    ScenarioSelection box;
    box.projection = 1;
    box.north = 90, box.south = -90, box.west = -180, box.east = 180;
    StartDate date{};
    date.year = 94, date.month = 6, date.day = 1;
    std::size_t bytes = 0;
    for (auto _ : state) {
        ByteWriter out;
        MapMaker maker(box, out, date, folder);
        if (maker.result != MapMaker::kDone) {
            state.SkipWithError("the extract failed");
            return;
        }
        bytes = out.Data().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["section_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WholeWorldExtract)->Unit(benchmark::kMillisecond);

/// A session whose map is the box (north, west, south, east in degrees), current while it lives.
struct BoxSession {
    Folder mapFolder;  // the map's own files apart from the world files
    std::unique_ptr<Session> session = std::make_unique<Session>();
    bool loaded = false;
    BoxSession(double north, double west, double south, double east)
    {
        SetCurrentSession(session.get());
        MapTestData d(north, west, south, east);
        session->map = std::make_unique<Map>();
        loaded = !mapFolder.path.empty() && d.Load(*session->map, mapFolder.path);
    }
    ~BoxSession() { SetCurrentSession(nullptr); }
};

/// The whole seeding of a 20-degree box (a grid 10 degrees wider on every side).
void BM_WeatherSeedingBox(benchmark::State& state)
{
    const std::string& folder = WorldFiles();
    BoxSession box(10, -10, -10, 10);
    if (folder.empty() || !box.loaded) {
        state.SkipWithError("world files or map not written");
        return;
    }
    std::int64_t cells = 0;
    for (auto _ : state) {
        box.session->arena->Random().Seed(1234);
        if (!GenerateScenarioWeather(box.session->weather, folder, 7)) {
            state.SkipWithError("the seeding failed");
            break;
        }
        if (auto* g = dynamic_cast<WeatherGrid*>(box.session->weather.weather.get())) cells = std::int64_t{g->Rows()} * g->Columns();
    }
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_WeatherSeedingBox)->Unit(benchmark::kMillisecond);

/// The world's seeding runs one update round per 32 cells over the whole grid (some 8,000 rounds of
/// 260,000 cells): measured here as the cost of one round, per cell.
void BM_WeatherSeedingWorldRound(benchmark::State& state)
{
    BoxSession world(80, -170, -80, 170);
    if (!world.loaded) {
        state.SkipWithError("map not written");
        return;
    }
    WeatherGrid grid(world.session->map->Boundary(), true);
    grid.generationMode = true;
    grid.SetRowTemperatures();
    world.session->arena->Random().Seed(1234);
    const std::int64_t cells = std::int64_t{grid.Rows()} * grid.Columns();
    for (auto _ : state) grid.Update(1);
    state.SetItemsProcessed(state.iterations() * cells);
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["rounds_in_seeding"] = static_cast<double>(std::max<std::int64_t>(cells / 32, 40));
}
BENCHMARK(BM_WeatherSeedingWorldRound)->Unit(benchmark::kMillisecond);

struct UnitWorld {
    Folder folder;
    std::unique_ptr<Session> session = std::make_unique<Session>();
    bool loaded = false;
    explicit UnitWorld(int units)
    {
        SetCurrentSession(session.get());
        session->fileVersion = ScenarioHeader::GameFormatVersion();
        loaded = !folder.path.empty() && largeworld::LoadMap(*session, folder.path);
        if (loaded) largeworld::Populate(*session->arena, units, 35);
    }
    ~UnitWorld() { SetCurrentSession(nullptr); }
};

void BM_ComputeAnnexUsageSets(benchmark::State& state)
{
    UnitWorld w(static_cast<int>(state.range(0)));
    if (!w.loaded) {
        state.SkipWithError("world not built");
        return;
    }
    for (auto _ : state) ComputeAnnexUsageSets(*w.session->arena);
    ClearAnnexUsageSets();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComputeAnnexUsageSets)->Arg(1000)->Unit(benchmark::kMicrosecond);

/// The same world's whole save, for scale.
void BM_SaveUnitWorld(benchmark::State& state)
{
    UnitWorld w(static_cast<int>(state.range(0)));
    if (!w.loaded) {
        state.SkipWithError("world not built");
        return;
    }
    for (auto _ : state) {
        ByteWriter out;
        benchmark::DoNotOptimize(WriteGameFile(*w.session, out, false));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveUnitWorld)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
