/*
 * Times the basic geometry on the globe: range and bearing between points, the point at a range
 * and bearing, a point-in-polygon test, and map projection in both directions. Inputs come from a
 * seeded generator before the clock starts, so runs are repeatable and the generator's cost stays
 * out. The single-call benchmarks cycle through 1,024 inputs with a mask, while the projection
 * ones convert 100,000 points on each pass. Results are handed to DoNotOptimize or summed into a
 * counter so the work can't be optimised away.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Map/Cassini.h"
#include "Map/Miller_Cylindrical.h"
#include "Math/FixedPoint.h"
#include "Math/NavMath.h"
#include "Math/Poly.h"
#include "common/RandomGen.h"

using namespace fixedpoint;

namespace {
// Draws from zero up to the full span and shifts down by half: with the default limit, a draw of
// 100 degrees becomes latitude 15. The limit of 85 keeps points away from the poles.
std::vector<LatLonPoint> RandomPoints(std::size_t n, std::uint32_t seed, double maxLat = 85.0) {
    RandomGen g;
    g.Seed(seed);
    std::vector<LatLonPoint> pts;
    pts.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        pts.emplace_back(static_cast<std::int32_t>(g.Uniform(2 * maxLat * kDegree) - maxLat * kDegree),
                         static_cast<std::int32_t>(g.Uniform(double(kDeg360)) - kDeg180));
    return pts;
}

void BM_RangeAndBearing(benchmark::State& state) {
    // Different seeds give unrelated points, so most pairs are far apart.
    const auto a = RandomPoints(1024, 1), b = RandomPoints(1024, 2);
    std::size_t i = 0;
    for (auto _ : state) {
        RangeBearing rb;
        NavMath::RangeAndBearing(a[i & 1023], b[i & 1023], rb);
        benchmark::DoNotOptimize(rb);
        ++i;
    }
}
BENCHMARK(BM_RangeAndBearing);

void BM_RangeAndBearingShort(benchmark::State& state) {  // plane formula under one degree
    const auto a = RandomPoints(1024, 3);
    std::vector<LatLonPoint> b;
    // A small fixed offset keeps each pair close together, unlike the random pairs above.
    for (const auto& p : a) b.emplace_back(p.latitude + 20000, p.longitude - 30000);
    std::size_t i = 0;
    for (auto _ : state) {
        RangeBearing rb;
        NavMath::RangeAndBearing(a[i & 1023], b[i & 1023], rb);
        benchmark::DoNotOptimize(rb);
        ++i;
    }
}
BENCHMARK(BM_RangeAndBearingShort);

void BM_PointAtRangeBearing(benchmark::State& state) {
    const auto a = RandomPoints(1024, 4);
    const std::int32_t range = static_cast<std::int32_t>(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        LatLonPoint out;
        // Stepping by 7919 units and wrapping at a full circle varies the bearing cheaply: 0,
        // 7919, 15838 and so on.
        NavMath::PointAtRangeBearing(range, out, a[i & 1023], static_cast<std::int32_t>((i * 7919u) % kDeg360));
        benchmark::DoNotOptimize(out);
        ++i;
    }
}
// One nautical mile and ten degrees, to compare a short range with a long one.
BENCHMARK(BM_PointAtRangeBearing)->Arg(4096)->Arg(10 * kDegree);

void BM_PolyContains1000(benchmark::State& state) {
    // A star-shaped outline of 1,000 vertices around (20N, 30E).
    std::vector<LatLonPoint> ring;
    for (int i = 0; i < 1000; ++i) {
        // Radii alternate between 5 and 3 degrees, which makes the points of the star.
        const std::int32_t r = (i % 2 ? 3 : 5) * kDegree;
        LatLonPoint p;
        // The product needs 64 bits, as a full circle times 999 overflows 32. Vertex 250 lies at
        // bearing 90 degrees.
        NavMath::FlatPointAtRangeBearingTo(r, p, LatLonPoint(20 * kDegree, 30 * kDegree),
                                           static_cast<std::int32_t>(std::int64_t{kDeg360} * i / 1000));
        ring.push_back(p);
    }
    const Poly poly(ring.data(), static_cast<std::uint16_t>(ring.size()));
    // Probes fill the 10 x 10 degree square around the star, so some fall inside and some outside.
    RandomGen g;
    g.Seed(5);
    std::vector<LatLonPoint> probes;
    for (int i = 0; i < 1024; ++i)
        probes.emplace_back(static_cast<std::int32_t>((15 + g.Uniform(10)) * kDegree),
                            static_cast<std::int32_t>((25 + g.Uniform(10)) * kDegree));
    std::size_t i = 0, inside = 0;
    for (auto _ : state) {
        inside += poly.Contains(probes[i & 1023]);
        ++i;
    }
    // The share of probes found inside also serves as a check: it should barely change between
    // runs.
    state.counters["inside_share"] = double(inside) / double(i);
}
BENCHMARK(BM_PolyContains1000);

void Project100k(benchmark::State& state, const MapProjection& projection) {
    const auto pts = RandomPoints(100000, 6);
    // Sized in advance, so the loop measures projection without allocation.
    std::vector<XYPoint> out(pts.size());
    for (auto _ : state) {
        for (std::size_t k = 0; k < pts.size(); ++k) projection.LatLon_to_XY(pts[k], out[k]);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts points rather than passes, so the reported rate is points per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100000);
}
void BM_Project100kMiller(benchmark::State& state) { Project100k(state, Miller_Cylindrical(LatLonPoint(0, 0))); }
// Centred on the north pole. The temporary projection lives until the call returns, so passing it
// by reference is valid.
void BM_Project100kCassini(benchmark::State& state) { Project100k(state, Cassini(LatLonPoint(kDeg90, 0))); }
BENCHMARK(BM_Project100kMiller)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Project100kCassini)->Unit(benchmark::kMillisecond);

void BM_Unproject100kMiller(benchmark::State& state) {
    const Miller_Cylindrical projection(LatLonPoint(0, 0));
    const auto pts = RandomPoints(100000, 7);
    std::vector<XYPoint> xy(pts.size());
    // The inverse gets its input from the forward projection, so every xy is a position the
    // projection can produce.
    for (std::size_t k = 0; k < pts.size(); ++k) projection.LatLon_to_XY(pts[k], xy[k]);
    std::vector<LatLonPoint> back(pts.size());
    for (auto _ : state) {
        for (std::size_t k = 0; k < pts.size(); ++k) projection.XY_to_LatLon(xy[k], back[k]);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100000);
}
BENCHMARK(BM_Unproject100kMiller)->Unit(benchmark::kMillisecond);
}  // namespace
