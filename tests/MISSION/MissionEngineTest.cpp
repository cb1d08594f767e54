// The mission engine: moving units between missions (with resets and the group rules), the side pass,
// the member step and its tasks, the standing missions' idle members, battery charging and settings.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Arena/Components/Allocation.h"
#include "Arena/Components/Weapon.h"
#include "Event/AttackEvents.h"
#include "navigation/PathOrderEvents.h"
#include "sensors/SensorStateEvent.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/FuelStorage.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Event/EventTypes.h"
#include "Event/GameEventManager.h"
#include "Event/MissionEvents.h"
#include "MISSION/LandAircraftEvent.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "MISSION/MissionRec.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "common/IPropertyItem.h"
#include "common/GameErrors.h"
#include "gameui/StaffAlertRoute.h"
#include "gameui/Game2UI.h"
#include "common/PropertySet.h"
#include "navigation/PathPoint.h"
#include "Arena/Intercept.h"
#include "Map/Map.h"
#include "Map/Uncertain_Poly.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"
#include "Math/NavMath.h"
#include "sensors/Contact.h"
#include "scenario/Side.h"
#include "sensors/Network.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

using testunit::TestUnit;
using Rec = MissionUnitRec;

/// A mission of no particular kind: the base steps, and a record of the idle steps it was asked for.
class PlainMission : public MissionRec {
public:
    explicit PlainMission(Side* s) : MissionRec(3, "Plain", s) { kind = 3; }
    // Records the call and leaves the unit's task as it is, so a test can step the same unit again
    // and read from idleSteps exactly how often StepUnit got as far as the idle branch.
    void StepAwaitTask(Unit& u, Rec&) override { idleSteps.push_back(u.GetId()); }
    /// Every weapon rates 10, so a live record is always worth allocating.
    bool AllocateAttacks() override
    {
        AllocationWorld world = DefaultAllocationWorld();
        world.warheadRating = [](std::uint16_t) -> std::uint16_t { return 10; };
        return AllocateWeaponsToTargets(attackList, attackMounts, true, false, world);
    }
    std::vector<std::uint16_t> idleSteps;
};

// Shared world for the engine tests: time 1000, sides 1 and 2, network 5 and one PlainMission on
// side 1 beside the standing missions. Derived fixtures add parameters, contacts, shooters or a
// map on top, so a change to these values shifts expected times and ids all over the tests.
class MissionEngineTest : public WorldFixture {
protected:
    // The order matters: the base fixture makes the world, the test unit types and session come
    // next, and side 1 has to exist before FindSide can give the manager that the mission is
    // registered with.
    void SetUp() override
    {
        WorldFixture::SetUp();
        testunit::RegisterTestUnits();
        MakeSession();
        World().Sides().AddSide(1);
        World().Sides().AddSide(2);
        World().Sides().SetCurrentSide(1);
        World().Networks().Insert(std::make_unique<Network>(5));
        World().SetGameTime(1000);
        side = FindSide(1);
        ops = &side->operations;
        auto m = std::make_unique<PlainMission>(side);
        // The raw pointer is taken before the unique_ptr is moved into the manager; afterwards m
        // is empty and the manager owns the mission.
        plain = m.get();
        // Tests name this mission by the literal 3, so set-up stops here if registration hands out
        // another id instead of letting every test fail in its own way.
        ASSERT_EQ(ops->RegisterMission(std::move(m)), 3);
    }
    void TearDown() override
    {
        testunit::UnregisterTestUnits();
        WorldFixture::TearDown();
    }
    // Makes a unit at the origin and joins it to network 5 from both ends: networkId on the unit
    // and membership in the network. Units of side 2 go on network 5 too. The name is letter plus
    // id, such as S10, which the edit list test looks for. The unit is in no mission until a test
    // assigns it.
    TestUnit& AddUnit(char letter, std::uint16_t id, std::uint16_t sideId = 1)
    {
        auto u = std::make_unique<TestUnit>(letter, id);
        u->sideId = sideId;
        u->networkId = 5;
        u->name = std::string(1, letter) + std::to_string(id);
        u->location = LatLonPoint{0, 0};
        FindNetwork(5)->AddMember(id);
        return *static_cast<TestUnit*>(World().Units().Insert(std::move(u)));
    }
    // The group is put into the world before its members are added to it. It belongs to side 1 and
    // gets no mission record here; tests that need one assign the group's id like that of any
    // other unit.
    Group& AddGroup(std::uint16_t id, const std::vector<std::uint16_t>& members)
    {
        auto g = std::make_unique<Group>();
        g->SetId(id);
        g->sideId = 1;
        Group& group = *static_cast<Group*>(World().Units().Insert(std::move(g)));
        for (const std::uint16_t m : members) group.AddMember(m, nullptr);
        return group;
    }
    static void GivePath(Unit& u)
    {
        auto* p = new PathPoint();
        p->SetLocation(LatLonPoint{100, 100});
        u.SetPath(p);
    }
    // Counts the queued events of one type for one unit by walking on from each match. Nothing is
    // taken off the queue, so tests that act more than once compare with an earlier count or
    // remove the events in between.
    std::size_t Queued(EventType type, std::uint16_t unitId)
    {
        std::size_t n = 0;
        for (GameEvent* e = World().Events().FindNext(nullptr, Code(type)); e; e = World().Events().FindNext(e, Code(type)))
            if (e->GetUnitId() == unitId) ++n;
        return n;
    }

    Side* side = nullptr;
    OperationsManager* ops = nullptr;
    // These three point at objects the world owns. When a test lets the manager delete mission 3,
    // as the side pass and the edit commit do, plain dangles and the mission may be asked for only
    // through ops.
    PlainMission* plain = nullptr;
};

// Bit 31 of a unit's flags: set when a reset or an idle player's ship releases the unit, cleared
// again when it joins a mission.
constexpr std::uint32_t kRelease = 0x80000000;

// MoveUnit takes source, unit, target and a reset wish. The three moves show that the reset acts
// when the target is NoMission or the mission the unit is already in, and is ignored on the way
// into a different mission.
TEST_F(MissionEngineTest, MovingToNoMissionWithResetStopsReleasesAndAttachesWithoutAStep)
{
    TestUnit& u = AddUnit('S', 10);
    ops->AssignUnit(10, 3);
    // A task with a target, and the path given next, leave the reset something to undo; on a fresh
    // unit the checks for a joining task and an empty path would pass without any reset.
    plain->FindUnitRec(10)->SetTask(2, 7, 1);
    GivePath(u);
    ops->MoveUnit(3, 10, OperationsManager::kNoMission, true);
    MissionRec* none = ops->FindMission(OperationsManager::kNoMission);
    ASSERT_NE(none->FindUnitRec(10), nullptr);
    EXPECT_EQ(plain->FindUnitRec(10), nullptr);
    EXPECT_EQ(none->FindUnitRec(10)->task, Rec::kTaskJoin);
    EXPECT_EQ(u.path.First(), nullptr) << "stopped";
    EXPECT_TRUE(u.Flags() & kRelease);
    EXPECT_TRUE(none->steppedUnits.empty()) << "attached, not stepped";

    // Into another mission the reset means nothing: added (and stepped), not released.
    u.ClearFlags(kRelease);
    // The release bit from the first move was cleared just before, so finding it clear afterwards
    // shows that this move released nothing.
    ops->MoveUnit(OperationsManager::kNoMission, 10, 3, true);
    EXPECT_NE(plain->FindUnitRec(10), nullptr);
    EXPECT_FALSE(u.Flags() & kRelease);
    // Exactly one entry also tells that the plain AssignUnit at the start of the test did not run
    // an idle step.
    EXPECT_EQ(plain->idleSteps, std::vector<std::uint16_t>{10}) << "task 0 steps as joining";

    // Same mission with reset: stopped and released in place.
    plain->FindUnitRec(10)->SetTask(5, 0, 0);
    ops->MoveUnit(3, 10, 3, true);
    EXPECT_EQ(plain->FindUnitRec(10)->task, Rec::kTaskJoin);
    EXPECT_TRUE(u.Flags() & kRelease);

    // Missing units, sources and records are no-ops; a missing target means NoMission.
    ops->MoveUnit(44, 10, 1, true);
    ops->MoveUnit(3, 99, 1, true);
    EXPECT_EQ(ops->MissionOf(10), 3);
    // Mission 77 does not exist. The unit is not left behind in mission 3 but lands in NoMission,
    // so a stale target id still leaves it with an owner.
    ops->MoveUnit(3, 10, 77, false);
    EXPECT_EQ(ops->MissionOf(10), OperationsManager::kNoMission);
}

// AssignUnitToMission applies the group rules, while the AssignUnit calls before it only give each
// unit and group a record in NoMission to be moved from. Each part checks where the unit's record
// ends up and where the group's does.
TEST_F(MissionEngineTest, GroupRulesDecideWhetherAUnitBringsItsGroup)
{
    // Side 1's units as the computer moves them: the side is not shown, so its first assigned unit
    // becoming its current unit does not put its network on the player's screen.
    World().Sides().SetCurrentSide(2);
    // A ship whose group holds only aircraft besides brings the whole group.
    AddUnit('S', 10);
    AddUnit('P', 11);
    AddGroup(20, {10, 11});
    for (const std::uint16_t id : {10, 11, 20}) ops->AssignUnit(id, OperationsManager::kNoMission);
    ASSERT_TRUE(ops->AssignUnitToMission(10, 3));
    EXPECT_EQ(ops->MissionOf(20), 3);
    EXPECT_EQ(ops->MissionOf(10), 3);
    EXPECT_EQ(FindUnit(10)->groupId, 20) << "still in its group";

    // With another ship in the group the ship is detached and remembers the group.
    AddUnit('S', 30);
    AddUnit('S', 31);
    AddGroup(40, {30, 31});
    for (const std::uint16_t id : {30, 31, 40}) ops->AssignUnit(id, OperationsManager::kNoMission);
    ASSERT_TRUE(ops->AssignUnitToMission(30, 3));
    EXPECT_EQ(ops->MissionOf(30), 3);
    EXPECT_EQ(ops->MissionOf(40), OperationsManager::kNoMission);
    EXPECT_EQ(FindUnit(30)->groupId, 0);
    // The remembered group is what a later return works from: task 16 reads rejoinGroup, heads for
    // that group and sets the field back to 0 once the ship has joined.
    EXPECT_EQ(plain->FindUnitRec(30)->rejoinGroup, 40);

    // A base gets no task and is never stepped; a weapon is refused.
    AddUnit('B', 50);
    ASSERT_TRUE(ops->AssignUnitToMission(50, 3));
    EXPECT_EQ(plain->FindUnitRec(50)->task, Rec::kTaskNone);
    // Earlier assignments may have stepped their ships, so the record is emptied and the check
    // that follows measures the base's step alone.
    plain->idleSteps.clear();
    plain->StepUnit(50);
    EXPECT_TRUE(plain->idleSteps.empty());
    AddUnit('W', 60);
    EXPECT_FALSE(ops->AssignUnitToMission(60, 3));
    EXPECT_FALSE(ops->AssignUnitToMission(10, 99));
}

// Only the record's groupId is set; group 20 is not in the world, so the record alone is enough to
// hold back the idle step. The reference to the record stays good because the unit does not change
// missions here.
TEST_F(MissionEngineTest, GroupedMembersStepOnlyToEvade)
{
    AddUnit('S', 10);
    ops->AssignUnit(10, 3);
    Rec& rec = *plain->FindUnitRec(10);
    rec.groupId = 20;
    rec.task = Rec::kTaskAwaiting;
    plain->StepUnit(10);
    EXPECT_TRUE(plain->idleSteps.empty());
    EXPECT_FALSE(plain->flags & MissionRec::kActive);
    // Task 19 gets a grouped member past the group check. Its step turns 19 into 3 and marks the
    // mission active without queuing a manoeuvre; the step after that finds nothing to evade in
    // task 3 and falls back to awaiting.
    rec.task = 19;
    plain->StepUnit(10);
    EXPECT_EQ(rec.task, 3) << "19 becomes 3 and nothing else";
    EXPECT_TRUE(plain->flags & MissionRec::kActive);
    EXPECT_EQ(Queued(EventType::MissionManeuver, 10), 0u);
    // Next step: no contact to evade any more, the member goes back to its group's keeping.
    plain->StepUnit(10);
    EXPECT_EQ(rec.task, Rec::kTaskAwaiting);

    // A waiting mission steps no one; task 30 is never stepped.
    rec.groupId = 0;
    plain->flags.SetBits(MissionRec::kWaitingStart);
    plain->StepUnit(10);
    EXPECT_TRUE(plain->idleSteps.empty());
    // ClearBits takes the bits to keep, hence the complement. ClearFlags on a unit works the other
    // way round and takes the bits to drop; mixing them up would wipe every other flag of the
    // mission.
    plain->flags.ClearBits(~MissionRec::kWaitingStart);
    rec.task = 30;
    plain->StepUnit(10);
    EXPECT_TRUE(plain->idleSteps.empty());
    rec.task = 1;
    plain->StepUnit(10);
    EXPECT_EQ(plain->idleSteps, std::vector<std::uint16_t>{10});
}

// The true passed to HandleManeuver reports that no route was found. The task and its target are
// given up for awaiting, and the retry is put one execution unit ahead, not at the current time,
// so a unit without a route is not stepped again in the same instant.
TEST_F(MissionEngineTest, NoRouteEndsTheTaskAndStepsAgainOneExecutionUnitOn)
{
    AddUnit('S', 10);
    ops->AssignUnit(10, 3);
    plain->FindUnitRec(10)->SetTask(5, 3, 0);
    ops->HandleManeuver(10, true);
    EXPECT_EQ(plain->FindUnitRec(10)->task, Rec::kTaskAwaiting);
    GameEvent* e = World().Events().FindNext(nullptr, Code(EventType::MissionManeuver));
    // Unit 10 is the sole unit in the world, so the first manoeuvre event found must be its own
    // and the unit id needs no check.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetTime(), 1000u + MissionRec::ExecutionUnit());
    ops->HandleManeuver(99, true);  // in no mission: nothing
}

// Step does one piece of the pass per call and answers true when the pass is complete, so callers
// must keep calling until then. An empty side needs two calls: false for going to phase 2, true
// for coming back to phase 0.
TEST_F(MissionEngineTest, TheSidePassRunsEachMissionsNetworksAndDeletesEndedMissions)
{
    // No mission units: phase 0 goes straight to 2, then back to 0 with the pass complete.
    EXPECT_FALSE(side->Step());
    EXPECT_TRUE(side->Step());

    AddUnit('S', 10);
    ops->AssignUnit(10, 3);
    int calls = 0;
    // The counter rises with each unfinished call and ends the loop at 50, so a pass that got
    // stuck fails the check below instead of hanging the test run.
    while (!side->Step() && ++calls < 50) {}
    EXPECT_LT(calls, 50);
    EXPECT_EQ(plain->currentNetwork, 5) << "the member's network was passed";

    // An ended mission is released and deleted by the pass, its members going home to NoMission.
    plain->flags.SetBits(MissionRec::kEnded);
    // With the network list emptied the ended mission has no network left to work through, and the
    // pass can get to releasing and deleting it.
    plain->networks.RemoveAll();
    calls = 0;
    while (!side->Step() && ++calls < 50) {}
    // From here on plain points at a deleted mission, which is why the remaining checks go through
    // ops with ids.
    EXPECT_FALSE(ops->HasMission(3));
    EXPECT_EQ(ops->MissionOf(10), OperationsManager::kNoMission);
    EXPECT_TRUE(ops->HasMission(OperationsManager::kPlotted));
}

