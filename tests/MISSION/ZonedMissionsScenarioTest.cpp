// Zoned missions played out in a world stepped by its own tick: a computer side's destroyer on an
// anti-surface patrol of three points keeps moving between points of its zone and never strays from
// it; a save in the middle reloads to the same bytes and goes on in step.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Arena/RepeatableRun.h"
#include "Arena/ScenarioHeader.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/ZonedMission.h"
#include "common/RandomGen.h"
#include "scenario/Side.h"
#include "support/HexBytes.h"
#include "../Arena/Formation/FormationFixture.h"

namespace {

using namespace formtest;

constexpr std::uint16_t kShip = 21;
constexpr std::uint16_t kComputerSide = 2;

class ZonedMissionsScenarioTest : public FormationFixture {
protected:
    void SetUp() override
    {
        FormationFixture::SetUp();
        InitMissionParameterDefaults();
        RegisterVesselClasses();
        SetRepeatableRun(true);
        GetArenaRandomGen()->Seed(4242);
    }
    void TearDown() override
    {
        SetCurrentSession(nullptr);
        SetRepeatableRun(false);
        RegisterUnitClass('S', {});
        RegisterUnitClass('U', {});
        FormationFixture::TearDown();
    }
    Side& Computer() { return *FindSide(kComputerSide); }
    /// Three points 30 nm apart south-west of the island, the destroyer 10 nm outside them.
    std::uint16_t PlacePatrol()
    {
        std::vector<std::uint16_t> points;
        for (const LatLonPoint& p : {sea, At(sea, 30 * kNm, 90 * kDeg), At(sea, 30 * kNm, 180 * kDeg)})
            points.push_back(Computer().AddReferencePoint(p)->GetId());
        const std::uint16_t id = Computer().operations.CreateZonedMission("Picket", points, 2);
        Ship& dd = AddShip(kShip, At(sea, 10 * kNm, 270 * kDeg));
        dd.sideId = kComputerSide;
        EXPECT_TRUE(Computer().operations.AssignUnitToMission(kShip, id));
        MissionRec::StepLater(kShip, 0);
        return id;
    }
    PatrolMissionRec* Patrol(std::uint16_t id)
    {
        return dynamic_cast<PatrolMissionRec*>(FindSide(kComputerSide)->operations.FindMission(id));
    }
};

TEST_F(ZonedMissionsScenarioTest, ADestroyerOnPatrolMovesBetweenPointsOfItsZoneAndStaysInIt)
{
    const std::uint16_t id = PlacePatrol();
    PatrolMissionRec* patrol = Patrol(id);
    ASSERT_NE(patrol, nullptr);
    patrol->pursuitRadius = 0;
    patrol->UpdateZoneBounds();
    const Q7Rect box = patrol->zoneBox;
    ASSERT_TRUE(box.IsValid());

    std::set<std::pair<std::int32_t, std::int32_t>> destinations;
    bool entered = false;
    double travelled = 0;
    LatLonPoint last = FindUnit(kShip)->location;
    for (std::uint32_t t = 60; t <= 4 * 3600; t += 60) {
        RunUntil(World().GameTime() + 60);
        Unit* dd = FindUnit(kShip);
        ASSERT_NE(dd, nullptr);
        travelled += NavMath::RangeFromTo(last, dd->location);
        last = dd->location;
        if (patrol->ZoneContains(dd->location)) entered = true;
        // Once inside, it never leaves by more than a mile (it turns at the edge).
        if (entered) {
            Q7Rect wide = box;
            wide.corner1.latitude = box.corner1.latitude + kNm;
            wide.corner2.latitude = box.corner2.latitude - kNm;
            wide.corner1.longitude = box.corner1.longitude - 2 * kNm;
            wide.corner2.longitude = box.corner2.longitude + 2 * kNm;
            EXPECT_TRUE(wide.Contains(dd->location)) << "at " << World().GameTime();
        }
        if (const PathPoint* end = dd->path.First()) destinations.emplace(end->location.latitude, end->location.longitude);
        MissionUnitRec* rec = patrol->FindUnitRec(kShip);
        ASSERT_NE(rec, nullptr);
        EXPECT_TRUE(rec->task == MissionUnitRec::kTaskAwaiting || rec->task == MissionUnitRec::kTaskJoin) << rec->task.Get();
    }
    EXPECT_TRUE(entered);
    EXPECT_GE(destinations.size(), 4u) << "a new leg each time one ends";
    EXPECT_GT(travelled, 40.0 * kNm);
    EXPECT_EQ(patrol->flags & MissionRec::kEnded, 0u);
}

TEST_F(ZonedMissionsScenarioTest, APatrolSavedUnderWayReloadsToTheSameBytesAndGoesOnInStep)
{
    const std::uint16_t id = PlacePatrol();
    // The game starts from its saved form, as a player's does.
    session->fileVersion = ScenarioHeader::GameFormatVersion();
    session->header.SetName("Picket");
    Restart(Save(*session));
    RunUntil(World().GameTime() + 3600);
    const std::string mid = Save(*session);
    RunUntil(World().GameTime() + 3600);
    const std::uint32_t endedAt = World().GameTime();
    const LatLonPoint where = FindUnit(kShip)->location;
    const RandomGen::Block draws = GetArenaRandomGen()->SaveBlock();

    Restart(mid);
    const std::string once = Save(*session);
    Restart(once);
    EXPECT_TRUE(Save(*session) == once) << "a saved patrol reloads to the same bytes";
    PatrolMissionRec* patrol = Patrol(id);
    ASSERT_NE(patrol, nullptr);
    EXPECT_EQ(patrol->zonePoints.Count(), 3u);
    EXPECT_TRUE(patrol->zoneBox.IsValid());
    RunUntil(endedAt);
    EXPECT_EQ(FindUnit(kShip)->location, where);
    EXPECT_TRUE(GetArenaRandomGen()->SaveBlock() == draws) << "the same draws";
}

}  // namespace

