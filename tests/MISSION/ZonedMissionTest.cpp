// Zoned missions: the kinds' records, the zone box, the three waypoint choices and the patrol's
// creation rules, on the navigation test map (open sea around 9N 2E) with sides 1 and 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Arena/Components/Attacks.h"
#include "annex/AnnexLists.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/MissionSettings.h"
#include "gameui/DialogWindow.h"
#include "MPLR/GameEventSender.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Formation/StationRecord.h"
#include "common/DialogSpec.h"
#include "gameui/FormWindowState.h"
#include "gameui/Game2UIThreats.h"
#include "Arena/Entities/UnitStatusInfo.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/ZonedMission.h"
#include "Map/Map.h"
#include "common/PropertySetManager.h"
#include "common/RandomGen.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "sensors/SensorStateEvent.h"
#include "support/HexBytes.h"
#include "support/TestUnit.h"
#include "Event/EventTypes.h"
#include "navigation/PathPoint.h"
#include "../Arena/Formation/FormationFixture.h"
#include "support/MissionTestData.h"

namespace {
using missiondata::ReadBack;
using missiondata::Written;

using namespace formtest;

class ZonedMissionTest : public FormationFixture {
protected:
    void SetUp() override
    {
        FormationFixture::SetUp();
        InitMissionParameterDefaults();
        GetArenaRandomGen()->Seed(77);
        side = FindSide(2);
        ASSERT_NE(side, nullptr);
    }
    void TearDown() override
    {
        GetMissionRules().patrolRestricted = false;
        FormationFixture::TearDown();
    }
    std::uint16_t Point(const LatLonPoint& at)
    {
        ReferencePoint* p = side->AddReferencePoint(at);
        return p ? p->GetId() : 0;
    }
    ZonedMission* Create(std::uint16_t code, const std::vector<std::uint16_t>& points)
    {
        const std::uint16_t id = side->operations.CreateZonedMission("Zone", points, code);
        return id ? dynamic_cast<ZonedMission*>(side->operations.FindMission(id)) : nullptr;
    }
    /// A code-4 mission over the two points that takes them in turn.
    ZonedMission* Sequential(std::uint16_t a, std::uint16_t b)
    {
        ZonedMission* m = Create(4, {a, b});
        if (!m) return nullptr;
        m->parameters = AdoptSmart<PropertySet>(new PropertySet);
        m->parameters->SetInteger("Mission_PatrolWaypointSelection", ZonedMission::kSequential);
        return m;
    }
    Side* side = nullptr;
};

// ---- Records --------------------------------------------------------------------------------------

TEST_F(ZonedMissionTest, EveryZonedKindWritesReadsAndWritesTheSameBytes)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 20 * kNm, 90 * kDeg)), c = Point(At(sea, 20 * kNm, 0));
    struct Case {
        std::uint16_t code, kind;
    };
    for (const Case k : {Case{1, 3}, Case{3, 3}, Case{4, 4}, Case{6, 5}, Case{7, 5}, Case{5, 9}}) {
        ZonedMission* m = Create(k.code, {c, a, b});
        ASSERT_NE(m, nullptr) << k.code;
        EXPECT_EQ(m->kind, k.kind);
        if (auto* g = dynamic_cast<GroundReconRec*>(m)) g->threatZoneId.SetRaw(12);
        if (auto* p = dynamic_cast<PatrolMissionRec*>(m)) p->threatZoneId.SetRaw(12);
        // A read adds the automatic defence value to the set it reads: compare from the first read on.
        std::string error;
        auto first = ReadBack(Written(*m), &error);
        ASSERT_TRUE(first) << k.code << ": " << error;
        const std::string bytes = Written(*first);
        auto back = ReadBack(bytes, &error);
        ASSERT_TRUE(back) << k.code << ": " << error;
        EXPECT_EQ(back->kind, k.kind);
        EXPECT_EQ(back->createCode, k.code);
        auto* zoned = dynamic_cast<ZonedMission*>(back.get());
        ASSERT_NE(zoned, nullptr);
        EXPECT_EQ(zoned->ZoneIds(), (std::vector<std::uint16_t>{a, b, c})) << "ids in ascending order";
        EXPECT_TRUE(Written(*back) == bytes) << k.code;
        if (k.kind == 3 || k.kind == 9) {
            EXPECT_TRUE(zoned->zoneBox == m->zoneBox);
        }
        // The box of the kinds that do not store it is rebuilt after loading.
        back->side = side;
        back->AfterLoad();
        EXPECT_TRUE(zoned->zoneBox == m->zoneBox) << k.code;
    }
}

// The zone the mission windows show and edit is the mission's own: it is saved with the side's missions,
// and a load shows and edits the same points.
TEST_F(ZonedMissionTest, TheZoneTheMissionWindowsEditIsSavedWithTheMission)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 20 * kNm, 90 * kDeg)), c = Point(At(sea, 20 * kNm, 0));
    ZonedMission* m = Create(1, {c, a});
    ASSERT_NE(m, nullptr);
    OperationsManager& ops = side->operations;
    m->AddReferencePoints({b});
    EXPECT_EQ(ops.MissionZone(m->Id()), (std::vector<std::uint16_t>{a, b, c}));
    const std::string shown = ops.MissionDescription(m->Id());
    EXPECT_NE(shown.find(" " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c)), std::string::npos) << shown;
    ByteWriter w;
    ASSERT_TRUE(ops.Write(w));
    Side copy(2, "Red");
    ByteReader r(w.Data());
    ASSERT_TRUE(copy.operations.Read(r)) << r.Error();
    EXPECT_EQ(copy.operations.MissionZone(m->Id()), (std::vector<std::uint16_t>{a, b, c}));
    EXPECT_EQ(copy.operations.MissionDescription(m->Id()), shown);
    EXPECT_FALSE(copy.operations.MissionZone(OperationsManager::kNoMission)) << "a standing mission has no zone";
}

TEST_F(ZonedMissionTest, CountsBeyondTheBytesLeftFailWithAReasonAndInsertNothing)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 20 * kNm, 90 * kDeg));
    for (const std::uint16_t code : {1, 4, 7, 5}) {
        ZonedMission* m = Create(code, {a, b});
        ASSERT_NE(m, nullptr);
        const std::string good = Written(*m);
        // Every cut short of the whole record fails.
        for (std::size_t cut = good.size() - 12; cut < good.size(); ++cut) EXPECT_FALSE(ReadBack(good.substr(0, cut))) << code << " " << cut;
        // A zone count of 0xFFFF with four ids behind it.
        ByteWriter w;
        w.u16(m->kind);
        m->WriteBaseRecord(w);
        w.u16(0xFFFF);
        w.u16(a);
        w.u16(b);
        std::string error;
        EXPECT_FALSE(ReadBack(w.Data(), &error)) << code;
        EXPECT_NE(error.find("zone points"), std::string::npos) << error;
        // Ground recon: a bad unvisited list.
        if (code == 5) {
            std::string bytes = good;
            bytes[bytes.size() - 6] = static_cast<char>(0x7F);  // the unvisited count's low byte
            bytes[bytes.size() - 5] = static_cast<char>(0x7F);
            EXPECT_FALSE(ReadBack(bytes, &error));
            EXPECT_NE(error.find("unvisited points"), std::string::npos) << error;
        }
    }
}

TEST_F(ZonedMissionTest, TheMissionListReadsTheZonedKindsBack)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 20 * kNm, 90 * kDeg));
    ASSERT_NE(Create(2, {a, b}), nullptr);
    ASSERT_NE(Create(5, {a, b}), nullptr);
    ByteWriter w;
    ASSERT_TRUE(side->operations.Missions().Write(w));
    MissionRecList list(side);
    ByteReader r(w.Data());
    ASSERT_TRUE(list.Read(r)) << r.Error();
    ByteWriter again;
    ASSERT_TRUE(list.Write(again));
    MissionRecList twice(side);
    ByteReader r2(again.Data());
    ASSERT_TRUE(twice.Read(r2)) << r2.Error();
    ByteWriter third;
    ASSERT_TRUE(twice.Write(third));
    EXPECT_TRUE(third.Data() == again.Data());
    int zoned = 0;
    for (MissionRec* m = list.First(); m; m = MissionRecList::Next(m)) zoned += dynamic_cast<ZonedMission*>(m) != nullptr;
    EXPECT_EQ(zoned, 2);
}

// ---- Zone box ---------------------------------------------------------------------------------------