// Each part puts a record into task awaiting by hand and steps it once or twice, since the idle
// behaviour depends on the standing mission, on whether the side is a player's, and on the unit's
// kind, path and host.
TEST_F(MissionEngineTest, IdleMembersOfTheStandingMissions)
{
    // A player's ship idle in NoMission says so once and is released.
    side->playerFlag = 1;
    TestUnit& ship = AddUnit('S', 10);
    ops->AssignUnit(10, OperationsManager::kNoMission);
    MissionRec* none = ops->FindMission(OperationsManager::kNoMission);
    none->FindUnitRec(10)->task = Rec::kTaskAwaiting;
    std::vector<std::string> told;
    // The listener holds a reference to the local vector, so it has to be taken off again before
    // the test returns; a later message would otherwise write into a vector that is gone.
    SetGameMessageListener([&told](const std::string& t) { told.push_back(t); });
    none->StepUnit(10);
    EXPECT_TRUE(ship.Flags() & kRelease);
    // Stepped again while still released (a replenishment's route steps its receiver every minute), it
    // says nothing more.
    none->StepUnit(10);
    SetGameMessageListener(nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("awaiting orders"), std::string::npos) << told[0];
    // With a path ahead it is looked at again at the next point instead.
    ship.ClearFlags(kRelease);
    GivePath(ship);
    none->StepUnit(10);
    EXPECT_FALSE(ship.Flags() & kRelease);
    // The next look is hung on the first path point as an event, so it comes due when the ship
    // gets there rather than at a set time.
    EXPECT_EQ(ship.path.First()->events.Count(), 1u);

    // A computer side's plane with a host lands; the same plane in a group does nothing.
    Side* red = FindSide(2);
    TestUnit& carrier = AddUnit('S', 20, 2);
    (void)carrier;
    TestUnit& plane = AddUnit('P', 21, 2);
    // The home unit must exist for a landing to be ordered, which is what the otherwise idle
    // carrier with id 20 is for.
    plane.homeUnitId = 20;
    red->operations.AssignUnit(21, OperationsManager::kNoMission);
    MissionRec* redNone = red->operations.FindMission(OperationsManager::kNoMission);
    redNone->FindUnitRec(21)->task = Rec::kTaskAwaiting;
    redNone->FindUnitRec(21)->groupId = 0;
    redNone->StepUnit(21);
    EXPECT_EQ(Queued(EventType::LandAircraft, 21), 1u);
    World().Events().RemoveUnitEvents(21, Code(EventType::LandAircraft));
    // A computer submarine comes to periscope depth.
    AddUnit('U', 22, 2);
    red->operations.AssignUnit(22, OperationsManager::kNoMission);
    redNone->FindUnitRec(22)->task = Rec::kTaskAwaiting;
    redNone->StepUnit(22);

    // A Plotted unit whose path is done is back in NoMission after its next idle step.
    TestUnit& boat = AddUnit('S', 30);
    ops->AssignUnit(30, OperationsManager::kPlotted);
    MissionRec* plotted = ops->FindMission(OperationsManager::kPlotted);
    plotted->FindUnitRec(30)->task = Rec::kTaskAwaiting;
    GivePath(boat);
    plotted->StepUnit(30);
    EXPECT_EQ(ops->MissionOf(30), OperationsManager::kPlotted);
    // The same idle step is run with and without a path. With one the boat stays in Plotted; once
    // the path is gone, the step hands it to NoMission.
    boat.ClearPath();
    plotted->StepUnit(30);
    EXPECT_EQ(ops->MissionOf(30), OperationsManager::kNoMission);

    // Stopped on its path, a Plotted unit is ordered ahead at throttle 1.
    TestUnit& tug = AddUnit('S', 31);
    ops->AssignUnit(31, OperationsManager::kPlotted);
    plotted->FindUnitRec(31)->task = Rec::kTaskAwaiting;
    GivePath(tug);
    tug.speed.SetRaw(0);
    // Assigning the tug may already have queued a speed order, so the count is taken just before
    // the step and one more is expected after it.
    const std::size_t orders = Queued(EventType::SetSpeed, 31);
    plotted->StepUnit(31);
    EXPECT_EQ(Queued(EventType::SetSpeed, 31), orders + 1);

    // An air group still launching stays in Plotted when idle; once up it goes back to NoMission.
    auto made = std::make_unique<AirGroup>();
    made->SetId(32);
    made->sideId = 1;
    AirGroup& flight = *static_cast<AirGroup*>(World().Units().Insert(std::move(made)));
    // While the launching flag is set the flight has no path, and a plain unit in that state would
    // be sent back to NoMission by its idle step. The flag is what keeps the group in Plotted
    // until it is up.
    flight.SetLaunching(true);
    ops->AssignUnit(32, OperationsManager::kPlotted);
    Rec& flightRec = *plotted->FindUnitRec(32);
    flightRec.isGroup = 1;
    flightRec.task = Rec::kTaskAwaiting;
    plotted->StepUnit(32);
    EXPECT_EQ(ops->MissionOf(32), OperationsManager::kPlotted);
    flight.SetLaunching(false);
    plotted->StepUnit(32);
    EXPECT_EQ(ops->MissionOf(32), OperationsManager::kNoMission);
}

// Unit 10 is alone and moves. Unit 11 belongs to group 20 and is refused by itself, but moving the
// group takes 11 and 12 with it, so a group's members are not split from it by this call.
TEST_F(MissionEngineTest, MoveToPlottedTakesLoneUnitsAndGroupsButLeavesGroupedMembers)
{
    AddUnit('S', 10);
    AddUnit('S', 11);
    AddUnit('S', 12);
    AddGroup(20, {11, 12});
    for (const std::uint16_t id : {10, 11, 12, 20}) ops->AssignUnit(id, OperationsManager::kNoMission);
    ops->MoveToPlotted(10);
    EXPECT_EQ(ops->MissionOf(10), OperationsManager::kPlotted);
    EXPECT_FALSE(FindUnit(10)->Flags() & kRelease) << "joining a mission clears the release bit";
    ops->MoveToPlotted(11);
    EXPECT_EQ(ops->MissionOf(11), OperationsManager::kNoMission);
    ops->MoveToPlotted(20);
    EXPECT_EQ(ops->MissionOf(20), OperationsManager::kPlotted);
    EXPECT_EQ(ops->MissionOf(11), OperationsManager::kPlotted);
    EXPECT_EQ(ops->MissionOf(12), OperationsManager::kPlotted);
    // The result is 1 for unit 10 and 0 for 99, which no mission holds, so 0 tells the caller that
    // there was no unit to return.
    EXPECT_EQ(ops->ReturnUnitToNoMission(1, 10), 1);
    EXPECT_EQ(ops->ReturnUnitToNoMission(2, 99), 0);
    EXPECT_EQ(ops->ReturnUnitToNoMission(2, 10), 1);
    EXPECT_EQ(ops->MissionOf(10), OperationsManager::kNoMission);
}

// MissionOf answers from an index that can go stale, so its answer is compared with a plain search
// of all missions after ordinary assignments, after records were moved past the manager, and after
// a removal.
TEST_F(MissionEngineTest, TheUnitIndexAnswersAsTheWalkDoes)
{
    for (std::uint16_t id = 10; id < 20; ++id) {
        AddUnit('S', id);
        ops->AssignUnit(id, id % 2 ? 3 : OperationsManager::kNoMission);
    }
    // The slow reference answer: it looks through every mission's own unit list and gives 0 when
    // none holds the unit, which is also what MissionOf must say for id 20, a unit that was never
    // made.
    const auto walk = [&](std::uint16_t unitId) -> std::uint16_t {
        for (MissionRec* m = ops->Missions().First(); m; m = MissionRecList::Next(m))
            if (m->units.Find(unitId)) return m->Id();
        return 0;
    };
    for (int round = 0; round < 3; ++round) {
        for (std::uint16_t id = 10; id < 21; ++id) EXPECT_EQ(ops->MissionOf(id), walk(id)) << id;
        // Records moved behind the manager's back (a replay, a reader) are found again.
        auto rec = plain->units.Find(11) ? plain->RemoveUnit(11) : ops->FindMission(2)->RemoveUnit(11);
        // The record goes straight into another mission's list without telling the index. Unit 11
        // starts in mission 3, goes to 2 in round 0, back to 3 in round 1 and to 2 again in round
        // 2; the checks at the start of the next round need the stale entry to be noticed and the
        // unit found anew.
        ops->FindMission(round % 2 ? 3 : 2)->units.Insert(std::move(rec));
        // Takes effect in round 0; afterwards unit 12 is in no mission, both answers must be 0,
        // and removing it once more has to be harmless.
        ops->RemoveUnitFromMissions(12);
    }
}

// With a capacity of 1000 a stored amount of 10 is one percent, and the target in the recharging
// record is such a percentage. The test goes through low charge, charging up to the target,
// another task breaking in, and the recharge switch thrown directly.
TEST_F(MissionEngineTest, AComputerSubmarineChargesAsItsTaskAllows)
{
    auto made = std::make_unique<Sub>();
    made->SetId(40);
    made->sideId = 2;
    made->networkId = 5;
    Sub& sub = *static_cast<Sub*>(World().Units().Insert(std::move(made)));
    auto battery = std::make_unique<FuelStorage>();
    battery->fuelKind = 4;  // the battery
    sub.fuelStorages.Append(battery.release());
    sub.batteryCapacity = 1000;
    OperationsManager& red = FindSide(2)->operations;
    red.AssignUnit(40, OperationsManager::kNoMission);
    MissionRec* none = red.FindMission(OperationsManager::kNoMission);
    Rec& rec = *none->FindUnitRec(40);
    // Writes the amount into every storage of the submarine, so the total stays what the test says
    // only while the battery is the one storage it has.
    const auto charge = [&](std::uint32_t amount) {
        for (FuelStorage* f = sub.fuelStorages.First(); f; f = f->Next()) f->amount = amount;
    };
    rec.task = 2;
    charge(300);
    EXPECT_FALSE(none->CheckBatteryCharge(40));
    EXPECT_FALSE(sub.recharging);
    // 300 of 1000 was still enough to carry on with task 2, while 200, or 20 percent, starts the
    // charge.
    charge(200);
    EXPECT_TRUE(none->CheckBatteryCharge(40));
    EXPECT_TRUE(sub.recharging);
    EXPECT_EQ(rec.task, Rec::kTaskRecharging) << "the recharge switch put it in task 27";
    // A charge started because the battery ran low aims at 50 percent, not a full battery.
    EXPECT_EQ(rec.taskTarget, 50);
    // In task 27 it keeps charging up to the stored target, then is stepped out of it.
    rec.SetTask(Rec::kTaskRecharging, 60, 0);
    charge(590);
    EXPECT_TRUE(none->CheckBatteryCharge(40));
    charge(600);
    const std::size_t steps = Queued(EventType::MissionManeuver, 40);
    // At 590 of 1000 the battery stands at 59 percent, below the stored 60, and the charge goes
    // on. At 600 it has reached 60: the charge stops, the task becomes joining and one manoeuvre
    // is queued to give the submarine new work.
    EXPECT_FALSE(none->CheckBatteryCharge(40));
    EXPECT_FALSE(sub.recharging);
    EXPECT_EQ(rec.task, Rec::kTaskJoin);
    EXPECT_EQ(Queued(EventType::MissionManeuver, 40), steps + 1);
    // Another task set while it charges stops the charge and keeps the task, without a step.
    sub.StartBatteryRecharge();
    EXPECT_EQ(rec.task, Rec::kTaskRecharging);
    // SetTask itself stops the charge, so a caller with a more urgent task need not switch the
    // recharge off first. The task just set must survive that, although switching off normally
    // puts the member back to joining.
    rec.SetTask(5, 0, 0);
    EXPECT_FALSE(sub.recharging);
    EXPECT_EQ(rec.task, 5);
    EXPECT_EQ(Queued(EventType::MissionManeuver, 40), steps + 1);
    // The recharge switch moves the member in and out of task 27.
    rec.SetTask(2, 0, 0);
    none->OnRechargeChanged(true, 40);
    EXPECT_EQ(rec.task, Rec::kTaskRecharging);
    // Thrown from outside, the switch asks for 100 percent, unlike the 50 of a charge started by a
    // low battery.
    EXPECT_EQ(rec.taskTarget, 100);
    none->OnRechargeChanged(false, 40);
    EXPECT_EQ(rec.task, Rec::kTaskJoin);
}

// Covers the ways out of waiting: settings without a delay and the wake-up action. In both the
// mission must be neither waiting nor left with an old start that fires later.
TEST_F(MissionEngineTest, StartsWaitAndWakeTheMission)
{
    AddUnit('S', 10);
    ops->AssignUnit(10, 3);
    // Only the delay differs from default settings, so applying these and then default ones shows
    // the effect of the delay going from 100 to 0.
    MissionSettings s;
    s.startDelay_s = 100;
    plain->ApplySettings(s);
    EXPECT_TRUE(plain->IsWaiting());
    ASSERT_NE(plain->FindStartEvent(), nullptr);
    // Delay 0 with a queued start: it starts at once and the start goes.
    plain->ApplySettings(MissionSettings{});
    EXPECT_FALSE(plain->IsWaiting());
    EXPECT_TRUE(plain->flags & MissionRec::kActive);
    EXPECT_EQ(plain->FindStartEvent(), nullptr);

    // A window above 16 bits is drawn over all of it.
    plain->startWindow_s = 200000;
    std::uint32_t latest = 0;
    // Each round draws one start time within the window. With an even draw about one in three
    // falls within the first 65535 seconds, so forty in a row doing so is practically ruled out
    // and a window cut to 16 bits would show.
    for (int i = 0; i < 40; ++i) {
        plain->HandleAction(MissionActionEvent::kDelayedWakeUp);
        auto* start = static_cast<MissionActionEvent*>(plain->FindStartEvent());
        ASSERT_NE(start, nullptr);
        EXPECT_LT(start->GetTime(), 1000u + 200000u);
        latest = std::max(latest, start->GetTime());
        // The start is taken off the queue and freed before the next draw, so that FindStartEvent
        // finds each round's own event and not the first one again.
        World().Events().Remove(start, true);
        delete start;
    }
    EXPECT_GT(latest, 1000u + 65535u);
    // Waking up steps every member with a task.
    plain->HandleAction(MissionActionEvent::kWakeUp);
    EXPECT_FALSE(plain->IsWaiting());
    EXPECT_EQ(Queued(EventType::MissionManeuver, 10), 1u);
}

// The three bad codes each give id 0 and one message. An intercept without targets is refused too,
// and none of the refusals may use up a mission id.
TEST_F(MissionEngineTest, BadCreateCodesAreReportedAndInterceptsStartWeaponsFree)
{
    std::vector<std::string> reported;
    SetGameMessageListener([&](const std::string& text) { reported.push_back(text); });
    EXPECT_EQ(ops->CreateZonedMission("Zone", {1}, 8), 0);
    EXPECT_EQ(ops->CreateZonedMission("Zone", {1}, 0), 0);
    EXPECT_EQ(ops->CreateMission("Strike", 5, {7}), 0);
    SetGameMessageListener({});
    EXPECT_EQ(reported.size(), 3u);
    // Read after the three refusals and before the first success; comparing it with the new
    // mission's id shows that the next number really is the one handed out.
    const std::uint16_t next = ops->NextMissionId();
    const std::uint16_t id = ops->CreateInterceptMission({21});
    ASSERT_EQ(id, next);
    EXPECT_EQ(ops->MissionFlags(id) & 0x80002404u, 0x80002404u);
    EXPECT_EQ(ops->GetMissionKind(id), 7);
    EXPECT_EQ(ops->CreateInterceptMission({}), 0);
    EXPECT_EQ(ops->NextMissionId(), next + 1) << "a refused mission takes no id";
}

// ---- contact evaluation and threats ----

/// A unit that accepts every evasion order and counts them.
std::vector<std::string> g_routedLines;

