/*
 * Checks chains of path points and the events they carry: copying and deleting a whole chain from
 * an interior point, building one from waypoints, handing a reached point's events to the world's
 * queue, refusing deeply nested event data, and recording changes on one unit to replay them on
 * another. Several tests build their points through one helper whose speed orders number the
 * points, so a lost or reordered point shows up as a wrong speed. Chains that are not appended to
 * a unit are released with DeletePath.
 */
#include <gtest/gtest.h>

#include "Arena/Entities/WorldAccessors.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"
#include "navigation/PathRequestEvents.h"
#include "navigation/WayPoint.h"
#include "support/MapTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {
class Paths : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MakeSession().fileVersion = ScenarioHeader::GameFormatVersion();
    }
    /// A free chain of n points at latitude 1, 2, ..., n; point i carries a speed order of i knots.
    static PathPoint* Chain(int n)
    {
        PathPoint* last = nullptr;
        PathPoint* first = nullptr;
        for (int i = 1; i <= n; ++i) {
            auto* p = new PathPoint;
            p->SetLocation(DegPoint(i, 0));
            p->AddEvent(new SetSpeedEvent(7, static_cast<std::uint16_t>(i)));
            // The argument order is new point first, then the point it goes behind. With n = 0 the
            // loop never runs and the result is null.
            if (last) LinkedList<PathPoint>::AppendChain(p, last);
            else first = p;
            last = p;
        }
        return first;
    }
};
}  // namespace

// CopyPath is given point 3 of 4 and must return the copy of that same point, not of the head. The
// copy is linked into a full chain of its own, so GetFirst reaches a copied point 1.
TEST_F(Paths, CopyPathOfAnInteriorPointCopiesTheWholeChain)
{
    PathPoint* chain = Chain(4);
    PathPoint* third = chain->Next()->Next();
    PathPoint* copy = PathPoint::CopyPath(third);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, third);
    EXPECT_EQ(copy->location, DegPoint(3, 0));
    PathPoint* first = LinkedList<PathPoint>::GetFirst(copy);
    int n = 0;
    for (PathPoint* p = first; p; p = p->Next()) {
        ++n;
        ASSERT_EQ(p->events.Count(), 1u);
        // Point i was given speed i, so comparing with the running count checks the order of the
        // copies and the copied event's value together.
        EXPECT_EQ(static_cast<SetSpeedEvent*>(p->events.First())->Speed(), n);
    }
    EXPECT_EQ(n, 4);
    EXPECT_EQ(PathPoint::CopyPath(nullptr), nullptr);
    // DeletePath takes the pointer by reference and nulls it. The original chain is separate and
    // still intact for the next step.
    PathPoint::DeletePath(copy);
    EXPECT_EQ(copy, nullptr);
    // Deleting from an interior point deletes the whole chain (the sanitizer sees any point left over).
    PathPoint* holder = chain->Next();
    // Only holder is nulled here; chain and third keep their old addresses and must not be used
    // after this call.
    PathPoint::DeletePath(holder);
    EXPECT_EQ(holder, nullptr);
}

// Four events go in; the navigation request and the path return are left out of the copy, while
// the two orders between and after them keep their sequence.
TEST_F(Paths, CopiesDropTheEventsThatCannotBeCopied)
{
    PathPoint p;
    p.SetLocation(DegPoint(1, 1));
    p.SetAltitude(300);
    p.AddEvent(new RequestNavigationEvent(DegPoint(1, 1), DegPoint(2, 2), 7, 2, 1));
    p.AddEvent(new SetAltEvent(7, 100));
    p.AddEvent(new ReturnPathEvent(7, nullptr));
    p.AddEvent(new SetSpeedEvent(7, 12));
    PathPoint copy(&p);
    EXPECT_EQ(copy.location, p.location);
    EXPECT_EQ(copy.altitude.Get(), 300.0);
    ASSERT_EQ(copy.events.Count(), 2u);
    EXPECT_EQ(copy.events.First()->GetType(), Code(EventType::SetAlt));
    EXPECT_EQ(copy.events.Last()->GetType(), Code(EventType::SetSpeed));
    // The cast selects the constructor that takes a pointer to a point. A null source gives a
    // point without a valid location.
    PathPoint none(static_cast<const PathPoint*>(nullptr));
    EXPECT_FALSE(none.location.IsValid());
}

