// Route planning round the map tool's real coastline: a 20 x 20 degree box of many islands (the
// Philippines and Borneo). Ships are routed between sea points whose straight leg crosses land; one
// planner state is one main-loop pass, so the figures that matter are the passes per route and the
// time of one state (mean and worst), then a queue of 100 requests planned in turn. Also the range and
// bearing of short legs before and after the polar mend.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Map/Map.h"
#include "Math/FixedPoint.h"
#include "Math/NavMath.h"
#include "common/DiagnosticHandlers.h"
#include "navigation/Navigator.h"
#include "scenario/SideManager.h"

namespace {
constexpr std::int32_t kDegree = 245760;
constexpr std::int32_t kNm = 4096;

struct World {
    std::unique_ptr<Session> session;
    bool loaded = false;
    std::vector<std::pair<LatLonPoint, LatLonPoint>> legs;  // sea to sea across land

    World()
    {
        SetErrorHandler([](const std::string&) {});
        session = std::make_unique<Session>();
        SetCurrentSession(session.get());
        const std::string dir = std::string(ORVANEL_MAPDATA_DIR) + "/";
        std::ifstream in(dir + "ISLANDS.map", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ByteReader r(bytes);
        session->map = std::make_unique<Map>();
        loaded = Create_Map(*session->map, r, dir);
        session->arena->Sides().AddSide(1);
        if (!loaded) return;
        std::mt19937 gen(11);
        std::uniform_int_distribution<std::int32_t> lat(2 * kDegree, 18 * kDegree), lon(112 * kDegree, 128 * kDegree);
        std::uniform_int_distribution<std::int32_t> range(60 * kNm, 300 * kNm), bearing(0, 360 * kDegree - 1);
        const Map& map = *session->map;
        while (legs.size() < 100) {
            const LatLonPoint a(lat(gen), lon(gen));
            LatLonPoint b;
            NavMath::PointAtRangeBearing(range(gen), b, a, bearing(gen));
            if (!map.Contains(b) || map.IsLand(a) || map.IsLand(b)) continue;
            LatLonPoint x;
            if (!map.FindCrossing(a, 5, true, x, b)) continue;  // only legs that need planning
            legs.emplace_back(a, b);
        }
    }
};

World& Data()
{
    static World w;
    return w;
}

Nav_Path* Request(const std::pair<LatLonPoint, LatLonPoint>& leg, std::uint16_t unit)
{
    auto* p = new Nav_Path;
    p->unitId.SetRaw(unit);
    p->sideId.SetRaw(1);
    p->movementType = 2;
    p->threatMask.SetRaw(0xF0000FFF);
    p->waypoints.Append(new WayPoint(leg.first));
    p->waypoints.Append(new WayPoint(leg.second));
    return p;
}

// One route at a time: passes per route, and the time of one state (mean and worst over all states).
void BM_PlanOneRoute(benchmark::State& st)
{
    if (!Data().loaded) {
        st.SkipWithError("the map data was not built");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double states = 0, routes = 0, found = 0, worst_us = 0, total_us = 0;
    std::size_t i = 0;
    for (auto _ : st) {
        const auto& leg = Data().legs[i++ % Data().legs.size()];
        std::unique_ptr<Nav_Path> r(Request(leg, 1));
        r->RunState();  // state 0 and the direct test, as at submission
        r->RunState();
        r->waypoints.Append(new WayPoint(r->probe.position));  // the first obstruction, as Submit does
        while (r->state != Nav_Path::kStateFinished) {
            const auto t0 = Clock::now();
            r->RunState();
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            total_us += us;
            worst_us = std::max(worst_us, us);
            ++states;
        }
        ++routes;
        if (r->mode == Nav_Path::kFoundFirst) ++found;
    }
    st.counters["passes_per_route"] = states / routes;
    st.counters["state_mean_us"] = total_us / std::max(1.0, states);
    st.counters["state_worst_us"] = worst_us;
    st.counters["found_percent"] = 100 * found / routes;
}
BENCHMARK(BM_PlanOneRoute)->Unit(benchmark::kMillisecond);

// 100 requests queued at once and planned in turn, one state per pass, until all are back.
void BM_Plan100Queued(benchmark::State& st)
{
    if (!Data().loaded) {
        st.SkipWithError("the map data was not built");
        return;
    }
    Session& s = *Data().session;
    double passes = 0;
    for (auto _ : st) {
        std::uint16_t unit = 1;
        for (const auto& leg : Data().legs) {
            Nav_Path* r = Request(leg, unit++);
            if (s.navigator->Submit(r)) delete r;
        }
        while (!s.navigator->Step()) ++passes;
        st.PauseTiming();
        s.arena->Events().Clear();  // the returned paths (no units to take them)
        st.ResumeTiming();
    }
    st.counters["passes"] = passes / static_cast<double>(st.iterations());
}
BENCHMARK(BM_Plan100Queued)->Unit(benchmark::kMillisecond);

std::vector<std::pair<LatLonPoint, LatLonPoint>> ShortPairs(bool polar)
{
    std::mt19937 gen(5);
    std::uniform_int_distribution<std::int32_t> lat(polar ? 89 * kDegree + 1 : 10 * kDegree, polar ? 90 * kDegree - 1 : 50 * kDegree);
    std::uniform_int_distribution<std::int32_t> lon(-180 * kDegree, 179 * kDegree), off(-kDegree / 3, kDegree / 3);
    std::vector<std::pair<LatLonPoint, LatLonPoint>> out;
    for (int i = 0; i < 1024; ++i) {
        const LatLonPoint a(lat(gen), lon(gen));
        out.emplace_back(a, LatLonPoint(std::min(a.latitude.Get() + off(gen), 90 * kDegree), a.longitude + (polar ? 180 * kDegree / 2 : off(gen))));
    }
    return out;
}

// The body RangeAndBearing had before the polar mend: great circle, then the plane formula under a degree.
void OldRangeAndBearing(const LatLonPoint& a, const LatLonPoint& b, RangeBearing& out)
{
    out.range = NavMath::GreatCircleRange(a, b);
    out.bearing = NavMath::GreatCircleBearing(b, a, out.range);
    if (out.range < kDegree) NavMath::FlatRangeBearing(out, a, b);
}

void BM_RangeAndBearingBefore(benchmark::State& st)
{
    const auto pairs = ShortPairs(st.range(0) != 0);
    std::size_t i = 0;
    RangeBearing rb;
    for (auto _ : st) {
        const auto& p = pairs[i++ & 1023];
        OldRangeAndBearing(p.first, p.second, rb);
        benchmark::DoNotOptimize(rb);
    }
}
BENCHMARK(BM_RangeAndBearingBefore)->Arg(0)->Arg(1);

void BM_RangeAndBearingAfter(benchmark::State& st)
{
    const auto pairs = ShortPairs(st.range(0) != 0);
    std::size_t i = 0;
    RangeBearing rb;
    for (auto _ : st) {
        const auto& p = pairs[i++ & 1023];
        NavMath::RangeAndBearing(p.first, p.second, rb);
        benchmark::DoNotOptimize(rb);
    }
}
BENCHMARK(BM_RangeAndBearingAfter)->Arg(0)->Arg(1);

}  // namespace
