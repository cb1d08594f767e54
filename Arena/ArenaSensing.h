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
    /// step has work at any range (perfect-knowledge realism, link anchors, held or stale jamming).
    std::int32_t Reach(Arena& world, Unit& sensing, Unit& target);
    /// Forgets which jamming lists were found free of records of units gone: at the start of a pass
    /// (lists change between passes) and whenever a unit leaves the world.
    void Invalidate() { ++m_epoch; }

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

    /// The unit's jamming list holds a record of a unit no longer in the world (the step removes it at
    /// any range). Within a pass lists only gain records of live units, so a clean list stays clean
    /// until a unit goes.
    bool HoldsStaleJamming(Arena& world, Unit& u);

    std::vector<Point> m_points;  // by unit id; recomputed when the unit has moved
    struct Checked {
        std::uint32_t epoch = 0;
        bool stale = false;
    };
    std::vector<Checked> m_checked;  // by unit id
    std::uint32_t m_epoch = 1;
};
