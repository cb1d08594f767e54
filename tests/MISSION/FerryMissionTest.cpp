// Ferry missions: the record, creation against the selected bases, which references set off, the
// flight to the midpoint, the new host and landing order, and the end of the mission; on the
// navigation test map with sides 1 and 2.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Arena/Entities/Plane.h"
#include "MISSION/AirFacility.h"
#include "MISSION/AircraftActionEvent.h"
#include "MISSION/FerryMission.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/PlaneRecRef.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "common/PropertySetManager.h"
#include "gameui/SideSelection.h"
#include "scenario/Side.h"
#include "../Arena/Formation/FormationFixture.h"
#include "support/MissionTestData.h"

namespace {
using missiondata::ReadBack;
using missiondata::Written;

using namespace formtest;

/// A base whose room and largest runway are set by the test.
class RoomyBase : public Ship {
public:
    // The annex id is fixed to the carrier, and each override below ignores its arguments, so the
    // base gives the same answer for any class and count until a test changes the field.
    RoomyBase(std::uint16_t id) : Ship(id, annexdata::id::kCarrier) {}
    std::uint16_t GetFreeAircraftSpace(std::uint32_t) override { return room; }
    std::uint16_t GetAircraftCapacity(std::uint32_t, int) override { return runway; }
    std::uint16_t room = 10, runway = 128;
};

// SetUp builds side 2 with the base (40) at sea and a carrier host (50) 100 nm to its east. Create
// makes the mission, Entry puts aircraft on a unit and refers the mission to them, and Launches
// reads the result from the event queue, so no game time has to run.
class FerryMissionTest : public FormationFixture {
protected:
    static constexpr std::uint16_t kBase = 40, kHost = 50;
    void SetUp() override
    {
        FormationFixture::SetUp();
        InitMissionParameterDefaults();
        // Creation refuses a base outside the player's network, and this SetUp puts no unit into
        // one. With the all-view on, the base is usable anyway.
        SetShowAllView(true);
        side = FindSide(2);
        ASSERT_NE(side, nullptr);
        auto b = std::make_unique<RoomyBase>(kBase);
        b->sideId = 2;
        b->name = "Home Port";
        b->SetLocation(sea);
        // The world owns the base from here on. The pointer is kept only so that tests can change
        // room and runway, and it is dead once a test erases the unit.
        base = static_cast<RoomyBase*>(World().Units().Insert(std::move(b)));
        host = &Carrier(kHost, At(sea, 100 * kNm, 90 * kDeg));
        // 101 nm: the hosts 100 nm away are in reach, the one 101 nm away (on this map's measure) is not.
        FindAnnexPlane(annexdata::id::kFighter)->range_nm = 101;
    }
    void TearDown() override
    {
        // The all-view switch is not a member of the fixture, so it is put back here rather than
        // left on for the next test.
        SetShowAllView(false);
        FormationFixture::TearDown();
    }
    Ship& Carrier(std::uint16_t id, const LatLonPoint& at)
    {
        auto s = std::make_unique<Ship>(id, annexdata::id::kCarrier);
        s->sideId = 2;
        s->SetLocation(at);
        return *static_cast<Ship*>(World().Units().Insert(std::move(s)));
    }
    // Null stands for two outcomes: creation gave id 0, or the id belongs to a mission of another
    // kind. The 13 is the create code the record keeps.
    FerryMissionRec* Create(const std::vector<std::uint16_t>& bases)
    {
        const std::uint16_t id = side->operations.CreateMission("Ferry", 13, bases);
        return id ? dynamic_cast<FerryMissionRec*>(side->operations.FindMission(id)) : nullptr;
    }
    // The entry is stored on the unit first, because the mission's reference names it by host id
    // and entry id. The returned record belongs to the unit.
    PlaneRec& Entry(FerryMissionRec& m, Ship& on, std::uint16_t entryId, std::uint8_t count)
    {
        auto e = std::make_unique<PlaneRec>(entryId);
        e->hostId = on.GetId();
        e->classId = annexdata::id::kFighter;
        e->count = count;
        e->spaceEach = 2;
        e->status = PlaneRec::kReadyBits;
        e->missionId = m.Id();
        PlaneRec& in = *on.aircraft.Insert(std::move(e));
        m.AddPlaneRef(on.GetId(), entryId, 0);
        return in;
    }
    static std::vector<LaunchAircraftEvent*> Launches()
    {
        std::vector<LaunchAircraftEvent*> out;
        // A null start finds the first event of the type and each later call continues after the
        // last one found. Nothing is taken off the queue, so repeated calls return the earlier
        // launches too.
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::LaunchAircraft)); e; e = FindNextEvent(e, Code(EventType::LaunchAircraft)))
            out.push_back(static_cast<LaunchAircraftEvent*>(e));
        return out;
    }
    Side* side = nullptr;
    RoomyBase* base = nullptr;
    Ship* host = nullptr;
};

