/*
 * Plans a route around threat zones, coast and ice as a state machine that RunState advances one
 * step per call. States 0 to 2 search depth first from the start, going round obstacles by their
 * tangent points. State 3 passes the best route to the shortening passes of states 10 and 11 or,
 * without one, starts the bearing sweeps of states 4 to 8. State 9 writes the nodes back as
 * waypoints. The states share the open, closed and best lists, `current` as the node being
 * extended, and `probe` as the last obstruction, so their order matters.
 */
#include "navigation/Nav_Path.h"

#include <algorithm>
#include <string>

#include "Map/Map.h"
#include "Map/Map_Poly.h"
#include "Map/Threat_Poly.h"
#include "Math/NavMath.h"
#include "common/DiagnosticHandlers.h"
#include "navigation/NavDistance.h"
#include "navigation/NavThreats.h"
#include "navigation/Navigate.h"

const FormatVersion Nav_Path::kCurrentLayout(3, 7, 2, 10);

// A default-constructed version does not count as old, so data without a version is read in the
// current layout.
bool Nav_Path::Predates(const FormatVersion& version, const FormatVersion& limit)
{
    return version != FormatVersion() && version < limit;
}

namespace {
// Sums are formed in 64 bits and clamped here, so a huge cost stays huge instead of turning
// negative and looking cheap.
std::int32_t Saturate(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

// Parent -2 marks an empty slot, which State11 tests for; -1 is kept for the start node, which has
// no parent.
void NavNode::Clear()
{
    parent = -2;
    id = 0;
    f = g = 0;
    position.latitude = 0;
    position.longitude = 0;
}

Nav_Path::Nav_Path() = default;

// Copies the request alone: ids, movement type, mask, mode and its own copies of the waypoints.
// Search progress is left out, and the list base is built fresh so that the copy does not share
// the other's links.
Nav_Path::Nav_Path(const Nav_Path& other) : LinkedList<Nav_Path>()
{
    sideId.SetRaw(other.sideId);
    unitId.SetRaw(other.unitId);
    movementType = other.movementType;
    threatMask.SetRaw(other.threatMask);
    mode = other.mode;
    for (const WayPoint* w = other.waypoints.First(); w; w = w->Next()) waypoints.Append(new WayPoint(*w));
}

// Bit 2 wins over bit 4, so a movement type of 6 gives coast and ice. With neither bit, 0 makes
// the obstacle tests skip the map.
std::uint8_t Nav_Path::MapKindMask() const
{
    if (movementType & 2) return KindBit(MapKind::Coast) | KindBit(MapKind::Ice);
    if (movementType & 4) return KindBit(MapKind::Coast);
    return 0;
}

// ---- obstacle tests ----

bool Nav_Path::LegTest(const LatLonPoint& from, const LatLonPoint& to, LatLonPoint& a, LatLonPoint& b)
{
    a.SetInvalid();
    b.SetInvalid();
    // A leg blocked only at one of its ends has no obstruction point to aim at.
    probe.position.SetInvalid();
    bool blocked = false;
    Poly* obstacle = nullptr;
    // The end of the map search. A zone crossing shortens it, so a map obstacle found afterwards
    // lies before the zone and rightly replaces it as the one to go round.
    LatLonPoint cut(to);
    LatLonPoint x;
    if (const std::uint16_t zone = navthreats::FindNearestCrossing(x, threatManager, from, to, threatMask)) {
        blocked = true;
        // A crossing exactly on an end blocks the leg but names no obstacle; if nothing else is
        // found, the tangents stay invalid.
        if (x != from && x != to) {
            cut = x;
            probe.position = x;
            probe.parent = current;
            obstacle = navthreats::FindZone(threatManager, zone);
        }
    }
    const Map* map = CurrentMap();
    if (const std::uint8_t kind = MapKindMask(); kind != 0 && map) {
        LatLonPoint y;
        const MapPolyHandle handle = map->FindCrossingPolygon(y, from, kind, cut);
        if (y.IsValid()) {
            blocked = true;
            if (y != from && y != to) {
                probe.position = y;
                probe.parent = current;
                obstacle = handle != kNoMapPoly ? const_cast<Map_Poly*>(map->GetPolyByHandle(handle)) : nullptr;
            }
        }
    }
    if (obstacle) obstacle->TangentPoints(from, to, a, b);
    return !blocked;
}

// True means free, and then `crossing` is invalid; otherwise it holds the obstruction. A zone hit
// returns at once, so the map is consulted only when no zone is crossed.
bool Nav_Path::SegmentTest(const LatLonPoint& from, const LatLonPoint& to, bool firstCrossing, LatLonPoint& crossing)
{
    crossing.SetInvalid();
    if (navthreats::FindCrossing(crossing, threatManager, threatMask, firstCrossing, from, to)) return false;
    const Map* map = CurrentMap();
    if (const std::uint8_t kind = MapKindMask(); kind != 0 && map) map->FindCrossing(from, kind, firstCrossing, crossing, to);
    return !crossing.IsValid();
}

// ---- node lists ----

void Nav_Path::RemoveOpen(int index)
{
    if (index < 0 || index >= openCount) return;
    for (int i = index; i + 1 < openCount; ++i) openList[i] = openList[i + 1];
    --openCount;
    openList[openCount].Clear();
    openMark = static_cast<std::int16_t>(openCount - 1);
}

// Rows behind the index move down but keep their ids, and `current` is not adjusted. Afterwards an
// id may differ from its index, hence FindClosedById, and the caller must correct `current`.
void Nav_Path::RemoveClosed(int index)
{
    if (index < 0 || index >= closedCount) return;
    for (int i = index; i + 1 < closedCount; ++i) closedList[i] = closedList[i + 1];
    --closedCount;
    closedList[closedCount].Clear();
}

int Nav_Path::FindClosedById(std::int16_t id) const
{
    for (int i = 0; i < closedCount; ++i)
        if (closedList[i].id == id) return i;
    return -1;
}

int Nav_Path::FindOpenById(std::int16_t id) const
{
    for (int i = 0; i < openCount; ++i)
        if (openList[i].id == id) return i;
    return -1;
}

// Files a candidate under a closed node, refusing a full list, an unknown parent or a point at no
// distance from it. The distance left counts double, which favours points near the goal: a parent
// g of 100, a step of 30 and 50 left give g = 130 and f = 130 + 2 * 50 = 230.
bool Nav_Path::AddOpenNode(const LatLonPoint& position, std::int16_t parentIndex)
{
    if (openCount >= kOpenMax) return false;
    if (parentIndex < 0 || parentIndex >= closedCount) return false;
    const NavNode& parent = closedList[parentIndex];
    const std::int32_t d = NavDistance(parent.position, position);
    if (d <= 0) return false;
    NavNode n;
    n.parent = parentIndex;
    n.g = Saturate(std::int64_t{parent.g} + d);
    n.f = Saturate(std::int64_t{n.g} + 2 * std::int64_t{NavDistance(position, goal)});
    n.position = position;
    // Largest f first: the best entry is the last, and among equal f the newest is taken first.
    int at = 0;
    while (at < openCount && openList[at].f >= n.f) ++at;
    // Entries shift from the end backwards, so none is overwritten before it is copied.
    for (int i = openCount; i > at; --i) openList[i] = openList[i - 1];
    openList[at] = n;
    ++openCount;
    return true;
}

// Gives the node an id equal to its index and makes it current. Its position also becomes a dead
// point, so AddDetours will not propose a place already visited.
bool Nav_Path::AppendClosed(const NavNode& node)
{
    if (closedCount >= kClosedMax) return false;
    const int index = closedCount++;
    closedList[index] = node;
    closedList[index].id = static_cast<std::int16_t>(index);
    current = static_cast<std::int16_t>(index);
    AddDeadPoint(node.position);
    return true;
}

void Nav_Path::AddDeadPoint(const LatLonPoint& position)
{
    for (int i = 0; i < deadCount; ++i)
        if (deadPoints[i] == position) return;
    if (deadCount >= kDeadMax) {
        bestCount = 0;  // too many dead ends: the best route goes too
        state = 3;
        return;
    }
    deadPoints[deadCount++] = position;
}

// Drops candidates already waiting as siblings below the mark, already tried or known dead;
// without this two obstacles could send the search back and forth between the same points. The
// arguments are invalidated in place, and State2 reads from them whether a new way was left.
void Nav_Path::AddDetours(LatLonPoint& a, LatLonPoint& b)
{
    for (LatLonPoint* c : {&a, &b}) {
        if (!c->IsValid()) continue;
        for (int i = openMark - 1; i >= 0 && i < openCount && openList[i].parent == current; --i)
            if (openList[i].position == *c) c->SetInvalid();
        for (int i = 0; c->IsValid() && i < triedCount; ++i)
            if (triedPoints[i] == *c) c->SetInvalid();
        for (int i = 0; c->IsValid() && i < deadCount; ++i)
            if (deadPoints[i] == *c) c->SetInvalid();
    }
    if (a.IsValid()) AddOpenNode(a, current);
    if (b.IsValid()) AddOpenNode(b, current);
}

// Keeps the smallest f first and, among equals, the oldest first: the reverse of AddOpenNode,
// because State11 takes entries from the front. The two orders must not mix, so State10 empties
// the list before this is used. A full list ends the search as failed through state 9, and callers
// must return at once.
bool Nav_Path::InsertOpenSorted(const NavNode& node)
{
    if (openCount >= openLimit || openCount >= kListSize) {
        ReportError("\n\nopen is full\n\n");
        state = 9;
        mode = mode == kFirstSearch ? kSecondSearch : kBothFailed;
        return false;
    }
    int at = 0;
    while (at < openCount && openList[at].f <= node.f) ++at;
    for (int i = openCount; i > at; --i) openList[i] = openList[i - 1];
    openList[at] = node;
    openMark = static_cast<std::int16_t>(openCount);
    ++openCount;
    return true;
}

// Moves the mode one stage on: a first search will be followed by a second, and a failed second is
// final. A mode that already says found is left alone.
void Nav_Path::FinishFailed()
{
    state = kStateFinished;
    if (mode == kFirstSearch) mode = kSecondSearch;
    else if (mode == kSecondSearch) mode = kBothFailed;
}

// ---- states ----

void Nav_Path::RunState()
{
    switch (state) {
    case 0: State0(); break;
    case 1: State1(); break;
    case 2: State2(); break;
    case 3: State3(); break;
    case 4: State4(); break;
    case 5: State5(); break;
    case 6: SweepStep(true); break;
    case 7: SweepStep(false); break;
    case 8: State8(); break;
    case 9: State9(); break;
    case 10: State10(); break;
    case 11: State11(); break;
    default: break;
    }
}

// Seeds the closed list with the start as node 0 and looks up the side's threat manager, which the
// obstacle tests need. Without a second waypoint the goal keeps its old value.
void Nav_Path::State0()
{
    const WayPoint* first = waypoints.First();
    if (first) start = first->position;
    if (first && first->Next()) goal = first->Next()->position;
    NavNode s;
    s.parent = -1;
    s.id = 0;
    s.g = 0;
    s.position = start;
    s.f = NavDistance(start, goal);
    closedList[0] = s;
    closedCount = 1;
    current = 0;
    threatManager = navthreats::GetThreatManager(sideId);
    state = 1;
}

// Tries the straight leg from the current node to the goal. Success stores the whole chain as the
// best route if its f is lower than the stored one; a block adds tangent detours. The search then
// goes on while open nodes remain, as another branch may be cheaper.
void Nav_Path::State1()
{
    triedCount = 0;
    LatLonPoint a, b;
    if (current < 0 || current >= closedCount) {
        state = 3;
        return;
    }
    if (LegTest(closedList[current].position, goal, a, b)) {
        if (current == 0) {
            if (mode == kFirstSearch) mode = kFoundFirst;
            else if (mode == kSecondSearch) mode = kFoundSecond;
        } else if (bestCount == 0 || closedList[current].f < bestList[bestMark].f) {
            std::copy_n(closedList.begin(), closedCount, bestList.begin());
            bestCount = closedCount;
            bestMark = static_cast<std::int16_t>(closedCount - 1);
        }
    } else {
        AddDetours(a, b);
    }
    state = openCount != 0 ? 2 : 3;
}

// Takes one candidate of the current node and tests the leg to it. A clear leg extends the chain
// and returns to State1; a blocked one is replaced by detours round whatever blocks it, still
// under the same parent.
void Nav_Path::State2()
{
    if (openCount == 0 || deadCount >= kDeadMax) {
        state = 3;
        return;
    }
    openMark = static_cast<std::int16_t>(openCount - 1);
    int entry = -1;
    // Runs from the end, where the lowest f stands, so the first child of the current node met is
    // its best one. Going backwards also lets RemoveOpen close gaps without skipping entries.
    for (int i = openCount - 1; i >= 0; --i) {
        if (openList[i].parent > current) {
            RemoveOpen(i);  // left over from a branch given up
            continue;
        }
        if (openList[i].parent == current) {
            entry = i;
            break;
        }
    }
    if (entry < 0) {
        // Nothing left to try from here: back up one node (never past the start).
        if (current <= 0) {
            state = 3;
            return;
        }
        // The closed list acts as a stack here: dropping the top makes its predecessor current,
        // and the state stays 2 to try that node's other candidates.
        RemoveClosed(current);
        current = static_cast<std::int16_t>(closedCount - 1);
        return;
    }
    openMark = static_cast<std::int16_t>(entry);
    if (triedCount >= kTriedMax) {
        AddDeadPoint(openList[entry].position);
        RemoveOpen(entry);
        triedCount = 0;
        return;
    }
    // Costs above the stored route's are pruned; an equal cost is still tried.
    if (bestCount != 0 && openList[entry].f > bestList[bestMark].f) {
        RemoveOpen(entry);
        return;
    }
    // A copy, because the removals and insertions below move the list's entries.
    const NavNode tried = openList[entry];
    triedPoints[triedCount++] = tried.position;
    LatLonPoint a, b;
    if (LegTest(closedList[current].position, tried.position, a, b)) {
        RemoveOpen(entry);
        if (AppendClosed(tried)) state = 1;
        return;
    }
    // A tangent equal to the point just found unreachable would only be tried again.
    if (a == tried.position) a.SetInvalid();
    if (b == tried.position) b.SetInvalid();
    AddDetours(a, b);
    // Searched by position, since AddDetours may have shifted the entry away from its old index.
    for (int i = openCount - 1; i >= 0; --i) {
        if (openList[i].parent == current && openList[i].position == tried.position) {
            RemoveOpen(i);
            break;
        }
    }
    if (!a.IsValid() && !b.IsValid()) AddDeadPoint(tried.position);
}

void Nav_Path::State3()
{
    if (bestCount == 0) {
        state = 4;
        return;
    }
    // The stored chain becomes the closed list with ids equal to indexes, as State10 expects in
    // its first pass. Clearing bestCount frees the best list for that pass.
    std::copy_n(bestList.begin(), bestCount, closedList.begin());
    closedCount = bestCount;
    for (int i = 0; i < closedCount; ++i) closedList[i].id = static_cast<std::int16_t>(i);
    current = static_cast<std::int16_t>(closedCount - 1);
    bestCount = 0;
    if (mode == kFirstSearch) mode = kFoundFirst;
    else if (mode == kSecondSearch) mode = kFoundSecond;
    state = 10;
}

// Starts the second method from scratch: the open list is emptied and only the start is closed.
// The third waypoint is the obstruction point, and it gives the first direction to sweep from.
void Nav_Path::State4()
{
    for (int i = 0; i < openCount; ++i) openList[i].Clear();
    openCount = 0;
    openMark = -1;
    NavNode s;
    s.parent = -1;
    s.id = 0;
    s.position = start;
    s.f = NavDistance(goal, start);
    closedList[0] = s;
    closedCount = 1;
    current = 0;
    const WayPoint* third = waypoints.First() && waypoints.First()->Next() ? waypoints.First()->Next()->Next() : nullptr;
    if (!third || !third->position.IsValid()) {
        // The straight leg was blocked only at one of its ends: there is nothing to sweep towards.
        FinishFailed();
        return;
    }
    probe.position = third->position;
    probe.f = NavDistance(start, goal);
    probe.g = NavDistance(probe.position, start);
    probe.parent = 0;
    state = 5;
}

// Sets up both sweeps around the node the obstruction was met from. The radius is the range to the
// obstruction plus half of f - g: with range 40, g = 40 and f = 100 it is 40 + 60 / 2 = 70. The
// limits lie half a turn to either side of the blocked bearing.
void Nav_Path::State5()
{
    if (probe.parent < 0 || probe.parent >= closedCount || !probe.position.IsValid()) {
        FinishFailed();
        return;
    }
    sweepCentre = closedList[probe.parent].position;
    RangeBearing rb;
    NavMath::RangeAndBearing(sweepCentre, probe.position, rb);
    sweepRange = rb.range;
    sweepBearing = rb.bearing;
    const std::int32_t radius = Saturate(std::int64_t{rb.range} + (std::int64_t{probe.f} - probe.g) / 2);
    clockwise = {rb.bearing, Saturate(std::int64_t{rb.bearing} + kHalfTurn), radius};
    anticlockwise = {rb.bearing, Saturate(std::int64_t{rb.bearing} - kHalfTurn), radius};
    state = 6;
}

// Tests one bearing per call. When the half turn is used up, it starts again at the blocked
// bearing with half the radius, for instance 80, then 40, then 20. Below the minimum radius the
// clockwise sweep hands over to the anticlockwise one, and the latter fails the search.
void Nav_Path::SweepStep(bool cw)
{
    Sweep& s = cw ? clockwise : anticlockwise;
    s.bearing = Saturate(std::int64_t{s.bearing} + (cw ? kSweepStep : -kSweepStep));
    LatLonPoint candidate;
    NavMath::PointAtRangeBearing(s.radius, candidate, sweepCentre, s.bearing);
    // The test overwrites probe.position, which is why the centre and starting bearing were saved
    // apart in State5.
    if (SegmentTest(sweepCentre, candidate, true, probe.position)) {
        if (AddOpenNode(candidate, probe.parent)) state = 8;
        else FinishFailed();
        return;
    }
    // An obstruction at the centre itself blocks each direction, so turning further cannot help.
    if (probe.position == sweepCentre) {
        FinishFailed();
        return;
    }
    const bool passed = cw ? s.bearing > s.limit : s.bearing < s.limit;
    if (!passed) return;
    s.bearing = sweepBearing;
    s.radius /= 2;
    if (s.radius < kSweepMinRadius) {
        if (cw) state = 7;
        else FinishFailed();
    }
}

// Closes the point the sweep found and tries the goal from there. If that leg is blocked, the new
// obstruction becomes the probe and State5 sweeps again from this node, with g as the distance to
// the obstruction along the route and f - g as the distance left.
void Nav_Path::State8()
{
    if (openCount == 0) {
        FinishFailed();
        return;
    }
    const NavNode node = openList[openCount - 1];
    RemoveOpen(openCount - 1);
    if (!AppendClosed(node)) {
        FinishFailed();
        return;
    }
    if (SegmentTest(closedList[current].position, goal, false, probe.position)) {
        mode = mode == kFirstSearch ? kFoundFirst : kFoundSecond;
        state = 9;
        return;
    }
    probe.parent = current;
    probe.g = Saturate(std::int64_t{closedList[current].g} + NavDistance(closedList[current].position, probe.position));
    probe.f = Saturate(std::int64_t{probe.g} + NavDistance(goal, probe.position));
    state = 5;
}

// Walks from the last node back to the start by parent id and inserts each node right after the
// first waypoint, which restores forward order: for nodes 1 and 2 the list goes S, G to S, 2, G
// and then S, 1, 2, G. The start is not inserted, as it is already the first waypoint. The step
// limit ends the walk even if the parents form a loop.
void Nav_Path::State9()
{
    if (mode == kFoundFirst || mode == kFoundSecond) {
        WayPoint* first = waypoints.First();
        int i = current;
        for (int steps = 0; first && i >= 0 && i < closedCount && closedList[i].id != 0 && steps < int{kListSize}; ++steps) {
            waypoints.InsertAfter(new WayPoint(closedList[i].position), first);
            i = FindClosedById(closedList[i].parent);
        }
    }
    // The obstruction point appended at submission.
    if (waypoints.Count() >= 3) delete waypoints.Last();
    state = kStateFinished;
}

// Begins a shortening pass: the route so far is laid out in the best list, start first and goal
// last, and the open list gets the start alone. State11 then looks for direct legs between those
// points. After the last allowed pass the route goes to State9.
void Nav_Path::State10()
{
    ++pass;
    if (pass > passLimit) {
        state = 9;
        return;
    }
    // The route backwards: goal, the last node, its parent, ... the start.
    std::array<LatLonPoint, kListSize> route;
    int n = 0;
    route[n++] = goal;
    int i = current;
    while (i >= 0 && i < closedCount && n < int{kListSize}) {
        route[n++] = closedList[i].position;
        const std::int16_t parent = closedList[i].parent;
        if (parent < 0) break;
        // In pass 1 the parents are indexes into the list State3 numbered. Later lists come from
        // State11, where ids are best-list positions and rows move, so the parent has to be looked
        // up.
        i = pass == 1 ? parent : FindClosedById(parent);
    }
    // The limit only grows, up to its cap: 3 waypoints ask for 2 * 3 + 2 = 8.
    openLimit = std::min<std::uint16_t>(std::max<std::uint16_t>(openLimit, static_cast<std::uint16_t>(2 * waypoints.Count() + 2)),
                                        kOpenLimitMax);
    for (int j = 0; j < n; ++j) {
        NavNode& b = bestList[j];
        b.Clear();
        b.parent = static_cast<std::int16_t>(j - 1);
        b.id = static_cast<std::int16_t>(j);
        // Turns the backward route round: with n = 4, route[3] is the start and goes to slot 0,
        // and route[0] is the goal and goes to slot 3.
        b.position = route[n - 1 - j];
    }
    bestCount = static_cast<std::uint16_t>(n);
    bestMark = static_cast<std::int16_t>(n - 1);
    for (int j = 0; j < openLimit; ++j) {
        openList[j].Clear();
        closedList[j].Clear();
    }
    NavNode s;
    s.parent = -1;
    s.id = 0;
    s.g = 0;
    s.position = start;
    s.f = NavDistance(goal, start);
    openList[0] = s;
    openCount = 1;
    openMark = 0;
    closedCount = 0;
    current = 0;
    subPhase = 1;
    state = 11;
}

// Rebuilds the closed list without the goal, which State9 already has as a waypoint. Parents are
// numbered afresh because State11 may have rewritten those in the best list.
void Nav_Path::RestoreRouteBeforePass()
{
    // The best list holds the route the pass started from, start first and goal last.
    const int n = bestCount;
    closedCount = 0;
    for (int j = 0; j + 1 < n && j < int{kListSize}; ++j) {
        closedList[j] = bestList[j];
        closedList[j].id = static_cast<std::int16_t>(j);
        closedList[j].parent = static_cast<std::int16_t>(j - 1);
        ++closedCount;
    }
    current = static_cast<std::int16_t>(closedCount - 1);
}

// A best-first search over the points of the best list, in small steps. Sub-phase 1 closes the
// cheapest open node; sub-phase 2 tests one point per call for a free leg from it and records the
// point if this way is new or shorter.
void Nav_Path::State11()
{
    if (subPhase == 1) {
        if (openCount == 0 || openList[0].parent == -2) {
            // Out of open nodes: keep the route found before this pass.
            RestoreRouteBeforePass();
            state = 9;
            return;
        }
        const NavNode n = openList[0];
        RemoveOpen(0);
        if (closedCount >= kListSize) {
            FinishFailed();
            return;
        }
        // Stored directly and not through AppendClosed, which would replace the id; here it must
        // stay the point's position in the best list.
        closedList[closedCount] = n;
        current = static_cast<std::int16_t>(closedCount++);
        shortenIndex = 0;
        subPhase = 2;
        return;
    }
    const int k = shortenIndex;
    if (k < bestCount && current >= 0 && current < closedCount) {
        // A copy, since RemoveClosed below can move the row it came from.
        const NavNode cur = closedList[current];
        const NavNode& point = bestList[k];
        LatLonPoint crossing;
        if (point.id != cur.id && SegmentTest(cur.position, point.position, true, crossing)) {
            if (k == bestCount - 1) {
                state = 10;  // the goal is in sight: the route through the current node is this pass's result
                return;
            }
            // Points with equal positions share the first one's index as id, so one place is not
            // opened twice under two ids.
            int j = k;
            for (int m = 0; m < bestCount; ++m)
                if (bestList[m].position == point.position) {
                    j = m;
                    break;
                }
            const std::int32_t g = Saturate(std::int64_t{cur.g} + NavDistance(cur.position, point.position));
            const auto reweigh = [&](NavNode& node) {
                node.parent = cur.id;
                node.g = g;
                node.f = Saturate(std::int64_t{g} + NavDistance(goal, node.position));
            };
            if (const int ci = FindClosedById(static_cast<std::int16_t>(j)); ci >= 0) {
                // A shorter way to a closed node reopens it. It is inserted before it is removed,
                // and `current` steps down when a row in front of it goes.
                if (g < closedList[ci].g) {
                    NavNode copy = closedList[ci];
                    reweigh(copy);
                    if (!InsertOpenSorted(copy)) return;
                    RemoveClosed(ci);
                    if (ci < current) --current;
                }
            } else if (const int oi = FindOpenById(static_cast<std::int16_t>(j)); oi >= 0) {
                if (g < openList[oi].g) {
                    NavNode copy = openList[oi];
                    reweigh(copy);
                    // Taken out before it goes back in, as its lower f may give it another place
                    // in the order.
                    RemoveOpen(oi);
                    if (!InsertOpenSorted(copy)) return;
                }
            } else {
                reweigh(bestList[k]);
                NavNode copy = bestList[k];
                copy.id = static_cast<std::int16_t>(j);
                if (!InsertOpenSorted(copy)) return;
            }
        }
    }
    // Once the last point is done, the next call takes another open node.
    if (++shortenIndex >= bestCount) subPhase = 1;
}

// Checks the waypoints as they stand, without searching, and stops at the first bad leg. State0
// runs first if no search has begun, because it sets the threat manager; this moves the state on
// to 1. Fewer than two waypoints make no leg and give true.
bool Nav_Path::CheckLegs()
{
    if (state == 0) State0();
    for (const WayPoint* w = waypoints.First(); w && w->Next(); w = w->Next()) {
        const WayPoint* next = w->Next();
        if (navthreats::SegmentCrossesThreat(threatManager, threatMask, w->position, next->position)) return false;
        if (!Navigate::ValidPoint(next->position, movementType)) return false;
        LatLonPoint crossing;
        if (!SegmentTest(w->position, next->position, true, crossing)) return false;
    }
    return true;
}

// ---- stream forms ----

void Nav_Path::Write(ByteWriter& w) const
{
    w.u8(static_cast<std::uint8_t>(mode));
    w.u16(unitId);
    w.u16(sideId);
    w.u16(static_cast<std::uint16_t>(movementType));
    w.u32(threatMask);
    if (!w.count16(waypoints.Count(), "Nav_Path waypoints")) return;
    for (const WayPoint* p = waypoints.First(); p; p = p->Next()) p->Write(w);
}

// The count is checked before anything is allocated, so a damaged one cannot fill memory.
// Waypoints already appended stay in the list when the read fails.
bool Nav_Path::ReadWaypoints(ByteReader& r, std::uint32_t count)
{
    if (!r.CheckCount(count, 8, "Nav_Path waypoints")) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto* p = new WayPoint;
        p->Read(r);
        waypoints.Append(p);
    }
    return r.ok();
}

// Reads a queued request. The older layout has a one-byte side id, a word that is skipped, a flag
// for the second search and no count, as it holds exactly three waypoints.
bool Nav_Path::Read(ByteReader& r, const FormatVersion& fileVersion)
{
    std::uint32_t count = 0;
    if (Predates(fileVersion, kCurrentLayout)) {
        unitId.SetRaw(r.u16());
        sideId.SetRaw(r.u8());
        movementType = r.u16();
        threatMask.SetRaw(r.u32());
        r.u16();
        mode = r.u8() != 0 ? kSecondSearch : kFirstSearch;
        count = 3;
    } else {
        mode = r.u8();
        unitId.SetRaw(r.u16());
        sideId.SetRaw(r.u16());
        movementType = r.u16();
        threatMask.SetRaw(r.u32());
        count = r.u16();
    }
    if (!r.ok()) return false;
    if (count < 3) {
        r.Fail("Nav_Path: a queued path request holds " + std::to_string(count) + " waypoints (at least 3: start, goal, obstruction)");
        return false;
    }
    if (!ReadWaypoints(r, count)) return false;
    // A search that had found its route is planned again from the start.
    if (mode == kFoundFirst) mode = kFirstSearch;
    else if (mode == kFoundSecond) mode = kSecondSearch;
    return true;
}

// Reads a finished path, for which two waypoints are enough. In the older layout the count word 0
// means 3 and 0xFFFF means 2, and the mode and mask are absent and keep their values. Unlike Read,
// a found mode is kept, since nothing is to be planned again.
bool Nav_Path::ReadReturned(ByteReader& r, const FormatVersion& fileVersion)
{
    std::uint32_t count = 0;
    if (Predates(fileVersion, kCurrentLayout)) {
        unitId.SetRaw(r.u16());
        sideId.SetRaw(r.u8());
        movementType = r.u16();
        count = r.u16();
        if (count == 0) count = 3;
        else if (count == 0xFFFF) count = 2;
    } else {
        mode = r.u8();
        unitId.SetRaw(r.u16());
        sideId.SetRaw(r.u16());
        movementType = r.u16();
        threatMask.SetRaw(r.u32());
        count = r.u16();
    }
    if (!r.ok()) return false;
    if (count < 2) {
        r.Fail("Nav_Path: a returned path holds " + std::to_string(count) + " waypoints (at least 2: start and goal)");
        return false;
    }
    return ReadWaypoints(r, count);
}