// 50 of 1000 is far below the point at which a computer's submarine starts charging, yet for a
// player's side the check only reports. Its answer is true both times, while the message goes out
// once.
TEST_F(MissionEngineTest, APlayersChargingSubmarineIsReportedOnceAndAServerSendsItToTheSidesPlayers)
{
    auto made = std::make_unique<Sub>();
    made->SetId(41);
    made->sideId = 1;
    made->networkId = 5;
    made->name = "Ula";
    Sub& sub = *static_cast<Sub*>(World().Units().Insert(std::move(made)));
    auto battery = std::make_unique<FuelStorage>();
    battery->fuelKind = 4;
    battery->amount = 50;
    sub.fuelStorages.Append(battery.release());
    sub.batteryCapacity = 1000;
    side->playerFlag = 1;
    ops->AssignUnit(41, OperationsManager::kNoMission);
    MissionRec* none = ops->FindMission(OperationsManager::kNoMission);
    none->FindUnitRec(41)->task = 2;
    // The server's start-up sets the route that hands staff lines to the side's players.
    g_routedLines.clear();
    // The route is a plain function pointer, which the leading plus makes of the lambda. Such a
    // lambda cannot capture, so the lines are gathered in a global vector, with the side's number
    // put in front for the check on who gets them.
    SetStaffAlertRoute(+[](const std::string& text, std::uint16_t, std::uint16_t sideId, std::uint32_t, std::uint16_t, std::uint8_t) {
        g_routedLines.push_back(std::to_string(sideId) + ":" + text);
    });
    const double ordered = sub.GetOrderedAltitude();
    // Called twice on purpose: both calls find the battery low, so the single routed line shows
    // that the submarine is remembered as reported.
    EXPECT_TRUE(none->CheckBatteryCharge(41));
    EXPECT_TRUE(none->CheckBatteryCharge(41));
    SetStaffAlertRoute(nullptr);
    ASSERT_EQ(g_routedLines.size(), 1u) << "once per submarine";
    EXPECT_NE(g_routedLines[0].find("Ula's batteries are charging."), std::string::npos) << g_routedLines[0];
    // rfind from position 0 can match only at the very start, so this tests that the line begins
    // with side 1.
    EXPECT_EQ(g_routedLines[0].rfind("1:", 0), 0u) << "to the submarine's side";
    EXPECT_FALSE(sub.recharging) << "a player's submarine is ordered nothing";
    EXPECT_EQ(sub.GetOrderedAltitude(), ordered);
}

// Agrees to every evasion and counts the orders. As the answer is always true, the mission records
// the member as evading, and the counter shows whether a later threat check ordered it a second
// time.
class Evader : public TestUnit {
public:
    Evader(char letter, std::uint16_t id) : TestUnit(letter, id) {}
    bool EvadeThreat(Unit*) override
    {
        ++evasions;
        return true;
    }
    int evasions = 0;
};

// Adds mission parameters and side 2's contacts to the basic world. The contacts sit on network 5,
// where the members are, so the mission's evaluation can reach them without any sensor work.
class ContactEvaluationTest : public MissionEngineTest {
protected:
    void SetUp() override
    {
        MissionEngineTest::SetUp();
        set = AdoptSmart<PropertySet>(new PropertySet);
        set->SetInteger("MissionTargetConcern", 0x3FFF);
        set->SetInteger("MissionTargetPriority[Torpedo]", 100);
        // After an evaluation a torpedo is left alone for 30 seconds: evaluated at 1000 it is due
        // again at 1030, as the first contact test checks.
        set->SetInteger("ReengageTime[Evade][Torpedo]", 30);
        // The mission and the fixture hold the same set, so a value that a test writes through set
        // later on takes effect in the mission at once.
        plain->parameters = set;
    }
    // Like AddUnit but with an Evader as the unit, and fixed to side 1. The unit gets no name, so
    // it is of no use where messages or lists are compared.
    Evader& AddEvader(char letter, std::uint16_t id)
    {
        auto u = std::make_unique<Evader>(letter, id);
        u->sideId = 1;
        u->networkId = 5;
        u->location = LatLonPoint{0, 0};
        FindNetwork(5)->AddMember(id);
        return *static_cast<Evader*>(World().Units().Insert(std::move(u)));
    }
    /// A contact of side 2's unit `id` on network 5, `north` units north of the origin heading south.
    Contact& AddContact(std::uint16_t id, std::uint32_t category, std::int32_t north)
    {
        // The unit behind the contact has type W whatever category the contact is given; the tests
        // rely on the category alone. Contact and unit share the id, so erasing one case's contact
        // means erasing its unit as well before the id can be used again.
        TestUnit& u = AddUnit('W', id, 2);
        auto c = std::make_unique<Contact>(u, 0);
        c->category = category;
        c->location = LatLonPoint{north, 0};
        // A contact's course is in whole degrees, while the bearings given to NavMath are degrees
        // times 0x3C000. From north of the origin, 180 leads straight at units standing there.
        c->course = 180;
        c->SetFlags(Contact::kCourseKnown);
        return *FindNetwork(5)->Contacts().Insert(std::move(c));
    }
    SmartPointer<PropertySet> set;
};

// The radar-only contact stays out of both lists. The torpedo goes into the watched list, from
// which threats are checked, and into the candidates, from which attacks are planned.
TEST_F(ContactEvaluationTest, ARadarOnlyContactNeverConcernsAndATorpedoIsFiledTwice)
{
    AddEvader('S', 10);
    ops->AssignUnit(10, 3);
    Network& net = *FindNetwork(5);
    Contact& radar = AddContact(70, 0x10, 100);
    EXPECT_FALSE(plain->IsTargetOfConcern(radar, net, false));
    plain->EvaluateContact(net, radar);
    EXPECT_TRUE(plain->candidateTargets.empty());
    EXPECT_TRUE(plain->watchedTargets.empty());

    Contact& torpedo = AddContact(71, 0x800, 100);
    EXPECT_EQ(plain->ClassifyContact(torpedo, net), MissionRec::kEvade);
    plain->EvaluateContact(net, torpedo);
    ASSERT_EQ(plain->watchedTargets.size(), 1u);
    ASSERT_EQ(plain->candidateTargets.size(), 1u);
    EXPECT_EQ(plain->candidateTargets[0].priority, 100);
    // Evaluated again: still one record in each list; not due before its delay.
    plain->EvaluateContact(net, torpedo);
    EXPECT_EQ(plain->watchedTargets.size(), 1u);
    // A contact that has changed may be looked at before its time; with the change flags cleared
    // the delay alone decides.
    torpedo.changeFlags = 0;
    EXPECT_FALSE(plain->IsContactDue(torpedo));
    World().SetGameTime(1030);
    // Time 1030 is exactly 1000 plus the delay of 30, so the moment the delay runs out already
    // counts as due.
    EXPECT_TRUE(plain->IsContactDue(torpedo));

    // Heading away, out of reach: no threat, no concern.
    torpedo.course = 0;
    // Course 0 takes the torpedo north while the ship lies south of it. The distance is still just
    // 100 units, so it is the direction that makes it harmless.
    EXPECT_FALSE(plain->IsContactThreatTo(torpedo, *FindUnit(10)));
    EXPECT_EQ(plain->ClassifyContact(torpedo, net), MissionRec::kIgnore);
}

// What a member evades depends on its kind and on the distance. At 20 miles the missile is inside
// the plane's 30, while the torpedo at 12 miles leaves the ship alone until it has come to 8.
TEST_F(ContactEvaluationTest, MembersEvadeTheirOwnThreatsWithinTheirRanges)
{
    Evader& plane = AddEvader('P', 10);
    Evader& ship = AddEvader('S', 11);
    for (const std::uint16_t id : {10, 11}) ops->AssignUnit(id, 3);
    // CheckThreats works on the current network, which a network pass normally sets. The test
    // calls it directly and so has to set the network itself.
    plain->currentNetwork = 5;
    // An air-to-air missile 20 nm out and a torpedo 12 nm out, both heading for the two.
    Contact& missile = AddContact(70, 0x2000, 20 * 4096);
    Contact& torpedo = AddContact(71, 0x800, 12 * 4096);
    for (Contact* c : {&missile, &torpedo}) {
        // The two contacts are put straight into the watched list without being evaluated first,
        // so the test depends on the threat check and not on how contacts are classified.
        TargetUnitRec rec(c->GetId());
        MissionRec::InsertTargetByPriority(rec, plain->watchedTargets);
    }
    plain->CheckThreats();
    EXPECT_EQ(plane.evasions, 1) << "a plane evades an air-to-air missile within 30 nm";
    EXPECT_EQ(plain->FindUnitRec(10)->task, 19);
    EXPECT_EQ(plain->FindUnitRec(10)->taskTarget, 70);
    EXPECT_EQ(ship.evasions, 0) << "a torpedo 12 nm out is not yet the ship's concern";
    torpedo.location = LatLonPoint{8 * 4096, 0};
    plain->CheckThreats();
    EXPECT_EQ(ship.evasions, 1);
    EXPECT_EQ(plane.evasions, 1) << "an evading member is left to its evasion";

    // Never its own weapon.
    Evader& sub = AddEvader('U', 12);
    ops->AssignUnit(12, 3);
    // The weapon carries its shooter's id, and the contact made from it is one mile off and
    // heading at the submarine. Everything else would make it a threat, so the refusal below comes
    // from shooterId alone.
    auto fired = std::make_unique<Weapon>();
    fired->SetId(72);
    fired->shooterId = 12;
    World().Units().Insert(std::move(fired));
    auto own = std::make_unique<Contact>(*FindUnit(72), 0);
    own->category = 0x800;
    own->location = LatLonPoint{4096, 0};
    own->course = 180;
    own->SetFlags(Contact::kCourseKnown);
    Contact& ownContact = *FindNetwork(5)->Contacts().Insert(std::move(own));
    EXPECT_FALSE(plain->EvadeContact(&ownContact, *plain->FindUnitRec(12), sub, 10 * 4096));
    EXPECT_EQ(sub.evasions, 0);
}

// Four ships show how far an alert reaches: 10 and 11 are members under threat, 13 is alerted
// merely through its group with 10, and 12 is a member too far east to be threatened.
TEST_F(ContactEvaluationTest, ThePassAlertsMembersThreatenedByHostileAirAndTheirGroups)
{
    // Posture 1 makes side 2 hostile here; each case sets it afresh, with 0 for neutral.
    side->SetPosture(2, 1);
    AddEvader('S', 10);
    AddEvader('S', 11);
    AddEvader('S', 13);  // grouped with 10, in no mission
    AddGroup(20, {10, 13});
    FindUnit(10)->groupId = 20;
    FindUnit(13)->groupId = 20;
    AddEvader('S', 12);  // far off to the east, beyond its own reach: nothing heads at it
    FindUnit(12)->location = LatLonPoint{0, 80 * 4096};
    for (const std::uint16_t id : {10, 11, 12}) ops->AssignUnit(id, 3);
    // An alert left over from before must be gone after the pass, so a member that nothing
    // threatens any longer is cleared and not merely skipped.
    FindUnit(12)->flags2.SetBits(kUnitAlerted);  // left from an earlier pass
    // Lists the alerted units in a fixed order with a blank after each, such as "10 11 13 ", so
    // one string comparison covers all four units and shows which one differs.
    const auto alerted = [&] {
        std::string out;
        for (const std::uint16_t id : {10, 11, 12, 13})
            if (FindUnit(id)->flags2 & kUnitAlerted) out += std::to_string(id) + " ";
        return out;
    };
    // Running a pass uses up the entries of the network list. It is built anew with network 5 each
    // time, or from the second case on there would be nothing to run.
    const auto pass = [&] {
        plain->networks.RemoveAll();
        plain->networks.Insert(std::make_unique<IDRec>(5));
        plain->RunNetworkPass();
    };
    // One contact at a time, all heading south at the members on the meridian.
    struct Case { const char* what; std::uint32_t category; std::uint8_t sideId; std::uint8_t posture; bool known; const char* expected; };
    // The last two cases differ only in whether the contact's side is identified: with posture 0
    // the unidentified aircraft alerts no one, the identified one alerts the same units as a
    // hostile one. Side 0 stands for an unknown side.
    const Case cases[] = {
        {"a hostile aircraft alerts the member, its group and no one else", 0x4, 2, 1, false, "10 11 13 "},
        {"a missile of an unknown side", 0x8, 0, 0, false, "10 11 13 "},
        {"a surface ship is no air threat", 0x1, 2, 1, false, ""},
        {"an aircraft of a neutral side", 0x4, 2, 0, false, ""},
        {"an aircraft whose side is identified", 0x4, 2, 0, true, "10 11 13 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        side->SetPosture(2, c.posture);
        Contact& contact = AddContact(70, c.category, 20 * 4096);
        contact.side = c.sideId;
        // Assigned as a whole rather than added to, so no flag from making the contact survives
        // except the known course, which each case needs.
        contact.detectionFlags = static_cast<std::uint16_t>(Contact::kCourseKnown | (c.known ? Contact::kSideKnown : 0));
        pass();
        EXPECT_EQ(alerted(), c.expected);
        // The contact goes before the unit it was made from, and both must go because the next
        // case makes a new pair with the same id 70.
        FindNetwork(5)->Contacts().Erase(&contact);
        World().Units().Erase(FindUnit(70));
        FindUnit(13)->flags2.ClearBits(~kUnitAlerted);  // no mission's pass clears it
    }
}

// IsTargetOfConcern answers about the contact, but when its last argument asks for illumination it
// may also switch on a member's radar. The record's kEmissionsApplied flag shows whether that
// happened.
TEST_F(ContactEvaluationTest, AnAirContactOfConcernWithAnAreaIsLitByTheFirstThreatenedSurfaceMember)
{
    AddEvader('U', 10);
    AddEvader('S', 11);
    ops->AssignUnit(10, 3);
    plain->FindUnitRec(10)->flags = 0;  // its joining orders are done
    Network& net = *FindNetwork(5);
    Contact& plane = AddContact(70, 0x4, 20 * 4096);
    EXPECT_TRUE(plain->IsTargetOfConcern(plane, net, true));
    EXPECT_EQ(plain->FindUnitRec(10)->flags.Get(), 0) << "without an area nothing is lit";
    // A circle of two miles round the plane gives the contact an area. The two calls before and
    // after differ in nothing else, and still no radar goes on, because the one member is a
    // submarine.
    plane.TakeArea(Uncertain_Poly::Circle(2 * 4096, plane.location));
    EXPECT_TRUE(plain->IsTargetOfConcern(plane, net, true));
    EXPECT_EQ(plain->FindUnitRec(10)->flags.Get(), 0) << "a submarine keeps its radar off";
    ops->AssignUnit(11, 3);
    plain->FindUnitRec(11)->flags = 0;
    // With the submarine gone the ship is the mission's one member, so the next two calls differ
    // just in whether illumination is asked for.
    ops->RemoveUnit(10);
    EXPECT_TRUE(plain->IsTargetOfConcern(plane, net, false));
    EXPECT_EQ(plain->FindUnitRec(11)->flags.Get(), 0) << "only when illumination is asked for";
    EXPECT_TRUE(plain->IsTargetOfConcern(plane, net, true));
    EXPECT_EQ(plain->FindUnitRec(11)->flags.Get(), Rec::kEmissionsApplied) << "the ship's radar goes active";
}

TEST_F(ContactEvaluationTest, TargetListsKeepOneRecordPerTargetInDescendingPriority)
{
    std::vector<TargetUnitRec> list;
    // Traced through: 1 at 50, 2 at 80 and 3 at 50 give the order 2, 1, 3. A higher priority goes
    // in front and equal ones keep the order they came in. Adding 1 again at 50 changes nothing.
    const auto add = [&](std::uint16_t id, std::uint16_t priority) {
        TargetUnitRec r(id);
        r.priority = priority;
        MissionRec::InsertTargetByPriority(r, list);
    };
    add(1, 50);
    add(2, 80);
    add(3, 50);
    add(1, 50);  // same priority: unchanged
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].targetId, 2);
    EXPECT_EQ(list[1].targetId, 1);
    EXPECT_EQ(list[2].targetId, 3);
    // A target already in the list is moved, not added twice: raising 3 to 90 gives 3, 2, 1 with
    // still three records.
    add(3, 90);  // higher: moves forward
    EXPECT_EQ(list[0].targetId, 3);
    EXPECT_EQ(list.size(), 3u);
    // The assumed types: sizes of surface vessels, and the structure names as they have always been.
    EXPECT_STREQ(MissionRec::AssumedContactType(0x1, 8), "Ship_Large");
    // 0x11 is the surface bit with the radar bit 0x10, which does not change the answer. Size 3
    // adds no suffix, while size 8 made it large. Two real types together, as in 0x3 below, give
    // Other.
    EXPECT_STREQ(MissionRec::AssumedContactType(0x11, 3), "Ship");
    EXPECT_STREQ(MissionRec::AssumedContactType(0x80, 0), "LandSoft");
    EXPECT_STREQ(MissionRec::AssumedContactType(0x40, 0), "LandHard");
    EXPECT_STREQ(MissionRec::AssumedContactType(0x2000, 0), "Missile");
    EXPECT_STREQ(MissionRec::AssumedContactType(0x3, 0), "Other");
}