TEST_F(FerryMissionTest, TheRecordKeepsItsBaseAndAShortRecordFailsWithAReason)
{
    FerryMissionRec* m = Create({kBase});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, 8);
    EXPECT_EQ(m->createCode, 13);
    // Masking before comparing requires the three bits 0x2000, 0x400 and 0x2 but leaves other bits
    // free.
    EXPECT_EQ(m->flags & 0x2402u, 0x2402u);
    EXPECT_EQ(m->targetTypes, 0u);
    EXPECT_EQ(m->parameters->GetName(), "MissionDefault_Ferry");
    EXPECT_EQ(m->GetClaimBit(), 0u);
    std::string error;
    auto first = ReadBack(Written(*m), &error);
    ASSERT_TRUE(first) << error;
    // The comparison starts from a record that was already read once, so it checks that a further
    // read and write changes no byte. It does not compare the bytes of the freshly created
    // mission.
    const std::string bytes = Written(*first);
    auto back = ReadBack(bytes, &error);
    ASSERT_TRUE(back) << error;
    auto* ferry = dynamic_cast<FerryMissionRec*>(back.get());
    ASSERT_NE(ferry, nullptr);
    EXPECT_EQ(ferry->targetBaseId.Get(), kBase);
    EXPECT_TRUE(Written(*back) == bytes);
    // Without its last bytes (the base id) the record fails, and says why.
    for (std::size_t cut = bytes.size() - 2; cut < bytes.size(); ++cut) {
        // The loop leaves out two bytes, then one, so the id is first wholly missing and then half
        // there.
        EXPECT_FALSE(ReadBack(bytes.substr(0, cut), &error)) << cut;
        EXPECT_FALSE(error.empty()) << cut;
    }
}

TEST_F(FerryMissionTest, CreationTakesTheFirstSelectedUnitThatMakesAUsableBase)
{
    Ship& enemy = AddShip(60, At(sea, 10 * kNm, 0));
    enemy.sideId = 1;
    // 60 belongs to side 1 and no unit 99 is made here, so the search has to pass over both before
    // it settles on 40.
    FerryMissionRec* m = Create({99, 60, kBase});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->targetBaseId.Get(), kBase);
    EXPECT_EQ(m->description.value_or(""), "Ferry to Home Port");
    EXPECT_EQ(Create({99, 60}), nullptr) << "no usable base: no mission";
    SetShowAllView(false);
    EXPECT_EQ(Create({kBase}), nullptr) << "a base outside the player's network";
}