TEST_F(ZonedMissionTest, OnePointAtRadiusZeroIsAZeroSizeBoxAndRadiusFiveWidensIt)
{
    const std::uint16_t a = Point(sea);
    ZonedMission* m = Create(4, {a});
    ASSERT_NE(m, nullptr);
    m->pursuitRadius = 0;
    m->UpdateZoneBounds();
    EXPECT_EQ(m->zoneBox.corner1, sea);
    EXPECT_EQ(m->zoneBox.corner2, sea);
    EXPECT_TRUE(m->ZoneContains(sea));
    m->pursuitRadius = 5;
    m->UpdateZoneBounds();
    EXPECT_EQ(m->zoneBox.corner1.latitude - m->zoneBox.corner2.latitude, 10 * kNm);
    const std::int32_t wide = m->zoneBox.corner2.longitude - m->zoneBox.corner1.longitude;
    // About 10 nm at 9N: a minute of longitude there is cos(9 degrees) nm.
    EXPECT_NEAR(wide, 10 * kNm / 0.98769, 0.01 * 10 * kNm);
}

TEST_F(ZonedMissionTest, AZoneOffTheMapOrWithoutAValidPointHasAnInvalidBox)
{
    const Q7Rect& map = CurrentMap()->Boundary();
    const LatLonPoint off(map.corner1.latitude + 5 * 60 * 4096, map.corner1.longitude);
    ZonedMission* m = Create(4, {Point(off)});
    ASSERT_NE(m, nullptr);
    m->pursuitRadius = 0;
    m->UpdateZoneBounds();
    EXPECT_FALSE(m->zoneBox.IsValid());
    EXPECT_FALSE(m->ZoneContains(off));
    // Ids of no point: the box is invalid and nothing is inside.
    ZonedMission* ghost = Create(4, {900, 901});
    ASSERT_NE(ghost, nullptr);
    EXPECT_FALSE(ghost->zoneBox.IsValid());
    EXPECT_FALSE(ghost->ZoneContains(sea));
}

TEST_F(ZonedMissionTest, AZoneAcrossTheDateLineSpansItTheShortWay)
{
    // No map: the box is not clipped.
    session->map.reset();
    const std::uint16_t east = Point(DegPoint(10, 179.5)), west = Point(DegPoint(11, -179.5));
    ZonedMission* m = Create(4, {east, west});
    ASSERT_NE(m, nullptr);
    m->pursuitRadius = 0;
    m->UpdateZoneBounds();
    EXPECT_EQ(m->zoneBox.corner1.longitude.Get(), DegToAngle(179.5));
    EXPECT_EQ(m->zoneBox.corner2.longitude.Get(), DegToAngle(-179.5));
    EXPECT_TRUE(m->ZoneContains(DegPoint(10.5, 179.9)));
    EXPECT_TRUE(m->ZoneContains(DegPoint(10.5, -179.9)));
    EXPECT_FALSE(m->ZoneContains(DegPoint(10.5, 0)));
}

TEST_F(ZonedMissionTest, AddingAHeldIdStillRebuildsBoxAndDescriptionAndEmptySelectionsOnlyTell)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 20 * kNm, 90 * kDeg));
    ZonedMission* m = Create(1, {a, b});
    ASSERT_NE(m, nullptr);
    m->pursuitRadius = 0;
    m->UpdateZoneBounds();
    const std::string described = m->GetDescriptionCopy();
    EXPECT_NE(described.find(std::to_string(b)), std::string::npos);
    // The point moves; adding its id again rebuilds the box.
    side->referencePoints.Find(b)->location = At(sea, 30 * kNm, 90 * kDeg);
    m->description = "stale";
    m->AddReferencePoints({b});
    EXPECT_EQ(m->zonePoints.Count(), 2u);
    EXPECT_EQ(m->zoneBox.corner2.longitude.Get(), At(sea, 30 * kNm, 90 * kDeg).longitude.Get());
    EXPECT_EQ(m->GetDescriptionCopy(), described);
    const Q7Rect before = m->zoneBox;
    m->AddReferencePoints({});
    m->RemoveReferencePoints({});
    EXPECT_EQ(m->zonePoints.Count(), 2u);
    EXPECT_TRUE(m->zoneBox == before);
    m->RemoveReferencePoints({b, 999});
    EXPECT_EQ(m->ZoneIds(), std::vector<std::uint16_t>{a});
}

// ---- Waypoints --------------------------------------------------------------------------------------

TEST_F(ZonedMissionTest, RandomNeverAnswersAPointWithinTheArrivalRangeAndAnyOtherModeIsRandom)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 10 * kNm, 90 * kDeg)), c = Point(At(sea, 3 * kNm, 0));
    ZonedMission* m = Create(4, {a, b, c});
    ASSERT_NE(m, nullptr);
    for (const std::int32_t mode : {0, 3, 7}) {
        m->parameters = AdoptSmart<PropertySet>(new PropertySet);
        m->parameters->SetInteger("Mission_PatrolWaypointSelection", mode);
        MissionUnitRec rec(40);
        std::set<std::int32_t> seen;
        for (int i = 0; i < 60; ++i) {
            LatLonPoint p;
            if (!m->SelectZoneWaypoint(rec, sea, 5 * kNm, p)) continue;
            EXPECT_GE(NavMath::RangeFromTo(p, sea), 5 * kNm);
            seen.insert(p.longitude);
        }
        EXPECT_EQ(seen.size(), 1u) << "only the point 10 nm off qualifies";
        EXPECT_EQ(rec.zoneWaypoint.Get(), 0) << "random mode keeps no waypoint";
    }
    // One point under the unit: always false, the mission goes on.
    ZonedMission* one = Create(4, {a});
    ASSERT_NE(one, nullptr);
    MissionUnitRec rec(41);
    LatLonPoint p;
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(one->SelectZoneWaypoint(rec, sea, kNm, p));
    EXPECT_EQ(one->flags & MissionRec::kEnded, 0u);
}

TEST_F(ZonedMissionTest, RandomDropsAGonePointAndDisbandsAnEmptyZone)
{
    const std::uint16_t a = Point(sea);
    ZonedMission* m = Create(4, {a});
    ASSERT_NE(m, nullptr);
    side->referencePoints.Erase(side->referencePoints.Find(a));
    MissionUnitRec rec(40);
    LatLonPoint p;
    EXPECT_FALSE(m->SelectZoneWaypoint(rec, DegPoint(8, 2), kNm, p));
    EXPECT_EQ(m->zonePoints.Count(), 0u);
    EXPECT_EQ(m->flags & MissionRec::kEnded, 0u);
    EXPECT_FALSE(m->SelectZoneWaypoint(rec, DegPoint(8, 2), kNm, p));
    EXPECT_NE(m->flags & MissionRec::kEnded, 0u);
}

TEST_F(ZonedMissionTest, CyclicWrapsPastTheLastPointAndAnEmptyZoneAnswersFalseWithoutDisbanding)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 10 * kNm, 90 * kDeg)), c = Point(At(sea, 10 * kNm, 0));
    ZonedMission* m = Create(4, {a, b, c});
    ASSERT_NE(m, nullptr);
    m->parameters = AdoptSmart<PropertySet>(new PropertySet);
    m->parameters->SetInteger("Mission_PatrolWaypointSelection", ZonedMission::kCyclic);
    MissionUnitRec rec(40);
    LatLonPoint p;
    std::vector<std::uint16_t> order;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(m->SelectZoneWaypoint(rec, p.IsValid() ? p : DegPoint(8, 2), kNm, p));
        order.push_back(rec.zoneWaypoint);
    }
    EXPECT_EQ(order, (std::vector<std::uint16_t>{a, b, c, a, b}));
    m->RemoveReferencePoints({a, b, c});
    EXPECT_FALSE(m->SelectZoneWaypoint(rec, sea, kNm, p));
    EXPECT_EQ(m->flags & MissionRec::kEnded, 0u);
}