// ---- The attack cycle and the orders ---------------------------------------------------------------

/// A unit whose mounts offer the attacks it is given, within a weapon range of 5 nm.
class Shooter : public TestUnit {
public:
    Shooter(char letter, std::uint16_t id) : TestUnit(letter, id) {}
    // Stamps the asked-for target and the shooter's own id on copies of the offers, so one set of
    // offers serves any contact. Every call is also noted in asked, which is how tests tell that a
    // target was planned for or left out beforehand.
    void CollectMountAttacks(AttackTarget t, std::vector<AttackRec>& out) override
    {
        asked.push_back(t);
        for (AttackRec a : offers) {
            a.attackerId = GetId();
            a.targetId = t.contactId;
            out.push_back(a);
        }
    }
    // Weapon ranges are in tenths of a nautical mile, so 50 means 5 miles. A target one mile away
    // is planned for, one at 40 miles is not.
    std::uint16_t GetWeaponRange(std::uint32_t, int) const override { return 50; }
    /// Takes every order it is given (no mounts to check them against).
    bool AddPendingAttack(const AttackRec& a) override
    {
        ordered.push_back(a);
        return true;
    }
    std::vector<AttackRec> ordered;
    // Only settings 0 and 1 give a speed. Everything higher yields 0, which makes the throttle
    // code look for a lower setting the unit can manage.
    std::uint16_t GetMaxSpeedAtAltitude(int setting, double, bool) override { return setting == 1 ? 12 : setting == 0 ? 4 : 0; }
    static AttackRec Offer(std::uint16_t mount, std::uint16_t weapon, std::uint16_t status, std::uint8_t quantity)
    {
        AttackRec a;
        a.mountId = mount;
        a.weaponEntryId = mount;
        a.weaponId = weapon;
        a.status = status;
        a.quantity = quantity;
        // The 40 seconds come back in the attack cycle test: a contact attacked at time 1000 is
        // due for another look at 1040.
        a.timeToImpact = 40;
        return a;
    }
    std::vector<AttackRec> offers;
    std::vector<AttackTarget> asked;
};

class AttackCycleTest : public ContactEvaluationTest {
protected:
    Shooter& AddShooter(char letter, std::uint16_t id)
    {
        auto u = std::make_unique<Shooter>(letter, id);
        u->sideId = 1;
        u->networkId = 5;
        u->location = LatLonPoint{0, 0};
        FindNetwork(5)->AddMember(id);
        return *static_cast<Shooter*>(World().Units().Insert(std::move(u)));
    }
    // Puts a target directly among the candidates and skips evaluation. The damage capacity says
    // how much the target takes, so the allocation has a need to fill.
    void Candidate(std::uint16_t contactId, std::uint16_t capacity = 100)
    {
        TargetUnitRec r(contactId);
        r.damageCapacity = capacity;
        MissionRec::InsertTargetByPriority(r, plain->candidateTargets);
    }
    // Flattens the records of all queued launch events into one list, so tests need not care how
    // the attacks were spread over events.
    std::vector<AttackRec> Launched()
    {
        std::vector<AttackRec> all;
        for (GameEvent* e = World().Events().FindNext(nullptr, Code(EventType::LaunchAttack)); e;
             e = World().Events().FindNext(e, Code(EventType::LaunchAttack)))
            for (const AttackRec& a : static_cast<LaunchAttackEvent*>(e)->records) all.push_back(a);
        return all;
    }
    bool Engaged(std::uint16_t id)
    {
        for (const TargetUnitRec& r : plain->engagedTargets)
            if (r.targetId == id) return true;
        return false;
    }
};

// Takes one target through the whole cycle: mounts asked, attacks allocated, a launch queued, the
// member set to firing, and the working lists emptied for the next network. A torpedo's planning
// options differ from a ship's by the one bit 0x400.
TEST_F(AttackCycleTest, ATorpedoIsPlannedWithoutOutOfRangeAttacksAndTheRestLaunches)
{
    EXPECT_EQ(MissionRec::PlanningOptions(0x800), 0x401f | 0x400);
    EXPECT_EQ(MissionRec::PlanningOptions(0x1), 0x401f);
    Shooter& ship = AddShooter('S', 10);
    // One offer can be fired, one is out of range and one is not capable. A single launch of
    // weapon 300 therefore shows that both others were dropped.
    ship.offers = {Shooter::Offer(1, 300, 0, 2), Shooter::Offer(2, 301, AttackStatus::kOutOfRange, 1),
                   Shooter::Offer(3, 302, AttackStatus::kNotCapable, 1)};
    ops->AssignUnit(10, 3);
    // The member has to be idle for the change of task: an attack given to an awaiting member puts
    // it into firing with the contact as its target.
    plain->FindUnitRec(10)->SetTask(Rec::kTaskAwaiting, 0, 0);
    plain->flags.SetBits(MissionRec::kActive);
    Network& net = *FindNetwork(5);
    AddContact(71, 0x800, 4096);
    Candidate(71);
    plain->RunAttackCycle(net);

    ASSERT_EQ(ship.asked.size(), 1u);
    EXPECT_EQ(ship.asked[0].contactId, 71);
    EXPECT_EQ(ship.asked[0].targetType, 0x800u);
    const std::vector<AttackRec> launched = Launched();
    ASSERT_EQ(launched.size(), 1u) << "only the live attack leaves";
    EXPECT_EQ(launched[0].weaponId, 300);
    EXPECT_GT(launched[0].quantity, 0);
    // The pool is a counter shared by records during allocation. The queued event outlives that
    // round, so its record must not carry the pointer along.
    EXPECT_EQ(launched[0].pool, nullptr);
    EXPECT_EQ(plain->FindUnitRec(10)->task, Rec::kTaskFiring) << "an idle member given an attack fires";
    EXPECT_EQ(plain->FindUnitRec(10)->taskTarget, 71);
    EXPECT_TRUE(plain->candidateTargets.empty());
    EXPECT_TRUE(plain->freeUnits.empty());
    EXPECT_TRUE(plain->attackList.empty());
    EXPECT_FALSE(Engaged(71));
    // The launched weapons are counted on the contact at once, so a later plan can see that
    // something is already on its way before it arrives.
    EXPECT_EQ(net.FindContact(71)->engagementTallyA, launched[0].quantity);
    // The contact is looked at again when the weapon should arrive.
    EXPECT_EQ(plain->contactDue[71], 1000u + 40u);
}

// One out-of-range offer is met by four targets: a near ship, the same ship with closing
// forbidden, a torpedo, and a ship beyond reach. Engaged targets are those the mission will close
// on, so each part checks that list.
TEST_F(AttackCycleTest, TargetsOutOfReachAreClosedOnUnlessTheParametersSayNot)
{
    Shooter& ship = AddShooter('S', 10);
    ship.offers = {Shooter::Offer(2, 301, AttackStatus::kOutOfRange, 1)};
    ops->AssignUnit(10, 3);
    Network& net = *FindNetwork(5);
    AddContact(72, 0x1, 4096);
    Candidate(72);
    plain->RunAttackCycle(net);
    EXPECT_TRUE(Launched().empty());
    EXPECT_TRUE(Engaged(72)) << "an out-of-range surface target is one to close on";

    plain->engagedTargets.clear();
    // Written into the parameters the mission shares. It stays on for the rest of the test, yet
    // the far ship further down still becomes engaged, so it governs only targets that were
    // planned and found out of range.
    set->SetInteger("Mission_DoNotCloseToAttack", 1);
    Candidate(72);
    plain->RunAttackCycle(net);
    EXPECT_FALSE(Engaged(72));

    // Against a torpedo the same attack is never planned: nothing to allocate asks for a new plan.
    AddContact(73, 0x800, 4096);
    // Cleared first so that finding it set afterwards is the work of this cycle.
    plain->flags.ClearBits(~MissionRec::kReplan);
    Candidate(73);
    plain->RunAttackCycle(net);
    EXPECT_TRUE(plain->flags & MissionRec::kReplan);
    EXPECT_FALSE(Engaged(73));

    // Beyond every member's weapon reach: not planned, an attackable type goes to the engaged targets.
    AddContact(74, 0x1, 40 * 4096);
    Candidate(74);
    plain->RunAttackCycle(net);
    // Three calls so far: two for contact 72 and one for 73. The ship at 40 miles adds none, being
    // outside the 5 mile reach.
    EXPECT_EQ(ship.asked.size(), 3u) << "the far target was not planned";
    EXPECT_TRUE(Engaged(74));
    // A saturated torpedo (a missile already on it) is dropped before planning.
    TargetUnitRec busy(73);
    // One missile is enough to saturate a torpedo. The record is pushed into the list by hand
    // because the helper has no way to set that count.
    busy.missilesEngaging = 1;
    plain->candidateTargets.push_back(busy);
    plain->RunAttackCycle(net);
    EXPECT_EQ(ship.asked.size(), 3u);
}

// With the wait parameter set, a member whose attack has gone out makes its group wait for the
// outcome. The waiting task 11 goes on the group's record, because a grouped member is steered
// through its group.
TEST_F(AttackCycleTest, AttackWaitPutsTheGroupsRecordIntoAwaitingEngagementOutcome)
{
    AddShooter('S', 10);
    AddUnit('G', 20);
    Contact& target = AddContact(72, 0x1, 4096);
    // The group's record has to be in the mission and marked as a group, or there would be nothing
    // for the member's groupId to lead to.
    ASSERT_NE(plain->AddNewUnit(20), nullptr);
    plain->FindUnitRec(20)->isGroup = 1;
    Rec* member = plain->AddNewUnit(10);
    member->groupId = 20;
    member->SetTask(2, 72, 1);
    plain->targetTypes = 0x1;
    set->SetInteger("Mission_AttackWait", 1);
    TargetUnitRec record(72);
    AttackRec ok = Shooter::Offer(1, 300, 0, 1);
    ok.attackerId = 10;
    ok.targetId = 72;
    record.attacks.push_back(ok);
    // Called directly with a record that already has its attack, which leaves planning and
    // allocation out of the test.
    plain->ResolveTargetAttacks(record, target.category, &target);
    EXPECT_EQ(plain->FindUnitRec(20)->task, 11);
    EXPECT_EQ(plain->FindUnitRec(10)->task, 2) << "the member's own record keeps its task";
    EXPECT_FALSE(Engaged(72));

    // A not-illuminated attack turns the attacker's radar on; a too-low one orders it up its band.
    RemoveUnitEvents(Code(EventType::SensorState), 10);
    // The same attack with another status, so the radar order that follows can come only from the
    // target not being illuminated. The flag on the record then says that the sensor setting has
    // been seen to.
    AttackRec dark = ok;
    dark.status = AttackStatus::kNotIlluminated;
    TargetUnitRec second(72);
    second.attacks.push_back(dark);
    plain->ResolveTargetAttacks(second, target.category, &target);
    EXPECT_EQ(Queued(EventType::SensorState, 10), 1u);
    EXPECT_EQ(plain->FindUnitRec(10)->flags, Rec::kEmissionsApplied);
}

// StartUnitEmissions turns the mission's emission flags into sensor orders for one member and
// marks the record, which keeps it from ordering again until that flag is cleared. A setting made
// by the user stops it just as well.
TEST_F(AttackCycleTest, EmissionPlansAreOrderedOncePerTaskAndOnlyWhileActive)
{
    AddShooter('S', 10);
    AddShooter('P', 11);
    for (const std::uint16_t id : {10, 11}) plain->AddNewUnit(id);
    // The assignment replaces all flags, kActive among them, so the mission is inactive for the
    // first part until the bit is set further down.
    plain->flags = MissionRec::kRadarIntermittent | MissionRec::kSonarPassive | MissionRec::kEcmOn;
    // The first and third values come out as the radar order's passive time of 300 and active time
    // of 60. The second and fourth are not checked by this test.
    plain->plan[0] = 300;
    plain->plan[1] = 20;
    plain->plan[2] = 60;
    plain->plan[3] = 10;
    // Not active yet: the queued orders go and the record counts as done.
    plain->FindUnitRec(10)->flags = 0;
    // Queued by hand so that there is something to take away: in an inactive mission the call
    // removes the member's waiting sensor orders, sends none, and still marks the record as done.
    plain->OrderSensorState(0, 10, MissionRec::kStateActive, 1, 0, 0, 0);
    plain->StartUnitEmissions(*plain->FindUnitRec(10));
    EXPECT_EQ(Queued(EventType::SensorState, 10), 0u);
    EXPECT_EQ(plain->FindUnitRec(10)->flags, Rec::kEmissionsApplied);

    plain->flags.SetBits(MissionRec::kActive);
    for (const std::uint16_t id : {10, 11}) plain->FindUnitRec(id)->flags = 0;
    plain->StartUnitEmissions(*plain->FindUnitRec(10));
    plain->StartUnitEmissions(*plain->FindUnitRec(11));
    // The three orders match the three emission flags. The plane gets one fewer, as sonar is left
    // out for aircraft.
    EXPECT_EQ(Queued(EventType::SensorState, 10), 3u) << "radar, ECM and sonar";
    EXPECT_EQ(Queued(EventType::SensorState, 11), 2u) << "a plane has no sonar order";
    bool sawRadarPlan = false;
    for (GameEvent* e = World().Events().FindNext(nullptr, Code(EventType::SensorState)); e;
         e = World().Events().FindNext(e, Code(EventType::SensorState))) {
        auto* order = static_cast<SensorStateEvent*>(e);
        if (order->unitId != 10) continue;
        if (order->sensorType == 1) {
            sawRadarPlan = true;
            EXPECT_EQ(order->requestedState, MissionRec::kStateActive);
            EXPECT_EQ(order->passiveTime, 300);
            EXPECT_EQ(order->activeTime, 60);
        } else {
            // Sensor type 1 is the radar and 7 the ECM, which is to be active. The one order left
            // is the sonar's, which must be passive.
            EXPECT_EQ(order->requestedState, order->sensorType == 7 ? MissionRec::kStateActive : MissionRec::kStatePassive);
        }
    }
    EXPECT_TRUE(sawRadarPlan);
    // Applied once: a second call orders nothing more.
    plain->StartUnitEmissions(*plain->FindUnitRec(10));
    EXPECT_EQ(Queued(EventType::SensorState, 10), 3u);
    // A user's sensor choice is left alone.
    RemoveUnitEvents(Code(EventType::SensorState), 10);
    // The record now lacks the applied flag, so the missing orders are due to the user's flag
    // alone.
    plain->FindUnitRec(10)->flags = Rec::kSensorsSetByUser;
    plain->StartUnitEmissions(*plain->FindUnitRec(10));
    EXPECT_EQ(Queued(EventType::SensorState, 10), 0u);
}