TEST_F(FerryMissionTest, OnlyWholeReferencesThatTheBaseTakesAndThatReachItSetOff)
{
    FerryMissionRec* m = Create({kBase});
    ASSERT_NE(m, nullptr);
    // The room answer stays 5 however many aircraft are launched. The group of four fits and the
    // six do not, while the twos would fit and so must be held back by something other than room.
    base->room = 5;
    Ship& near = Carrier(51, At(sea, 100 * kNm, 0));
    Ship& far = Carrier(52, At(sea, 101 * kNm, 180 * kDeg));
    // The class range is exactly 101 nm, so a small difference in the map's distances could put a
    // host on the wrong side of the limit. Both distances are checked before the launch depends on
    // them.
    ASSERT_GT(NavMath::RangeFromTo(far.location, base->location), 101 * kNm);
    ASSERT_LE(NavMath::RangeFromTo(near.location, base->location), 101 * kNm);
    Ship& inGroup = Carrier(53, At(sea, 20 * kNm, 0));
    inGroup.groupId = kBase;
    Entry(*m, *host, 1, 6);         // six for room for five: neither launched nor split
    Entry(*m, near, 2, 4);
    Entry(*m, far, 3, 2);
    Entry(*m, *base, 4, 2);         // already at the base
    Entry(*m, inGroup, 5, 2);       // on a unit of the base's group
    m->LaunchAircraft();
    const auto launches = Launches();
    ASSERT_EQ(launches.size(), 1u);
    // Of the five references only the four aircraft on unit 51 go: they fit the room, are within
    // range and sit outside the base and its group.
    EXPECT_EQ(launches[0]->hostId, 51);
    EXPECT_EQ(m->aircraft.FindRef(kHost, 1)->count.Get(), 6) << "not split";
    // The hold: nothing more until it is cleared.
    base->room = 10;
    // The first call set the hold itself, so the larger room has no effect until ClearLaunchHold.
    // Launches counts the whole queue: 1 means nothing new, 2 means one more.
    m->LaunchAircraft();
    EXPECT_EQ(Launches().size(), 1u);
    m->ClearLaunchHold();
    m->LaunchAircraft();
    EXPECT_EQ(Launches().size(), 2u) << "room for the six now";
    // A runway too small for the class stops the rest.
    base->runway = 0;
    m->ClearLaunchHold();
    m->LaunchAircraft();
    EXPECT_EQ(Launches().size(), 2u);
}

TEST_F(FerryMissionTest, AMissingBaseLaunchesNothingAndEndsTheMission)
{
    FerryMissionRec* m = Create({kBase});
    ASSERT_NE(m, nullptr);
    Entry(*m, *host, 1, 2);
    const std::uint16_t id = m->Id();
    // The mission keeps only the id of its base, so erasing the unit leaves an id that finds
    // nothing.
    World().Units().Erase(base);
    m->LaunchAircraft();
    EXPECT_TRUE(Launches().empty());
    // The hold is set even by a call that launches nothing.
    EXPECT_NE(m->flags & MissionRec::kLaunchHold, 0u);
    m->BuildDescription();
    EXPECT_EQ(m->description.value_or(""), "Ferry to (target base gone)");
    // A ferry mission is refreshed here without a network. The missing base ends it although a
    // reference still waits on the host, and the flag only marks the mission: the record can still
    // be read afterwards.
    m->RefreshTargets(nullptr);
    EXPECT_NE(m->flags & MissionRec::kEnded, 0u) << "disbanded";
    (void)id;
}

TEST_F(FerryMissionTest, AShipGoesToNoMissionAndAPlaneFliesToTheMidpoint)
{
    FerryMissionRec* m = Create({kBase});
    ASSERT_NE(m, nullptr);
    Ship& dd = AddShip(31, At(sea, 30 * kNm, 0));
    dd.sideId = 2;
    // Its first step, on joining, hands it on.
    ASSERT_TRUE(side->operations.AssignUnitToMission(31, m->Id()));
    // The assignment returned true, yet the ship is already gone from the mission. Success here
    // does not mean that the unit stays.
    EXPECT_EQ(m->FindUnitRec(31), nullptr);
    EXPECT_EQ(side->operations.MissionOf(31), OperationsManager::kNoMission);

    auto made = std::make_unique<Plane>(annexdata::id::kFighter, 70, 0);
    made->sideId = 2;
    made->SetLocation(At(sea, 80 * kNm, 90 * kDeg));
    Plane& plane = *static_cast<Plane*>(World().Units().Insert(std::move(made)));
    ASSERT_TRUE(side->operations.AssignUnitToMission(70, m->Id()));
    MissionUnitRec& rec = *m->FindUnitRec(70);
    EXPECT_EQ(rec.task.Get(), MissionUnitRec::kTaskAwaiting);
    ASSERT_NE(plane.path.First(), nullptr);
    const std::int32_t toMid = NavMath::RangeFromTo(plane.location, plane.path.First()->location);
    // The plane starts 80 nm from the base, so half the way is 40 nm, with an eighth of a mile
    // allowed for the measure.
    EXPECT_NEAR(toMid, 40 * kNm, kNm / 8);
    // One point only: the route stops at the midpoint and does not run on to the base.
    EXPECT_EQ(plane.path.Count(), 1u);
}

