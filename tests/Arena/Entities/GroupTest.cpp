/*
 * Builds small worlds of two sides, two networks and a few stub units, then drives groups and air
 * groups through their calls and checks the members, stations, queued events and record bytes that
 * result. The fixtures stack: GroupTest fills the world with sides and networks, and GroupAxisTest
 * and AirGroupTest add helpers for contacts and aircraft. Units go into the world before a group
 * takes them by id, because a join looks the unit up there. Much of the outcome shows only in the
 * event queue, so tests search it for what a call has scheduled, or run an event by hand.
 * Serialised forms are checked by writing, reading and writing again, and by damaging chosen
 * bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>

#include "support/MissionTestData.h"
#include "Arena/Arena.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/AssetRec.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Ship.h"
#include "MISSION/AirFacility.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/GroupAxisEvalEvent.h"
#include "Event/CreateEvent.h"
#include "Event/EventTypes.h"
#include "Event/NewUnitEvent.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "Arena/Entities/UnitStatusInfo.h"
#include "Arena/XOAssistance.h"
#include "navigation/PathPoint.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/ReadyAircraftEvent.h"
#include "MISSION/MissionUnitRec.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/PlaneManRec.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "sensors/SensorStateEvent.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

using testunit::TestUnit;
constexpr std::int32_t kDeg = kUnitsPerDegree;

// PlanningTest, GroupHooksTest and AirStationTest further down are aliases of this class, so a
// change to its defaults (side 1, network 5, units at latitude and longitude 0) reaches their
// tests too.
class GroupTest : public WorldFixture {
protected:
    void SetUp() override
    {
        // Annex tables and test unit classes are in place before the session is made. TearDown
        // undoes them in the opposite order and leaves the base class to last.
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        testunit::RegisterTestUnits();
        Prepare(false);
    }
    /// A session (recording replays when asked) with two sides, the first the player's, and two networks
    /// (5 the one shown).
    void Prepare(bool recording)
    {
        // A test may call this again, as ChangeRecordsPlayForwardAndBack does to swap the plain
        // session from SetUp for a recording one. It has to come before the test adds its units,
        // because sides and networks are set up afresh here.
        MakeSession(recording).fileVersion = testunit::CurrentFileVersion();
        World().Sides().AddSide(1);
        World().Sides().AddSide(2);
        World().Sides().SetCurrentSide(1);
        World().Networks().Insert(std::make_unique<Network>(5));
        World().Networks().Insert(std::make_unique<Network>(6));
        World().SetCurrentNetworkId(5);  // the player commands side 1's units of network 5
    }
    void TearDown() override
    {
        // GroupAxisTest::Ready switches assistance on through a free function, so it is put back
        // to 0 here, or the setting could carry over into the next test.
        SetXOAssistance(0);
        testunit::UnregisterTestUnits();
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }

    // The defaults give a unit that the player commands and that a group of side 1 can take. Its
    // name is the letter followed by the id, so 'P' and 1 make "P1", which the air group's status
    // test expects to read back. The id goes into the network's member list as well as into
    // networkId; if no such network exists, only the field is set.
    TestUnit& AddUnit(char letter, std::uint16_t id, std::uint16_t side = 1, std::uint16_t network = 5)
    {
        auto u = std::make_unique<TestUnit>(letter, id);
        u->sideId = side;
        u->networkId = network;
        u->name = std::string(1, letter) + std::to_string(id);
        u->location = LatLonPoint{0, 0};
        if (Network* n = FindNetwork(network)) n->AddMember(id);
        return *static_cast<TestUnit*>(World().Units().Insert(std::move(u)));
    }
    /// A group of the letter inserted with that id (the factory's class), side 1.
    Group& AddGroup(std::uint16_t id)
    {
        // Unit id and group id get the same number, so GetUnitGroupId(10) answers 10 for the group
        // itself. No network is given, because the first member to join decides it.
        auto g = std::make_unique<Group>();
        g->SetId(id);
        g->SetGroupId(id);
        g->sideId = 1;
        return *static_cast<Group*>(World().Units().Insert(std::move(g)));
    }
    static PathPoint* PointAt(std::int32_t lat, std::int32_t lon)
    {
        // The caller owns the new point and hands it straight on to a path or an event; no test
        // deletes one.
        auto* p = new PathPoint();
        p->SetLocation(LatLonPoint{lat, lon});
        return p;
    }
};

TEST_F(GroupTest, NamesCountModuloOneHundredAndTheCounterTravelsInTheRecord)
{
    World().groupCounter = 98;
    // Constructing a group first counts the world's counter up by one, then names the group after
    // the last two digits: 98 becomes 99, the next is 100 and gives "00", and 109 becomes 110 and
    // gives "10".
    Group g99;
    Group g100;
    EXPECT_EQ(g99.name.substr(g99.name.size() - 2), "99");
    EXPECT_EQ(g100.name.substr(g100.name.size() - 2), "00");
    World().groupCounter = 109;
    Group g110;
    EXPECT_EQ(g110.name.substr(g110.name.size() - 2), "10");
    EXPECT_EQ(g110.Flags() & (Unit::kFlagSenses | Unit::kFlagDetectable | Unit::kFlagMutual), 0u);
    ASSERT_NE(g110.GroupPropulsion(), nullptr);
    EXPECT_EQ(g110.GroupPropulsion()->primaryKind, engine::kGroup);
    // With no members there is no ship to take a speed from, so the group answers stand-alone
    // figures: 5 at setting 0 and 1000 at setting 3. SettingSpeedsFollowTheSlowestSurfaceMember
    // shows what replaces them once ships have joined.
    EXPECT_EQ(g110.SettingSpeed(0), 5);
    EXPECT_EQ(g110.SettingSpeed(3), 1000);

    ByteWriter w;
    g110.Write(w);
    // The counter is moved away from the written value, so that finding 110 after the read proves
    // it came out of the record.
    World().groupCounter = 3;
    ByteReader r(w.Data());
    auto back = IDListTraits<Unit>::ReadNew(r);
    ASSERT_TRUE(back) << r.Error();
    EXPECT_EQ(World().groupCounter, 110);
}

// A refused join must leave the members and the formation's stations as they were. The reasons
// tried are the group's own id, an id without a unit, another side, another network once a guide
// has settled the group's own, and a unit that is a member already.
TEST_F(GroupTest, RefusedJoinsChangeNothing)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1);
    AddUnit('S', 2, 2);        // other side
    AddUnit('S', 3, 1, 6);     // other network
    g.AddMember(10, nullptr);  // own id
    g.AddMember(99, nullptr);  // no such unit
    g.AddMember(2, nullptr);
    EXPECT_EQ(g.members.Count(), 0u);
    // The first unit accepted becomes the guide, and the group takes over its network, here 5.
    g.AddMember(1, nullptr);
    ASSERT_EQ(g.members.Count(), 1u);
    EXPECT_EQ(g.guide, 1);
    EXPECT_EQ(g.networkId, 5);
    EXPECT_TRUE(FindNetwork(5)->Members().Count() >= 2);
    g.AddMember(3, nullptr);  // the guide's network decides now
    g.AddMember(1, nullptr);  // already a member
    EXPECT_EQ(g.members.Count(), 1u);
    EXPECT_EQ(g.formation.stations.Count(), 1u);
    EXPECT_EQ(FindUnit(1)->groupId, 10);
    EXPECT_EQ(GetUnitGroupId(1), 10);
    EXPECT_EQ(GetUnitGroupId(10), 10);
    EXPECT_EQ(GetUnitGroupId(3), 0);
    EXPECT_EQ(IsGroupUnit(10), 'G');
    // UnitHasGroup answers with the kind of the member's station rather than yes or no; a ship
    // that has just joined holds a kDefault one.
    EXPECT_EQ(UnitHasGroup(1), StationRecord::kDefault);
}

TEST_F(GroupTest, TheLastMemberLeavingDeletesTheGroup)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1);
    g.AddMember(1, nullptr);
    // Deletion is deferred: the group is marked removed and a DeleteUnit event is queued for id
    // 10, so g can still be read by the checks below.
    DetachUnitFromGroup(1, 10);
    EXPECT_EQ(g.guide, 0);
    EXPECT_TRUE(g.IsRemoved());
    EXPECT_TRUE(FindNextUnitEvent(Code(EventType::DeleteUnit), nullptr, 10));
    EXPECT_EQ(FindUnit(1)->groupId, 0);
}

TEST_F(GroupTest, DetachingTheGuideHandsTheRoleAndTheNetworkToTheFirstMember)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1);
    AddUnit('S', 2);
    g.AddMember(1, nullptr);
    g.AddMember(2, nullptr);
    FindUnit(2)->networkId = 6;  // the second member has moved to another network since
    // Unit 2 is now the first member and becomes the guide, bringing its network with it: the
    // group's networkId goes from 5 to 6, and its id leaves network 5's member list for network
    // 6's. Both the field and the lists have to change together.
    g.RemoveMember(1);
    EXPECT_EQ(g.guide, 2);
    EXPECT_EQ(g.networkId, 6);
    EXPECT_TRUE(FindNetwork(6)->IsMember(10));
    EXPECT_FALSE(FindNetwork(5)->IsMember(10));
}

TEST_F(GroupTest, ADetachedShipTakesItsAircraftAlong)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1);
    AddUnit('S', 2);
    // Plane 3 is at home on ship 2 and plane 4 on ship 1. Detaching ship 2 must therefore take
    // plane 3 along and leave plane 4: four members become two, and a LandAircraft event is queued
    // for plane 3 alone.
    AddUnit('P', 3).homeUnitId = 2;
    AddUnit('P', 4).homeUnitId = 1;
    for (std::uint16_t id : {1, 2, 3, 4}) g.AddMember(id, nullptr);
    // An aircraft joining a surface group is given a kCap station, where a ship gets kDefault.
    EXPECT_EQ(g.FindMemberStation(3)->kind, StationRecord::kCap);
    DetachUnitFromGroup(2, 10);
    EXPECT_FALSE(g.IsMember(2));
    EXPECT_FALSE(g.IsMember(3));
    EXPECT_TRUE(g.IsMember(4));
    EXPECT_EQ(FindUnit(3)->groupId, 0);
    EXPECT_EQ(g.members.Count(), 2u);
    EXPECT_TRUE(FindNextUnitEvent(Code(EventType::LandAircraft), nullptr, 3));
    EXPECT_FALSE(FindNextUnitEvent(Code(EventType::LandAircraft), nullptr, 4));
}

TEST_F(GroupTest, JoiningFormsGroupsAndDissolvesJoinedGroups)
{
    AddUnit('S', 1);
    AddUnit('S', 2);
    // Neither unit has a group yet, so joining them creates one. Its id is not known beforehand
    // and is read back from unit 1.
    JoinUnits(1, 2, nullptr);
    const std::uint16_t first = FindUnit(1)->groupId;
    ASSERT_NE(first, 0);
    Group* g = FindGroup(first);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->TypeLetter(), 'G');
    EXPECT_EQ(g->members.Count(), 2u);
    EXPECT_TRUE(FindNextUnitEvent(Code(EventType::GroupAxisEval), nullptr, first));

    AddUnit('S', 21);
    AddUnit('S', 22);
    JoinUnits(21, 22, nullptr);
    const std::uint16_t second = FindUnit(21)->groupId;
    ASSERT_NE(second, 0);
    ASSERT_NE(second, first);
    // Here one partner is itself a group. Its members move into the group of unit 1, two and two
    // making four, and the emptied group is marked removed instead of living on without members.
    JoinUnits(1, second, nullptr);
    EXPECT_EQ(g->members.Count(), 4u);
    EXPECT_EQ(FindUnit(22)->groupId, first);
    EXPECT_TRUE(FindGroup(second)->IsRemoved());

    // Another side's units are not the player's to join.
    AddUnit('S', 27, 2);
    AddUnit('S', 28, 2);
    JoinUnits(27, 28, nullptr);
    EXPECT_EQ(FindUnit(27)->groupId, 0);
}

TEST_F(GroupTest, ALoneShipBecomesAGroupOfOne)
{
    AddUnit('S', 1);
    // GroupUnitList makes a group even from a list of one ship, while JoinUnits is given two
    // partners.
    GroupUnitList({1});
    ASSERT_NE(FindUnit(1)->groupId, 0);
    EXPECT_EQ(FindGroup(FindUnit(1)->groupId)->members.Count(), 1u);
}

TEST_F(GroupTest, AnInnerRangeBeyondTheOuterIsStoredSwapped)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1);
    g.AddMember(1, nullptr);
    // The sector calls below take no unit id; they work on the current unit of the player's side,
    // so unit 1 has to be made current first.
    World().Sides().Find(1)->operations.RestoreCurrentUnit(1);
    // Each pair is a range and a bearing, the inner one first. The inner range of 8 * 4096 exceeds
    // the outer 2 * 4096, so the two ranges trade places, but the bearings do not: 10 degrees
    // stays with the first pair as bearingB and 50 with the second as bearingA.
    SetCurrentMemberStationSector({8 * 4096, 10 * kDeg}, {2 * 4096, 50 * kDeg});
    const StationRecord* s = g.FindMemberStation(1);
    EXPECT_EQ(s->innerRange, 2 * 4096);
    EXPECT_EQ(s->outerRange, 8 * 4096);
    EXPECT_EQ(s->bearingB, 10 * kDeg);
    EXPECT_EQ(s->bearingA, 50 * kDeg);
    EXPECT_EQ(s->state, StationRecord::kOutOfStation);  // the ship sits at the centre, inside its new band's hole
    RangeBearingPair inner, outer;
    ASSERT_TRUE(GetCurrentMemberStationSector(inner, outer));
    EXPECT_EQ(inner.range, 2 * 4096);
    EXPECT_EQ(outer.bearing, 50 * kDeg);
}

TEST_F(GroupTest, WithoutAPathTheGroupStopsAndKeepsTheOrderedSpeed)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1).maxSpeed = 30;
    g.AddMember(1, nullptr);
    g.SetMemberStationKind(1, StationRecord::kFixed);  // on station wherever it is
    // The rule behind this and the next test is that speed plus speedReduction equals the ordered
    // speed. With no path the group stands still, so the order of 12 is kept as 0 + 12, and adding
    // a path and updating the formation turns it into 12 + 0 without a new order.
    g.SetSpeed(12, 0, true);
    EXPECT_EQ(g.speed, 0);
    EXPECT_EQ(g.speed + g.speedReduction, 12);

    g.path.Append(PointAt(0, 4096 * 60 * 10));
    g.UpdateFormation(true);
    EXPECT_EQ(g.speed, 12);
    EXPECT_EQ(g.speedReduction, 0);
}

TEST_F(GroupTest, MembersOffStationHoldTheGroupBack)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1).maxSpeed = 40;
    g.AddMember(1, nullptr);
    g.path.Append(PointAt(0, 4096 * 60 * 10));
    FindUnit(1)->location = LatLonPoint{4096 * 60 * 2, 0};  // two degrees off its station
    struct Case {
        std::uint16_t ordered, expected;
    };
    for (const Case c : {Case{16, 8}, Case{30, 20}}) {
        // Sets the ordered total without going through SetSpeed. In the second round the group
        // still makes 8 from the first, so the reduction becomes 22 and the order 30.
        g.speedReduction = static_cast<std::int16_t>(c.ordered - g.speed);
        // The update splits the order anew between speed and reduction: 16 becomes 8 + 8, and 30
        // becomes 20 + 10. The member keeps its distance throughout, so the group is held back in
        // both cases.
        g.UpdateFormation(false);
        EXPECT_EQ(g.speed, c.expected) << c.ordered;
        EXPECT_EQ(g.speed + g.speedReduction, c.ordered);
    }
}

TEST_F(GroupTest, SettingSpeedsFollowTheSlowestSurfaceMember)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1).maxSpeed = 40;
    AddUnit('S', 2).maxSpeed = 24;
    AddUnit('P', 3).maxSpeed = 400;
    for (std::uint16_t id : {1, 2, 3}) g.AddMember(id, nullptr);
    // The slowest ship sets the limit, min(40, 24) = 24, and the aircraft's 400 plays no part.
    // Setting 0 gives a quarter of that, 6. When ship 2 leaves, the limit has to rise to 40 again.
    EXPECT_EQ(g.SettingSpeed(3), 24);
    EXPECT_EQ(g.SettingSpeed(0), 6);
    g.RemoveMember(2);
    EXPECT_EQ(g.SettingSpeed(3), 40);
}

TEST_F(GroupTest, AStoppedGroupOnAMissionDropsItsPath)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1);
    g.AddMember(1, nullptr);
    g.path.Append(PointAt(0, 4096 * 60 * 10));
    AddTestMission(World().Sides().Find(1)->operations, 3);
    // Being on a mission is the condition under test: the group with id 10 is assigned to mission
    // 3 and stopped, and one movement update is then enough to clear the path it still holds.
    World().Sides().Find(1)->operations.AssignUnit(10, 3);
    g.speed.SetRaw(0);
    g.UpdateMovement(5);
    EXPECT_EQ(g.path.Count(), 0u);
}

TEST_F(GroupTest, TheGroupMovesTowardItsPathPoint)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1).maxSpeed = 30;
    g.AddMember(1, nullptr);
    g.SetMemberStationKind(1, StationRecord::kFixed);  // on station wherever it is
    g.path.Append(PointAt(0, 4096 * 60 * 10));
    // The order has to come after the path is set, since a group without a path would hold the 20
    // in speedReduction and stay where it is.
    g.SetSpeed(20, 0, true);
    ASSERT_EQ(g.speed, 20);
    // The path point differs from the start only in longitude, so the group must head due east:
    // longitude grows and the course is 90 degrees.
    g.UpdateMovement(180);
    EXPECT_GT(g.location.longitude.Get(), 0);
    EXPECT_EQ(g.GetCourse(), static_cast<std::uint32_t>(90 * kDeg));
}

TEST_F(GroupTest, SectorsWrapAroundNorth)
{
    Axis a;
    // The default half width can be read off the four checks. Seen from 350, a bearing of 320 is
    // 30 degrees away and inside, while 21 is 31 degrees away and outside. Bearing 10 is only 20
    // away, but counts as inside only if the difference is taken across north.
    a.bearing = 350 * kDeg;
    EXPECT_TRUE(a.InSector(10 * kDeg));
    EXPECT_TRUE(a.InSector(320 * kDeg));
    EXPECT_FALSE(a.InSector(21 * kDeg));
    EXPECT_FALSE(a.InSector(310 * kDeg));
}

class GroupAxisTest : public GroupTest {
protected:
    Group& Ready()
    {
        Group& g = AddGroup(10);
        AddUnit('S', 1);
        g.AddMember(1, nullptr);
        // Adding the member may have changed replan, so it is cleared to give the axis tests a
        // known start.
        g.replan = 0;
        SetXOAssistance(0x10);
        return g;
    }
    static AxisContact At(std::uint16_t id, std::int32_t bearingDeg, std::int32_t threat)
    {
        AxisContact c;
        c.id = id;
        // Bearings run clockwise from north, so the cosine gives latitude and the sine longitude.
        // The contacts all lie one degree from the group at 0, 0, which leaves bearing and threat
        // as the differences between them. At 355 degrees the offsets are 244825 north and -21419
        // east.
        const double rad = bearingDeg * 3.14159265358979 / 180;
        c.position = LatLonPoint(static_cast<std::int32_t>(std::lround(std::cos(rad) * 4096 * 60)),
                                 static_cast<std::int32_t>(std::lround(std::sin(rad) * 4096 * 60)));
        c.category = 0x1;
        c.threat = threat;
        return c;
    }
    static double Degrees(std::int32_t b) { return static_cast<double>(b) / kDeg; }
};

TEST_F(GroupAxisTest, ContactsEitherSideOfNorthGatherOnOneAxis)
{
    Group& g = Ready();
    // Both movable axes start at 180, well away from the contacts, so that a bearing near 0 or 90
    // afterwards shows a real move.
    g.axes[1].bearing = 180 * kDeg;
    g.axes[2].bearing = 180 * kDeg;
    g.EvaluateThreatAxes({At(1, 355, 10), At(2, 5, 10), At(3, 90, 12)});
    // 355 and 5 together weigh 20 against 12: axis 2 goes north, axis 1 to the contact at 90.
    const double a2 = Degrees(g.axes[2].bearing);
    // An average on either side of north is right, 359 as well as 1, so the check has two halves;
    // a plain tolerance around 0 would reject 359.
    EXPECT_TRUE(a2 > 350 || a2 < 10) << a2;
    EXPECT_NEAR(Degrees(g.axes[1].bearing), 90, 1);
}

TEST_F(GroupAxisTest, FixedAxesStayAndExcludedCategoriesChangeNothing)
{
    Group& g = Ready();
    g.axes[1].bearing = 180 * kDeg;
    g.axes[2].bearing = 180 * kDeg;
    // Setting the bearing by hand also marks the axis as fixed, which keeps later evaluations from
    // moving it. The last argument is the group's id.
    SetGroupAxisBearing(2, 200 * kDeg, 10);
    EXPECT_EQ(g.axes[2].fixed, 1);
    AxisContact friendly = At(1, 90, 10);
    friendly.category = 0x2808;
    // The only contact has an excluded category, so there is nothing to turn towards and axis 1
    // keeps its 180 degrees.
    g.EvaluateThreatAxes({friendly});
    EXPECT_EQ(g.axes[1].bearing, 180 * kDeg);
    // The same bearing with a category that counts does move an axis. With axis 2 fixed at 200,
    // the contact falls to axis 1.
    g.EvaluateThreatAxes({At(1, 90, 10)});
    EXPECT_EQ(g.axes[2].bearing, 200 * kDeg);
    EXPECT_NEAR(Degrees(g.axes[1].bearing), 90, 1);
}

TEST_F(GroupAxisTest, TrackingReLaysTheFormationAtMostEveryFiveMinutes)
{
    Group& g = Ready();
    g.networkId = 5;
    g.axes[1].mode = Axis::kModeTracking;
    // Time is counted from relayoutTime, 0 here. At 100 less than 300 seconds have passed and
    // nothing is laid out; at 301 the layout runs once; a second update at the same moment must
    // not run it again.
    g.relayoutTime = 0;
    const std::uint32_t before = g.formation.layouts;
    World().SetGameTime(100);
    g.UpdateMovement(1);
    EXPECT_EQ(g.formation.layouts, before);
    World().SetGameTime(301);
    g.UpdateMovement(1);
    EXPECT_EQ(g.formation.layouts, before + 1);
    g.UpdateMovement(1);
    EXPECT_EQ(g.formation.layouts, before + 1);
}

TEST_F(GroupTest, RecordsWriteReadWriteEqual)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1);
    AddUnit('P', 2);
    g.AddMember(1, nullptr);
    g.AddMember(2, nullptr);
    g.axes[1].bearing = 45 * kDeg;
    g.axes[2].fixed = 1;
    // The aircraft station and the values set around it differ from the defaults, so a field
    // skipped by the writer or the reader would show.
    auto air = StationRecord::Create(StationRecord::kCap);
    air->SetId(7);
    g.airStations.Append(std::move(air));
    g.relayoutTime = 1234;

    ByteWriter first;
    g.Write(first);
    ByteReader r(first.Data());
    auto back = IDListTraits<Unit>::ReadNew(r);
    ASSERT_TRUE(back) << r.Error();
    // Nothing may be left over: a reader that stops early would make whatever follows in a larger
    // stream start at the wrong byte.
    EXPECT_EQ(r.Left(), 0u);
    auto* copy = dynamic_cast<Group*>(back.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->members.Count(), 2u);
    EXPECT_EQ(copy->axes[1].bearing, 45 * kDeg);
    EXPECT_EQ(copy->airStations.Count(), 1u);
    EXPECT_EQ(copy->guide, 1);
    EXPECT_EQ(copy->propulsion.Count(), 1u);
    ByteWriter second;
    copy->Write(second);
    // Comparing the bytes of both writes also covers the fields that have no check of their own
    // above.
    EXPECT_EQ(first.Data(), second.Data());
}

TEST_F(GroupTest, DamagedGroupRecordsFailTheRead)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1);
    g.AddMember(1, nullptr);
    ByteWriter w;
    g.Write(w);
    const std::string good = w.Data();
    // The axis loop starts right after the member list.
    ByteWriter unit;
    // Holds the bytes up to the end of the common unit part, so its size is the offset of the
    // two-byte member count. Adding those 2 bytes and the 9 of the single member's AssetRec leads
    // to the index byte of the first axis, which is 0 in a good record.
    unit.u8('G');
    g.WriteUnit(unit);
    const std::size_t axisAt = unit.Data().size() + 2 + 9;
    ASSERT_EQ(static_cast<unsigned char>(good[axisAt]), 0);

    std::string badIndex = good;
    // An index outside the group's axes must be refused with a message that names it, not used to
    // reach into the array.
    badIndex[axisAt] = 4;
    ByteReader r1(badIndex);
    EXPECT_FALSE(IDListTraits<Unit>::ReadNew(r1));
    EXPECT_NE(r1.Error().find("axis index 4"), std::string::npos) << r1.Error();

    // Axis records with no terminator: the stream ends inside the loop.
    const std::string cut = good.substr(0, axisAt + 2 + 16);
    ByteReader r2(cut);
    EXPECT_FALSE(IDListTraits<Unit>::ReadNew(r2));
    EXPECT_FALSE(r2.ok());

    std::string bigCount = good;
    // Both bytes of the member count become 0xFF, a claim of 65535 members that the remaining
    // bytes cannot hold, so the read has to fail.
    bigCount[unit.Data().size()] = static_cast<char>(0xFF);
    bigCount[unit.Data().size() + 1] = static_cast<char>(0xFF);
    ByteReader r3(bigCount);
    EXPECT_FALSE(IDListTraits<Unit>::ReadNew(r3));
}

TEST_F(GroupTest, ChangeRecordsPlayForwardAndBack)
{
    // Replaces the session from SetUp before the group and its units are made.
    Prepare(true);
    session->state = Session::kStateLoaded;
    Group& g = AddGroup(10);
    AddUnit('S', 1);
    AddUnit('S', 2);
    g.AddMember(1, nullptr);
    g.BindTracker(MemberChangeTracker::kReplayChannel);
    ByteWriter settle;
    // Takes up what binding the tracker and the earlier join may have left to record, so that w
    // below holds just the changes made after it.
    g.RecordChanges(settle);

    g.AddMember(2, nullptr);
    g.axes[2].bearing = 77 * kDeg;
    g.relayoutTime = 999;
    g.guide = 2;
    ByteWriter w;
    g.RecordChanges(w);

    ByteReader back(w.Data());
    // The record carries old and new values, and the flag picks the direction: false puts back
    // bearing 0, time 0, guide 1 and the single member. Playing forward needs a fresh reader over
    // the same bytes, as this one has been read through.
    g.PlaybackChanges(back, false);
    ASSERT_TRUE(back.ok()) << back.Error();
    EXPECT_EQ(g.axes[2].bearing, 0);
    EXPECT_EQ(g.relayoutTime, 0u);
    EXPECT_EQ(g.guide, 1);
    EXPECT_FALSE(g.IsMember(2));

    ByteReader forward(w.Data());
    g.PlaybackChanges(forward, true);
    ASSERT_TRUE(forward.ok()) << forward.Error();
    EXPECT_EQ(g.axes[2].bearing, 77 * kDeg);
    EXPECT_EQ(g.relayoutTime, 999u);
    EXPECT_EQ(g.guide, 2);
    EXPECT_TRUE(g.IsMember(2));
}

TEST(AssetRecTest, RecordKeepsTheStoredOrderAndChangesPlayBack)
{
    AssetRec a(42);
    a.airThreat = 3;
    a.surfaceThreat = 4;
    a.subThreat = 5;
    a.sonarDepth = -1;
    a.weaponCount = 0x0102;
    ByteWriter w;
    a.Write(w);
    // Numbers are stored low byte first: 42 is 2a 00, the three threats take one byte each, -1 is
    // ff ff and 0x0102 is 02 01. The length 9 must be given, because the second byte is zero and
    // would otherwise end the string.
    EXPECT_EQ(w.Data(), std::string("\x2a\x00\x03\x04\x05\xff\xff\x02\x01", 9));
    ByteReader r(w.Data());
    AssetRec b;
    ASSERT_TRUE(b.Read(r));
    EXPECT_EQ(b.GetId(), 42);
    EXPECT_EQ(b.weaponCount, 0x0102);
    EXPECT_EQ(b.sonarDepth, -1);

    // Binding comes after the read, so the loaded values are the starting point that undoing
    // returns to.
    b.BindTracker(MemberChangeTracker::kReplayChannel);
    b.weaponCount = 7;
    b.sonarDepth = 30;
    ByteWriter c;
    b.Record(c);
    ByteReader undo(c.Data());
    b.Playback(undo, false);
    EXPECT_EQ(b.weaponCount, 0x0102);
    EXPECT_EQ(b.sonarDepth, -1);
}

TEST_F(GroupTest, NewUnitEventRecordsReadBackAndUnknownKindsBuildNothing)
{
    NewUnitEvent e("Grp.", 'G', 1, 0, 0, PointAt(10, 20), 1, 2, 0, 0);
    e.SetTime(60);
    ByteWriter w;
    e.Write(w);
    ByteReader r(w.Data());
    // The event code is the first byte and is used up before Read, since the code is what tells
    // CreateEvent which class to build.
    ASSERT_EQ(r.u8(), Code(EventType::NewUnit));
    auto back = CreateEvent(Code(EventType::NewUnit));
    ASSERT_TRUE(back);
    back->Read(r, testunit::CurrentFileVersion());
    ASSERT_TRUE(r.ok()) << r.Error();
    ByteWriter again;
    back->Write(again);
    EXPECT_EQ(w.Data(), again.Data());

    std::string bad = w.Data();
    // Byte 5 holds the kind letter. An unknown letter is no read error, so the reader stays ok; it
    // is HandleEvent that builds nothing and leaves BuiltUnitId at 0.
    bad[5] = 'Q';
    ByteReader r2(bad);
    r2.u8();
    NewUnitEvent q;
    q.Read(r2, testunit::CurrentFileVersion());
    ASSERT_TRUE(r2.ok());
    const std::uint32_t before = World().Units().Count();
    q.HandleEvent();
    EXPECT_EQ(World().Units().Count(), before);
    EXPECT_EQ(q.BuiltUnitId(), 0);

    // A path list claiming more points than the bytes hold fails the reader.
    std::string many = w.Data();
    // Bytes 10 and 11 are the count of path points, made 65535 here while the data holds one.
    many[10] = static_cast<char>(0xFF);
    many[11] = static_cast<char>(0xFF);
    ByteReader r3(many);
    r3.u8();
    NewUnitEvent m;
    m.Read(r3, testunit::CurrentFileVersion());
    EXPECT_FALSE(r3.ok());
}

}  // namespace

namespace {

class AirGroupTest : public GroupTest {
protected:
    // The counterpart of AddGroup for air groups, again for side 1 and without a network; a test
    // that needs another side builds its group by hand.
    AirGroup& AddAirGroup(std::uint16_t id)
    {
        auto g = std::make_unique<AirGroup>();
        g->SetId(id);
        g->SetGroupId(id);
        g->sideId = 1;
        return *static_cast<AirGroup*>(World().Units().Insert(std::move(g)));
    }
    // Fills one altitude band per speed setting. The band speed grows by one with each setting, so
    // a copied figure tells which setting it came from: a bandSpeed of 400 gives 402 at setting 2.
    TestUnit& AddAircraft(std::uint16_t id, double altitude, std::uint16_t bandSpeed)
    {
        TestUnit& p = AddUnit('P', id);
        p.SetAltitude(altitude);
        auto plant = std::make_unique<Propulsion>(engine::kTurbofan);
        for (int s = 0; s < Propulsion::kSettings; ++s) {
            plant->Band(s, 0).maxAltitude = 20000.0;
            plant->Band(s, 0).bandSpeed = static_cast<std::uint16_t>(bandSpeed + s);
        }
        plant->SetId(1);
        p.propulsion.Insert(std::move(plant));
        return p;
    }
};

TEST_F(AirGroupTest, OnlyAircraftJoinAndTheFirstSetsTheFigures)
{
    AirGroup& g = AddAirGroup(10);
    EXPECT_EQ(g.GroupType(), 'A');
    EXPECT_EQ(g.GetNavigationDomain(), 1);
    AddUnit('S', 1);
    // A ship is turned away although its side and network fit.
    g.AddMember(1, nullptr);
    EXPECT_EQ(g.members.Count(), 0u);

    AddTestMission(World().Sides().Find(1)->operations, 7);
    // The mission is given to the aircraft before it joins, because the group takes its mission
    // from the first member.
    World().Sides().Find(1)->operations.AssignUnit(2, 7);
    AddAircraft(2, 3000.0, 400);
    AddAircraft(3, 9000.0, 500);
    g.AddMember(2, nullptr);
    // Altitude, mission and the engine's bands come from the first aircraft. The second one, at
    // 9000, is brought to the group's 3000 when it joins and does not change the group.
    EXPECT_EQ(g.altitude, 3000.0);
    EXPECT_EQ(UnitMissionId(g), 7);
    EXPECT_EQ(g.GroupPropulsion()->Band(2, 0).maxAltitude, 20000.0);
    EXPECT_EQ(g.GroupPropulsion()->Band(2, 0).bandSpeed, 402);
    const StationRecord* s = g.FindMemberStation(2);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, 9);
    EXPECT_EQ(s->outerRange, 4096);
    // The bearing runs to one unit short of the full circle, so the station reaches all the way
    // round the guide; a full circle would wrap to the same value as 0.
    EXPECT_EQ(s->bearingA, kFullCircle - 1);
    g.AddMember(3, nullptr);
    EXPECT_EQ(FindUnit(3)->altitude, 3000.0);
    EXPECT_EQ(g.guide, 2);
}

TEST_F(AirGroupTest, AGroupWhosePathRanOutAsksItsMissionForTheNextManoeuvreOnce)
{
    // Without the request a group released from an attack with no path sat where it was for good.
    struct Case {
        const char* what;
        bool air;
        bool noManoeuvre;
        std::size_t queued;
    } cases[] = {
        {"a surface group", false, false, 1},
        {"an air group on its guide", true, false, 1},
        {"a group flagged not to manoeuvre", false, true, 0},
    };
    std::uint16_t next = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ids go up through the cases (10 and 11, 12 and 13, 14 and 15), since all three
        // groups live in the same world and events are looked up by group id.
        const std::uint16_t gid = next++, member = next++;
        Group* g = nullptr;
        if (c.air) {
            AddAircraft(member, 3000.0, 400);
            g = &AddAirGroup(gid);
        } else {
            AddUnit('S', member);
            g = &AddGroup(gid);
        }
        g->AddMember(member, nullptr);
        ASSERT_EQ(g->path.Count(), 0u);
        if (c.noManoeuvre) g->SetFlags(0x80000000u);
        g->UpdateMovement(1);
        // A second update with the request still waiting must not queue another, which is why the
        // events are counted instead of merely looked for.
        g->UpdateMovement(1);
        std::size_t n = 0;
        for (GameEvent* e = FindNextUnitEvent(Code(EventType::MissionManeuver), nullptr, gid); e;
             e = FindNextUnitEvent(Code(EventType::MissionManeuver), e, gid))
            ++n;
        EXPECT_EQ(n, c.queued);
    }
}

TEST_F(AirGroupTest, AnEmptyAirGroupAnswersNoLimitAndNoFuel)
{
    AirGroup& g = AddAirGroup(10);
    // With no members the lowest weapon range stays at the top of the 16-bit range, meaning no
    // limit, while fuel and sensor range stay at 0.
    EXPECT_EQ(g.GetMinWeaponRange(1), 65535);
    EXPECT_EQ(g.GetFuelCapacity(1), 0);
    EXPECT_EQ(g.GetSpareFuel(1), 0);
    EXPECT_EQ(g.GetMaxSensorRange(1), 0);
}

TEST_F(AirGroupTest, FuelIsSharedOutAmongTheMembers)
{
    AirGroup& g = AddAirGroup(10);
    for (std::uint16_t id : {1, 2, 3}) {
        // recordFuel makes the test unit note each amount it is asked for in fuelAsked.
        AddAircraft(id, 1000.0, 300).recordFuel = true;
        g.AddMember(id, nullptr);
    }
    // 100 does not divide by three, so the shares are 34, 33 and 33. They add up to the full 100,
    // and each member is asked exactly once.
    EXPECT_EQ(g.TakeFuel(100, 3, false), 100);
    EXPECT_EQ(static_cast<TestUnit*>(FindUnit(1))->fuelAsked, std::vector<std::int32_t>{34});
    EXPECT_EQ(static_cast<TestUnit*>(FindUnit(2))->fuelAsked, std::vector<std::int32_t>{33});
    EXPECT_EQ(static_cast<TestUnit*>(FindUnit(3))->fuelAsked, std::vector<std::int32_t>{33});
}

TEST_F(AirGroupTest, TwoAircraftJoinedFormAnAirGroup)
{
    AddAircraft(1, 1000.0, 300);
    AddAircraft(2, 1000.0, 300);
    // The kind of group follows from the partners: two aircraft give an 'A' group, where two ships
    // gave a 'G'. Its members hold kAirIntercept stations instead of the kCap ones that aircraft
    // get in a surface group.
    JoinUnits(1, 2, nullptr);
    const std::uint16_t id = FindUnit(1)->groupId;
    ASSERT_NE(id, 0);
    EXPECT_EQ(IsGroupUnit(id), 'A');
    EXPECT_EQ(FindGroup(id)->members.Count(), 2u);
    EXPECT_EQ(UnitHasGroup(2), StationRecord::kAirIntercept);
}

TEST_F(AirGroupTest, RecordsCarryTheFlagsFromTheFormsThatHaveThem)
{
    AirGroup& g = AddAirGroup(10);
    AddAircraft(1, 1000.0, 300);
    g.AddMember(1, nullptr);
    // Set to something other than its default, so the flag has to travel through the record;
    // AirGroupRecordForms checks which file versions have the byte.
    g.airFlags = AirGroup::kLaunching;
    ByteWriter first;
    g.Write(first);
    ByteReader r(first.Data());
    auto back = IDListTraits<Unit>::ReadNew(r);
    ASSERT_TRUE(back) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    auto* copy = dynamic_cast<AirGroup*>(back.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->airFlags, AirGroup::kLaunching);
    ByteWriter second;
    copy->Write(second);
    EXPECT_EQ(first.Data(), second.Data());
}

}  // namespace

namespace {

using PlanningTest = GroupTest;

TEST_F(PlanningTest, SevenDippingHelicoptersCoverTheBowInThreeStations)
{
    Group& g = AddGroup(10);
    Group::AircraftSummary summary;
    auto helos = std::make_unique<PlaneManRec>(annexdata::id::kHelicopter);
    helos->dippingSonar = true;
    helos->available = 7;
    // The summary takes over the record, and the returned pointer lets the test read committed
    // after planning.
    PlaneManRec* h = summary.Insert(std::move(helos));
    g.PlanAswAirStations(summary);
    ASSERT_EQ(g.airStations.Count(), 3u);
    // The three stations share the arc from one half width left of the bow to one half width right
    // of it. A half width of 30 degrees would give steps of 20: 330 to 350, 350 to 10 and 10 to
    // 30. bearingB is where a sector starts and bearingA where it ends, both wrapped at the full
    // circle.
    const std::int32_t w0 = g.axes[0].halfWidth, step = 2 * w0 / 3;
    std::int32_t expectB = kFullCircle - w0;
    for (const StationRecord* s = g.airStations.list.First(); s; s = IDListOf<StationRecord>::Next(s)) {
        EXPECT_EQ(s->kind, 6);
        EXPECT_EQ(s->state, StationRecord::kUnassigned);
        EXPECT_EQ(s->GetId(), annexdata::id::kHelicopter);
        EXPECT_EQ(s->bearingB, expectB % kFullCircle);
        EXPECT_EQ(s->bearingA, (expectB + step) % kFullCircle);
        expectB += step;
    }
    EXPECT_EQ(h->committed, 7);
    EXPECT_EQ(g.replan, 1);
}

TEST_F(PlanningTest, ThreeCapAircraftFillTheFirstStationTwiceAndTheSecondOnce)
{
    Group& g = AddGroup(10);
    Group::AircraftSummary summary;
    auto fighters = std::make_unique<PlaneManRec>(annexdata::id::kFighter);
    fighters->available = 3;
    fighters->bestAir = 9;
    PlaneManRec* f = summary.Insert(std::move(fighters));
    g.PlanCapStations(summary);
    // One assignment is noted for each aircraft. Axis 2 is served first and takes a pair before
    // axis 1 gets the third, and with that the three available aircraft are used up.
    ASSERT_EQ(f->assignments.size(), 3u);
    EXPECT_EQ(f->assignments[0].axis, 2);
    EXPECT_EQ(f->assignments[1].axis, 2);
    EXPECT_EQ(f->assignments[2].axis, 1);
    EXPECT_EQ(f->assignments[0].targetMask, 4u);
    EXPECT_EQ(f->committed, 3);
}

TEST_F(PlanningTest, ScreenShipsGoAheadAndAThirdStandsAstern)
{
    // Both rounds run in the same world, so the ids are derived from the ship count: two ships
    // give group 12 with units 40 to 42, three give group 13 with units 60 to 63.
    for (const std::size_t ships : {2u, 3u}) {
        Group& g = AddGroup(static_cast<std::uint16_t>(10 + ships));
        AddUnit('F', static_cast<std::uint16_t>(20 * ships));  // the guide keeps its station
        g.AddMember(static_cast<std::uint16_t>(20 * ships), nullptr);
        std::vector<std::uint16_t> ids;
        for (std::size_t k = 1; k <= ships; ++k) {
            const auto id = static_cast<std::uint16_t>(20 * ships + k);
            AddUnit('S', id);
            g.AddMember(id, nullptr);
            // Set on the group's own record of the member, not on the unit.
            g.members.Find(id)->sonarDepth = 40;
            ids.push_back(id);
        }
        g.PlanAirAssets(false, true);
        std::size_t astern = 0, ahead = 0;
        for (std::uint16_t id : ids) {
            const StationRecord* s = g.FindMemberStation(id);
            ASSERT_TRUE(s);
            EXPECT_EQ(s->kind, StationRecord::kScreen);
            // With three ships one covers the stern from 175 degrees and the other two go ahead;
            // with two both go ahead. A station ahead is known by its sector ending at the half
            // width of axis 0. The guide is not in ids, so its station is not looked at.
            if (s->bearingB == 175 * kDeg) ++astern;
            else if (s->bearingA == g.axes[0].halfWidth) ++ahead;
        }
        EXPECT_EQ(astern, ships >= 3 ? 1u : 0u) << ships;
        EXPECT_EQ(ahead, ships >= 3 ? ships - 1 : ships) << ships;
        EXPECT_EQ(g.members.Count(), ships + 1);
    }
}

TEST_F(PlanningTest, ALaunchStationWhoseHostLostItsEntryIsRemoved)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1).aircraftEntries = {5};
    g.AddMember(1, nullptr);
    for (const std::uint32_t entry : {5u, 6u}) {
        auto s = StationRecord::Create(StationRecord::kCap);
        // In a launching station the id is that of the host unit and value is the aircraft entry
        // on it. The host has only entry 5, so the station for entry 6 waits for a launch that
        // cannot come and is removed. The kAew station is not launching and must stay, which
        // leaves two of three.
        s->state = StationRecord::kLaunching;
        s->SetId(1);
        s->value = entry;
        g.airStations.Append(std::move(s));
    }
    auto waiting = StationRecord::Create(StationRecord::kAew);
    g.airStations.Append(std::move(waiting));
    g.PlanAirAssets(false, false);
    ASSERT_EQ(g.airStations.Count(), 2u);
    for (const StationRecord* s = g.airStations.list.First(); s; s = IDListOf<StationRecord>::Next(s))
        EXPECT_NE(s->value, 6u);
}

TEST_F(PlanningTest, LaunchStationsOfARealHostFollowTheEntriesOfItsAircraftList)
{
    Group& g = AddGroup(10);
    auto ship = std::make_unique<Ship>(1, annexdata::id::kDestroyer);
    ship->sideId = 1;
    Ship& host = *static_cast<Ship*>(World().Units().Insert(std::move(ship)));
    g.AddMember(1, nullptr);
    // Two stations made with the same outer range describe the same sector. That comparison
    // decides below whether an entry still flies to the station made for it.
    const auto station = [](std::int32_t outer) {
        auto s = StationRecord::Create(StationRecord::kDippingSonar);
        s->outerRange = outer;
        s->innerRange = 4096;
        return s;
    };
    // Entry 5 flies to the station made for it; entry 7 was sent to another one since.
    for (const auto& [entryId, outer] : {std::pair{5, 8192}, std::pair{7, 20480}}) {
        auto entry = std::make_unique<PlaneRec>(static_cast<std::uint16_t>(entryId));
        entry->classId = annexdata::id::kHelicopter;
        entry->loadoutId = annexdata::id::kAsw;
        entry->count = 1;
        auto own = station(outer);
        entry->SetStation(own.get());
        host.aircraft.Insert(std::move(entry));
    }
    for (const std::uint32_t entry : {5u, 6u, 7u}) {
        auto s = station(8192);
        s->state = StationRecord::kLaunching;
        s->SetId(1);
        s->value = entry;
        g.airStations.Append(std::move(s));
    }
    // Three stations, three outcomes. Entry 5 still has the 8192 sector, so its station goes on
    // launching; entry 6 does not exist, so its station goes; entry 7 now has 20480, so its
    // station falls back to waiting.
    g.CleanAirStations();
    ASSERT_EQ(g.airStations.Count(), 2u) << "only the station whose entry is gone goes";
    int launching = 0, waiting = 0;
    for (const StationRecord* s = g.airStations.list.First(); s; s = IDListOf<StationRecord>::Next(s)) {
        if (s->state == StationRecord::kLaunching) {
            ++launching;
            EXPECT_EQ(s->value, 5);
            EXPECT_EQ(s->GetId(), 1);
        } else {
            ++waiting;
            // Going back to waiting changes what the fields mean: the id turns from the host into
            // the aircraft class and value from the entry into the loadout, so that a suitable
            // aircraft can be asked for again.
            EXPECT_EQ(s->state, StationRecord::kUnassigned);
            EXPECT_EQ(s->GetId(), annexdata::id::kHelicopter) << "waits for the entry's class again";
            EXPECT_EQ(s->value, annexdata::id::kAsw);
        }
    }
    EXPECT_EQ(launching, 1);
    EXPECT_EQ(waiting, 1);
}

TEST_F(PlanningTest, ReplenishingKeepsTheOldKindToGoBackTo)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1);
    g.AddMember(1, nullptr);
    g.SetMemberStationKind(1, StationRecord::kScreen);
    // While a member replenishes, its kind is kAssigned and value keeps the former kind, kScreen
    // here. Code comparing stations by kind has to look at value in that state, as
    // FindMatchingAirStation does.
    g.SetMemberReplenishing(1, true);
    EXPECT_EQ(g.FindMemberStation(1)->kind, StationRecord::kAssigned);
    EXPECT_EQ(g.FindMemberStation(1)->value, StationRecord::kScreen);
    g.SetMemberReplenishing(1, false);
    EXPECT_EQ(g.FindMemberStation(1)->kind, StationRecord::kScreen);
}

}  // namespace

namespace {

using GroupHooksTest = GroupTest;

TEST_F(GroupHooksTest, TheNetworkCheckComesBackEveryThirtySecondsAndDropsMembersOffTheNetwork)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1);
    AddUnit('S', 2);
    AddUnit('S', 3);
    for (std::uint16_t id : {1, 2, 3}) g.AddMember(id, nullptr);
    World().SetGameTime(100);
    g.ScheduleNetworkCheck();
    // Each check is due 30 seconds after it is scheduled, so at time 100 it stands at 130.
    g.ScheduleNetworkCheck();  // the earlier check is replaced, never doubled
    GameEvent* check = FindNextUnitEvent(Code(EventType::GroupCheckNet), nullptr, 10);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->GetTime(), 130u);
    EXPECT_FALSE(FindNextUnitEvent(Code(EventType::GroupCheckNet), check, 10));
    EXPECT_TRUE(FindNetwork(5)->IsMember(10));

    EXPECT_EQ(g.GroupMemberIds(), (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(g.GroupLeaderId(), 1);
    FindUnit(3)->networkId = 6;  // left the link and the leader cannot bring it back
    // The unit goes from the world without leaving the group first, so the check also meets a
    // member id with nothing behind it.
    World().Units().Erase(FindUnit(2));
    // Taking the event off the queue first leaves it in the test's hands, so it can be run at once
    // and must be deleted here.
    CancelEvent(check);
    check->HandleEvent();
    delete check;
    EXPECT_EQ(g.GroupMemberIds(), std::vector<std::uint16_t>{1});
    EXPECT_EQ(FindUnit(3)->groupId, 0);
}

TEST_F(GroupHooksTest, SensorOrdersReachMembersWithoutTheirOwnSensorOrders)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1);
    AddUnit('S', 2);
    g.AddMember(1, nullptr);
    g.AddMember(2, nullptr);
    // This member has sensor orders of its own, so the group's order must pass it by and reach
    // unit 1 alone.
    g.FindMemberStation(2)->carriesSensorOrder = true;
    SensorStateEvent order;
    order.unitId = 10;
    order.requestedState = 2;
    order.HandleEvent();
    EXPECT_TRUE(FindNextUnitEvent(Code(EventType::SensorState), nullptr, 1));
    EXPECT_FALSE(FindNextUnitEvent(Code(EventType::SensorState), nullptr, 2));

    // An air group passes its orders on only for the player's side, to every member.
    auto air = std::make_unique<AirGroup>();
    // Built by hand because AddAirGroup gives side 1. The aircraft is on side 2 as well, or it
    // would be refused and the check below would prove nothing.
    air->SetId(20);
    air->SetGroupId(20);
    air->sideId = 2;
    AirGroup& a = *static_cast<AirGroup*>(World().Units().Insert(std::move(air)));
    AddUnit('P', 21, 2);
    a.AddMember(21, nullptr);
    order.unitId = 20;
    order.HandleEvent();
    EXPECT_FALSE(FindNextUnitEvent(Code(EventType::SensorState), nullptr, 21));
}

TEST_F(GroupHooksTest, MembersJoinTheGroupsMissionAndTheirMissionRecordNamesTheGroup)
{
    OperationsManager& ops = World().Sides().Find(1)->operations;
    Group& g = AddGroup(10);
    AddUnit('S', 1);
    AddUnit('S', 2);
    AddUnit('S', 3, 2, 5);  // not the player's side: never moved
    AddTestMission(ops, 4);
    ops.AssignUnit(10, 4);
    ops.AssignUnit(1, 4);
    // Unit 2 starts outside every mission, so mission 4 after the join can only come from the
    // group.
    ops.AssignUnit(2, OperationsManager::kNoMission);
    g.AddMember(1, nullptr);
    ASSERT_TRUE(GetMissionUnitRec(1));
    EXPECT_EQ(GetMissionUnitRec(1)->groupId, 10);
    g.AddMember(2, nullptr);
    EXPECT_EQ(ops.MissionOf(2), 4);

    // The member is moved out of the mission behind the group's back, to show that leaving puts it
    // into the group's mission again and clears the group id in its mission record.
    ops.MoveUnitFromCurrent(1, OperationsManager::kNoMission, false);
    g.RemoveMember(1);
    EXPECT_EQ(ops.MissionOf(1), 4);  // taken back into the group's mission as it leaves
    EXPECT_EQ(GetMissionUnitRec(1)->groupId, 0);
}

TEST_F(GroupHooksTest, AUnitJoiningAGroupOutsideEveryMissionIsLeftToTheGroup)
{
    OperationsManager& ops = World().Sides().Find(1)->operations;
    Group& g = AddGroup(10);  // in no mission, as a group made by a scenario before its missions
    AddUnit('S', 3);
    AddTestMission(ops, 4);
    ops.AssignUnit(3, 4);
    ASSERT_TRUE(GetMissionUnitRec(3));
    g.AddMember(3, nullptr);
    EXPECT_EQ(ops.MissionOf(3), 4) << "a group in no mission takes nobody out of theirs";
    ASSERT_TRUE(GetMissionUnitRec(3));
    EXPECT_EQ(GetMissionUnitRec(3)->groupId, 10) << "the mission step must not take it for a lone unit";
    // Leaving clears the group id in the mission record, so the unit is handled on its own again.
    g.RemoveMember(3);
    EXPECT_EQ(GetMissionUnitRec(3)->groupId, 0);
}

TEST_F(AirGroupTest, AltitudeOrdersPassToTheMembersAndReadinessNeedsEveryMember)
{
    AirGroup& g = AddAirGroup(10);
    // Without members the order lands on the group itself, which also answers when asked, and
    // AllMembersReady is true because there is nobody to say otherwise.
    g.SetOrderedAltitude(4000.0);
    EXPECT_EQ(g.altitude, 4000.0);  // no member: the group itself
    EXPECT_EQ(g.GetOrderedAltitude(), 4000.0);
    EXPECT_TRUE(g.AllMembersReady());

    // Stores ordered altitudes and lets the test switch readiness; AllMembersReady gets its answer
    // through ReservedQueryB. These units are inserted directly, since AddUnit would build a plain
    // TestUnit, and they have their networkId set without being listed in the network.
    struct Ready : TestUnit {
        using TestUnit::TestUnit;
        void SetOrderedAltitude(double x) override { ordered = x; }
        double GetOrderedAltitude() const override { return ordered; }
        bool ReservedQueryB() override { return ready; }
        double ordered = 0;
        bool ready = true;
    };
    for (std::uint16_t id : {1, 2}) {
        auto p = std::make_unique<Ready>('P', id);
        p->sideId = 1;
        p->networkId = 5;
        World().Units().Insert(std::move(p));
        g.AddMember(id, nullptr);
    }
    g.SetOrderedAltitude(6000.0);
    EXPECT_EQ(static_cast<Ready*>(FindUnit(1))->ordered, 6000.0);
    EXPECT_EQ(static_cast<Ready*>(FindUnit(2))->ordered, 6000.0);
    // Makes the two members differ, so the answer shows whose altitude counts: the first one's
    // 5000, not 6000 or a mean.
    static_cast<Ready*>(FindUnit(1))->ordered = 5000.0;
    EXPECT_EQ(g.GetOrderedAltitude(), 5000.0);  // the first member answers
    EXPECT_TRUE(g.AllMembersReady());
    static_cast<Ready*>(FindUnit(2))->ready = false;
    EXPECT_FALSE(g.AllMembersReady());
}

}  // namespace

namespace {

TEST_F(GroupHooksTest, GroupStatusCountsMembersByKindAndTheDamagedVessels)
{
    Group& g = AddGroup(10);
    // The unit exists by the time FindUnit runs, because in C++17 the object a member function is
    // called on is evaluated before the arguments.
    AddUnit('S', 1).SetDamageModel(new DamageModel_Ship(FindUnit(1), 100, 0, 0));
    AddUnit('S', 2).SetDamageModel(new DamageModel_Ship(FindUnit(2), 100, 25, 0));
    AddUnit('U', 3).SetDamageModel(new DamageModel_Sub(FindUnit(3), 100, 0));
    AddUnit('P', 4);
    for (std::uint16_t id : {1, 2, 3, 4}) g.AddMember(id, nullptr);
    g.speed.SetRaw(12);
    g.speedReduction.SetRaw(3);
    UnitStatusInfo r;
    g.GetStatus(r);
    EXPECT_EQ(r.flags, 41);
    // The speed text shows the current speed and the reduction, 12 and 3, not their sum. Of the
    // three vessels only ship 2 has damage, so one is counted; the aircraft has its own count.
    EXPECT_EQ(r.Text(UnitStatusInfo::kSpeed).substr(0, 5), "12+3 ");
    EXPECT_EQ(r.Text(UnitStatusInfo::kShipCount), "2");
    EXPECT_EQ(r.Text(UnitStatusInfo::kSubCount), "1");
    EXPECT_EQ(r.Text(UnitStatusInfo::kPlaneCount), "1");
    EXPECT_EQ(r.Text(UnitStatusInfo::kDamagedUnits), "1");
    EXPECT_EQ(r.Text(UnitStatusInfo::kReadyAircraft), "0/0");
}

TEST_F(AirGroupTest, AirGroupStatusNamesTheGuideTheAltitudeAndTheLoadout)
{
    AirGroup& g = AddAirGroup(10);
    AddAircraft(1, 3000.0, 400).loadoutId = 999;
    AddAircraft(2, 3000.0, 400);
    g.AddMember(1, nullptr);
    g.AddMember(2, nullptr);
    UnitStatusInfo r;
    g.GetStatus(r);
    EXPECT_EQ(r.flags, 41) << "a group's board";
    // The name is followed by the guide's in brackets, "P1" from AddUnit. The altitude is checked
    // at both ends only, leaving the second figure between the brackets open.
    EXPECT_EQ(r.Text(UnitStatusInfo::kName), g.name + " (P1)");
    EXPECT_EQ(r.Text(UnitStatusInfo::kAltitude).substr(0, 7), "3000m (");
    EXPECT_EQ(r.Text(UnitStatusInfo::kAltitude).back(), ')');
    EXPECT_EQ(r.Text(UnitStatusInfo::kStrength), "2");
    EXPECT_EQ(r.Text(UnitStatusInfo::kLoadout), "Minimal");
}

}  // namespace

namespace {

using AirStationTest = GroupTest;

TEST_F(AirStationTest, TwelveEarlyWarningAircraftFillThreeStationsNotFour)
{
    Group& g = AddGroup(10);
    Group::AircraftSummary summary;
    auto aew = std::make_unique<PlaneManRec>(annexdata::id::kFighter);
    aew->available = 12;
    aew->aew = 200;
    PlaneManRec* p = summary.Insert(std::move(aew));
    g.PlanAewStations(summary);
    // Twelve aircraft over three stations makes four to each, all of them committed. The axes are
    // served in the order 2, 1, 0, and a fourth station would have nobody left to fly it.
    ASSERT_EQ(p->assignments.size(), 3u);
    EXPECT_EQ(p->assignments[0].axis, 2);
    EXPECT_EQ(p->assignments[1].axis, 1);
    EXPECT_EQ(p->assignments[2].axis, 0);
    EXPECT_EQ(p->assignments[0].targetMask, 4u);
    EXPECT_EQ(p->committed, 12);
    EXPECT_EQ(g.airStations.Count(), 3u);
}

TEST_F(AirStationTest, StationsGoFromLaunchingToFlyingAndMatchTheMembersStations)
{
    Group& g = AddGroup(10);
    PlaneRec entry(4);
    entry.hostId = 1;
    entry.launchCount = 2;
    auto templ = StationRecord::Create(StationRecord::kCap);
    templ->outerRange = 151552;
    templ->innerRange = 126976;
    templ->bearingA = 15 * kDeg;
    // One launching station is made for each aircraft of the launch, two here, each naming the
    // host in its id and the entry in value. The entry also receives the template's sector.
    g.CreateLaunchStations(entry, *templ);
    ASSERT_EQ(g.airStations.Count(), 2u);
    ASSERT_TRUE(entry.Station());
    EXPECT_EQ(entry.Station()->outerRange, 151552);
    for (const StationRecord* s = g.airStations.list.First(); s; s = IDListOf<StationRecord>::Next(s)) {
        EXPECT_EQ(s->state, StationRecord::kLaunching);
        EXPECT_EQ(s->GetId(), 1);
        EXPECT_EQ(s->value, 4u);
        EXPECT_EQ(s->kind, StationRecord::kCap);
    }
    // Each call turns one launching station into a flying one and puts the aircraft's id in place
    // of the host's. Two stations serve aircraft 30 and 31, so the third call finds none and adds
    // nothing.
    g.MarkLaunchedAircraft(entry, 30);
    g.MarkLaunchedAircraft(entry, 31);
    g.MarkLaunchedAircraft(entry, 32);  // no launching station left
    StationRecord member;
    member.CopyFrom(*templ);
    member.SetId(30);
    member.kind = StationRecord::kCap;
    ASSERT_TRUE(g.FindMatchingAirStation(member));
    EXPECT_EQ(g.FindMatchingAirStation(member)->state, StationRecord::kFlying);
    EXPECT_FALSE(g.airStations.list.Find(32));

    // Without a flying one, the last waiting station of the same kind and sector.
    g.RemoveFlyingStationOf(30);
    EXPECT_EQ(g.airStations.Count(), 1u);
    for (int k = 0; k < 2; ++k) {
        auto waiting = StationRecord::Create(StationRecord::kCap);
        waiting->CopyFrom(*templ);
        // State and id are set after CopyFrom, so the copy cannot overwrite them.
        waiting->state = StationRecord::kUnassigned;
        waiting->SetId(static_cast<std::uint16_t>(50 + k));
        g.airStations.Append(std::move(waiting));
    }
    // Aircraft 30 has no flying station any more and the one of 31 is not its own, so the waiting
    // ones are searched. Both fit, and the later one, 51, is chosen.
    StationRecord* found = g.FindMatchingAirStation(member);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetId(), 51);
    member.kind = StationRecord::kAssigned;  // replenishing: the held kind counts
    member.value = StationRecord::kCap;
    EXPECT_EQ(g.FindMatchingAirStation(member), found);
    // One degree of difference in a single bearing is enough for the sector not to match.
    member.bearingA = 16 * kDeg;
    EXPECT_FALSE(g.FindMatchingAirStation(member));
    g.RemoveAirStationsOf(31);
    EXPECT_EQ(g.airStations.Count(), 2u);
}

TEST_F(AirStationTest, WaitingStationsAskForAircraftWhenThePlanRuns)
{
    struct Asked {
        std::uint16_t classId;
        std::uint32_t loadout;
        std::uint16_t group;
    };
    std::vector<Asked> asked;
    // The callback holds a reference to the local vector, so it is replaced by an empty one before
    // the checks; an early return from a failed ASSERT would otherwise leave it pointing at a dead
    // object.
    SetOpenAirStationRequest([&](StationRecord&, std::uint16_t c, std::uint32_t l, std::uint16_t g) { asked.push_back({c, l, g}); });
    Group& g = AddGroup(10);
    auto waiting = StationRecord::Create(StationRecord::kAew);
    waiting->SetId(annexdata::id::kFighter);
    waiting->value = 3;
    g.airStations.Append(std::move(waiting));
    // Planning and the update each ask once for the waiting station, hence two requests. The class
    // comes from the station's id and the loadout from its value.
    g.PlanAirAssets(false, false);
    g.UpdateAirStationNeeds();
    SetOpenAirStationRequest({});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].classId, annexdata::id::kFighter);
    EXPECT_EQ(asked[0].loadout, 3u);
    EXPECT_EQ(asked[0].group, 10);
}

TEST_F(AirStationTest, TheGroupsOwnAircraftGoToAMemberWithRoomAndTheirLaunchesFollow)
{
    Group& g = AddGroup(10);
    AddUnit('S', 1);  // no aircraft facilities
    auto field = std::make_unique<Facility>(annexdata::id::kAirfield);
    field->SetId(2);
    field->sideId = 1;
    field->networkId = 5;
    Facility& f = *static_cast<Facility*>(World().Units().Insert(std::move(field)));
    g.AddMember(1, nullptr);
    g.AddMember(2, nullptr);
    World().SetGameTime(1000);
    FindAnnexPlane(annexdata::id::kFighter)->planeFlags |= 16u << 11;  // a small aircraft: runways only
    auto own = std::make_unique<PlaneRec>(7);
    own->classId = annexdata::id::kFighter;
    own->count = 2;
    own->loadoutId = 3;
    own->spaceEach = 2;
    own->status = 0x10F | 0x4000;
    own->missionId = 4;
    // At game time 1000 this leaves 300 seconds of readying, which must still be waited for after
    // the move.
    own->readyTime = 1300;
    auto station = StationRecord::Create(4);  // a combat air patrol
    own->SetStation(station.get());
    g.aircraft.Insert(std::move(own));
    auto* launch = new LaunchAircraftEvent(10, 7);
    // The queue holds the event, and the test keeps the pointer to see it redirected.
    ScheduleEvent(launch);

    f.freeSpace = 100;
    const std::uint16_t freeBefore = f.freeSpace;
    // Member 1 has no facilities, so the entry goes to the airfield. It gets a new place there,
    // and the waiting launch has to follow: its host changes from 10 to 2 and its entry from 7 to
    // the new id, or it would look for aircraft the group no longer has.
    g.UpdateAircraft();
    EXPECT_EQ(g.aircraft.Count(), 0u);
    ASSERT_EQ(f.aircraft.Count(), 1u);
    const PlaneRec* e = f.aircraft.First();
    EXPECT_EQ(e->hostId, 2);
    EXPECT_EQ(e->classId, annexdata::id::kFighter);
    EXPECT_EQ(e->count, 2);
    EXPECT_EQ(e->loadoutId, 3);
    // Handed over not ready: the readying is queued again with the 300 s left as its delay.
    EXPECT_EQ(e->status, 0u);
    EXPECT_EQ(e->missionId, 4);
    const GameEvent* ready = FindNextUnitEvent(Code(EventType::ReadyAircraft), nullptr, 2);
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(static_cast<const ReadyAircraftEvent*>(ready)->entryId, e->GetId());
    EXPECT_EQ(static_cast<const ReadyAircraftEvent*>(ready)->requestedDelay, 300);
    ASSERT_TRUE(e->Station());
    EXPECT_EQ(e->Station()->kind, 4);
    EXPECT_EQ(f.freeSpace, freeBefore - 2 * PlaneRec::SizeOfClass(annexdata::id::kFighter));
    EXPECT_EQ(launch->hostId, 2);
    EXPECT_EQ(launch->entryId, e->GetId());

    // Hosts' aircraft for the group's mission (or none) count in the planning summary.
    AddTestMission(World().Sides().Find(1)->operations, 4);
    // The group joins mission 4, the one the handed-over entry carries, so that its two aircraft
    // count in the summary.
    World().Sides().Find(1)->operations.AssignUnit(10, 4);
    Group::AircraftSummary summary;
    g.BuildAircraftSummary(summary);
    ASSERT_TRUE(summary.Find(annexdata::id::kFighter));
    EXPECT_EQ(summary.Find(annexdata::id::kFighter)->available, 2);
    EXPECT_EQ(summary.Find(annexdata::id::kFighter)->committed, 2);
    EXPECT_TRUE(summary.Find(annexdata::id::kFighter)->roles & PlaneManRec::kRoleCap);
}

TEST_F(AirStationTest, ALandedStationAircraftRelaunchesFromItsEntryInThirtySeconds)
{
    Group& g = AddGroup(10);
    AddUnit('P', 1);
    g.AddMember(1, nullptr);
    StationRecord* s = g.FindMemberStation(1);
    s->active = 1;
    const std::uint16_t held = s->kind;
    g.SetMemberReplenishing(1, true);
    s = g.FindMemberStation(1);
    s->active = 1;
    PlaneRec entry(9);
    entry.hostId = 3;
    // Without an entry there is nothing to launch from, so the station is handed back as it was.
    // With one, the answer is null, the entry takes the station over and the launch is queued for
    // 500 + 30 = 530.
    EXPECT_EQ(g.RelaunchFromStation(1, nullptr), s);
    World().SetGameTime(500);
    EXPECT_EQ(g.RelaunchFromStation(1, &entry), nullptr);
    ASSERT_TRUE(entry.Station());
    // The entry gets the kind held before replenishing, not kAssigned.
    EXPECT_EQ(entry.Station()->kind, held);
    auto* launch = static_cast<LaunchAircraftEvent*>(FindNextUnitEvent(Code(EventType::LaunchAircraft), nullptr, 3));
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->entryId, 9);
    EXPECT_EQ(launch->GetTime(), 530u);
}

TEST_F(AirStationTest, LaunchEventsReadBackAndRefuseIdCountsBeyondTheBytes)
{
    LaunchAircraftEvent e(4, 9);
    e.ids = {1, 2, 3};
    e.groupSize = 2;
    e.groupCounter = 1;
    e.path.Append(PointAt(100, 200));
    ByteWriter w;
    e.Write(w);
    ByteReader r(w.Data());
    ASSERT_EQ(r.u8(), 15);
    LaunchAircraftEvent back;
    back.Read(r, testunit::CurrentFileVersion());
    ASSERT_TRUE(r.ok()) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(back.hostId, 4);
    EXPECT_EQ(back.entryId, 9);
    EXPECT_EQ(back.ids, e.ids);
    EXPECT_EQ(back.path.Count(), 1u);
    ByteWriter again;
    back.Write(again);
    EXPECT_EQ(again.Data(), w.Data());

    std::string bad = w.Data().substr(0, w.Size() - 4 - 6);
    // The tail with the ids is cut off and replaced by a count of 0x7FFF, which claims 32767 ids
    // with no bytes behind it.
    bad += std::string("\xFF\x7F", 2);
    ByteReader r2(bad);
    r2.u8();
    LaunchAircraftEvent broken;
    broken.Read(r2, testunit::CurrentFileVersion());
    EXPECT_FALSE(r2.ok());
}

}  // namespace

namespace {

TEST(AirGroupRecordForms, TheFlagsByteIsInFilesAfter2010ExceptExactly2020)
{
    struct Case {
        FormatVersion version;
        bool stored;
    };
    for (const Case& c : {Case{FormatVersion(2, 0, 0, 9), false}, Case{FormatVersion(2, 0, 1, 0), false},
                          Case{FormatVersion(2, 0, 1, 1), true}, Case{FormatVersion(2, 0, 2, 0), false},
                          Case{FormatVersion(2, 0, 3, 0), true}, Case{FormatVersion(3, 10, 0, 4), true}})
        EXPECT_EQ(AirGroup::StoresFlagsByte(c.version), c.stored) << c.version.ToString();
}

}  // namespace

namespace {

TEST_F(AirGroupTest, AttackAltitudesNarrowToWhatEveryMemberCanDo)
{
    struct Bounded : TestUnit {
        using TestUnit::TestUnit;
        // Narrows the range it is handed instead of replacing it, so the members can be asked one
        // after another.
        void GetAttackAltitudeRangeFor(std::uint32_t, double& low, double& high) override
        {
            low = std::max(low, floor);
            high = std::min(high, ceiling);
        }
        double floor = 0, ceiling = 0;
    };
    AirGroup& g = AddAirGroup(10);
    double low = 100, high = 9000;
    g.GetAttackAltitudeRangeFor(1, low, high);
    EXPECT_EQ(low, 100.0);  // no member: the caller's range stands
    EXPECT_EQ(high, 9000.0);
    for (auto [id, floor, ceiling] : {std::tuple{1, 500.0, 6000.0}, std::tuple{2, 300.0, 4000.0}}) {
        auto p = std::make_unique<Bounded>('P', static_cast<std::uint16_t>(id));
        p->sideId = 1;
        p->networkId = 5;
        p->floor = floor;
        p->ceiling = ceiling;
        World().Units().Insert(std::move(p));
        g.AddMember(static_cast<std::uint16_t>(id), nullptr);
    }
    // The range starts at 100 to 9000. Member 1 makes it 500 to 6000; member 2 cannot lower the
    // floor to 300 but brings the ceiling to 4000. The result is the overlap, whatever the order
    // of the members.
    g.GetAttackAltitudeRangeFor(1, low, high);
    EXPECT_EQ(low, 500.0);
    EXPECT_EQ(high, 4000.0);
}

}  // namespace