// Settings run from 3 down to 0, and this unit makes 12 knots at 1 and 4 knots at 0. Asked for
// more, the mission tries the next lower setting until one yields a speed, then orders and returns
// that speed.
TEST_F(AttackCycleTest, ThrottleOrdersFallBackToALevelTheUnitCanMake)
{
    Shooter& u = AddShooter('S', 10);
    u.speed = 7;
    EXPECT_EQ(plain->SetUnitThrottle(-1, u, 10, 0), 7) << "the current setting (none) is not ordered again";
    EXPECT_EQ(Queued(EventType::SetSpeed, 10), 0u);
    EXPECT_EQ(plain->SetUnitThrottle(3, u, 10, 0), 12) << "no flank or full speed: cruise";
    EXPECT_EQ(plain->SetUnitThrottle(0x7fffffff, u, 10, 0), 12) << "the highest setting, asked as flank";
    ASSERT_EQ(Queued(EventType::SetSpeed, 10), 2u);
    // The first speed event in the queue is the one from setting 3. It carries the 12 knots
    // actually found, not the setting that was asked for.
    auto* order = static_cast<SetSpeedEvent*>(World().Events().FindNext(nullptr, Code(EventType::SetSpeed)));
    EXPECT_EQ(order->Speed(), 12);
    plain->SetUnitAltitude(u, -20);
    auto* alt = static_cast<SetAltEvent*>(World().Events().FindNext(nullptr, Code(EventType::SetAlt)));
    ASSERT_NE(alt, nullptr);
    EXPECT_EQ(alt->Altitude(), -20);
    // The parameter keys and the class rules.
    EXPECT_EQ(MissionRec::ClassKey("InterceptAltitude", MissionRec::kAirClass, MissionRec::kSubClass), "InterceptAltitude[Air][Sub]");
    // 0x5 holds the surface and the air bit, and surface wins; 0x12 is the submarine bit with the
    // radar bit beside it.
    EXPECT_EQ(MissionRec::ExactTargetClass(0x5), MissionRec::kSurfaceClass);
    EXPECT_EQ(MissionRec::ExactTargetClass(0x12), MissionRec::kSubClass);
    set->SetInteger("InterceptBaseThrottle[Surface][None]", 2);
    // Two rules meet here. ExactTargetClass calls 0x5 a surface target, but the throttle lookup
    // uses the task rule and reads the key ending in None. A parameter set for Surface would not
    // be found.
    EXPECT_EQ(plain->GetInterceptBaseThrottle('S', 0x5), 2) << "0x5 is None under the task rule";
    // No key is set for an aircraft against an aircraft, so this is the built-in level 3.
    EXPECT_EQ(plain->GetInterceptBaseThrottle('P', 0x4), 3);
}

// contactDue holds the time before which a contact is not looked at again. Clearing takes a
// network's id and drops the entries of that network's contacts; 0 stands for the networks of all
// members.
TEST_F(AttackCycleTest, ClearedEvaluationTimesMakeTheNetworksContactsDueAgain)
{
    AddShooter('S', 10);
    ops->AssignUnit(10, 3);
    AddContact(71, 0x1, 4096);
    // 90000 lies far ahead of the current 1000, so neither contact is due by time. 99 is no
    // contact of any network and shows what a reset leaves alone.
    plain->contactDue = {{71, 90000}, {99, 90000}};
    // A pending change would make the contact due in spite of its time and hide the effect of the
    // reset.
    FindNetwork(5)->FindContact(71)->changeFlags = 0;
    EXPECT_FALSE(plain->IsContactDue(*FindNetwork(5)->FindContact(71)));
    plain->ResetContactTimers(5);
    EXPECT_EQ(plain->contactDue.count(71), 0u) << "a contact of network 5";
    EXPECT_TRUE(plain->IsContactDue(*FindNetwork(5)->FindContact(71)));
    EXPECT_EQ(plain->contactDue.count(99), 1u) << "not of that network: kept";
    plain->ResetContactTimers(6);
    EXPECT_EQ(plain->contactDue.count(99), 1u) << "a missing network clears nothing";

    plain->contactDue[71] = 90000;
    // Clearing for all networks goes through the mission's own network list and uses it up, which
    // is why the list must be empty and the current network 0 afterwards.
    plain->ResetContactTimers(0);
    EXPECT_EQ(plain->contactDue.count(71), 0u) << "with 0 every network of the members";
    EXPECT_EQ(plain->networks.First(), nullptr) << "the network list ends empty";
    EXPECT_EQ(plain->currentNetwork.Get(), 0);

    plain->contactDue[71] = 90000;
    plain->RefreshUnitNetwork(10);
    // Reading through the brackets adds an entry of 0 when the key was erased, so the check holds
    // whether the time was removed or replaced.
    EXPECT_NE(plain->contactDue[71], 90000u) << "a member's network is looked at afresh";
}

// A network pass takes one entry off the list and returns true while more remain. Members whose
// attacks are over are released with the last entry only, since an earlier one cannot tell what
// the other networks still hold.
TEST_F(AttackCycleTest, TheLastNetworkOfAPassReleasesFiringMembersWhoseAttacksAreOver)
{
    AddShooter('S', 10);
    ops->AssignUnit(10, 3);
    plain->FindUnitRec(10)->SetTask(Rec::kTaskFiring, 71, 0);
    plain->CollectNetworks();
    // A second entry makes the first pass not the last. Network 6 does not exist, and the pass
    // must get through that as well.
    plain->networks.Insert(std::make_unique<IDRec>(6));
    ASSERT_TRUE(plain->RunNetworkPass()) << "a second entry remains: members are left alone";
    EXPECT_EQ(plain->FindUnitRec(10)->task, Rec::kTaskFiring);
    EXPECT_FALSE(plain->RunNetworkPass());
    EXPECT_EQ(plain->FindUnitRec(10)->task, Rec::kTaskAwaiting) << "no attacks left: back to waiting";
}

// A strike code goes with a kind of target: 11 takes the ship and 12 the submarine contact, while
// 9 and 10 refuse them. The second half builds intercepts from what is selected on screen, where
// ships and planes are treated differently.
TEST_F(MissionEngineTest, StrikeTargetsByCodeAndInterceptsForTheSelection)
{
    World().SetCurrentNetworkId(5);
    AddUnit('S', 10);                       // own network: never a strike target
    // Built by hand because AddUnit would join it to network 5, the displayed one, and units of
    // that network are refused as strike targets.
    auto enemy = std::make_unique<TestUnit>('S', 40);
    enemy->sideId = 2;
    World().Units().Insert(std::move(enemy));
    EXPECT_FALSE(ops->CanStrikeTarget(11, 10));
    EXPECT_TRUE(ops->CanStrikeTarget(11, 40)) << "a ship for a surface strike";
    EXPECT_FALSE(ops->CanStrikeTarget(9, 40)) << "not for an air strike";
    EXPECT_FALSE(ops->CanStrikeTarget(13, 40)) << "not a strike code";
    // A contact of the displayed network whose unit is not known here.
    auto c = std::make_unique<Contact>(*FindUnit(40), 0);
    // The id is changed to one no unit has, so the kind of target must be read from the contact's
    // category 0x2 instead of from a unit.
    c->SetId(77);
    c->category = 0x2;
    FindNetwork(5)->Contacts().Insert(std::move(c));
    EXPECT_TRUE(ops->CanStrikeTarget(12, 77));
    EXPECT_FALSE(ops->CanStrikeTarget(10, 77));

    // The selection's planes of this side on the shown network join; aircraft alone get the intercept flags.
    AddUnit('P', 11);
    AddUnit('P', 12, 2);  // another side's: left alone
    for (const std::uint16_t u : {10, 11}) ops->AssignUnit(u, OperationsManager::kNoMission);
    // Unit 12 belongs to side 2, so although both are selected, only 11 may be taken into the new
    // mission.
    SetSelectedUnitIds({11, 12});
    const std::uint16_t id = ops->CreateInterceptForSelection({40});
    ASSERT_NE(id, 0);
    EXPECT_EQ(ops->MissionOf(11), id);
    EXPECT_NE(ops->MissionOf(12), id);
    EXPECT_EQ(ops->FindMission(id)->flags & 0x80002404u, 0x80002404u);
    SetSelectedUnitIds({10});
    const std::uint16_t second = ops->CreateInterceptForSelection({40});
    ASSERT_NE(second, 0);
    EXPECT_EQ(ops->MissionOf(10), second);
    // The intercept's own flags (radar passive 0x2), not the intercept settings' (radar active 0x4).
    EXPECT_EQ(ops->FindMission(second)->flags & 0x6u, 0x2u) << "a ship among them: no intercept settings";
    EXPECT_EQ(ops->CreateInterceptForSelection({}), 0);
    // The selection is kept outside the fixture's objects, so it is emptied here for whatever runs
    // next.
    SetSelectedUnitIds({});
}

// Being grouped is recorded twice, on the unit and on its mission record, and the two can differ
// for a while. The step believes the unit.
TEST_F(MissionEngineTest, AMemberWhoseRecordMissedItsGroupIsLeftToTheGroup)
{
    // An aircraft launched onto a group's station got its record before it joined: the record still
    // says no group. Its idle step must not report it waiting at every station point.
    TestUnit& helo = AddUnit('P', 11);
    ops->AssignUnit(11, 3);
    Rec* rec = plain->FindUnitRec(11);
    ASSERT_NE(rec, nullptr);
    rec->SetTask(Rec::kTaskAwaiting, 0, 0);
    rec->groupId = 0;
    helo.SetGroupId(20);
    plain->StepUnit(11);
    EXPECT_TRUE(plain->idleSteps.empty());
    // The step copies the unit's group into the record, so from then on the record alone holds
    // back the idle step.
    EXPECT_EQ(rec->groupId, 20);
    // Out of the group again it is stepped as before.
    helo.SetGroupId(0);
    // Either side naming a group is enough to stop the idle step, so unit and record are both set
    // to none.
    rec->groupId = 0;
    plain->StepUnit(11);
    EXPECT_EQ(plain->idleSteps, std::vector<std::uint16_t>{11});
}


// ---- Intercept and approach planning, and the steps that use it ------------------------------------

/// A unit whose reach, attack band and weapon ranges a test sets: it reaches a point only from
/// `reachFrom` metres up and records every altitude it was asked at.
class Planner : public TestUnit {
public:
    // A top speed of 40 knots unless a test changes it. The reach is unlimited by default, so
    // tests that do not care about altitude get an answer of yes for any speed above 0.
    Planner(char letter, std::uint16_t id) : TestUnit(letter, id)
    {
        maxSpeed = 40;
        navigationFlags = 0xF0000FFF;
    }
    int GetNavigationDomain() const override { return 2; }
    // Notes the altitude even when the answer is no, so the list shows the whole search through
    // the bands and not just where it ended. Speed 0 reaches nothing.
    bool CanReach(const LatLonPoint&, std::uint16_t v, double altitude, bool) override
    {
        askedAltitudes.push_back(altitude);
        return v != 0 && altitude >= reachFrom;
    }
    void GetAttackAltitudeRange(Contact&, double& low, double& high) override
    {
        low = bandLow;
        high = bandHigh;
    }
    // Both ranges are in tenths of a nautical mile and start at 0, meaning no weapon to stand off
    // with, so a plan aims straight for the target.
    std::uint16_t GetMinWeaponRange(std::uint32_t) const override { return minWeaponRange; }
    std::uint16_t GetWeaponRange(std::uint32_t, int) const override { return weaponRange; }
    double reachFrom = -1e9;
    double bandLow = 0, bandHigh = 0;
    std::uint16_t minWeaponRange = 0, weaponRange = 0;
    std::vector<double> askedAltitudes;
};

/// A mission that investigates (the base kind gives investigations up at once).
class InvestigatingMission : public PlainMission {
public:
    using PlainMission::PlainMission;
    // Answering 5 keeps the investigation going; the base kind's choice ends it, as the last part
    // of the investigation test shows with the plain mission.
    std::uint16_t ChooseInvestigateTask(Contact*) override { return 5; }
    void InvestigatePathIssued(Rec& rec) override { issued.push_back(rec.UnitId()); }
    // The bit a member of this mission sets on a contact it works on. The test looks for it in
    // missionTargeted after the assignment.
    std::uint32_t GetClaimBit() override { return 0x4; }
    std::vector<std::uint16_t> issued;
};

// Gives the session a real map, since routes are now looked for. Ships can get a path only within
// the open water, so points have to stay inside it unless a test wants a blocked route.
class InterceptPlanningTest : public ContactEvaluationTest {
protected:
    void SetUp() override
    {
        ContactEvaluationTest::SetUp();
        // Open water from 6N to 14N, 0E to 8E.
        MapTestData d(14, 0, 6, 8, 1, -10);
        session->map = std::make_unique<Map>();
        ASSERT_TRUE(d.Load(*session->map, dir.Dir()));
    }
    // 8N 1E lies inside the water with room to the north and east: even 80 miles north ends at
    // about 9.3N, well short of the edge at 14N.
    static LatLonPoint Base() { return DegPoint(8, 1); }
    TempFolder dir{"mission-intercept"};
    // Unlike the other helpers it also assigns the unit to mission 3, so each Planner has a record
    // and may have been given joining orders before the test begins.
    Planner& AddPlanner(char letter, std::uint16_t id, LatLonPoint at = Base())
    {
        auto u = std::make_unique<Planner>(letter, id);
        u->sideId = 1;
        u->networkId = 5;
        u->location = at;
        FindNetwork(5)->AddMember(id);
        auto& p = *static_cast<Planner*>(World().Units().Insert(std::move(u)));
        ops->AssignUnit(id, 3);
        return p;
    }
    /// A contact of side 2 at the point: with `moving`, course and speed known.
    Contact& ContactAt(std::uint16_t id, std::uint32_t category, LatLonPoint at, bool moving, std::uint16_t course = 90,
                       std::uint16_t knots = 10)
    {
        Contact& c = AddContact(id, category, 0);
        c.location = at;
        // AddContact marks the course as known. All flags are dropped so that a contact that is
        // not moving has neither course nor speed known, whatever numbers it holds.
        c.ClearFlags(0xFFFF);
        c.course = course;
        c.speed = knots;
        if (moving) c.SetFlags(Contact::kCourseKnown | Contact::kSpeedKnown);
        return c;
    }
    static std::int32_t Range(const LatLonPoint& a, const LatLonPoint& b) { return NavMath::RangeFromTo(a, b); }
    PathPoint* LastPath(std::uint16_t unitId)
    {
        Unit* u = FindUnit(unitId);
        return u ? u->path.First() : nullptr;
    }
    static constexpr std::int32_t kNm = 4096;
};

