#pragma once
// Spatial culling of the world's pairwise sensing pass: a pair is passed over only where every piece of
// its sensing work is gated by a range the two units lie beyond, so the world evolves exactly as without
// culling. A passed-over pair still takes its tick call: the cycle count (and with it the route
// planner's slices) stays the same.
#include <cstdint>
#include <vector>

class Arena;
class Unit;

class SensingCull {
public:
    /// The sensing work between `a` and `b` (both directions) does nothing at their distance.
    bool Idle(Arena& world, Unit& a, Unit& b);
    /// Never above the detection attempt's range between the two, in nautical miles.
    double RangeFloorNm(const Unit& a, const Unit& b);
    /// Nautical miles beyond which `sensing`'s step against `target` does nothing; negative when the
    /// step has work at any range (facilities, perfect-knowledge realism, link anchors, held jamming).
    static std::int32_t Reach(Arena& world, Unit& sensing, Unit& target);

    bool enabled = true;
    std::uint64_t pairs = 0;   ///< pairs the pass offered since the counts were cleared
    std::uint64_t culled = 0;  ///< of which passed over

private:
    struct Point {
        std::int32_t lat = 0, lon = 0;
        double x = 0, y = 0, z = 1;
        bool set = false;
    };
    Point PointOf(const Unit& u);

    std::vector<Point> m_points;  // by unit id; recomputed when the unit has moved
};