TEST_F(ZonedMissionTest, SequentialWaitsForAMemberFiveMilesOffThenDisbands)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 10 * kNm, 90 * kDeg));
    ZonedMission* m = Sequential(a, b);
    ASSERT_NE(m, nullptr);
    const LatLonPoint last = At(sea, 10 * kNm, 90 * kDeg);
    AddShip(31, last).sideId = 2;
    Ship& other = AddShip(32, At(last, 6 * kNm, 180 * kDeg));
    other.sideId = 2;
    MissionUnitRec* rec = m->AddNewUnit(31);
    m->AddNewUnit(32);
    rec->zoneWaypoint = 0;  // whatever a first step chose
    LatLonPoint p;
    ASSERT_TRUE(m->SelectZoneWaypoint(*rec, sea, kNm, p));
    EXPECT_EQ(rec->zoneWaypoint.Get(), a);
    ASSERT_TRUE(m->SelectZoneWaypoint(*rec, sea, kNm, p));
    EXPECT_EQ(rec->zoneWaypoint.Get(), b);
    EXPECT_FALSE(m->SelectZoneWaypoint(*rec, last, kNm, p));
    EXPECT_EQ(m->flags & MissionRec::kEnded, 0u) << "waits for the member 6 nm off";
    other.SetLocation(At(last, 4 * kNm, 180 * kDeg));
    EXPECT_FALSE(m->SelectZoneWaypoint(*rec, last, kNm, p));
    EXPECT_NE(m->flags & MissionRec::kEnded, 0u);
}

TEST_F(ZonedMissionTest, TheZoneEndMeasuresFromTheMembersOwnUnit)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 10 * kNm, 90 * kDeg));
    ZonedMission* m = Sequential(a, b);
    ASSERT_NE(m, nullptr);
    const LatLonPoint last = At(sea, 10 * kNm, 90 * kDeg);
    Ship& self = AddShip(31, At(last, 6 * kNm, 0));
    self.sideId = 2;
    AddShip(32, last).sideId = 2;
    MissionUnitRec* rec = m->AddNewUnit(31);
    m->AddNewUnit(32);
    rec->zoneWaypoint = b;
    // Asked about the last point itself, where the other member is, the member is still 6 nm off it.
    LatLonPoint p;
    EXPECT_FALSE(m->SelectZoneWaypoint(*rec, last, kNm, p));
    EXPECT_EQ(m->flags & MissionRec::kEnded, 0u) << "waits: the members are 6 nm apart";
    self.SetLocation(At(last, 4 * kNm, 0));
    EXPECT_FALSE(m->SelectZoneWaypoint(*rec, last, kNm, p));
    EXPECT_NE(m->flags & MissionRec::kEnded, 0u);
}

// ---- The side's current unit ------------------------------------------------------------------------------

TEST_F(ZonedMissionTest, TheCurrentUnitIsAMissionsUnitAGroupsLeaderAndOneIsChosenWhenItGoes)
{
    World().Sides().SetCurrentSide(2);
    OperationsManager& ops = side->operations;
    Ship& first = AddShip(31, sea);
    Ship& second = AddShip(32, At(sea, 5 * kNm, 0));
    Ship& loose = AddShip(33, At(sea, 9 * kNm, 0));
    Group& g = AddGroup(40, sea);
    for (Unit* u : {static_cast<Unit*>(&first), static_cast<Unit*>(&second), static_cast<Unit*>(&loose), static_cast<Unit*>(&g)})
        u->sideId = 2;
    g.AddMember(32, nullptr);
    first.networkId = 5;
    second.networkId = 6;
    ASSERT_TRUE(ops.AssignUnitToMission(31, OperationsManager::kNoMission));
    ASSERT_TRUE(ops.AssignUnitToMission(40, OperationsManager::kNoMission));
    EXPECT_EQ(ops.SetCurrentUnit(33), 0) << "a unit in no mission is refused";
    EXPECT_NE(ops.CurrentUnit(), 33);
    EXPECT_EQ(ops.SetCurrentUnit(40), 32) << "a group gives its leader";
    EXPECT_EQ(ops.CurrentUnit(), 32);
    EXPECT_EQ(World().CurrentNetworkId(), 6) << "the displayed side shows the leader's network";
    EXPECT_EQ(ops.SetCurrentUnit(31), 31);
    EXPECT_EQ(World().CurrentNetworkId(), 5);
    // The current unit destroyed: the side chooses another.
    first.MarkRemoved();
    EXPECT_NE(ops.CurrentUnit(), 0);
    EXPECT_NE(ops.CurrentUnit(), 31);
}

TEST_F(ZonedMissionTest, TheStatusBoardShowsAShipsMissionTargetTaskLightAndDamageReport)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 20 * kNm, 90 * kDeg));
    ZonedMission* m = Create(2, {a, b});
    ASSERT_NE(m, nullptr);
    m->SetName("Picket");
    Ship& dd = AddShip(31, sea);
    dd.sideId = 2;
    ASSERT_TRUE(side->operations.AssignUnitToMission(31, m->Id()));
    Network& net = *World().Networks().Insert(std::make_unique<Network>(7));
    dd.networkId = net.GetId();
    Ship& stranger = AddShip(50, At(sea, 10 * kNm, 0));
    stranger.sideId = 1;
    auto c = std::make_unique<Contact>(stranger, 1);
    c->name = "Bandit";
    net.Contacts().Insert(std::move(c));
    m->FindUnitRec(31)->ChangeTask(2, 0x1, 50);
    UnitStatusInfo r;
    dd.GetStatus(r);
    EXPECT_EQ(r.Text(UnitStatusInfo::kMission), "Picket");
    EXPECT_EQ(r.Text(UnitStatusInfo::kTask), "Intercept Contact");
    char track[16] = {};
    net.FindContact(50)->GetTrackLabel(track, sizeof track);
    EXPECT_EQ(r.Text(UnitStatusInfo::kTarget), std::string(track) + "- Bandit");
    const std::string light = r.Text(UnitStatusInfo::kLight);
    EXPECT_TRUE(light == "Daylight" || light == "Darkness" || light == "Twilight") << light;
    EXPECT_NE(r.flags & UnitStatusInfo::kDamageReport, 0) << "a ship's board shows its damage report";
    // Out of its mission's task: no target, the patrol's own word for awaiting.
    m->FindUnitRec(31)->ChangeTask(MissionUnitRec::kTaskAwaiting, 0, 0);
    dd.GetStatus(r);
    EXPECT_EQ(r.Text(UnitStatusInfo::kTarget), "");
    EXPECT_EQ(r.Text(UnitStatusInfo::kTask), "Patrolling");
}

// ---- Patrol creation and contact rules ---------------------------------------------------------------

TEST_F(ZonedMissionTest, AComputerSidesMissionKeepsItsWeaponsSetting)
{
    ASSERT_EQ(side->playerFlag, 0) << "side 2 is the computer's";
    const std::uint16_t a = Point(sea), b = Point(At(sea, 20 * kNm, 90 * kDeg));
    auto* p = dynamic_cast<PatrolMissionRec*>(Create(2, {a, b}));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsWeaponsFree()) << "a new mission takes the standing missions' freedom";
    EXPECT_TRUE(side->operations.FindMission(OperationsManager::kNoMission)->IsWeaponsFree());
    EXPECT_TRUE(side->operations.FindMission(OperationsManager::kPlotted)->IsWeaponsFree());
    AddShip(50, At(sea, 10 * kNm, 0)).sideId = 1;
    Contact hostile;
    hostile.SetId(50);
    hostile.category = 0x1;
    hostile.markedHostile = 1;
    hostile.location = sea;
    EXPECT_TRUE(p->IsContactEngageable(hostile));
    // Set weapons tight in its settings: it engages a ship no more.
    p->SetWeaponsFree(false);
    EXPECT_FALSE(p->IsWeaponsFree());
    EXPECT_FALSE(p->IsContactEngageable(hostile));
}

TEST_F(ZonedMissionTest, PatrolMasksAndFlagsByCodeAndOnePointIsRefused)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 10 * kNm, 90 * kDeg));
    const std::uint32_t masks[] = {0x200C, 0x1, 0x2};
    for (std::uint16_t code = 1; code <= 3; ++code) {
        auto* p = dynamic_cast<PatrolMissionRec*>(Create(code, {a, b}));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->targetTypes, masks[code - 1]);
        EXPECT_EQ(p->flags & ~MissionRec::kWeaponsFree, 0x2402u);
        EXPECT_EQ(p->GetClaimBit(), 1u);
        EXPECT_EQ(p->parameters->GetName(), "MissionDefault_Patrol");
    }
    EXPECT_EQ(side->operations.CreateZonedMission("One", {a}, 1), 0);
    EXPECT_NE(side->operations.CreateZonedMission("One", {a}, 4), 0) << "a transit needs one point";
    EXPECT_EQ(side->operations.CreateZonedMission("None", {}, 7), 0);
    EXPECT_EQ(side->operations.CreateZonedMission("One", {a}, 5), 0) << "ground recon needs two";
    auto* es = dynamic_cast<ReconMissionRec*>(Create(6, {a}));
    ASSERT_NE(es, nullptr);
    EXPECT_EQ(es->targetTypes, 0u);
    auto* recon = dynamic_cast<ReconMissionRec*>(Create(7, {a}));
    ASSERT_NE(recon, nullptr);
    EXPECT_EQ(recon->targetTypes, 0x1u);
    auto* ground = dynamic_cast<GroundReconRec*>(Create(5, {a, b}));
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->targetTypes, 0x7E0u);
    EXPECT_EQ(ground->unvisitedPoints.Count(), 2u);
}

