/*
 * Checks the events that carry route requests, answers and unit orders: their byte forms, their
 * handling and what they leave in a unit's path, its planning marks and the event queue. A
 * RequestNavigationEvent puts a request into the navigator's queue; the answer comes back as a
 * ReturnPathEvent, which extends the unit's path or starts a reversed retry, and a
 * MissionManeuverEvent then tells the mission. Some tests call HandleEvent directly and look for
 * the follow-up with Queued; others use RunUntilIdle to drive navigator and events together. The
 * last tests cover the SetUnit functions, which place such events in the queue.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Arena/Arena.h"
#include "Arena/TimeCompression.h"
#include "Arena/Formation/StationRecord.h"
#include "Event/CreateEvent.h"
#include "Event/MissionEvents.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/TankerEvent.h"
#include "common/ClearUnitPathState.h"
#include "gameui/Game2Nav.h"
#include "common/GameErrors.h"
#include "navigation/PathOrders.h"
#include "Arena/XOAssistance.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathRequestEvents.h"
#include "tests/navigation/NavFixture.h"

using namespace navtest;

namespace {
class PathEvents : public NavFixture {
protected:
    /// A mission of that id on the side, the unit moved into it.
    static MissionRec* AddMission(Side* side, std::uint16_t id, std::initializer_list<std::uint16_t> unitIds)
    {
        // The id is set and the mission inserted before units are assigned, because AssignUnit is
        // given the mission's id and not the record.
        auto made = std::make_unique<NoMissionRec>("Patrol", side);
        made->SetId(id);
        MissionRec* m = side->operations.Missions().Insert(std::move(made));
        for (const std::uint16_t unitId : unitIds) side->operations.AssignUnit(unitId, id);
        return m;
    }
    std::string Bytes(const GameEvent& e)
    {
        ByteWriter w;
        e.Write(w);
        return HexBytes(w.Data());
    }
    /// The event's bytes read back through the factory and written again.
    std::string RoundTrip(const std::string& bytes, const FormatVersion& v = FormatVersion())
    {
        // The factory uses up the type byte, so Read starts at the field after it. Bytes left over
        // count as damage too; the failure texts stand in for the bytes, so a comparison fails
        // with a readable reason.
        ByteReader r(bytes);
        auto e = CreateEvent(r.u8());
        if (!e) return "no class";
        e->Read(r, v);
        if (!r.ok() || r.Left() != 0) return "damaged: " + r.Error();
        ByteWriter w;
        e->Write(w);
        return w.Data();
    }
    // The raw pointer is handed to a ReturnPathEvent. The threat mask is left as Nav_Path sets it,
    // and the mode tells the handler how the search ended.
    static Nav_Path* Request(std::uint32_t mode, std::initializer_list<LatLonPoint> pts, std::uint16_t unit = 1)
    {
        auto* p = new Nav_Path;
        p->unitId.SetRaw(unit);
        p->sideId.SetRaw(1);
        p->movementType = 2;
        p->mode = mode;
        for (const LatLonPoint& q : pts) p->waypoints.Append(new WayPoint(q));
        return p;
    }
    static std::vector<LatLonPoint> PathOf(const Unit& u)
    {
        std::vector<LatLonPoint> out;
        for (const PathPoint* p = const_cast<Unit&>(u).path.First(); p; p = p->Next()) out.push_back(p->location);
        return out;
    }
    // Gives the first event of the type in queue order, or null; the event stays in the queue,
    // which keeps owning it.
    GameEvent* Queued(std::uint8_t type)
    {
        for (GameEvent* e = World().Events().First(); e; e = e->Next())
            if (e->GetType() == type) return e;
        return nullptr;
    }
};
}  // namespace

TEST_F(PathEvents, StreamFormsOfEveryEvent)
{
    auto mm = MissionManeuverEvent(12);
    mm.SetNoRoute(1);
    mm.SetTime(900);
    // Low byte first: type 47, unit 12 as 0C 00, the no-route flag 01, then the time 900 = 0x384
    // as 84 03 00 00.
    EXPECT_EQ(Bytes(mm), "47 0C 00 01 84 03 00 00");
    struct Case {
        const char* what;
        std::unique_ptr<GameEvent> event;
        const char* hex;
    };
    // The expected bytes fix field widths and order. The speed 25 takes 16 bits (19 00), the
    // altitude 1.5 is a 64-bit float ending in F8 3F, and the tanker's 500 (F4 01 00 00) comes
    // last although the constructor takes it first.
    std::vector<Case> cases;
    cases.push_back({"set speed", std::make_unique<SetSpeedEvent>(3, 25), "3D 03 00 19 00 00 00 00 00"});
    cases.push_back({"set altitude", std::make_unique<SetAltEvent>(3, 1.5), "3E 03 00 00 00 00 00 00 00 F8 3F 00 00 00 00"});
    cases.push_back({"OSM", std::make_unique<OSMEvent>(3, 16), "3F 03 00 10 00 00 00"});
    cases.push_back({"mission action", std::make_unique<MissionActionEvent>(2, 5, 3, 0), "54 02 00 05 00 03 00 00 00 00 00"});
    cases.push_back({"tanker", std::make_unique<TankerEvent>(500, 4, 6), "13 00 00 00 00 04 00 06 00 F4 01 00 00"});
    cases.push_back({"request navigation", std::make_unique<RequestNavigationEvent>(LatLonPoint(1, 2), LatLonPoint(3, 4), 9, 4, 2),
                     "01 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 09 00 04 00 02 00 00 00 00"});
    // After type 4 come mode 5, unit 9, side 1, movement type 2, a 32-bit mask, the count 2 and
    // the points; the event's own unit and time close the record.
    cases.push_back({"return path", std::make_unique<ReturnPathEvent>(9, Request(5, {LatLonPoint(1, 2), LatLonPoint(3, 4)}, 9)),
                     "04 05 09 00 01 00 02 00 00 00 00 00 02 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 09 00 00 00 00 00"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Bytes(*c.event), c.hex);
        ByteWriter w;
        c.event->Write(w);
        EXPECT_EQ(HexBytes(RoundTrip(w.Data())), c.hex);
    }
    // Old files: an altitude of 300 in tens of metres; a returned path of 0 (three) waypoints.
    ByteWriter old;
    // 62 is 0x3E, the type byte of the altitude order above. The old record holds a 32-bit integer
    // where the present one has a 64-bit float, so Read must choose by version: 300 becomes
    // 3000.0.
    old.u8(62);
    old.u16(3);
    old.i32(300);
    old.u32(0);
    ByteReader r(old.Data());
    auto alt = CreateEvent(r.u8());
    alt->Read(r, FormatVersion(3, 7, 1, 0));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(static_cast<SetAltEvent&>(*alt).Altitude(), 3000.0);
}

TEST_F(PathEvents, DamagedRecordsAreRefused)
{
    struct Case {
        const char* what;
        std::string bytes;
        FormatVersion version;
    };
    // Writes a returned path by hand in the present layout, so that the waypoint count can be one
    // that a real answer would not have.
    auto path = [](std::uint8_t count) {
        ByteWriter w;
        w.u8(4);
        w.u8(5);
        w.u16(1);
        w.u16(1);
        w.u16(2);
        w.u32(0);
        w.u16(count);
        for (int i = 0; i < count; ++i) {
            w.i32(i);
            w.i32(i);
        }
        w.u16(1);
        w.u32(0);
        return w.Data();
    };
    // The record ends right after the count. At 8 bytes a waypoint, 60000 of them would need
    // 480000 bytes, so the reader has to fail instead of filling the list.
    ByteWriter huge;
    huge.u8(4);
    huge.u8(5);
    huge.u16(1);
    huge.u16(1);
    huge.u16(2);
    huge.u32(0);
    huge.u16(60000);  // far more waypoints than bytes
    // The old record's literal gets its length, 8, because it contains zero bytes; without it the
    // string would end after the second byte.
    const Case cases[] = {
        {"returned path of one waypoint", path(1), FormatVersion()},
        {"waypoint count beyond the bytes", huge.Data(), FormatVersion()},
        {"old returned path of one waypoint", std::string("\x04\x01\x00\x01\x02\x00\x01\x00", 8) + std::string(8, '\0') + std::string(6, '\0'),
         FormatVersion(3, 7, 2, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader r(c.bytes);
        auto e = CreateEvent(r.u8());
        e->Read(r, c.version);
        EXPECT_FALSE(r.ok());
    }
    // The same builder with two waypoints reads and writes back unchanged, which shows that the
    // refusals above come from the count and not from the hand-made layout.
    EXPECT_EQ(HexBytes(RoundTrip(path(2))), HexBytes(path(2)));
}

TEST_F(PathEvents, ReturnedRouteIsAppendedAfterACopyOfThePath)
{
    NavUnit& u = AddUnit(1, 12, 1);
    auto* old = new PathPoint;
    old->SetLocation(DegPoint(12, 2));
    old->AddEvent(new MissionManeuverEvent(1));  // the last point's manoeuvre step goes
    old->AddEvent(new SetSpeedEvent(1, 5));
    u.SetPath(old);
    MarkUnitPlanning(u, true);
    // The route begins at (12, 2), where the old path ends, and that point must appear once in the
    // result.
    ReturnPathEvent e(1, Request(5, {DegPoint(12, 2), DegPoint(12, 3), DegPoint(12, 4)}));
    EXPECT_FALSE(e.HandleEvent());
    EXPECT_EQ(PathOf(u), (std::vector<LatLonPoint>{DegPoint(12, 2), DegPoint(12, 3), DegPoint(12, 4)}));
    EXPECT_NE(u.path.First(), old);  // a copy took its place
    // Of the two events on the old point the speed order is left.
    EXPECT_EQ(u.path.First()->events.Count(), 1u);
    EXPECT_FALSE(u.Flags() & Unit::kFlagPathPending);
    EXPECT_FALSE(u.displayFlags & kStatusPathPending);
    EXPECT_TRUE(u.formationUpdates.empty());  // it had a path
    // The new last point carries the mission's next step, with the no-route flag at 0 because a
    // route was found.
    ASSERT_EQ(u.path.Last()->events.Count(), 1u);
    EXPECT_EQ(static_cast<MissionManeuverEvent*>(u.path.Last()->events.First())->NoRoute(), 0);

    // The reversed search's route reaches the unit in travel order.
    NavUnit& v = AddUnit(2, 12, 1);
    // Mode 6 lists the points from goal to start: 5 E, 3 E, 1 E. Turned round they read 1, 3, 5,
    // and the first is dropped because the unit is already there.
    ReturnPathEvent back(2, Request(6, {DegPoint(12, 5), DegPoint(12.5, 3), DegPoint(12, 1)}, 2));
    back.HandleEvent();
    EXPECT_EQ(PathOf(v), (std::vector<LatLonPoint>{DegPoint(12.5, 3), DegPoint(12, 5)}));
    // This unit had no path before, so its formation is updated once, with flag 1.
    EXPECT_EQ(v.formationUpdates, std::vector<int>{1});
}

TEST_F(PathEvents, NoRouteInformsTheMission)
{
    NavUnit& u = AddUnit(1, 12, 1);
    World().SetGameTime(1000);
    World().SetTimeCompression(30);
    MarkUnitPlanning(u, true);
    // Mode 0 brings back no route, and the unit has no path that could carry the news, so the step
    // goes into the event queue.
    ReturnPathEvent refused(1, Request(0, {DegPoint(12, 1), DegPoint(20, 1)}));
    refused.HandleEvent();
    EXPECT_FALSE(u.Flags() & Unit::kFlagPathPending);
    auto* step = static_cast<MissionManeuverEvent*>(Queued(Code(EventType::MissionManeuver)));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->NoRoute(), 1);
    // Game time, time compression and one more second: 1000 + 30 + 1 = 1031.
    EXPECT_EQ(step->GetTime(), 1000u + 30 + 1);
    // With a path, the step rides on its last point instead.
    auto* p = new PathPoint;
    p->SetLocation(DegPoint(12, 2));
    u.SetPath(p);
    // Mode 4 is not retried: the mission hears of the failure at once, unlike mode 3 in the next
    // test.
    ReturnPathEvent failed(1, Request(4, {DegPoint(12, 1), DegPoint(12, 9)}));
    failed.HandleEvent();
    ASSERT_EQ(u.path.Last()->events.Count(), 1u);
    EXPECT_EQ(static_cast<MissionManeuverEvent*>(u.path.Last()->events.First())->NoRoute(), 1);
}

TEST_F(PathEvents, FailedFirstSearchIsRetriedReversedOnce)
{
    NavUnit& u = AddUnit(1, 12, 1);
    MarkUnitPlanning(u, true);
    // Mode 3 is a failed first search from 1 E to 6 E, with a third waypoint at 3 E left from the
    // search. The retry swaps the two ends and drops the third.
    ReturnPathEvent failed(1, Request(3, {DegPoint(12, 1), DegPoint(12, 6), DegPoint(12, 3)}));
    failed.HandleEvent();
    EXPECT_TRUE(u.Flags() & Unit::kFlagPathPending);  // still planning
    // The mission must not hear of a failure while the reversed search can still find a route.
    EXPECT_EQ(Queued(Code(EventType::MissionManeuver)), nullptr);
    auto* retry = static_cast<ReturnPathEvent*>(Queued(Code(EventType::ReturnPath)));
    ASSERT_NE(retry, nullptr);  // the clear reversed leg was answered at once
    EXPECT_EQ(retry->Request()->mode, Nav_Path::kFoundSecond);
    EXPECT_EQ(Points(retry->Request()->waypoints), (std::vector<LatLonPoint>{DegPoint(12, 6), DegPoint(12, 1)}));
    RunUntilIdle();
    // The answer lists 6 E, then 1 E. Reversed and without the unit's own position, it leaves one
    // point.
    EXPECT_EQ(PathOf(u), std::vector<LatLonPoint>{DegPoint(12, 6)});
    EXPECT_FALSE(u.Flags() & Unit::kFlagPathPending);
}

TEST_F(PathEvents, SecondRequestCancelsTheFirst)
{
    AddUnit(1, 10.5, 1.0);
    // The leg along 10.5 N runs through the island, so it cannot be answered at once and the
    // request stays in the queue.
    RequestNavigationEvent first(DegPoint(10.5, 1.0), DegPoint(10.5, 6.0), 1, 2, 1);
    first.HandleEvent();
    ASSERT_EQ(Nav().Queue().Count(), 1u);
    const Nav_Path* queued = Nav().Queue().First();
    RequestNavigationEvent second(DegPoint(10.5, 1.0), DegPoint(10.4, 6.0), 1, 2, 1);
    second.HandleEvent();
    ASSERT_EQ(Nav().Queue().Count(), 1u);
    // Both requests have the same start; the goal at 10.4 N tells that the second one is left.
    EXPECT_EQ(Points(Nav().Queue().First()->waypoints)[1], DegPoint(10.4, 6.0));
    (void)queued;
    // A clear leg is answered in the same pass.
    AddUnit(2, 12, 1);
    RequestNavigationEvent clear(DegPoint(12, 1), DegPoint(12, 6), 2, 2, 1);
    clear.HandleEvent();
    // Nav().Step() has not been called here: the handler itself found the leg clear and queued the
    // answer.
    auto* back = static_cast<ReturnPathEvent*>(Queued(Code(EventType::ReturnPath)));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Request()->mode, Nav_Path::kFoundFirst);
}

TEST_F(PathEvents, GroupMembersAvoidTheGroupsZones)
{
    NavUnit& group = AddUnit(5, 12, 1, 2, 1, ' ');
    group.groupType = 'G';
    // Group and member get different masks, so the queued request shows whose was used. The island
    // in the way keeps the request in the queue, where the mask can be read.
    group.navigationFlags = 0x4;
    NavUnit& member = AddUnit(1, 10.5, 1.0);
    member.navigationFlags = 0x1;
    member.groupId = 5;
    RequestNavigationEvent e(DegPoint(10.5, 1.0), DegPoint(10.5, 6.0), 1, 2, 1);
    e.HandleEvent();
    ASSERT_EQ(Nav().Queue().Count(), 1u);
    EXPECT_EQ(Nav().Queue().First()->threatMask.Get(), 0x4u);
}

TEST_F(PathEvents, ProcessUnitPathWalksTheProposedRoute)
{
    NavUnit& u = AddUnit(1, 12, 1);
    World().SetTimeCompression(0);
    // A proposal of one point (the unit's position) requests nothing.
    auto* alone = new PathPoint;
    // The point equals the unit's position, so there is no leg to plan and the handler ends
    // without leaving an event.
    alone->SetLocation(DegPoint(12, 1));
    ProcessUnitPathEvent one(1, alone);
    EXPECT_FALSE(one.HandleEvent());
    EXPECT_EQ(World().Events().Count(), 0u);
    // Two legs, each point with an order: the orders end where each planned leg ends.
    SetUnitPath(nullptr, 1);
    auto* a = new PathPoint;
    a->SetLocation(DegPoint(10.5, 2.0));
    a->AddEvent(new SetSpeedEvent(1, 11));
    auto* b = new PathPoint;
    b->SetLocation(DegPoint(10.5, 5.0));  // behind the island from a
    b->AddEvent(new SetSpeedEvent(1, 22));
    // Hangs b behind a, so a is the head of the chain that SetUnitPath is given.
    LinkedList<PathPoint>::AppendChain(b, a);
    u.SetLocation(DegPoint(12, 1));
    // The leg from a to b crosses the island. Without this bit SetUnitPath would refuse the path
    // of a player's unit, so the bit is set for that one call and cleared afterwards.
    SetXOAssistance(1);  // the executive officer plans the player's illegal paths
    SetUnitPath(a, 1);
    SetXOAssistance(0);
    ASSERT_NE(Queued(Code(EventType::ProcessUnitPath)), nullptr);
    RunUntilIdle();
    EXPECT_FALSE(u.Flags() & Unit::kFlagPathPending);
    const auto route = PathOf(u);
    // How many points the detour round the island takes is left open; the two proposed points must
    // be its ends.
    ASSERT_GE(route.size(), 2u);
    EXPECT_EQ(route.front(), DegPoint(10.5, 2.0));
    EXPECT_EQ(route.back(), DegPoint(10.5, 5.0));
    std::vector<std::uint16_t> speeds;
    for (const PathPoint* p = u.path.First(); p; p = p->Next())
        for (const GameEvent* e = p->events.First(); e; e = e->Next())
            if (e->GetType() == Code(EventType::SetSpeed)) speeds.push_back(static_cast<const SetSpeedEvent*>(e)->Speed());
    // Each order moved with its own leg: 11 at the end of the first, 22 at the end of the second.
    EXPECT_EQ(speeds, (std::vector<std::uint16_t>{11, 22}));
    EXPECT_EQ(u.path.First()->events.Count(), 1u);  // the first leg's manoeuvre step left for the second's
    EXPECT_EQ(u.path.Last()->events.Count(), 2u);   // the order and the mission's next step
}

TEST_F(PathEvents, ProcessUnitPathWaitsWhilePlanning)
{
    NavUnit& u = AddUnit(1, 12, 1);
    auto* a = new PathPoint;
    a->SetLocation(DegPoint(12, 1));
    ProcessUnitPathEvent e(1, a);
    MarkUnitPlanning(u, true);
    World().SetGameTime(100);
    World().SetTimeCompression(0);
    // True keeps the event for another try, since the unit is still waiting for an earlier route.
    EXPECT_TRUE(e.HandleEvent());
    EXPECT_EQ(e.GetTime(), 0u);
    World().SetTimeCompression(15);
    EXPECT_TRUE(e.HandleEvent());
    // The new time is the game time plus the compression, 100 + 15; at compression 0 above it was
    // 0.
    EXPECT_EQ(e.GetTime(), 115u);
    // An empty proposal from a file just ends the event.
    MarkUnitPlanning(u, false);
    auto* here = new PathPoint;
    here->SetLocation(DegPoint(12, 2));
    u.SetPath(here);
    ProcessUnitPathEvent empty;
    ByteWriter w;
    // There is no type byte here, because Read is called on the event itself and not after
    // CreateEvent.
    w.u8(0);
    w.u16(1);
    w.u16(0);
    w.u32(0);
    ByteReader r(w.Data());
    empty.Read(r, FormatVersion());
    ASSERT_TRUE(r.ok());
    errors.clear();
    EXPECT_FALSE(empty.HandleEvent());
    EXPECT_EQ(errors, std::vector<std::string>{"ProcessUnitPathEvent::HandleEvent -> currentPoint is NULL."});
}

TEST_F(PathEvents, OrdersAndDescriptions)
{
    // "Set Speed" has nine characters and a terminator, which just fills the ten bytes. The x
    // filling would show a terminator that was not written.
    char text[10];
    std::memset(text, 'x', sizeof text);
    SetSpeedEvent s(1, 25);
    EXPECT_TRUE(s.Describe(text, 10));
    EXPECT_STREQ(text, "Set Speed");
    SetAltEvent a(1, 1234.7);
    char full[64];
    EXPECT_TRUE(a.Describe(full, sizeof full));
    // The fraction is cut off, not rounded: 1234.7 gives 1234.
    EXPECT_STREQ(full, "Set Altitude to 1234 meters.");
    s.SetTime(77);
    std::unique_ptr<GameEvent> copy(s.Clone());
    EXPECT_EQ(copy->GetTime(), 77u);
    // A missing unit: the altitude order says so.
    messages.clear();
    SetAltEvent missing(42, 100);
    missing.HandleEvent();
    EXPECT_EQ(messages, std::vector<std::string>{" Target Unit # 42 does not exist in SetAltEvent::HandleEvent()"});
    // One OSMEvent per unit; the group's station of the member manoeuvres.
    struct Station : StationRecord {
        // Counts the calls, so the test can tell that the order reached the station exactly once.
        int manoeuvres = 0;
        void Manoeuvre() override { ++manoeuvres; }
    } station;
    NavUnit& group = AddUnit(5, 12, 1, 2, 1, ' ');
    group.groupType = 'G';
    group.station = &station;
    NavUnit& member = AddUnit(1, 12, 1);
    member.groupId = 5;
    ScheduleEvent(new OSMEvent(1, 10));
    ScheduleEvent(new OSMEvent(1, 20));
    ScheduleEvent(new OSMEvent(2, 20));
    // Three orders were scheduled, but unit 1 keeps one of its two; unit 2 has its own.
    EXPECT_EQ(World().Events().Count(), 2u);
    OSMEvent now(1, 0);
    now.HandleEvent();
    EXPECT_EQ(station.manoeuvres, 1);
    // The handler goes from the member to its group 5 and asks the group for the station under the
    // member's id.
    EXPECT_EQ(group.stationQueries, std::vector<std::uint16_t>{1});
    OSMEvent alone(2, 0);
    alone.HandleEvent();  // no unit 2: nothing
    EXPECT_EQ(station.manoeuvres, 1);
}

TEST_F(PathEvents, ManoeuvreStepsReachTheMissionOnce)
{
    AddUnit(1, 12, 1);
    Side* side = World().Sides().Find(1);
    MissionRec* m = AddMission(side, 4, {1});
    ScheduleEvent(new MissionManeuverEvent(1));
    ScheduleEvent(new MissionManeuverEvent(1));
    RunUntilIdle();
    // Two equal steps were scheduled, yet the mission was stepped once for the unit.
    EXPECT_EQ(m->steppedUnits, std::vector<std::uint16_t>{1});
    // No route at task state 13: the state stays, the follow-up still comes one execution unit on.
    m->FindUnitRec(1)->task = MissionUnitRec::kTaskNone;
    World().SetGameTime(500);
    MissionManeuverEvent noRoute(1);
    noRoute.SetNoRoute(1);
    noRoute.HandleEvent();
    EXPECT_EQ(m->FindUnitRec(1)->task, MissionUnitRec::kTaskNone);
    auto* next = Queued(Code(EventType::MissionManeuver));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetTime(), 500u + TimeCompression().executionUnit_s);
    // With a task state other than kTaskNone, the same no-route event does move the unit to
    // kTaskAwaiting.
    m->FindUnitRec(1)->task = 5;
    noRoute.HandleEvent();
    EXPECT_EQ(m->FindUnitRec(1)->task, MissionUnitRec::kTaskAwaiting);
    // Clones: the manoeuvre step starts at 0, the action keeps its time.
    noRoute.SetTime(999);
    EXPECT_EQ(std::unique_ptr<GameEvent>(noRoute.Clone())->GetTime(), 0u);
    MissionActionEvent act(1, 4, 2, 60);
    // The last argument is a delay: created at game time 500 with 60, the action is due at 560,
    // and the clone keeps that.
    EXPECT_EQ(std::unique_ptr<GameEvent>(act.Clone())->GetTime(), 560u);
}

TEST_F(PathEvents, MissionActions)
{
    AddUnit(1, 12, 1);
    AddUnit(2, 12, 1);
    Side* side = World().Sides().Find(1);
    MissionRec* m = AddMission(side, 4, {1, 2});
    // Takes unit 2 out of the mission's next step, so the step queued at the end can be told to be
    // unit 1's.
    m->FindUnitRec(2)->task = MissionUnitRec::kTaskNone;
    m->startWindow_s = 600;
    MissionActionEvent(1, 4, 2, 0).HandleEvent();  // code 2: nothing
    MissionActionEvent(1, 9, 1, 0).HandleEvent();  // no such mission
    EXPECT_EQ(World().Events().Count(), 0u);
    EXPECT_FALSE(m->IsWaiting());
    // Action 3 puts the mission into waiting and queues action 1 to wake it, due before the 600
    // seconds of the start window are over.
    MissionActionEvent(1, 4, 3, 0).HandleEvent();
    EXPECT_TRUE(m->IsWaiting());
    auto* wake = static_cast<MissionActionEvent*>(Queued(Code(EventType::MissionAction)));
    ASSERT_NE(wake, nullptr);
    EXPECT_EQ(wake->Action(), 1);
    EXPECT_LT(wake->GetTime(), 600u);
    // Action 1, called here without waiting for the queued one, ends the wait and queues the
    // manoeuvre step.
    MissionActionEvent(1, 4, 1, 0).HandleEvent();
    EXPECT_FALSE(m->IsWaiting());
    ASSERT_NE(Queued(Code(EventType::MissionManeuver)), nullptr);
    EXPECT_EQ(Queued(Code(EventType::MissionManeuver))->GetUnitId(), 1);  // not the unit at task state 13
}

TEST_F(PathEvents, ClearUnitPathStateCancelsEverything)
{
    NavUnit& u = AddUnit(1, 10.5, 1.0);
    RequestNavigationEvent(DegPoint(10.5, 1.0), DegPoint(10.5, 6.0), 1, 2, 1).HandleEvent();
    // Together with the three events below, the event queue holds four, besides the request in the
    // navigator's queue. Clearing must take the two route events and leave the other two.
    ScheduleEvent(new RequestNavigationEvent(DegPoint(10.5, 1.0), DegPoint(10.5, 6.0), 1, 2, 1));
    ScheduleEvent(new ReturnPathEvent(1, Request(5, {DegPoint(1, 1), DegPoint(2, 2)})));
    ScheduleEvent(new SetSpeedEvent(1, 4));
    ScheduleEvent(new TankerEvent(10, 1, 3));
    ASSERT_TRUE(u.Flags() & Unit::kFlagPathPending);
    ClearUnitPathState(1);
    EXPECT_EQ(Nav().Queue().Count(), 0u);
    EXPECT_EQ(World().Events().Count(), 2u);  // the speed order and the refuelling stay
    EXPECT_FALSE(u.Flags() & Unit::kFlagPathPending);
    EXPECT_FALSE(u.displayFlags & kStatusPathPending);
    // A route request drops the unit's refuelling.
    RequestNavigationEvent(DegPoint(12, 1), DegPoint(12, 2), 1, 2, 1).HandleEvent();
    EXPECT_EQ(Queued(Code(EventType::Tanker)), nullptr);
}

TEST_F(PathEvents, SavedMidPlanningReloadsAndEndsWithTheSameRoute)
{
    NavUnit& u = AddUnit(1, 10.5, 1.0);
    AddUnit(2, 12, 1);
    RequestNavigationEvent(DegPoint(10.5, 1.0), DegPoint(10.5, 6.0), 1, 2, 1).HandleEvent();
    // A few steps put the search under way, so the save is taken while the request is still in the
    // queue.
    for (int i = 0; i < 3; ++i) Nav().Step();
    ByteWriter saved;
    ASSERT_TRUE(Nav().Write(saved));
    // The same game planned to the end.
    RunUntilIdle();
    const auto expected = PathOf(u);
    ASSERT_FALSE(expected.empty());
    // Reloaded: the marks come back from the queue (unit 2 has none), and planning ends the same way.
    u.ClearPath();
    // Unit 1 loses its mark and unit 2 gets one that no request backs. Read has to put both right
    // from the queue it loads.
    MarkUnitPlanning(u, false);
    MarkUnitPlanning(*static_cast<NavUnit*>(World().Units().Find(2)), true);
    Nav().Queue().RemoveAll();
    ByteReader r(saved.Data());
    ASSERT_TRUE(Nav().Read(r, ScenarioHeader::GameFormatVersion()));
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_TRUE(u.Flags() & Unit::kFlagPathPending);
    EXPECT_TRUE(u.displayFlags & kStatusPathPending);
    EXPECT_FALSE(World().Units().Find(2)->Flags() & Unit::kFlagPathPending);
    ByteWriter again;
    ASSERT_TRUE(Nav().Write(again));
    // Writing the loaded queue again gives the same bytes, so no saved field is lost or changed by
    // Read.
    EXPECT_EQ(HexBytes(again.Data()), HexBytes(saved.Data()));
    RunUntilIdle();
    EXPECT_EQ(PathOf(u), expected);
}

TEST_F(PathEvents, NavigatorBlocksThatCannotBeRead)
{
    // Writes one request whatever count says, which lets a case claim more requests than there are
    // bytes.
    auto block = [](std::uint16_t count, std::uint16_t waypoints, std::uint8_t mode) {
        ByteWriter w;
        w.u16(count);
        w.u8(mode);
        w.u16(1);
        w.u16(1);
        w.u16(2);
        w.u32(1);
        w.u16(waypoints);
        for (int i = 0; i < waypoints; ++i) {
            w.i32(i);
            w.i32(i);
        }
        return w.Data();
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    // One request with three waypoints takes 15 + 3 * 8 = 39 bytes, so the cut at 20 falls inside
    // the first waypoint.
    const Case cases[] = {
        {"three waypoints", block(1, 3, 2), true},
        {"two waypoints", block(1, 2, 2), false},
        {"more requests than bytes", block(900, 3, 2), false},
        {"cut short", block(1, 3, 2).substr(0, 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Navigator n;
        ByteReader r(c.bytes);
        EXPECT_EQ(n.Read(r, ScenarioHeader::GameFormatVersion()), c.ok);
        // A failed Read leaves no half-read request behind.
        EXPECT_EQ(n.Queue().Count(), c.ok ? 1u : 0u);
        if (!c.ok) {
            EXPECT_FALSE(r.Error().empty());
        }
    }
    // A request saved after its search had found the route plans again from the start.
    Navigator n;
    // Mode 6 is a reversed search that has found its route; after loading, the request is back in
    // the second search, not marked as found.
    const std::string found = block(1, 3, 6);
    ByteReader r(found);
    ASSERT_TRUE(n.Read(r, ScenarioHeader::GameFormatVersion()));
    EXPECT_EQ(n.Queue().First()->mode, Nav_Path::kSecondSearch);
    // The older layout: reversed flag set resumes the second search.
    ByteWriter old;
    // This layout has no mode byte: the side takes one byte instead of two, and the flag byte 1
    // before the points tells that the search is reversed.
    old.u16(1);
    old.u16(1);
    old.u8(1);
    old.u16(2);
    old.u32(1);
    old.u16(0);
    old.u8(1);
    for (int i = 0; i < 3; ++i) {
        old.i32(i);
        old.i32(i);
    }
    Navigator o;
    ByteReader ro(old.Data());
    ASSERT_TRUE(o.Read(ro, FormatVersion(3, 7, 2, 0)));
    EXPECT_EQ(o.Queue().First()->mode, Nav_Path::kSecondSearch);
    EXPECT_EQ(o.Queue().First()->waypoints.Count(), 3u);
}

TEST_F(PathEvents, SetUnitPathBranches)
{
    std::vector<std::string> posted;
    // This listener replaces the fixture's and writes to a local vector, so it is removed before
    // the test ends.
    SetGameMessageListener([&](const std::string& t) { posted.push_back(t); });
    NavUnit& u = AddUnit(1, 12, 1);  // the player's ship (side 1, the shown network)
    NavUnit& red = AddUnit(2, 12, 2, 2, 2);
    World().SetGameTime(1000);
    auto legal = [] {
        auto* p = new PathPoint;
        p->SetLocation(DegPoint(12, 2));
        p->AddEvent(new MissionManeuverEvent(1));  // a held manoeuvre step stays with its point
        return p;
    };
    // From (10.5, 2.0), where the units are placed below, this goal lies straight across the
    // island.
    auto acrossIsland = [] {
        auto* p = new PathPoint;
        p->SetLocation(DegPoint(10.5, 5.0));
        return p;
    };
    auto count = [&](std::uint8_t type) {
        int n = 0;
        for (GameEvent* e = World().Events().First(); e; e = e->Next()) n += e->GetType() == type;
        return n;
    };
    const std::uint8_t kProcess = Code(EventType::ProcessUnitPath), kManeuver = Code(EventType::MissionManeuver);

    // Legal: set at once, the mission asked now.
    SetUnitPath(legal(), 1);
    ASSERT_NE(u.path.First(), nullptr);
    EXPECT_EQ(u.path.First()->events.Count(), 1u);
    ASSERT_EQ(count(kManeuver), 1);
    EXPECT_EQ(Queued(kManeuver)->GetTime(), 0u);
    World().Events().Clear();

    // Illegal for the player's free unit, XO bit off: the old path stays and the refusal is posted.
    u.location = DegPoint(10.5, 2.0);
    SetUnitPath(acrossIsland(), 1);
    ASSERT_NE(u.path.First(), nullptr);
    EXPECT_EQ(u.path.First()->location, DegPoint(12, 2));
    // A refusal leaves the mission unasked and nothing planned; the message is its sole trace.
    EXPECT_EQ(World().Events().Count(), 0u);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], "Navigator: Requested Path was illegal (e.g., ship in land)");

    // XO bit on: planned from the unit's position.
    SetXOAssistance(1);
    SetUnitPath(acrossIsland(), 1);
    SetXOAssistance(0);
    // The old path goes as soon as planning is ordered. The mission is not asked yet, since the
    // route is still to come.
    EXPECT_EQ(u.path.First(), nullptr);
    ASSERT_EQ(count(kProcess), 1);
    EXPECT_EQ(count(kManeuver), 0);
    World().Events().Clear();

    // A computer side's unit is always planned.
    red.location = DegPoint(10.5, 2.0);
    // The XO bit is off again here, so the planning does not depend on it for side 2.
    SetUnitPath(acrossIsland(), 2);
    EXPECT_EQ(count(kProcess), 1);
    World().Events().Clear();

    // No path: cleared, the mission asked one execution unit later.
    SetUnitPath(nullptr, 1);
    EXPECT_EQ(u.path.First(), nullptr);
    ASSERT_EQ(count(kManeuver), 1);
    EXPECT_EQ(Queued(kManeuver)->GetTime(), 1000u + TimeCompression().executionUnit_s);
    World().Events().Clear();

    // Unknown unit: nothing.
    SetUnitPath(legal(), 77);
    EXPECT_EQ(World().Events().Count(), 0u);
    SetGameMessageListener(nullptr);
}

TEST_F(PathEvents, SpeedAndAltitudeOrdersReplaceQueuedOnes)
{
    AddUnit(1, 12, 1);
    SetUnitSpeed(1, 10);
    // The second order for a unit takes the place of the first in the queue, so the unit does not
    // carry out an outdated speed; altitude works the same way.
    SetUnitSpeed(1, 20);
    SetUnitAltitude(1, -50);
    SetUnitAltitude(1, -100);
    int speeds = 0, alts = 0;
    // Counts as well as values are checked: one event of each type must be left, and it must be
    // the later one, 20 and -100.
    for (GameEvent* e = World().Events().First(); e; e = e->Next()) {
        if (e->GetType() == Code(EventType::SetSpeed)) {
            ++speeds;
            EXPECT_EQ(static_cast<SetSpeedEvent*>(e)->Speed(), 20);
        }
        if (e->GetType() == Code(EventType::SetAlt)) {
            ++alts;
            EXPECT_EQ(static_cast<SetAltEvent*>(e)->Altitude(), -100.0);
        }
    }
    EXPECT_EQ(speeds, 1);
    EXPECT_EQ(alts, 1);
}