// The rows fix the order in which throttle levels are tried while a plan is being made.
// NextThrottleLevel gives the next one to try and CanChangeThrottle tells the search whether there
// is any use in going on.
TEST_F(InterceptPlanningTest, ThrottleLevelsStepByTheUnitsKindAndTask)
{
    Planner& plane = AddPlanner('P', 10);
    Planner& ship = AddPlanner('S', 11);
    Planner& boat = AddPlanner('U', 12);
    struct Row {
        Unit* unit;
        std::uint32_t category;
        std::int32_t level, next;
        bool canChange;
    };
    // Planes step down, as from 3 to 2, and so do ships after a surface target. Ships after a
    // submarine (0x2) and submarines step up, as from 1 to 2, and stop at 3. -1 is the lowest
    // level; a level that is out of range, such as 7, turns into the top one.
    const Row rows[] = {
        {&plane, 0x1, 3, 2, true},   {&plane, 0x1, 1, 0, true},    {&plane, 0x1, 0, -1, false},
        {&plane, 0x2, 2, 1, true},   {&plane, 0x1, MissionRec::kTopThrottle, MissionRec::kTopThrottle, false},
        {&ship, 0x1, 3, 2, true},    {&ship, 0x1, 0, -1, true},    {&ship, 0x1, -1, -1, false},
        {&ship, 0x2, 1, 2, true},    {&ship, 0x2, 3, 3, true},     {&ship, 0x1, 7, MissionRec::kTopThrottle, false},
        {&boat, 0x1, -1, 0, false},  {&boat, 0x1, 2, 3, true},     {&boat, 0x1, 3, 3, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(1, r.unit->TypeLetter()) + " level " + std::to_string(r.level));
        EXPECT_EQ(plain->NextThrottleLevel(r.level, r.category, *r.unit), r.next);
        EXPECT_EQ(plain->CanChangeThrottle(*r.unit, r.level), r.canChange);
    }
    EXPECT_EQ(MissionRec::StepDownThrottleLevel(0), -1);
    EXPECT_EQ(MissionRec::StepDownThrottleLevel(-1), -1);
    // Below -1 there is no level, so the answer wraps to the top throttle instead of going further
    // down.
    EXPECT_EQ(MissionRec::StepDownThrottleLevel(-2), MissionRec::kTopThrottle);
    // In a long-range or cruise-speed intercept the level stays put above Cruise.
    plain->FindUnitRec(11)->task = 22;
    EXPECT_FALSE(plain->CanChangeThrottle(ship, 2));
    EXPECT_TRUE(plain->CanChangeThrottle(ship, 1));
    plain->FindUnitRec(11)->task = 21;
    EXPECT_FALSE(plain->CanChangeThrottle(ship, 3));
    // Altitude bands and times.
    double altitude = 500;
    // Each call moves the altitude to the next band and answers false when there is none. From 500
    // that gives four more bands, the last at 50001, and the loop ends.
    std::vector<double> bands;
    while (MissionRec::NextAltitudeBand(altitude)) bands.push_back(altitude);
    EXPECT_EQ(bands, (std::vector<double>{2001, 7501, 20001, 50001}));
    std::uint32_t t = 0;
    ASSERT_TRUE(MissionRec::TimeAtSpeed(10 * kNm, 20, t));
    EXPECT_NEAR(t, 1800u, 1u) << "10 nm at 20 kt";
    // At speed 0 no time can be worked out; the false answer stands in for a division by zero.
    EXPECT_FALSE(MissionRec::TimeAtSpeed(10 * kNm, 0, t));
}

// The distance from the target decides between three plans: from outside go straight up to it,
// inside the stand-off range take one step closer, and inside 1.1 times the shortest weapon range
// back away. The last argument asks for stand-off to be considered.
TEST_F(InterceptPlanningTest, AFixedTargetIsApproachedOnTheDirectLineAndNeverFromInside)
{
    Planner& ship = AddPlanner('S', 10);
    Rec& rec = *plain->FindUnitRec(10);
    // A land target 20 nm north (0x20, only land bits): approached on the line, the whole way.
    Contact& land = ContactAt(70, 0x20, LatLonPoint{0, 0}, false);
    // The result comes back in the second argument: the point 20 miles from the ship at bearing 0,
    // which is north. The same call places contacts in the tests that follow.
    NavMath::PointAtRangeBearing(20 * kNm, land.location, ship.location, 0);
    LatLonPoint aim;
    std::int32_t level = 0;
    double altitude = 0;
    std::uint32_t time_s = 0;
    ASSERT_TRUE(plain->ComputeInterceptPoint(aim, &land, ship, rec, level, altitude, time_s, false));
    EXPECT_NEAR(Range(ship.location, aim), 20 * kNm, 8);
    EXPECT_NEAR(Range(aim, land.location), 0, 8);
    EXPECT_GT(time_s, 0u);

    // Inside the stand-off range: one execution step toward it.
    ship.weaponRange = 300;  // 30 nm: stand-off (300 / 10) * 3272
    // 300 tenths give 30 times 3272, or 98160 units, close to 24 miles. The ship is 20 miles off,
    // which is 81920 units, and so already inside the stand-off range.
    ASSERT_TRUE(plain->ComputeInterceptPoint(aim, &land, ship, rec, level, altitude, time_s, true));
    const std::uint16_t speed = ship.GetMaxSpeedAtAltitude(level, 0, false);
    EXPECT_NEAR(Range(ship.location, aim), MissionRec::ExecutionStep(speed), 8);
    EXPECT_LT(Range(aim, land.location), Range(ship.location, land.location));

    // Inside 1.1 times the shortest weapon range (25 nm): the aim lies on the far side, away from it.
    ship.minWeaponRange = 250;
    ASSERT_TRUE(plain->ComputeInterceptPoint(aim, &land, ship, rec, level, altitude, time_s, true));
    EXPECT_GT(Range(aim, land.location), Range(ship.location, land.location));
    // The factor comes to about 449.9 units per tenth of a mile, so 250 gives some 112475 units,
    // 27.5 miles. The ship is 20 miles out, or 81920 units, and the aim is therefore the missing
    // 30555 units, about 7.5 miles, further away.
    EXPECT_NEAR(Range(ship.location, aim), (250u * 7729223148581ULL >> 34) - 20 * kNm, 16);

    // No contact: no plan.
    time_s = 99;
    EXPECT_FALSE(plain->ComputeInterceptPoint(aim, nullptr, ship, rec, level, altitude, time_s, true));
}

// The search has two loops: throttle levels at one altitude, then the next altitude band with the
// levels from the start again. It ends at the first combination that reaches the point, or when
// the next band is above the attack band.
TEST_F(InterceptPlanningTest, AnAircraftThatCannotReachClimbsThroughTheBandsUpToItsCeiling)
{
    Planner& plane = AddPlanner('P', 10);
    Rec& rec = *plain->FindUnitRec(10);
    plane.bandLow = 500;
    plane.bandHigh = 10000;
    plane.reachFrom = 1e9;  // never
    Contact& target = ContactAt(70, 0x1, LatLonPoint{0, 0}, false);
    // 90 degrees, due east, in the bearing unit of 0x3C000 per degree.
    NavMath::PointAtRangeBearing(40 * kNm, target.location, plane.location, 90 * 0x3C000);
    LatLonPoint aim;
    std::int32_t level = 0;
    double altitude = 0;
    std::uint32_t time_s = 0;
    // A plan that fails gives the time back as 0, so no caller can take a half-finished value for
    // a real flight time.
    EXPECT_FALSE(plain->ComputeInterceptPoint(aim, &target, plane, rec, level, altitude, time_s, false));
    EXPECT_EQ(time_s, 0u);
    // Cruise then Idle at each band, 500 then 2001 and 7501; 20001 is above the band: fails.
    EXPECT_EQ(plane.askedAltitudes, (std::vector<double>{500, 500, 2001, 2001, 7501, 7501}));

    plane.askedAltitudes.clear();
    // The bands at 500 and 2001 are now refused and 7501 is the first that works, still below the
    // band's upper limit of 10000.
    plane.reachFrom = 7501;
    ASSERT_TRUE(plain->ComputeInterceptPoint(aim, &target, plane, rec, level, altitude, time_s, false));
    EXPECT_EQ(altitude, 7501);
    EXPECT_EQ(level, 1) << "the level climbs back to the first one with each band";
    // A surface target is approached a quarter of the way per leg.
    EXPECT_NEAR(Range(plane.location, aim), 10 * kNm, 8);
}

// Three situations for one contact: far away with a known course, far away without one, and very
// close. They select the meeting point taken in quarters, the direct line, and the meeting point
// itself.
TEST_F(InterceptPlanningTest, AMovingContactIsMetAheadAndAShortInterceptAimsAtTheMeetingPoint)
{
    Planner& ship = AddPlanner('S', 10);
    Rec& rec = *plain->FindUnitRec(10);
    // 20 nm east, heading north at 10 kt: the meeting point lies north of the line between them.
    Contact& moving = ContactAt(70, 0x1, LatLonPoint{0, 0}, true, 0, 10);
    NavMath::PointAtRangeBearing(20 * kNm, moving.location, ship.location, 90 * 0x3C000);
    LatLonPoint aim;
    std::int32_t level = 0;
    double altitude = 0;
    std::uint32_t time_s = 0;
    ASSERT_TRUE(plain->ComputeInterceptPoint(aim, &moving, ship, rec, level, altitude, time_s, false));
    // The contact is due east, so the direct line keeps the latitude. An aim more than half a mile
    // north of that can come only from reckoning with the contact's northward course.
    EXPECT_GT(aim.latitude.Get(), ship.location.latitude.Get() + kNm / 2) << "ahead of the contact";
    std::int32_t course = 0, t = 0;
    LatLonPoint meet = moving.location;
    const std::uint16_t speed = ship.GetMaxSpeedAtAltitude(level, 0, false);
    ASSERT_TRUE(Intercept(speed, moving.location, 0, 10, ship.location, course, t, meet));
    // Intercept works out the meeting point a second time for the speed the plan settled on. Going
    // a quarter of the way and planning again lets later legs follow changes in the contact's
    // course.
    EXPECT_NEAR(Range(ship.location, aim), Range(ship.location, meet) / 4, 16) << "a long intercept goes a quarter of the way";

    // Course unknown: the direct line (due east).
    moving.ClearFlags(Contact::kCourseKnown);
    ASSERT_TRUE(plain->ComputeInterceptPoint(aim, &moving, ship, rec, level, altitude, time_s, false));
    // Without a known course there is nothing to lead by, so the aim stays on the ship's own
    // latitude within 64 units, about a sixty-fourth of a mile.
    EXPECT_NEAR(aim.latitude.Get(), ship.location.latitude.Get(), 64);

    // Under 31 seconds away: the meeting point itself.
    moving.SetFlags(Contact::kCourseKnown);
    NavMath::PointAtRangeBearing(kNm / 8, moving.location, ship.location, 90 * 0x3C000);
    ASSERT_TRUE(plain->ComputeInterceptPoint(aim, &moving, ship, rec, level, altitude, time_s, false));
    EXPECT_LT(time_s, 31u);
    meet = moving.location;
    ASSERT_TRUE(Intercept(ship.GetMaxSpeedAtAltitude(level, 0, false), moving.location, 0, 10, ship.location, course, t, meet));
    EXPECT_NEAR(Range(aim, meet), 0, 8);
}