TEST_F(ZonedMissionTest, AnAirGroupSizeWithALowByteOfZeroCountsAsOne)
{
    auto* p = dynamic_cast<PatrolMissionRec*>(Create(1, {Point(sea), Point(At(sea, 10 * kNm, 0))}));
    ASSERT_NE(p, nullptr);
    p->parameters = AdoptSmart<PropertySet>(new PropertySet);
    struct Case {
        std::int32_t value, size;
    };
    for (const Case c : {Case{0, 1}, Case{0x100, 1}, Case{3, 3}, Case{0x1FF, 255}}) {
        p->parameters->SetInteger("Mission_AirGroupSize", c.value);
        EXPECT_EQ(p->GetAirGroupSize(), c.size) << c.value;
    }
}

TEST_F(ZonedMissionTest, RestrictedPatrolsIgnoreAHostileJustOutsideTheBoxAndTheEdgeCountsAtRadiusZero)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 20 * kNm, 45 * kDeg));
    auto* p = dynamic_cast<PatrolMissionRec*>(Create(2, {a, b}));
    ASSERT_NE(p, nullptr);
    p->pursuitRadius = 0;
    p->UpdateZoneBounds();
    World().Sides().Find(2)->SetPosture(1, 1);
    Network net(9);
    Contact edge, outside;
    edge.SetId(50);
    outside.SetId(51);
    AddShip(50, DegPoint(7, 1)).sideId = 1;
    AddShip(51, DegPoint(7, 1.2)).sideId = 1;
    for (Contact* c : {&edge, &outside}) {
        c->category = 0x1;
        c->side = 1;
        c->detectionFlags = Contact::kSideKnown;
        c->markedHostile = 1;
    }
    edge.location = LatLonPoint(p->zoneBox.corner1.latitude, p->zoneBox.corner2.longitude);
    outside.location = LatLonPoint(p->zoneBox.corner1.latitude + 64, p->zoneBox.corner2.longitude);
    GetMissionRules().patrolRestricted = true;
    EXPECT_TRUE(p->IsTargetOfConcern(edge, net, false));
    EXPECT_NE(p->ClassifyContact(edge, net), MissionRec::kIgnore);
    EXPECT_FALSE(p->IsTargetOfConcern(outside, net, false));
    // Even with a member already on it.
    AddShip(31, sea).sideId = 2;
    p->AddNewUnit(31)->taskTarget.SetRaw(51);
    EXPECT_EQ(p->ClassifyContact(outside, net), MissionRec::kIgnore);
    GetMissionRules().patrolRestricted = false;
    EXPECT_TRUE(p->IsTargetOfConcern(outside, net, false)) << "unrestricted: a member's target is of concern";
    // Aircraft are not an ASuW patrol's type.
    edge.category = 0x4;
    EXPECT_EQ(p->ClassifyContact(edge, net), MissionRec::kIgnore);
}


TEST_F(ZonedMissionTest, EveryPatrolKindEvadesATorpedoInItsZone)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 20 * kNm, 45 * kDeg));
    World().Sides().Find(2)->SetPosture(1, 1);
    AddShip(60, sea).sideId = 1;
    std::uint16_t member = 31;
    for (std::uint16_t code = 1; code <= 3; ++code) {
        SCOPED_TRACE(code);
        auto* p = dynamic_cast<PatrolMissionRec*>(Create(code, {a, b}));
        ASSERT_NE(p, nullptr);
        p->UpdateZoneBounds();
        AddShip(member, sea).sideId = 2;
        p->AddNewUnit(member++);
        Network net(9);
        Contact torpedo;
        torpedo.SetId(60);
        torpedo.category = 0x800;
        torpedo.side = 1;
        torpedo.detectionFlags = Contact::kSideKnown;
        torpedo.location = sea;
        ASSERT_TRUE(p->IsTargetOfConcern(torpedo, net, false));
        EXPECT_EQ(p->ClassifyContact(torpedo, net), MissionRec::kEvade);
        p->EvaluateContact(net, torpedo);
        EXPECT_EQ(p->watchedTargets.size(), 1u) << "tracked";
        EXPECT_EQ(p->candidateTargets.size(), 1u) << "and a candidate to engage";
    }
}

TEST_F(ZonedMissionTest, APatrolSendsInterceptorsUntilTheirWeaponsReachTheMeanThreat)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 30 * kNm, 90 * kDeg));
    auto* p = dynamic_cast<PatrolMissionRec*>(Create(2, {a, b}));
    ASSERT_NE(p, nullptr);
    p->SetWeaponsFree(true);
    World().Sides().Find(2)->SetPosture(1, 1);
    World().Networks().Insert(std::make_unique<Network>(8));
    Network& net = *FindNetwork(8);
    for (std::uint16_t id = 31; id <= 34; ++id) {
        Ship& dd = AddShip(id, At(sea, (id - 30) * 2 * kNm, 90 * kDeg));
        dd.sideId = 2;
        dd.networkId = 8;
        net.AddMember(id);
        ASSERT_TRUE(side->operations.AssignUnitToMission(id, p->Id()));
        p->FindUnitRec(id)->task = MissionUnitRec::kTaskAwaiting;
    }
    const std::uint16_t each = FindUnit(31)->CountWeapons(0x1);
    ASSERT_GT(each, 0) << "the destroyer carries anti-ship weapons";
    Ship& enemy = AddShip(60, At(sea, 15 * kNm, 45 * kDeg));
    enemy.sideId = 1;
    auto made = std::make_unique<Contact>(enemy, 0);
    made->category = 0x1;
    made->location = enemy.location;
    made->side = 1;
    made->detectionFlags = Contact::kSideKnown;
    // A mean threat of two destroyers' weapons, less one: two interceptors are needed.
    const std::uint16_t threat = static_cast<std::uint16_t>(2 * each - 1);
    made->threatAir = threat;
    made->threatSurface = threat;
    made->threatSubsurface = threat;
    Contact& contact = *net.Contacts().Insert(std::move(made));
    p->engagedTargets.push_back(TargetUnitRec(60));
    p->UpdateNetworkTasks(net);
    int intercepting = 0;
    for (std::uint16_t id = 31; id <= 34; ++id) {
        const MissionUnitRec* rec = p->FindUnitRec(id);
        if (rec->task == 2) {
            ++intercepting;
            EXPECT_EQ(rec->taskTarget.Get(), 60);
        }
    }
    EXPECT_EQ(intercepting, 2);
    EXPECT_NE(contact.missionTargeted & 0x1, 0) << "the patrol's claim";
    // Claimed: the next pass sends nobody more.
    p->UpdateNetworkTasks(net);
    intercepting = 0;
    for (std::uint16_t id = 31; id <= 34; ++id) intercepting += p->FindUnitRec(id)->task == 2;
    EXPECT_EQ(intercepting, 2);
}


// ---- Reconnaissance ----------------------------------------------------------------------------------

TEST_F(ZonedMissionTest, ReconConcernReachesExactlyTheDetectionRangeAndItsClaimKeepsOthersOut)
{
    const std::uint16_t a = Point(sea);
    auto* recon = dynamic_cast<ReconMissionRec*>(Create(7, {a}));
    auto* second = dynamic_cast<ReconMissionRec*>(Create(7, {a}));
    ASSERT_TRUE(recon && second);
    EXPECT_EQ(recon->parameters->GetName(), "MissionDefault_Recon");
    EXPECT_EQ(recon->GetClaimBit(), 2u);
    Ship& dd = AddShip(31, sea);
    dd.sideId = 2;
    dd.surfaceDetectionRange = 20;
    ASSERT_TRUE(side->operations.AssignUnitToMission(31, recon->Id()));
    Ship& other = AddShip(32, sea);
    other.sideId = 2;
    other.surfaceDetectionRange = 20;
    second->AddNewUnit(32);
    const std::int32_t reach = static_cast<std::int32_t>(dd.surfaceDetectionRange) * kNm;
    ASSERT_GT(reach, 0);
    Ship& far = AddShip(60, sea);
    far.sideId = 1;
    Contact c(far, 0);
    c.category = 0x1;
    Network net(8);
    // Walk the contact out until it is just beyond the reach; the last point inside counts.
    LatLonPoint at = At(sea, reach, 90 * kDeg);
    while (NavMath::RangeFromTo(sea, at) > reach) at.longitude = at.longitude - 1;
    c.location = at;
    ASSERT_EQ(NavMath::RangeFromTo(sea, at) <= reach, true);
    EXPECT_TRUE(recon->IsTargetOfConcern(c, net, false));
    c.missionTargeted.SetBits(2);
    EXPECT_FALSE(second->IsTargetOfConcern(c, net, false)) << "claimed by the first";
}

