// The mission engine played out in a world stepped by its own tick: a computer side's destroyer on an
// anti-surface patrol hears of a hostile ship inside its zone from its network, and the side's mission
// pass gives it a task against that contact. Two hostile computer sides for two game hours: the patrol
// fires on the other side's ship; the other side's diesel boat, idle in its standing mission with its
// batteries low, is put to charging (task 27) and goes up to snorkel depth; an idle fighter of the
// patrol's side lands on its carrier group's carrier; a game saved at one hour reloads to the same bytes
// and runs on in step with the game that went on. Recorded with a torpedo of
// the patrol's side running at the boat: the boat turns away, and the recording plays frame by frame
// both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Arena/RepeatableRun.h"
#include "Arena/Components/Weapon.h"
#include "navigation/PathPoint.h"
#include "Arena/Entities/FuelStorage.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Sub.h"
#include "MISSION/AirFacility.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexLists.h"
#include "Arena/Entities/Plane.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/SessionSettings.h"
#include "common/GameErrors.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/ZonedMission.h"
#include "common/RandomGen.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "support/ReplayBothWays.h"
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
        RegisterVesselClasses();
        InitMissionParameterDefaults();
        SetRepeatableRun(true);
        GetArenaRandomGen()->Seed(4040);
        World().Networks().Insert(std::make_unique<Network>(kNet));
    }
    void TearDown() override
    {
        SetRepeatableRun(false);
        RegisterUnitClass('S', {});
        RegisterUnitClass('U', {});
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

constexpr std::uint16_t kBoat = 41, kBoatNet = 3, kFish = 61, kCarrierGroup = 70, kCarrierId = 71, kFighterId = 72;

class TwoSidesScenarioTest : public MissionEngineScenarioTest {
protected:
    void SetUp() override
    {
        MissionEngineScenarioTest::SetUp();
        annexdata::AddAirOperationsFixtureRecords();
        InstallAircraftAndWeaponModels();  // weapons in flight read back from saves and recordings
        AnnexPlane& p = *FindAnnexPlane(annexdata::id::kFighter);
        p.range_nm = ComputeRange(p, 0);
        for (auto& l : p.loadouts) l.range_nm = ComputeRange(p, l.id);
        ComputePerformanceTable(p);
    }
    void TearDown() override
    {
        SetCurrentSession(nullptr);
        RegisterUnitClass('P', {});
        RegisterUnitClass('W', {});
        MissionEngineScenarioTest::TearDown();
    }
    /// Side 2's destroyer patrolling a zone round the sea point, weapons free; side 1's ship inside the
    /// zone, known to side 2's network as hostile; side 1's diesel boat at 50 m 20 miles west, a fifth of
    /// its battery left, in side 1's standing mission; with `torpedo`, a torpedo of side 2 running at the
    /// boat, heard by its network. Each side hostile to the other.
    void Place(bool torpedo = false)
    {
        std::vector<std::uint16_t> points;
        for (const LatLonPoint& p : {sea, At(sea, 30 * kNm, 90 * kDeg), At(sea, 30 * kNm, 180 * kDeg)})
            points.push_back(Computer().AddReferencePoint(p)->GetId());
        patrol = Computer().operations.CreateZonedMission("Picket", points, 2);
        ASSERT_NE(patrol, 0);
        Ship& dd = AddShip(kShip, At(sea, 5 * kNm, 135 * kDeg));
        dd.sideId = kComputerSide;
        dd.networkId = kNet;
        FindNetwork(kNet)->AddMember(kShip);
        ASSERT_TRUE(Computer().operations.AssignUnitToMission(kShip, patrol));
        Computer().operations.FindMission(patrol)->SetWeaponsFree(true);

        Ship& foe = AddShip(kHostile, At(sea, 12 * kNm, 135 * kDeg));
        foe.sideId = 1;
        auto c = std::make_unique<Contact>(foe, 0);
        c->category = 0x1;
        c->side = 1;
        c->detectionFlags = Contact::kSideKnown;
        c->markedHostile = 1;
        c->changeFlags = 1;
        FindNetwork(kNet)->Contacts().Insert(std::move(c));
        Computer().SetPosture(1, 1);
        FindSide(1)->SetPosture(kComputerSide, 1);
        FindSide(1)->playerFlag = 0;  // both sides played by the computer

        // Side 2's carrier group 15 miles north of the sea point, and a fighter of the carrier's flying
        // idle in side 2's standing mission 20 miles off it.
        Group& g = AddGroup(kCarrierGroup, At(sea, 15 * kNm, 0));
        g.sideId = kComputerSide;
        g.speed.SetRaw(0);
        auto deck = std::make_unique<Ship>(kCarrierId, annexdata::id::kDeckCarrier);
        deck->sideId = kComputerSide;
        deck->SetLocation(At(sea, 15 * kNm, 0));
        deck->navigationFlags = 0xF0000FFF;
        deck->speed.SetRaw(0);
        deck->SetFlags(0x7000);
        deck->aircraftSpace.SetRaw(40);
        deck->RecomputeFreeAircraftSpace();
        World().Units().Insert(std::move(deck));
        g.AddMember(kCarrierId, nullptr);
        Computer().operations.AssignUnit(kCarrierGroup, OperationsManager::kNoMission);
        auto f = std::make_unique<Plane>(annexdata::id::kFighter, kFighterId, annexdata::id::kAirToAir);
        f->sideId = kComputerSide;
        f->name = "Idle";
        f->homeBaseId = kCarrierId;
        f->SetLocation(At(sea, 35 * kNm, 0));
        f->SetAltitude(5000.0);
        f->SetSpeed(300, 5000.0, true);
        f->SetOrderedAltitude(5000.0);
        World().Units().Insert(std::move(f));
        ASSERT_TRUE(Computer().operations.AssignUnitToMission(kFighterId, OperationsManager::kNoMission));
        // It has joined and waits for orders.
        Computer().operations.FindMission(OperationsManager::kNoMission)->FindUnitRec(kFighterId)->task = MissionUnitRec::kTaskAwaiting;
        MissionRec::StepLater(kFighterId, 60);

        World().Networks().Insert(std::make_unique<Network>(kBoatNet));
        auto made = std::make_unique<Sub>(kBoat, annexdata::id::kDieselSub);
        made->sideId = 1;
        made->networkId = kBoatNet;
        made->navigationFlags = 0xF0000FFF;
        made->SetLocation(At(sea, 20 * kNm, 270 * kDeg));
        made->SetAltitude(-50.0);
        made->orderedAltitude = -50.0;
        Sub& boat = *static_cast<Sub*>(World().Units().Insert(std::move(made)));
        FindNetwork(kBoatNet)->AddMember(kBoat);
        ASSERT_NE(boat.batteryCapacity, 0u);
        for (FuelStorage* f = boat.fuelStorages.First(); f; f = f->Next())
            if (f->fuelKind == 4) f->amount = f->capacity / 5;  // the battery
        FindSide(1)->operations.AssignUnit(kBoat, OperationsManager::kNoMission);
        // A torpedo of side 2 running at the boat from nine miles south, known to the boat's network.
        if (!torpedo) return;
        auto fish = std::make_unique<Weapon>(annexdata::id::kTorpedo, kFish);
        fish->sideId = kComputerSide;
        fish->targetId = kBoat;
        fish->SetLocation(At(boat.location, 9 * kNm, 180 * kDeg));
        fish->SetAltitude(-30);
        fish->orderedAltitude = -30;
        fish->orderedSpeed = fish->SetSpeed(30, -30, true);
        auto* aim = new PathPoint();
        aim->SetLocation(boat.location);
        fish->SetPath(aim);
        Weapon& running = *static_cast<Weapon*>(World().Units().Insert(std::move(fish)));
        auto heard = std::make_unique<Contact>(running, 0);
        heard->category = 0x800;
        heard->side = kComputerSide;
        heard->detectionFlags = Contact::kSideKnown | Contact::kCourseKnown;
        heard->course = 0;
        heard->markedHostile = 1;
        heard->signatureFlags = 0x4000;  // its run is heard
        heard->changeFlags = 1;
        FindNetwork(kBoatNet)->Contacts().Insert(std::move(heard));
    }
    Sub* Boat() { return dynamic_cast<Sub*>(FindUnit(kBoat)); }
    const MissionUnitRec* Record(std::uint16_t sideId, std::uint16_t unitId)
    {
        Side* s = FindSide(sideId);
        MissionRec* m = s ? s->operations.GetMissionOfUnit(unitId) : nullptr;
        return m ? m->FindUnitRec(unitId) : nullptr;
    }
    /// What the two hours come to: the clock, every unit's place, depth, speed and mission task, the
    /// boat's charge.
    std::string Snapshot() { return State(World()); }
    static std::string State(Arena& world)
    {
        std::ostringstream out;
        out << world.GameTime() << "|";
        for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u)) {
            out << u->GetId() << u->TypeLetter() << "@" << u->location.latitude.Get() << "," << u->location.longitude.Get() << "^"
                << static_cast<std::int64_t>(u->altitude) << "v" << u->speed.Get();
            Side* s = world.Sides().Find(u->sideId);
            MissionRec* m = s ? s->operations.GetMissionOfUnit(u->GetId()) : nullptr;
            if (const MissionUnitRec* r = m ? m->FindUnitRec(u->GetId()) : nullptr)
                out << "m" << m->Id() << "t" << r->task.Get() << ">" << r->taskTarget.Get();
            out << " ";
        }
        if (auto* boat = dynamic_cast<Sub*>(world.Units().Find(kBoat)))
            out << "charge " << boat->GetBatteryCharge() << (boat->recharging ? " on" : " off");
        return out.str();
    }
    /// Steps a minute at a time to `until`, noting what the engine did on the way.
    void Run(std::uint32_t until)
    {
        while (World().GameTime() < until) {
            RunUntil(World().GameTime() + 60);
            if (const MissionUnitRec* r = Record(kComputerSide, kShip); r && r->taskTarget == kHostile && r->task > MissionUnitRec::kTaskAwaiting)
                tasked = true;
            if (const MissionUnitRec* r = Record(1, kBoat); r && r->task == MissionUnitRec::kTaskRecharging && Boat()->recharging)
                charging = true;
            if (!FindUnit(kFighterId)) landed = true;
        }
    }
    std::uint16_t patrol = 0;
    bool tasked = false, charging = false, landed = false;
};

