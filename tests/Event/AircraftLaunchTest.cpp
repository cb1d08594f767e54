/*
 * Follows aircraft off a carrier's deck and back. A LaunchAircraftEvent claims a deck entry,
 * counts one aircraft out at each handling and queues new-unit events; those build the air group
 * and planes, and remove the entry once its last aircraft has arrived. A LandAircraftEvent either
 * steers the plane to a meeting point and runs again, or puts it in a deck entry and queues the
 * unit's deletion. Most tests call HandleEvent directly, whose answer tells whether the event
 * wants to run again, and move the game time by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Arena/Components/Mount.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Group.h"
#include "Arena/Formation/StationRecord.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "MISSION/MissionSettings.h"
#include "common/LightCondition.h"
#include "gameui/Game2UIRecorder.h"
#include "gameui/UnitAnimations.h"
#include "sensors/Network.h"
#include "annex/AnnexPlane.h"
#include "Arena/TimeCompression.h"
#include "Event/DeleteUnitEvent.h"
#include "Event/NewUnitEvent.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LandAircraftEvent.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/ReadyAircraftEvent.h"
#include "Math/NavMath.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "scenario/VictoryHooks.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

// Gives each test a carrier, unit 50, at latitude and longitude zero, on side 1 with the game time
// at 1000. The due times expected below are counted from that 1000.
class AircraftLaunchTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The annex records come before the carrier, whose class id refers to them.
        annexdata::FillFixtureAnnexes();
        InstallAircraftAndWeaponModels();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        World().Sides().AddSide(1);
        World().Sides().SetCurrentSide(1);
        World().SetGameTime(1000);
        // The recorders are shared by the whole program, so counts from an earlier test are wiped.
        VictoryRecorders() = {};
        cv = &AddCarrier(50);
    }
    void TearDown() override
    {
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    Ship& AddCarrier(std::uint16_t unitId)
    {
        auto s = std::make_unique<Ship>(unitId, id::kCarrier);
        s->sideId = 1;
        s->SetLocation(LatLonPoint{0, 0});
        // The world's unit list takes ownership; the reference is good until the unit is erased.
        return *static_cast<Ship*>(World().Units().Insert(std::move(s)));
    }
    // The entry goes aboard `cv`, and its host id is fixed to match. Pass a status of 0 for
    // aircraft that still need readying.
    PlaneRec& AddEntry(std::uint16_t entryId, std::uint16_t count, std::uint32_t status = PlaneRec::kReadyBits)
    {
        auto e = std::make_unique<PlaneRec>(entryId);
        e->hostId = 50;
        e->classId = id::kFighter;
        e->count = count;
        e->spaceEach = 2;
        e->status = status;
        return *cv->aircraft.Insert(std::move(e));
    }
    /// Queued new-unit events of that kind, in queue order.
    std::vector<NewUnitEvent*> Queued(char kind)
    {
        // The pointers still belong to the queue; a caller that wants to own one must take it out
        // with CancelEvent first.
        std::vector<NewUnitEvent*> out;
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::NewUnit)); e; e = FindNextEvent(e, Code(EventType::NewUnit)))
            if (static_cast<NewUnitEvent*>(e)->kind == static_cast<std::uint8_t>(kind)) out.push_back(static_cast<NewUnitEvent*>(e));
        return out;
    }
    /// The carrier's position and one arc-minute north of it.
    PathPoint* TwoPoints()
    {
        auto* a = new PathPoint();
        a->SetLocation(cv->location);
        auto* b = new PathPoint();
        // Positions count 4096 units to the arc-minute, which is one nautical mile of latitude.
        b->SetLocation(LatLonPoint{cv->location.latitude.Get() + 4096, cv->location.longitude.Get()});
        LinkedList<PathPoint>::AppendChain(b, a);
        return a;
    }
    Ship* cv = nullptr;
};

TEST_F(AircraftLaunchTest, EachHandlingLaunchesOneAircraftAfterAnAirGroupPerBatch)
{
    PlaneRec& e = AddEntry(3, 4);
    // Constructing the event is enough to mark the entry as launching, before anything is handled.
    LaunchAircraftEvent launch(50, 3);
    EXPECT_TRUE(e.IsLaunching());
    EXPECT_TRUE(e.status & PlaneRec::kLaunchPending);
    launch.groupSize = 2;
    std::vector<std::uint32_t> due;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(launch.HandleEvent());
        // Each handling sets the event's own next time two minutes on, so one event launches the
        // whole entry.
        EXPECT_EQ(launch.GetTime(), World().GameTime() + 120);
        World().SetGameTime(launch.GetTime());
    }
    EXPECT_EQ(e.count, 0);
    // An entry whose aircraft have all been counted out is no longer ready, though it remains
    // until they have entered the world.
    EXPECT_FALSE(e.IsReady());
    EXPECT_FALSE(launch.HandleEvent());  // nothing left
    const auto planes = Queued('P');
    ASSERT_EQ(planes.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Each aircraft is due one second before the next handling: 1119, 1239, 1359 and 1479.
        EXPECT_EQ(planes[i]->GetTime(), 1000u + 119u + 120u * i);
        EXPECT_EQ(planes[i]->first, 50);
        EXPECT_EQ(planes[i]->second, 3);
        ASSERT_NE(planes[i]->path.First(), nullptr);
        EXPECT_EQ(planes[i]->path.Last()->location.latitude, 4096);
    }
    // Four aircraft in batches of two need two groups.
    EXPECT_EQ(Queued('A').size(), 2u);  // before the first and the third
}

TEST_F(AircraftLaunchTest, ASecondLaunchOfALaunchingEntryDoesNothing)
{
    PlaneRec& e = AddEntry(3, 2);
    LaunchAircraftEvent first(50, 3);
    // Finding the entry already claimed, this event keeps a host id of 0. That makes its handling
    // and its cancelling do nothing, so it cannot clear the first launch's mark.
    LaunchAircraftEvent second(50, 3);
    EXPECT_EQ(first.hostId, 50);
    EXPECT_EQ(second.hostId, 0);
    EXPECT_FALSE(second.HandleEvent());
    second.CancelLaunch();
    EXPECT_EQ(e.count, 2);
    EXPECT_TRUE(e.IsLaunching());
}

TEST_F(AircraftLaunchTest, ANotReadyEntryFollowsItsReadyingBySecond)
{
    PlaneRec& e = AddEntry(3, 1, 0);
    LaunchAircraftEvent launch(50, 3);
    EXPECT_FALSE(launch.HandleEvent());  // no readying queued: the launch ends

    auto* ready = new ReadyAircraftEvent(3, 0, 50);
    ready->SetTime(1500);
    ScheduleEvent(ready);
    ASSERT_TRUE(launch.HandleEvent());
    // The launch puts itself one second behind the readying at 1500, so the entry is ready by the
    // time it runs again.
    EXPECT_EQ(launch.GetTime(), 1501u);
    EXPECT_TRUE(Queued('P').empty());

    // The readying runs twice: marked, then ready.
    ASSERT_TRUE(ready->HandleEvent());
    // False means the event is finished; only this second run makes the entry ready.
    EXPECT_FALSE(ready->HandleEvent());
    EXPECT_TRUE(e.IsReady());
    EXPECT_TRUE(launch.HandleEvent());
    EXPECT_EQ(Queued('P').size(), 1u);
}

TEST_F(AircraftLaunchTest, CancellingPutsTheAnnouncedAircraftBackWithoutALoss)
{
    PlaneRec& e = AddEntry(3, 2);
    const std::uint16_t freeBefore = cv->freeAircraftSpace;
    auto* launch = new LaunchAircraftEvent(50, 3);
    launch->SetTime(1000);
    ScheduleEvent(launch);
    ASSERT_TRUE(launch->HandleEvent());
    // The aircraft is counted out when it is announced, not when it enters the world. Cancelling
    // therefore has to give back the one whose new-unit event is still queued.
    EXPECT_EQ(e.count, 1);
    ASSERT_EQ(Queued('P').size(), 1u);
    CancelAircraftLaunch(launch);
    EXPECT_TRUE(Queued('P').empty());
    EXPECT_EQ(e.count, 2);
    EXPECT_FALSE(e.IsLaunching());
    EXPECT_TRUE(e.IsReady());
    EXPECT_EQ(cv->freeAircraftSpace, freeBefore);
    // No report means the withdrawn aircraft was not scored as lost.
    EXPECT_EQ(VictoryRecorders().reports, 0u);
}

TEST_F(AircraftLaunchTest, LaunchedAircraftEnterTheWorldAndTheEmptiedEntryGoes)
{
    AddEntry(3, 2);
    LaunchAircraftEvent launch(50, 3);
    ASSERT_TRUE(launch.HandleEvent());
    World().SetGameTime(launch.GetTime());
    ASSERT_TRUE(launch.HandleEvent());
    auto planes = Queued('P');
    ASSERT_EQ(planes.size(), 2u);
    for (NewUnitEvent* p : planes) {
        // CancelEvent only unlinks the event, so the unique_ptr can take it over and delete it
        // after use.
        CancelEvent(p);
        std::unique_ptr<NewUnitEvent> own(p);
        EXPECT_FALSE(own->HandleEvent());
        // A built id of 0 means no unit was made; the message then shows the last error.
        ASSERT_NE(own->BuiltUnitId(), 0) << (errors.empty() ? std::string() : errors.back()) << " reports " << VictoryRecorders().reports;
        EXPECT_EQ(FindUnit(own->BuiltUnitId())->TypeLetter(), 'P');
    }
    // The second arrival leaves nothing aboard or announced, so the entry itself is removed.
    EXPECT_EQ(cv->aircraft.Find(3), nullptr);
}

/// Runs every queued new-unit event due by `until`, in queue order; answers the units built.
std::vector<std::uint16_t> RunNewUnits(std::uint32_t until)
{
    std::vector<std::uint16_t> built;
    // The search starts again from the front after every event, since handling one may change the
    // queue and a kept position could go stale.
    for (;;) {
        GameEvent* next = nullptr;
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::NewUnit)); e; e = FindNextEvent(e, Code(EventType::NewUnit)))
            if (e->GetTime() <= until) {
                next = e;
                break;
            }
        if (!next) return built;
        CancelEvent(next);
        std::unique_ptr<NewUnitEvent> own(static_cast<NewUnitEvent*>(next));
        own->HandleEvent();
        // An event that built nothing still adds its 0 to the answer.
        built.push_back(own->BuiltUnitId());
    }
}

TEST_F(AircraftLaunchTest, EachBatchFormsOnItsOwnAirGroupWhichFliesOffWhenTheNextForms)
{
    PlaneRec& e = AddEntry(3, 4);
    LaunchAircraftEvent launch(50, 3);
    launch.groupSize = 2;
    std::vector<AirGroup*> groups;
    std::vector<std::uint16_t> planes;
    auto run = [&](std::uint32_t until) {
        for (std::uint16_t u : RunNewUnits(until)) {
            Unit* unit = FindUnit(u);
            ASSERT_NE(unit, nullptr);
            // New-unit events build both kinds of unit, so the results are sorted by type, each
            // list keeping the order of arrival.
            if (auto* g = dynamic_cast<AirGroup*>(unit)) groups.push_back(g);
            else planes.push_back(u);
        }
    };
    for (int i = 0; i < 4; ++i) {
        // On the first pass this looks up to 999 and finds nothing. On the second the time is
        // 1120, so it brings in the aircraft due at 1119.
        run(World().GameTime() - 1);  // the aircraft due a second before this handling
        ASSERT_TRUE(launch.HandleEvent());
        // The group is due at the handling time itself, so it exists well before the first
        // aircraft that joins it.
        run(World().GameTime());  // the air group made by it
        if (i == 0 || i == 2) {
            ASSERT_EQ(groups.size(), static_cast<std::size_t>(i / 2 + 1));
            // Building the group writes its id into the entry, which is how later aircraft of the
            // batch find it. The next batch's group replaces the id.
            EXPECT_EQ(e.airGroupId, groups.back()->GetId());
            EXPECT_TRUE(groups.back()->airFlags & AirGroup::kLaunching) << "a new group sits forming on the deck";
            EXPECT_EQ(groups.back()->location, cv->location);
        }
        if (i == 2) {
            EXPECT_FALSE(groups[0]->airFlags & AirGroup::kLaunching) << "the next batch's group ends the first's forming";
        }
        World().SetGameTime(launch.GetTime());
    }
    // The last aircraft is still on its way; its arrival empties the entry and ends the forming.
    run(World().GameTime() + 1000);
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(planes.size(), 4u);
    // From here `e` refers to a removed entry and must not be read.
    EXPECT_EQ(cv->aircraft.Find(3), nullptr);
    EXPECT_FALSE(groups[1]->airFlags & AirGroup::kLaunching);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Unit* p = FindUnit(planes[i]);
        ASSERT_NE(p, nullptr);
        // Integer division pairs them up: aircraft 0 and 1 with the first group, 2 and 3 with the
        // second.
        EXPECT_EQ(p->groupId, groups[i / 2]->GetId());
        EXPECT_DOUBLE_EQ(p->GetOrderedAltitude(), groups[i / 2]->altitude.Get()) << "a member flies at its group's altitude";
    }
    EXPECT_EQ(groups[0]->GroupMemberIds().size(), 2u);
    EXPECT_EQ(groups[1]->GroupMemberIds().size(), 2u);
}

TEST_F(AircraftLaunchTest, ACancelledLaunchEndsItsGroupsForming)
{
    PlaneRec& e = AddEntry(3, 3);
    auto* launch = new LaunchAircraftEvent(50, 3);
    launch->groupSize = 3;
    launch->SetTime(1000);
    ScheduleEvent(launch);
    ASSERT_TRUE(launch->HandleEvent());
    RunNewUnits(World().GameTime());  // the air group only: the aircraft is due in 119 s
    // The entry's group id leads to the new unit, as the launch event does not return it.
    auto* group = dynamic_cast<AirGroup*>(FindUnit(e.airGroupId));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->airFlags & AirGroup::kLaunching);
    CancelAircraftLaunch(launch);
    EXPECT_EQ(e.count, 3);
    EXPECT_EQ(e.airGroupId, 0);
    // Still readable after the cancel, because the empty group is removed by a queued event rather
    // than at once.
    EXPECT_FALSE(group->airFlags & AirGroup::kLaunching);
    EXPECT_NE(FindNextUnitEvent(Code(EventType::DeleteUnit), nullptr, group->GetId()), nullptr)
        << "a group no aircraft joined is deleted";
}

TEST_F(AircraftLaunchTest, LaunchAndLandingAnimationsPlayForThePlayersHostsAndTheDisplayHoldDefersTheRedraw)
{
    AnnexPlane* fighter = FindAnnexPlane(id::kFighter);
    ASSERT_NE(fighter, nullptr);
    fighter->pictureIndex = 7;
    std::vector<UICallRecord> calls;
    // The listener fills a local vector, so it is taken off again before the test ends.
    SetUICallListener([&](const UICallRecord& r) { calls.push_back(r); });
    auto count = [&](UICall which) {
        return std::count_if(calls.begin(), calls.end(), [&](const UICallRecord& r) { return r.call == which; });
    };
    AnimationsOn() = true;
    // The animation depends on the light at the carrier, so the expected choices are worked out
    // for the same position.
    const int light = static_cast<int>(GetLightConditionAtPosition(cv->location));
    const AnimationChoice launchAnim = ChoosePlaneLaunchAnimation(*fighter, 'S', light);
    const AnimationChoice landAnim = ChoosePlaneLandAnimation(*fighter, 'S', light);
    ASSERT_EQ(launchAnim.kind, AnimationChoice::Animation);
    ASSERT_EQ(landAnim.kind, AnimationChoice::Animation);

    struct Case {
        const char* what;
        bool playersHost;
        bool launchSetting, landSetting;
        // A hold above zero suppresses the redraw but not the animations, as the last case shows.
        std::uint16_t hold;
        std::size_t animations, refreshes;
    };
    const Case cases[] = {
        {"the player's carrier, settings on", true, true, true, 0, 2, 1},
        {"another side's view", false, true, true, 0, 0, 1},
        {"launch setting off", true, false, true, 0, 1, 1},
        {"landing setting off", true, true, false, 0, 1, 1},
        {"display held", true, true, true, 1, 2, 0},
    };
    Ship& elsewhere = AddCarrier(51);  // a unit of the player's view, not linked to the carrier
    std::uint16_t entryId = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The carrier's network is reused if it has one, so repeated cases do not create a second.
        SetCurrentNetwork(c.playersHost ? (FindNetwork(cv->networkId) ? FindNetwork(cv->networkId) : Network::CreateFor(*cv))
                                        : Network::CreateFor(elsewhere));
        GetMissionRules().planeLaunchAnimations = c.launchSetting;
        GetMissionRules().planeLandAnimations = c.landSetting;
        World().displayHold = c.hold;
        // Each case uses up its single aircraft, so it gets an entry of its own, numbered from 11.
        AddEntry(++entryId, 1);
        ResetAnimationRequests();
        calls.clear();
        // The new-unit event is built by hand here, with host 50 and the entry's id, because the
        // launch animation plays on arrival and needs no launch event.
        NewUnitEvent plane("F", 'P', 1, id::kFighter, 0, TwoPoints(), 50, entryId, 0, 0);
        plane.HandleEvent();
        ASSERT_NE(plane.BuiltUnitId(), 0);
        // Checked before the landing, so only the redraw caused by the new aircraft is counted.
        EXPECT_EQ(count(UICall::Refresh), static_cast<long>(c.refreshes));
        LandAircraftEvent land(plane.BuiltUnitId(), 50);
        EXPECT_FALSE(land.HandleEvent());  // it stands on the deck
        // Animations are collected in call order, which puts the launch before the landing when
        // both play.
        std::vector<std::uint32_t> played;
        for (const UICallRecord& r : calls)
            if (r.call == UICall::Animation) played.push_back(r.value);
        ASSERT_EQ(played.size(), c.animations);
        if (c.animations == 2) {
            EXPECT_EQ(played[0], launchAnim.value);
            EXPECT_EQ(played[1], landAnim.value);
        } else if (c.animations == 1) {
            EXPECT_EQ(played[0], c.launchSetting ? launchAnim.value : landAnim.value);
        }
    }
    SetUICallListener(nullptr);
    World().displayHold = 0;
    // The network rules and hold reach beyond this test's locals, so the hold and the rules are
    // put back for later tests.
    ResetMissionRules();
}

TEST_F(AircraftLaunchTest, AFacilityLaunchesOnlyWhatItsPadsTakeAndAGroupWhatItsMembersTake)
{
    auto fac = std::make_unique<Facility>();
    fac->SetId(60);
    fac->sideId = 1;
    auto pad = std::make_unique<AirFacility>(1);
    pad->type = 1;     // runway or pad
    pad->usableSizeClass = 0x1;  // a small helicopter pad
    AirFacility* padRec = fac->airFacilities.Insert(std::move(pad));
    auto* f = static_cast<Facility*>(World().Units().Insert(std::move(fac)));
    auto e = std::make_unique<PlaneRec>(1);
    e->hostId = 60;
    e->classId = id::kHelicopter;
    e->count = 1;
    e->spaceEach = 2;
    e->status = PlaneRec::kReadyBits;
    PlaneRec& helo = *f->aircraft.Insert(std::move(e));
    ASSERT_EQ(helo.GetRunwayClass(), 2);  // a medium pad
    // The pad's size class 1 is below the helicopter's 2, so the launch below ends without
    // counting the aircraft out.
    EXPECT_EQ(LargestLaunchRunwayClass(*f), 1);
    {
        LaunchAircraftEvent launch(60, 1);
        EXPECT_FALSE(launch.HandleEvent());
        EXPECT_EQ(helo.count, 1);
        // Releases the entry. Without this its launching mark would stay and the second launch
        // further down would find it claimed.
        launch.CancelLaunch();
    }
    padRec->usableSizeClass = 0x2;
    EXPECT_EQ(LargestLaunchRunwayClass(*f), 2);
    LaunchAircraftEvent launch(60, 1);
    EXPECT_TRUE(launch.HandleEvent());
    EXPECT_EQ(helo.count, 0);

    auto g = std::make_unique<Group>();
    g->SetId(70);
    g->SetGroupId(70);
    g->sideId = 1;
    auto* group = static_cast<Group*>(World().Units().Insert(std::move(g)));
    group->AddMember(60, nullptr);
    // A group has no pads of its own here; the answer is that of its member, facility 60.
    EXPECT_EQ(LargestLaunchRunwayClass(*group), 2);
}

class LandingTest : public AircraftLaunchTest {
protected:
    // Puts a fighter in the air on side 1 at longitude 0. `lat` is in raw units, so 60 * 4096 is
    // 60 nautical miles north of the carrier.
    Plane& Flying(std::uint16_t unitId, std::int32_t lat, std::uint16_t loadout = 0)
    {
        auto p = std::make_unique<Plane>(id::kFighter, unitId, loadout);
        p->sideId = 1;
        p->SetLocation(LatLonPoint{lat, 0});
        p->SetAltitude(3000.0);
        p->SetSpeed(400, 3000.0, true);
        return *static_cast<Plane*>(World().Units().Insert(std::move(p)));
    }
    /// Meeting time with the stationary carrier at the plane's economical speed.
    std::int32_t MeetTime(Plane& p)
    {
        double low = 0, high = 0;
        std::uint16_t spare = 0;
        const std::uint16_t v = p.ComputeFuelReserve(low, high, spare);
        // The range is in raw units, so dividing by 4096 gives miles and by the speed gives hours.
        // 60 miles at 400 knots is 245760 * 3600 / (400 * 4096) = 540 s; fractions of a second are
        // dropped.
        return static_cast<std::int32_t>(NavMath::RangeFromTo(p.location, cv->location) * 3600.0 / (v * 4096.0));
    }
};

TEST_F(LandingTest, FarAwayApproachesCloseByLands)
{
    Plane& far = Flying(60, 60 * 4096);  // 60 nm north
    LandAircraftEvent approach(60, 50);
    ASSERT_TRUE(approach.HandleEvent());
    EXPECT_GT(approach.GetTime(), 1000u);
    ASSERT_NE(far.path.First(), nullptr);
    // The carrier lies still, so the meeting point is simply where it is now.
    EXPECT_EQ(far.path.First()->location, cv->location);
    EXPECT_EQ(FindNextEvent(nullptr, Code(EventType::DeleteUnit)), nullptr);

    Flying(61, 100);  // almost overhead
    // Sets a known amount of deck space with room for the landing aircraft.
    cv->freeAircraftSpace.SetRaw(40);
    const std::uint16_t freeBefore = cv->freeAircraftSpace;
    LandAircraftEvent land(61, 50);
    EXPECT_FALSE(land.HandleEvent());
    GameEvent* del = FindNextEvent(nullptr, Code(EventType::DeleteUnit));
    ASSERT_NE(del, nullptr);
    // The deck entry appears at once, while the flying unit remains until this queued deletion
    // runs. In between, both exist.
    EXPECT_EQ(del->GetUnitId(), 61);
    const PlaneRec* entry = cv->aircraft.First();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->classId, id::kFighter);
    EXPECT_EQ(entry->count, 1);
    EXPECT_EQ(entry->planeUnitId, 61);
    EXPECT_FALSE(entry->IsReady());
    EXPECT_EQ(cv->freeAircraftSpace, freeBefore - entry->spaceEach) << "the landed aircraft takes its space aboard";
}

TEST_F(LandingTest, APlaneOrderedHomeTwiceLandsOnce)
{
    // The mission's order home and the plane's own (out of ordnance) both come due in one tick.
    Flying(61, 100);  // almost overhead
    cv->freeAircraftSpace.SetRaw(40);
    LandAircraftEvent first(61, 50), second(61, 50);
    EXPECT_FALSE(first.HandleEvent());
    // The plane is still in the world, waiting for its deletion, when the second order comes; it
    // must not be taken aboard again.
    EXPECT_FALSE(second.HandleEvent());
    std::uint32_t aboard = 0;
    // Counts across all entries, since a double landing could show as a second entry or as a
    // higher count in the first.
    for (const PlaneRec* e = cv->aircraft.First(); e; e = PlaneRecList::Next(e)) aboard += e->count;
    EXPECT_EQ(aboard, 1u);
    GameEvent* del = FindNextEvent(nullptr, Code(EventType::DeleteUnit));
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(FindNextEvent(del, Code(EventType::DeleteUnit)), nullptr);
}

TEST_F(LandingTest, TheApproachLeadsAMovingCarrier)
{
    cv->SetSpeed(30, 0.0, true);
    cv->speed.SetRaw(30);
    // Courses use the same scale as positions: 60 * 4096 = 245760 units to the degree, so this is
    // 90 degrees.
    cv->course.SetRaw(90 * 245760);  // steaming east
    Plane& p = Flying(62, 60 * 4096);
    LandAircraftEvent approach(62, 50);
    ASSERT_TRUE(approach.HandleEvent());
    ASSERT_NE(p.path.First(), nullptr);
    // 4096 is one mile, which 30 knots covers in two minutes; the plane needs longer than that for
    // its 60 miles.
    EXPECT_GT(p.path.First()->location.longitude, cv->location.longitude + 4096)
        << "the meeting point lies well east of the carrier's present position";
    // Steaming due east leaves the latitude alone; 64 units, a 64th of a mile, allows for
    // rounding.
    EXPECT_LT(std::abs(p.path.First()->location.latitude.Get() - cv->location.latitude.Get()), 64);
}

TEST_F(LandingTest, TheExecutionUnitDecidesBetweenLandingAndApproaching)
{
    // Find a distance whose meeting time is exactly one execution unit, then one a second longer.
    const std::int32_t unit = TimeCompression().executionUnit_s;
    std::int32_t lat = 1;
    Plane& probe = Flying(70, lat);
    while (MeetTime(probe) < unit) probe.SetLocation(LatLonPoint{++lat * 16, 0});
    // Read before the probe is erased, as the reference dies with the unit.
    const std::int32_t atUnit = probe.location.latitude.Get();
    World().Units().Erase(&probe);
    std::int32_t t = 0;
    {
        Plane& p = Flying(71, atUnit);
        t = MeetTime(p);
        LandAircraftEvent e(71, 50);
        const bool again = e.HandleEvent();
        // A meeting time equal to the execution unit still lands; only a longer one makes the
        // plane approach and the event run again.
        EXPECT_EQ(again, t > unit) << "meeting in " << t << " s";
    }
    // Half a mile takes 1800 / v seconds, 4.5 s at 400 knots, which is enough to tip the decision.
    Plane& p2 = Flying(72, atUnit + 4096 / 2);  // half a mile further: more than a second
    LandAircraftEvent later(72, 50);
    EXPECT_TRUE(later.HandleEvent());
    (void)p2;
}

TEST_F(LandingTest, LogisticsOnReturnsUnfiredPayloadToTheHostsStores)
{
    for (bool logistics : {false, true}) {
        SCOPED_TRACE(logistics);
        session->aircraftLogistics = logistics ? 1 : 0;
        // Each setting gets its own host and plane, so nothing returned in one round is counted in
        // the other.
        Ship& host = AddCarrier(logistics ? 81 : 80);
        Plane& p = Flying(logistics ? 91 : 90, 100, id::kAirToAir);
        std::uint32_t payload = 0;
        std::uint16_t weaponId = 0;
        for (Mount* m = p.mounts.First(); m; m = IDListOf<Mount>::Next(m))
            for (const Mount::WeaponEntry& w : m->weapons)
                if (const AnnexWeapon* rec = FindAnnexWeapon(w.weaponId); rec && rec->IsPayloadWeapon() && w.count) {
                    // The payload is summed over all mounts but only one weapon id is kept, so the
                    // comparison holds for a loadout with a single kind of payload weapon.
                    payload += w.count;
                    weaponId = w.weaponId;
                }
        ASSERT_GT(payload, 0u);
        // The magazines may already hold this weapon, so the check is on the difference.
        std::uint32_t before = 0;
        for (Mount* m = host.magazines.First(); m; m = IDListOf<Mount>::Next(m))
            for (const Mount::WeaponEntry& w : m->weapons)
                if (w.weaponId == weaponId) before += w.count;
        LandAircraftEvent land(p.GetId(), host.GetId());
        EXPECT_FALSE(land.HandleEvent());
        std::uint32_t after = 0;
        for (Mount* m = host.magazines.First(); m; m = IDListOf<Mount>::Next(m))
            for (const Mount::WeaponEntry& w : m->weapons)
                if (w.weaponId == weaponId) after += w.count;
        EXPECT_EQ(after - before, logistics ? payload : 0u);
    }
}

TEST_F(LandingTest, AGroupMemberComingHomeKeepsItsStationAndRelaunchesToIt)
{
    auto g = std::make_unique<Group>();
    g->SetId(70);
    g->SetGroupId(70);
    g->sideId = 1;
    auto* group = static_cast<Group*>(World().Units().Insert(std::move(g)));
    group->AddMember(50, nullptr);
    Plane& p = Flying(60, 60 * 4096);
    // The plane shares the carrier's network before it joins the group.
    p.networkId = cv->networkId.Get();
    group->AddMember(60, nullptr);
    ASSERT_EQ(p.groupId, 70);
    group->SetMemberStationKind(60, StationRecord::kCap);
    group->FindMemberStation(60)->active = 1;

    LandAircraftEvent home(60, 50);
    ASSERT_TRUE(home.HandleEvent());  // still far out: approaching
    const StationRecord* waiting = group->FindMemberStation(60);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->kind, StationRecord::kAssigned) << "the station waits for its aircraft";
    // The old kind moves into `value` while the station is kept. Marking it a second time would
    // store kAssigned there and lose kCap, so the handling that follows must leave it alone.
    EXPECT_EQ(waiting->value, StationRecord::kCap) << "and remembers what it was";
    ASSERT_TRUE(home.HandleEvent());
    EXPECT_EQ(group->FindMemberStation(60)->kind, StationRecord::kAssigned) << "marked once";

    // Placing the plane on the carrier makes the third handling a landing, at a known time.
    p.SetLocation(cv->location);
    World().SetGameTime(2000);
    EXPECT_FALSE(home.HandleEvent());  // lands
    const PlaneRec* entry = nullptr;
    for (const PlaneRec* e = cv->aircraft.First(); e; e = IDListOf<PlaneRec>::Next(e))
        if (e->planeUnitId == 60) entry = e;
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->Station(), nullptr);
    // The station travels with the deck entry and has its original kind back, ready for the next
    // launch.
    EXPECT_EQ(entry->Station()->kind, StationRecord::kCap);
    auto* relaunch = static_cast<LaunchAircraftEvent*>(FindNextUnitEvent(Code(EventType::LaunchAircraft), nullptr, 50));
    ASSERT_NE(relaunch, nullptr);
    EXPECT_EQ(relaunch->entryId, entry->GetId());
    // Landing at 2000 queues the relaunch 30 seconds later, found under the host's unit id.
    EXPECT_EQ(relaunch->GetTime(), 2030u);
}

TEST_F(LandingTest, LandingRecordIsPlaneHostTime)
{
    LandAircraftEvent e(0x0102, 0x0304);
    e.SetTime(0x0A0B0C0D);
    ByteWriter w;
    e.Write(w);
    // One type byte, then plane id, host id and time, each with its low byte first.
    EXPECT_EQ(HexBytes(w.Data()), "10 02 01 04 03 0D 0C 0B 0A");
    ByteReader r(w.Data());
    // Read expects the type byte to have been taken already, since that byte is what selects the
    // event class.
    r.u8();
    LandAircraftEvent back;
    back.Read(r, testunit::CurrentFileVersion());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(back.GetUnitId(), 0x0102);
    EXPECT_EQ(back.Host(), 0x0304);
    EXPECT_EQ(back.GetTime(), 0x0A0B0C0Du);
    // Six bytes hold the type, both ids and one byte of the time, so the record breaks off inside
    // the last field.
    const std::string cutBytes = w.Data().substr(0, 6);
    ByteReader shortRecord(cutBytes);
    shortRecord.u8();
    LandAircraftEvent cut;
    cut.Read(shortRecord, testunit::CurrentFileVersion());
    EXPECT_FALSE(shortRecord.ok());
}

TEST_F(LandingTest, AHostThatIsGoneLeavesThePlaneFlyingWithoutAHome)
{
    Plane& p = Flying(60, 100);
    p.homeBaseId = 99;
    p.SetFlags(Unit::kFlagBingo);
    LandAircraftEvent e(60, 99);
    // With no unit 99 the event ends. The plane loses its home and its bingo flag, and it is not
    // queued for deletion.
    EXPECT_FALSE(e.HandleEvent());
    EXPECT_EQ(p.homeBaseId, 0);
    EXPECT_EQ(p.Flags() & Unit::kFlagBingo, 0u);
    EXPECT_EQ(FindNextEvent(nullptr, Code(EventType::DeleteUnit)), nullptr);
}

}  // namespace
