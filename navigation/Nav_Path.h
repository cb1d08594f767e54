#pragma once
// One route request of the planner: start and goal in, start, via points and goal out, with the
// search's fixed working storage. The search runs one state a planner step (RunState): a bounded
// best-first search over detour points proposed by the obstacles, up to three shortening passes over
// the route found, and a sweep around the start when the detour search finds nothing. Owned by the
// Navigator while queued, then by the ReturnPathEvent that carries it back.
#include <array>
#include <cstdint>
#include <string>

#include "Math/LatLonPoint.h"
#include "common/Datatype.h"
#include "common/FormatVersion.h"
#include "common/LinkedList.h"
#include "navigation/WayPoint.h"

class Poly;
class ThreatManager;

/// One search node.
struct NavNode {
    /// Detour and sweep searches: closed-list index of the parent; shortening passes: the parent's id;
    /// -1 none (the start), -2 empty slot.
    std::int16_t parent = -2;
    std::int16_t id = 0;
    std::int32_t f = 0;  ///< estimated total cost (1/4096 nm)
    std::int32_t g = 0;  ///< cost from the start
    LatLonPoint position;

    void Clear();
};

class Nav_Path : public LinkedList<Nav_Path> {
public:
    // Search states.
    static constexpr std::uint32_t kStateFinished = 12;
    // Result codes (mode).
    static constexpr std::uint32_t kRefused = 0;
    static constexpr std::uint32_t kFirstSearch = 2;
    static constexpr std::uint32_t kSecondSearch = 3;   ///< first search failed; the reversed one runs
    static constexpr std::uint32_t kBothFailed = 4;
    static constexpr std::uint32_t kFoundFirst = 5;
    static constexpr std::uint32_t kFoundSecond = 6;
    // Limits (deliberate: the search's working storage is fixed).
    static constexpr std::size_t kListSize = 64;
    static constexpr std::uint16_t kOpenMax = 20;      ///< open entries of the detour and sweep searches
    static constexpr std::uint16_t kClosedMax = 20;
    static constexpr std::uint8_t kDeadMax = 32;
    static constexpr std::uint8_t kTriedMax = 64;
    static constexpr std::uint16_t kPassLimit = 3;
    static constexpr std::uint16_t kOpenLimit = 20;    ///< shortening passes' open list, raised up to 63
    static constexpr std::uint16_t kOpenLimitMax = 63;
    static constexpr std::int32_t kSweepStep = 100000;      ///< about 0.41 degree of bearing
    static constexpr std::int32_t kHalfTurn = 44236800;
    static constexpr std::int32_t kSweepMinRadius = 2048;   ///< half a nautical mile
    /// Files older than this hold the older request layout.
    static const FormatVersion kCurrentLayout;
    /// Whether a stream of that version predates `limit`; 0.0.0.0 (no file) reads as current.
    static bool Predates(const FormatVersion& version, const FormatVersion& limit);

    /// Empty request: state 0, mode 2, counts 0, marks -1.
    Nav_Path();
    /// Side, unit, movement type, threat mask, mode and a copy of every waypoint; fresh search storage.
    explicit Nav_Path(const Nav_Path& other);
    Nav_Path& operator=(const Nav_Path&) = delete;
    ~Nav_Path() override = default;

    /// Runs the work of the current state (states outside 0..11 do nothing).
    void RunState();
    /// Whether the waypoints can be followed as they are: every leg clear of zones and obstacles and
    /// every successor a valid point (the first waypoint is not tested).
    bool CheckLegs();

    /// Queued form: mode, unit, side, movement type, threat mask, waypoints (older files: the older
    /// layout with exactly three waypoints).
    void Write(ByteWriter& w) const;
    /// A queued request; fewer than three waypoints fail the reader. A request saved in mode 5 or 6 (a
    /// search that had found its route) resumes as 2 or 3: the search restarts.
    bool Read(ByteReader& r, const FormatVersion& fileVersion);
    /// A returned request (inside a ReturnPathEvent); fewer than two waypoints fail the reader.
    bool ReadReturned(ByteReader& r, const FormatVersion& fileVersion);

