// Relation queries among eight sides and the threat-zone segment tests.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Math/FixedPoint.h"
#include "Math/NavMath.h"
#include "scenario/SideManager.h"

namespace {
// Rounds to the nearest fixed-point unit; a plain cast would truncate toward zero.
LatLonPoint Deg(double lat, double lon)
{
    return LatLonPoint(static_cast<std::int32_t>(std::llround(lat * fixedpoint::kDegree)),
                       static_cast<std::int32_t>(std::llround(lon * fixedpoint::kDegree)));
}

void EightSides(SideManager& m)
{
    for (std::uint16_t id = 1; id <= 8; ++id) m.AddSide(id, "Side");
    // Postures run from 1 to 3 and need not be mutual: side 1 toward side 2 gets 1 + 5 % 3 = 3,
    // side 2 toward side 1 gets 1 + 7 % 3 = 2.
    for (std::uint16_t a = 1; a <= 8; ++a)
        for (std::uint16_t b = 1; b <= 8; ++b)
            if (a != b) m.SetPosture(a, b, static_cast<Posture>(1 + (a * 3 + b) % 3));
}

void BM_AreHostile(benchmark::State& state)
{
    SideManager m;
    EightSides(m);
    std::uint32_t k = 0;
    for (auto _ : state) {
        // The low three bits of k pick a and the next three b, so 64 rounds cover every ordered
        // pair, a side with itself included. For k = 10 the pair is (3, 2).
        const auto a = static_cast<std::uint16_t>(1 + (k & 7)), b = static_cast<std::uint16_t>(1 + ((k >> 3) & 7));
        benchmark::DoNotOptimize(m.AreHostile(a, b));
        ++k;
    }
}
BENCHMARK(BM_AreHostile);

void BM_AreFriendly(benchmark::State& state)
{
    SideManager m;
    EightSides(m);
    std::uint32_t k = 0;
    for (auto _ : state) {
        const auto a = static_cast<std::uint16_t>(1 + (k & 7)), b = static_cast<std::uint16_t>(1 + ((k >> 3) & 7));
        benchmark::DoNotOptimize(m.AreFriendly(a, b));
        ++k;
    }
}
BENCHMARK(BM_AreFriendly);

/// Fifty 20-vertex zones, about 10 nm across, scattered over 3 x 3 degrees, and legs of 100 nm.
struct Zones {
    ThreatManager manager;
    std::vector<std::pair<LatLonPoint, LatLonPoint>> legs;
    Zones()
    {
        // The fixed seed gives both zone benchmarks identical data. Zones and legs draw from this
        // one generator, so an added or reordered draw changes all that follows.
        std::mt19937 gen(11);
        std::uniform_real_distribution<double> at(0.0, 3.0);
        for (std::uint16_t id = 1; id <= 50; ++id) {
            const double lat0 = at(gen), lon0 = at(gen);
            std::vector<LatLonPoint> pts;
            for (int i = 0; i < 20; ++i) {
                // Twenty points on a circle of 0.08 degrees, 4.8 nm in radius.
                const double a = 2 * M_PI * i / 20;
                pts.push_back(Deg(lat0 + 0.08 * std::sin(a), lon0 + 0.08 * std::cos(a)));
            }
            // id % 6 moves the single mask bit by 0 to 20 places: zone 7 gets 0x10 << 4 = 0x100.
            manager.Zones().Insert(std::make_unique<Threat_Poly>(pts.data(), 20, id, 0x10u << (id % 6 * 4)));
        }
        for (int i = 0; i < 64; ++i) {
            const double lat = at(gen), lon = at(gen);
            // Scales a draw from 0 to 3 up to a full turn in radians.
            const double bearing = at(gen) * 2 * M_PI / 3;
            // One degree of latitude is about 60 nm. Longitude needs no cosine correction this
            // close to the equator.
            const double deg = 100.0 / 60.0;
            legs.push_back({Deg(lat, lon), Deg(lat + deg * std::cos(bearing), lon + deg * std::sin(bearing))});
        }
    }
};

void BM_SegmentCrossesThreat(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count.
    static Zones z;
    std::size_t k = 0;
    for (auto _ : state) {
        const auto& leg = z.legs[k++ % z.legs.size()];
        // The full mask shares a bit with every zone's mask.
        benchmark::DoNotOptimize(ThreatManager::SegmentCrossesThreat(leg.first, leg.second, z.manager, 0xFFFFFFFF));
    }
}
BENCHMARK(BM_SegmentCrossesThreat);

void BM_FindNearestThreatCrossing(benchmark::State& state)
{
    static Zones z;
    std::size_t k = 0;
    for (auto _ : state) {
        const auto& leg = z.legs[k++ % z.legs.size()];
        LatLonPoint r;
        benchmark::DoNotOptimize(ThreatManager::FindNearestThreatCrossing(r, z.manager, leg.first, leg.second, 0xFFFFFFFF));
    }
}
BENCHMARK(BM_FindNearestThreatCrossing);
}  // namespace