TEST_F(FerryMissionTest, AnAirGroupAtItsMidpointRehostsItsPlanesBeforeTheLandingOrder)
{
    FerryMissionRec* m = Create({kBase});
    ASSERT_NE(m, nullptr);
    auto g = std::make_unique<Group>('A');
    g->SetId(80);
    g->SetGroupType('A');
    g->sideId = 2;
    g->SetLocation(At(sea, 40 * kNm, 90 * kDeg));
    Unit& group = *World().Units().Insert(std::move(g));
    // The group joins before its planes exist, and this step already gives it the path checked
    // below.
    ASSERT_TRUE(side->operations.AssignUnitToMission(80, m->Id()));
    std::vector<Plane*> planes;
    for (std::uint16_t id = 71; id <= 72; ++id) {
        auto p = std::make_unique<Plane>(annexdata::id::kFighter, id, 0);
        p->sideId = 2;
        p->homeBaseId = kHost;
        p->SetLocation(group.location);
        planes.push_back(static_cast<Plane*>(World().Units().Insert(std::move(p))));
        m->AddNewUnit(id);
        // The planes' own group field is not set here. The mission's records alone tie them to
        // group 80, and their home is still the old host.
        m->FindUnitRec(id)->groupId = 80;
    }
    ASSERT_NE(group.path.First(), nullptr) << "on its way to the midpoint from its first step";
    // At the midpoint: no path left.
    group.ClearPath();
    ASSERT_EQ(m->FindUnitRec(80)->task.Get(), MissionUnitRec::kTaskAwaiting);
    m->StepAwaitTask(group, *m->FindUnitRec(80));
    for (Plane* p : planes) EXPECT_EQ(p->homeBaseId.Get(), kBase) << p->GetId();
    // The landing order names the group as its actor, while the new home is written on each plane.
    GameEvent* order = FindNextEvent(nullptr, Code(EventType::AircraftAction));
    ASSERT_NE(order, nullptr);
    auto* action = static_cast<AircraftActionEvent*>(order);
    EXPECT_NE(action->actors.Find(80), nullptr);
    EXPECT_NE(action->destinations.Find(kBase), nullptr);
    EXPECT_EQ(action->land, 1);
}

TEST_F(FerryMissionTest, TheMissionEndsOnlyWhenNothingIsLeftToFerry)
{
    FerryMissionRec* m = Create({kBase});
    ASSERT_NE(m, nullptr);
    Entry(*m, *host, 1, 2);
    const std::uint16_t id = m->Id();
    // The base exists and the reference is hosted on unit 50, so there is still something to
    // ferry.
    m->RefreshTargets(nullptr);
    ASSERT_EQ(m->flags & MissionRec::kEnded, 0u) << "a reference still waits on a distant host";
    // The aircraft reached the base: the reference's host is now the base.
    m->aircraft.FindRef(kHost, 1)->hostId = kBase;
    m->RefreshTargets(nullptr);
    EXPECT_NE(m->flags & MissionRec::kEnded, 0u);
    (void)id;
}

TEST_F(FerryMissionTest, TheDefaultSetHoldsTheFerryValues)
{
    SmartPointer<PropertySet> set;
    ASSERT_TRUE(GetPropertySet("MissionDefault_Ferry", set));
    struct Case {
        const char* key;
        std::int32_t value;
    };
    for (const Case k : {Case{"DefaultRadarIntermittanceStandbyDuration", 1800}, Case{"DefaultRadarIntermittanceStandbyVariance", 40},
                         Case{"DefaultECMIntermittanceStandbyVariance", 180}}) {
        // Zero is none of the expected values, so a key that leaves the variable untouched cannot
        // pass the comparison.
        std::int32_t v = 0;
        EXPECT_TRUE(set->GetInteger(k.key, v)) << k.key;
        EXPECT_EQ(v, k.value) << k.key;
    }
    double air = 0, sub = 0;
    EXPECT_TRUE(set->GetReal("StandardAltitude[Air][None]", air));
    EXPECT_TRUE(set->GetReal("StandardAltitude[Sub][None]", sub));
    EXPECT_DOUBLE_EQ(air, 2001.0);
    EXPECT_DOUBLE_EQ(sub, -500.0);
}

}  // namespace