namespace {

TEST_F(ZonedMissionsScenarioTest, ATransitPassesItsPointsInTurnAndDisbandsAtTheEnd)
{
    std::vector<LatLonPoint> route = {At(sea, 15 * kNm, 90 * kDeg), At(sea, 30 * kNm, 120 * kDeg), At(sea, 30 * kNm, 180 * kDeg)};
    std::vector<std::uint16_t> points;
    for (const LatLonPoint& p : route) points.push_back(Computer().AddReferencePoint(p)->GetId());
    const std::uint16_t id = Computer().operations.CreateZonedMission("Passage", points, 4);
    auto* transit = dynamic_cast<TransitMissionRec*>(Computer().operations.FindMission(id));
    ASSERT_NE(transit, nullptr);
    // The passage in order: the sequential choice in the mission's own set.
    auto own = AdoptSmart<PropertySet>(new PropertySet);
    own->SetParent(transit->parameters);
    own->SetInteger("Mission_PatrolWaypointSelection", ZonedMission::kSequential);
    transit->parameters = own;
    Ship& dd = AddShip(kShip, sea);
    dd.sideId = kComputerSide;
    ASSERT_TRUE(Computer().operations.AssignUnitToMission(kShip, id));
    transit->FindUnitRec(kShip)->task = MissionUnitRec::kTaskAwaiting;
    MissionRec::StepLater(kShip, 0);

    std::vector<std::uint16_t> waypoints;
    std::vector<double> closest(route.size(), 1e12);
    // A disbanded mission is deleted by the side's next pass: it is looked up each minute.
    const auto live = [&] { return dynamic_cast<TransitMissionRec*>(Computer().operations.FindMission(id)); };
    for (std::uint32_t t = 0; t < 6 * 3600 && live() && (live()->flags & MissionRec::kEnded) == 0; t += 60) {
        RunUntil(World().GameTime() + 60);
        if (!live()) break;
        if (const MissionUnitRec* rec = live()->FindUnitRec(kShip); rec && (waypoints.empty() || waypoints.back() != rec->zoneWaypoint))
            waypoints.push_back(rec->zoneWaypoint);
        for (std::size_t i = 0; i < route.size(); ++i)
            closest[i] = std::min<double>(closest[i], NavMath::RangeFromTo(FindUnit(kShip)->location, route[i]));
    }
    EXPECT_EQ(waypoints, (std::vector<std::uint16_t>{points[0], points[1], points[2]}));
    for (std::size_t i = 0; i < route.size(); ++i) EXPECT_LE(closest[i], 2.0 * kNm) << "point " << i;
    EXPECT_TRUE(!live() || (live()->flags & MissionRec::kEnded)) << "disbanded past the last point";
    EXPECT_NE(Computer().operations.FindMission(OperationsManager::kNoMission)->FindUnitRec(kShip), nullptr);
}

TEST_F(ZonedMissionsScenarioTest, TheTransitArrivalRangeIsOneMileUpToCompressionSixtyAndTwoAbove)
{
    World().SetTimeCompression(60);
    EXPECT_EQ(TransitMissionRec::TransitArrivalRange(), kNm);
    World().SetTimeCompression(61);
    EXPECT_EQ(TransitMissionRec::TransitArrivalRange(), 2 * kNm);
}

}  // namespace
