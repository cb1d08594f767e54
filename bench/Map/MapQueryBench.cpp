// The map queries the simulation asks per unit and per unit pair, over the tool's real tiles for a
// 20 x 20 degree box of many islands (the Philippines and Borneo).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Map/Map.h"
#include "Math/NavMath.h"

namespace {
// Times point queries and line queries against one map that is loaded once and shared by all the
// benchmarks. Random points, or pairs of points a chosen distance apart, are prepared before the
// clock starts, and the loop then cycles through them. Two templates hold that loop, and each
// benchmark passes in just the query to time. Seeds are fixed, so runs ask the same questions.
constexpr std::int32_t kDegree = 245760;
// One nautical mile is a minute of arc: 245760 / 60 = 4096.
constexpr std::int32_t kNm = 4096;

struct Fixture {
    Map map;
    bool loaded = false;
    Fixture() {
        const std::string dir = std::string(ORVANEL_MAPDATA_DIR) + "/";
        std::ifstream in(dir + "ISLANDS.map", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ByteReader r(bytes);
        loaded = Create_Map(map, r, dir);
    }
};

// The map is loaded on the first call and kept until the program ends. The templates call this
// before their loops, so loading is not timed.
Fixture& Data() {
    static Fixture f;
    return f;
}

std::vector<LatLonPoint> Points(std::size_t n, std::uint32_t seed) {
    std::mt19937 gen(seed);
    // Keeps points within an 18 x 18 degree area, away from the edges of the box.
    std::uniform_int_distribution<std::int32_t> lat(1 * kDegree, 19 * kDegree), lon(111 * kDegree, 129 * kDegree);
    std::vector<LatLonPoint> out;
    for (std::size_t i = 0; i < n; ++i) out.emplace_back(lat(gen), lon(gen));
    return out;
}

// Pairs min..max nm apart in random directions, both ends inside the box.
std::vector<std::pair<LatLonPoint, LatLonPoint>> Pairs(std::size_t n, std::int32_t minNm, std::int32_t maxNm, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<std::int32_t> range(minNm * kNm, maxNm * kNm), bearing(0, 360 * kDegree - 1);
    std::vector<std::pair<LatLonPoint, LatLonPoint>> out;
    // Four times as many starts as needed, because some far ends fall off the map and are dropped.
    // If too many are dropped, the result has fewer than n pairs.
    const std::vector<LatLonPoint> starts = Points(4 * n, seed + 1);
    for (const LatLonPoint& a : starts) {
        if (out.size() == n) break;
        LatLonPoint b;
        NavMath::PointAtRangeBearing(range(gen), b, a, bearing(gen));
        if (Data().map.Contains(b)) out.emplace_back(a, b);
    }
    return out;
}

template <class F>
void PerPoint(benchmark::State& st, F f) {
    if (!Data().loaded) {
        st.SkipWithError("the map data was not built");
        return;
    }
    const auto pts = Points(4096, 7);
    std::size_t i = 0;
    // 4095 is a mask for the 4,096 points, so index 4096 wraps to 0 without a division.
    // DoNotOptimize keeps the query from being removed as unused.
    for (auto _ : st) benchmark::DoNotOptimize(f(pts[i++ & 4095]));
}

void BM_IsLand(benchmark::State& st) { PerPoint(st, [](const LatLonPoint& p) { return Data().map.IsLand(p); }); }
void BM_IsIce(benchmark::State& st) { PerPoint(st, [](const LatLonPoint& p) { return Data().map.IsIce(p); }); }
void BM_GetElevation(benchmark::State& st) { PerPoint(st, [](const LatLonPoint& p) { return Data().map.GetElevation(p); }); }
BENCHMARK(BM_IsLand);
BENCHMARK(BM_IsIce);
BENCHMARK(BM_GetElevation);

template <class F>
void PerPair(benchmark::State& st, std::int32_t minNm, std::int32_t maxNm, F f) {
    if (!Data().loaded) {
        st.SkipWithError("the map data was not built");
        return;
    }
    // The seed is the same for every caller, so benchmarks with the same distance limits get
    // identical pairs.
    const auto pairs = Pairs(1024, minNm, maxNm, 11);
    std::size_t i = 0;
    for (auto _ : st) {
        // Uses the real size rather than a mask, since Pairs may return fewer than 1,024.
        const auto& [a, b] = pairs[i++ % pairs.size()];
        benchmark::DoNotOptimize(f(a, b));
    }
}

void BM_FindNearestObstacle100nm(benchmark::State& st) {
    // Equal limits make every pair exactly 100 nm apart, or 409,600 units, so search length
    // doesn't vary.
    PerPair(st, 100, 100, [](const LatLonPoint& a, const LatLonPoint& b) {
        LatLonPoint r;
        return Data().map.FindNearestObstacle(a, 5, b, r);
    });
}
void BM_CoastLineOfSight(benchmark::State& st) {
    PerPair(st, 10, 200, [](const LatLonPoint& a, const LatLonPoint& b) { return Data().map.CoastLineOfSight(a, b); });
}
void BM_SeaLineOfSight(benchmark::State& st) {
    PerPair(st, 10, 200, [](const LatLonPoint& a, const LatLonPoint& b) { return Data().map.SeaLineOfSight(a, b); });
}
void BM_TerrainLineOfSight(benchmark::State& st) {
    PerPair(st, 10, 200, [](const LatLonPoint& a, const LatLonPoint& b) {
        double h = 0;
        return Data().map.TerrainLineOfSight(a, h, b, 3000, 10);  // an aircraft at 3000 m, a ship
    });
}
// Runs over the same pairs as the benchmark above, so a difference in time comes from the lower
// first height.
void BM_TerrainLineOfSightLow(benchmark::State& st) {
    PerPair(st, 10, 200, [](const LatLonPoint& a, const LatLonPoint& b) {
        double h = 0;
        return Data().map.TerrainLineOfSight(a, h, b, 20, 10);  // two ships: the coastal phase runs
    });
}
BENCHMARK(BM_FindNearestObstacle100nm);
BENCHMARK(BM_CoastLineOfSight);
BENCHMARK(BM_SeaLineOfSight);
BENCHMARK(BM_TerrainLineOfSight);
BENCHMARK(BM_TerrainLineOfSightLow);
}  // namespace