TEST_F(ZonedMissionTest, ReconStalenessByTypeAndAShadowWithoutAnAreaNeverReinvestigates)
{
    auto* recon = dynamic_cast<ReconMissionRec*>(Create(7, {Point(sea)}));
    ASSERT_NE(recon, nullptr);
    Ship& target = AddShip(60, sea);
    target.sideId = 1;
    Contact c(target, 0);
    World().SetGameTime(10000);
    struct Case {
        std::uint32_t category, age;
        bool stale;
    };
    for (const Case k : {Case{1, 2880, false}, Case{1, 2881, true}, Case{0x11, 2881, true}, Case{2, 4320, false}, Case{2, 4321, true},
                         Case{4, 18, false}, Case{4, 19, true}, Case{0x40, 9999, false}}) {
        c.category = k.category;
        c.lastDetectionTime = 10000 - k.age;
        EXPECT_EQ(ReconMissionRec::IsContactStale(c), k.stale) << k.category << " " << k.age;
    }
    c.category = 1;
    c.lastDetectionTime = 0;
    ASSERT_EQ(c.Area(), nullptr);
    EXPECT_EQ(recon->ChooseShadowTask(&c), 7) << "old, but no area to search";
    EXPECT_EQ(recon->ChooseShadowTask(nullptr), 1);
}

TEST_F(ZonedMissionTest, AReconMemberArrivingAtTheContactItInvestigatesShadowsItUntilTheTrackGrowsOldWhereAPatrolProsecutesOrIdentifies)
{
    World().Networks().Insert(std::make_unique<Network>(8));
    Network& net = *FindNetwork(8);
    Ship& stranger = AddShip(60, At(sea, kNm / 4, 0));
    stranger.sideId = 1;
    auto made = std::make_unique<Contact>(stranger, 0);
    made->category = 0x1;
    made->location = stranger.location;
    made->TakeArea(Uncertain_Poly::Circle(2 * kNm, made->location));
    Contact& contact = *net.Contacts().Insert(std::move(made));
    struct Case {
        std::uint16_t code;
        bool weaponsFree;
        std::uint16_t task;
    };
    std::uint16_t unitId = 30;
    // The recon ship has no weapon that reaches, so it may not engage now even with weapons free; the
    // patrol prosecutes what it may not engage and identifies what it may.
    for (const Case k : {Case{7, false, 7}, Case{7, true, 7}, Case{2, false, 9}, Case{2, true, 17}}) {
        // A computer side's missions are always weapons free; a player's follow the mission's order.
        side->playerFlag = !k.weaponsFree;
        ZonedMission* m = Create(k.code, {Point(sea), Point(At(sea, 20 * kNm, 90 * kDeg))});
        ASSERT_NE(m, nullptr) << k.code;
        m->SetWeaponsFree(k.weaponsFree);
        Ship& dd = AddShip(++unitId, sea);
        dd.sideId = 2;
        dd.networkId = 8;
        net.AddMember(unitId);
        ASSERT_TRUE(side->operations.AssignUnitToMission(unitId, m->Id()));
        m->FindUnitRec(unitId)->SetTask(5, 60, 0x1);
        dd.ClearPath();  // the assignment's own path
        m->StepUnit(unitId);
        const MissionUnitRec& rec = *m->FindUnitRec(unitId);
        EXPECT_EQ(rec.task.Get(), k.task) << "code " << k.code << " weapons free " << k.weaponsFree;
        EXPECT_EQ(rec.taskTarget.Get(), 60) << "code " << k.code;
        EXPECT_EQ(rec.taskData.Get(), 0x1u) << "code " << k.code;
    }
    // Shadowing, the track grows old: the member investigates it again.
    side->playerFlag = 0;
    MissionRec* recon = side->operations.GetMissionOfUnit(31);
    ASSERT_NE(recon, nullptr);
    World().SetGameTime(10000);
    contact.lastDetectionTime = 10000 - 2881;
    FindUnit(31)->ClearPath();
    recon->StepUnit(31);
    EXPECT_EQ(recon->FindUnitRec(31)->task.Get(), 5);
    EXPECT_EQ(recon->FindUnitRec(31)->taskTarget.Get(), 60);
}

TEST_F(ZonedMissionTest, ElectronicSupportHasNoTargetsAndNeverAssignsInvestigators)
{
    auto* es = dynamic_cast<ReconMissionRec*>(Create(6, {Point(sea)}));
    ASSERT_NE(es, nullptr);
    EXPECT_EQ(es->targetTypes, 0u);
    EXPECT_EQ(es->parameters->GetName(), "MissionDefault_ElectronicSupport");
    World().Networks().Insert(std::make_unique<Network>(8));
    Network& net = *FindNetwork(8);
    Ship& dd = AddShip(31, sea);
    dd.sideId = 2;
    dd.networkId = 8;
    net.AddMember(31);
    ASSERT_TRUE(side->operations.AssignUnitToMission(31, es->Id()));
    es->FindUnitRec(31)->task = MissionUnitRec::kTaskAwaiting;
    Ship& unknown = AddShip(60, At(sea, 2 * kNm, 0));
    unknown.sideId = 1;
    auto made = std::make_unique<Contact>(unknown, 0);
    made->category = 0x1;
    made->location = unknown.location;
    net.Contacts().Insert(std::move(made));
    es->engagedTargets.push_back(TargetUnitRec(60));
    es->UpdateNetworkTasks(net);
    EXPECT_EQ(es->FindUnitRec(31)->task.Get(), MissionUnitRec::kTaskAwaiting);
    EXPECT_NE(es->ClassifyContact(*net.FindContact(60), net), MissionRec::kInvestigate);
}


// ---- Ground reconnaissance ------------------------------------------------------------------------------

TEST_F(ZonedMissionTest, GroundReconLaunchesOneAircraftOfTheLongestRangeAtATimeAndRefusesShips)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 60 * kNm, 0));
    auto* ground = dynamic_cast<GroundReconRec*>(Create(5, {a, b}));
    ASSERT_NE(ground, nullptr);
    auto s = std::make_unique<Ship>(50, annexdata::id::kCarrier);
    s->sideId = 2;
    s->SetLocation(At(sea, 20 * kNm, 180 * kDeg));
    Ship& cv = *static_cast<Ship*>(World().Units().Insert(std::move(s)));
    EXPECT_FALSE(ground->AcceptsUnit(50)) << "a ship";
    EXPECT_FALSE(side->operations.AssignUnitToMission(50, ground->Id()) && ground->FindUnitRec(50));
    const auto entry = [&](std::uint16_t entryId, std::uint16_t classId) -> PlaneRec& {
        auto e = std::make_unique<PlaneRec>(entryId);
        e->hostId = 50;
        e->classId = classId;
        e->count = 2;
        e->spaceEach = 2;
        e->status = PlaneRec::kReadyBits;
        e->missionId = ground->Id();
        PlaneRec& in = *cv.aircraft.Insert(std::move(e));
        ground->AddPlaneRef(50, entryId, 0);
        return in;
    };
    // Ranges of 500 and 800 nm for the fixture's two classes (the annexes are reset after the test).
    FindAnnexPlane(annexdata::id::kHelicopter)->range_nm = 500;
    FindAnnexPlane(annexdata::id::kFighter)->range_nm = 800;
    PlaneRec& helos = entry(1, annexdata::id::kHelicopter);
    PlaneRec& fighters = entry(2, annexdata::id::kFighter);
    ASSERT_EQ(helos.GetRange(), 500);
    ASSERT_EQ(fighters.GetRange(), 800);
    const std::uint16_t longer = 2;
    ground->LaunchAircraft();
    std::vector<LaunchAircraftEvent*> launches;
    for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::LaunchAircraft)); e; e = FindNextEvent(e, Code(EventType::LaunchAircraft)))
        launches.push_back(static_cast<LaunchAircraftEvent*>(e));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0]->entryId, longer);
    EXPECT_EQ(launches[0]->groupSize, 1);
    // Nothing more while that sortie is under way.
    ground->LaunchAircraft();
    int queued = 0;
    for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::LaunchAircraft)); e; e = FindNextEvent(e, Code(EventType::LaunchAircraft))) ++queued;
    EXPECT_EQ(queued, 1);
}