TEST_F(Paths, ChainFromWaypointsHasAltitudeZeroAndKeepsTheOrder)
{
    WayPointList list;
    for (int i = 1; i <= 3; ++i) list.Append(new WayPoint(DegPoint(i, 2)));
    // This one call also allocates the points for the second and third waypoints, linked behind
    // the first, so the chain needs DeletePath afterwards.
    PathPoint* chain = new PathPoint(*list.First(), nullptr);
    int n = 0;
    for (PathPoint* p = chain; p; p = p->Next()) {
        ++n;
        EXPECT_EQ(p->location, DegPoint(n, 2));
        EXPECT_EQ(p->altitude.Get(), 0.0);
    }
    EXPECT_EQ(n, 3);
    PathPoint::DeletePath(chain);
    WayPointList one;
    one.Append(new WayPoint(DegPoint(5, 5)));
    PathPoint single(*one.First(), nullptr);
    EXPECT_EQ(single.Next(), nullptr);
    EXPECT_EQ(single.Prev(), nullptr);
}

// TriggerEvents moves the events out of the point into the world's queue, in the order they were
// added. SetEventsUnit has to run before it: the orders were made for unit 7 and are expected in
// the queue under unit 9.
TEST_F(Paths, ReachingAPointSchedulesItsEvents)
{
    PathPoint p;
    p.TriggerEvents();  // nothing to release
    EXPECT_EQ(World().Events().Count(), 0u);
    p.AddEvent(new SetSpeedEvent(7, 12));
    p.AddEvent(new SetAltEvent(7, 50));
    p.SetEventsUnit(9);
    p.TriggerEvents();
    EXPECT_EQ(p.events.Count(), 0u);
    ASSERT_EQ(World().Events().Count(), 2u);
    EXPECT_EQ(World().Events().First()->GetUnitId(), 9);
    EXPECT_EQ(World().Events().First()->GetType(), Code(EventType::SetSpeed));
}

TEST_F(Paths, PathPointsNestedTooDeepInEventsAreRefused)
{
    // A process-path event whose proposed point carries another, and so on.
    std::string bytes;
    {
        ByteWriter w;
        w.u16(1);
        w.u8(Code(EventType::SetSpeed));
        w.u16(1);
        w.u16(10);
        w.u32(0);
        bytes = w.Data();
    }
    // Works from the inside out: each round wraps the bytes so far as the event list of a point
    // inside a new event. Twelve rounds around the innermost list give 13 nested lists.
    for (int depth = 0; depth < 12; ++depth) {
        ByteWriter w;
        w.u16(1);  // one event
        w.u8(Code(EventType::ProcessUnitPath));
        w.u8(0);
        w.u16(1);
        w.u16(1);  // one point
        PathPoint p;
        // The qualified call writes only the position part; the point's event list comes from the
        // nested bytes that follow, not from p.
        p.Q7Position::Write(w);
        w.bytes(bytes);
        w.u32(0);
        bytes = w.Data();
    }
    ByteReader r(bytes);
    ListOf<GameEvent> list;
    EXPECT_FALSE(ReadEventList(r, list));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(list.Count(), 0u);
}

namespace {
std::vector<LatLonPoint> Locations(Unit& u)
{
    std::vector<LatLonPoint> out;
    for (PathPoint* p = u.path.First(); p; p = p->Next()) out.push_back(p->location);
    return out;
}
std::vector<std::size_t> EventCounts(Unit& u)
{
    std::vector<std::size_t> out;
    for (PathPoint* p = u.path.First(); p; p = p->Next()) out.push_back(p->events.Count());
    return out;
}
}  // namespace