TEST_F(TwoSidesScenarioTest, TwoHoursOfTwoComputerSidesAndASaveThatGoesOnInStep)
{
    Place();
    // The game starts from its saved form, as a player's does.
    session->fileVersion = ScenarioHeader::GameFormatVersion();
    session->header.SetName("Mission engine");
    Restart(Save(*session));
    const std::uint32_t start = World().GameTime();

    Run(start + 3600);
    const std::string mid = Save(*session);
    EXPECT_TRUE(tasked) << "the patrol took a task against the hostile ship: " << Snapshot();
    EXPECT_TRUE(landed) << "the idle fighter went home: " << Snapshot();
    bool aboard = false;
    for (const PlaneRec* e = static_cast<Ship*>(FindUnit(kCarrierId))->aircraft.First(); e; e = PlaneRecList::Next(e))
        aboard = aboard || e->planeUnitId == kFighterId;
    EXPECT_TRUE(aboard) << "and is aboard its carrier";
    EXPECT_TRUE(charging) << "the boat went into task 27 and charged: " << Snapshot();
    EXPECT_GE(Boat()->GetOrderedAltitude(), Sub::kSnorkelDepth) << "ordered up to snorkel depth";

    Run(start + 7200);
    EXPECT_EQ(Boat()->altitude, Sub::kSnorkelDepth) << "at snorkel depth";
    EXPECT_TRUE(Boat()->recharging) << "still below its target charge";
    const std::string end = Snapshot();
    const RandomGen::Block draws = GetArenaRandomGen()->SaveBlock();

    EXPECT_TRUE(ReloadsToTheSameBytes(mid)) << "a saved game with missions under way reloads to the same bytes";
    Run(start + 7200);
    EXPECT_EQ(Snapshot(), end) << "the reloaded game runs on in step";
    EXPECT_TRUE(GetArenaRandomGen()->SaveBlock() == draws) << "the same draws";
}

