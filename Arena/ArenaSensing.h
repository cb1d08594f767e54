#pragma once
// Spatial culling of the world's pairwise sensing pass: a pair is passed over only where every piece of
// its sensing work is gated by a range the two units lie beyond, so the world evolves exactly as without
// culling. The pass visits only the partners that may have work: those within reach (found through a
// grid of the units, rebuilt once a pass), units whose work reaches any partner, pairs with range-free
// work of their own, and facilities whose identification is due. Everyone else is never looked at,
// and the pairs visited come in the order of the whole pass.
#include <algorithm>
#include <cstdint>
#include <vector>

class Arena;
class Network;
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
    /// (lists change between passes) and whenever a unit leaves the world (the pass's index goes too).
    void Invalidate()
    {
        ++m_epoch;
        m_indexed = false;
    }
    /// Tests only: see `eagerness_nm`.
    void SetEagerness(double nm)
    {
        eagerness_nm = nm;
        Invalidate();
    }
    /// At the start of a pass: forgets what it gathered and notes the jamming records held; with culling
    /// on, builds the pass's index of the units (the grid, the units any of whose pairs may have work,
    /// the pairs with range-free work of their own, the facilities to be identified).
    void StartPass(Arena& world);
    /// The pass moves on to outer unit `a`: gathers the partners after it that may have work.
    void BeginOuter(Arena& world, Unit& a);
    /// The first unit from `from` on (in list order) that the current outer unit is to be offered:
    /// `from` itself without an index. Null when none is left.
    Unit* NextPartner(Arena& world, Unit* from);
    /// After the pair's work: what it changed of the two units that the index holds (their reach to any
    /// partner, their targets and link anchors), and whether the world's list changed under the index.
    void AfterPair(Arena& world, Unit& a, Unit& b, Verdict verdict);
    /// The units the pass indexed no longer match the list (a unit left or came): the rest of the pass
    /// offers every partner.
    void DropIndex() { m_indexed = false; }
    bool Indexed() const { return m_indexed; }

    /// Tests only: nautical miles the range floor is raised by, making the cull pass over pairs inside
    /// their gates (the proof must then find the difference). 0 in play; set through SetEagerness.
    double eagerness_nm = 0;
    /// Tests only: the index forgets every so many partners within reach (the proof must find it). 0 in
    /// play.
    std::uint32_t dropNearEvery = 0;

    bool enabled = true;
    /// Pairs of matching units on different networks the passes held (counted at each pass's start)
    /// since the counts were cleared; of which visited (judged), worked whole, and given the
    /// freshness-only path. The rest were passed over.
    std::uint64_t pairs = 0;
    std::uint64_t visited = 0;
    std::uint64_t worked = 0;
    std::uint64_t fresh = 0;
    std::uint64_t skipped = 0;  ///< pairs passed over: not visited, or judged to have no work
    /// At the end of a pass: its pairs not worked are counted as passed over (none without culling).
    void EndPass();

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

    // ---- The pass's index (culling on). Units are numbered by their place in the list at the start
    // of the pass (their rank); sets of units are bit sets by rank.
    /// Pairs of matching units on different networks among the units in list order (counted, not
    /// enumerated: units by flag kind and network after each unit).
    std::uint64_t CountPairs(Arena& world);
    void BuildIndex(Arena& world);
    void IndexNetworks(Arena& world);
    /// The judge's verdict, uncounted.
    Verdict Weigh(Arena& world, Unit& a, Unit& b);
    /// Any pair of the unit, at any range, may have work: a weapon or sonobuoy line, a player side's
    /// realism, a stale link-transmitting mark, jamming records of units that may have gone.
    bool Wild(Arena& world, Unit& u);
    void SetWild(std::uint32_t rank, bool wild);
    void NoteFlags(std::uint32_t rank, std::uint32_t flags);
    /// Slot of the network of that id this pass (kNoRank: none, or more networks than are followed).
    std::uint32_t SlotOf(std::uint16_t networkId) const
    {
        return networkId < m_slotOf.size() ? m_slotOf[networkId] : kNoRank;
    }
    /// Notes that network slot `slot` knows facility `f` (a rank) freshly, when it does.
    void LookAtKnowledge(Arena& world, std::uint32_t slot, std::uint32_t f);
    /// Units `a` and `b` (ids) have work at any range; `late`: it came during the pass.
    void Relate(std::uint16_t a, std::uint16_t b, bool late);
    void NearPartners(std::uint32_t rank);
    static bool Bit(const std::vector<std::uint64_t>& set, std::uint32_t i) { return (set[i >> 6] >> (i & 63)) & 1; }
    static void Set(std::vector<std::uint64_t>& set, std::uint32_t i) { set[i >> 6] |= std::uint64_t{1} << (i & 63); }

    bool m_indexed = false;
    std::vector<Unit*> m_order;            // the list at the pass start, by rank
    std::vector<std::uint32_t> m_rankOf;   // by unit id: its rank, or kNoRank
    static constexpr std::uint32_t kNoRank = 0xFFFFFFFFu;
    std::size_t m_listCount = 0;           // the list's count at the pass start
    std::vector<std::uint64_t> m_wild;     // units any of whose pairs may have work
    std::vector<std::uint64_t> m_partners; // the current outer unit's partners to offer
    std::uint32_t m_outer = kNoRank;       // the current outer unit's rank
    bool m_outerWild = false;              // it is offered every partner
    std::uint32_t m_dropCount = 0;
    /// Pairs with range-free work of their own at the pass start (a target, a link anchor, a held
    /// jamming record), by the lower rank; pairs that came during the pass are added to m_lateRelated.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_related, m_lateRelated;
    struct Anchors {
        std::uint16_t target = 0, link = 0;
    };
    std::vector<Anchors> m_anchors;        // by rank: the targets and link anchors the relations hold
    struct Place {
        double x, y, z, gate;
    };
    std::vector<Place> m_place;            // by rank: the unit's point and gate chord (its Static record's)
    /// Grids of the units, one per class of gate chords (a class's largest at most twice its smallest):
    /// ranks by cell (a cube of the unit sphere as wide as half the class's largest chord), cells in x,
    /// then y, then z order. A unit looks for partners in each class as far as its own chord or the
    /// class's largest, whichever is larger: no unit of a short-reaching class widens every search.
    struct Grid {
        double cell = 1, x0 = 0, y0 = 0, z0 = 0, maxGate = 0;
        int nx = 1, ny = 1, nz = 1;
        std::vector<std::uint32_t> start, ranks;
    };
    std::vector<Grid> m_grids;
    void BuildGrid(Grid& g, const std::vector<std::uint32_t>& ranks);
    /// Usable facilities to be seen (the freshness-only path's targets), by rank, and their numbers.
    std::vector<std::uint32_t> m_facilities;
    std::vector<std::uint32_t> m_facilityOf;  // by rank: its number among them, or kNoRank
    std::vector<std::uint64_t> m_facilityBits;
    /// Units that sense, and units that report (their steps identify facilities), kept as their flags
    /// change; the units of sides friendly to the current outer unit.
    std::vector<std::uint64_t> m_senses, m_mutual, m_friendly;
    /// The networks at the pass start, by slot: their members (ranks), and the facilities (ranks) each
    /// knows freshly, so that no unit of it identifies them again this pass. A network's members and
    /// knowledge are only good while no unit changes network: then the index goes (see m_membership).
    static constexpr std::uint32_t kMaxSlots = 256;
    std::vector<std::uint32_t> m_slotOf;  // by network id
    std::vector<Network*> m_slotNetwork;  // this pass's (a network goes only between passes)
    std::vector<std::uint16_t> m_slotIds;
    std::vector<std::vector<std::uint64_t>> m_members, m_fresh;
    bool m_knowledge = false;             // the networks' knowledge is followed (few enough networks)
    /// The sides of the units at the pass start: their members and their sensing installations.
    static constexpr std::size_t kMaxSides = 64;
    std::vector<std::uint16_t> m_sideIds;
    std::vector<std::vector<std::uint64_t>> m_sideMembers, m_sideInstallations;
    bool m_sidesFollowed = true;          // false: too many sides, installations offered everyone
    std::uint64_t m_membership = 0;       // Network::MembershipChanges() when the index was built
    std::uint32_t m_pass = 0;
    std::uint32_t m_now = 0;
    std::uint64_t m_passPairs = 0, m_passWorked = 0;  // this pass's pairs and pairs worked or refreshed
    bool m_passCulled = false;                         // this pass started with culling on
};