// Each row is worked out by the plan and by Intercept itself, which has to agree first on whether
// a meeting is possible at all. Then come the time, the throttle, the quarter leg and the
// stand-off version of the same plan.
TEST_F(InterceptPlanningTest, AnAircraftMeetsAMovingAircraftWhereItWillBeOrFindsNoApproach)
{
    Planner& fighter = AddPlanner('P', 10);
    fighter.maxSpeed = 600;  // full throttle against aircraft
    Rec& rec = *plain->FindUnitRec(10);
    struct Row {
        const char* name;
        std::int32_t bearing;  // of the contact from the fighter, degrees
        std::uint16_t course, knots;
        bool met;
    };
    // Head-on, 40 miles close at 600 plus 400 knots in 144 seconds, 24 miles out, so the aim is at
    // 6 miles. The tail chase gains 300 knots and takes 480 seconds over 80 miles, aim at 20.
    // Faster contacts are met only when they come closer by themselves.
    const Row rows[] = {
        {"head-on", 0, 180, 400, true},
        {"tail chase", 0, 0, 300, true},
        {"crossing", 0, 90, 300, true},
        {"crossing from the east", 90, 0, 300, true},
        {"oblique from behind", 45, 20, 300, true},
        {"faster, running away", 0, 0, 700, false},
        {"faster, coming at it", 0, 180, 700, true},
        {"faster, closing obliquely", 0, 150, 700, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Contact& bandit = ContactAt(70, 0x4, LatLonPoint{0, 0}, true, row.course, row.knots);
        NavMath::PointAtRangeBearing(40 * kNm, bandit.location, fighter.location, row.bearing * 0x3C000);
        LatLonPoint aim;
        std::int32_t level = 0;
        double altitude = 0;
        std::uint32_t time_s = 0;
        const bool ok = plain->ComputeInterceptPoint(aim, &bandit, fighter, rec, level, altitude, time_s, false);
        std::int32_t heading = 0, t = 0;
        LatLonPoint meet = bandit.location;
        const bool solvable = Intercept(600, bandit.location, row.course * 0x3C000, row.knots, fighter.location, heading, t, meet);
        ASSERT_EQ(solvable, row.met) << "the pursuit geometry itself";
        ASSERT_EQ(ok, row.met) << time_s;
        if (!ok) {
            EXPECT_EQ(time_s, 0u);
        } else {
            EXPECT_EQ(level, 3) << "full throttle";
            // The time is the flight to the meeting point, and the contact gets there in that time too.
            EXPECT_NEAR(time_s, Range(fighter.location, meet) * 3600.0 / (600 * kNm), 2.0);
            // The contact must cover its own share in the same time. The tolerance grows with the
            // distance, as the time is whole seconds and the geometry is rounded.
            EXPECT_NEAR(Range(bandit.location, meet), row.knots * kNm * time_s / 3600.0, 0.02 * Range(bandit.location, meet) + 64);
            // The aim is a quarter of the way to the meeting point, on the line to it.
            const std::int32_t whole = Range(fighter.location, meet);
            EXPECT_NEAR(Range(fighter.location, aim), whole / 4, 0.002 * whole + 16);
            EXPECT_NEAR(Range(aim, meet), whole * 3 / 4, 0.002 * whole + 16);
        }
        // Inside the stand-off ring of a 90 nm missile (2 nm at the shortest) it still finds an approach,
        // to a point short of the contact's path.
        fighter.weaponRange = 900;
        // 900 tenths put the stand-off at 90 times 3272 units, about 72 miles, so the fighter at
        // 40 miles starts inside it. The shortest range of 2 miles is far from being reached, so
        // it does not back away.
        fighter.minWeaponRange = 20;
        std::uint32_t outsideTime = 0;
        EXPECT_EQ(plain->ComputeInterceptPoint(aim, &bandit, fighter, rec, level, altitude, outsideTime, true), row.met);
        if (ok) { EXPECT_LT(outsideTime, time_s); }
        // The ranges return to 0 so that the next row begins with a unit that has no stand-off.
        fighter.weaponRange = 0;
        fighter.minWeaponRange = 0;
        // Contact 70 and its unit are removed because each row makes them anew under the same id.
        FindNetwork(5)->Contacts().Erase(&bandit);
        World().Units().Erase(FindUnit(70));
    }
}

// The first two numbers are percentages: a least share and a spread drawn on top of it. 120 is
// already past the whole way, so the result is the far point itself and not one beyond it.
TEST_F(InterceptPlanningTest, PointPartwayCapsItsShareAtTheWholeWay)
{
    const LatLonPoint from{0, 0};
    LatLonPoint toward;
    NavMath::PointAtRangeBearing(10 * kNm, toward, from, 45 * 0x3C000);
    LatLonPoint out;
    MissionRec::PointPartway(120, 50, toward, from, out);
    EXPECT_NEAR(Range(out, toward), 0, 4);
    for (int i = 0; i < 20; ++i) {
        // 10 percent plus up to 20 drawn lies between 1 and 3 of the 10 miles. Twenty draws test
        // the limits without depending on any one of them; the 8 units allow for rounding.
        MissionRec::PointPartway(10, 20, toward, from, out);
        const std::int32_t r = Range(from, out);
        EXPECT_GE(r, kNm - 8);
        EXPECT_LT(r, 3 * kNm + 8);
    }
}

// Joins planning to stepping: the member's own step has to use the computed point for its path and
// keep task 2, and has to mark the contact as being worked on.
TEST_F(InterceptPlanningTest, AnInterceptStepHeadsForTheInterceptPoint)
{
    Planner& ship = AddPlanner('S', 10);
    plain->SetWeaponsFree(true);
    Contact& target = ContactAt(70, 0x1, LatLonPoint{0, 0}, false);
    NavMath::PointAtRangeBearing(40 * kNm, target.location, ship.location, 0);
    // Task 2 with contact 70 as its target and the contact's category 0x1 as the third value.
    plain->FindUnitRec(10)->SetTask(2, 70, 0x1);
    plain->StepUnit(10);
    ASSERT_EQ(plain->FindUnitRec(10)->task, 2);
    PathPoint* path = LastPath(10);
    ASSERT_NE(path, nullptr);
    EXPECT_NEAR(Range(ship.location, path->location), 10 * kNm, 8) << "a quarter of the way, not the contact";
    EXPECT_EQ(target.missionTargeted, 1);
}

// Goes through an investigation from the choice of a unit to its end. Choosing takes the unit off
// the free list, gives it task 5 and a path and claims the contact; on arrival the rule on weapons
// decides between tasks 8 and 17.
TEST_F(InterceptPlanningTest, InvestigationsGoToTheContactAndEndInIdentifyOrSearchOnArrival)
{
    Side* s = side;
    auto m = std::make_unique<InvestigatingMission>(s);
    // The reference is to the mission object, which stays where it is when the unique_ptr is moved
    // into the manager two lines below.
    InvestigatingMission& inv = *m;
    const std::uint16_t id = ops->RegisterMission(std::move(m));
    auto& ship = *static_cast<Planner*>(&AddPlanner('S', 10));
    auto& second = AddPlanner('S', 11);
    second.location = ship.location;
    for (const std::uint16_t u : {10, 11}) ops->AssignUnit(u, id);
    Contact& contact = ContactAt(70, 0x1, LatLonPoint{0, 0}, false);
    NavMath::PointAtRangeBearing(20 * kNm, contact.location, ship.location, 0);
    // Two candidates with equal times: the first of the free list goes.
    inv.investigators = {10, 11};
    // Both ships stand at the same place with the same speed, so the times are equal and the order
    // of the list decides. A tie must not replace the candidate found first.
    inv.AssignInvestigator(contact);
    EXPECT_EQ(inv.investigators, std::vector<std::uint16_t>{11});
    EXPECT_EQ(inv.FindUnitRec(10)->task, 5);
    EXPECT_EQ(inv.FindUnitRec(11)->task, Rec::kTaskJoin);
    EXPECT_EQ(inv.issued, std::vector<std::uint16_t>{10});
    EXPECT_TRUE(contact.missionTargeted & 0x4);

    // Arrived (within 1 nm of a contact with an area): identify when engageable, else search.
    NavMath::PointAtRangeBearing(kNm / 4, contact.location, ship.location, 0);
    contact.TakeArea(Uncertain_Poly::Circle(2 * kNm, contact.location));
    // The path from the assignment is removed so that the step sees a ship that has arrived and
    // not one still under way.
    ship.ClearPath();
    inv.FindUnitRec(10)->SetTask(5, 70, 0x1);
    inv.SetWeaponsFree(false);
    inv.StepUnit(10);
    EXPECT_EQ(inv.FindUnitRec(10)->task, 8) << "not engageable";
    inv.FindUnitRec(10)->SetTask(5, 70, 0x1);
    inv.SetWeaponsFree(true);
    inv.StepUnit(10);
    EXPECT_EQ(inv.FindUnitRec(10)->task, 17);

    // The base kind gives the investigation up: task 1, stepped now.
    ops->AssignUnit(11, 3);
    ship.ClearPath();
    plain->FindUnitRec(11)->SetTask(5, 70, 0x1);
    plain->StepUnit(11);
    EXPECT_EQ(plain->FindUnitRec(11)->task, Rec::kTaskAwaiting);
}

// The same ship and contact go through tasks 8 and 9, and weapons free is switched to show both
// ways out: a search turns into an investigation (5), a prosecution into an intercept (2), while a
// contact that may not be engaged keeps the task.
TEST_F(InterceptPlanningTest, SearchAndProsecuteRunThroughTheContactsArea)
{
    Planner& ship = AddPlanner('S', 10);
    Rec& rec = *plain->FindUnitRec(10);
    Contact& contact = ContactAt(70, 0x1, LatLonPoint{0, 0}, false);
    NavMath::PointAtRangeBearing(5 * kNm, contact.location, ship.location, 0);
    contact.TakeArea(Uncertain_Poly::Circle(2 * kNm, contact.location));
    // Search (not engageable): a point of the area.
    plain->SetWeaponsFree(false);
    rec.SetTask(8, 70, 0x1);
    plain->StepUnit(10);
    ASSERT_EQ(rec.task, 8);
    PathPoint* path = LastPath(10);
    ASSERT_NE(path, nullptr);
    // A point on the rim can fall just outside the area's polygon, so one within the two mile
    // radius plus 64 units counts as well.
    EXPECT_TRUE(contact.Area()->Contains(path->location) || Range(path->location, contact.location) <= 2 * kNm + 64);
    // Engageable and unidentified: investigate, stepped after the execution unit.
    ship.ClearPath();
    plain->SetWeaponsFree(true);
    plain->StepUnit(10);
    EXPECT_EQ(rec.task, 5);
    // The changed task is not carried out in the same step; one queued manoeuvre brings the ship
    // back for it.
    EXPECT_EQ(Queued(EventType::MissionManeuver, 10), 1u);

    // Prosecute from outside the area: the contact's position at the standard level; engageable
    // contacts turn it into an intercept.
    plain->SetWeaponsFree(false);
    rec.SetTask(9, 70, 0x1);
    plain->StepUnit(10);
    EXPECT_EQ(rec.task, 9);
    path = LastPath(10);
    ASSERT_NE(path, nullptr);
    EXPECT_NEAR(Range(path->location, contact.location), 0, 8) << "where the contact is reported";
    EXPECT_EQ(contact.missionTargeted, 1);
    ship.ClearPath();
    plain->SetWeaponsFree(true);
    plain->StepUnit(10);
    EXPECT_EQ(rec.task, 2);
    // A ship sitting on the contact gives it up.
    plain->SetWeaponsFree(false);
    ship.location = contact.location;
    // With the area removed there is nothing left to search, and as the ship is at the contact's
    // exact position, the distance is zero and the task ends.
    contact.TakeArea(nullptr);
    rec.SetTask(9, 70, 0x1);
    plain->StepUnit(10);
    EXPECT_EQ(rec.task, Rec::kTaskAwaiting);
    // A gone contact: stepped again a second later.
    rec.SetTask(9, 99, 0x1);
    plain->StepUnit(10);
    EXPECT_EQ(rec.task, 9);
}

// Task 16 has two outcomes set by the distance to the remembered group. Within 20 miles the ship
// joins and both the task and the remembered group are cleared; farther off it sails a leg and
// keeps both for the next step.
TEST_F(InterceptPlanningTest, AReturningShipJoinsItsGroupWithinTwentyMilesElseClosesIn)
{
    Planner& ship = AddPlanner('S', 10);
    Planner& other = AddPlanner('S', 11);
    Group& group = AddGroup(20, {11});
    NavMath::PointAtRangeBearing(10 * kNm, group.location, ship.location, 0);
    other.location = group.location;
    Rec& rec = *plain->FindUnitRec(10);
    rec.SetTask(16, 0, 0);
    // The group to return to is written by hand here; in play it is filled in when a ship is
    // detached from its group to join a mission.
    rec.rejoinGroup = 20;
    plain->StepUnit(10);
    EXPECT_EQ(rec.task, Rec::kTaskAwaiting);
    EXPECT_EQ(rec.rejoinGroup, 0);

    // 80 nm away: a leg toward it, the task kept.
    group.RemoveMember(10);
    // The first half made the ship a member. Unit and record both have to be without a group
    // again, or the step would treat it as a grouped member.
    ship.SetGroupId(0);
    NavMath::PointAtRangeBearing(80 * kNm, group.location, ship.location, 0);
    rec.SetTask(16, 0, 0);
    rec.rejoinGroup = 20;
    rec.groupId = 0;
    plain->StepUnit(10);
    EXPECT_EQ(rec.task, 16);
    PathPoint* path = LastPath(10);
    ASSERT_NE(path, nullptr);
    // A quarter of the 80 miles, the same share that long intercept legs take.
    EXPECT_NEAR(Range(ship.location, path->location), 20 * kNm, 64);
}

}  // namespace

namespace {

// An edit works on copies: GetMissionList opens them, the lists and settings change only the
// copies, and EndMissionEdit carries them out or drops them. The checks halfway through make sure
// that no unit moves early.
TEST_F(MissionEngineTest, EditedMembersMoveOnCommitAndTheListsListEachUnitOnce)
{
    AddUnit('S', 10);
    AddUnit('S', 11);
    AddUnit('S', 12);
    ops->AssignUnit(10, 3);
    ops->AssignUnit(11, 3);
    ops->AssignUnit(12, OperationsManager::kNoMission);
    plain->startWindow_s = 900;
    plain->flags.SetBits(MissionRec::kWaitingStart);
    // A delayed start 600 seconds ahead. The edit copy gets its delay from this queued event, as
    // the mission itself stores just the window of 900, and the waiting mission is listed with [D]
    // before its name.
    ScheduleEvent(new MissionActionEvent(1, 3, MissionActionEvent::kDelayedWakeUp, 600));
    MissionRec* none = ops->FindMission(OperationsManager::kNoMission);

    // More than a query: it also makes the edit settings and edit units of the missions, so it has
    // to come before any call that reads or changes them.
    const DialogList missions = ops->GetMissionList();
    ASSERT_EQ(missions.size(), 2u) << "Plotted and the plain mission, not NoMission";
    EXPECT_EQ(missions[1].text, "[D]Plain");
    EXPECT_EQ(missions[1].id, 3u);
    EXPECT_EQ(missions[1].flags, 0);
    ASSERT_TRUE(plain->editSettings);
    EXPECT_EQ(plain->editSettings->startDelay_s, 600u);
    EXPECT_EQ(plain->editSettings->startWindow_s, 900u);

    // Listing a unit marks it, and marked units are left out of later lists. That is what keeps a
    // unit from appearing twice when several lists are filled for one dialog.
    const std::optional<DialogList> assigned = plain->GetUnitList(nullptr);
    ASSERT_TRUE(assigned);
    ASSERT_EQ(assigned->size(), 2u);
    EXPECT_EQ((*assigned)[0].id, 10u);
    EXPECT_TRUE((*assigned)[0].text.ends_with(" S10"));
    EXPECT_TRUE(plain->GetUnitList(nullptr)->empty()) << "the first call marked them";
    // Given another mission, the list offers the units that could be added to it, here the one
    // still in NoMission.
    const std::optional<DialogList> free = none->GetUnitList(plain);
    ASSERT_TRUE(free && free->size() == 1u);
    EXPECT_EQ((*free)[0].id, 12u);

    // 10 is chosen again, 11 is not, 12 comes from NoMission's list.
    DialogList chosen{(*assigned)[0], (*free)[0]};
    plain->SetUnitList(chosen);
    // Changed on the copy; the mission's own radius has to take the value at the commit and not
    // before.
    plain->editSettings->pursuitRadius = 77;
    EXPECT_EQ(ops->MissionOf(11), 3) << "nothing moves before the commit";
    EXPECT_EQ(ops->MissionOf(12), OperationsManager::kNoMission);

    // The commit compares the chosen list with the members: 10 is in both and stays, 11 was left
    // out and goes to NoMission, 12 is new and is taken in. Afterwards the copies are gone.
    ops->EndMissionEdit(true);
    EXPECT_EQ(ops->MissionOf(10), 3);
    EXPECT_EQ(ops->MissionOf(11), OperationsManager::kNoMission);
    EXPECT_EQ(ops->MissionOf(12), 3);
    EXPECT_EQ(plain->pursuitRadius, 77);
    EXPECT_FALSE(plain->editSettings);
    EXPECT_EQ(plain->editUnits.Count(), 0u);
    EXPECT_FALSE(ops->EditingCopies());
}

// The same deletion is made twice, dropped the first time and committed the second, so the first
// half shows that it touched nothing but the copies.
TEST_F(MissionEngineTest, AMissionDeletedInTheEditHandsItsUnitsToNoMission)
{
    AddUnit('S', 10);
    ops->AssignUnit(10, 3);
    MissionRec* none = ops->FindMission(OperationsManager::kNoMission);
    ops->GetMissionList();
    // The units' edit records pass to the mission given here, so that a commit finds them an owner
    // once their own mission is gone.
    plain->DeleteInEdit(*none);
    EXPECT_NE(none->editUnits.Find(10), nullptr);
    ops->EndMissionEdit(false);
    EXPECT_EQ(ops->MissionOf(10), 3) << "dropped: nothing happened";
    EXPECT_EQ(none->editUnits.Count(), 0u);

    ops->GetMissionList();
    plain->DeleteInEdit(*none);
    // This deletes mission 3, so plain must not be used after it; the checks ask the manager by
    // id.
    ops->EndMissionEdit(true);
    EXPECT_EQ(ops->FindMission(3), nullptr);
    EXPECT_EQ(ops->MissionOf(10), OperationsManager::kNoMission);
}

}  // namespace

