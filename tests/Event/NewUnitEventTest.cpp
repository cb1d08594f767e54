/*
 * Runs creation events through HandleEvent and checks what the world holds afterwards: the unit
 * built, the events queued, the mission notices, the count of reported losses and the error texts.
 * A test lays out a path with Point, puts it in an event and passes that to Handle, which looks
 * the built unit up by id. Events refer to hosts, launchers, targets and group members by id, so a
 * test that needs one adds it to the world first. The loss recorder and the notices outlive a
 * single test, which is why the fixture clears them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Arena/Components/Weapon.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DeleteUnitEvent.h"
#include "Event/NewUnitEvent.h"
#include "navigation/Navigate.h"
#include "scenario/Side.h"
#include "Event/WeaponAttackEvent.h"
#include "sensors/Contact.h"
#include "sensors/NewContactEvent.h"
#include "Event/WeaponFireEvents.h"
#include "MISSION/AirFacility.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/MissionNotices.h"
#include "Math/NavMath.h"
#include "annex/AnnexLists.h"
#include "scenario/Side.h"
#include "scenario/VictoryHooks.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;
constexpr std::int32_t kMin = 4096;      // one arc-minute
// A degree in the same units is 60 * 4096 = 245760, the number that turns a course into whole
// degrees further down.
constexpr std::int32_t kDeg = 60 * kMin;

// Returns the new point, not the head of the chain it was appended to. To build a path of several
// points, keep the first one, pass each point as the after argument of the next, and give the
// event the first: a = Point(0, 0), then Point(0, 20 * kMin, 20.0, a), then an event made with a.
// The points are allocated raw and no test deletes them; the chain goes to the event.
PathPoint* Point(std::int32_t lat, std::int32_t lon, double altitude = 0.0, PathPoint* after = nullptr)
{
    auto* p = new PathPoint();
    p->SetLocation(LatLonPoint{lat, lon});
    p->altitude = altitude;
    if (after) LinkedList<PathPoint>::AppendChain(p, after);
    return p;
}

// Gives the tests a fresh world in which side 1 is the player's and side 2 is the other one. The
// helpers place hosts straight into the world, so the event under test is the one that does the
// building.
class NewUnitEventTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        InstallAircraftAndWeaponModels();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        World().Sides().AddSide(1);
        // No side beyond 1 and 2 is added, and a later test relies on side 9 being absent.
        World().Sides().AddSide(2);
        World().Sides().SetCurrentSide(1);
        // Times in the tests count from this clock: an event stamped 1000 is on time, and one
        // stamped 960 is 40 late.
        World().SetGameTime(1000);
        // The recorder is reset here because the tests compare its report count with absolute
        // numbers such as 1, 2 and 4.
        VictoryRecorders() = {};
        ClearMissionNotices();
    }
    void TearDown() override
    {
        ClearMissionNotices();
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    /// Handles the event; the unit it built, null when none.
    Unit* Handle(NewUnitEvent& e)
    {
        // HandleEvent is expected to return false whether or not a unit was built, so the outcome
        // is read from BuiltUnitId, where 0 means none.
        EXPECT_FALSE(e.HandleEvent());
        return e.BuiltUnitId() ? FindUnit(e.BuiltUnitId()) : nullptr;
    }
    Ship& AddCarrier(std::uint16_t unitId)
    {
        auto s = std::make_unique<Ship>(unitId, id::kCarrier);
        s->sideId = 1;
        s->SetLocation(LatLonPoint{0, 0});
        // The world owns the ship from here on and s is empty after the move, so the reference has
        // to come from the pointer that Insert returns.
        return *static_cast<Ship*>(World().Units().Insert(std::move(s)));
    }
    // A plane event names this entry by its id next to the host's id. The mission number given
    // here turns up in the notice posted for the plane that takes the entry.
    PlaneRec& AddEntry(Ship& host, std::uint16_t entryId, std::uint16_t classId, std::uint16_t mission = 0)
    {
        auto e = std::make_unique<PlaneRec>(entryId);
        e->hostId = host.GetId();
        e->classId = classId;
        e->count = 0;  // its aircraft launched
        e->missionId = mission;
        return *host.aircraft.Insert(std::move(e));
    }
    std::uint32_t Queued(EventType t)
    {
        std::uint32_t n = 0;
        // A null start searches from the front of the queue, and passing the last match continues
        // behind it, so each matching event is counted once.
        for (GameEvent* e = FindNextEvent(nullptr, Code(t)); e; e = FindNextEvent(e, Code(t))) ++n;
        return n;
    }
};

TEST_F(NewUnitEventTest, EachKindStartsWithItsAltitudeSpeedAndStatus)
{
    AddCarrier(50);
    struct Case {
        char kind;
        std::uint16_t db;
        std::uint16_t host;
        double altitude;
        double ordered;  // 0: none expected
        std::uint16_t status;
    };
    // The planes here name no host and start at 101; the next test launches from a carrier at sea
    // level and expects 31 instead.
    const Case cases[] = {
        {'S', id::kDestroyer, 0, 0.0, 0.0, 0x1000},
        {'S', id::kCarrier, 0, 0.0, 0.0, 0x2000},
        {'U', id::kDieselSub, 0, -50.0, 0.0, 0x3000},
        {'P', id::kFighter, 0, 101.0, 2001.0, 0x5000},
        {'P', id::kHelicopter, 0, 101.0, 101.0, 0x6000},
        {'A', 0, 0, 2001.0, 2001.0, 0x0400},  // an empty air group takes its ordered altitude at once
    };
    std::uint16_t lon = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind) + " " + std::to_string(c.db));
        // The longitude grows by one arc-minute per case, so no two of these units start on the
        // same spot.
        NewUnitEvent e("Named", c.kind, 1, c.db, 0, Point(0, lon++ * kMin), c.host, 0, 0, 0);
        Unit* u = Handle(e);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->TypeLetter(), c.kind);
        EXPECT_DOUBLE_EQ(u->altitude, c.altitude);
        // The mask drops the low nine bits, so only the status bits above them are compared.
        EXPECT_EQ(u->displayFlags & 0xFE00, c.status);
        // Handling clears the event's database id.
        EXPECT_EQ(e.databaseId, 0);
        if (c.ordered != 0.0) {
            EXPECT_DOUBLE_EQ(u->GetOrderedAltitude(), c.ordered);
        }
        if (c.kind == 'S') {
            EXPECT_EQ(u->speed, 15);
            EXPECT_EQ(u->name, "Named");
            EXPECT_EQ(u->Flags() & 0x7000u, 0x7000u);
        }
        EXPECT_EQ(u->navigationFlags, Nav2Game::GetDefaultThreats(u->GetId())) << "the kind's default threats";
        EXPECT_NE(u->navigationFlags, 0u);
        // An air group is left out because the network check applies only to the ships, the
        // submarine and the planes.
        if (c.kind != 'A') {
            EXPECT_NE(u->networkId, 0);  // a network of its own
            EXPECT_NE(FindNetwork(u->networkId), nullptr);
        }
    }
    EXPECT_EQ(VictoryRecorders().reports, 0u);
}

TEST_F(NewUnitEventTest, PlaneFromAHostAtSeaLevelStartsLowAndTakesTheEntry)
{
    Ship& cv = AddCarrier(50);
    AddEntry(cv, 3, id::kFighter, 7);
    NewUnitEvent e("", 'P', 1, id::kFighter, 0, Point(0, 0), 50, 3, 0, 0);
    Unit* u = Handle(e);
    ASSERT_NE(u, nullptr);
    EXPECT_DOUBLE_EQ(u->altitude, 31.0);
    EXPECT_EQ(static_cast<Plane*>(u)->homeBaseId, 50);
    EXPECT_EQ(cv.aircraft.Find(3), nullptr);  // taken off the host
    // This must stop the test on failure, since calling back() on an empty list is undefined.
    ASSERT_FALSE(MissionNotices().empty());
    EXPECT_EQ(MissionNotices().back().missionId, 7);
    EXPECT_EQ(MissionNotices().back().unitId, u->GetId());

    // An entry marked for keeping stays.
    AddEntry(cv, 4, id::kFighter).keepOnLaunch = true;
    NewUnitEvent kept("", 'P', 1, id::kFighter, 0, Point(0, 0), 50, 4, 0, 0);
    ASSERT_NE(Handle(kept), nullptr);
    EXPECT_NE(cv.aircraft.Find(4), nullptr);
}

TEST_F(NewUnitEventTest, APlaneTakesItsHostsTadilBlocksAndTheNextFreeCraftNumber)
{
    Ship& cv = AddCarrier(50);
    ASSERT_NE(Network::CreateFor(cv), nullptr);
    // The leading zeros make these octal: 0200 and 0201 are 128 and 129, so the craft block holds
    // exactly two numbers.
    cv.tadilInfo.SetOwnTrackID(TADIL_J::TADILJTrackID15(0100));
    cv.tadilInfo.SetCraftTrackIDBlock(TADIL_J::TADILJTrackID15(0200), TADIL_J::TADILJTrackID15(0201));
    // Keeping the entry lets three events in a row launch from entry 3; otherwise the first plane
    // would take it off the host and the next two would fail.
    AddEntry(cv, 3, id::kFighter).keepOnLaunch = true;
    std::vector<unsigned> owns;
    for (int i = 0; i < 3; ++i) {
        NewUnitEvent e("", 'P', 1, id::kFighter, 0, Point(0, 0), 50, 3, 0, 0);
        Unit* u = Handle(e);
        ASSERT_NE(u, nullptr);
        owns.push_back(u->tadilInfo.GetOwnTrackID().Get());
        if (owns.back() != 0) {
            TADIL_J::TADILJTrackID15 first, last;
            u->tadilInfo.GetCraftTrackIDBlock(first, last);
            EXPECT_EQ(first.Get(), 0200u) << "the host's blocks travel along";
        }
    }
    // Three launches share a block of two: the first plane gets 0200, the second 0201, and the
    // third is still built but has 0 as its own number.
    EXPECT_EQ(owns, (std::vector<unsigned>{0200, 0201, 0})) << "the block used up, a plane flies without a number";
}

TEST_F(NewUnitEventTest, UnitsThatCannotBeBuiltAreReportedLostOnce)
{
    const std::uint32_t units = World().Units().Count();
    // Host gone.
    NewUnitEvent noHost("", 'P', 1, id::kFighter, 0, Point(0, 0), 99, 1, 0, 0);
    EXPECT_EQ(Handle(noHost), nullptr);
    EXPECT_EQ(VictoryRecorders().reports, 1u);
    EXPECT_EQ(Handle(noHost), nullptr);  // handled again: nothing more to report
    EXPECT_EQ(VictoryRecorders().reports, 1u);

    // Host without that entry.
    AddCarrier(50);
    NewUnitEvent noEntry("", 'P', 1, id::kFighter, 0, Point(0, 0), 50, 8, 0, 0);
    EXPECT_EQ(Handle(noEntry), nullptr);
    EXPECT_EQ(VictoryRecorders().reports, 2u);

    // An aircraft class the database lacks and a side that does not exist: reported, nothing built.
    errors.clear();
    NewUnitEvent badClass("", 'P', 1, 777, 0, Point(0, 0), 0, 0, 0, 0);
    EXPECT_EQ(Handle(badClass), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("777"), std::string::npos);
    NewUnitEvent noSide("", 'S', 9, id::kDestroyer, 0, Point(0, 0), 0, 0, 0, 0);
    EXPECT_EQ(Handle(noSide), nullptr);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("side 9"), std::string::npos);
    // The total is one report for each of the four failed events: missing host, missing entry,
    // unknown class and unknown side. Handling noHost a second time added none.
    EXPECT_EQ(VictoryRecorders().reports, 4u);
    EXPECT_EQ(World().Units().Count(), units + 1);  // the carrier only

    // An event that is never handled (a cleared queue) reports nothing.
    { NewUnitEvent dropped("", 'S', 1, id::kDestroyer, 0, Point(0, 0), 0, 0, 0, 0); }
    EXPECT_EQ(VictoryRecorders().reports, 4u);
}

// Without a player side the game builds nothing; the server, which plays no side, builds a side's
// weapon and ship all the same and shows none of their networks.
TEST_F(NewUnitEventTest, WithoutAPlayerSideOnlyTheServerBuilds)
{
    Ship& launcher = AddCarrier(50);
    World().Sides().SetCurrentSide(nullptr);
    SetCurrentNetwork(nullptr);
    // Counted before the refused event, so the later check for two more units also proves that the
    // first ship never entered the world.
    const std::uint32_t units = World().Units().Count();
    NewUnitEvent inGame("", 'S', 2, id::kDestroyer, 0, Point(0, 2 * kMin), 0, 0, 0, 0);
    EXPECT_EQ(Handle(inGame), nullptr);
    EXPECT_EQ(World().Units().Count(), units);
    missions::SetBuild(missions::Build::Server);
    NewUnitEvent ship("", 'S', 2, id::kDestroyer, 0, Point(0, 3 * kMin), 0, 0, 0, 0);
    NewUnitEvent weapon("", 'W', 1, id::kSsm, 0, Point(0, kMin, 0.0, Point(0, 10 * kMin)), launcher.GetId(), 0, 0, 0);
    Unit* builtShip = Handle(ship);
    Unit* builtWeapon = Handle(weapon);
    // The build mode goes back before the assertions, because a failed ASSERT leaves the test at
    // once and would carry the server mode into later tests.
    missions::SetBuild(missions::Build::Game);
    ASSERT_NE(builtShip, nullptr);
    ASSERT_NE(builtWeapon, nullptr);
    EXPECT_EQ(builtShip->sideId, 2);
    EXPECT_EQ(builtWeapon->TypeLetter(), 'W');
    EXPECT_EQ(builtWeapon->sideId, 1);
    EXPECT_EQ(World().Units().Count(), units + 2);
    EXPECT_EQ(World().CurrentNetworkId(), 0);
}

TEST_F(NewUnitEventTest, FirstPointOrdersRunAndThePathStartsAtTheSecondPoint)
{
    PathPoint* a = Point(0, 0);
    // The unit id is 0 because the unit does not exist yet; handling has to fill in the new id,
    // both for this order and for the one left on the second point.
    a->AddEvent(new DeleteUnitEvent(0, 5000));
    PathPoint* b = Point(0, 10 * kMin, 0.0, a);
    b->AddEvent(new DeleteUnitEvent(0, 6000));
    Point(0, 20 * kMin, 0.0, b);
    NewUnitEvent e("", 'S', 1, id::kDestroyer, 0, a, 0, 0, 0, 0);
    Unit* u = Handle(e);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->path.Count(), 2u);
    EXPECT_EQ(u->path.First()->location, (LatLonPoint{0, 10 * kMin}));
    // The first point's order is queued for the new unit; the second point still holds its own.
    GameEvent* queued = FindNextEvent(nullptr, Code(EventType::DeleteUnit));
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued->GetUnitId(), u->GetId());
    // Only one delete may be in the queue: the order stamped 6000 stays on its path point until
    // the unit gets there.
    EXPECT_EQ(FindNextEvent(queued, Code(EventType::DeleteUnit)), nullptr);
    // Besides it, the unit's idle mission step waits at that point.
    std::size_t deletes = 0;
    for (GameEvent* ev = u->path.First()->events.First(); ev; ev = ev->Next()) {
        EXPECT_EQ(ev->GetUnitId(), u->GetId());
        if (ev->GetType() == Code(EventType::DeleteUnit)) ++deletes;
    }
    EXPECT_EQ(deletes, 1u);
    // The points went over to the unit, so the event must no longer hold them.
    EXPECT_EQ(e.path.Count(), 0u);
}

TEST_F(NewUnitEventTest, GroupOfTwoAlreadyGroupedUnitsBuildsNothing)
{
    NewUnitEvent first("", 'S', 1, id::kDestroyer, 0, Point(0, 0), 0, 0, 0, 0);
    NewUnitEvent second("", 'S', 1, id::kDestroyer, 0, Point(0, kMin), 0, 0, 0, 0);
    // Ids are kept rather than pointers, and the units are looked up again after the group event
    // has run.
    const std::uint16_t a = Handle(first)->GetId();
    const std::uint16_t b = Handle(second)->GetId();
    NewUnitEvent group("", 'G', 1, 0, 0, Point(0, 0), a, b, 0, 0);
    Unit* g = Handle(group);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(FindUnit(a)->groupId, g->GetId());
    EXPECT_EQ(FindUnit(b)->groupId, g->GetId());
    const std::uint32_t units = World().Units().Count();
    // The same two members are named again, but both now carry a group id, so no second group may
    // appear and the unit count has to stay put.
    NewUnitEvent again("", 'G', 1, 0, 0, Point(0, 0), a, b, 0, 0);
    EXPECT_EQ(Handle(again), nullptr);
    EXPECT_EQ(World().Units().Count(), units);
}

TEST_F(NewUnitEventTest, WeaponFireRecordTakesTheFirstLegsBearingAndTheSummedLegs)
{
    NewUnitEvent launcher("", 'S', 1, id::kDestroyer, 0, Point(0, 0), 0, 0, 0, 0);
    const std::uint16_t shooter = Handle(launcher)->GetId();
    // East 10', then north 10', then (over a degree) far north.
    PathPoint* p0 = Point(0, 0, 20.0);
    PathPoint* p1 = Point(0, 10 * kMin, 20.0, p0);
    PathPoint* p2 = Point(10 * kMin, 10 * kMin, 20.0, p1);
    Point(10 * kMin + 2 * kDeg, 10 * kMin, 20.0, p2);
    NewUnitEvent e("", 'W', 1, id::kSsm, 0, p0, shooter, 0, 0, 0);
    Unit* u = Handle(e);
    ASSERT_NE(u, nullptr);
    auto* w = dynamic_cast<Weapon*>(u);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->shooterId, shooter);
    auto* fire = static_cast<FireEvent*>(FindNextEvent(nullptr, Code(EventType::Fire)));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->firingUnitId, shooter);
    EXPECT_EQ(fire->weaponUnitId, w->GetId());
    EXPECT_EQ(fire->weaponClassId, id::kSsm);
    EXPECT_EQ(fire->weaponCount, 1);

    // The legs from the launch point (where the weapon stood when the record was made).
    const LatLonPoint launch = fire->launchPosition.location;
    RangeBearing l1, l2;
    const std::int32_t r1 = NavMath::FlatRangeBearing(l1, launch, LatLonPoint{0, 10 * kMin});
    const std::int32_t r2 = NavMath::FlatRangeBearing(l2, LatLonPoint{0, 10 * kMin}, LatLonPoint{10 * kMin, 10 * kMin});
    // This leg spans two degrees, so the expected value uses the great circle range, while the two
    // legs of ten arc-minutes use the flat one. Only the distance matters here, so the order of
    // the two ends makes no difference.
    const std::int32_t r3 = NavMath::GreatCircleRange(LatLonPoint{10 * kMin + 2 * kDeg, 10 * kMin}, LatLonPoint{10 * kMin, 10 * kMin});
    EXPECT_EQ(fire->fireBearing, static_cast<std::uint32_t>(l1.bearing));
    EXPECT_EQ(fire->fireRange, static_cast<std::uint32_t>(r1 + r2 + r3));
    EXPECT_NEAR(l1.bearing, 90 * kDeg, kMin);  // due east

    // A weapon with no sensors hangs its attack on the last point; this seeker homes by itself.
    EXPECT_NE(w->sensors.Count(), 0u);
    // The side counts it launched.
    EXPECT_EQ(FindSide(1)->weaponTally[id::kSsm][0], 1u);
    // Unlike the ships, planes and air group of the first test, a weapon gets no default threats.
    EXPECT_EQ(u->navigationFlags, 0u);
}

TEST_F(NewUnitEventTest, AFiredWeaponIsReportedToItsLaunchersNetworkAndATargetSetsHowItHomes)
{
    NewUnitEvent launcher("", 'S', 1, id::kDestroyer, 0, Point(0, 0), 0, 0, 0, 0);
    Unit* shooter = Handle(launcher);
    ASSERT_NE(shooter, nullptr);
    NewUnitEvent enemy("", 'S', 2, id::kDestroyer, 0, Point(0, 20 * kMin), 0, 0, 0, 0);
    const std::uint16_t target = Handle(enemy)->GetId();
    AnnexWeapon* rec = FindAnnexWeapon(id::kSsm);
    ASSERT_NE(rec, nullptr);
    ASSERT_NE(rec->sensors.size(), 0u) << "the table below needs a seeker";

    struct Case {
        const char* what;
        std::uint32_t flags;
        std::uint16_t fourth;
        std::uint8_t homing;
    };
    const Case cases[] = {
        {"a seeker is guided until it acquires", 0, 0, 0},
        {"a director's own weapon", 0x0001, 0, 1},
        {"a director's weapon switched on at launch", 0x2000, 0, 1},
        {"a missile sent to a guidance point", 0, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This changes the shared annex record itself, so the value lasts beyond the loop until
        // TearDown resets the annexes.
        rec->weaponFlags = c.flags;
        // Contact reports from the ships or the previous case would be found first, so they are
        // cleared out. An event has to leave the queue before it is deleted, and the search
        // restarts from the front each time because the old event is gone.
        while (GameEvent* old = FindNextEvent(nullptr, Code(EventType::NewContact))) {
            CancelEvent(old);
            delete old;
        }
        PathPoint* a = Point(0, 0, 20.0);
        Point(0, 20 * kMin, 20.0, a);
        // For a weapon the two ids after the path are launcher and target, where a plane event has
        // host and entry. The last argument becomes the guidance value, and a nonzero one alone is
        // enough to set homing to 1.
        NewUnitEvent e("", 'W', 1, id::kSsm, 0, a, shooter->GetId(), target, 0, c.fourth);
        auto* w = dynamic_cast<Weapon*>(Handle(e));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->targetId, target);
        EXPECT_EQ(w->homing, c.homing);
        EXPECT_EQ(w->guidanceValue, c.fourth);

        auto* report = static_cast<NewContactEvent*>(FindNextEvent(nullptr, Code(EventType::NewContact)));
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->NetworkId(), shooter->networkId.Get());
        ASSERT_NE(report->Report(), nullptr);
        const Contact& r = *report->Report();
        EXPECT_EQ(r.GetId(), w->GetId());
        EXPECT_EQ(r.classId, id::kSsm);
        EXPECT_TRUE(r.changeFlags & Contact::kClassDetermined);
        EXPECT_TRUE(r.HasFlags(0x93, true));
        EXPECT_EQ(r.side, 1);
        // The report holds whole degrees and the division drops the remainder: 90 * 245760 =
        // 22118400 gives 90, while a course even slightly below that would give 89.
        EXPECT_EQ(r.course, w->course / 245760u);
        EXPECT_EQ(r.course, 90u) << "fired due east";
    }
}

TEST_F(NewUnitEventTest, SonobuoyLivesAnHourAndWeaponsMoveForTheirLateness)
{
    NewUnitEvent buoy("", 'W', 1, id::kSonobuoy, 0, Point(0, 0, 0.0), 0, 0, 0, 0);
    Unit* u = Handle(buoy);
    ASSERT_NE(u, nullptr);
    // The path point lies at altitude 0, so the buoy must have been put below the surface while it
    // was built.
    EXPECT_LE(u->altitude, -20.0);
    GameEvent* del = FindNextEvent(nullptr, Code(EventType::DeleteUnit));
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->GetUnitId(), u->GetId());
    // Built at 1000, the buoy has its own deletion queued for 4600.
    EXPECT_EQ(del->GetTime(), 1000u + 3600u);
    EXPECT_EQ(Queued(EventType::Fire), 0u);

    // The path attack goes on the last point of a weapon without sensors.
    PathPoint* a = Point(0, 0, 500.0);
    Point(0, 30 * kMin, 500.0, a);
    NewUnitEvent bomb("", 'W', 1, id::kBomb, 0, a, 0, 0, 0, 0);
    Unit* b = Handle(bomb);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->path.Last(), nullptr);
    ASSERT_EQ(b->path.Last()->events.Count(), 1u);
    EXPECT_EQ(b->path.Last()->events.First()->GetType(), Code(EventType::WeaponAttack));
}

TEST_F(NewUnitEventTest, LateWeaponsMoveByTheLatenessUpToOneExecutionUnit)
{
    // Flies a weapon east from longitude 0, so its longitude after handling is the distance
    // covered. The lambda returns a value, which rules out ASSERT macros; a missing unit therefore
    // fails the EXPECT and yields 0.
    auto travelled = [this](std::uint32_t eventTime) {
        PathPoint* a = Point(0, 0, 500.0);
        Point(0, 60 * kMin, 500.0, a);
        NewUnitEvent e("", 'W', 1, id::kSsm, 0, a, 0, 0, 0, 0);
        e.SetTime(eventTime);
        Unit* u = Handle(e);
        EXPECT_NE(u, nullptr);
        return u ? u->location.longitude.Get() : 0;
    };
    const std::int32_t onTime = travelled(1000);
    const std::int32_t late = travelled(1000 - 40);
    // A distance of 0 would make the comparison below meaningless, since both the expected value
    // and the tolerance are multiples of it.
    EXPECT_GT(onTime, 0);
    // Being 40 late moves the weapon about 15 times as far as being on time, not 40 times, because
    // the catch-up is capped. The tolerance accepts 14.5 to 15.5 times.
    EXPECT_NEAR(static_cast<double>(late), 15.0 * onTime, onTime * 0.5);
}

}  // namespace
