/*
 * Exercises aircraft from construction through flight, fuel, return to base, stores and loss,
 * against a small set of fixture records instead of real data. A test usually edits a record or a
 * field, builds an aircraft or inserts one into the world, runs a movement step or a single check,
 * and then reads fields, the event queue or the captured messages. Records must be edited before
 * the aircraft is built when the builder is what reads them. World, records, message listener and
 * terrain source are shared global state, so the fixture installs them before a test and takes
 * them down afterwards. Distances are in units of 4096 to the nautical mile, and angles in 245760
 * to the degree.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneDamageModel.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Components/Weapon.h"
#include "Event/DamageEffectEvents.h"
#include "Event/MissionEvents.h"
#include "MISSION/LandAircraftEvent.h"
#include "Map/Map.h"
#include "Map/MapTerrain.h"
#include "annex/AnnexFormat.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexPlane.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "Arena/Entities/UnitStatusInfo.h"
#include "MISSION/OperationsManager.h"
#include "scenario/Side.h"
#include "scenario/VictoryHooks.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

/// Land everywhere at one elevation (tens of metres).
class Plateau : public MapTerrainSource {
public:
    explicit Plateau(std::int16_t e) : m_e(e) {}
    bool IsLand(const LatLonPoint&) const override { return true; }
    std::int16_t GetElevation(const LatLonPoint&) const override { return m_e; }
    // With land everywhere there is no coast to meet, so a line between two points never reports a
    // crossing.
    bool FindCrossing(const LatLonPoint&, const LatLonPoint&, int) const override { return false; }

private:
    std::int16_t m_e;
};

/// A host that takes any aircraft.
class Host : public testunit::TestUnit {
public:
    // The letter decides how the base search treats the host: 'S' is accepted only by
    // carrier-capable aircraft, while 'F' also takes the others.
    Host(char letter, std::uint16_t id) : TestUnit(letter, id) {}
    std::uint16_t GetAircraftCapacity(std::uint32_t, int) override { return 0xFFFF; }
    // Stays at 1 however many aircraft are sent here, so a base is never turned down for being
    // full.
    std::uint16_t GetFreeAircraftSpace(std::uint32_t) override { return 1; }
};

// Shared ground for the aircraft tests: fixture records, a session at the current file version and
// a log of game messages. There is no map until a test calls WithPlateau, and several results
// depend on that.
class PlaneTest : public WorldFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the steps below build on its world and session. The
        // records must be in place before a test constructs an aircraft, which looks its class up
        // by id.
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        InstallAircraftAndWeaponModels();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        // The listener captures this fixture, so TearDown has to remove it: a message arriving
        // later would write into a destroyed vector.
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override
    {
        SetGameMessageListener({});
        // The terrain source is a plain pointer to m_terrain, so it is cleared while that object
        // still exists; the member itself dies only with the fixture.
        SetMapTerrainSource(nullptr);
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    // The world owns the aircraft, and the reference holds until the unit is removed from it.
    // Tests that need figures alone construct a Plane on the stack instead, which the world's unit
    // list never sees.
    Plane& Add(std::uint16_t record, std::uint16_t unitId, std::uint16_t loadout = 0)
    {
        return *static_cast<Plane*>(World().Units().Insert(std::make_unique<Plane>(record, unitId, loadout)));
    }
    // Requires an aircraft with a loadout mount: the pointer is dereferenced unchecked, and it is
    // null when no valid loadout was given.
    static std::vector<Mount::WeaponEntry>& Stores(Plane& p) { return p.LoadoutMount()->weapons; }
    // Adds up what is left in the aircraft's own tanks and in drop tanks alike, as both sit in the
    // same list.
    static std::uint32_t Fuel(Plane& p)
    {
        std::uint32_t n = 0;
        for (const FuelStorage* s = p.fuelStorages.First(); s; s = s->Next()) n += s->amount;
        return n;
    }
    void WithPlateau(std::int16_t elevation)
    {
        // Ten degrees on a side: 10 x 60 minutes x 4096 units = 2457600. Tests that work near an
        // edge repeat this product.
        session->map = std::make_unique<Map>(Q7Rect(10 * 60 * 4096, 0, 0, 10 * 60 * 4096), 0, LatLonPoint(0, 0));
        m_terrain = std::make_unique<Plateau>(elevation);
        // Hands over a bare pointer, so m_terrain must stay alive for as long as the source is
        // installed.
        SetMapTerrainSource(m_terrain.get());
    }

    // Messages in order of arrival. Tests compare sizes before and after an action to tell whether
    // it reported anything.
    std::vector<std::string> messages;
    std::unique_ptr<Plateau> m_terrain;
};

// ---- builder ----

TEST_F(PlaneTest, BuilderTakesTheClassAndLoadout)
{
    Plane p(id::kFighter, 5, id::kAirToAir);
    EXPECT_EQ(p.databaseId, id::kFighter);
    EXPECT_EQ(p.loadoutId, id::kAirToAir);
    EXPECT_EQ(p.name, "Falcon");
    EXPECT_EQ(p.typeCode, "F");
    EXPECT_EQ(p.climbRate, 254);
    ASSERT_NE(p.LoadoutMount(), nullptr);
    EXPECT_EQ(Stores(p).size(), 2u);
    EXPECT_EQ(p.fuelStorages.Count(), 2u);  // its own tank and the drop tank
    EXPECT_EQ(p.planeFlags & Plane::kGunOnly, 0u);
    // The pylons' bombs outnumber nothing: land attack ties with anti-surface and wins.
    EXPECT_EQ(p.ordnanceClasses & 0x3F, Plane::kClassLand);
    ASSERT_NE(p.damageModel, nullptr);
    EXPECT_EQ(p.damageModel->GetCapacity(), 1u);
    // One tenth of the full range, rounded up.
    EXPECT_EQ(p.reserveRange, (p.ComputeFullRange() + 9) / 10);
}

// Ids that cannot be resolved do not make construction fail. A loadout foreign to the class is
// reset to 0 and leaves the aircraft bare; an unknown class leaves database id 0 and no damage
// model, so callers must be ready for a null one.
TEST_F(PlaneTest, LoadoutNotInTheClassGivesNoLoadoutMount)
{
    Plane p(id::kFighter, 5, id::kAsw);
    EXPECT_EQ(p.loadoutId, 0);
    EXPECT_EQ(p.LoadoutMount(), nullptr);
    Plane missing(999, 6, 0);
    EXPECT_EQ(missing.databaseId, 0);
    EXPECT_EQ(missing.damageModel, nullptr);
}

// Both flags are worked out from the stores at construction. Stores that are not weapons do not
// count against gun-only, so a tanker with a gun pod still has it, while bombs clear it.
TEST_F(PlaneTest, BuddyStoreSetsTheDrogueAndGunsAloneMarkGunOnly)
{
    Plane tanker(id::kVtol, 1, id::kTanker);
    EXPECT_NE(tanker.planeFlags & Plane::kCentrelineDrogue, 0u);
    EXPECT_NE(tanker.planeFlags & Plane::kGunOnly, 0u);  // the gun pod and stores that are no weapons
    Plane fighter(id::kFighter, 2, id::kStrike);
    EXPECT_EQ(fighter.planeFlags & Plane::kGunOnly, 0u);
    EXPECT_EQ(fighter.planeFlags & Plane::kCentrelineDrogue, 0u);
}

// ---- derived figures ----

TEST_F(PlaneTest, RangesBareAndWithEachLoadout)
{
    AnnexPlane& fighter = *FindAnnexPlane(id::kFighter);
    const std::uint16_t bare = ComputeRange(fighter, 0);
    // 4500 kg at 28 x 60 hundredths a minute, 480 kt: 2142 nm, less a tenth kept in reserve.
    EXPECT_EQ(bare, 2142 - 215);
    EXPECT_EQ(ComputeRange(fighter, id::kStrike), bare);    // bombs carry no fuel
    EXPECT_GT(ComputeRange(fighter, id::kAirToAir), bare);  // the drop tank does
    EXPECT_EQ(ComputeRange(fighter, id::kAsw), 0);          // not a loadout of the class
    EXPECT_GT(ComputeRange(*FindAnnexPlane(id::kVtol), id::kFerry), ComputeRange(*FindAnnexPlane(id::kVtol), 0));
    // ComputeRange must not insert the aircraft it measures with, or looking up a figure would add
    // units to the game.
    EXPECT_TRUE(World().Units().First() == nullptr);        // temporary aircraft stay outside the world
}

// The table is flat, four altitude bands to a throttle setting, so the index is 4 x throttle +
// band. Entries 0 to 3 are idle, and 4 + 3 is the top band of the next setting.
TEST_F(PlaneTest, PerformanceTableLeavesSpeedZeroEntriesAtZero)
{
    AnnexPlane& fighter = *FindAnnexPlane(id::kFighter);
    ComputePerformanceTable(fighter);
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(fighter.tableSpeed_kt[b], 0);  // idle: speed 0
        EXPECT_EQ(fighter.tableRange_nm[b], 0);
    }
    EXPECT_EQ(fighter.tableSpeed_kt[4 + 3], 480);
    EXPECT_EQ(fighter.tableAltitude_m[4 + 3], 15000.0);
    // The table divides by 4000 where the range divides by 3600: 480 kt x 16071 s / 4000.
    EXPECT_EQ(fighter.tableRange_nm[4 + 3], 1928);
    EXPECT_TRUE(errors.empty());
}

// The reach checks read figures stored in the class record, so the test fills in the ranges and
// the performance table first. The bare range is 1927 nm, which puts 100 nm within reach and 3000
// nm outside it.
TEST_F(PlaneTest, ReachChecksUseTheClassFigures)
{
    AnnexPlane& fighter = *FindAnnexPlane(id::kFighter);
    fighter.range_nm = ComputeRange(fighter, 0);
    for (auto& l : fighter.loadouts) l.range_nm = ComputeRange(fighter, l.id);
    ComputePerformanceTable(fighter);
    Plane& p = Add(id::kFighter, 3);
    p.location = LatLonPoint(0, 0);
    const LatLonPoint near(100 * 4096, 0), far(3000 * 4096, 0);
    EXPECT_TRUE(p.CanReach(near, 480, 12000, false));
    EXPECT_TRUE(p.CanReach(near, 480, 12000, true));
    EXPECT_FALSE(p.CanReach(far, 480, 12000, false));
    // The table's top altitude is 15000 m, so 16000 m is refused even though the distance is
    // short.
    EXPECT_FALSE(p.CanReach(near, 480, 16000, false));  // above the table's highest band
    EXPECT_TRUE(p.CanReachWithFlags(near, 480, 12000));
    EXPECT_FALSE(p.CanReachWithFlags(far, 480, 12000));
    // Changing the id alone is enough, as the range is looked up by loadout at the time of the
    // call. With no matching entry the answer is no, not the bare range.
    p.loadoutId = id::kAsw;  // not one of the class's loadouts
    EXPECT_FALSE(p.CanReach(near, 480, 12000, false));
    // A stored range of 0 means nothing can be reached, so a record whose ranges have not been
    // computed refuses even near points.
    fighter.range_nm = 0;
    p.loadoutId = 0;
    EXPECT_FALSE(p.CanReach(near, 480, 12000, false));
}

// ---- flight ----

TEST_F(PlaneTest, LowLevelOrdersHoldHeightOverTheGround)
{
    WithPlateau(30);  // 300 m
    Plane& p = Add(id::kFighter, 3);
    p.climbRate = 100;
    p.SetAltitude(1800);
    // 1500 m counts as low level and is measured from the ground: 300 + 1500 = 1800 m, where the
    // aircraft already is. Read as height above the sea, the order would have made it descend 300
    // m, well within what 15 s allows.
    p.SetOrderedAltitude(1500);
    EXPECT_NE(p.Flags() & Plane::kFlagLowLevel, 0u);
    p.UpdateMovement(15);
    EXPECT_DOUBLE_EQ(p.altitude, 1800.0);

    // Just past the low-level limit the order means height above the sea again. The aircraft stops
    // at 2001 m and not at 2301 m; the 201 m to climb fit into 100 x 15 = 1500 m.
    p.SetOrderedAltitude(2001);
    EXPECT_EQ(p.Flags() & Plane::kFlagLowLevel, 0u);
    p.UpdateMovement(15);
    EXPECT_DOUBLE_EQ(p.altitude, 2001.0);
}

// Climbing follows the aircraft's own rate, 3000 + 100 x 15 = 4500 m. Descent is twice as fast,
// 4500 - 200 x 15 = 1500 m. Both orders lie beyond what one step covers, so the rate decides the
// result and not the target.
TEST_F(PlaneTest, ClimbAndDescentRates)
{
    Plane& p = Add(id::kFighter, 3);
    p.climbRate = 100;
    p.SetAltitude(3000);
    p.SetOrderedAltitude(10000);
    p.UpdateMovement(15);
    EXPECT_DOUBLE_EQ(p.altitude, 4500.0);
    p.SetOrderedAltitude(100);
    p.UpdateMovement(15);
    EXPECT_DOUBLE_EQ(p.altitude, 1500.0);
    EXPECT_DOUBLE_EQ(p.GetTurnRate(false), 200.0);
}

TEST_F(PlaneTest, MinimumAirspeed)
{
    Plane& fighter = Add(id::kFighter, 3);
    fighter.SetAltitude(5000);
    // An order below the minimum is raised, not refused: asking for 10 kt at 5000 m yields 1150 /
    // 5 = 230 kt. The vertical take-off aircraft below is allowed to go slower.
    EXPECT_EQ(fighter.SetSpeed(10, 5000, true), 1150 / 5);
    Plane& vtol = Add(id::kVtol, 4);
    vtol.SetAltitude(5000);
    EXPECT_LT(vtol.SetSpeed(10, 5000, true), 1150 / 5);
    EXPECT_LE(fighter.GetMaxSpeedAtAltitude(3, 50, false), 650);
}

// The same SetSpeed call is made in three settings, and the one that destroys comes last: its
// event would stay in the queue and spoil the earlier checks that expect none.
TEST_F(PlaneTest, LosingMinimumAirspeedDestroysOnlyWithAMapAndNeverWhileLoading)
{
    Plane& p = Add(id::kFighter, 3);
    p.SetAltitude(5000);
    // Engines without fuel give no speed, so SetSpeed falls below the minimum airspeed whatever is
    // ordered.
    for (Propulsion* e = p.propulsion.First(); e; e = IDListOf<Propulsion>::Next(e)) e->primaryFuelled = 0;
    p.SetSpeed(400, 5000, true);
    EXPECT_FALSE(HasUnitEventOfType92(3));  // no map
    // While records are loading the speed still drops to 0, but no loss is queued, since aircraft
    // may pass through incomplete states then.
    AnnexesLoading = true;
    WithPlateau(0);
    EXPECT_EQ(p.SetSpeed(400, 5000, true), 0);
    EXPECT_FALSE(HasUnitEventOfType92(3));
    AnnexesLoading = false;
    p.SetSpeed(400, 5000, true);
    EXPECT_TRUE(HasUnitEventOfType92(3));
}

TEST_F(PlaneTest, HoldingTurnSkipsIllegalLegs)
{
    WithPlateau(0);
    World().Sides().AddSide(1);
    World().Sides().SetCurrentSide(1);
    Plane& p = Add(id::kFighter, 3);
    p.sideId = 1;
    // Just inside the map's northern edge, heading north at the idle minimum of 230 kt (2617 units in
    // 10 s): the legs ahead at 0, 30 and 60 degrees leave the map; 90 degrees is the first legal one.
    const std::int32_t north = 10 * 60 * 4096;
    // 1000 units from the edge against a leg of 2617: at 60 degrees the northward part is 2617 x
    // 0.5 = 1308 and still crosses, while at 90 degrees it is 0.
    p.SetLocation(LatLonPoint(north - 1000, 5 * 60 * 4096));
    p.SetAltitude(5000);
    p.SetOrderedAltitude(5000);
    p.SetSpeed(480, 5000, true);
    p.flags = p.flags | Plane::kFlagNoManeuver;
    p.course = 0;
    const LatLonPoint start = p.location;
    p.UpdateMovement(10);
    // The course ends 20 degrees past the leg that was flown, 90 + 20 = 110, since the turn goes
    // on during the 10 s step.
    EXPECT_EQ(p.course, static_cast<std::uint32_t>((90 + 20) * 245760));
    EXPECT_FALSE(p.location == start);
    // The leg flown runs due east, so latitude may differ by rounding only.
    EXPECT_NEAR(p.location.latitude, start.latitude, 10);

    // Outside the map no leg is legal: a full circle, and the aircraft stays.
    p.SetLocation(LatLonPoint(north + 60 * 4096, 5 * 60 * 4096));
    const LatLonPoint held = p.location;
    p.UpdateMovement(10);
    EXPECT_TRUE(p.location == held);
}

// An aircraft with no path queues a MissionManeuver event for itself, but only while none is
// pending for it. Two steps therefore leave one request, and a request placed from outside also
// counts.
TEST_F(PlaneTest, IdleAircraftAskTheirMissionForTheNextStep)
{
    Plane& p = Add(id::kFighter, 3);
    p.SetAltitude(5000);
    p.SetOrderedAltitude(5000);
    p.SetSpeed(480, 5000, true);
    p.UpdateMovement(1);
    p.UpdateMovement(1);
    // The search starts after the event given as second argument, and null starts at the front.
    // Passing the first hit back in, as below, shows whether there is a second one.
    GameEvent* first = FindNextUnitEvent(Code(EventType::MissionManeuver), nullptr, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FindNextUnitEvent(Code(EventType::MissionManeuver), first, 3), nullptr);  // one at a time
    EXPECT_EQ(first->GetType(), Code(EventType::MissionManeuver));

    // Once the request is gone the aircraft asks again; one queued by someone else will do.
    RemoveUnitEvents(Code(EventType::MissionManeuver), 3);
    p.UpdateMovement(1);
    first = FindNextUnitEvent(Code(EventType::MissionManeuver), nullptr, 3);
    ASSERT_NE(first, nullptr);
    RemoveUnitEvents(Code(EventType::MissionManeuver), 3);
    ScheduleEvent(new MissionManeuverEvent(3));
    p.UpdateMovement(1);
    first = FindNextUnitEvent(Code(EventType::MissionManeuver), nullptr, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FindNextUnitEvent(Code(EventType::MissionManeuver), first, 3), nullptr);
}

// SetPath drops leading points that lie at the aircraft's own position and runs their events right
// away. Without this, an order attached to the starting point would wait for an arrival that has
// already happened.
TEST_F(PlaneTest, PathPointsOnTheAircraftArePassedAtOnce)
{
    Plane& p = Add(id::kFighter, 3);
    p.SetAltitude(5000);
    p.SetLocation(LatLonPoint(4096, 4096));
    auto* here = new PathPoint;
    here->SetLocation(p.location);
    here->events.Append(new MissionManeuverEvent(3));
    auto* there = new PathPoint;
    there->SetLocation(LatLonPoint(4096 * 100, 4096));
    // The tail is the first argument and the head of the chain the second: the point under the
    // aircraft comes first, and it is the head that SetPath receives.
    LinkedList<PathPoint>::AppendChain(there, here);
    p.SetPath(here);
    ASSERT_EQ(p.path.Count(), 1u);
    EXPECT_TRUE(p.path.First()->location == LatLonPoint(4096 * 100, 4096));
    EXPECT_NE(FindNextUnitEvent(Code(EventType::MissionManeuver), nullptr, 3), nullptr);  // its order ran
}

// A bomb is ignored and queues nothing. A missile queues two altitude orders for the aircraft, the
// dive and a later return, so both must be found.
TEST_F(PlaneTest, EvadesMissilesOnly)
{
    Plane& p = Add(id::kFighter, 3);
    p.SetAltitude(6000);
    auto& launcher = *World().Units().Insert(std::make_unique<Host>('S', 30));
    launcher.location = LatLonPoint(0, 0);
    p.SetLocation(LatLonPoint(4096 * 20, 0));
    Weapon bomb(id::kBomb, 40);
    EXPECT_FALSE(p.EvadeThreat(&bomb));
    EXPECT_EQ(FindNextUnitEvent(Code(EventType::SetAlt), nullptr, 3), nullptr);
    Weapon missile(id::kSsm, 41);
    // Links the missile to the host inserted above, 20 nm from the aircraft. Neither weapon is in
    // the world, so the id is the only tie between them.
    missile.shooterId = 30;
    p.EvadeThreat(&missile);
    GameEvent* down = FindNextUnitEvent(Code(EventType::SetAlt), nullptr, 3);
    ASSERT_NE(down, nullptr);
    EXPECT_NE(FindNextUnitEvent(Code(EventType::SetAlt), down, 3), nullptr);  // and back up later
}

// ---- fuel and return ----

TEST_F(PlaneTest, CruiseFromTheFirstBestBandUpperAltitudeFromTheLast)
{
    Plane p;
    auto e = std::make_unique<Propulsion>(engine::kTurbofan);
    e->SetId(1);
    const double bands[4][2] = {{0, 1000}, {1000, 3000}, {3000, 6000}, {6000, 9000}};
    const std::uint16_t speeds[4] = {300, 400, 400, 300};
    e->fuelRate = {30, 20, 20, 30};
    for (int b = 0; b < 4; ++b) {
        e->Band(1, b).minAltitude = bands[b][0];
        e->Band(1, b).maxAltitude = bands[b][1];
        e->Band(1, b).bandSpeed = speeds[b];
    }
    // Ownership moves into the list here, so the engine has to be set up completely before this
    // line; e is empty afterwards.
    p.propulsion.Insert(std::move(e));
    // The two middle bands tie at 400 kt. The low altitude comes from the first of them, one metre
    // above its floor (1000 + 1), the high one from the last of them (its ceiling, 6000).
    // Consumption is 20 x 60 = 1200.
    p.ComputeCruiseFigures();
    EXPECT_EQ(p.cruiseSpeed, 400);
    EXPECT_EQ(p.cruiseConsumption, 1200u);
    EXPECT_DOUBLE_EQ(p.cruiseAltitudeLow, 1001.0);
    EXPECT_DOUBLE_EQ(p.cruiseAltitudeHigh, 6000.0);
}

// The alert flag stays set after a failed search, so later attempts keep looking without repeating
// the message. Once the aircraft is carrier capable the ship is accepted, and after the capability
// is taken away the search replaces it with the field base.
TEST_F(PlaneTest, ShipsAreBasesOnlyForCarrierAircraftAndNoBaseAlertsOnce)
{
    World().Units().Insert(std::make_unique<Host>('S', 20));
    Plane& p = Add(id::kFighter, 3);
    p.planeFlags = p.planeFlags & ~Plane::kCarrierCapable;
    p.FindNearestFriendlyBase();
    EXPECT_EQ(p.homeBaseId, 0);
    EXPECT_NE(p.Flags() & Plane::kFlagNoBaseAlert, 0u);
    const auto shown = messages.size();
    p.FindNearestFriendlyBase();
    EXPECT_EQ(messages.size(), shown);  // retried without a second alert

    p.planeFlags = p.planeFlags | Plane::kCarrierCapable;
    p.FindNearestFriendlyBase();
    EXPECT_EQ(p.homeBaseId, 20);
    World().Units().Insert(std::make_unique<Host>('F', 21));
    p.planeFlags = p.planeFlags & ~Plane::kCarrierCapable;
    p.FindNearestFriendlyBase();
    EXPECT_EQ(p.homeBaseId, 21);
}

// The search skips bases further north or south than the reach before working out their range; one
// due north or south just within the reach is still found, one just beyond it never was.
TEST_F(PlaneTest, ABaseDueNorthOrSouthJustWithinTheReachIsFound)
{
    auto& base = *World().Units().Insert(std::make_unique<Host>('F', 20));
    Plane& p = Add(id::kFighter, 3);
    p.location = LatLonPoint(0, 0);
    p.ComputeReturnFigures();
    // Reserve and spare range together, turned from nautical miles into position units. The
    // product is formed in 64 bits and narrowed only when a location is built from it.
    const std::int64_t reach = (static_cast<std::int64_t>(p.reserveRange.Get()) + p.SpareRange()) * 4096;
    ASSERT_GT(reach, 10 * 4096);
    for (const int sign : {1, -1})
        for (const auto& [offset, found] : {std::pair{-2048, true}, std::pair{2048, false}}) {
            base.location = LatLonPoint(static_cast<std::int32_t>(sign * (reach + offset)), 0);
            // Cleared before each search, so that a base found for the previous position cannot
            // pass for a result of this one.
            p.homeBaseId = 0;
            p.FindNearestFriendlyBase();
            EXPECT_EQ(p.homeBaseId, found ? 20 : 0) << sign << " " << offset;
        }
}

TEST_F(PlaneTest, BingoSendsTheAircraftHomeOnce)
{
    auto& base = *World().Units().Insert(std::make_unique<Host>('F', 20));
    Plane& p = Add(id::kFighter, 3);
    p.homeBaseId = 20;
    // Put the base just beyond what the fuel left reaches.
    const std::uint32_t spare = p.SpareRange();
    // The margin is spare - (distance - half the reserve). With distance = spare + half + 5 it
    // comes to -5, just enough to trip bingo.
    base.location = LatLonPoint(static_cast<std::int32_t>((spare + p.reserveRange / 2 + 5) * 4096), 0);
    p.location = LatLonPoint(0, 0);
    // The locations were written directly, so the fuel figures are marked stale by hand; the next
    // movement step then works them out for the new distance.
    p.fuelFiguresStale = true;
    p.UpdateMovement(1);
    EXPECT_NE(p.Flags() & Unit::kFlagBingo, 0u);
    EXPECT_NE(FindNextUnitEvent(Code(EventType::LandAircraft), nullptr, 3), nullptr);
    // With the flag gone the bingo check fires again, and the landing order already in the queue
    // is what keeps it from adding another.
    p.ClearFlags(Unit::kFlagBingo);
    p.UpdateMovement(1);
    GameEvent* first = FindNextUnitEvent(Code(EventType::LandAircraft), nullptr, 3);
    EXPECT_EQ(FindNextUnitEvent(Code(EventType::LandAircraft), first, 3), nullptr);
}

// A rebuild reads the class record afresh and replaces tanks and mounts instead of adding to them,
// so two mounts remain and not four. The current speed is carried across, as a rebuild can happen
// in flight.
TEST_F(PlaneTest, RebuildFollowsTheRecordAndKeepsTheSpeed)
{
    Plane& p = Add(id::kFighter, 3, id::kAirToAir);
    p.SetAltitude(5000);
    const std::uint16_t v = p.SetSpeed(600, 5000, true);
    FindAnnexPlane(id::kFighter)->climbRate_mps = 77;
    FindAnnexPlane(id::kFighter)->fuelStorage = {id::kAvgas, id::kAvgas};
    p.RebuildFromDatabase();
    EXPECT_EQ(p.climbRate, 77);
    EXPECT_EQ(p.fuelStorages.Count(), 3u);  // two of its own and the drop tank
    EXPECT_EQ(p.speed, v);
    EXPECT_EQ(p.mounts.Count(), 2u);
}

// A change record holds the old and the new value of a field, and PlaybackChanges applies one or
// the other: false goes back, true goes forward.
TEST_F(PlaneTest, HomeBaseAndOrdnanceTravelInTheChangeRecord)
{
    Plane& p = Add(id::kFighter, 3);
    p.BindTracker(1);
    ByteWriter w;
    // Construction itself counts as a change. Writing it into a separate buffer first leaves only
    // the two assignments below for the frame under test.
    p.RecordChanges(w);  // settles what the build changed
    const std::uint16_t homeBefore = p.homeBaseId;
    const std::uint32_t ordnanceBefore = p.ordnanceClasses;
    p.homeBaseId = 44;
    p.ordnanceClasses = 0x10000002;
    ByteWriter frame;
    p.RecordChanges(frame);
    ByteReader back(frame.Data());
    p.PlaybackChanges(back, false);
    EXPECT_TRUE(back.ok());
    // Nothing may be left over: reading must consume exactly the bytes that writing produced, or
    // whatever follows in a shared stream would be read out of step.
    EXPECT_EQ(back.Left(), 0u);
    EXPECT_EQ(p.homeBaseId, homeBefore);
    EXPECT_EQ(p.ordnanceClasses, ordnanceBefore);
    ByteReader forward(frame.Data());
    p.PlaybackChanges(forward, true);
    EXPECT_EQ(p.homeBaseId, 44);
    EXPECT_EQ(p.ordnanceClasses, 0x10000002u);
}

// Records of this version carry no climb rate, so it comes from the class, and a class value of 0
// becomes 100. Without that fallback, the aircraft could never change height.
TEST_F(PlaneTest, OldRecordsTakeTheClimbRateFromTheClass)
{
    session->fileVersion = FormatVersion(2, 0, 0, 0);
    for (const auto& [stored, expected] : {std::pair<std::uint16_t, std::uint16_t>{254, 254}, {0, 100}}) {
        FindAnnexPlane(id::kFighter)->climbRate_mps = stored;
        ByteWriter w;
        w.u16(id::kFighter);
        w.u16(0);
        w.u32(0);
        w.u16(0);
        w.u32(0);
        ByteReader r(w.Data());
        Plane p;
        // The aircraft's own part is read before the unit part, so its fields are already set when
        // the stream runs out. That is why they can be checked after a failed read.
        EXPECT_FALSE(p.Read(r));  // the unit record that follows is missing
        EXPECT_EQ(p.climbRate, expected);
        EXPECT_DOUBLE_EQ(p.orderedAltitude, Plane::kNoOrderedAltitude);
    }
}

TEST_F(PlaneTest, EditorTakesTheOrderedAltitudeAtOnce)
{
    WithPlateau(0);
    Plane& p = Add(id::kFighter, 3);
    p.SetAltitude(1000);
    // A global switch, on just for one order. It must go off again at once, since it would
    // otherwise change altitude orders for the tests that follow.
    SetPlaneEditorBuild(true);
    p.SetOrderedAltitude(7000);
    SetPlaneEditorBuild(false);
    EXPECT_DOUBLE_EQ(p.altitude, 7000.0);
    // With the switch off an order only sets the target; the altitude moves in UpdateMovement,
    // which is not called here.
    p.SetOrderedAltitude(3000);
    EXPECT_DOUBLE_EQ(p.altitude, 7000.0);
}

TEST_F(PlaneTest, RunningDryDestroysTheAircraft)
{
    Plane& p = Add(id::kFighter, 3);
    p.SetAltitude(5000);
    p.SetOrderedAltitude(5000);
    p.SetSpeed(480, 5000, true);
    FuelStorage* tank = p.fuelStorages.First();
    // An empty amount with a remainder of 1 is not quite dry, so the tank runs out during the 60 s
    // step itself. It is the aircraft's only tank, and nothing else can feed the engines.
    tank->amount = 0;
    tank->fraction = 1;
    p.UpdateMovement(60);
    EXPECT_TRUE(HasUnitEventOfType92(3));
    EXPECT_EQ(p.damageModel->GetDamagePercent(), 100u);
}

// ---- stores ----

TEST_F(PlaneTest, JettisonDropTankLosesItsFuel)
{
    Plane p(id::kFighter, 3, id::kAirToAir);
    const std::uint32_t before = Fuel(p);
    std::string text;
    // The return value is the number of stores really dropped: five are asked for, one is carried,
    // so it is 1. The tank's fuel leaves with it, and the text reports both.
    EXPECT_EQ(p.JettisonStore(id::kDropTank, 5, text), 1);
    EXPECT_EQ(p.fuelStorages.Count(), 1u);
    EXPECT_LT(Fuel(p), before);
    EXPECT_NE(text.find("1 "), std::string::npos);
    EXPECT_NE(text.find("kg fuel"), std::string::npos);
    EXPECT_EQ(p.JettisonStore(id::kDropTank, 1, text), 0);  // none left
}

TEST_F(PlaneTest, ExcessStoresGoEvenDropTanksFirst)
{
    // The loadout record is changed before the aircraft exists, because the builder turns it into
    // mounted stores.
    FindAnnexLoadout(id::kTanker)->weaponRecs = {id::kRecDropTanks};
    Plane p(id::kVtol, 3, id::kTanker);
    ASSERT_EQ(Stores(p)[0].count, 3);
    // Integer arithmetic decides here: 3 x 34 / 100 = 1, so one store may stay and two go.
    p.JettisonExcessStores();  // 3 - 3 x 34 / 100 = 2 over the light limit
    EXPECT_EQ(Stores(p)[0].count, 1);
}

// Fill is a percentage of what the loadout started with: three drop tanks and one buddy store make
// four, and dropping one leaves 3 / 4 = 75. The drogue hangs on the buddy store, so its flag must
// go along.
TEST_F(PlaneTest, StoresFillAndBuddyStoreJettisonClearsTheDrogue)
{
    Plane& p = Add(id::kVtol, 3, id::kTanker);
    EXPECT_EQ(p.GetStoresFill(), 100);
    std::string text;
    p.JettisonStore(id::kBuddyStore, 1, text);
    EXPECT_EQ(p.planeFlags & Plane::kCentrelineDrogue, 0u);
    EXPECT_EQ(p.GetStoresFill(), 75);
}

// The category depends on the load: 25 with all four stores aboard, 30 once they are gone. An
// aircraft without a class record still has to answer, with 10 and a fuel state of 0.
TEST_F(PlaneTest, SmallAnswersFromFlagsAndRecord)
{
    Plane& tanker = Add(id::kVtol, 3, id::kTanker);
    EXPECT_EQ(tanker.GetSizeClass(), 2u);
    EXPECT_TRUE(tanker.CanSupplyFuel());
    EXPECT_FALSE(tanker.CanReceiveFuel());
    EXPECT_EQ(tanker.GetSpecialCategory(), 25);  // fully loaded
    std::string text;
    tanker.JettisonStore(id::kDropTank, 3, text);
    tanker.JettisonStore(id::kBuddyStore, 1, text);
    EXPECT_EQ(tanker.GetSpecialCategory(), 30);
    Plane& fighter = Add(id::kFighter, 4);
    EXPECT_EQ(fighter.GetSizeClass(), 4u);
    EXPECT_TRUE(fighter.CanReceiveFuel());
    // Leaving low level is not enough for a contrail: there is none at 2001 m, but there is one at
    // 9000 m.
    fighter.SetAltitude(2001);
    EXPECT_FALSE(fighter.LeavesContrail());
    fighter.SetAltitude(9000);
    EXPECT_TRUE(fighter.LeavesContrail());
    EXPECT_EQ(fighter.GetArrivalDistance(1), 1000u);
    EXPECT_EQ(fighter.GetDamageLevel(), 0u);
    Plane orphan;
    EXPECT_EQ(orphan.GetSpecialCategory(), 10);
    EXPECT_EQ(orphan.GetFuelStateValue(), 0u);
}

// A gun always counts for the air mask 0x200C. For surface targets it counts if its record says
// so, or if guns are all the aircraft has.
TEST_F(PlaneTest, CountsGunsAgainstSurfaceTargetsOnlyWhenCapableOrGunsAreAllItHas)
{
    Plane& p = Add(id::kVtol, 3, id::kGunOnly);
    ASSERT_NE(p.planeFlags & Plane::kGunOnly, 0u);
    EXPECT_EQ(p.CountWeapons(0x200C), 1000);  // pod and loadout, air targets without a test
    EXPECT_EQ(p.CountWeapons(0x1), 1000);     // gun-armed only
    p.planeFlags = p.planeFlags & ~Plane::kGunOnly;
    EXPECT_EQ(p.CountWeapons(0x1), 0);
    EXPECT_EQ(p.CountWeapons(0x200C), 1000);
    // Only the record is changed, not the aircraft, so the count must read weapon flags from the
    // record at each call. The change opens mask 0x1 alone; 0x2 stays at 0.
    FindAnnexWeapon(id::kAirGun)->weaponFlags |= 0x200000;  // surface-capable gun
    EXPECT_EQ(p.CountWeapons(0x1), 1000);
    EXPECT_EQ(p.CountWeapons(0x2), 0);
}

// The bearing picks one of three values: ahead, abeam or astern. 350 degrees must wrap round to
// the forward one instead of falling in with the stern.
TEST_F(PlaneTest, SignaturesByAspectWithTheContrailOnTheVisualOne)
{
    Plane& p = Add(id::kFighter, 3);
    p.radarSignature = AspectSignature{10, 20, 30};
    p.visualSignature = AspectSignature{1, 2, 3};
    p.infraredSignature = AspectSignature{-5, -6, -7};
    constexpr std::int32_t kDeg = 245760;
    struct Case { std::int32_t bearing; std::int16_t radar, visual, infrared; };
    p.SetAltitude(1000);
    for (const Case& c : {Case{0, 10, 1, -5}, Case{90 * kDeg, 20, 2, -6}, Case{180 * kDeg, 30, 3, -7}, Case{350 * kDeg, 10, 1, -5}}) {
        EXPECT_EQ(p.GetRadarSignature(c.bearing, 0), c.radar) << c.bearing / kDeg;
        EXPECT_EQ(p.GetVisualSignature(c.bearing, 0), c.visual) << c.bearing / kDeg;
        EXPECT_EQ(p.GetInfraredSignature(c.bearing, 0), c.infrared) << c.bearing / kDeg;
    }
    p.SetAltitude(9000);
    // The contrail adds 90 to the visual figure for the aspect, 2 + 90 = 92. The radar figure for
    // the same bearing stays at 20.
    EXPECT_EQ(p.GetVisualSignature(90 * kDeg, 0), 92);
    EXPECT_EQ(p.GetRadarSignature(90 * kDeg, 0), 20);
    EXPECT_EQ(p.GetPassiveSonarSignature(0, 0), 0);
    EXPECT_EQ(p.GetActiveSonarSignature(0, 0), 0);
}

// Status lines are pieced together from numbers and resource texts, so the texts are registered
// first to make the result predictable. Cruise is looked up for throttle 1, at whose top speed the
// aircraft flies.
TEST_F(PlaneTest, StatusLinesShowThrottleAltitudeBingoAndLoadout)
{
    ResourceLoader::Register(ResourceLoader::kMessageBase + 0x19B, "Cruise");
    ResourceLoader::Register(ResourceLoader::kMessageBase + 0x199, "Stopped");
    Plane& p = Add(id::kFighter, 3, id::kAirToAir);
    p.SetAltitude(5000);
    const std::uint16_t v = p.SetSpeed(p.GetMaxSpeedAtAltitude(1, 5000, true), 5000, true);
    UnitStatusInfo r;
    p.GetStatus(r);
    EXPECT_EQ(r.Text(UnitStatusInfo::kSpeed), std::to_string(v) + " Cruise");
    EXPECT_EQ(r.Text(UnitStatusInfo::kAltitude), "5000m (" + std::to_string(v) + ")");
    EXPECT_EQ(r.Text(UnitStatusInfo::kLoadout), "Air superiority");
    EXPECT_EQ(r.Text(UnitStatusInfo::kFuel).find("BINGO"), std::string::npos);
    EXPECT_EQ(r.Text(UnitStatusInfo::kActiveComm), std::to_string(p.maxCommRange.Get()));
    p.SetFlags(Unit::kFlagBingo);
    p.GetStatus(r);
    EXPECT_NE(r.Text(UnitStatusInfo::kFuel).find(" - BINGO"), std::string::npos);
    // The bingo mark makes the fuel line longer, and the whole must still fit into 32 characters.
    EXPECT_LE(r.Text(UnitStatusInfo::kFuel).size(), 32u);

    Plane& bare = Add(id::kFighter, 4);
    // Without engines no throttle setting can match the speed, and the line has to fall back to
    // the stopped text instead of reading a missing engine.
    bare.propulsion.RemoveAll();
    bare.propulsionId = 0;
    bare.GetStatus(r);
    EXPECT_EQ(r.Text(UnitStatusInfo::kLoadout), "Minimal");
    EXPECT_NE(r.Text(UnitStatusInfo::kSpeed).find("Stopped"), std::string::npos);
}

TEST_F(PlaneTest, LossRunsTheVictoryCheckAndAlertsOnce)
{
    ResourceLoader::Register(ResourceLoader::kMessageBase + 0x20D, "has been lost");
    Plane& p = Add(id::kFighter, 3);
    // The counter is a running total, so only the difference counts. The message log is emptied as
    // well, so that the single entry expected below is the loss.
    const unsigned checks = VictoryChecks();
    messages.clear();
    p.OnDestroyed();
    EXPECT_EQ(VictoryChecks(), checks + 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Falcon has been lost"), std::string::npos) << messages[0];
    // This aircraft was never inserted into the world. Such temporary ones are built for range
    // figures, and their end must not reach the player as a loss.
    Plane outside(id::kFighter, 0, 0);  // figures only: tells nobody
    outside.OnDestroyed();
    EXPECT_EQ(messages.size(), 1u);
}

// The launch hold is lifted when the margin falls below the distance + 65. With spare 1800 and
// half 100, 10 nm gives 1890 against 75 and the hold stays; 990 nm gives 910 against 1055 and it
// goes. The margin is still positive there, so bingo must not be set.
TEST_F(PlaneTest, NearingTheReturnPointLiftsTheMissionsLaunchHold)
{
    World().Sides().AddSide(1);
    OperationsManager& ops = FindSide(1)->operations;
    auto& base = *World().Units().Insert(std::make_unique<Host>('F', 20));
    Plane& p = Add(id::kFighter, 3);
    p.sideId = 1;
    base.sideId = 1;
    ops.AssignUnit(3, OperationsManager::kPlotted);
    p.homeBaseId = 20;
    p.location = LatLonPoint(0, 0);
    const std::uint32_t spare = p.SpareRange(), half = p.reserveRange / 2u;
    ASSERT_GT(spare, 200u);
    // Margin spare - (d - half) against d + 65: far from it close by, within it (not yet bingo) further out.
    for (const auto& [d, lifted] : {std::pair<std::uint32_t, bool>{10, false}, {(spare + half) / 2 + 40, true}}) {
        // Set again in each round, so that the result belongs to the distance just tried.
        ops.SetMissionFlags(OperationsManager::kPlotted, OperationsManager::kMissionLaunchHold);
        base.location = LatLonPoint(static_cast<std::int32_t>(d * 4096), 0);
        p.fuelFiguresStale = true;
        p.UpdateMovement(1);
        EXPECT_EQ((ops.MissionFlags(OperationsManager::kPlotted) & OperationsManager::kMissionLaunchHold) == 0, lifted) << d;
        EXPECT_EQ(p.Flags() & Unit::kFlagBingo, 0u) << d;
    }
}

TEST_F(PlaneTest, AnAirToAirLoadoutDownToAQuarterSendsTheAircraftHomeOnce)
{
    Plane& p = Add(id::kFighter, 3, id::kAirToAir);
    Mount::WeaponEntry& aam = Stores(p)[0];
    ASSERT_EQ(FindAnnexWeapon(aam.weaponId)->weaponType, weapon::kMissile);
    // Empties all missile entries, including the one under test, which is filled again below.
    // Other missiles left aboard would count towards the same total and shift the threshold.
    for (Mount* m = p.mounts.First(); m; m = IDListOf<Mount>::Next(m))
        for (Mount::WeaponEntry& e : m->weapons)
            if (FindAnnexWeapon(e.weaponId)->weaponType == weapon::kMissile) e.maxCount = e.count = 0;
    // A quarter of 10 is 2 in whole numbers: three missiles are still enough, two are not.
    aam.maxCount = 10;
    aam.count = 3;
    p.ordnanceClasses = Plane::kClassAir;  // flying an air-to-air role
    p.RequestOrdnanceCheck();
    p.CheckOrdnance();
    EXPECT_EQ(FindNextUnitEvent(Code(EventType::LandAircraft), nullptr, 3), nullptr);  // 3 > 10 / 4
    aam.count = 2;
    p.RequestOrdnanceCheck();
    p.CheckOrdnance();
    GameEvent* home = FindNextUnitEvent(Code(EventType::LandAircraft), nullptr, 3);
    ASSERT_NE(home, nullptr);
    // The finished check overwrites the role with a marker, and this is why the second
    // CheckOrdnance does nothing.
    EXPECT_EQ(p.ordnanceClasses, Plane::kCheckDone);
    p.CheckOrdnance();
    EXPECT_EQ(FindNextUnitEvent(Code(EventType::LandAircraft), home, 3), nullptr);
}

// No RequestOrdnanceCheck call here: ProcessPendingAttacks has to ask for the check itself, even
// when it is given no attacks. Otherwise an aircraft that had fired its last store would stay on
// station.
TEST_F(PlaneTest, AnAttackPassThatLeavesTheRoleWithoutOrdnanceSendsTheAircraftHome)
{
    // A strike aircraft whose anti-ship stores are all fired: the pass that fired them has the next tick's
    // check send it home, with or without a network to fire through.
    Plane& p = Add(id::kFighter, 3, id::kStrike);
    for (Mount* m = p.mounts.First(); m; m = IDListOf<Mount>::Next(m))
        for (Mount::WeaponEntry& e : m->weapons)
            if (FindAnnexWeapon(e.weaponId)->legalTargets & 0x1) e.count = 0;
    p.ordnanceClasses = Plane::kClassSurface;
    std::vector<PendingAttack::AttackRec> none;
    p.ProcessPendingAttacks(none);
    p.CheckOrdnance();
    EXPECT_NE(FindNextUnitEvent(Code(EventType::LandAircraft), nullptr, 3), nullptr) << "out of ordnance, it lands";
    EXPECT_EQ(p.ordnanceClasses, Plane::kCheckDone);
}

TEST_F(PlaneTest, SonobuoyRoleLastsWhileTheAircraftCanStillHear)
{
    World().Sides().AddSide(1);
    // Leaves the helicopter with radar alone, so that it cannot keep its role by hearing through a
    // sonar of its own.
    FindAnnexPlane(id::kHelicopter)->sensors = {{id::kAirSearchRadar, 0xFF}};  // no dipping sonar
    auto sentHome = [](std::uint16_t unitId) { return FindNextUnitEvent(Code(EventType::LandAircraft), nullptr, unitId) != nullptr; };
    // ASSERT_NE returns from the lambda only, not from the test. The role must still be set on
    // entry, so a check that ended it cannot be followed by another for the same aircraft.
    auto check = [](Plane& p) {
        p.sideId = 1;
        ASSERT_NE(p.ordnanceClasses & Plane::kClassSonobuoy, 0u);
        p.RequestOrdnanceCheck();
        p.CheckOrdnance();
    };
    // A loaded buoy the sonobuoy search finds (no sensor of its own: the least level).
    check(Add(id::kHelicopter, 3, id::kAsw));
    EXPECT_FALSE(sentHome(3));
    // Buoys the store search passes over at level 0, no mission: a plain drop takes them all the same, so
    // the role lasts (it ended here while the aircraft still laid them).
    FindAnnexWeapon(id::kSonobuoy)->sensors = {{id::kHullSonar, 0xFF}};
    check(Add(id::kHelicopter, 4, id::kAsw));
    EXPECT_FALSE(sentHome(4));
    // The same with a mission holding the aircraft.
    FindSide(1)->operations.AssignUnit(5, OperationsManager::kPlotted);
    check(Add(id::kHelicopter, 5, id::kAsw));
    EXPECT_FALSE(sentHome(5));
    // Nothing loaded, but a buoy in the water reports to it over its network.
    Network* net = World().Networks().Insert(std::make_unique<Network>(7));
    Plane& listener = Add(id::kHelicopter, 6, id::kAsw);
    listener.JoinNetwork(net, 0);
    auto* buoy = static_cast<Weapon*>(World().Units().Insert(std::make_unique<Weapon>(id::kSonobuoy, 30)));
    // Joining with 6 as second argument makes unit 6 the one this buoy reports to, which the next
    // line confirms.
    buoy->JoinNetwork(net, 6);
    ASSERT_EQ(buoy->networkLinkUnitId, 6);
    // With no buoy left to drop, the reporting one is the only reason for the role to last.
    for (Mount::WeaponEntry& e : Stores(listener))
        if (FindAnnexWeapon(e.weaponId)->weaponType == weapon::kSonobuoy) e.count = 0;
    check(listener);
    EXPECT_FALSE(sentHome(6));
    buoy->networkLinkUnitId = 0;  // reports to someone else
    check(listener);
    EXPECT_TRUE(sentHome(6));
}

// Pod sensors and built-in ones share a single list. Dropping the pod must shut down its own
// sensor, state 7, and leave the radar in whatever state it was.
TEST_F(PlaneTest, JettisonedSensorPodTakesItsSensorsAlong)
{
    FindAnnexPlane(id::kVtol)->sensors = {{id::kAirSearchRadar, 0xFF}};
    Plane& p = Add(id::kVtol, 3, id::kRecon);
    Sensor* pod = nullptr;
    Sensor* own = nullptr;
    // The conditional picks which pointer to assign: the lookout comes with the pod, and whatever
    // else is found belongs to the airframe.
    for (Sensor* s = p.sensors.First(); s; s = IDListOf<Sensor>::Next(s)) (s->annexId == id::kLookout ? pod : own) = s;
    ASSERT_NE(pod, nullptr);
    ASSERT_NE(own, nullptr);
    const auto ownState = own->state.Get();
    std::string text;
    EXPECT_EQ(p.JettisonStore(id::kSensorPod, 1, text), 1);
    // The sensor is shut down in place and not taken off the list, so the pointer found earlier
    // can still be read.
    EXPECT_EQ(pod->state, 7);
    EXPECT_EQ(own->state, ownState);
    EXPECT_NE(text.find("reconnaissance pod"), std::string::npos);
}

// ---- payload losses ----

class PayloadOutTest : public PlaneTest {
protected:
    // Fills the event by reading a record laid out in the stream's order, as a saved one would be.
    // The target is always unit 3, so tests must give their aircraft that id.
    std::unique_ptr<PayloadOutEvent> Event(std::uint32_t value, bool percent)
    {
        ByteWriter w;
        w.u32(0);
        w.u32(3);
        w.u32(value);
        w.u8(percent ? 1 : 0);
        ByteReader r(w.Data());
        auto e = std::make_unique<PayloadOutEvent>();
        e->Read(r, testunit::CurrentFileVersion());
        return e;
    }
    // Counts items on the loadout mount only, which is the payload these events draw on.
    std::uint32_t Carried(Plane& p)
    {
        std::uint32_t n = 0;
        for (const auto& s : Stores(p)) n += s.count;
        return n;
    }
};

// Which stores go is random, how many is not: 6 - 3 = 3 must remain for each seed, even when a
// station runs empty along the way.
TEST_F(PayloadOutTest, CountModeDropsExactlyThatMany)
{
    // Two stations of three stores each: six items.
    FindAnnexLoadout(id::kTanker)->weaponRecs = {id::kRecDropTanks, id::kRecDropTanks};
    for (std::uint32_t seed : {1u, 7u, 99u, 12345u}) {
        // Unit id 3 is used again in each round, so the previous aircraft has to go first;
        // references to it end here.
        World().Units().RemoveAll();
        GetArenaRandomGen()->Seed(seed);
        Plane& p = Add(id::kVtol, 3, id::kTanker);
        ASSERT_EQ(Carried(p), 6u);
        Event(3, false)->HandleEvent();
        EXPECT_EQ(Carried(p), 3u) << seed;
    }
}

// The two ends of the scale leave nothing to chance: 0 drops none of the four stores and stays
// silent, 100 drops them all and reports. With nothing left to lose, a second 100 must not report
// again.
TEST_F(PayloadOutTest, PercentModeAllOrNothing)
{
    Plane& p = Add(id::kVtol, 3, id::kTanker);
    const auto shown = messages.size();
    Event(0, true)->HandleEvent();
    EXPECT_EQ(Carried(p), 4u);
    EXPECT_EQ(messages.size(), shown);
    Event(100, true)->HandleEvent();
    EXPECT_EQ(Carried(p), 0u);
    EXPECT_GT(messages.size(), shown);
    const auto after = messages.size();
    Event(100, true)->HandleEvent();  // nothing left: no report
    EXPECT_EQ(messages.size(), after);
}

// Nine is more than the four stores carried, so the whole load goes without the count running
// below zero. The message gives the event's value, 9, not the number aboard.
TEST_F(PayloadOutTest, CountAtLeastTheLoadIsTheWholePayloadReportedAsDestroyed)
{
    Plane& p = Add(id::kVtol, 3, id::kTanker);
    Event(9, false)->HandleEvent();
    EXPECT_EQ(Carried(p), 0u);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("Payload Damaged : 9 destroyed"), std::string::npos);
}

// Both missing pieces are tolerated: an id that finds no unit, and an aircraft whose loadout mount
// is null. The aircraft's own tank is not payload and stays.
TEST_F(PayloadOutTest, NoAircraftOrNoStoresNoReport)
{
    Event(3, false)->HandleEvent();  // no unit 3
    Plane& p = Add(id::kFighter, 3);
    Event(3, false)->HandleEvent();  // no loadout mount
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(p.fuelStorages.Count(), 1u);
}

// The loss takes effect whichever side is affected, but the player of side 1 must not learn of it
// through a message.
TEST_F(PayloadOutTest, AnotherSidesAircraftOnlyToTheLog)
{
    World().Sides().AddSide(1);
    World().Sides().AddSide(2);
    World().Sides().SetCurrentSide(1);
    Plane& p = Add(id::kVtol, 3, id::kTanker);
    p.sideId = 2;
    Event(100, true)->HandleEvent();
    EXPECT_EQ(Carried(p), 0u);
    EXPECT_TRUE(messages.empty());
}

}  // namespace

TEST_F(PlaneTest, AnAircraftsMountsComeToHoldAReadyShotAsItFlies)
{
    // The movement step runs the mounts' clocks: without it no missile would ever leave its rail.
    Plane& p = Add(id::kFighter, 3, id::kAirToAir);
    p.SetAltitude(3000);
    p.SetOrderedAltitude(3000);
    std::vector<Mount*> armed;
    // Mounts without weapons or with a zero rate of fire never ready a shot, so they are left out.
    for (Mount* m = p.mounts.First(); m; m = IDListOf<Mount>::Next(m))
        if (!m->weapons.empty() && m->rateOfFire > 0) armed.push_back(m);
    ASSERT_FALSE(armed.empty());
    // Confirms that nothing is ready beforehand; otherwise the positive counts below would not
    // prove that the 15 s movement step produced them.
    for (Mount* m : armed) ASSERT_LE(m->readyShots, 0) << "mount " << m->GetId();
    p.UpdateMovement(15);
    for (Mount* m : armed) EXPECT_GT(m->readyShots, 0) << "mount " << m->GetId();
}