TEST_F(Paths, APointsMoveAndEventsPlayBackwardAndForward)
{
    testunit::TestUnit live('S', 1), replay('S', 1);
    live.path.Append(Chain(3));
    replay.path.Append(Chain(3));
    live.BindTracker(MemberChangeTracker::kReplayChannel);
    replay.BindTracker(0);
    { ByteWriter settle; live.RecordChanges(settle); }  // the unit's own start-up marks

    // Frame 1: the second point only moves; frame 2: it gains an order; frame 3: the first is reached.
    PathPoint* second = live.path.First()->Next();
    std::vector<ByteWriter> frames(3);
    // Entry k holds the state after k frames and entry 0 the start, so three frames give four
    // states.
    std::vector<std::vector<LatLonPoint>> locations{Locations(live)};
    std::vector<std::vector<std::size_t>> events{EventCounts(live)};
    auto record = [&](ByteWriter& w) {
        live.RecordChanges(w);
        locations.push_back(Locations(live));
        events.push_back(EventCounts(live));
    };
    second->SetLocation(DegPoint(5, 5));
    record(frames[0]);
    second->AddEvent(new SetSpeedEvent(1, 20));
    record(frames[1]);
    live.path.First()->TriggerEvents();
    record(frames[2]);
    ASSERT_NE(locations[1], locations[0]);
    // The counts start as 1, 1, 1; the added order makes them 1, 2, 1, and reaching the first
    // point empties it, giving 0, 2, 1.
    ASSERT_EQ(events[3], (std::vector<std::size_t>{0, 2, 1}));

    auto play = [&](std::size_t f, bool forward) {
        ByteReader r(frames[f].Data());
        replay.PlaybackChanges(r, forward);
        ASSERT_TRUE(r.ok()) << r.Error();
        EXPECT_EQ(r.Left(), 0u);
        // Frame f leads from state f to state f + 1: frame 1 ends in state 2 when played forward
        // and in state 1 when played backward.
        const std::size_t state = forward ? f + 1 : f;
        EXPECT_EQ(Locations(replay), locations[state]) << (forward ? "forward " : "backward ") << f;
        EXPECT_EQ(EventCounts(replay), events[state]) << (forward ? "forward " : "backward ") << f;
    };
    for (std::size_t f = 0; f < frames.size(); ++f) play(f, true);
    // Frames are undone newest first, since each one applies to the state it left behind. The test
    // comes before the decrement, so the body sees 2, 1, 0 without the unsigned index wrapping
    // inside it.
    for (std::size_t f = frames.size(); f-- > 0;) play(f, false);
    EXPECT_EQ(static_cast<SetSpeedEvent*>(replay.path.First()->Next()->events.First())->Speed(), 2);
}

TEST_F(Paths, PointsBuiltAfterARecordingPointRecordToo)
{
    auto* start = new PathPoint;
    start->ResetTracking(MemberChangeTracker::kReplayChannel);
    ListOfFileMgr<WayPoint> route;
    route.Append(new WayPoint(DegPoint(2, 2)));
    route.Append(new WayPoint(DegPoint(3, 3)));
    // Passing start links the new points behind it and makes them track changes on the same
    // channel. They begin unmarked; moving a point then marks member 0, and adding an event marks
    // member 1.
    auto* built = new PathPoint(*route.First(), start);
    for (PathPoint* p = built; p; p = p->Next()) {
        EXPECT_FALSE(p->Tracker().IsChanged(MemberChangeTracker::kReplayChannel));
        p->SetLocation(DegPoint(4, 4));
        EXPECT_TRUE(p->Tracker().IsMemberChanged(MemberChangeTracker::kReplayChannel, 0));
        p->AddEvent(new SetSpeedEvent(1, 5));
        EXPECT_TRUE(p->Tracker().IsMemberChanged(MemberChangeTracker::kReplayChannel, 1));
    }
    EXPECT_EQ(start->Next()->Next(), built->Next());
    PathPoint::DeletePath(start);
    PathPoint free(*route.Last(), nullptr);
    EXPECT_FALSE(free.Tracker().InUse()) << "nothing to record like";
}
