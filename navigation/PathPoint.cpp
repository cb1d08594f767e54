/*
 * Implements the points of a unit's path and the handling of whole chains: building from
 * waypoints, copying, deleting, saving and loading. Chains are walked in loops, so their length
 * does not use up the stack; reading can still recurse, because a point's events may hold paths of
 * their own. Methods here that change the event list also mark it for change tracking. Chains
 * built from waypoints take over the tracking mode of the point they follow, whereas copies carry
 * values alone.
 */
#include "navigation/PathPoint.h"

#include "Arena/Entities/WorldAccessors.h"
#include "navigation/Navigate.h"
#include "navigation/WayPoint.h"

namespace {
thread_local int g_readDepth = 0;  // path points being read, one inside another's events
}  // namespace

PathPoint::PathPoint()
{
    location.SetInvalid();
    SetAltitude(0);
}

PathPoint::PathPoint(const PathPoint* other) : PathPoint()
{
    if (!other) return;
    CopyPositionOf(*other);
    CopyEventList(&other->events, &events);
}

// The new object becomes the first point and the others are allocated here, so it must be created
// with new as well if the chain is to go through DeletePath. Waypoints before `first` are ignored.
PathPoint::PathPoint(const WayPoint& first, PathPoint* previous) : PathPoint()
{
    SetLocation(first.position);
    UpdateProjection();
    if (previous) {
        LinkedList<PathPoint>::AppendChain(this, previous);
        RecordLike(*previous);
    }
    // The rest of the chain, one point after another (long chains must not recurse).
    PathPoint* last = this;
    for (const WayPoint* w = first.Next(); w; w = w->Next()) {
        auto* p = new PathPoint;
        p->SetLocation(w->position);
        p->UpdateProjection();
        LinkedList<PathPoint>::AppendChain(p, last);
        p->RecordLike(*last);
        last = p;
    }
}

void PathPoint::ResetTracking(TrackSet mask)
{
    // The mode is kept because MarkEventsChanged and RecordLike need it later.
    m_trackMode = mask;
    m_tracker.Reset(2);
    SetChangeTracking(mask);
    changeTracker.SetParent(&m_tracker, mask, kPositionMember);
    changeTracker.Clear(mask);
    m_tracker.Clear(mask);
}

void PathPoint::RecordLike(PathPoint& previous)
{
    if (!previous.m_tracker.InUse()) return;
    m_tracker.CopyLink(previous.m_tracker);
    ResetTracking(previous.m_trackMode);
}

PathPoint::~PathPoint() { events.RemoveAll(); }

void PathPoint::CopyPositionOf(const PathPoint& other)
{
    location = other.location;
    mapX = other.mapX.Get();
    mapY = other.mapY.Get();
    mapPointStale = other.mapPointStale.Get();
    SetAltitude(other.altitude);
    terrainStale = other.terrainStale;
}

void PathPoint::MarkEventsChanged()
{
    if (m_tracker.InUse()) m_tracker.MarkChanged(m_trackMode, kEventsMember);
}

void PathPoint::AddEvent(GameEvent* event)
{
    if (!event) return;
    events.Append(event);
    MarkEventsChanged();
}

void PathPoint::TriggerEvents()
{
    while (GameEvent* e = events.First()) {
        // The event has to leave this list before the queue takes it; otherwise the point would
        // still delete it. Taking the head each time also covers events added during the loop.
        events.Remove(e);
        e->OnPathPointReached();
        ScheduleEvent(e);
    }
    MarkEventsChanged();
}

void PathPoint::SetEventsUnit(std::uint16_t unitId)
{
    for (GameEvent* e = events.First(); e; e = e->Next()) e->SetUnitId(unitId);
    MarkEventsChanged();
}

// For a chain A, B, C and `point` B, all three are copied and the copy of B is returned. The
// caller owns the whole new chain, which DeletePath can free from any of its points.
PathPoint* PathPoint::CopyPath(const PathPoint* point)
{
    if (!point) return nullptr;
    const PathPoint* first = point;
    while (first->Prev()) first = first->Prev();
    PathPoint* tail = nullptr;
    PathPoint* result = nullptr;
    for (const PathPoint* p = first; p; p = p->Next()) {
        auto* copy = new PathPoint(p);
        if (tail) LinkedList<PathPoint>::AppendChain(copy, tail);
        tail = copy;
        if (p == point) result = copy;
    }
    return result;
}

void PathPoint::DeletePath(PathPoint*& holder)
{
    PathPoint* p = LinkedList<PathPoint>::GetFirst(holder);
    holder = nullptr;
    while (p) {
        // The successor is read first, since the point is gone after the delete.
        PathPoint* next = p->Next();
        delete p;
        p = next;
    }
}

void PathPoint::Write(ByteWriter& w) const
{
    Q7Position::Write(w);
    WriteEventList(events, w);
}

bool PathPoint::Read(ByteReader& r)
{
    // The outermost point reads at depth 0 and the eighth level at depth 7; a ninth sees 8 and is
    // refused, so damaged data cannot recurse without end.
    if (g_readDepth >= kMaxNesting) {
        r.Fail("PathPoint: path points nested deeper than " + std::to_string(kMaxNesting) + " levels in events");
        return false;
    }
    ++g_readDepth;
    // Events are read only after a good position. The counter goes back down on success and
    // failure alike, or later reads would start too deep.
    const bool ok = Q7Position::Read(r, "path point") && ReadEventList(r, events);
    --g_readDepth;
    return ok;
}

bool IsLegalPoint(int movementType, const LatLonPoint& position, std::uint16_t, std::uint32_t)
{
    // The base unit has no navigation domain (every unit class gives one): nothing to keep it out of.
    if (movementType == 0) return position.IsValid();
    return Navigate::IsLegalPoint(position, static_cast<std::uint32_t>(movementType));
}