namespace {

/// An aircraft that records the roles it is given and answers its submarine search means.
class Searcher : public TestUnit {
public:
    Searcher(char letter, std::uint16_t id) : TestUnit(letter, id) {}
    // Stores the role instead of acting on it, so the test can read back what the mission chose,
    // or see its own value when nothing was set.
    void SetAttackRole(std::uint32_t r) override { role = r; }
    std::uint32_t GetSubmarineSearchMeans(std::uint32_t) const override { return means; }
    std::uint32_t role = 0;
    std::uint32_t means = 0;
};

class MissionAircraftRolesTest : public MissionEngineTest {
protected:
    Searcher& AddSearcher(char letter, std::uint16_t id)
    {
        auto u = std::make_unique<Searcher>(letter, id);
        u->sideId = 1;
        u->networkId = 5;
        u->location = LatLonPoint{0, 0};
        FindNetwork(5)->AddMember(id);
        return *static_cast<Searcher*>(World().Units().Insert(std::move(u)));
    }
};

// The role depends on the contact's category, tested bit by bit in a fixed order. The value for no
// target, 0x40000000, serves as the fallback and is also what an aircraft gets on joining.
TEST_F(MissionAircraftRolesTest, TheRoleFollowsTheFirstMatchingCategoryAndOnlyAircraftTakeIt)
{
    Searcher& plane = AddSearcher('P', 20);
    Searcher& ship = AddSearcher('S', 21);
    struct Case {
        std::uint32_t category, role;
    };
    // 0x3 has both the surface and the submarine bit and gives role 1, so surface is asked first.
    // Category 0 and the torpedo's 0x800 match nothing and get the role for no target.
    for (const Case c : {Case{0x1, 1}, Case{0x3, 1}, Case{0x2, 2}, Case{0x4, 8}, Case{0x8, 16}, Case{0x2000, 16},
                         Case{0x20, 4}, Case{0x400, 4}, Case{0, 0x40000000}, Case{0x800, 0x40000000}}) {
        // 7 is no role in the table, so it shows whether a role was set at all and keeps one
        // case's result from passing for the next one's.
        plane.role = ship.role = 7;
        plain->SetAircraftTargetRole(plane, c.category);
        plain->SetAircraftTargetRole(ship, c.category);
        EXPECT_EQ(plane.role, c.role) << c.category;
        EXPECT_EQ(ship.role, 7u) << "a ship keeps its role";
    }
    // Joining a mission gives an aircraft the role of no target.
    plane.role = 7;
    ops->AssignUnitToMission(20, 3);
    EXPECT_EQ(plane.role, 0x40000000u);
}

/// An aircraft over the open-water map with the submarine search means it is given.
class SonarPlanner : public Planner {
public:
    SonarPlanner(char letter, std::uint16_t id) : Planner(letter, id) {}
    std::uint32_t GetSubmarineSearchMeans(std::uint32_t) const override { return means; }
    std::uint32_t means = 0;
};

// The result names the means that was used: 2 for sonobuoys, 4 for dipping, 0 for nothing. The
// tests go from no means over one to both, to show which goes first.
TEST_F(InterceptPlanningTest, SearchSonarLaysBuoysFirstThenDipsAndElseDoesNothing)
{
    // These aircraft are put into the world and on the network but into no mission; the call is
    // static and needs nothing from one.
    const auto add = [&](char letter, std::uint16_t id) -> SonarPlanner& {
        auto u = std::make_unique<SonarPlanner>(letter, id);
        u->sideId = 1;
        u->networkId = 5;
        u->location = Base();
        FindNetwork(5)->AddMember(id);
        return *static_cast<SonarPlanner*>(World().Units().Insert(std::move(u)));
    };
    SonarPlanner& plane = add('P', 20);
    SonarPlanner& ship = add('S', 21);
    // The ship has both means and is still refused, so the refusal can only be due to its kind.
    ship.means = 6;
    EXPECT_EQ(MissionRec::DeploySearchSonar(false, ship), 0) << "only aircraft search this way";
    plane.means = 0;
    EXPECT_EQ(MissionRec::DeploySearchSonar(false, plane), 0);
    EXPECT_EQ(plane.path.First(), nullptr);
    plane.means = 4;
    EXPECT_EQ(MissionRec::DeploySearchSonar(true, plane), 4);
    EXPECT_TRUE(plane.Flags() & 0x10000) << "active over a small area";
    plane.means = 6;
    auto* to = new PathPoint();
    to->SetLocation(DegPoint(9, 2));
    plane.SetPath(to);
    // 6 is 2 and 4 together, and the answer of 2 shows that buoys are chosen when both are at
    // hand.
    EXPECT_EQ(MissionRec::DeploySearchSonar(false, plane), 2) << "sonobuoys are tried first";
    ASSERT_NE(plane.path.First(), nullptr);
    // The buoy line goes in front of the existing path, starting at the aircraft itself, so laying
    // begins at once and the old destination is reached afterwards.
    EXPECT_EQ(plane.path.First()->location, plane.location) << "the line starts where the aircraft is";
    PathPoint* last = LinkedList<PathPoint>::GetLast(plane.path.First());
    EXPECT_EQ(last->location, DegPoint(9, 2)) << "the old path follows";
}

// When no path leads to the computed aim, the step falls back on the contact's own position and
// drops to throttle 1, so the ship keeps closing instead of standing still.
TEST_F(InterceptPlanningTest, ABlockedInterceptHeadsStraightForTheContactAtThrottleOne)
{
    Planner& ship = AddPlanner('S', 10);
    plain->SetWeaponsFree(true);
    Contact& target = ContactAt(70, 0x1, DegPoint(10, 1), false);
    Rec& rec = *plain->FindUnitRec(10);
    rec.SetTask(2, 70, 0x1);
    // An aim beyond the water cannot be sailed to; the contact itself can.
    const LatLonPoint beyond = DegPoint(20, 1);
    // Level 3 and the unreachable aim are handed in directly, which leaves the planning out. 20N
    // is well outside the water, which ends at 14N, while the contact at 10N is in it.
    plain->StepIntercept(ship, rec, 3, &beyond, 0);
    PathPoint* path = LastPath(10);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->location, target.location);
    // The speed order queued last is throttle 1's.
    SetSpeedEvent* order = nullptr;
    // The step may first order the speed for level 3, so the loop runs through to the end and
    // keeps the ship's last order, the one that counts.
    for (GameEvent* e = World().Events().FindNext(nullptr, Code(EventType::SetSpeed)); e; e = World().Events().FindNext(e, Code(EventType::SetSpeed)))
        if (e->GetUnitId() == 10) order = static_cast<SetSpeedEvent*>(e);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->Speed(), ship.GetMaxSpeedAtAltitude(1, ship.altitude, true)) << "throttle 1";
}

// As a client the game keeps the missions' lists in step but runs none of them: the pass steps
// answer false and a reset is ignored. The same move is then made in the normal build to show the
// difference.
TEST_F(MissionEngineTest, AClientMirrorsMissionsWithoutRunningThem)
{
    TestUnit& u = AddUnit('S', 10);
    ops->AssignUnit(10, 3);
    MissionRec* none = ops->FindMission(OperationsManager::kNoMission);
    // The build is a global setting that the fixture does not put back, so each test that changes
    // it has to return to Game itself.
    missions::SetBuild(missions::Build::Client);
    EXPECT_FALSE(ops->CollectNetworksStep());
    EXPECT_FALSE(ops->MissionPassStep());
    none->steppedUnits.clear();
    ops->MoveUnitFromCurrent(10, OperationsManager::kNoMission, true);
    EXPECT_EQ(ops->MissionOf(10), OperationsManager::kNoMission);
    // The list of stepped units tells the two ways apart: a unit that is added gets stepped, one
    // that is attached after a reset does not.
    EXPECT_FALSE(none->steppedUnits.empty()) << "moved as without reset: added, not attached";
    missions::SetBuild(missions::Build::Game);
    ops->MoveUnitFromCurrent(10, 3, false);
    GivePath(u);
    none->steppedUnits.clear();
    ops->MoveUnitFromCurrent(10, OperationsManager::kNoMission, true);
    EXPECT_TRUE(none->steppedUnits.empty()) << "reset: attached";
    EXPECT_EQ(u.path.First(), nullptr);
    EXPECT_TRUE(u.Flags() & kRelease);
}

// In the client, making strikes and zones yields 0 and leaves the list of missions as it was. An
// air strike is still made, but taking the plane out of its group is asked of the server by a
// message.
TEST_F(MissionEngineTest, AClientLeavesMissionMakingToTheServerAndAsksItToDetachPlanes)
{
    AddUnit('A', 30);
    TestUnit& plane = AddUnit('P', 20);
    plane.groupId = 30;
    AddUnit('S', 40, 2);
    // Taking the sent messages also empties the record, so nothing from earlier tests is counted
    // below.
    TakeSentGroupDetaches();
    missions::SetBuild(missions::Build::Client);
    // A copy of the ids, as the comparison afterwards has to be with the state before the calls.
    const std::vector<std::uint16_t> before = ops->MissionIds();
    EXPECT_EQ(ops->CreateMission("Strike", 11, {40}), 0);
    EXPECT_EQ(ops->CreateZonedMission("Patrol", {1, 2, 3}, 1), 0);
    EXPECT_FALSE(ops->CanStrikeTarget(11, 40));
    EXPECT_EQ(ops->MissionIds(), before) << "no mission made in the client";

    // Unit 20 changes missions locally, while its group stays as it was until the server acts.
    // That keeps the client from splitting a group the server still holds together.
    const std::uint16_t id = ops->CreateAirStrike({40}, {20});
    ASSERT_NE(id, 0);
    EXPECT_EQ(ops->MissionOf(20), id);
    EXPECT_EQ(plane.groupId, 30) << "the server detaches it";
    const std::vector<SentGroupDetach> sent = TakeSentGroupDetaches();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].unitId, 20);
    EXPECT_EQ(sent[0].groupId, 30);
    missions::SetBuild(missions::Build::Game);
}

// Three ways to hand out attacks without the full allocation. Each returns a time to impact, 0
// when nothing was assigned, raises the quantity of the chosen records and takes from their pools,
// so the same pool cannot be spent twice.
TEST_F(MissionAircraftRolesTest, DirectAssignmentsPickByTimeByWeightOrOnce)
{
    AddUnit('S', 10);
    ops->AssignUnit(10, 3);
    // The pool is held by address, so each VirtualMount has to outlive the records pointing at it.
    // Records sharing a pool would share its count.
    const auto record = [](std::uint32_t type, std::uint32_t time, std::uint16_t damage, VirtualMount& pool) {
        AttackRec a;
        a.attackerId = 10;
        a.targetId = 40;
        a.weaponType = type;
        a.timeToImpact = time;
        a.damageValue = damage;
        a.pool = &pool;
        return a;
    };
    // By weight: need 180 from bombs of 100 and 50 takes the 100 twice while its pool lasts.
    {
        // Traced with heavy at 2: 100 and 100 make 200, which covers the need of 180, so the
        // lighter bomb is not used. The result 90 is the heavy bomb's time.
        VirtualMount heavy, light;
        heavy.count = 2;
        light.count = 5;
        plain->attackList = {record(WeaponKind::kBomb, 60, 50, light), record(WeaponKind::kBomb, 90, 100, heavy)};
        TargetUnitRec t(40);
        t.damageCapacity = 180;
        EXPECT_EQ(plain->AssignAttacksByWeight(t, nullptr), 90u);
        EXPECT_EQ(plain->attackList[1].quantity, 2);
        EXPECT_EQ(plain->attackList[0].quantity, 0);
        EXPECT_EQ(t.otherPoints, 200);
        EXPECT_EQ(t.allocated, 1);
        // With one heavy left the need is 180 less 100, or 80, and takes two light bombs of 50.
        // The quantities are put back to 0 since they would otherwise carry over from the first
        // run.
        heavy.count = 1;
        plain->attackList[0].quantity = plain->attackList[1].quantity = 0;
        TargetUnitRec u(40);
        u.damageCapacity = 180;
        plain->AssignAttacksByWeight(u, nullptr);
        EXPECT_EQ(plain->attackList[1].quantity, 1);
        EXPECT_EQ(plain->attackList[0].quantity, 2) << "then the lighter ones";
    }
    // By time: missiles first, each pick strictly earlier than the last; then the others.
    {
        // The missile at 30 is picked first. The one at 50 is later and falls away, then the gun
        // at 20 is earlier and is taken. Nothing is earlier than 20, so the third pick stays
        // unused; the result is 30, the later of the two.
        VirtualMount a, b, c;
        a.count = b.count = c.count = 3;
        plain->attackList = {record(WeaponKind::kMissile, 50, 10, a), record(WeaponKind::kMissile, 30, 10, b),
                             record(WeaponKind::kGun, 20, 10, c)};
        TargetUnitRec t(40);
        t.missileDefence = 1;  // three picks
        EXPECT_EQ(plain->AssignAttacksByTime(t, nullptr), 30u);
        EXPECT_EQ(plain->attackList[1].quantity, 1) << "the earliest missile";
        EXPECT_EQ(plain->attackList[0].quantity, 0) << "never a later one";
        EXPECT_EQ(plain->attackList[2].quantity, 1) << "then an earlier gun";
        EXPECT_EQ(t.missilesEngaging, 2);
        // Three already engaging use up the picks, so nothing more is assigned and the time is 0.
        TargetUnitRec full(40);
        full.missilesEngaging = 3;
        EXPECT_EQ(plain->AssignAttacksByTime(full, nullptr), 0u);
    }
    // Once: only a target nothing engages yet, and only the earliest.
    {
        VirtualMount a, b;
        // One round each, so the pools show which was used: the missile at 40 goes and the torpedo
        // at 80 stays, even after the second call, because the target is engaged by then.
        a.count = b.count = 1;
        plain->attackList = {record(WeaponKind::kTorpedo, 80, 10, a), record(WeaponKind::kMissile, 40, 10, b)};
        TargetUnitRec t(40);
        EXPECT_EQ(plain->AssignOneAttack(t, nullptr), 40u);
        EXPECT_EQ(plain->AssignOneAttack(t, nullptr), 0u);
        EXPECT_EQ(b.count, 0);
        EXPECT_EQ(a.count, 1);
    }
    // The records point at pools that were local to the blocks above and are gone by now, so the
    // list is emptied before the mission can look at it again.
    plain->attackList.clear();
}

// Begin and end have to keep three side lists in step: who is boarding, who is being boarded and
// who was taken over. The boarder's task 30 keeps it from being stepped until the boarding is
// over.
TEST_F(MissionEngineTest, BoardingMarksBothSidesListsAndACaptureHandsTheTargetOn)
{
    AddUnit('S', 10);
    AddUnit('S', 11);
    AddUnit('S', 30, 1);  // the target, already this side's once taken over
    ops->AssignUnit(10, 3);
    ops->AssignUnit(11, 3);
    ops->AssignUnit(30, OperationsManager::kNoMission);
    plain->followOn = OperationsManager::kPlotted;
    plain->BeginBoarding(10, 30, 0x1);
    EXPECT_EQ(plain->FindUnitRec(10)->task, 30);
    EXPECT_EQ(plain->FindUnitRec(10)->taskTarget, 30);
    EXPECT_EQ(side->boarding, std::vector<std::uint16_t>{10});
    EXPECT_EQ(side->beingBoarded, std::vector<std::uint16_t>{30});
    // One event ends the boarding. The sum is taken because the test does not care which of the
    // two units it is filed under.
    EXPECT_EQ(Queued(EventType::Boarding, 10) + Queued(EventType::Boarding, 30), 1u);
    plain->BeginBoarding(99, 30, 0x1);  // no such member: nothing
    EXPECT_EQ(side->boarding.size(), 1u);

    // Success puts the boarder back to joining, clears both lists, notes the capture, and moves
    // the captured unit to the mission set in followOn.
    plain->EndBoarding(10, 30, true);
    EXPECT_EQ(plain->FindUnitRec(10)->task, Rec::kTaskJoin);
    EXPECT_TRUE(side->boarding.empty());
    EXPECT_TRUE(side->beingBoarded.empty());
    EXPECT_EQ(side->takenOver, std::vector<std::uint16_t>{30});
    EXPECT_EQ(ops->MissionOf(30), OperationsManager::kPlotted) << "the capture joins the follow-on mission";

    // A failed boarding captures nothing and leaves the boarder to its task.
    plain->BeginBoarding(11, 31, 0x1);
    // Only the target's entry is cleared after a failure. The boarder remains in task 30, and the
    // list of captures still holds just the first one.
    plain->EndBoarding(11, 31, false);
    EXPECT_EQ(plain->FindUnitRec(11)->task, 30);
    EXPECT_TRUE(side->beingBoarded.empty());
    EXPECT_EQ(side->takenOver.size(), 1u);
}

// A claim needs a working task and that very contact as its target. The cases change one of the
// two at a time, and both the direct question and the recount over the network must agree.
TEST_F(ContactEvaluationTest, AMemberWorkingOnAContactClaimsItForTheNetwork)
{
    AddUnit('S', 10);
    ops->AssignUnit(10, 3);
    Contact& c = AddContact(40, 0x1, 4096);
    struct Case {
        std::uint16_t task, target;
        bool claims;
    };
    // Tasks 2 and 6 claim the contact. Awaiting, joining and recharging do not, even with the
    // target number still in the record, so a leftover target after a task has ended counts for
    // nothing.
    for (const Case k : {Case{2, 40, true}, Case{6, 40, true}, Case{Rec::kTaskAwaiting, 40, false}, Case{Rec::kTaskJoin, 40, false},
                         Case{Rec::kTaskRecharging, 40, false}, Case{2, 41, false}}) {
        Rec* rec = plain->FindUnitRec(10);
        rec->task.SetRaw(k.task);
        rec->taskTarget.SetRaw(k.target);
        EXPECT_EQ(ContactFacts().MissionTargets(*FindUnit(10), c), k.claims) << k.task << " " << k.target;
        // The contact keeps a stored count that does not follow the record by itself, so it is
        // recounted after each change before it is read.
        FindNetwork(5)->RecountEngagements(40);
        EXPECT_EQ(c.missionTargeted != 0, k.claims) << k.task;
    }
    ops->RemoveUnitFromMissions(10);
    EXPECT_FALSE(ContactFacts().MissionTargets(*FindUnit(10), c)) << "a unit in no mission claims nothing";
}

}  // namespace