TEST_F(ZonedMissionTest, GroundReconSendsAFreeMemberToAKnownFacilityInItsZoneThatHasNoTrackNumber)
{
    // A facility's side is known at any range, so the side cannot be what decides the visit. The pass
    // does not look at the member's kind: a destroyer held as a file may hold one stands in for the
    // aircraft, whose reach the fixture's planes (no performance tables) could not plan.
    const std::uint16_t a = Point(sea), b = Point(At(sea, 30 * kNm, 90 * kDeg)), c = Point(At(sea, 30 * kNm, 180 * kDeg));
    auto* ground = dynamic_cast<GroundReconRec*>(Create(5, {a, b, c}));
    ASSERT_NE(ground, nullptr);
    World().Networks().Insert(std::make_unique<Network>(8));
    Network& net = *FindNetwork(8);
    struct Case {
        const char* what;
        char letter;
        LatLonPoint where;
        std::uint32_t track;
        bool sent;
    } cases[] = {
        {"a known facility in the zone", 'F', At(sea, 15 * kNm, 135 * kDeg), 0, true},
        {"one with a track number", 'F', At(sea, 15 * kNm, 135 * kDeg), 7, false},
        {"one outside the zone box", 'F', At(sea, 15 * kNm, 0), 0, false},
        {"a ship in the zone", 'S', At(sea, 15 * kNm, 135 * kDeg), 0, false},
    };
    std::uint16_t next = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint16_t memberId = next++, targetId = next++;
        Ship& dd = AddShip(memberId, At(sea, 5 * kNm, 270 * kDeg));
        dd.sideId = 2;
        dd.networkId = 8;
        net.AddMember(memberId);
        ground->units.Insert(std::make_unique<MissionUnitRec>(memberId));
        MissionUnitRec& rec = *ground->FindUnitRec(memberId);
        rec.task = MissionUnitRec::kTaskAwaiting;
        Ship& target = AddShip(targetId, c.where);
        target.sideId = 1;
        auto contact = std::make_unique<Contact>(target, 0);
        contact->typeLetter = c.letter;
        contact->category = 0x40;
        contact->location = c.where;
        contact->SetSideIdentified(1);
        contact->SetTrackNumber(c.track);
        Contact& known = *net.Contacts().Insert(std::move(contact));
        ground->engagedTargets.assign(1, TargetUnitRec(targetId));
        ground->UpdateNetworkTasks(net);
        EXPECT_EQ(rec.task == 5 && rec.taskTarget == targetId, c.sent) << rec.task.Get();
        EXPECT_EQ((known.missionTargeted & 0x1) != 0, c.sent) << "the claim";
        // Done with this case: the member is busy, so the next case has one free member.
        rec.task = 10;
    }
}

TEST_F(ZonedMissionTest, AGroundReconShipLeavesForNoMissionOnlyWhenThePlayerControlsIt)
{
    // A ship already in the mission (as a file may hold it: the mission refuses new ones) is handed
    // back before its step by the player's assign command, which leaves units it does not control alone.
    const std::uint16_t a = Point(sea), b = Point(At(sea, 60 * kNm, 0));
    auto* ground = dynamic_cast<GroundReconRec*>(Create(5, {a, b}));
    ASSERT_NE(ground, nullptr);
    struct Case {
        const char* what;
        bool playerSide;
        bool playerNetwork;
        bool leaves;
    } cases[] = {
        {"a computer side's ship", false, false, false},
        {"the player's side, another network", true, false, false},
        {"the player's ship", true, true, true},
    };
    std::uint16_t next = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ship& dd = AddShip(next++, At(sea, 10 * kNm, 90 * kDeg));
        dd.sideId = 2;
        dd.networkId = 7;
        ASSERT_FALSE(ground->AcceptsUnit(dd.GetId()));
        ground->units.Insert(std::make_unique<MissionUnitRec>(dd.GetId()));
        ASSERT_EQ(side->operations.MissionOf(dd.GetId()), ground->Id());
        side->playerFlag = c.playerSide ? 1 : 0;
        World().SetCurrentNetworkId(c.playerNetwork ? 7 : 8);
        ground->BeforeStep(dd);
        EXPECT_EQ(ground->FindUnitRec(dd.GetId()) == nullptr, c.leaves);
        EXPECT_EQ(side->operations.MissionOf(dd.GetId()), c.leaves ? OperationsManager::kNoMission : ground->Id());
    }
    side->playerFlag = 0;
    World().SetCurrentNetworkId(0);
}


// ---- Transit ------------------------------------------------------------------------------------------

TEST_F(ZonedMissionTest, ATransitNeverLaunchesFromAMemberHostAndLaunchesWholeFromOneElsewhere)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 60 * kNm, 0));
    auto* transit = dynamic_cast<TransitMissionRec*>(Create(4, {a, b}));
    ASSERT_NE(transit, nullptr);
    const auto carrier = [&](std::uint16_t id, double bearing) -> Ship& {
        auto s = std::make_unique<Ship>(id, annexdata::id::kCarrier);
        s->sideId = 2;
        s->SetLocation(At(sea, 20 * kNm, bearing));
        return *static_cast<Ship*>(World().Units().Insert(std::move(s)));
    };
    Ship& member = carrier(50, 180 * kDeg);
    Ship& outside = carrier(51, 90 * kDeg);
    ASSERT_TRUE(side->operations.AssignUnitToMission(50, transit->Id()));
    ASSERT_NE(side->operations.GetMissionOfUnit(51), transit);
    for (Ship* host : {&member, &outside}) {
        auto e = std::make_unique<PlaneRec>(1);
        e->hostId = host->GetId();
        e->classId = annexdata::id::kFighter;
        e->count = 3;
        e->spaceEach = 2;
        e->status = PlaneRec::kReadyBits;
        e->missionId = transit->Id();
        host->aircraft.Insert(std::move(e));
        ASSERT_NE(transit->AddPlaneRef(host->GetId(), 1, 0), nullptr);
    }
    transit->LaunchAircraft();
    std::vector<LaunchAircraftEvent*> launches;
    for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::LaunchAircraft)); e; e = FindNextEvent(e, Code(EventType::LaunchAircraft)))
        launches.push_back(static_cast<LaunchAircraftEvent*>(e));
    ASSERT_EQ(launches.size(), 1u) << "the member's own aircraft stay aboard";
    EXPECT_EQ(launches[0]->hostId, 51);
    // Whole: the reference is not split, all three go.
    int refs = 0;
    for (PlaneRecRef* ref = transit->aircraft.First(); ref; ref = PlaneRecRefList::Next(ref)) {
        ++refs;
        EXPECT_EQ(ref->count, 3) << "host " << ref->hostId;
        EXPECT_EQ(ref->launchState == PlaneRecRef::kLaunchOrdered, ref->hostId == 51) << "host " << ref->hostId;
    }
    EXPECT_EQ(refs, 2);
}

TEST_F(ZonedMissionTest, ATransitMemberAwaitingAnOutcomeIsJudgedByItsOwnAttacksNotTheContacts)
{
    auto* transit = dynamic_cast<TransitMissionRec*>(Create(4, {Point(sea), Point(At(sea, 60 * kNm, 0))}));
    ASSERT_NE(transit, nullptr);
    World().Sides().Find(2)->SetPosture(1, 1);
    Ship& member = AddShip(31, sea);
    member.sideId = 2;
    ASSERT_TRUE(side->operations.AssignUnitToMission(31, transit->Id()));
    Ship& enemy = AddShip(60, At(sea, 15 * kNm, 45 * kDeg));
    enemy.sideId = 1;
    Contact contact(enemy, 0);
    contact.category = 0x1;
    contact.location = enemy.location;
    contact.side = 1;
    contact.detectionFlags = Contact::kSideKnown;
    struct Case {
        bool memberAttacking, contactAttacking;
        std::uint16_t task;
    };
    // Awaiting the outcome (11) while its own attack is under way; back to intercepting (2) when not.
    for (const Case k : {Case{true, false, 11}, Case{false, true, 2}, Case{false, false, 2}}) {
        member.pendingAttacks.RemoveAll();
        enemy.pendingAttacks.RemoveAll();
        if (k.memberAttacking) member.pendingAttacks.Insert(std::make_unique<PendingAttack>(1));
        if (k.contactAttacking) enemy.pendingAttacks.Insert(std::make_unique<PendingAttack>(1));
        transit->FindUnitRec(31)->ChangeTask(11, contact.category, 60);
        transit->ReevaluateContactTasks(contact);
        EXPECT_EQ(transit->FindUnitRec(31)->task.Get(), k.task) << "member " << k.memberAttacking << " contact " << k.contactAttacking;
    }
}

