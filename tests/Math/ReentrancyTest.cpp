/*
 * Runs one fixed workload of range, bearing, destination and box-crossing calls on a single
 * thread, then on four threads at once, and requires identical results. The workload depends only
 * on its seed, so a difference can only come from the calls disturbing each other.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Math/FixedPoint.h"
#include "Math/NavMath.h"
#include "Math/Q7Rect.h"

using namespace fixedpoint;

namespace {
// The server runs several games on their own threads: the geometry keeps no shared scratch state, so
// concurrent callers get exactly the answers a single caller gets.
struct Answers {
    std::vector<std::int32_t> ranges, bearings, lats, lons;
    std::vector<bool> crosses;
};

Answers Compute(int seed) {
    Answers a;
    const Q7Rect box(10 * kDegree, -10 * kDegree, -10 * kDegree, 10 * kDegree);
    for (int i = 0; i < 2000; ++i) {
        // 7919 shares no factor with 2000, so k takes each value from 0 to 1999 once, in scattered
        // order.
        const std::int32_t k = (i * 7919 + seed) % 2000;
        // Latitude stays within about 81.4 degrees and longitude within 163, so the offsets below
        // cannot carry q past a pole or the date line.
        const LatLonPoint p((k - 1000) * 20000, (k * 37 % 2000 - 1000) * 40000);
        const LatLonPoint q(p.latitude + (k % 7 - 3) * 300000, p.longitude + (k % 11 - 5) * 300000);
        RangeBearing rb;
        NavMath::RangeAndBearing(p, q, rb);
        a.ranges.push_back(rb.range);
        a.bearings.push_back(rb.bearing);
        LatLonPoint out;
        NavMath::PointAtRangeBearing(k * 1000, out, p, k * 44000);
        a.lats.push_back(out.latitude);
        a.lons.push_back(out.longitude);
        a.crosses.push_back(Q7Rect::SegmentCrosses(p, box, q));
    }
    return a;
}

TEST(Reentrancy, ConcurrentCallersAgreeWithOne) {
    const Answers want = Compute(0);
    // Sized before the threads start: each one writes only its own element, and the vector never
    // reallocates under them.
    std::vector<Answers> got(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&got, t] {
            for (int round = 0; round < 3; ++round) got[static_cast<std::size_t>(t)] = Compute(0);
        });
    // Joining first makes the threads' writes visible to the comparisons below.
    for (auto& th : threads) th.join();
    for (const Answers& a : got) {
        EXPECT_EQ(a.ranges, want.ranges);
        EXPECT_EQ(a.bearings, want.bearings);
        EXPECT_EQ(a.lats, want.lats);
        EXPECT_EQ(a.lons, want.lons);
        EXPECT_EQ(a.crosses, want.crosses);
    }
}
}  // namespace
