#pragma once
// Spatial culling of the world's pairwise sensing pass: a pair is passed over only where every piece of
// its sensing work is gated by a range the two units lie beyond, so the world evolves exactly as without
// culling. A passed-over pair still takes its tick call: the cycle count (and with it the route
// planner's slices) stays the same.
#include <algorithm>
#include <cstdint>
#include <vector>

class Arena;
class Unit;

/// Which units' jamming lists are known to hold records of units in the world only. A sensing step
/// adds only its partner's record, so a list swept clean stays clean until a unit leaves the world or
/// the lists are read from a file or a recording: those happenings are counted (the epoch), and a
/// unit's step looks for records of units gone only when the count has moved since its last look.
class JammingSweeps {
public:
    /// A unit left the world, or the lists were read anew: any list may hold records of units gone.
    void Invalidate() { ++m_epoch; }
    /// The list of the world's unit `id` may hold records of units gone.
    bool MayHoldStale(std::uint16_t id) const { return everyStep || id >= m_swept.size() || m_swept[id] != m_epoch; }
    /// The list of the world's unit `id` was just found to hold records of units in the world only.
    void Swept(std::uint16_t id)
    {
        if (id >= m_swept.size()) m_swept.resize(std::max<std::size_t>(id + 1u, 2 * m_swept.size()), 0);
        m_swept[id] = m_epoch;
    }
    std::uint32_t Epoch() const { return m_epoch; }
    /// Tests only: every step looks through its unit's list, as before the count was kept.
    bool everyStep = false;

private:
    std::uint32_t m_epoch = 1;
    std::vector<std::uint32_t> m_swept;  // by unit id: the epoch of its last clean look, 0 for none
};

class SensingCull {
public:
    /// What the pass does with a pair: its whole sensing work, only the freshness of a facility's
    /// identification (a facility beyond every range gate), or nothing at all.
    enum class Verdict { Work, Freshness, Idle };
    Verdict Judge(Arena& world, Unit& a, Unit& b);
    /// The sensing work between `a` and `b` (both directions) does nothing at their distance.
    bool Idle(Arena& world, Unit& a, Unit& b) { return Judge(world, a, b) == Verdict::Idle; }
    /// Never above the detection attempt's range between the two, in nautical miles.
    double RangeFloorNm(const Unit& a, const Unit& b);
    /// Nautical miles beyond which `sensing`'s step against `target` does nothing; negative when the
    /// step has work at any range (perfect-knowledge realism, link anchors, held or stale jamming).
    std::int32_t Reach(Arena& world, Unit& sensing, Unit& target);
    /// Forgets which jamming lists were found free of records of units gone: at the start of a pass
    /// (lists change between passes) and whenever a unit leaves the world.
    void Invalidate() { ++m_epoch; }
    /// Tests only: see `eagerness_nm`.
    void SetEagerness(double nm)
    {
        eagerness_nm = nm;
        Invalidate();
    }
    /// At the start of a pass: forgets what it gathered and notes the jamming records held.
    void StartPass(Arena& world);

    /// Tests only: nautical miles the range floor is raised by, making the cull pass over pairs inside
    /// their gates (the proof must then find the difference). 0 in play; set through SetEagerness.
    double eagerness_nm = 0;

    bool enabled = true;
    std::uint64_t pairs = 0;   ///< pairs the pass offered since the counts were cleared
    std::uint64_t culled = 0;  ///< of which passed over
    std::uint64_t fresh = 0;   ///< of which given the freshness-only path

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

    /// What the cull needs of a unit that no pair's work changes within a pass (position, platform
    /// ranges, horizon, comm and jammer reach, kind), gathered once a pass into one small record:
    /// the pass reads it for every partner, and a unit's own fields lie far apart in memory.
    struct Static {
        std::uint32_t epoch = 0;
        double x = 0, y = 0, z = 1;
        std::int32_t figures = 0;  // largest of the six platform ranges
        std::int32_t comm = 0;     // comm reach
        std::int32_t jammer = 0;   // jammer reach (counted while the unit jams)
        std::int32_t horizon = 0;
        /// Chord (unit sphere) beyond which the range floor to any partner exceeds every range gate
        /// this unit can take part in: no gate of a pair is larger than the larger of its two units'
        /// reaches (30 nm, twice the horizon, platform ranges, comm and jammer reach).
        double gateChord = 0;
        std::uint32_t heldBegin = 0, heldEnd = 0;  // its jamming records in m_held
        bool partnerWork = false;  // weapon or sonobuoy line
        bool facility = false;
        bool broadcast = false;    // some comm broadcasts (a link only ever clears the bit)
        bool realismAnyRange = false;  // a player side's realism that links or reveals at any range
    };
    const Static& StaticOf(Arena& world, Unit& u);  // the caller sizes the table

    std::vector<Point> m_points;  // by unit id; recomputed when the unit has moved
    std::vector<Static> m_static;  // by unit id
    /// Holder and jammer of every jamming record when the pass started (holder << 16 | jammer, sorted).
    /// Within a pass a record is added only by the step of its own pair, which the pass never offers
    /// again, so a pair judged later finds its records here.
    std::vector<std::uint32_t> m_held;
    bool Holds(const Static& holder, const Unit& jammer) const;
    /// Range-free work of `sensing`'s step against `target` (see RangeFreeWork in the source).
    bool RangeFreeAt(const Static& s, Unit& sensing, Unit& target) const;
    struct Checked {
        std::uint32_t epoch = 0;
        bool stale = false;
    };
    std::vector<Checked> m_checked;  // by unit id
    std::uint32_t m_epoch = 1;
};