TEST_F(ZonedMissionTest, EachZonedKindHasItsDefaultSet)
{
    struct Case {
        const char* set;
        const char* key;
        std::int32_t value;
    };
    for (const Case k : {Case{"MissionDefault_Patrol", "ReengageTime[Engage][Aircraft]", 15},
                         Case{"MissionDefault_Patrol", "MissionTargetConcern", 0x380F},
                         Case{"MissionDefault_Transit", "Mission_NavPointVarianceStandard", 40},
                         Case{"MissionDefault_Recon", "SearchBreakoffMin", 40},
                         Case{"MissionDefault_ElectronicSupport", "DefaultRadarIntermittanceActiveVariance", 25},
                         Case{"MissionDefault_ElectronicSupport", "SearchBreakoffMin", 40},
                         Case{"MissionDefault_GroundRecon", "StandardThrottle[Air]", 2},
                         Case{"MissionDefault_GroundRecon", "Mission_PatrolWaypointSelection", 1},
                         Case{"MissionDefault_GroundRecon", "Mission_NavPointBaseStandard", 100},
                         Case{"MissionDefault_GroundRecon", "Mission_NavPointVarianceStandard", 0}}) {
        SmartPointer<PropertySet> set;
        ASSERT_TRUE(GetPropertySet(k.set, set)) << k.set;
        std::int32_t v = -1;
        EXPECT_TRUE(set->GetInteger(k.key, v)) << k.set << " " << k.key;
        EXPECT_EQ(v, k.value) << k.set << " " << k.key;
    }
    // A ground-recon sortie flies its points in order, stays high over ships and never closes to attack.
    SmartPointer<PropertySet> ground;
    ASSERT_TRUE(GetPropertySet("MissionDefault_GroundRecon", ground));
    double high = 0;
    EXPECT_TRUE(ground->GetReal("InterceptAltitude[Air][Surface]", high));
    EXPECT_EQ(high, 50001.0);
    EXPECT_TRUE(ground->HasProperty("Mission_DoNotCloseToAttack"));
}


TEST_F(ZonedMissionTest, PatrolLegsBySubmarinesAndSonobuoyLinesByAswAircraft)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 40 * kNm, 90 * kDeg)), c = Point(At(sea, 40 * kNm, 180 * kDeg));
    const auto member = [&](PatrolMissionRec& p, char letter, std::uint16_t id) -> Unit& {
        auto made = std::make_unique<testunit::TestUnit>(letter, id);
        made->sideId = 2;
        made->SetLocation(At(sea, 10 * kNm, 135 * kDeg));
        Unit& u = *World().Units().Insert(std::move(made));
        p.AddNewUnit(id)->task = MissionUnitRec::kTaskAwaiting;
        return u;
    };
    const auto step = [&](PatrolMissionRec& p, Unit& u) {
        u.ClearPath();
        p.StepUnit(u.GetId());
        return p.FindUnitRec(u.GetId())->task.Get();
    };
    // A submarine on an anti-surface patrol: drift leg, comm leg, patrolling, and round again.
    auto* asuw = dynamic_cast<PatrolMissionRec*>(Create(2, {a, b, c}));
    ASSERT_NE(asuw, nullptr);
    Unit& boat = member(*asuw, 'U', 41);
    EXPECT_EQ(step(*asuw, boat), 4);
    EXPECT_EQ(step(*asuw, boat), 20);
    EXPECT_EQ(step(*asuw, boat), 1);
    EXPECT_EQ(step(*asuw, boat), 4);
    // A ship stays patrolling.
    Unit& ship = member(*asuw, 'S', 42);
    EXPECT_EQ(step(*asuw, ship), 1);
    EXPECT_EQ(step(*asuw, ship), 1);

    // An ASW patrol aircraft inside its zone: a line of buoys toward the next point, at most 30 nm, then it waits.
    auto* asw = dynamic_cast<PatrolMissionRec*>(Create(3, {a, b, c}));
    ASSERT_NE(asw, nullptr);
    asw->pursuitRadius = 0;
    asw->UpdateZoneBounds();
    Unit& plane = member(*asw, 'P', 43);
    EXPECT_EQ(step(*asw, plane), 14);
    EXPECT_EQ(step(*asw, plane), 15);
    // With a path under way the wait of 1800 s is armed at its end.
    auto* leg = new PathPoint();
    leg->SetLocation(At(sea, 20 * kNm, 90 * kDeg));
    plane.SetPath(leg);
    asw->StepUnit(43);
    const PathPoint* end = plane.path.First();
    ASSERT_NE(end, nullptr);
    std::uint32_t armed = 0;
    for (GameEvent* e = end->events.First(); e; e = e->Next())
        if (e->GetType() == Code(EventType::MissionManeuver)) armed = e->GetTime();
    EXPECT_EQ(armed, 1800u);
    // Its path done, it patrols again.
    EXPECT_EQ(step(*asw, plane), 1);
}


TEST_F(ZonedMissionTest, AnAswPatrolMirrorsItsBoxOnlyIntoTheThreatZoneItsIdNames)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 30 * kNm, 135 * kDeg));
    auto* asw = dynamic_cast<PatrolMissionRec*>(Create(3, {a, b}));
    ASSERT_NE(asw, nullptr);
    asw->pursuitRadius = 0;
    // No stored id, or an id of no zone: none is made.
    asw->UpdateZoneBounds();
    asw->threatZoneId.SetRaw(77);
    asw->UpdateZoneBounds();
    EXPECT_FALSE(GetThreatPoly(2, 77).has_value());
    EXPECT_EQ(asw->threatZoneId.Get(), 77);
    // A zone of the side that the id names takes the box's four corners.
    const std::vector<LatLonPoint> square = {DegPoint(8, 1), DegPoint(8, 1.5), DegPoint(7.5, 1.5), DegPoint(7.5, 1)};
    PathPoint* first = nullptr;
    for (const LatLonPoint& p : square) {
        auto* pt = new PathPoint();
        pt->SetLocation(p);
        if (first) PathPoint::AppendChain(first, pt);
        else first = pt;
    }
    const std::uint16_t zone = side->threats.AddThreatPoly(first, 0xF000);
    PathPoint::DeletePath(first);
    ASSERT_NE(zone, 0);
    asw->threatZoneId.SetRaw(zone);
    asw->UpdateZoneBounds();
    const auto view = GetThreatPoly(2, asw->threatZoneId);
    ASSERT_TRUE(view.has_value());
    ASSERT_GE(view->points.size(), 4u);
    // The four corners in the box's order: north-west, north-east, south-east, south-west.
    const Q7Rect& box = asw->zoneBox;
    const std::vector<LatLonPoint> corners = {box.corner1, LatLonPoint(box.corner1.latitude, box.corner2.longitude), box.corner2,
                                              LatLonPoint(box.corner2.latitude, box.corner1.longitude)};
    for (const LatLonPoint& corner : corners)
        EXPECT_NE(std::find(view->points.begin(), view->points.end(), corner), view->points.end());
    EXPECT_EQ(std::vector<LatLonPoint>(view->points.begin(), view->points.begin() + 4), corners);
}

TEST_F(ZonedMissionTest, APatrolsOwnSetIsClampedToFifteenSecondsForItsTargetClassesOnly)
{
    auto* p = dynamic_cast<PatrolMissionRec*>(Create(2, {Point(sea), Point(At(sea, 10 * kNm, 0))}));
    ASSERT_NE(p, nullptr);
    // The shared default set is left as it is.
    ClampPatrolReengageTimes(*p);
    std::int32_t v = 0;
    ASSERT_TRUE(p->parameters->GetInteger("ReengageTime[Ignore][Surface Vessel]", v));
    EXPECT_EQ(v, 600);
    auto own = AdoptSmart<PropertySet>(new PropertySet);
    own->SetName("Picket_Set");
    own->SetInteger("ReengageTime[Ignore][Surface Vessel]", 600);
    own->SetInteger("ReengageTime[Engage][Surface Vessel]", 10);
    own->SetInteger("ReengageTime[Ignore][Submarine]", 600);
    p->parameters = own;
    ClampPatrolReengageTimes(*p);
    own->GetInteger("ReengageTime[Ignore][Surface Vessel]", v);
    EXPECT_EQ(v, 15);
    own->GetInteger("ReengageTime[Engage][Surface Vessel]", v);
    EXPECT_EQ(v, 10);
    own->GetInteger("ReengageTime[Ignore][Submarine]", v);
    EXPECT_EQ(v, 600) << "not a class of the anti-surface mask";
}


