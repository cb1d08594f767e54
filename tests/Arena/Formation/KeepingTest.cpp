/*
 * Tests how member ships hold station in a surface group, from the orders a station gives down to
 * the bytes its events and changes are stored as. Several tests start from one prepared group and
 * ship, put the station in a chosen state, and call an event's HandleEvent or the station's own
 * method directly. They then read the outcome from the ship's path, the station's state and the
 * world's event queue. Those queue checks count events exactly, so leftovers have to be removed or
 * handled first. The last tests cover event records, membership changes, axis evaluation and the
 * replay of recorded changes.
 */
#include <gtest/gtest.h>

#include <set>

#include "Arena/Formation/Formation.h"
#include "Arena/Formation/GroupAxisEvalEvent.h"
#include "Event/CreateEvent.h"
#include "FormationFixture.h"
#include "navigation/PathOrders.h"
#include "navigation/Navigate.h"
#include "navigation/PathOrderEvents.h"

namespace formtest {
namespace {

class KeepingTest : public FormationFixture {
protected:
    /// A group at sea moving east at 10 knots with one ship 12 nm astern of a plain station 5 nm ahead.
    Group& Screened(Ship*& ship)
    {
        Group& g = AddGroup(20, sea);
        ship = &AddShip(1, DegPoint(kLat, kLon - 0.2));
        g.AddMember(1, nullptr);
        // The sector runs from 350 to 10 degrees and from 4 to 6 nm, so its middle is dead ahead
        // at 5 nm. With the axis at 90 degrees, the station point lies 5 nm east of the group.
        StationRecord* s = g.FindMemberStation(1);
        s->rightBearing = 10 * kDeg;
        s->leftBearing = 350 * kDeg;
        s->outerRange = 6 * kNm;
        s->innerRange = 4 * kNm;
        g.axes[0].bearing = 90 * kDeg;
        g.course = 90 * kDeg;
        g.speed.SetRaw(10);
        // Clears whatever the setup queued for the ship, so that a test counting events for unit 1
        // sees just those it caused.
        World().Events().RemoveUnitEvents(1, 0);
        return g;
    }
    // Searches the events attached to the path point itself, which are separate from the world's
    // queue that Queued reads.
    static bool CarriesStationEvent(const PathPoint* p)
    {
        for (const GameEvent* e = p->events.First(); e; e = e->Next())
            if (e->GetType() == Code(EventType::Station)) return true;
        return false;
    }
};

TEST_F(KeepingTest, APlainStationProceedsArrivesAndMatchesSpeed)
{
    Ship* ship = nullptr;
    Group& g = Screened(ship);
    // With the group moving, the ship would be sent to where the station will be, and the 5 nm
    // check below would not hold.
    g.speed.SetRaw(0);  // at rest the meeting point is the station point itself
    StationRecord* s = g.FindMemberStation(1);
    s->state = StationRecord::kOutOfStation;
    // Handled directly, not scheduled, so the effect is there at once and game time stays put.
    KeepStationEvent(1, 0).HandleEvent();
    EXPECT_EQ(s->state, StationRecord::kProceeding);
    ASSERT_EQ(ship->path.Count(), 1u);
    EXPECT_TRUE(CarriesStationEvent(ship->path.First()));
    const LatLonPoint meeting = ship->path.First()->location;
    // The tolerance of 50 units is about 0.012 nm, as one nm is 4096 units.
    EXPECT_NEAR(NavMath::RangeFromTo(sea, meeting), 5 * kNm, 50) << "the station point ahead of the group";

    // Under the tick the ship reaches the point; its StationEvent puts the station 'I' and the group
    // re-forms, after which the keep-station requests match the group's speed.
    RunUntil(World().GameTime() + 2 * 3600);
    EXPECT_EQ(s->state, StationRecord::kInStation) << World().GameTime() << " " << ship->path.Count() << " "
                                                   << NavMath::RangeFromTo(ship->location, meeting) << " " << ship->speed;
    // Works off everything due by now before the group's speed changes, so that an older speed
    // order is not counted with the one expected below.
    HandleDue();
    EXPECT_LT(NavMath::RangeFromTo(ship->location, meeting), kNm);
    // A speed other than the earlier 0 shows that the order follows the group's present speed.
    g.speed.SetRaw(8);
    KeepStationEvent(1, 0).HandleEvent();
    const auto orders = Queued(EventType::SetSpeed, 1);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(static_cast<SetSpeedEvent*>(orders[0])->Speed(), 8);
}

// While the path-pending flag is set, the station must neither lay a path nor change state; it
// queues another request instead. From game time 1000 the retry falls at 1000 + 300 = 1300.
TEST_F(KeepingTest, AUnitAwaitingThePlannerRetriesInFiveMinutes)
{
    Ship* ship = nullptr;
    Group& g = Screened(ship);
    World().SetGameTime(1000);
    StationRecord* s = g.FindMemberStation(1);
    s->state = StationRecord::kOutOfStation;
    ship->SetFlags(Unit::kFlagPathPending);
    s->KeepStation();
    EXPECT_EQ(ship->path.Count(), 0u);
    const auto retries = Queued(EventType::KeepStation, 1);
    ASSERT_EQ(retries.size(), 1u);
    EXPECT_EQ(retries[0]->GetTime(), 1300u);
    EXPECT_EQ(s->state, StationRecord::kOutOfStation);
}

// A ship that already has a nearer path end keeps it, yet its station still counts as proceeding.
TEST_F(KeepingTest, ANearerPresentPathIsKept)
{
    Ship* ship = nullptr;
    Group& g = Screened(ship);
    auto* near = new PathPoint();
    // One nm north of the ship, whereas the station is about 17 nm off: 12 nm up to the group and
    // 5 nm beyond it.
    near->SetLocation(At(ship->location, kNm, 0));
    ship->path.Append(near);
    StationRecord* s = g.FindMemberStation(1);
    s->ProceedToStation();
    ASSERT_EQ(ship->path.Count(), 1u);
    EXPECT_EQ(ship->path.First()->location, At(ship->location, kNm, 0));
    // A newly laid path would carry a StationEvent, as in the first test, so its absence shows
    // that the old point was left alone.
    EXPECT_FALSE(CarriesStationEvent(ship->path.First()));
    EXPECT_EQ(s->state, StationRecord::kProceeding);
}

// A member on its plain station reaches its point round the group's next path point before the group
// does: its path runs out, which stops it, and the manoeuvre to its station round the following point
// gives it the group's speed again. It lay stopped until the group re-formed at that following point
// (in the sample the carrier group's ships stopped at its first point for two and a half hours).
TEST_F(KeepingTest, AMemberStoppedAtTheEndOfItsPathGoesOnWithTheGroup)
{
    Ship* ship = nullptr;
    Group& g = Screened(ship);
    // The two points lie roughly 15 and 59 nm east of the group, so there is a following point to
    // manoeuvre for once the first is dealt with.
    for (const double east : {0.25, 1.0}) {
        auto* p = new PathPoint();
        p->SetLocation(DegPoint(kLat, kLon + east));
        g.path.Append(p);
    }
    // On its station round the first point, its path run out.
    StationRecord* s = g.FindMemberStation(1);
    LatLonPoint station;
    // Uses the group's own reference and axis bearing, so the ship is placed exactly where the
    // station expects it.
    s->GetStationPoint(g.StationReference(), g.StationAxisBearing(s->axisIndex), station);
    ship->SetLocation(station);
    ship->ClearPath();
    ship->SetSpeed(0, ship->altitude, true);
    s->state = StationRecord::kInStation;
    OSMEvent(1, 0).HandleEvent();
    ASSERT_EQ(ship->path.Count(), 1u) << "a path to its station";
    const auto orders = Queued(EventType::SetSpeed, 1);
    ASSERT_EQ(orders.size(), 1u) << "and the group's speed";
    // 10 is the group speed set in Screened; the ship itself was stopped at 0.
    EXPECT_EQ(static_cast<SetSpeedEvent*>(orders[0])->Speed(), 10);
    // A member under way keeps its own speed (the group's keep-station orders set it).
    World().Events().RemoveUnitEvents(1, 0);
    // 14 differs from the group's 10, so a wrongly given matching order would show up in the
    // queue.
    ship->SetSpeed(14, ship->altitude, true);
    OSMEvent(1, 0).HandleEvent();
    EXPECT_TRUE(Queued(EventType::SetSpeed, 1).empty());
}

// No corner is taken twice running, though each may come again later. The phase is the corner's
// index, 0 to 3.
TEST_F(KeepingTest, RandomCornersNeverRepeat)
{
    Ship* ship = nullptr;
    Group& g = Screened(ship);
    g.SetMemberStationKind(1, StationRecord::kRandom);
    // Looked up after the change of kind, because the new kind is a different class and so a
    // different object; a pointer taken earlier must not be used.
    StationRecord* s = g.FindMemberStation(1);
    ASSERT_NE(dynamic_cast<RandomStationRecord*>(s), nullptr);
    std::set<int> seen;
    std::int32_t previous = s->phase;
    for (int i = 0; i < 40; ++i) {
        s->Manoeuvre();
        EXPECT_NE(s->phase, previous);
        EXPECT_GE(s->phase, 0);
        EXPECT_LE(s->phase, 3);
        previous = s->phase;
        seen.insert(previous);
        // Each manoeuvre replaces the last path; appending would make the count grow with every
        // round.
        ASSERT_EQ(ship->path.Count(), 1u);
    }
    // If the three other corners are drawn evenly, the chance that forty moves miss one is below
    // one in a million.
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(KeepingTest, EqualDriftAndGroupSpeedsDriftAnHour)
{
    // Equal speeds leave a difference of 0 to divide by, so this case has to be handled apart and
    // gives the full hour.
    EXPECT_EQ(SprintDriftStationRecord::DriftTime(20480, 12, 12), 3600u);
    // 5 nm at a difference of 15 - 5 = 10 knots takes half an hour, or 1800 seconds.
    EXPECT_EQ(SprintDriftStationRecord::DriftTime(5 * kNm, 15, 5), 1800u);
    // 50 nm at 10 knots would be five hours, which is cut to 3600 seconds.
    EXPECT_EQ(SprintDriftStationRecord::DriftTime(50 * kNm, 15, 5), 3600u) << "at most an hour";

    Ship* ship = nullptr;
    Group& g = Screened(ship);
    World().SetGameTime(500);
    const std::uint16_t slow = ship->GetMaxSpeedAtAltitude(0, 0, true);
    ASSERT_GT(ship->GetMaxSpeedAtAltitude(2, 0, true), slow);
    // Puts the group at the lower of the two maximum speeds, which brings about the equal-speed
    // case within a real manoeuvre.
    g.speed.SetRaw(slow);
    g.SetMemberStationKind(1, StationRecord::kSprintDrift);
    StationRecord* s = g.FindMemberStation(1);
    s->Manoeuvre();
    ASSERT_EQ(ship->path.Count(), 1u);
    const auto next = Queued(EventType::OSM, 1);
    ASSERT_EQ(next.size(), 1u);
    // The next sprint follows the sprint itself and an hour's drift.
    EXPECT_GE(next[0]->GetTime(), 500u + 3600u);
    // From game time 500 the next event must fall between 4100 and 25700, which leaves the sprint
    // up to six hours.
    EXPECT_LE(next[0]->GetTime(), 500u + 3600u + 6 * 3600u);
}

// A station point the ship cannot reach is replaced by one nearer the reference, while a reachable
// one is returned unchanged.
TEST_F(KeepingTest, LegalStationPointsFallBackTowardTheReference)
{
    // A ship west of the land square, its station on the far side of it.
    Group& g = AddGroup(20, DegPoint(10.5, 3.0));
    Ship& ship = AddShip(1, DegPoint(10.5, 3.0));
    g.AddMember(1, nullptr);
    // The sector's middle bears 90 degrees at 20 nm, about 3.34E and so inside the land square.
    // The axis bearing passed below is 0, so the sector bearings count from north.
    StationRecord* s = g.FindMemberStation(1);
    s->rightBearing = 100 * kDeg;
    s->leftBearing = 80 * kDeg;
    s->outerRange = 40 * kNm;
    s->innerRange = 0;
    LatLonPoint out;
    FindLegalStationPoint(*s, 0, g.location, out);
    EXPECT_EQ(out, g.location) << "range 0 candidates are the reference itself";
    // The middle moves out to 36 nm, about 3.6E and still on land, but the candidates no longer
    // shrink to the reference itself.
    s->innerRange = 32 * kNm;
    FindLegalStationPoint(*s, 0, g.location, out);
    EXPECT_NE(out, g.location);
    EXPECT_TRUE(Navigate::IsLegForUnitLegal(1, ship.location, out));
    // The fallback may leave the station's own sector: the point found is closer than the inner
    // range.
    EXPECT_LT(NavMath::RangeFromTo(g.location, out), 32 * kNm);
    LatLonPoint open;
    // Turns the sector to face west, where the sea is open.
    s->rightBearing = 280 * kDeg;
    s->leftBearing = 260 * kDeg;
    FindLegalStationPoint(*s, 0, g.location, open);
    LatLonPoint plain;
    s->GetStationPoint(g.location, 0, plain);
    EXPECT_EQ(open, plain) << "a reachable station point is taken as it is";
}

// ---- events ----

TEST_F(KeepingTest, OneKeepStationRequestWaitsPerUnit)
{
    // The request left, at 30, is both the last one scheduled and the latest in time.
    for (std::uint32_t t : {10u, 20u, 30u}) ScheduleEvent(new KeepStationEvent(1, t));
    ScheduleEvent(new KeepStationEvent(2, 5));
    const auto left = Queued(EventType::KeepStation, 1);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->GetTime(), 30u);
    // Replacing a request goes by unit, so the one for unit 2 neither removes unit 1's nor is
    // removed.
    EXPECT_EQ(Queued(EventType::KeepStation, 2).size(), 1u);
}

// Write, CreateEvent and Read must agree byte for byte, and a clone must write the same record as
// its source.
TEST_F(KeepingTest, EventRecordsReadBackToTheSameBytes)
{
    for (GameEvent* e : std::initializer_list<GameEvent*>{new StationEvent(40, 3, 0x01020304), new KeepStationEvent(3, 77),
                                                          new GroupAxisEvalEvent(40, 900)}) {
        std::unique_ptr<GameEvent> owned(e);
        ByteWriter w;
        e->Write(w);
        ByteReader r(w.Data());
        // The type byte is taken here to choose the class, so Read starts after it and must not
        // expect it.
        auto back = CreateEvent(r.u8());
        ASSERT_TRUE(back);
        back->Read(r, testunit::CurrentFileVersion());
        EXPECT_TRUE(r.ok());
        // Read has to use up exactly what Write produced; a leftover or missing byte would shift
        // every record after it in a longer stream.
        EXPECT_EQ(r.Left(), 0u);
        ByteWriter again;
        back->Write(again);
        EXPECT_EQ(again.Data(), w.Data());
        std::unique_ptr<GameEvent> clone(e->Clone());
        ByteWriter cloned;
        clone->Write(cloned);
        EXPECT_EQ(cloned.Data(), w.Data());
    }
    ByteWriter w;
    StationEvent(40, 3, 9).Write(w);
    EXPECT_EQ(w.Data().size(), 9u) << "type byte and eight bytes";
}

TEST_F(KeepingTest, AStationEventForAMemberThatChangedGroupsDoesNothing)
{
    Group& a = AddGroup(20, sea);
    Group& b = AddGroup(21, sea);
    AddShip(1, At(sea, 3 * kNm, 0));
    a.AddMember(1, nullptr);
    // The event notes the ship's group when it is built, so it has to be made before the ship
    // leaves group 20.
    StationEvent arrival(1, 0);
    EXPECT_EQ(arrival.GroupId(), 20);
    a.RemoveMember(1);
    FindUnit(1)->SetLocation(At(sea, 200, 0));  // on the default station of b's first member
    b.AddMember(1, nullptr);
    // Set by hand so that a change to in station can come from nothing but the event handled next.
    b.FindMemberStation(1)->state = StationRecord::kOutOfStation;
    arrival.HandleEvent();
    EXPECT_EQ(b.FindMemberStation(1)->state, StationRecord::kOutOfStation);
    // Built after the move, this event belongs to group 21. It succeeds from the same position,
    // which shows that the first was ignored for its group and not for distance.
    StationEvent now(1, 0);
    now.HandleEvent();
    EXPECT_EQ(b.FindMemberStation(1)->state, StationRecord::kInStation);
}

TEST_F(KeepingTest, AxesDefaultEvaluateOncePerGroupAndLockedAxesStay)
{
    Axis axis;
    EXPECT_EQ(axis.bearing, 0);
    EXPECT_EQ(axis.halfWidth, 30 * kDeg);
    EXPECT_EQ(axis.weight, 33);
    EXPECT_EQ(axis.fixed, 0);

    Group& g = AddGroup(20, sea);
    World().SetGameTime(100);
    ScheduleEvent(new GroupAxisEvalEvent(20));
    ScheduleEvent(new GroupAxisEvalEvent(20, 50));
    ScheduleEvent(new GroupAxisEvalEvent(21, 50));
    // Scheduling does not drop duplicates here, unlike keep-station requests; that happens when
    // one is handled.
    EXPECT_EQ(Queued(EventType::GroupAxisEval, 20).size(), 2u);
    HandleDue();
    auto left = Queued(EventType::GroupAxisEval, 20);
    ASSERT_EQ(left.size(), 1u) << "the first handling removes the other";
    // The next evaluation is 900 seconds after the game time of 100; counted from the event time
    // of 50 it would be 950.
    EXPECT_EQ(left[0]->GetTime(), 1000u);
    EXPECT_TRUE(Queued(EventType::GroupAxisEval, 21).empty()) << "no such group: dropped";
    AddShip(22, sea);
    GroupAxisEvalEvent notAGroup(22, 0);
    // Unit 22 exists but is a ship, so the handler refuses it.
    EXPECT_FALSE(notAGroup.HandleEvent());

    g.axes[2].fixed = 1;
    g.axes[2].bearing = 123 * kDeg;
    for (int i = 0; i < 3; ++i) {
        // A fresh event each round, handled directly; it reports success although the fixed axis
        // keeps its bearing.
        GroupAxisEvalEvent e(20, 0);
        EXPECT_TRUE(e.HandleEvent());
    }
    EXPECT_EQ(g.axes[2].bearing, 123 * kDeg);
}

TEST_F(KeepingTest, ChangesPlayForwardAndBackOverAxesAndStations)
{
    Group& g = AddGroup(20, sea);
    AddShip(1, At(sea, 3 * kNm, 0));
    AddShip(2, At(sea, 4 * kNm, 90 * kDeg));
    g.AddMember(1, nullptr);
    g.AddMember(2, nullptr);
    g.BindTracker(1);
    ByteWriter ignored;
    // Takes the present values as the starting point, so that the next frame holds just the
    // changes made after this call.
    g.RecordChanges(ignored);
    const std::int32_t before = g.FindMemberStation(2)->outerRange;
    const std::uint8_t stateBefore = g.FindMemberStation(1)->state;
    const std::int32_t axisBefore = g.axes[1].bearing;
    g.axes[1].bearing = 77 * kDeg;
    g.FindMemberStation(2)->outerRange = 9 * kNm;
    g.FindMemberStation(1)->state = StationRecord::kProceeding;
    const std::uint16_t countBefore = g.formation.memberCount;
    // No ships join; the bare count is changed to see whether the formation's own fields are
    // recorded too.
    g.formation.memberCount = countBefore + 3;
    ByteWriter frame;
    g.RecordChanges(frame);

    // The frame serves both directions, so it must hold old and new values; each playback needs
    // its own reader from the start.
    ByteReader back(frame.Data());
    g.PlaybackChanges(back, false);
    EXPECT_TRUE(back.ok()) << back.Error();
    EXPECT_EQ(g.axes[1].bearing, axisBefore);
    EXPECT_EQ(g.FindMemberStation(2)->outerRange, before);
    EXPECT_EQ(g.FindMemberStation(1)->state, stateBefore);
    EXPECT_EQ(g.formation.memberCount, countBefore) << "the formation's own members travel with the group";
    ByteReader forward(frame.Data());
    g.PlaybackChanges(forward, true);
    EXPECT_EQ(g.axes[1].bearing, 77 * kDeg);
    EXPECT_EQ(g.FindMemberStation(2)->outerRange, 9 * kNm);
    EXPECT_EQ(g.FindMemberStation(1)->state, StationRecord::kProceeding);
    EXPECT_EQ(g.formation.memberCount, countBefore + 3);

    // A new member's station of another kind comes back as that kind.
    session->state = Session::kStateLoaded;  // new records count for the replay from here on
    AddShip(3, sea);
    g.AddMember(3, nullptr);
    g.SetMemberStationKind(3, StationRecord::kSprintDrift);
    ByteWriter joined;
    g.RecordChanges(joined);
    // Removes the station alone, and the record that follows brings the tracker up to date with
    // its absence before the joining frame is played again.
    g.formation.stations.Erase(g.FindMemberStation(3));
    ByteWriter ignored2;
    g.RecordChanges(ignored2);
    ByteReader again(joined.Data());
    g.PlaybackChanges(again, true);
    EXPECT_TRUE(again.ok()) << again.Error();
    // The cast yields null for a missing station as well as for one of another class, so this
    // checks both.
    EXPECT_NE(dynamic_cast<SprintDriftStationRecord*>(g.FindMemberStation(3)), nullptr);
}

}  // namespace
}  // namespace formtest
