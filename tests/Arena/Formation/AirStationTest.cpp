/*
 * Follows air stations of a ship group from an unfilled request to aircraft on patrol and home
 * again. A waiting station names a class and loadout, takes a matching entry from the carrier's
 * aircraft list, marks itself launching and queues a launch; once the aircraft flies, the station
 * sends it from leg to leg. The id and phase fields change meaning on the way: wanted class and
 * loadout while waiting, host and entry id while launching, the aircraft's unit id and leg number
 * in flight. The early tests call single steps, the later ones run the game clock and compare
 * saved games. The fixtures build on one another, and CarrierGroup must run before anything that
 * uses the carrier.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Arena/RepeatableRun.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/Plane.h"
#include "Arena/GameFile.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Formation/StationEvents.h"
#include "MISSION/AirFacility.h"
#include "MISSION/PlaneRecRef.h"
#include "MISSION/AircraftLaunchOrders.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Sub.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "sensors/SonobuoyLine.h"
#include "sensors/NewContactEvent.h"
#include "Event/DropSonoBuoyEvent.h"
#include "sensors/Network.h"
#include "MISSION/LandAircraftEvent.h"
#include "MISSION/AircraftLoadouts.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "navigation/PathOrderEvents.h"
#include "FormationFixture.h"

namespace {

using namespace formtest;
namespace id = annexdata::id;

class AirStationTest : public FormationFixture {
protected:
    void SetUp() override
    {
        FormationFixture::SetUp();
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
        // The tests count from this time: RunUntil(1000 + 125) means 125 seconds after the start.
        World().SetGameTime(1000);
    }
    // Empty registrations replace those made in SetUp before the base fixture is taken down, so
    // these unit classes do not carry over into other tests.
    void TearDown() override
    {
        RegisterUnitClass('S', {});
        RegisterUnitClass('U', {});
        RegisterUnitClass('P', {});
        RegisterUnitClass('W', {});
        FormationFixture::TearDown();
    }
    /// A carrier (unit 50) in group 100 at the sea point.
    Group& CarrierGroup()
    {
        Group& g = AddGroup(100, sea);
        auto s = std::make_unique<Ship>(50, id::kCarrier);
        s->sideId = 1;
        s->SetLocation(sea);
        s->navigationFlags = 0xF0000FFF;
        // The world owns the ship from here on; cv just points to it and is what AddEntry and the
        // checks work with.
        cv = static_cast<Ship*>(World().Units().Insert(std::move(s)));
        cv->SetFlags(0x7000);
        Network::CreateFor(*cv);  // launched aircraft link into the carrier's network
        g.AddMember(50, nullptr);
        return g;
    }
    // Puts an entry of like aircraft aboard unit 50, so CarrierGroup must have set cv before. The
    // defaults make it ready and open to any mission; tests pass a different status to keep an
    // entry from being chosen.
    PlaneRec& AddEntry(std::uint16_t entryId, std::uint16_t cls, std::uint16_t loadout, std::uint16_t count,
                       std::uint32_t status = PlaneRec::kReadyBits, std::uint16_t mission = 1)
    {
        auto e = std::make_unique<PlaneRec>(entryId);
        e->hostId = 50;
        e->classId = cls;
        e->loadoutId = loadout;
        e->count = count;
        e->spaceEach = 2;
        e->status = status;
        e->missionId = mission;
        return *cv->aircraft.Insert(std::move(e));
    }
    /// A waiting air station of the group for that class and loadout: 20-40 nm, 330-30 degrees.
    StationRecord& Waiting(Group& g, std::uint16_t kind, std::uint16_t cls, std::uint16_t loadout)
    {
        auto s = StationRecord::Create(kind);
        // While a station waits, its id holds the wanted class and its phase the wanted loadout.
        // Both are overwritten when an aircraft is assigned, so a test must not read them as class
        // and loadout afterwards.
        s->SetId(cls);
        s->state.SetRaw(StationRecord::kUnfilled);
        s->phase.SetRaw(loadout);
        s->rightBearing.SetRaw(30 * kDeg);
        // The sector runs clockwise from left to right through the axis: from 330 over 0 to 30 is
        // 60 degrees wide, although the left number is the larger one.
        s->leftBearing.SetRaw(330 * kDeg);
        s->outerRange.SetRaw(40 * kNm);
        s->innerRange.SetRaw(20 * kNm);
        return *g.airStations.Append(std::move(s));
    }
    // Puts an aircraft straight into the air, without a launch. It belongs to no group or network
    // until Aboard or AddMember takes it in.
    Plane& Flying(std::uint16_t unitId, std::uint16_t cls, LatLonPoint at, double altitude)
    {
        auto p = std::make_unique<Plane>(cls, unitId, 0);
        p->sideId = 1;
        p->SetLocation(at);
        p->SetAltitude(altitude);
        p->SetSpeed(200, altitude, true);
        return *static_cast<Plane*>(World().Units().Insert(std::move(p)));
    }
    /// The aircraft flies the station as a member of the group.
    StationRecord& Aboard(Group& g, Plane& p, std::uint16_t kind)
    {
        // The template just lends its sector and dies when this method returns, so the station
        // that tests work on is looked up from the group by the member's id.
        auto templ = StationRecord::Create(kind);
        templ->rightBearing.SetRaw(30 * kDeg);
        templ->leftBearing.SetRaw(330 * kDeg);
        templ->outerRange.SetRaw(40 * kNm);
        templ->innerRange.SetRaw(20 * kNm);
        // Membership is kept at both ends, in the network's member list and in the aircraft's
        // networkId, so the two are set together.
        if (Network* n = FindNetwork(g.networkId)) {
            n->AddMember(p.GetId());
            p.networkId = n->GetId();
        }
        g.AddMember(p.GetId(), templ.get());
        StationRecord* s = g.FindMemberStation(p.GetId());
        EXPECT_NE(s, nullptr);
        return *s;
    }
    // Null until CarrierGroup runs. The world's unit list owns the ship, so the pointer dies with
    // that world.
    Ship* cv = nullptr;
};

TEST_F(AirStationTest, EntriesServeOnlyTheirMissionWhenReadyAndNotLaunching)
{
    // The station asks for mission 7 in all rows. Status 0x106 fails for want of bit 0x01, while
    // 0x107 passes without 0x08. The last two rows show that a launch under way bars the entry,
    // whether it is noted in the status bits or in launchPending.
    struct Case {
        std::uint16_t mission;
        std::uint32_t status;
        bool launching;
        bool available;
    } cases[] = {
        {7, PlaneRec::kReadyBits, false, true},
        {1, PlaneRec::kReadyBits, false, true},  // mission 1 serves any
        {8, PlaneRec::kReadyBits, false, false},
        {7, 0x107, false, true},  // bit 0x08 is not asked for
        {7, 0x106, false, false},
        {7, PlaneRec::kReadyBits | PlaneRec::kLaunchPending, false, false},
        {7, PlaneRec::kReadyBits, true, false},
    };
    for (const Case& c : cases) {
        PlaneRec e(1);
        e.missionId = c.mission;
        e.status = c.status;
        e.launchPending = c.launching;
        EXPECT_EQ(StationRecord::IsEntryAvailable(e, 7), c.available) << c.mission << " " << std::hex << c.status;
    }
}

TEST_F(AirStationTest, AWaitingCapStationSplitsOneAircraftOffAndMarksItselfLaunching)
{
    Group& g = CarrierGroup();
    // Matches the station in class and loadout and has the lower id, but is already launching, so
    // the search must pass over it to entry 3.
    PlaneRec& busy = AddEntry(2, id::kFighter, id::kAirToAir, 1, PlaneRec::kReadyBits | PlaneRec::kLaunchPending);
    PlaneRec& e = AddEntry(3, id::kFighter, id::kAirToAir, 4);
    const std::uint16_t freeBefore = cv->freeAircraftSpace;
    StationRecord& s = Waiting(g, StationRecord::kCap, id::kFighter, id::kAirToAir);
    g.RequestAircraftForOpenStations();

    EXPECT_EQ(busy.count, 1);
    // Four aircraft become an entry of three and a new entry of one. The three stay free for other
    // stations, because the launching mark goes on the split entry alone.
    EXPECT_EQ(e.count, 3);
    EXPECT_FALSE(e.IsLaunching());
    EXPECT_EQ(cv->freeAircraftSpace, freeBefore) << "the split aircraft stay aboard until launched";
    // The phase held the wanted loadout until now; after the assignment it is the id of the entry
    // that launches.
    PlaneRec* split = cv->aircraft.Find(s.phase);
    ASSERT_NE(split, nullptr);
    EXPECT_NE(split, &e);
    EXPECT_EQ(split->count, 1);
    EXPECT_EQ(split->loadoutId, id::kAirToAir);
    EXPECT_TRUE(split->IsLaunching());
    ASSERT_NE(split->Station(), nullptr);
    EXPECT_EQ(split->Station()->kind, StationRecord::kCap);
    EXPECT_EQ(s.state, StationRecord::kLaunching);
    EXPECT_EQ(s.GetId(), 50);
    // The station's id changed from the class to the host. A lookup under 50 works only if the
    // list was told of the change as well.
    EXPECT_EQ(g.airStations.list.Find(50), &s) << "re-keyed under the host";
    // The launch is queued for the carrier, since the aircraft is not a unit of the world yet.
    const auto launches = Queued(EventType::LaunchAircraft, 50);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(static_cast<LaunchAircraftEvent*>(launches[0])->entryId, split->GetId());
    EXPECT_EQ(g.airStationShortage, 0);
}

TEST_F(AirStationTest, ALastAircraftGoesWholeAndNoEntryMeansAShortage)
{
    Group& g = CarrierGroup();
    // A single aircraft with the strike loadout: there is nothing to split off, and it does not
    // match the air-to-air loadout the station wants.
    PlaneRec& e = AddEntry(3, id::kFighter, id::kStrike, 1);
    StationRecord& s = Waiting(g, StationRecord::kCap, id::kFighter, id::kAirToAir);
    EXPECT_TRUE(s.AssignAircraft(id::kFighter, id::kAirToAir, 100));
    EXPECT_EQ(s.phase, 3) << "one aircraft left: the entry itself launches";
    EXPECT_EQ(e.loadoutId, id::kAirToAir) << "rearmed for the station";

    // The one entry aboard is launching by now, so this station finds nothing, stays unfilled and
    // is counted in the group's shortage.
    StationRecord& other = Waiting(g, StationRecord::kAew, id::kFighter, id::kAirToAir);
    EXPECT_FALSE(other.AssignAircraft(id::kFighter, id::kAirToAir, 100));
    EXPECT_EQ(g.airStationShortage, 1);
    EXPECT_EQ(other.state, StationRecord::kUnfilled);
    EXPECT_FALSE(other.AssignAircraft(id::kFighter, id::kAirToAir, 999)) << "no such group";
}

TEST_F(AirStationTest, AssigningAirStationsClearsTheShortageOnceNoneWaits)
{
    Group& g = CarrierGroup();
    Waiting(g, StationRecord::kCap, id::kFighter, id::kAirToAir);
    // The first pass finds no aircraft and leaves a shortage of 1. The second fills the station
    // and brings it back to 0, and two aircraft aboard still give one launch for one station.
    g.AssignAirStations();
    EXPECT_EQ(g.airStationShortage, 1) << "no aircraft aboard";
    AddEntry(3, id::kFighter, id::kAirToAir, 2);
    g.AssignAirStations();
    EXPECT_EQ(g.airStationShortage, 0);
    EXPECT_EQ(Queued(EventType::LaunchAircraft, 50).size(), 1u);
}

TEST_F(AirStationTest, AnOrderedLaunchToAStationMarksEveryAircraftLaunchingAndWithoutOneFormsAnAirGroup)
{
    Group& g = CarrierGroup();
    PlaneRec& e = AddEntry(3, id::kFighter, id::kAirToAir, 3);
    auto cap = StationRecord::Create(StationRecord::kCap);
    cap->outerRange.SetRaw(40 * kNm);
    PlaneRecRefList order;
    auto ref = std::make_unique<PlaneRecRef>(1, e);
    // Two of the entry's three aircraft are ordered, so the entry must be split and one stays
    // behind.
    ref->count = 2;
    order.Insert(std::move(ref));
    EXPECT_TRUE(LaunchAircraftFromList(order, cap.get()));
    EXPECT_EQ(order.Count(), 0u);
    EXPECT_EQ(e.count, 1) << "two split off";
    // The new entry gets its id from the carrier's list, so it is found as the one that is not e.
    PlaneRec* split = nullptr;
    for (PlaneRec* p = cv->aircraft.First(); p; p = PlaneRecList::Next(p))
        if (p != &e) split = p;
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->count, 2);
    ASSERT_NE(split->Station(), nullptr);
    int launching = 0;
    // An aircraft gets a station record of its own, but both records carry the host's id 50 and
    // the same entry id. They can be told apart only by counting them.
    for (const StationRecord* s = g.airStations.list.First(); s; s = IDListOf<StationRecord>::Next(s))
        if (s->state == StationRecord::kLaunching && s->GetId() == 50 && s->phase == split->GetId()) ++launching;
    EXPECT_EQ(launching, 2);
    auto launches = Queued(EventType::LaunchAircraft, 50);
    ASSERT_EQ(launches.size(), 1u);
    // One event serves both aircraft; size 0 marks a launch to stations, where the launch without
    // a station below carries the number of aircraft in its air group.
    EXPECT_EQ(static_cast<LaunchAircraftEvent*>(launches[0])->groupSize, 0) << "one by one to the station";

    // Without a station the whole entry goes up as one air group.
    order.Insert(std::make_unique<PlaneRecRef>(1, e));
    // The reference is made without a count of its own and takes all that is left of entry 3, one
    // aircraft. The entry is therefore launched itself and not split.
    EXPECT_TRUE(LaunchAircraftFromList(order, nullptr));
    launches = Queued(EventType::LaunchAircraft, 50);
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(static_cast<LaunchAircraftEvent*>(launches[1])->entryId, 3);
    EXPECT_EQ(static_cast<LaunchAircraftEvent*>(launches[1])->groupSize, 1);
    order.Insert(std::make_unique<PlaneRecRef>(1, e));
    // Points the reference at an id the carrier does not have, so the order fails at the lookup.
    order.First()->entryId = 99;
    EXPECT_FALSE(LaunchAircraftFromList(order, nullptr)) << "no such entry";
}

TEST_F(AirStationTest, OtherClassesServeByTheStationsNeed)
{
    Group& g = CarrierGroup();
    AddEntry(4, id::kHelicopter, id::kAsw, 2);
    // The helicopter carries a hull sonar and ASW stores, but nothing against aircraft.
    PlaneRec helo(9);
    // This entry is not aboard any ship; it is asked for its capabilities and nothing else.
    helo.classId = id::kHelicopter;
    helo.loadoutId = id::kAsw;
    EXPECT_TRUE(helo.GetAswCapabilities() & PlaneRec::kAswSonar);
    // A result of 0 means that the class has no loadout fit for the target.
    EXPECT_EQ(SelectBestLoadout(kTargetAircraft, id::kHelicopter, cv), 0);
    EXPECT_EQ(SelectBestLoadout(kTargetAircraft, id::kFighter, cv), id::kAirToAir);
    EXPECT_TRUE(CheckLoadoutAvailable(id::kStrike, id::kFighter, cv));
    EXPECT_FALSE(CheckLoadoutAvailable(id::kAsw, id::kFighter, cv)) << "not one of the class's loadouts";

    StationRecord& cap = Waiting(g, StationRecord::kCap, id::kFighter, id::kAirToAir);
    EXPECT_FALSE(cap.AssignAircraft(id::kFighter, id::kAirToAir, 100)) << "a helicopter flies no CAP";
    // The station asks for a fighter with air-to-air stores and there is none aboard. What decides
    // then is the need of the station's kind, so the same request that failed for CAP succeeds
    // here with a helicopter.
    StationRecord& dip = Waiting(g, StationRecord::kDippingSonar, id::kFighter, id::kAirToAir);
    ASSERT_TRUE(dip.AssignAircraft(id::kFighter, id::kAirToAir, 100));
    const PlaneRec* split = cv->aircraft.Find(dip.phase);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->classId, id::kHelicopter);
    EXPECT_EQ(split->loadoutId, id::kAsw) << "another class takes its best loadout for the station";
}

TEST_F(AirStationTest, CapPatrolLegsCycleFromTheLeftBearingBackToTheOuterPoint)
{
    Group& g = CarrierGroup();
    Plane& p = Flying(7, id::kFighter, sea, 3000.0);
    StationRecord& s = Aboard(g, p, StationRecord::kCap);
    // Station bearings are relative to the group's axis, so the expected points below add it back.
    const std::int32_t axis = g.StationAxisBearing(s.axisIndex);
    // A row gives the phase before the call, the point expected relative to the axis, and the
    // phase after it. The side legs lie at the middle range, (20 + 40) / 2 = 30 nm, the others on
    // the outer and inner edge. A phase outside 0..3 flies to the point of leg 0 but leaves phase
    // 0, not 1, so leg 0 comes again.
    struct Leg {
        std::int32_t phase;
        std::int32_t range;
        std::int32_t bearing;
        std::int32_t next;
    } legs[] = {
        {3, 30 * kNm, 330 * kDeg, 0}, {0, 40 * kNm, 0, 1}, {1, 30 * kNm, 30 * kDeg, 2},
        {2, 20 * kNm, 0, 3},          {7, 40 * kNm, 0, 0},  // outside 0..3: leg 0
        {-1, 40 * kNm, 0, 0},
    };
    for (const Leg& l : legs) {
        SCOPED_TRACE(l.phase);
        // Manoeuvre gives no new leg while a path is left, so the last row's point has to go
        // first.
        p.ClearPath();
        s.phase = l.phase;
        s.Manoeuvre();
        ASSERT_EQ(p.path.Count(), 1u);
        // The sum is taken in 64 bits, because two 32-bit bearings can overflow before they are
        // wrapped.
        const LatLonPoint want = At(g.location, l.range, WrapStationBearing(std::int64_t{l.bearing} + axis));
        EXPECT_LT(NavMath::RangeFromTo(p.path.First()->location, want), 64);
        EXPECT_EQ(s.phase, l.next);
        bool osm = false;
        // The leg point must carry this event: it asks for the next manoeuvre on arrival, and
        // without it the patrol would stop after one leg.
        for (GameEvent* e = p.path.First()->events.First(); e; e = e->Next()) osm |= e->GetType() == Code(EventType::OSM);
        EXPECT_TRUE(osm);
    }
    s.Manoeuvre();  // a path already flown: nothing
    EXPECT_EQ(s.phase, 0);
}

TEST_F(AirStationTest, AnAewLegBeyondTheTopSpeedIsOutOfStation)
{
    Group& g = CarrierGroup();
    // The aircraft is 200 nm north of a group that heads south, so the gap only widens at the
    // speed set below.
    Plane& p = Flying(7, id::kFighter, At(sea, 200 * kNm, 0), 3000.0);  // astern of a group running south
    StationRecord& s = Aboard(g, p, StationRecord::kAew);
    g.speed.SetRaw(2000);  // no aircraft catches it
    g.course.SetRaw(180 * kDeg);
    s.phase = 0;
    s.Manoeuvre();
    EXPECT_EQ(s.state, StationRecord::kOutOfStation);
    // Phase -1 goes with being out of station.
    EXPECT_EQ(s.phase, -1);
    ASSERT_EQ(p.path.Count(), 1u) << "the aircraft still gets the leg point";
    // No time has passed and the aircraft has not moved: the check itself puts phase and state
    // back, so the next manoeuvre starts at leg 0.
    EXPECT_TRUE(s.CheckOnStation(g.location, 0));
    EXPECT_EQ(s.phase, 0);
    EXPECT_EQ(s.state, StationRecord::kInStation);
}

TEST_F(AirStationTest, ADippingHelicopterStopsDescendsAndDipsFiveMinutes)
{
    Group& g = CarrierGroup();
    // With the group at rest the flight time depends on the helicopter alone, which the expected
    // event time below relies on.
    g.speed.SetRaw(0);
    Plane& h = Flying(7, id::kHelicopter, sea, 300.0);
    StationRecord& s = Aboard(g, h, StationRecord::kDippingSonar);
    s.Manoeuvre();
    ASSERT_EQ(h.path.Count(), 1u);
    const PathPoint* dip = h.path.First();
    // The point is not fixed in advance, so its range is held to the station's band of 20 to 40
    // nm, with 64 range units of slack for rounding.
    const std::int32_t r = NavMath::RangeFromTo(g.location, dip->location);
    EXPECT_GE(r, 20 * kNm - 64);
    EXPECT_LE(r, 40 * kNm + 64);
    std::vector<const GameEvent*> events;
    for (const GameEvent* e = dip->events.First(); e; e = e->Next()) events.push_back(e);
    ASSERT_EQ(events.size(), 3u);
    // The order on the point matters to this check: first the request for the next manoeuvre, then
    // the stop, then the descent.
    ASSERT_EQ(events[0]->GetType(), Code(EventType::OSM));
    const std::uint16_t v = h.GetMaxSpeedAtAltitude(1, 300.0, true);
    // v * 4096 is the distance flown in an hour in range units, so this is in seconds. A range of
    // 20 * 4096 at speed 100 takes 720 s, and with the 300 s dip the next manoeuvre is due at 1000
    // + 720 + 300 = 2020.
    const auto flight = static_cast<std::uint32_t>(r * 3600.0 / (v * 4096.0));
    EXPECT_NEAR(static_cast<double>(events[0]->GetTime()), 1000.0 + flight + 300.0, 3.0);
    ASSERT_EQ(events[1]->GetType(), Code(EventType::SetSpeed));
    EXPECT_EQ(static_cast<const SetSpeedEvent*>(events[1])->Speed(), 0);
    ASSERT_EQ(events[2]->GetType(), Code(EventType::SetAlt));
}

TEST_F(AirStationTest, AnInterceptorWithinSevenMilesIsTakenBackFartherItFliesHome)
{
    Group& g = CarrierGroup();
    Plane& p = Flying(7, id::kFighter, At(sea, 6 * kNm, 90 * kDeg), 3000.0);
    StationRecord& s = Aboard(g, p, StationRecord::kAirIntercept);
    // At 6 nm the interceptor is taken back at once: its member mode becomes 9 and it needs no
    // path.
    s.Manoeuvre();
    EXPECT_EQ(g.members.Find(7)->mode, 9);
    EXPECT_EQ(p.path.Count(), 0u);

    p.SetLocation(At(sea, 12 * kNm, 90 * kDeg));
    s.KeepStation();
    ASSERT_EQ(p.path.Count(), 1u);
    // The way home is one point at the group's own position. The event on it has the station
    // checked again on arrival.
    EXPECT_LT(NavMath::RangeFromTo(p.path.First()->location, g.location), 64);
    ASSERT_NE(p.path.First()->events.First(), nullptr);
    EXPECT_EQ(p.path.First()->events.First()->GetType(), Code(EventType::KeepStation));
    // The change of height is queued for the aircraft at once; it does not wait for the path
    // point.
    EXPECT_EQ(Queued(EventType::SetAlt, 7).size(), 1u) << "the group flies lower";
}

TEST_F(AirStationTest, AnAirGroupsFighterFollowsTheGroupsPathOrFliesBackToItAndWaitsWhileItLaunches)
{
    // The fighter's kind-9 station: its group flies on, the fighter's manoeuvre decides where it goes.
    enum class Expect { Waits, GroupPoint, BackToGroup, AtGroup };
    struct Case {
        const char* what;
        bool launching;
        bool groupPath;
        std::int32_t offset;  // fighter from the group, east
        Expect expect;
    } cases[] = {
        {"group under way, fighter in station", false, true, 0, Expect::GroupPoint},
        {"group under way, fighter 3 nm off", false, true, 3 * kNm, Expect::GroupPoint},
        {"group still launching", true, true, 0, Expect::Waits},
        {"group without a path, fighter away", false, false, 6 * kNm, Expect::BackToGroup},
        {"group without a path, fighter on it", false, false, 0, Expect::AtGroup},
    };
    // All rows share one world, so ids keep rising: the first row uses 90 and 91, the last 98 and
    // 99.
    std::uint16_t next = 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint16_t gid = next++, fid = next++;
        auto made = std::make_unique<AirGroup>();
        // An air group is a unit and a group at once, so it carries the same number as its unit id
        // and its group id.
        made->SetId(gid);
        made->SetGroupId(gid);
        made->sideId = 1;
        made->SetLocation(sea);
        auto& g = *static_cast<AirGroup*>(World().Units().Insert(std::move(made)));
        Plane& f = Flying(fid, id::kFighter, sea, 3000.0);
        // Without a template the member gets a station of the kAir kind, the one under test.
        g.AddMember(fid, nullptr);
        StationRecord* s = g.FindMemberStation(fid);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->kind, StationRecord::kAir);
        g.SetSpeed(g.GetMaxSpeedAtAltitude(1, g.altitude, true), g.altitude, true);
        ASSERT_NE(g.GetPropulsionSetting(), throttle::kIdle) << "under way, not on its guide";
        if (c.launching) g.airFlags.SetBits(AirGroup::kLaunching);
        const LatLonPoint ahead = At(sea, 40 * kNm, 90 * kDeg);
        if (c.groupPath) {
            auto* point = new PathPoint();
            point->SetLocation(ahead);
            // The order on the group's point lets the check see that the fighter copies the
            // point's events along with its position.
            point->AddEvent(new SetAltEvent(gid, 5000.0));
            g.path.Append(point);
        }
        // Joining the group may already have given the fighter a path. It is cleared here, and the
        // queued events below, so that the counts show what this Manoeuvre did and nothing
        // earlier.
        f.ClearPath();
        f.SetLocation(At(sea, c.offset, 90 * kDeg));
        // No row is more than 10 nm off, so all start in station, even the fighter at 6 nm. It is
        // sent back for its distance, not for its state.
        s->state = c.offset > 10 * kNm ? StationRecord::kOutOfStation : StationRecord::kInStation;
        World().Events().RemoveUnitEvents(fid, Code(EventType::OSM));
        World().Events().RemoveUnitEvents(fid, Code(EventType::Station));
        s->Manoeuvre();

        switch (c.expect) {
        case Expect::Waits:
            EXPECT_EQ(f.path.Count(), 0u);
            ASSERT_EQ(Queued(EventType::OSM, fid).size(), 1u);
            // The fighter does not give up its turn: the manoeuvre is asked for again one second
            // later.
            EXPECT_EQ(Queued(EventType::OSM, fid)[0]->GetTime(), World().GameTime() + 1);
            break;
        case Expect::GroupPoint: {
            ASSERT_EQ(f.path.Count(), 1u) << "the group's next point";
            const PathPoint* p = f.path.First();
            EXPECT_LT(NavMath::RangeFromTo(p->location, ahead), 64);
            ASSERT_NE(p->events.First(), nullptr) << "with the point's orders";
            EXPECT_EQ(p->events.First()->GetType(), Code(EventType::SetAlt));
            // A later manoeuvre, while the path holds, asks again at its end.
            s->Manoeuvre();
            // Still one point: the second call adds no leg, it puts the request at the end of the
            // last point's events.
            ASSERT_EQ(f.path.Count(), 1u);
            EXPECT_EQ(f.path.Last()->events.Last()->GetType(), Code(EventType::OSM));
            break;
        }
        case Expect::BackToGroup:
            ASSERT_EQ(f.path.Count(), 1u);
            EXPECT_LT(NavMath::RangeFromTo(f.path.First()->location, g.location), 64);
            EXPECT_EQ(f.path.First()->altitude, g.altitude);
            ASSERT_NE(f.path.First()->events.First(), nullptr);
            // On arrival the fighter asks to be put on its station, where the fighter already at
            // the group asks for that within a second.
            EXPECT_EQ(f.path.First()->events.First()->GetType(), Code(EventType::Station));
            break;
        case Expect::AtGroup:
            EXPECT_EQ(f.path.Count(), 0u);
            ASSERT_EQ(Queued(EventType::Station, fid).size(), 1u);
            EXPECT_EQ(Queued(EventType::Station, fid)[0]->GetTime(), World().GameTime() + 1);
            break;
        }
    }
}

TEST_F(AirStationTest, AnAirGroupsFighterKeepingStationIsPutOnTheGroupAndAsksForItsManoeuvre)
{
    auto made = std::make_unique<AirGroup>();
    made->SetId(90);
    made->SetGroupId(90);
    made->sideId = 1;
    made->SetLocation(sea);
    auto& g = *static_cast<AirGroup*>(World().Units().Insert(std::move(made)));
    Plane& f = Flying(91, id::kFighter, sea, 3000.0);
    g.AddMember(91, nullptr);
    StationRecord* s = g.FindMemberStation(91);
    ASSERT_NE(s, nullptr);
    f.SetLocation(At(sea, 15 * kNm, 0));
    EXPECT_FALSE(s->CheckOnStation(g.location, 0)) << "15 nm off";
    s->KeepStation();
    // The positions are equal, not just close: the fighter is set on the group and does not fly
    // there, although it was 15 nm away.
    EXPECT_EQ(f.location, g.location);
    EXPECT_EQ(s->state, StationRecord::kInStation);
    EXPECT_EQ(Queued(EventType::OSM, 91).size(), 1u);
}

}  // namespace

namespace {

using namespace formtest;
namespace id = annexdata::id;

// Plays whole launches on the game clock. The helpers turn stations, units and entries into short
// strings, so that a failed check shows the whole state and two games can be compared as text.
class CarrierAirTest : public AirStationTest {
protected:
    // Once a station is filled its id is the aircraft's unit id, so the result can go straight to
    // FindUnit. It is 0 if no station of the kind is filled, and the first one found if several
    // are.
    std::uint16_t FlyingStation(Group& g, std::uint16_t kind)
    {
        for (const StationRecord* s = g.airStations.list.First(); s; s = IDListOf<StationRecord>::Next(s))
            if (s->kind == kind && s->state == StationRecord::kFilled) return s->GetId();
        return 0;
    }
    std::string States(Group& g)
    {
        // The state is stored as a letter: "4:L50 " is a station of kind 4, launching, under host
        // 50.
        std::string out;
        for (const StationRecord* s = g.airStations.list.First(); s; s = IDListOf<StationRecord>::Next(s))
            out += std::to_string(s->kind.Get()) + ":" + static_cast<char>(s->state.Get()) + std::to_string(s->GetId()) + " ";
        return out;
    }
    /// Units with their groups, the group's air stations and the carrier's entries (count, air group).
    static std::string Summary(Arena& world, std::uint16_t groupId)
    {
        std::string out;
        for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u))
            out += std::to_string(u->GetId()) + u->TypeLetter() + std::to_string(u->groupId.Get()) + " ";
        auto* grp = dynamic_cast<Group*>(world.Units().Find(groupId));
        for (const StationRecord* s = grp ? grp->airStations.list.First() : nullptr; s; s = IDListOf<StationRecord>::Next(s))
            out += std::to_string(s->kind.Get()) + static_cast<char>(s->state.Get()) + std::to_string(s->GetId()) + " ";
        // The carrier is looked up in the world passed in, because cv points into the game the
        // test began with. Entry 3 with one aircraft and no air group reads "e3x1g0 ".
        if (auto* ship = dynamic_cast<Ship*>(world.Units().Find(50)))
            for (const PlaneRec* e = ship->aircraft.First(); e; e = PlaneRecList::Next(e))
                out += "e" + std::to_string(e->GetId()) + "x" + std::to_string(e->count) + "g" + std::to_string(e->airGroupId) + " ";
        return out;
    }
    // Writes the running game without ending it, so the test can play the same game on and use its
    // end as the measure for the reloaded one.
    std::string SaveMid()
    {
        session->fileVersion = ScenarioHeader::GameFormatVersion();
        session->header.SetName("Air");
        ByteWriter mid;
        EXPECT_TRUE(WriteGameFile(*session, mid, false));
        return mid.Data();
    }
    std::unique_ptr<Session> Load(const std::string& bytes)
    {
        auto loaded = std::make_unique<Session>();
        // The new session is made current before it is read and stays current afterwards, so the
        // caller has to set its own again before this one is destroyed.
        SetCurrentSession(loaded.get());
        ByteReader r(bytes);
        std::string error;
        EXPECT_TRUE(ReadGameFile(*loaded, r, dir.Dir(), error)) << error;
        return loaded;
    }
    static std::string Save(Session& s)
    {
        ByteWriter w;
        EXPECT_TRUE(WriteGameFile(s, w, false));
        return w.Data();
    }
    /// The saved game loads, saves and loads again to the same bytes (a load adds its alarm once), and
    /// played on to `until` ends as the uninterrupted game did.
    void ExpectReloadsAlike(const std::string& mid, std::uint32_t until, const std::string& uninterrupted)
    {
        // A repeatable run carries the random generator through the file; otherwise a load goes on
        // with a sequence of its own, seeded from the clock, and two saves a second apart differ.
        SetRepeatableRun(true);
        auto first = Load(mid);
        // The comparison starts from this second save and not from mid, because the first load
        // adds its alarm and may change the bytes.
        const std::string once = Save(*first);
        auto loaded = Load(once);
        // EXPECT_TRUE on the comparison keeps the two binary strings out of the failure message.
        EXPECT_TRUE(Save(*loaded) == once);
        SetRepeatableRun(false);
        // The reloaded game takes the fixture's place and is the one played on; loaded now holds
        // the original game.
        session.swap(loaded);
        RunUntil(until);
        EXPECT_EQ(Summary(World(), 100), uninterrupted);
        // No session is current while the two old ones are destroyed. The original goes with them,
        // so cv and any Group or entry reference taken before this call are dead afterwards, and a
        // test must make this call its last step.
        SetCurrentSession(nullptr);
        loaded.reset();
        first.reset();
        SetCurrentSession(session.get());
    }
};

TEST_F(CarrierAirTest, StationsLaunchFlyTheirLegsReturnAndLand)
{
    Group& g = CarrierGroup();
    g.speed.SetRaw(0);
    cv->freeAircraftSpace.SetRaw(20);
    AddEntry(3, id::kFighter, id::kAirToAir, 2);
    AddEntry(4, id::kHelicopter, id::kAsw, 1);
    Waiting(g, StationRecord::kCap, id::kFighter, id::kAirToAir);
    Waiting(g, StationRecord::kDippingSonar, id::kHelicopter, id::kAsw);
    g.RequestAircraftForOpenStations();
    // Both stations launch from host 50: kind 4 is the CAP, kind 6 the dipping sonar.
    EXPECT_EQ(States(g), "4:L50 6:L50 ") << States(g);

    // By 125 seconds both aircraft are in the world; the save test below relies on neither being
    // there after 60.
    RunUntil(1000 + 125);
    const std::uint16_t fighter = FlyingStation(g, StationRecord::kCap);
    const std::uint16_t helo = FlyingStation(g, StationRecord::kDippingSonar);
    ASSERT_NE(fighter, 0) << States(g);
    ASSERT_NE(helo, 0) << States(g);
    Unit* f = FindUnit(fighter);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->TypeLetter(), 'P');
    EXPECT_TRUE(g.IsMember(fighter));
    EXPECT_EQ(f->networkId, cv->networkId) << "on its host's data link";
    ASSERT_NE(g.formation.Find(fighter), nullptr);
    EXPECT_EQ(g.formation.Find(fighter)->kind, StationRecord::kCap);
    EXPECT_EQ(cv->aircraft.Find(3)->count, 1) << "one fighter stays aboard";

    // The CAP flies its legs round the sector.
    RunUntil(World().GameTime() + 3 * 3600);
    // Looked up again by id, since a run can delete units and leave the earlier pointer dangling.
    f = FindUnit(fighter);
    ASSERT_NE(f, nullptr);
    const std::int32_t out = NavMath::RangeFromTo(g.location, f->location);
    // The band is the station's 20 to 40 nm with 5 nm to spare on both sides, as the aircraft may
    // be anywhere between two leg points.
    EXPECT_GT(out, 15 * kNm) << "out on its patrol";
    EXPECT_LT(out, 45 * kNm);
    const StationRecord* cap = g.formation.Find(fighter);
    ASSERT_NE(cap, nullptr);

    // Called home, it lands; its station waits again and the fighter left aboard relieves it.
    ScheduleEvent(new LandAircraftEvent(fighter, 50));
    RunUntil(World().GameTime() + 2 * 3600);
    EXPECT_EQ(FindUnit(fighter), nullptr) << States(g);
    // Summed over all entries, because a landed aircraft need not go back into the entry it came
    // from.
    std::uint32_t aboard = 0;
    for (const PlaneRec* e = cv->aircraft.First(); e; e = PlaneRecList::Next(e))
        if (e->classId == id::kFighter) aboard += e->count;
    EXPECT_GE(aboard, 1u);
    EXPECT_NE(FlyingStation(g, StationRecord::kCap), 0) << States(g);
}

TEST_F(CarrierAirTest, ASaveInTheMiddleOfALaunchLoadsAlikeAndEndsAlike)
{
    Group& g = CarrierGroup();
    g.speed.SetRaw(0);
    cv->freeAircraftSpace.SetRaw(20);
    AddEntry(3, id::kFighter, id::kAirToAir, 2);
    AddEntry(4, id::kHelicopter, id::kAsw, 1);
    Waiting(g, StationRecord::kCap, id::kFighter, id::kAirToAir);
    Waiting(g, StationRecord::kDippingSonar, id::kHelicopter, id::kAsw);
    cv->aircraftSpace.SetRaw(40);
    cv->RecomputeFreeAircraftSpace();
    g.RequestAircraftForOpenStations();
    RunUntil(1000 + 60);  // launched, not yet in the world
    // Makes sure that the save falls into the gap where the station is launching and no aircraft
    // exists yet. If launch times change, the 60 seconds have to move with them.
    ASSERT_EQ(FlyingStation(g, StationRecord::kCap), 0);
    const std::string mid = SaveMid();

    RunUntil(1000 + 400);
    const std::string uninterrupted = Summary(World(), 100);
    // Kind 4 in state F means that the CAP is filled. Without this check two games in which
    // nothing ever launched would also compare alike.
    EXPECT_NE(uninterrupted.find("4F"), std::string::npos) << uninterrupted;
    ExpectReloadsAlike(mid, 1000 + 400, uninterrupted);
}

TEST_F(CarrierAirTest, AStrikeSavedBetweenItsAircraftReloadsAliveAndTheRestJoinTheSameAirGroup)
{
    Group& g = CarrierGroup();
    g.speed.SetRaw(0);
    cv->aircraftSpace.SetRaw(40);
    cv->RecomputeFreeAircraftSpace();
    PlaneRec& e = AddEntry(3, id::kFighter, id::kAirToAir, 3);
    // The launch is ordered directly, with no station behind it, so the three aircraft form one
    // air group.
    auto* launch = new LaunchAircraftEvent(50, 3);
    launch->groupSize = 3;
    ScheduleEvent(launch);
    RunUntil(1000 + 130);  // one aircraft up, the second announced, the third aboard
    // The entry keeps the id of the air group it is feeding. The aircraft still to come find their
    // group through it, so it has to survive the save.
    const std::uint16_t group = e.airGroupId;
    ASSERT_NE(group, 0);
    ASSERT_NE(dynamic_cast<AirGroup*>(FindUnit(group)), nullptr);
    EXPECT_EQ(e.count, 1);
    const std::string mid = SaveMid();

    RunUntil(1000 + 600);
    const std::string uninterrupted = Summary(World(), 100);
    // Found again after the run under the id noted before it: three members there show that the
    // later aircraft joined the first one's group and made none of their own.
    auto* airGroup = dynamic_cast<AirGroup*>(FindUnit(group));
    ASSERT_NE(airGroup, nullptr);
    EXPECT_EQ(airGroup->GroupMemberIds().size(), 3u) << uninterrupted;
    ExpectReloadsAlike(mid, 1000 + 600, uninterrupted);
}

}  // namespace

namespace {

using namespace formtest;
namespace id = annexdata::id;

class SonobuoyStationTest : public CarrierAirTest {
protected:
    void SetUp() override
    {
        CarrierAirTest::SetUp();
        annexdata::AddShipFixtureRecords();
        annexdata::AddAttackFixtureRecords();
        // The helicopter's buoys hear with the plain hydrophone.
        WeaponAnnex->Find(id::kSonobuoy)->sensors = {{id::kPlainHydrophone, 0xFF}};
        // Room on the helicopter's radio for a whole line of buoys.
        CommAnnex->Find(id::kRadio)->channels = 32;
    }
    // The pointers hold until the next run of the clock, which can remove lines from the world.
    std::vector<SonobuoyLine*> Lines()
    {
        std::vector<SonobuoyLine*> out;
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u))
            if (u->TypeLetter() == 'L') out.push_back(static_cast<SonobuoyLine*>(u));
        return out;
    }
};

TEST_F(SonobuoyStationTest, AHelicopterLaysALineAcrossTheSectorAndTheLineHearsASubmarine)
{
    Group& g = CarrierGroup();
    g.speed.SetRaw(0);
    cv->freeAircraftSpace.SetRaw(20);
    AddEntry(4, id::kHelicopter, id::kAsw, 1);
    Waiting(g, StationRecord::kSonoBuoy, id::kHelicopter, id::kAsw);
    // Ahead of the group the leg runs from 330 to 30 degrees at the outer range (40 nm), 34.6 nm north
    // of the group at its middle: a boat lies a mile and a half beyond it.
    auto boat = std::make_unique<Sub>(300, id::kNuclearSub);
    boat->sideId = 2;
    // The middle of the leg is 40 * cos 30 = 34.6 nm from the group, so at 36 nm the boat lies 1.4
    // nm beyond it.
    boat->SetLocation(At(sea, 36 * kNm, 0));
    boat->SetAltitude(-50.0);
    Sub& sub = *static_cast<Sub*>(World().Units().Insert(std::move(boat)));
    sub.SetFlags(0x7000);
    sub.SetSpeed(20, -50.0, true);
    g.RequestAircraftForOpenStations();
    // The helicopter meets the leg's west end and lays buoys 4 nm apart (as far as the hydrophone is
    // rated to hear); the group lies still, so the next leg is asked for 900 s after the meeting.
    RunUntil(1000 + 2400);
    std::vector<SonobuoyLine*> lines = Lines();
    ASSERT_FALSE(lines.empty()) << States(g);
    SonobuoyLine& line = *lines[0];
    ASSERT_TRUE(line.IsActive());
    EXPECT_GE(line.BuoyCount(), 3) << "buoys down on the leg so far";
    EXPECT_EQ(line.sideId, 1);
    // Counted from the units in the world and compared with the line's own count, so a buoy lost
    // from either side shows.
    std::uint16_t buoys = 0;
    for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u)) {
        // Other weapons share the letter W, so the weapon type and the line's id must match too.
        // The cast is good only after the letter check.
        if (u->TypeLetter() != 'W') continue;
        const auto* w = static_cast<Weapon*>(u);
        if (w->weaponType != weapon::kSonobuoy || w->lineId != line.GetId()) continue;
        ++buoys;
        // Both flags must be off.
        EXPECT_EQ(w->Flags() & (Unit::kFlagSenses | Unit::kFlagDetectable), 0u) << "the line hears for its buoys";
        EXPECT_NE(w->networkId, 0);
    }
    EXPECT_EQ(buoys, line.BuoyCount());
    EXPECT_NEAR(static_cast<double>(line.lineBearing.Get()) / kDeg, 90.0, 3.0) << "across the sector, west to east";
    Network* net = FindNetwork(line.networkId);
    ASSERT_NE(net, nullptr);
    ASSERT_NE(net->FindContact(300), nullptr) << "the boat is held";
    // The line offers the boat to the buoy nearest it along the line.
    ASSERT_TRUE(line.InSearchRect(sub.location));
    const std::uint16_t nearest = line.ChooseBuoy(sub.location);
    ASSERT_NE(nearest, 0);
    // Buoys lie 4 nm apart, so one is at most 2 nm along the line from the boat. With the 1.4 nm
    // offset that makes about 2.4 nm, within the limit of 3.
    EXPECT_LT(NavMath::RangeFromTo(FindUnit(nearest)->location, sub.location), 3 * kNm);
    // Out of buoys the helicopter is relieved; the buoys' life ends and the lines go with them.
    RunUntil(1000 + 4 * 3600);
    // line, net and the pointers in lines refer to units of the earlier moment and must not be
    // used after this run.
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(FindAnySonobuoy(*cv, nullptr, nullptr), 0);
}

}  // namespace