// ---- Change records ---------------------------------------------------------------------------------

TEST_F(ZonedMissionTest, ZoneBoxThreatIdAndUnvisitedChangesPlayForwardAndBack)
{
    const std::uint16_t a = Point(sea), b = Point(At(sea, 20 * kNm, 90 * kDeg)), c = Point(At(sea, 20 * kNm, 180 * kDeg));
    session->state = Session::kStateLoaded;
    side->BindTracker(MemberChangeTracker::kReplayChannel);
    auto* ground = dynamic_cast<GroundReconRec*>(Create(5, {a, b}));
    auto* patrol = dynamic_cast<PatrolMissionRec*>(Create(1, {a, b}));
    ASSERT_TRUE(ground && patrol);
    ByteWriter first;
    side->Record(first);  // everything new once

    const Q7Rect boxBefore = patrol->zoneBox;
    const auto unvisitedBefore = std::vector<std::uint16_t>{a, b};
    patrol->AddReferencePoints({c});
    patrol->threatZoneId = 9;
    ground->unvisitedPoints.Erase(ground->unvisitedPoints.Find(a));
    ground->RemoveReferencePoints({a});
    const Q7Rect boxAfter = patrol->zoneBox;
    ASSERT_FALSE(boxAfter == boxBefore);
    ByteWriter frame;
    side->Record(frame);

    const auto ids = [](IDRecList& l) {
        std::vector<std::uint16_t> out;
        for (IDRec* e = l.First(); e; e = IDRecList::Next(e)) out.push_back(e->GetId());
        return out;
    };
    ByteReader back(frame.Data());
    ASSERT_TRUE(side->PlaybackChecked(back, false)) << back.Error();
    EXPECT_EQ(patrol->ZoneIds(), (std::vector<std::uint16_t>{a, b}));
    EXPECT_TRUE(patrol->zoneBox == boxBefore);
    EXPECT_EQ(patrol->threatZoneId.Get(), 0);
    EXPECT_EQ(ground->ZoneIds(), (std::vector<std::uint16_t>{a, b}));
    EXPECT_EQ(ids(ground->unvisitedPoints), unvisitedBefore);

    ByteReader forward(frame.Data());
    ASSERT_TRUE(side->PlaybackChecked(forward, true)) << forward.Error();
    EXPECT_EQ(patrol->ZoneIds(), (std::vector<std::uint16_t>{a, b, c}));
    EXPECT_TRUE(patrol->zoneBox == boxAfter);
    EXPECT_EQ(patrol->threatZoneId.Get(), 9);
    EXPECT_EQ(ground->ZoneIds(), (std::vector<std::uint16_t>{b}));
    EXPECT_EQ(ids(ground->unvisitedPoints), (std::vector<std::uint16_t>{b}));
}

TEST_F(ZonedMissionTest, TheClientDeltaCarriesTheZonedWordsAfterTheCommonOnesAndClearsThem)
{
    constexpr MemberChangeTracker::TrackSet kClients = 2;
    const std::uint16_t a = Point(sea), b = Point(At(sea, 20 * kNm, 90 * kDeg));
    session->state = Session::kStateLoaded;
    side->BindTracker(kClients);
    auto* patrol = dynamic_cast<PatrolMissionRec*>(Create(1, {a, b}));
    auto* ground = dynamic_cast<GroundReconRec*>(Create(5, {a, b}));
    ASSERT_TRUE(patrol && ground);
    for (MissionRec* m : {static_cast<MissionRec*>(patrol), static_cast<MissionRec*>(ground)}) {
        ByteWriter whole;
        m->WriteClientChanges(whole, kClients);  // everything new once
        EXPECT_FALSE(m->Tracker().IsChanged(kClients)) << m->GetId();
    }
    // The words marked in a delta: its bitmap read back, and the reader left after it.
    const auto marked = [](ByteReader& r) {
        std::vector<std::uint32_t> out;
        const std::uint16_t count = r.u16();
        for (std::uint32_t byte = 0; byte < (count + 7u) / 8u; ++byte) {
            const std::uint8_t bits = r.u8();
            for (std::uint32_t bit = 0; bit < 8; ++bit)
                if (bits & (1u << bit)) out.push_back(byte * 8 + bit);
        }
        return out;
    };

    patrol->threatZoneId = 9;
    ByteWriter w;
    patrol->WriteClientChanges(w, kClients);
    ByteReader r(w.Data());
    EXPECT_EQ(marked(r), (std::vector<std::uint32_t>{ZonedMission::kThreatZone}));
    EXPECT_EQ(r.u16(), 9);
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_FALSE(patrol->Tracker().IsChanged(kClients)) << "the zoned words are cleared too";

    ground->unvisitedPoints.Erase(ground->unvisitedPoints.Find(a));
    ByteWriter u;
    ground->WriteClientChanges(u, kClients);
    ByteReader ur(u.Data());
    EXPECT_EQ(marked(ur), (std::vector<std::uint32_t>{ZonedMission::kUnvisited}));
    EXPECT_GT(ur.Left(), 0u) << "the unvisited list's client form follows";
    EXPECT_FALSE(ground->Tracker().IsChanged(kClients));

    // A client's copies read the same deltas whole: the zoned words after the common ones.
    auto* patrolCopy = dynamic_cast<PatrolMissionRec*>(Create(1, {a, b}));
    auto* groundCopy = dynamic_cast<GroundReconRec*>(Create(5, {a, b}));
    ASSERT_TRUE(patrolCopy && groundCopy);
    ByteReader pr(w.Data());
    patrolCopy->ReadClientChanges(pr);
    EXPECT_TRUE(pr.ok());
    EXPECT_EQ(pr.Left(), 0u);
    EXPECT_EQ(patrolCopy->threatZoneId.Get(), 9);
    ByteReader gr(u.Data());
    groundCopy->ReadClientChanges(gr);
    EXPECT_TRUE(gr.ok());
    EXPECT_EQ(gr.Left(), 0u);
    EXPECT_EQ(groundCopy->unvisitedPoints.Find(a), nullptr);
    EXPECT_NE(groundCopy->unvisitedPoints.Find(b), nullptr);

    // Nothing changed: an empty bitmap and nothing after it.
    ByteWriter none;
    patrol->WriteClientChanges(none, kClients);
    ByteReader nr(none.Data());
    EXPECT_TRUE(marked(nr).empty());
    EXPECT_EQ(nr.Left(), 0u);
}

TEST_F(ZonedMissionTest, AShadowingReconMemberKeepsItsRadarPassiveWhateverThePlan)
{
    auto* recon = dynamic_cast<ReconMissionRec*>(Create(7, {Point(sea), Point(At(sea, 20 * kNm, 90 * kDeg))}));
    ASSERT_NE(recon, nullptr);
    // The radar orders queued for the unit, in order: (state, sensor type).
    const auto orders = [](std::uint16_t unitId) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::SensorState)); e; e = FindNextEvent(e, Code(EventType::SensorState)))
            if (auto* s = dynamic_cast<SensorStateEvent*>(e); s && s->unitId.Get() == unitId) out.emplace_back(s->requestedState, s->sensorType);
        return out;
    };
    constexpr std::uint32_t kRadar = 1;
    struct Case {
        std::uint32_t radarFlags;
        std::uint16_t task;
        std::uint32_t state;
    } cases[] = {
        {MissionRec::kRadarActive, 7, MissionRec::kStatePassive},
        {MissionRec::kRadarIntermittent, 7, MissionRec::kStatePassive},
        {0, 7, MissionRec::kStatePassive},
        {MissionRec::kRadarActive, 1, MissionRec::kStateActive},
        {MissionRec::kRadarPassive, 5, MissionRec::kStatePassive},
    };
    std::uint16_t unitId = 400;
    for (const Case& c : cases) {
        ++unitId;
        recon->flags = (recon->flags.Get() & ~0xEu) | c.radarFlags;
        recon->SetRadarState(unitId, c.task);
        const auto got = orders(unitId);
        ASSERT_EQ(got.size(), 1u) << c.radarFlags << " task " << c.task;
        EXPECT_EQ(got[0], std::make_pair(c.state, kRadar)) << c.radarFlags << " task " << c.task;
    }
}

}  // namespace