    // Node lists (public for the tests that drive single steps).
    bool AddOpenNode(const LatLonPoint& position, std::int16_t parentIndex);
    bool AppendClosed(const NavNode& node);
    void AddDeadPoint(const LatLonPoint& position);
    void AddDetours(LatLonPoint& a, LatLonPoint& b);
    /// Shortening passes: ascending by f, new after equal ones; a full list ends the request.
    bool InsertOpenSorted(const NavNode& node);
    void FinishFailed();
    /// Straight leg from -> to against zones and obstacles; detour candidates a and b and the probe.
    bool LegTest(const LatLonPoint& from, const LatLonPoint& to, LatLonPoint& a, LatLonPoint& b);
    /// The same tests without detours; the crossing (invalid when none) goes to `crossing`.
    bool SegmentTest(const LatLonPoint& from, const LatLonPoint& to, bool firstCrossing, LatLonPoint& crossing);

    // The request.
    std::uint32_t state = 0;
    Datatype<std::uint16_t> sideId;
    Datatype<std::uint16_t> unitId;
    std::uint32_t movementType = 0;
    WayPointList waypoints;
    Datatype<std::uint32_t> threatMask;
    std::uint32_t mode = kFirstSearch;

    // Search storage.
    std::array<LatLonPoint, kTriedMax> triedPoints;
    std::uint8_t triedCount = 0;
    std::array<LatLonPoint, kDeadMax> deadPoints;
    std::uint8_t deadCount = 0;
    std::array<NavNode, kListSize> openList;
    std::uint16_t openCount = 0;
    std::int16_t openMark = -1;
    std::array<NavNode, kListSize> closedList;
    std::uint16_t closedCount = 0;
    std::int16_t current = -1;
    std::array<NavNode, kListSize> bestList;
    std::uint16_t bestCount = 0;
    std::int16_t bestMark = -1;
    NavNode probe;
    std::int32_t sweepRange = 0;
    std::int32_t sweepBearing = 0;  ///< bearing from the sweep centre to the obstruction
    LatLonPoint goal, start, sweepCentre;
    const ThreatManager* threatManager = nullptr;  ///< borrowed: the side's; null when the side does not exist
    std::uint16_t pass = 0;
    std::uint16_t subPhase = 0;
    std::uint16_t passLimit = kPassLimit;
    std::uint16_t openLimit = kOpenLimit;
    struct Sweep {
        std::int32_t bearing = 0, limit = 0, radius = 0;
    };
    Sweep clockwise, anticlockwise;
    std::uint16_t shortenIndex = 0;  ///< the neighbour k of the shortening pass's step

private:
    /// The start as the root node (parent -1, id 0, g 0) with that estimate.
    NavNode StartNode(std::int32_t f) const;
    void State0();
    void State1();
    void State2();
    void State3();
    void State4();
    void State5();
    void SweepStep(bool clockwiseSweep);
    void State8();
    void State9();
    void State10();
    void State11();
    void RemoveOpen(int index);
    void RemoveClosed(int index);
    int FindClosedById(std::int16_t id) const;
    int FindOpenById(std::int16_t id) const;
    void RestoreRouteBeforePass();
    /// The current layout's fields before the waypoints; returns the waypoint count.
    std::uint32_t ReadHeader(ByteReader& r);
    bool ReadWaypoints(ByteReader& r, std::uint32_t count);
    /// The map polygon kind (1 land, 5 land and ice) the movement type avoids; 0 for none.
    std::uint8_t MapKindMask() const;
};

template <>
struct ListOfTraits<Nav_Path> : ListOfDefaultTraits<Nav_Path> {
    static constexpr std::size_t kMinRecordBytes = 15;
};