TEST_F(TwoSidesScenarioTest, TheRecordingOfTheMissionsPlaysFrameByFrameBothWays)
{
    Place(true);
    session->header.SetName("Engine");
    ASSERT_TRUE(SaveCurrentGame(dir.Dir() + "Engine.scn"));
    SetCurrentSession(nullptr);

    settings.autoRun = true;
    settings.autoRunOutputDir = dir.Dir();
    settings.replayRecording = true;
    SetSessionSettings(settings);
    ASSERT_TRUE(LoadScenarioFile(dir.Dir() + "Engine.SAV")) << (errors.empty() ? "" : errors.back());
    Session* rs = CurrentSession();
    const std::string vcr = rs->replayPath;
    ASSERT_FALSE(vcr.empty());
    Arena& world = *rs->arena;
    world.SetTimeCompression(60);
    std::vector<std::string> states{State(world)};
    std::string last;
    std::uint32_t clock = 1000;
    const std::uint32_t end = world.GameTime() + 1800;
    for (int i = 0; i < 2000000 && world.GameTime() < end; ++i) {
        const std::uint8_t phase = world.GetPhase();
        rs->Cycle(clock += 250);
        if (phase == Arena::kReplayFrame && world.LastChangeFrame() != last) {
            last = world.LastChangeFrame();
            states.push_back(State(world));
        }
    }
    ASSERT_GE(states.size(), 20u);
    EXPECT_TRUE(std::any_of(states.begin(), states.end(), [](const std::string& st) { return st.find("m1t19>61") != std::string::npos || st.find("m1t3>61") != std::string::npos; }))
        << "the boat turned away from the torpedo";
    // Its missiles all go for the ship (none turns on the destroyer that fired it), and once they are
    // gone the patrol is back on its task 1.
    EXPECT_TRUE(std::any_of(states.begin(), states.end(), [](const std::string& st) { return st.find("21S") != std::string::npos && st.find("m3t6>31") != std::string::npos; }))
        << "the patrol fired on the ship";
    EXPECT_NE(states.back().find("m3t1>0"), std::string::npos) << "and went back to patrolling: " << states.back();
    EXPECT_NE(states.back().find("m1t27>100"), std::string::npos) << "the boat is charging: " << states.back();
    settings.replayRecording = false;
    SetSessionSettings(settings);
    CloseCurrentSession();

    EXPECT_TRUE(replaycheck::PlaysBothWays(vcr, states, [](Arena& a) { return State(a); }));
}

}  // namespace
