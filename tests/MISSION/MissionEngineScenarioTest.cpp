// The mission engine played out in a world stepped by its own tick: a computer side's destroyer on an
// anti-surface patrol hears of a hostile ship inside its zone from its network, and the side's mission
// pass gives it a task against that contact.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Arena/RepeatableRun.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/ZonedMission.h"
#include "common/RandomGen.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "../Arena/Formation/FormationFixture.h"

namespace {

using namespace formtest;

constexpr std::uint16_t kShip = 21, kHostile = 31, kNet = 2;
constexpr std::uint16_t kComputerSide = 2;

class MissionEngineScenarioTest : public FormationFixture {
protected:
    void SetUp() override
    {
        FormationFixture::SetUp();
        InitMissionParameterDefaults();
        SetRepeatableRun(true);
        GetArenaRandomGen()->Seed(4040);
        World().Networks().Insert(std::make_unique<Network>(kNet));
    }
    void TearDown() override
    {
        SetRepeatableRun(false);
        FormationFixture::TearDown();
    }
    Side& Computer() { return *FindSide(kComputerSide); }
};

TEST_F(MissionEngineScenarioTest, APatrollingDestroyerTakesATaskAgainstAHostileContactInItsZone)
{
    std::vector<std::uint16_t> points;
    for (const LatLonPoint& p : {sea, At(sea, 30 * kNm, 90 * kDeg), At(sea, 30 * kNm, 180 * kDeg)})
        points.push_back(Computer().AddReferencePoint(p)->GetId());
    const std::uint16_t id = Computer().operations.CreateZonedMission("Picket", points, 2);
    ASSERT_NE(id, 0);
    Ship& dd = AddShip(kShip, At(sea, 5 * kNm, 135 * kDeg));
    dd.sideId = kComputerSide;
    dd.networkId = kNet;
    Network& net = *FindNetwork(kNet);
    net.AddMember(kShip);
    ASSERT_TRUE(Computer().operations.AssignUnitToMission(kShip, id));

    // A ship of the other side inside the zone, known to the destroyer's network as hostile.
    Ship& foe = AddShip(kHostile, At(sea, 12 * kNm, 135 * kDeg));
    foe.sideId = 1;
    auto c = std::make_unique<Contact>(foe, 0);
    c->category = 0x1;
    c->side = 1;
    c->detectionFlags = Contact::kSideKnown;
    c->markedHostile = 1;
    c->changeFlags = 1;
    Computer().SetPosture(1, 1);
    net.Contacts().Insert(std::move(c));

    MissionRec* mission = Computer().operations.FindMission(id);
    ASSERT_NE(mission, nullptr);
    mission->SetWeaponsFree(true);
    bool tasked = false;
    for (int minute = 1; minute <= 30 && !tasked; ++minute) {
        RunUntil(World().GameTime() + 60);
        const MissionUnitRec* rec = mission->FindUnitRec(kShip);
        ASSERT_NE(rec, nullptr);
        tasked = rec->taskTarget == kHostile && rec->task != MissionUnitRec::kTaskJoin && rec->task != MissionUnitRec::kTaskAwaiting;
    }
    const MissionUnitRec* rec = mission->FindUnitRec(kShip);
    EXPECT_TRUE(tasked) << "task " << rec->task.Get() << " target " << rec->taskTarget.Get();
    const Contact* seen = net.FindContact(kHostile);
    ASSERT_NE(seen, nullptr);
    EXPECT_NE(seen->missionTargeted.Get(), 0) << "the patrol claims the contact it works on";
}

}  // namespace
