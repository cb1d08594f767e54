// Weapons in flight: the flight step's fates, the attack's resolution, the detonation and the damage
// it does, and a launched missile flying to its target and hitting it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Arena/Components/CriticalEvent.h"
#include "Arena/Components/SeekerCull.h"
#include "Arena/GameSettings.h"
#include "gameui/Game2UIRecorder.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Plane.h"
#include "Arena/UserOptions.h"
#include "Arena/ProgramSettings.h"
#include "Arena/Components/WeaponAttack.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexTypes.h"
#include "Map/NukeDisplayManager.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/AttackEvents.h"
#include "Event/MessageEvents.h"
#include "Event/NewUnitEvent.h"
#include "Event/SetTargetEvent.h"
#include "Event/WeaponAttackEvent.h"
#include "Event/WeaponFireEvents.h"
#include "Map/Map.h"
#include "Map/MapTerrain.h"
#include "Math/NavMath.h"
#include "common/RandomGen.h"
#include "common/GameErrors.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "sensors/Comm.h"
#include "sensors/Contact.h"
#include "sensors/ECMRec.h"
#include "sensors/Network.h"
#include "sensors/Sensor.h"
#include "sensors/SensorKinds.h"
#include "sensors/SensorServices.h"
#include "annex/AnnexFacility.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexSub.h"
#include "annex/AnnexWeapon.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "support/AnnexTestData.h"
#include "support/ProgramTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;
// Positions and ranges share this unit: 4096 to the arc-minute of latitude, which the tests also
// use as a nautical mile (30 * 4096 is thirty miles). A tenth of a mile is therefore 409 units, a
// figure that several range limits below rest on.
constexpr std::int32_t kMin = 4096;  // one arc-minute
// Sixty arc-minutes of 4096, so courses use the same scale as positions. A full circle is 360 *
// 245760 = 88,473,600, which still fits a signed 32-bit integer; heading sums below can be formed
// before they are cast to unsigned.
constexpr std::int32_t kDegree = 245760;

/// Land east of longitude 0, sea floor 250 m down elsewhere.
class Coast : public MapTerrainSource {
public:
    // Longitude 0 itself counts as land, so a unit placed exactly on the meridian is over the
    // coast, not over water. Tests that need sea use clearly negative longitudes.
    bool IsLand(const LatLonPoint& p) const override { return p.longitude >= 0; }
    // Heights are in tens of metres: -25 is the 250 m sea floor and 5 is a 50 m high coast. The
    // crash test and the altitude floor over land depend on those 50 metres.
    std::int16_t GetElevation(const LatLonPoint& p) const override { return IsLand(p) ? 5 : -25; }
    // Looks only at the two ends, not at the way between them: a segment crosses when one end has
    // a negative longitude and the other does not. Every kind other than 5 is answered with no
    // crossing, even for a segment that runs ashore.
    bool FindCrossing(const LatLonPoint& a, const LatLonPoint& b, int kind) const override
    {
        return kind == 5 && (a.longitude < 0) != (b.longitude < 0);
    }
};

/// Remembers what the unit hands its damage model.
class ProbeDamageModel final : public IDamageModel {
public:
    plat::HRESULT QueryInterface(const plat::IID&, void**) override { return plat::E_NOINTERFACE; }
    // The counts are constants and Release frees nothing, so the test that made a probe owns it.
    // It has to detach the probe from its unit with SetDamageModel(nullptr) before the probe goes,
    // or the unit keeps a dangling pointer.
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    bool Init(IUnitInfo*, IRandomNumber*) override { return true; }
    // Records the hit without wearing anything down: GetDamage and GetDamagePercent stay 0 however
    // often it is called, so a probed unit never sinks. Each call overwrites the last amount, type
    // and bearing; only hits adds up.
    bool ApplyDamage(std::uint32_t amount, std::uint32_t type, float b, float r) override
    {
        ++hits;
        lastAmount = amount;
        lastType = type;
        bearing = b;
        real = r;
        return true;
    }
    bool Repair(std::uint32_t) override { return false; }
    std::uint32_t GetCapacity() override { return capacity; }
    std::uint32_t GetDamage() override { return 0; }
    std::uint32_t GetDamagePercent() override { return 0; }
    bool HandleMessage(std::uint32_t code, std::uint32_t length, const void* data) override
    {
        messageCode = code;
        message.assign(static_cast<const char*>(data), length);
        return true;
    }
    void Load(IModelStreamIn*) override {}
    void Save(IModelStreamOut*) override {}
    void Record(IModelStreamOut*) override {}
    void Playback(IModelStreamIn*, bool) override {}
    void ReadDamage(IModelStreamIn*) override {}
    void WriteDamage(IModelStreamOut*) override {}

    int hits = 0;
    // Area bursts scale their damage by this, so a capacity of 100 makes the amount received read
    // as a percentage, and a capacity of 1 shows what happens when the scaled damage rounds down
    // to nothing.
    std::uint32_t capacity = 100;
    // Starts at a value no test expects, as do the -1 bearings below, so a call that never arrived
    // cannot be mistaken for one that delivered 0.
    std::uint32_t messageCode = 99;
    std::string message;
    std::uint32_t lastAmount = 0, lastType = 0;
    float bearing = -1, real = -1;
};

// Gives each test a world with sides 1 and 2, a coast and a clock at 1000. AddWeapon puts weapons
// on side 1 and AddTarget ships on side 2; the tests then call flight steps, seekers and events by
// hand and read the outcome from the removed mark, side 1's fate tally and the event queue. Few of
// them run the world's own tick.
class WeaponFlightTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        annexdata::AddWeaponRunFixtureRecords();
        // Has to follow both fills above, because ForEach reaches only the records already loaded;
        // a weapon record added later would go without its attack bits.
        WeaponAnnex->ForEach([](AnnexWeapon& w) { w.ClassifyWarheads(); });  // direct and area attack bits
        InstallAircraftAndWeaponModels();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        session->map = std::make_unique<Map>();
        // The world gets a pointer to a member of this fixture, which is why TearDown clears it
        // before anything else.
        SetMapTerrainSource(&coast);
        World().Sides().AddSide(1);
        World().Sides().AddSide(2);
        World().Sides().SetCurrentSide(1);
        // A fixed, non-zero start lets tests name exact times, such as the 1001 of an event due
        // one second later, and leaves room to subtract an age from the present without wrapping
        // below zero.
        World().SetGameTime(1000);
    }
    /// The fixture's seeker lists no kinds it searches for and no differential: this one sees `target`'s kind.
    static void SeekerSees(Weapon& w, Unit& target)
    {
        ASSERT_NE(w.sensors.First(), nullptr);
        w.sensors.First()->capabilities |= sensing::TargetMask(target);
        w.sensors.First()->activeRD = -2200;
    }
    // Tests edit annex records in place (hit percentages, a warhead's radius, class names), so the
    // records are reset after each one. The base fixture comes last, mirroring SetUp.
    void TearDown() override
    {
        SetMapTerrainSource(nullptr);
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    // The world takes ownership on Insert, and the reference returned is borrowed for as long as
    // the unit stays there. Ordered altitude equals the actual one so that the weapon has no climb
    // pending, and the speed is the top speed for that altitude. It starts without a target or
    // path; tests add what they need.
    Weapon& AddWeapon(std::uint16_t record, std::uint16_t unitId, LatLonPoint at, double altitude)
    {
        auto w = std::make_unique<Weapon>(record, unitId);
        w->sideId = 1;
        w->SetLocation(at);
        w->SetAltitude(altitude);
        w->orderedAltitude = altitude;
        auto* p = static_cast<Weapon*>(World().Units().Insert(std::move(w)));
        p->SetSpeed(p->GetMaxSpeedAtAltitude(1, altitude, true), altitude, true);
        return *p;
    }
    // Also serves for shooters, launchers and guides, which the tests then move to side 1 through
    // sideId. Position is set before insertion; mounts and magazines are emptied afterwards on the
    // inserted ship.
    Ship& AddTarget(std::uint16_t unitId, LatLonPoint at, std::uint16_t cls = id::kDestroyer)
    {
        auto s = std::make_unique<Ship>(unitId, cls);
        s->sideId = 2;
        s->SetLocation(at);
        auto* p = static_cast<Ship*>(World().Units().Insert(std::move(s)));
        p->mounts.RemoveAll();  // no point defence: the roll alone decides
        p->magazines.RemoveAll();
        return *p;
    }
    // The point takes the unit's present altitude, so following it calls for no climb or dive; set
    // the altitude first. The point and the event it carries are handed over to the path, and
    // callers do not delete them.
    static void PathTo(Unit& u, LatLonPoint p, GameEvent* carried = nullptr)
    {
        auto* point = new PathPoint();
        point->SetLocation(p);
        point->altitude = u.altitude.Get();
        if (carried) point->AddEvent(carried);
        u.path.Append(point);
    }
    // Reads side 1 only: a weapon moved to another side leaves no trace here. Counts build up over
    // the whole test, so loops either compare with an earlier reading or use a different fate or
    // record in each case.
    std::uint32_t Tally(std::uint16_t record, std::uint8_t fate) { return FindSide(1)->weaponTally[record][fate]; }
    // Counts without taking events off the queue, resuming each search from the event found last.
    std::uint32_t Queued(EventType t)
    {
        std::uint32_t n = 0;
        for (GameEvent* e = FindNextEvent(nullptr, Code(t)); e; e = FindNextEvent(e, Code(t))) ++n;
        return n;
    }
    /// Handles every queued event of that type (in queue order); answers how many.
    int HandleQueued(EventType t)
    {
        int n = 0;
        // The search restarts from the head every time, because a handler may queue or cancel
        // events and leave a remembered position invalid. The event is taken off the queue before
        // it is handled, so it cannot be found twice. Events of the same type that a handler adds
        // are handled and counted too.
        while (GameEvent* e = FindNextEvent(nullptr, Code(t))) {
            CancelEvent(e);
            e->HandleEvent();
            delete e;
            ++n;
        }
        return n;
    }

    Coast coast;
};

TEST_F(WeaponFlightTest, FatesOfTheFlightStep)
{
    // A torpedo running east onto the coast.
    Weapon& torpedo = AddWeapon(id::kTorpedo, 40, LatLonPoint(0, -kMin / 4), -20.0);
    // The start lies 1024 units west of the coast and the path ends five arc-minutes inland, so
    // the torpedo must cross the shoreline on the way.
    PathTo(torpedo, LatLonPoint(0, 5 * kMin));
    // At most 40 steps of 15 seconds, ten minutes of running, so a torpedo that never ends fails
    // the check below instead of hanging. Removal is only a mark: the object can still be read
    // after the loop.
    for (int i = 0; i < 40 && !torpedo.IsRemoved(); ++i) torpedo.UpdateMovement(15);
    EXPECT_TRUE(torpedo.IsRemoved());
    EXPECT_EQ(Tally(id::kTorpedo, weapon::fate::kInvalidLocation), 1u);
    EXPECT_EQ(torpedo.targetId.Get(), 0);

    // A missile without a path turned more than 90 degrees off its launch heading runs in circles;
    // 89 degrees off it flies on.
    struct Case { std::int32_t turned; bool ends; };
    std::uint16_t unit = 50;
    for (const Case c : {Case{91, true}, Case{89, false}, Case{-91, true}, Case{269, true}, Case{271, false}}) {
        Weapon& w = AddWeapon(id::kSsm, unit++, LatLonPoint(-30 * kMin, -30 * kMin), 200.0);
        w.launchHeading = 0;
        // Adding 360 before the remainder keeps negative turns valid: -91 becomes 269. What counts
        // is the smaller angle, so 269 is 91 degrees off to the left and ends the run, while 271
        // is 89 degrees off and flies on. That makes three ends among the five cases, the count
        // checked after the loop.
        w.course = static_cast<std::uint32_t>((c.turned + 360) % 360 * kDegree);
        w.UpdateMovement(1);
        EXPECT_EQ(w.IsRemoved(), c.ends) << c.turned;
    }
    EXPECT_EQ(Tally(id::kSsm, weapon::fate::kCircularRun), 3u);
}

TEST_F(WeaponFlightTest, OutOfFuelAttacksAtOnceWhenAnAttackIsQueuedElseCountsTheFate)
{
    // The queued case has to run first: it expects no out-of-fuel fate, and the tally is
    // cumulative, so the second case's count of one would spoil it in the other order.
    for (const bool queued : {true, false}) {
        SCOPED_TRACE(queued ? "attack on the path" : "nothing queued");
        Weapon& w = AddWeapon(id::kSsm, queued ? 60 : 61, LatLonPoint(-30 * kMin, -40 * kMin), 200.0);
        PathTo(w, LatLonPoint(-30 * kMin, -10 * kMin), queued ? new WeaponAttackEvent(w) : nullptr);
        // Every store is emptied in both its amount and its fraction, so no remainder is left for
        // the step to burn.
        for (FuelStorage* f = w.fuelStorages.First(); f; f = f->Next()) {
            f->amount = 0;
            f->fraction = 0;
        }
        // The first case leaves its detonation in the queue unhandled, so the check is for growth
        // and not for an absolute count.
        const std::uint32_t detonations = Queued(EventType::WeaponDetonation);
        w.UpdateMovement(15);
        EXPECT_TRUE(w.IsRemoved());
        EXPECT_EQ(Queued(EventType::WeaponDetonation), detonations + (queued ? 1 : 0));
        EXPECT_EQ(Tally(id::kSsm, weapon::fate::kOutOfFuel), queued ? 0u : 1u);
    }
}

TEST_F(WeaponFlightTest, TheAttackWaitsUntilTheWeaponIsCloseThenHitsOrMisses)
{
    Ship& ship = AddTarget(20, LatLonPoint(-30 * kMin, -30 * kMin));
    Weapon& w = AddWeapon(id::kSsm, 70, LatLonPoint(-30 * kMin, -30 * kMin - 100), 20.0);
    w.targetId = ship.GetId();
    w.acquired = 1;
    w.speed = 5;  // 100 units away, the gate is 80
    // Built on the stack and handled directly, never queued. Outside the gate the event must leave
    // the weapon alone and start no detonation.
    WeaponAttackEvent early(w);
    early.HandleEvent();
    EXPECT_EQ(Queued(EventType::WeaponDetonation), 0u);
    EXPECT_FALSE(w.IsRemoved());

    // The gate widens with speed: the same 100 units that were too far at speed 5 are near enough
    // at 500. The position has not changed between the two events.
    w.speed = 500;
    w.surfaceHitNear = 100;
    WeaponAttackEvent due(w);
    due.HandleEvent();
    EXPECT_TRUE(w.IsRemoved());
    EXPECT_EQ(Tally(id::kSsm, weapon::fate::kHit), 1u);
    auto* d = static_cast<WeaponDetonationEvent*>(FindNextEvent(nullptr, Code(EventType::WeaponDetonation)));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mode.Get(), WeaponDetonationEvent::kHit);
    EXPECT_EQ(d->effectiveness.Get(), 100);
    EXPECT_EQ(d->weaponUnitId.Get(), 70);
    // The burst is placed at the ship, not at the weapon, which is still 100 units to the west.
    EXPECT_EQ(d->position.location.longitude, ship.location.longitude);

    // The detonation damages the ship and takes the weapon out of the world.
    const std::uint32_t before = ship.GetDamagePercent();
    // Resolving the attack only queued the detonation; the ship is hurt when that event is
    // handled. Resolution had already marked the weapon removed, and the handler now queues the
    // DeleteUnit event that takes it out, hence the search by unit id below.
    EXPECT_EQ(HandleQueued(EventType::WeaponDetonation), 1);
    EXPECT_GT(ship.GetDamagePercent(), before);
    bool deleting = false;
    for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::DeleteUnit)); e; e = FindNextEvent(e, Code(EventType::DeleteUnit)))
        deleting |= e->GetUnitId() == 70;
    EXPECT_TRUE(deleting);
}

TEST_F(WeaponFlightTest, TheAltitudeGateIsFifteenSecondsOfClimbAndNoneWithoutAClimbRate)
{
    Ship& ship = AddTarget(21, LatLonPoint(-30 * kMin, -30 * kMin));
    struct Case { double altitude; std::uint16_t rate; bool resolved; };
    // Diving onto a ship counts twice the climb rate.
    std::uint16_t unit = 72;
    // The gate is 15 seconds of climb, doubled for a dive onto a ship. From 500 m a rate of 10
    // covers 15 * 10 * 2 = 300 m and the attack waits; 20 covers 600 m and it is resolved. From 20
    // m a rate of 1 is enough with 30 m. A rate of 0 switches the gate off instead of blocking for
    // ever.
    for (const Case c : {Case{500.0, 0, true}, Case{500.0, 10, false}, Case{500.0, 20, true}, Case{20.0, 1, true}}) {
        SCOPED_TRACE(std::to_string(c.altitude) + " m, climb " + std::to_string(c.rate));
        Weapon& w = AddWeapon(id::kSsm, unit++, ship.location, c.altitude);
        w.targetId = ship.GetId();
        w.acquired = 1;
        w.speed = 500;
        w.climbRate = c.rate;
        WeaponAttackEvent(w).HandleEvent();
        EXPECT_EQ(w.IsRemoved(), c.resolved);
        // Takes the weapon whose attack waited out of play as well, so that it does not linger
        // into the next case.
        w.MarkRemoved();
    }
}

TEST_F(WeaponFlightTest, AHitByAWeaponOfNoSideKeepsNoVictoryRecordAndIsReported)
{
    Ship& ship = AddTarget(24, LatLonPoint(-30 * kMin, -30 * kMin));
    Weapon& w = AddWeapon(id::kSsm, 71, ship.location, 20.0);
    // The outcome would be counted in the weapon's side, and side 9 does not exist. The test wants
    // exactly one reported error and an otherwise normal hit, so a missing side must not stop the
    // resolution halfway.
    w.sideId = 9;  // no such side
    w.targetId = ship.GetId();
    w.acquired = 1;
    w.surfaceHitNear = 100;
    WeaponAttackEvent(w).HandleEvent();
    EXPECT_TRUE(w.IsRemoved());
    auto* d = static_cast<WeaponDetonationEvent*>(FindNextEvent(nullptr, Code(EventType::WeaponDetonation)));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mode.Get(), WeaponDetonationEvent::kHit) << "the hit still lands";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("without a side"), std::string::npos);
}

TEST_F(WeaponFlightTest, AWeaponWithoutItsTargetOrAnAreaAttackMissesAndAVanishedTargetRemovesIt)
{
    // Not acquired and no controlling unit: resolved against a point, which this weapon cannot attack.
    Weapon& blind = AddWeapon(id::kSsm, 80, LatLonPoint(-30 * kMin, -30 * kMin), 20.0);
    // No unit 999 exists, but with acquired left at 0 that is not yet a lost target: the weapon is
    // resolved against its position. It still produces a detonation event, of the kind without
    // effect, and counts as neither hit nor missed.
    blind.targetId = 999;
    WeaponAttackEvent(blind).HandleEvent();
    EXPECT_TRUE(blind.IsRemoved());
    auto* d = static_cast<WeaponDetonationEvent*>(FindNextEvent(nullptr, Code(EventType::WeaponDetonation)));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mode.Get(), WeaponDetonationEvent::kNoEffect);
    EXPECT_EQ(Tally(id::kSsm, weapon::fate::kHit) + Tally(id::kSsm, weapon::fate::kMissed), 0u);

    // Acquired, but the target is gone: fate 5.
    Weapon& lost = AddWeapon(id::kSsm, 81, LatLonPoint(-30 * kMin, -30 * kMin), 20.0);
    lost.targetId = 998;
    // This flag is what separates the two halves of the test: a weapon that had acquired its
    // target and no longer finds it gets the no-target fate.
    lost.acquired = 1;
    WeaponAttackEvent(lost).HandleEvent();
    EXPECT_TRUE(lost.IsRemoved());
    EXPECT_EQ(Tally(id::kSsm, weapon::fate::kNoTarget), 1u);
}

TEST_F(WeaponFlightTest, ADetonationWhoseWeaponIsGoneRebuildsItOutsideTheWorld)
{
    Ship& ship = AddTarget(20, LatLonPoint(-30 * kMin, -30 * kMin));
    // Filled in by hand because no weapon fired it. The handler looks for unit 90, fails, and has
    // to build a weapon from the database id to know which warheads to apply.
    WeaponDetonationEvent d;
    d.weaponUnitId = 90;  // not in the world
    d.weaponDatabaseId = id::kSsm;
    d.shooterId = 0;
    d.targetId = ship.GetId();
    d.position.location = ship.location;
    d.mode = WeaponDetonationEvent::kHit;
    d.effectiveness = 100;
    EXPECT_FALSE(d.HandleEvent());
    EXPECT_GT(ship.GetDamagePercent(), 0u);
    EXPECT_EQ(Queued(EventType::DeleteUnit), 0u) << "the temporary weapon is no unit of the world";

    // An unknown class does nothing.
    const std::uint32_t damage = ship.GetDamagePercent();
    // Same event and same ship; only the class is now one with no record, so no weapon can be
    // built and the damage must stay where it was.
    d.weaponDatabaseId = 777;
    d.HandleEvent();
    EXPECT_EQ(ship.GetDamagePercent(), damage);
}

TEST_F(WeaponFlightTest, HitsComeFromABearingRelativeToTheHeadingInOneTurn)
{
    constexpr float kPi = 3.1415927f;
    struct Case { float direction; std::int32_t headingDegrees; float expected; };
    // The result is the direction the hit comes from minus the heading, wrapped into one turn.
    // Direction 0 on heading 90 gives -90 degrees, which becomes 270; direction 7.0 exceeds a turn
    // and loses 2 pi. The range checks below keep 0 inside and a full turn outside.
    for (const Case c : {Case{0.0f, 0, 0.0f}, Case{kPi / 2, 0, kPi / 2}, Case{0.0f, 90, 3 * kPi / 2},
                         Case{kPi, 270, 3 * kPi / 2}, Case{kPi, 90, kPi / 2}, Case{7.0f, 0, 7.0f - 2 * kPi}, Case{-kPi / 2, 0, 3 * kPi / 2}}) {
        const float r = Unit::RelativeHitBearing(c.direction, c.headingDegrees * kDegree);
        EXPECT_NEAR(r, c.expected, 1e-4) << c.direction << " " << c.headingDegrees;
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 2 * kPi);
    }

    // Undirected damage reaches the model with bearing 0 whatever the heading; a directed hit from
    // behind a ship heading east comes from 180 degrees.
    auto probe = new ProbeDamageModel;
    Ship& ship = AddTarget(21, LatLonPoint(-30 * kMin, -30 * kMin));
    ship.SetDamageModel(probe);
    ship.course = 90u * kDegree;
    // Damage without a direction skips the heading correction. Had the 90 degree course been
    // subtracted from 0, the bearing would read three quarters of a turn.
    ship.TakeDamage(7, 512);
    EXPECT_EQ(probe->hits, 1);
    EXPECT_EQ(probe->bearing, 0.0f);
    EXPECT_EQ(probe->real, 0.0f);

    Weapon& w = AddWeapon(id::kSsm, 91, ship.location, 20.0);
    w.course = 90u * kDegree;  // flying east into the ship's stern
    ApplyWarheads(w, &ship, 50);
    EXPECT_EQ(probe->hits, 2);
    EXPECT_EQ(probe->lastAmount, 150u) << "half the 300-point warhead";
    // The missile flies east, so the hit comes from the west at 270 degrees; less the ship's
    // heading of 90 that is 180, dead astern. The effectiveness of 50 scales the 300-point warhead
    // to 150.
    EXPECT_NEAR(probe->bearing, kPi, 1e-4);

    // A model's message comes back to it when due.
    DamageModelMessageEvent note(ship.GetId(), 0);
    note.SetMessage(0, "ab");
    EXPECT_FALSE(note.HandleEvent());
    EXPECT_EQ(probe->messageCode, 0u);
    EXPECT_EQ(probe->message, "ab");
    // The ship lives on in the world until TearDown, so it has to let go of the probe before the
    // probe is deleted.
    ship.SetDamageModel(nullptr);
    delete probe;
}

TEST_F(WeaponFlightTest, ASetTargetEventTurnsTheWeaponOnItsCandidate)
{
    Ship& ship = AddTarget(22, LatLonPoint(-30 * kMin, -30 * kMin));
    Weapon& w = AddWeapon(id::kSsm, 95, LatLonPoint(-30 * kMin, -40 * kMin), 20.0);
    PathTo(w, LatLonPoint(-20 * kMin, -40 * kMin));
    // The candidate is kept in the weapon, not in the event, which names only the weapon. Handling
    // it moves the candidate to the target, clears both candidate fields so it is not taken twice,
    // and replaces the old path with a single point at the ship that carries the attack event.
    w.candidateTargetId = ship.GetId();
    w.candidateSize = 4;
    SetTargetEvent e(w.GetId());
    EXPECT_EQ(e.GetTime(), 1001u);
    EXPECT_FALSE(e.HandleEvent());
    EXPECT_EQ(w.targetId.Get(), ship.GetId());
    EXPECT_EQ(w.acquired.Get(), 1);
    EXPECT_EQ(w.candidateTargetId.Get(), 0);
    EXPECT_EQ(w.candidateSize.Get(), 0);
    ASSERT_EQ(w.path.Count(), 1u);
    EXPECT_EQ(w.path.First()->location.longitude, ship.location.longitude);
    ASSERT_EQ(w.path.First()->events.Count(), 1u);
    EXPECT_EQ(w.path.First()->events.First()->GetType(), Code(EventType::WeaponAttack));

    ByteWriter out;
    e.Write(out);
    ASSERT_EQ(out.Size(), 7u);
    // Read expects the body without the leading byte that Write puts out, so that byte is cut off
    // first: of the 7 written, 6 are read back. They must restore both the weapon id and the due
    // time.
    const std::string body = out.Data().substr(1);
    ByteReader in(body);
    SetTargetEvent back;
    back.Read(in, testunit::CurrentFileVersion());
    EXPECT_EQ(back.GetUnitId(), w.GetId());
    EXPECT_EQ(back.GetTime(), 1001u);
}

// A client's order to weapons in flight chooses as the game does and asks the server for each retarget
// (weapon, target or 0 for the point, the point); its own weapons fly on as they were.
TEST_F(WeaponFlightTest, AClientsOrderToWeaponsInFlightAsksTheServerForEachRetarget)
{
    Ship& a = AddTarget(22, LatLonPoint(-30 * kMin, -30 * kMin));
    Ship& b = AddTarget(23, LatLonPoint(-31 * kMin, -30 * kMin));
    // The weapons below join this network, whose contacts are the two ships, and it is made the
    // current one. An order's targets are named by unit id.
    Network* net = World().Networks().Insert(std::make_unique<Network>(3));
    net->AddContact(std::make_unique<Contact>(a, 1));
    net->AddContact(std::make_unique<Contact>(b, 1));
    World().SetCurrentNetworkId(3);
    std::vector<Weapon*> weapons;
    for (std::uint16_t id : {95, 96, 97}) {
        // The loop variable does not get in the way of the namespace alias of the same name:
        // before a double colon C++ looks up only namespaces and types, so id::kSsm still means
        // the annex record.
        Weapon& w = AddWeapon(id::kSsm, id, LatLonPoint(-30 * kMin, -40 * kMin), 20.0);
        w.networkId = 3;
        PathTo(w, LatLonPoint(-20 * kMin, -40 * kMin));
        weapons.push_back(&w);
    }
    // Only the third weapon gets this flag; the cases below use the contrast with the first, which
    // is refused the very same point.
    weapons[2]->weaponFlags = weapons[2]->weaponFlags.Get() | 0x20000;  // may fly to a bearing-only point
    std::string told;
    SetGameMessageListener([&told](const std::string& t) { told += t + "\n"; });
    // The listener captures told by reference. Being declared after it, this object is destroyed
    // first, so the listener is gone before the string is, and the build is switched back even
    // when a fatal assertion leaves the test early.
    struct Restore {
        Restore() { missions::SetBuild(missions::Build::Client); }
        ~Restore()
        {
            missions::SetBuild(missions::Build::Game);
            SetGameMessageListener(nullptr);
        }
    } restore;
    // Throws away whatever the set-up sent, so the first case sees only its own messages.
    TakeSentBodies();
    // The bytes are read as unsigned char because a negative plain char would be widened to
    // FFFFFF.. and cut off by the small buffer, which holds two digits and the terminator.
    const auto hex = [](const std::string& bytes) {
        std::string out;
        char h[4];
        for (const unsigned char c : bytes) std::snprintf(h, sizeof h, "%02X", c), out += h;
        return out;
    };

    // Bodies are compared as hex with the low byte first, so weapon 95 opens its body as 5F00. In
    // the first case weapon 95 takes contact 23 and 96 takes 22; a contact is given out once, so
    // 97 is left over. Its coordinates of 0x7FFFFFFF offer no point to fall back on, even to the
    // flagged weapon.
    struct Case {
        const char* what;
        std::vector<std::uint16_t> attackers, targets;
        std::int32_t latitude, longitude;
        std::vector<std::string> bodies;
        std::string told;
    } cases[] = {
        {"two contacts for three weapons", {95, 96, 97}, {23, 22}, 0x7FFFFFFF, 0x7FFFFFFF,
         {"5F0017" "00FFFFFF7FFFFFFF7F", "600016" "00FFFFFF7FFFFFFF7F"}, weapons[2]->name + " was not able to retarget\n"},
        {"the point", {97}, {}, 0x10, 0x20, {"61000000" "1000000020000000"}, ""},
        {"the point for one that may not", {95}, {}, 0x10, 0x20, {}, weapons[0]->name + " was not able to retarget\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        told.clear();
        AttackEvent order;
        order.attackers = c.attackers;
        order.targets = c.targets;
        order.pointLatitude = c.latitude;
        order.pointLongitude = c.longitude;
        EXPECT_FALSE(order.HandleEvent());
        std::vector<std::string> bodies;
        // Taking the bodies also empties the store, which keeps one case's messages out of the
        // next.
        for (const SentBody& sent : TakeSentBodies()) {
            EXPECT_EQ(sent.type, 64);
            bodies.push_back(hex(sent.body));
        }
        EXPECT_EQ(bodies, c.bodies);
        EXPECT_EQ(told, c.told);
        // On a client the order changes nothing locally: each weapon keeps its one path point at
        // latitude -20 and no target. That also leaves the weapons in the same state for every
        // case.
        for (Weapon* w : weapons) {
            EXPECT_EQ(w->targetId.Get(), 0) << "the server's update retargets it";
            ASSERT_EQ(w->path.Count(), 1u);
            EXPECT_EQ(w->path.First()->location.latitude.Get(), -20 * kMin);
        }
    }
    EXPECT_EQ(Queued(EventType::LaunchAttack), 0u);
}

// An attack order naming only weapons in flight gives them new targets: in attacker order each takes
// the first listed contact it can engage; the rest go to the point when they may, else say so.
TEST_F(WeaponFlightTest, AnOrderToWeaponsInFlightRetargetsThemInTurn)
{
    Ship& a = AddTarget(22, LatLonPoint(-30 * kMin, -30 * kMin));
    Ship& b = AddTarget(23, LatLonPoint(-31 * kMin, -30 * kMin));
    Network* net = World().Networks().Insert(std::make_unique<Network>(3));
    net->AddContact(std::make_unique<Contact>(a, 1));
    net->AddContact(std::make_unique<Contact>(b, 1));
    World().SetCurrentNetworkId(3);
    std::vector<Weapon*> weapons;
    for (std::uint16_t id : {95, 96, 97}) {
        Weapon& w = AddWeapon(id::kSsm, id, LatLonPoint(-30 * kMin, -40 * kMin), 20.0);
        w.networkId = 3;
        PathTo(w, LatLonPoint(-20 * kMin, -40 * kMin));
        weapons.push_back(&w);
    }
    std::string told;
    SetGameMessageListener([&told](const std::string& t) { told += t + "\n"; });
    struct Restore {
        // As with the client's order, the listener holds a reference to told and must be removed
        // before that string goes out of scope, on an early exit too.
        ~Restore() { SetGameMessageListener(nullptr); }
    } restore;

    AttackEvent order;
    order.attackers = {95, 96, 97};
    // The list order decides: 95 is served first and takes 23, the first contact listed; 96 takes
    // the remaining 22, and 97 finds none left. It has no permission to fly to a bare point yet,
    // so it is reported.
    order.targets = {23, 22};
    EXPECT_FALSE(order.HandleEvent());
    EXPECT_EQ(weapons[0]->targetId.Get(), 23);
    EXPECT_EQ(weapons[1]->targetId.Get(), 22);
    EXPECT_EQ(weapons[2]->targetId.Get(), 0);
    EXPECT_EQ(told, weapons[2]->name + " was not able to retarget\n");
    EXPECT_EQ(Queued(EventType::LaunchAttack), 0u) << "nothing is launched for weapons";

    // A bearing-only launch may fly on to the order's point instead.
    told.clear();
    weapons[2]->weaponFlags = weapons[2]->weaponFlags.Get() | 0x20000;
    AttackEvent toPoint;
    // No targets are listed, so the flagged weapon goes straight to the point. Its old path is
    // replaced and not extended: a single point remains, at the order's latitude.
    toPoint.attackers = {97};
    toPoint.pointLatitude = -25 * kMin;
    toPoint.pointLongitude = -35 * kMin;
    EXPECT_FALSE(toPoint.HandleEvent());
    ASSERT_EQ(weapons[2]->path.Count(), 1u);
    EXPECT_EQ(weapons[2]->path.First()->location.latitude.Get(), -25 * kMin);
    EXPECT_EQ(told, weapons[2]->name + " retargetted on BOL point\n");

    // An anti-radiation missile takes only a target that emits, and only a kind it is rated against.
    told.clear();
    Weapon& arm = AddWeapon(id::kSsm, 98, LatLonPoint(-30 * kMin, -40 * kMin), 20.0);
    arm.networkId = 3;
    arm.legalTargets = kTargetRadar;
    PathTo(arm, LatLonPoint(-20 * kMin, -40 * kMin));
    AttackEvent onQuiet;
    onQuiet.attackers = {98};
    onQuiet.targets = {22};
    EXPECT_FALSE(onQuiet.HandleEvent());
    EXPECT_EQ(arm.targetId.Get(), 0) << "a silent ship gives it nothing to home on";
    EXPECT_EQ(told, arm.name + " was not able to retarget\n");
    // The order that follows is the same as the one just refused; the ship's emission is the only
    // difference, so it must be what decides.
    a.emittingBands = 1;
    a.emissionLevel[0] = 50;
    AttackEvent onEmitter;
    onEmitter.attackers = {98};
    onEmitter.targets = {22};
    EXPECT_FALSE(onEmitter.HandleEvent());
    EXPECT_EQ(arm.targetId.Get(), 22);
    // The previous order succeeded, so the target has to be dropped for the 0 below to mean a
    // refusal and not a leftover. The ship is still emitting, which leaves the zeroed ratings as
    // the only reason to refuse.
    arm.DropTarget();
    arm.surfaceHitNear = 0;
    arm.surfaceHitFar = 0;
    AttackEvent unrated;
    unrated.attackers = {98};
    unrated.targets = {22};
    unrated.HandleEvent();
    EXPECT_EQ(arm.targetId.Get(), 0) << "no rating against ships";
}

TEST_F(WeaponFlightTest, ALaunchedMissileFliesToItsTargetAcquiresItAndHits)
{
    // The missile is built by an event later on, so its rating is set in the annex record
    // beforehand and not on the object.
    FindAnnexWeapon(id::kSsm)->surfaceHitNear_pct = 100;
    auto* launcherPath = new PathPoint();
    launcherPath->SetLocation(LatLonPoint(-30 * kMin, -40 * kMin));
    NewUnitEvent launcher("", 'S', 1, id::kDestroyer, 0, launcherPath, 0, 0, 0, 0);
    launcher.HandleEvent();
    Unit* shooter = FindUnit(launcher.BuiltUnitId());
    ASSERT_NE(shooter, nullptr);
    Ship& ship = AddTarget(30, LatLonPoint(-30 * kMin, -30 * kMin));
    // Both ids are kept because the ship and the missile are deleted while the ticks run. After
    // the loop the reference and the pointer may no longer be used; only a lookup by id is valid.
    const std::uint16_t shipId = ship.GetId();

    auto* a = new PathPoint();
    a->SetLocation(shooter->location);
    a->altitude = 20.0;
    auto* b = new PathPoint();
    b->SetLocation(ship.location);
    b->altitude = 20.0;
    LinkedList<PathPoint>::AppendChain(a, b);
    NewUnitEvent fire("", 'W', 1, id::kSsm, 0, a, shooter->GetId(), ship.GetId(), 0, 0);
    fire.HandleEvent();
    // The cast gives null both when the event built nothing and when it built some other kind of
    // unit, so one assertion covers the two.
    auto* w = dynamic_cast<Weapon*>(FindUnit(fire.BuiltUnitId()));
    ASSERT_NE(w, nullptr);
    const std::uint16_t weaponId = w->GetId();

    std::uint32_t now = 0;
    // Here the whole chain runs through the world's own ticks: flight, search, attack, detonation
    // and deletion. The loop stops as soon as the missile is gone, and the limit of 400 passes
    // turns a missile that never arrives into a failed check.
    for (int i = 0; i < 400 && FindUnit(weaponId); ++i) RunTickPass(now);
    EXPECT_EQ(FindUnit(weaponId), nullptr) << "the weapon left the world";
    EXPECT_EQ(Tally(id::kSsm, weapon::fate::kLaunched), 1u);
    EXPECT_EQ(Tally(id::kSsm, weapon::fate::kHit), 1u);
    EXPECT_EQ(FindUnit(shipId), nullptr) << "300 points of blast sink a 240-point destroyer at once";
}

/// A point `range` units from `from` on `degrees`.
LatLonPoint Offset(const LatLonPoint& from, std::int32_t range, double degrees)
{
    LatLonPoint p;
    // The scaling is done in floating point before the cast, so fractions of a degree survive: 0.5
    // becomes 122,880 units, where casting first would give 0.
    NavMath::FlatPointAtRangeBearing(range, p, from, static_cast<std::int32_t>(degrees * kDegree));
    return p;
}

TEST_F(WeaponFlightTest, AMissileFliesAtTheAltitudeOfItsPathsLastPointAndTakesAltitudeOrdersInsideItsEnvelope)
{
    // An air-to-air shot from low level at a target at 3,000 m: the launch gives the weapon the last
    // point's altitude, and later orders (a seeker's climb to its target) reach it through the unit's
    // order, clamped to the rocket's 0-15,000 m envelope.
    auto* launcherPath = new PathPoint();
    launcherPath->SetLocation(LatLonPoint(-30 * kMin, -40 * kMin));
    NewUnitEvent launcher("", 'S', 1, id::kDestroyer, 0, launcherPath, 0, 0, 0, 0);
    launcher.HandleEvent();
    Unit* shooter = FindUnit(launcher.BuiltUnitId());
    ASSERT_NE(shooter, nullptr);
    auto* a = new PathPoint();
    a->SetLocation(shooter->location);
    a->altitude = 11.0;
    auto* b = new PathPoint();
    b->SetLocation(Offset(shooter->location, 30 * 4096, 270.0));
    b->altitude = 3000.0;
    LinkedList<PathPoint>::AppendChain(b, a);
    NewUnitEvent fire("", 'W', 1, id::kSam, 0, a, shooter->GetId(), 0, 0, 0);
    fire.HandleEvent();
    auto* w = dynamic_cast<Weapon*>(FindUnit(fire.BuiltUnitId()));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetOrderedAltitude(), 3000.0);
    w->UpdateMovement(1);
    EXPECT_EQ(w->altitude.Get(), 3000.0) << "no climb rate: it is there in one step";
    const std::uint16_t weaponId = w->GetId();

    struct Case {
        double order, ordered;
    };
    // Each order is handled at once and flown for one second. 500 m lies inside the envelope and
    // is taken as it is; 20,000 m is cut to the 15,000 m ceiling. The clamp acts on the order, so
    // the weapon never heads for a height it may not hold.
    for (const Case& c : {Case{500.0, 500.0}, Case{20000.0, 15000.0}}) {
        SCOPED_TRACE(c.order);
        SetAltEvent(w->GetId(), c.order).HandleEvent();
        EXPECT_EQ(w->GetOrderedAltitude(), c.ordered);
        w->UpdateMovement(1);
        // Fatal, because the altitude check after it would otherwise read a weapon that has left
        // the world.
        ASSERT_EQ(FindUnit(weaponId), w) << "still flying";
        EXPECT_EQ(w->altitude.Get(), c.ordered);
    }
}

TEST_F(WeaponFlightTest, OrderedAltitudesKeepMissilesAboveTheirFloorAndTorpedoesFiveMetresDown)
{
    // Sea west of longitude 0, land east of it.
    const LatLonPoint water(-30 * kMin, -30 * kMin), land(-30 * kMin, 30 * kMin);
    struct Case {
        const char* name;
        std::uint16_t record;
        double cruise;
        LatLonPoint at;
        double order, ordered;
    };
    std::uint16_t unit = 700;
    // A missile's floor follows its cruise altitude: over water 20 m gives 11 and 40 m gives 31,
    // and over the 50 m coast 40 m gives 101. An order above the floor passes unchanged. Torpedoes
    // have a ceiling instead: anything shallower than 5 m down, even an order into the air,
    // becomes -5.
    for (const Case& c : {Case{"sea-skimmer ordered to the surface", id::kSsm, 20.0, water, 0.0, 11.0},
                          Case{"cruiser over water", id::kSsm, 40.0, water, 0.0, 31.0},
                          Case{"cruiser over land", id::kSsm, 40.0, land, 50.0, 101.0},
                          Case{"missile above its floor", id::kSsm, 40.0, water, 500.0, 500.0},
                          Case{"torpedo ordered near the surface", id::kTorpedo, 0.0, water, -2.0, -5.0},
                          Case{"torpedo ordered up", id::kTorpedo, 0.0, water, 10.0, -5.0},
                          Case{"torpedo deep", id::kTorpedo, 0.0, water, -40.0, -40.0}}) {
        SCOPED_TRACE(c.name);
        Weapon& w = AddWeapon(c.record, unit++, c.at, c.record == id::kTorpedo ? -20.0 : 300.0);
        // Set before the order, since the floor is worked out when the order is given.
        w.cruiseAltitude = c.cruise;
        w.SetOrderedAltitude(c.order);
        EXPECT_EQ(w.GetOrderedAltitude(), c.ordered);
        w.MarkRemoved();
    }
}

TEST_F(WeaponFlightTest, CarriedWeaponsLeaveFromTheReleasePointTowardsTheCarriersHeading)
{
    Weapon& carrier = AddWeapon(id::kClusterBomb, 720, LatLonPoint(-30 * kMin, -30 * kMin), 500.0);
    carrier.course = 90 * kDegree;  // east
    Warhead load(id::kSubmunitionCarrier);
    // The load's number sets how many weapons leave: two here, each as a NewUnit event of its own.
    // The events are only inspected, never handled, so no unit is built.
    load.number = 2;
    ReleaseCarriedWeapons(load, 1, carrier);
    int released = 0;
    for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::NewUnit)); e; e = FindNextEvent(e, Code(EventType::NewUnit))) {
        ++released;
        const auto* made = static_cast<NewUnitEvent*>(e);
        const PathPoint* first = made->path.First();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->Next(), nullptr);
        EXPECT_EQ(first->location, carrier.location) << "the release point first";
        RangeBearing rb;
        // The second path point lies 20 units ahead on the carrier's course of 90 degrees, which
        // gives the new weapon a direction to leave in. The tolerances allow for rounding to whole
        // units over so short a distance.
        NavMath::RangeAndBearing(first->location, first->Next()->location, rb);
        EXPECT_NEAR(static_cast<double>(rb.range), 20.0, 1.0);
        EXPECT_NEAR(static_cast<double>(rb.bearing) / kDegree, 90.0, 1.0) << "then the point ahead";
    }
    EXPECT_EQ(released, 2);
}

/// The combat log's lines while alive (verbose weapon detection and the resolution display on).
class LogCapture {
public:
    // The log lines need both switches, and the listener captures this object's address, so an
    // instance must not be copied or moved while it is alive. It also takes the place of a
    // listener the test set earlier.
    LogCapture()
    {
        SetUserOption(UserOptionId::VerboseWeaponDetection, true);
        Program().showAttackResolution = true;
        SetGameMessageListener([this](const std::string& t) { text += t; });
    }
    // The listener goes first, so no late line is added to a string about to be destroyed. Both
    // switches are turned off, not put back to what they were before.
    ~LogCapture()
    {
        SetGameMessageListener(nullptr);
        Program().showAttackResolution = false;
        SetUserOption(UserOptionId::VerboseWeaponDetection, false);
    }
    // Plain substring search: a line given with its newline, such as a range of 0.9, cannot match
    // a longer number that merely begins the same way.
    bool Has(const std::string& line) const { return text.find(line) != std::string::npos; }
    std::string text;
};

TEST_F(WeaponFlightTest, AStraightRunningTorpedoHitsOnlyWhatIsCloseAndInFront)
{
    const LatLonPoint at(-30 * kMin, -30 * kMin);
    struct Case { std::int32_t range; double off; const char* line; bool rolls; };
    std::uint16_t unit = 100;
    // Both tests must pass before a roll is made: within 409 units and in front. 100 and 260
    // degrees are each 100 off the bow, so behind. 500 units is 0.12 of a mile, shown as 0.1 yet
    // too far. 4092 units is 0.999 and shown as 0.9, so the figure is cut, not rounded.
    for (const Case c : {Case{400, 100.0, "* Target behind Torpedo", false}, Case{400, 260.0, "* Target behind Torpedo", false},
                         Case{500, 0.0, "* Target Range = 0.1", false}, Case{4092, 0.0, "* Target Range = 0.9\n", false},
                         Case{300, 30.0, "* Target in front of Torpedo", true}}) {
        SCOPED_TRACE(c.line);
        LogCapture log;
        Weapon& t = AddWeapon(id::kStraightTorpedo, unit++, at, -20.0);
        t.course = 0;
        t.SetFlags(Unit::kFlagSenses);
        Ship& ship = AddTarget(unit++, Offset(at, c.range, c.off));
        // Comparing the generator's state before and after shows whether a number was drawn at
        // all, whatever the roll gave. Only the last case may draw; a stray draw in the others
        // would shift every later random result.
        const RandomGen::Block before = World().Random().SaveBlock();
        t.EngageCandidate(ship);
        EXPECT_EQ(World().Random().SaveBlock() != before, c.rolls);
        EXPECT_TRUE(log.Has("* Straight Running Torpedo")) << log.text;
        EXPECT_TRUE(log.Has(c.line)) << log.text;
        EXPECT_EQ(log.Has("* target within .1NM"), c.range <= 409);
        ship.MarkRemoved();
        t.MarkRemoved();
    }

    // In front and close: three in ten hit, each counted, the weapon gone and its warhead on the target.
    World().Random().Seed(38);
    // The single shot that rolled in the cases above may have counted a hit already, so the final
    // check uses the difference.
    const std::uint32_t counted = Tally(id::kStraightTorpedo, weapon::fate::kHit);
    int hits = 0;
    for (int i = 0; i < 100; ++i) {
        Weapon& t = AddWeapon(id::kStraightTorpedo, unit++, at, -20.0);
        t.course = 0;
        t.SetFlags(Unit::kFlagSenses);
        Ship& ship = AddTarget(unit++, Offset(at, 200, 10.0));
        // On the stack for one shot only, hence the detaching before the end of the loop body. It
        // has its hit as soon as the call returns: this torpedo applies its warhead directly and
        // does not wait for a queued detonation.
        ProbeDamageModel probe;
        ship.SetDamageModel(&probe);
        const bool hit = t.EngageCandidate(ship);
        EXPECT_EQ(t.IsRemoved(), hit);
        EXPECT_EQ(probe.hits > 0, hit);
        hits += hit ? 1 : 0;
        ship.SetDamageModel(nullptr);
        ship.MarkRemoved();
        t.MarkRemoved();
    }
    EXPECT_GT(hits, 15);
    EXPECT_LT(hits, 45);
    EXPECT_EQ(Tally(id::kStraightTorpedo, weapon::fate::kHit) - counted, static_cast<std::uint32_t>(hits));
}

TEST_F(WeaponFlightTest, AWakeFollowingTorpedoTurnsIntoAWakeItIsIn)
{
    const LatLonPoint shipAt(-30 * kMin, -30 * kMin);
    struct Case { double from; std::int32_t shipCourse; std::int32_t range_nm; const char* line; bool turns; };
    std::uint16_t unit = 300;
    // The wake trails astern, opposite to the ship's course. At 180 degrees from a ship on course
    // 0 the torpedo is in it, while from a ship on course 90 the same spot is abeam. Fifteen miles
    // astern is past the wake's ten. In the last case 270 degrees is astern of course 90.
    for (const Case c : {Case{180.0, 0, 2, "* Torpedo in Wake, turning to Heading 0", true},
                         Case{180.0, 90, 2, "* Torpedo Not in Wake", false},
                         Case{180.0, 0, 15, "* Torpedo Outside Wake distance", false},
                         Case{270.0, 90, 3, "* Torpedo in Wake, turning to Heading 90", true}}) {
        SCOPED_TRACE(c.line);
        LogCapture log;
        Ship& ship = AddTarget(unit++, shipAt);
        ship.course = static_cast<std::uint32_t>(c.shipCourse * kDegree);
        ship.speed = 20;  // a wake 10 nm long
        Weapon& t = AddWeapon(id::kWakeTorpedo, unit++, Offset(shipAt, c.range_nm * 4096, c.from), -20.0);
        // The starting course differs from both possible results, 0 and 90, so a turn cannot be
        // confused with no change.
        t.course = static_cast<std::uint32_t>(45 * kDegree);
        t.SetFlags(Unit::kFlagSenses);
        PathTo(t, LatLonPoint(-20 * kMin, -30 * kMin));
        t.EngageCandidate(ship);
        EXPECT_TRUE(log.Has("* Wake-Following Torpedo")) << log.text;
        EXPECT_TRUE(log.Has(c.line)) << log.text;
        // Turning into the wake drops the path: left in place, its point would pull the torpedo
        // back. Outside the wake both path and course stay as they were.
        EXPECT_EQ(t.path.Count() == 0, c.turns);
        if (c.turns) EXPECT_EQ(t.course.Get() / kDegree, static_cast<std::uint32_t>(c.shipCourse == 0 ? 0 : 90));
        else EXPECT_EQ(t.course.Get(), static_cast<std::uint32_t>(45 * kDegree));
        ship.MarkRemoved();
        t.MarkRemoved();
    }
}

TEST_F(WeaponFlightTest, ABrokenLinkEndsABuoyButAWeaponWithASeekerRunsOn)
{
    Ship& guide = AddTarget(400, LatLonPoint(-30 * kMin, -30 * kMin));
    guide.sideId = 1;
    Network* net = Network::CreateFor(guide);
    ASSERT_NE(net, nullptr);
    const std::uint16_t netId = guide.networkId;
    struct Case { std::uint16_t record; bool ends; };
    std::uint16_t unit = 401;
    // All three lose the link in the same way; what differs is whether they can go on alone. The
    // ordinary torpedo has a seeker and runs on, while the buoy and the straight runner end with
    // the broken-link fate.
    for (const Case c : {Case{id::kSonobuoy, true}, Case{id::kTorpedo, false}, Case{id::kStraightTorpedo, true}}) {
        SCOPED_TRACE(c.record);
        // Far beyond any radio's reach.
        Weapon& w = AddWeapon(c.record, unit++, LatLonPoint(-30 * kMin + 600 * kMin, -30 * kMin), -20.0);
        w.networkId = netId;
        w.networkLinkUnitId = guide.GetId();
        // The link is held in two places, the weapon's own fields and the network's member list.
        // Breaking it must clear both, or the network would go on counting a weapon that no longer
        // listens.
        net->AddMember(w.GetId());
        w.targetId = 0;
        w.EngageCandidate(guide);
        EXPECT_EQ(w.networkId.Get(), 0);
        EXPECT_EQ(w.networkLinkUnitId.Get(), 0);
        EXPECT_FALSE(net->IsMember(w.GetId()));
        EXPECT_EQ(w.IsRemoved(), c.ends);
        if (Comm* comm = w.comms.First()) {
            EXPECT_EQ(comm->state.Get(), 5u);
        }
        EXPECT_EQ(Tally(c.record, weapon::fate::kBrokenLink), c.ends ? 1u : 0u);
    }
    // A weapon that hears its guide keeps the link.
    Weapon& near = AddWeapon(id::kSonobuoy, 420, LatLonPoint(-30 * kMin, -31 * kMin), 0.0);
    near.networkId = netId;
    near.networkLinkUnitId = guide.GetId();
    net->AddMember(near.GetId());
    Comm* guideRadio = guide.comms.First();
    Comm* buoyRadio = near.comms.First();
    ASSERT_NE(guideRadio, nullptr);
    ASSERT_NE(buoyRadio, nullptr);
    // The link is entered on both radios by hand, each naming the other unit, so that it stands in
    // both directions. With the guide one arc-minute away the weapon then stays a member.
    guideRadio->AddLink(near.GetId());
    buoyRadio->AddLink(guide.GetId());
    near.EngageCandidate(guide);
    EXPECT_FALSE(near.IsRemoved());
    EXPECT_EQ(near.networkId.Get(), netId);
}

TEST_F(WeaponFlightTest, SearchPatternsTurnLegByLegAndAreNoCircularRun)
{
    Weapon& t = AddWeapon(id::kPatternTorpedo, 500, LatLonPoint(-30 * kMin, -30 * kMin), -20.0);
    t.course = 0;
    // For a pattern torpedo this field holds the search state, not a sensor. State 3 weaves: from
    // 0 it turns 30 degrees left, back to 0, 30 right, back to 0 and left again.
    t.directorSensorId = 3;
    const std::int32_t expected[] = {330, 0, 30, 0, 330};
    for (const std::int32_t heading : expected) {
        // Clearing the path stands for reaching the end of a leg, so each call lays exactly one
        // new point.
        t.path.RemoveAll();
        t.NextSearchLeg();
        EXPECT_EQ(t.course.Get(), static_cast<std::uint32_t>(heading * kDegree));
        ASSERT_EQ(t.path.Count(), 1u);
        RangeBearing rb;
        const std::int32_t leg = NavMath::FlatRangeBearing(rb, t.location, t.path.First()->location);
        // 61440 is 15 * 4096, so with the speed in nautical miles an hour a leg is what the
        // torpedo covers in 15 seconds; at 40 that is about 683 units. The tolerance of 3 absorbs
        // rounding in the position.
        EXPECT_NEAR(leg, t.speed.Get() * 61440 / 3600, 3);
    }
    // State 0 picks a pattern for the next leg and keeps the heading on this one.
    t.directorSensorId = 0;
    t.course = static_cast<std::uint32_t>(90 * kDegree);
    t.NextSearchLeg();
    EXPECT_EQ(t.course.Get(), static_cast<std::uint32_t>(90 * kDegree));
    // The pattern sits in the low four bits, and 0 there means none chosen. Which one comes out is
    // left open, since the test fixes no seed here.
    EXPECT_NE(t.directorSensorId.Get() & 0xF, 0);

    // Far off the launch heading: a one-way pattern flies on, a weaving one ends as a circular run.
    for (const std::uint16_t state : {1, 3}) {
        Weapon& w = AddWeapon(id::kPatternTorpedo, static_cast<std::uint16_t>(510 + state), LatLonPoint(-30 * kMin, -40 * kMin), -20.0);
        w.launchHeading = 0;
        w.course = static_cast<std::uint32_t>(135 * kDegree);
        w.directorSensorId = state;
        w.UpdateMovement(1);
        EXPECT_EQ(w.IsRemoved(), state == 3) << state;
    }
    EXPECT_EQ(Tally(id::kPatternTorpedo, weapon::fate::kCircularRun), 1u);

    // A pattern weapon reaching the end of its path gets its next leg at once.
    Weapon& p = AddWeapon(id::kPatternTorpedo, 520, LatLonPoint(-30 * kMin, -50 * kMin), -20.0);
    p.directorSensorId = 1;
    // The point is only 10 units off, so the 15-second step overruns it. The torpedo must come out
    // of that same step with a fresh leg, 45 degrees to the left in state 1, and not sit without a
    // path until the next one.
    PathTo(p, Offset(p.location, 10, 0.0));
    p.UpdateMovement(15);
    EXPECT_FALSE(p.IsRemoved());
    EXPECT_EQ(p.path.Count(), 1u);
    EXPECT_EQ(p.course.Get(), static_cast<std::uint32_t>(315 * kDegree));
}

TEST_F(WeaponFlightTest, ASearchingSeekerTakesWhatItDetectsAndIgnoresWhatItCannotAttack)
{
    const LatLonPoint at(-30 * kMin, -30 * kMin);
    Ship& ship = AddTarget(600, Offset(at, 4 * 4096, 0.0));
    Weapon& w = AddWeapon(id::kSsm, 601, at, 20.0);
    w.SwitchSeekerOn();
    w.course = 0;
    EXPECT_TRUE(w.CanEngage(ship, true));
    // The fixture's seeker finds nothing by itself: this one finds ships.
    const auto sharpen = [&ship](Weapon& x) { SeekerSees(x, ship); };
    sharpen(w);
    // A target the seeker detects itself is taken within this call: target, acquired flag and a
    // path point with its attack event are set at once, with no SetTarget event in between.
    w.RunSeeker();
    EXPECT_EQ(w.acquired.Get(), 1);
    EXPECT_EQ(w.targetId.Get(), ship.GetId());
    ASSERT_EQ(w.path.Count(), 1u);
    EXPECT_EQ(w.path.First()->events.Count(), 1u);
    // This missile follows the terrain (flag 8): it keeps its own altitude.
    ASSERT_NE(w.weaponFlags & 0x8u, 0u);
    EXPECT_EQ(Queued(EventType::SetAlt), 0u);
    // Any other weapon taking a target is ordered to the aim altitude (the ship's).
    Weapon& level = AddWeapon(id::kSsm, 602, at, 20.0);
    // Clearing the terrain-following bit is the only change from the first missile, so the
    // altitude order that now appears is due to it. The order aims at the ship's altitude of 0.
    level.weaponFlags = level.weaponFlags & ~0x8u;
    level.SwitchSeekerOn();
    level.course = 0;
    sharpen(level);
    level.RunSeeker();
    EXPECT_EQ(level.acquired.Get(), 1);
    ASSERT_EQ(Queued(EventType::SetAlt), 1u);
    auto* climb = static_cast<SetAltEvent*>(FindNextEvent(nullptr, Code(EventType::SetAlt)));
    EXPECT_EQ(climb->Altitude(), 0.0);
    EXPECT_EQ(climb->GetUnitId(), level.GetId());

    // An anti-ship seeker never takes an aircraft; the same aircraft is a SAM's.
    auto& plane = *static_cast<Plane*>(World().Units().Insert(std::make_unique<Plane>(id::kFighter, 610, id::kAirToAir)));
    plane.sideId = 2;
    plane.SetLocation(Offset(at, 2 * 4096, 90.0));
    plane.SetAltitude(3000.0);
    EXPECT_FALSE(w.CanEngage(plane, true));
    Weapon& sam = AddWeapon(id::kSam, 611, at, 3000.0);
    EXPECT_TRUE(sam.CanEngage(plane, true));
    EXPECT_FALSE(sam.CanEngage(ship, true));

    // Beyond its reach the seeker keeps searching.
    Weapon& far = AddWeapon(id::kSsm, 620, LatLonPoint(-30 * kMin, -60 * kMin), 20.0);
    sharpen(far);
    far.SwitchSeekerOn();
    far.RunSeeker();
    EXPECT_EQ(far.acquired.Get(), 0);
    EXPECT_EQ(far.candidateTargetId.Get(), 0);
}

// A seeker that picks its own targets (flag 0x1000) hears jammers as its contacts and turns on the
// strongest in the bands of its own sensors; while it has a target only the target's own counts.
TEST_F(WeaponFlightTest, AHomeOnJamSeekerTurnsOnTheStrongestJammerInItsOwnBands)
{
    const LatLonPoint at(-30 * kMin, -30 * kMin);
    // Far beyond the seeker's reach: only what it hears decides.
    for (std::uint16_t k = 0; k < 3; ++k) AddTarget(static_cast<std::uint16_t>(630 + k), Offset(at, 40 * 4096, 90.0 * k));
    const auto jamming = [](std::uint16_t unit, std::uint32_t bands, std::int16_t level) {
        auto e = std::make_unique<ECMRec>(unit);
        e->SetLevel(bands, level);
        return e;
    };
    // The explicit return type matters: without it the lambda would deduce Weapon by value and the
    // test would work on a copy, not on the unit in the world.
    const auto hearing = [&](std::uint16_t unit) -> Weapon& {
        Weapon& w = AddWeapon(id::kSsm, unit, at, 20.0);
        w.weaponFlags = w.weaponFlags | 0x1000u;
        w.SwitchSeekerOn();
        // The seeker's bands 0xC0 take in 0x40 and 0x80 but not 0x1. Of the two jammers left, 631
        // at level 55 beats 630 at 30, and the 90 of unit 632 never enters the comparison.
        w.ecmList.Insert(jamming(630, 0x40, 30));
        w.ecmList.Insert(jamming(631, 0x80, 55));
        w.ecmList.Insert(jamming(632, 0x1, 90));  // the loudest, in none of the seeker's bands (0xC0)
        return w;
    };
    Weapon& quiet = AddWeapon(id::kSsm, 639, at, 20.0);
    EXPECT_EQ(quiet.BestContact(), 0) << "no contacts";
    Weapon& w = hearing(640);
    EXPECT_EQ(w.ContactSignal(*w.ecmList.Find(631)), 55);
    EXPECT_EQ(w.BestContact(), 631);
    w.RunSeeker();
    // A jammer heard is not taken on the spot: it is noted as the candidate and a SetTarget event
    // is queued, which makes the switch when handled. Running the seeker again before that must
    // not queue a second one.
    ASSERT_EQ(Queued(EventType::SetTarget), 1u);
    EXPECT_EQ(w.candidateTargetId.Get(), 631);
    w.RunSeeker();
    EXPECT_EQ(Queued(EventType::SetTarget), 1u) << "one queued is enough";
    EXPECT_EQ(HandleQueued(EventType::SetTarget), 1);
    EXPECT_EQ(w.targetId.Get(), 631);
    EXPECT_EQ(w.acquired.Get(), 1);

    // With a target set, only the target's own jamming counts, however loud the others.
    Weapon& aimed = hearing(641);
    // 630 is the weakest jammer heard, so choosing it shows that an assigned target goes before
    // signal strength.
    aimed.targetId = 630;
    EXPECT_EQ(aimed.BestContact(), 630);
    aimed.RunSeeker();
    EXPECT_EQ(HandleQueued(EventType::SetTarget), 1);
    EXPECT_EQ(aimed.targetId.Get(), 630);
    Weapon& unheard = hearing(642);
    // None of the jammers heard belongs to this target, so there is no best contact and no event,
    // although two of them are in the seeker's bands.
    unheard.targetId = 633;
    EXPECT_EQ(unheard.BestContact(), 0);
    unheard.RunSeeker();
    EXPECT_EQ(Queued(EventType::SetTarget), 0u);
}

// What contacts, their status sheet and the missions read of a unit are the unit's own: a weapon's
// type, launcher, time counter, contact category and symbol word; a ship's class name and size.
TEST_F(WeaponFlightTest, TheContactFactsOfAWeaponAndAShipAreTheirOwn)
{
    const LatLonPoint at(-30 * kMin, -30 * kMin);
    Ship& ship = AddTarget(650, Offset(at, 4 * 4096, 0.0));
    Weapon& w = AddWeapon(id::kSsm, 651, at, 20.0);
    w.shooterId = 650;
    w.timeToGo = 3725;
    w.SetDisplayFlags(0x4000, true);
    UnitContactFacts& facts = ContactFacts();
    EXPECT_EQ(facts.WeaponType(w), static_cast<std::uint32_t>(WeaponType::Missile));
    EXPECT_EQ(facts.LauncherId(w), 650);
    EXPECT_EQ(facts.WeaponRunTime(w), 3725u);
    EXPECT_EQ(facts.Category(w), 8u) << "an anti-ship missile is seen as a missile, not a torpedo";
    EXPECT_EQ(facts.SignatureWord(w), w.displayFlags.Get());
    EXPECT_EQ(facts.ClassName(w), "anti-ship missile");
    // A ship answers 0 for the facts that only weapons have, so a caller can tell the two apart by
    // the weapon type.
    EXPECT_EQ(facts.WeaponType(ship), 0u);
    EXPECT_EQ(facts.LauncherId(ship), 0);
    EXPECT_EQ(facts.ClassName(ship), FindAnnexShip(ship.databaseId.Get())->name);
    EXPECT_EQ(facts.SizeClass(ship), ship.GetSizeClass());
    EXPECT_EQ(facts.Category(ship), 1u);
    // A radar contact of the weapon carries them.
    Contact c(w, 1);
    EXPECT_EQ(c.category.Get(), 8u);
    // The contact keeps the unit's word without bit 0x100, which 0xFEFF masks out. The 0x4000 set
    // above passes the mask, so the comparison covers a bit that is really there.
    EXPECT_EQ(c.signatureFlags.Get(), w.displayFlags.Get() & 0xFEFF);
}

// One class name: the unit's is its class record's whole name (a plane's too), empty without one; a
// classified contact takes the first 32 characters of it, and keeps what it had for a plane or a class
// without a name.
TEST_F(WeaponFlightTest, AUnitsClassNameIsItsRecordsAndAContactTakesItCutToThirtyTwo)
{
    const std::string longName(40, 'k');
    // The records are edited through the const lookup before any unit is built: one name longer
    // than the 32 characters a contact holds, one empty. The units themselves are locals and never
    // enter the world.
    const_cast<AnnexShip*>(FindAnnexShip(id::kCarrier))->name = longName;
    const_cast<AnnexFacility*>(FindAnnexFacility(id::kBunker))->name.clear();
    Ship destroyer(700, id::kDestroyer), carrier(701, id::kCarrier), unlisted(702, id::kDestroyer);
    // With no record behind it the class name must come out empty. The unit's own name is set as
    // well, to show that it is not used as a substitute.
    unlisted.databaseId = 999;
    unlisted.name = "Unlisted";
    Sub boat(703, id::kDieselSub);
    Plane fighter(id::kFighter, 704, 0);
    Facility field(id::kAirfield), bunker(id::kBunker);
    bunker.name = "North Bunker";  // a unit's own name is never its class name
    Weapon missile(id::kSsm, 705);
    struct Case {
        Unit* unit;
        std::string className, contactName;
    };
    const std::string& fighterClass = FindAnnexPlane(id::kFighter)->name;
    // An empty name here would make the fighter look just like the cases without a class name, and
    // its row would prove nothing.
    ASSERT_FALSE(fighterClass.empty());
    const Case cases[] = {
        {&destroyer, FindAnnexShip(id::kDestroyer)->name, FindAnnexShip(id::kDestroyer)->name},
        {&carrier, longName, longName.substr(0, 32)},
        {&unlisted, "", "as it was"},
        {&boat, FindAnnexSub(id::kDieselSub)->name, FindAnnexSub(id::kDieselSub)->name},
        {&fighter, fighterClass, "as it was"},
        {&field, FindAnnexFacility(id::kAirfield)->name, FindAnnexFacility(id::kAirfield)->name},
        {&bunker, "", "as it was"},
        {&missile, "anti-ship missile", "anti-ship missile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.unit->TypeLetter()) + " class " + std::to_string(c.unit->databaseId.Get()));
        EXPECT_EQ(ContactFacts().ClassName(*c.unit), c.className);
        // The second argument stands for what the contact held before. It comes back for a plane,
        // for a unit without a record and for an empty class name; the 40-character name is cut to
        // its first 32.
        EXPECT_EQ(ClassNameOr(*c.unit, "as it was"), c.contactName);
    }
}

// The search skips a unit further north or south than the seeker's longest reach: looking at such a unit
// changes nothing (no draw, no record, no event), for ships, boats and aircraft on every bearing.
TEST_F(WeaponFlightTest, TheSeekersLatitudeCullSkipsOnlyUnitsItCouldNotSee)
{
    const LatLonPoint at(-90 * kMin, -90 * kMin);
    std::uint16_t next = 900;
    std::vector<Unit*> candidates;
    // Ranges from 1 to 88 miles in steps of 3 on nine bearings, 270 candidates in all. The cull
    // looks at latitude alone, so units due east or west stay uncut at any range while those to
    // the north and south drop out.
    for (int nm = 1; nm <= 90; nm += 3)
        for (double bearing : {0.0, 10.0, 45.0, 90.0, 135.0, 170.0, 180.0, 260.0, 350.0}) {
            const LatLonPoint p = Offset(at, nm * kMin, bearing);
            Unit* u = nullptr;
            if (nm % 3 == 1) {
                u = &AddTarget(next++, p);
            } else if (nm % 3 == 2) {
                auto plane = std::make_unique<Plane>(id::kFighter, next++, id::kAirToAir);
                plane->sideId = 2;
                plane->SetLocation(p);
                plane->SetAltitude(3000.0);
                u = World().Units().Insert(std::move(plane));
            } else {
                auto boat = std::make_unique<Sub>(next++, id::kDieselSub);
                boat->sideId = 2;
                boat->SetLocation(p);
                boat->SetAltitude(-20.0);
                u = World().Units().Insert(std::move(boat));
            }
            candidates.push_back(u);
        }
    int culled = 0, drew = 0;
    for (std::uint16_t record : {id::kSsm, id::kSam}) {
        Weapon& w = AddWeapon(record, next++, at, 20.0);
        ASSERT_NE(w.sensors.First(), nullptr);
        for (Unit* u : candidates) w.sensors.First()->capabilities |= sensing::TargetMask(*u);
        w.sensors.First()->activeRD = -2200;
        w.SwitchSeekerOn();
        // Worked out once for each weapon. It must be above 0 here, because 0 means that no unit
        // may be skipped.
        const std::int64_t cull = SeekerCullLatitude(w);
        ASSERT_GT(cull, 0);
        for (Unit* u : candidates) {
            // The full look is made even at units the cull would skip. Written state, random
            // generator and SetTarget queue are compared around it: if a skipped unit changed any
            // of them, skipping it would change the course of the game. The snapshot is taken
            // afresh each time, as earlier candidates may have changed the weapon.
            ByteWriter before;
            w.Write(before);
            const RandomGen::Block draws = World().Random().SaveBlock();
            const std::uint32_t events = Queued(EventType::SetTarget);
            w.EngageCandidate(*u);
            ByteWriter after;
            w.Write(after);
            const bool changed = !(World().Random().SaveBlock() == draws) || before.Data() != after.Data() ||
                                 Queued(EventType::SetTarget) != events;
            if (BeyondSeekerCull(w, *u, cull)) {
                ++culled;
                EXPECT_FALSE(changed) << "unit " << u->GetId() << " " << u->TypeLetter();
            } else {
                // Units inside the cull may change something or not, so they are only counted. At
                // least one has to, or the comparison itself would be blind and the check on the
                // skipped ones empty.
                drew += changed;
            }
        }
    }
    EXPECT_GT(culled, 50) << "the cull skips the far units";
    EXPECT_GE(drew, 1) << "a near unit the seeker detects shows as a change";

    // Seekers that act on units out of reach look at every unit.
    Weapon& straight = AddWeapon(id::kStraightTorpedo, next++, at, -20.0);
    EXPECT_EQ(SeekerCullLatitude(straight), 0) << "no seeker";
    Weapon& pattern = AddWeapon(id::kPatternTorpedo, next++, at, -20.0);
    EXPECT_GT(SeekerCullLatitude(pattern), 0);
    // Each flag is set alone and cleared again, so each is shown to switch the cull off by itself.
    // Adding behaviour that acts on units out of reach means the cull has to return 0 for it too.
    for (std::uint32_t flag : {0x20000u, 0x40000u, 0x80000u}) {
        pattern.weaponFlags = pattern.weaponFlags.Get() | flag;
        EXPECT_EQ(SeekerCullLatitude(pattern), 0) << std::hex << flag;
        pattern.weaponFlags = pattern.weaponFlags.Get() & ~flag;
    }
}

TEST_F(WeaponFlightTest, ASearchingSeekerNeverTakesTheUnitThatFiredIt)
{
    // A missile without a network just off its launcher, searching: the launcher is a ship it could take.
    const LatLonPoint at(-30 * kMin, -30 * kMin);
    Ship& launcher = AddTarget(700, Offset(at, 4096 / 2, 0.0));
    launcher.sideId = 1;
    Weapon& w = AddWeapon(id::kSsm, 701, at, 20.0);
    w.shooterId = launcher.GetId();
    w.course = 0;
    SeekerSees(w, launcher);
    w.SwitchSeekerOn();
    // Makes sure the launcher is a target this missile could attack; otherwise the refusals below
    // would say nothing about the shooter's id.
    ASSERT_TRUE(w.CanEngage(launcher, true));
    w.RunSeeker();
    EXPECT_EQ(w.candidateTargetId.Get(), 0);
    EXPECT_EQ(w.acquired.Get(), 0);
    EXPECT_EQ(Queued(EventType::SetTarget), 0u);
    // Nor when the world's pairwise pass offers it the launcher.
    static_cast<Unit&>(w).Engage(launcher);
    EXPECT_EQ(w.candidateTargetId.Get(), 0);
    EXPECT_EQ(w.acquired.Get(), 0);
    EXPECT_EQ(Queued(EventType::SetTarget), 0u);
    // Another ship of its own side in the same place is still a candidate.
    w.shooterId = 0;
    w.RunSeeker();
    EXPECT_EQ(w.acquired.Get(), 1);
    EXPECT_EQ(w.targetId.Get(), launcher.GetId());
}

// The world's pairwise pass offers a searching seeker every detectable unit, not only the kinds its
// own search picks: an area SAM whose seeker sees ships still never takes one.
TEST_F(WeaponFlightTest, ASamsSeekerOfferedAShipByTheWorldsPassLeavesItAndTakesAnAircraft)
{
    const LatLonPoint at(-30 * kMin, -30 * kMin);
    Ship& ship = AddTarget(720, Offset(at, 4096 / 2, 0.0));
    ship.SetFlags(Unit::kFlagDetectable);
    ship.networkId = 5;  // the pass pairs units of different networks only
    Weapon& sam = AddWeapon(id::kSam, 721, at, 3000.0);
    sam.course = 0;
    SeekerSees(sam, ship);
    sam.SwitchSeekerOn();
    // The seeker sees the ship but the weapon may not attack it. This sets the scene: detection
    // must not be enough when the world offers the unit.
    ASSERT_FALSE(sam.CanEngage(ship, false));
    ASSERT_NE(World().Step(), 0);
    World().RunPairwisePass();
    EXPECT_EQ(sam.candidateTargetId.Get(), 0);
    EXPECT_EQ(sam.acquired.Get(), 0);
    EXPECT_EQ(sam.targetId.Get(), 0);
    EXPECT_EQ(Queued(EventType::SetTarget), 0u);
    // The same offer made directly, without the pass and its rules on networks and flags in
    // between, must be turned down as well.
    EXPECT_FALSE(sam.EngageCandidate(ship));
    EXPECT_EQ(sam.candidateTargetId.Get(), 0);

    // An aircraft in the same place is the SAM's.
    auto& plane = *static_cast<Plane*>(World().Units().Insert(std::make_unique<Plane>(id::kFighter, 723, id::kAirToAir)));
    plane.sideId = 2;
    plane.SetLocation(Offset(at, 4096 / 2, 90.0));
    plane.SetAltitude(3000.0);
    plane.SensorsChanged();  // its horizon at that height
    plane.SetFlags(Unit::kFlagDetectable);
    plane.networkId = 6;
    // The seeker now sees both kinds, and the ship is still half a mile away when the pass runs
    // again, so taking the aircraft is a real choice between the two.
    sam.sensors.First()->capabilities |= sensing::TargetMask(plane);
    World().RunPairwisePass();
    EXPECT_EQ(sam.acquired.Get(), 1);
    EXPECT_EQ(sam.targetId.Get(), plane.GetId());

    // The same seeker on an anti-ship missile takes the ship: the seeker does see it.
    Weapon& ssm = AddWeapon(id::kSsm, 722, at, 20.0);
    ssm.course = 0;
    SeekerSees(ssm, ship);
    ssm.SwitchSeekerOn();
    EXPECT_TRUE(ssm.EngageCandidate(ship));
    EXPECT_EQ(ssm.targetId.Get(), ship.GetId());
}

TEST_F(WeaponFlightTest, ADirectedWeaponNeedsItsShooterAndADirector)
{
    // Kept alive for the whole test, since the messages compared below are made from these texts.
    const programdata::CompiledResources texts;
    ASSERT_TRUE(texts.Usable());
    std::string told;
    SetGameMessageListener([&told](const std::string& t) { told += t; });
    FindSide(1)->playerFlag = 1;  // the player's weapons hear of a lost directing unit
    const LatLonPoint at(-30 * kMin, -30 * kMin);
    struct Case { const char* name; bool shooter, director; std::uint8_t fate; const char* text; };
    std::uint16_t unit = 700;
    for (const Case c : {Case{"no shooter", false, false, weapon::fate::kNoDirectingUnit,
                              "anti-ship missile has lost its directing unit and self destructed.\n"},
                         Case{"no director", true, false, weapon::fate::kNoDirector,
                              "A weapon has lost its fire control and self destructed.\n"}}) {
        SCOPED_TRACE(c.name);
        told.clear();
        Ship& target = AddTarget(unit++, Offset(at, 10 * 4096, 0.0));
        Ship* shooter = nullptr;
        if (c.shooter) {
            shooter = &AddTarget(unit++, at);
            shooter->sideId = 1;
            // A shooter that exists but has no sensors cannot direct anything, which separates the
            // no-director fate from the missing shooter of the first case.
            shooter->sensors.RemoveAll();
        }
        Weapon& w = AddWeapon(id::kSsm, unit++, Offset(at, 4096, 0.0), 20.0);
        // This assignment replaces all the weapon's flags, so nothing else from the record can
        // influence the result.
        w.weaponFlags = 0x2001;
        w.shooterId = shooter ? shooter->GetId() : 999;
        w.targetId = target.GetId();
        w.UpdateMovement(1);
        EXPECT_TRUE(w.IsRemoved());
        EXPECT_EQ(Tally(id::kSsm, c.fate), 1u);
        EXPECT_EQ(told, c.text);
    }
    // A weapon of a computer side that loses its directing unit is not the player's news.
    FindSide(1)->playerFlag = 0;
    told.clear();
    Ship& target = AddTarget(unit++, Offset(at, 10 * 4096, 0.0));
    Weapon& w = AddWeapon(id::kSsm, unit++, Offset(at, 4096, 0.0), 20.0);
    w.weaponFlags = 0x2001;
    w.shooterId = 999;
    w.targetId = target.GetId();
    w.UpdateMovement(1);
    EXPECT_TRUE(w.IsRemoved());
    EXPECT_EQ(told, "");
    SetGameMessageListener(nullptr);
}

TEST_F(WeaponFlightTest, ADirectedWeaponWhoseSeekerLosesTheIlluminatedTargetEnds)
{
    const programdata::CompiledResources texts;
    ASSERT_TRUE(texts.Usable());
    std::string told;
    SetGameMessageListener([&told](const std::string& t) { told += t; });
    World().SetCurrentNetworkId(3);
    const LatLonPoint at(-30 * kMin, -30 * kMin);
    struct Case { const char* name; std::uint32_t flags; std::uint16_t link; bool ends; };
    // The fixture's seeker detects nothing: the target within its reach goes unseen.
    std::uint16_t unit = 960;
    // The three cases differ in one thing each: dropping 0x2000 from the flags lets the missile
    // home on its own, and a link unit keeps it guided. Only the directed weapon without a link
    // ends when its seeker fails to see the target.
    for (const Case c : {Case{"directed", 0x2001, 0, true}, Case{"guided over a link", 0x2001, 1, false},
                         Case{"homing on its own", 0x1, 0, false}}) {
        SCOPED_TRACE(c.name);
        told.clear();
        Ship& target = AddTarget(unit++, Offset(at, 2 * 4096, 0.0));
        Weapon& w = AddWeapon(id::kSsm, unit++, at, 20.0);
        w.weaponFlags = c.flags;
        w.networkId = 3;
        w.networkLinkUnitId = c.link;
        w.targetId = target.GetId();
        w.SetFlags(Unit::kFlagSenses);
        // The tally grows only in the first case, so each case compares with its own starting
        // count.
        const std::uint32_t before = Tally(id::kSsm, weapon::fate::kFailedIllumination);
        w.EngageCandidate(target);
        EXPECT_EQ(w.acquired.Get(), 0);
        EXPECT_EQ(Tally(id::kSsm, weapon::fate::kFailedIllumination) - before, c.ends ? 1u : 0u);
        EXPECT_EQ(w.targetId.Get(), c.ends ? 0 : target.GetId());
        EXPECT_EQ(told, c.ends ? "anti-ship missile has lost the illuminated target and self destructed.\n" : "");
        // The weapon goes through a queued DeleteUnit event and is not marked here, so the queue
        // is searched for its id.
        bool deleting = false;
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::DeleteUnit)); e; e = FindNextEvent(e, Code(EventType::DeleteUnit)))
            deleting |= e->GetUnitId() == w.GetId();
        EXPECT_EQ(deleting, c.ends);
        target.MarkRemoved();
        w.MarkRemoved();
    }
    SetGameMessageListener(nullptr);
}

TEST_F(WeaponFlightTest, AMissileFlyingIntoTheGroundCrashesAndThePlayersNetworkHearsOfIt)
{
    const programdata::CompiledResources texts;
    ASSERT_TRUE(texts.Usable());
    std::string told;
    SetGameMessageListener([&told](const std::string& t) { told += t; });
    World().SetCurrentNetworkId(3);
    // Over the coast's 50 m of land at 20 m, climbing a metre a second: below the ground after the step.
    for (std::uint16_t net : {3, 4}) {
        told.clear();
        Weapon& w = AddWeapon(id::kSsm, static_cast<std::uint16_t>(900 + net), LatLonPoint(0, kMin), 20.0);
        w.climbRate = 1;
        w.networkId = net;
        w.UpdateMovement(1);
        EXPECT_TRUE(w.IsRemoved());
        EXPECT_EQ(told, net == 3 ? "anti-ship missile has crashed.\n" : "") << net;
    }
    EXPECT_EQ(Tally(id::kSsm, weapon::fate::kCrashed), 2u);
    SetGameMessageListener(nullptr);
}

TEST_F(WeaponFlightTest, AreaRadiiByWarheadType)
{
    struct Case {
        std::uint32_t kind;
        std::uint16_t amount;
        std::int64_t airKill, shipKill, subKill, airDamage, shipDamage, subDamage, maximum, damage;
        bool scaled;
    };
    // A megaton-style flag in the amount changes its scale: 0x8000 + 500 is read as 0.5 kt, and
    // 1300 times the cube root of 0.5 gives 1031. In the airburst rows the ship kill ring is 0.44
    // of the radius: 572 of 1300, 453 of 1031. Conventional area warheads have no kill ring but
    // carry a fixed damage.
    const Case cases[] = {
        {kDamageNuclearAir, 1, 1300, 572, 0, 1300, 1300, 0, 1300, 0, true},               // 1 kt: R = 1300
        {kDamageNuclearAir, 0x8000 + 500, 1031, 453, 0, 1031, 1031, 0, 1031, 0, true},    // 0.5 kt
        {kDamageNuclearSurface, 1, 1300, 572, 114, 1300, 1300, 572, 1300, 0, true},
        {kDamageNuclearSub, 1, 660, 1452, 1452, 660, 3302, 3302, 3302, 0, true},          // C = 2.54 R
        {0x400, 1, 130, 13, 1, 1300, 1300, 130, 1300, 1, true},
        {kDamageDepthCharge, 200, 0, 0, 0, 0, 0, 4096, 4096, 200, false},
        {kDamageEnhancedConventional, 400, 0, 0, 0, 409, 409, 409, 409, 400, false},
        {kDamageCluster | kDamageFragmentation, 50, 0, 0, 0, 0, 409, 0, 409, 50, false},
        {kDamageHighExplosive, 300, 0, 0, 0, 0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Warhead w;  // no record: the radii come from the amount
        w.kind = c.kind;
        w.capacity = c.amount;
        const AreaRadii r = AreaRadiiOf(w);
        EXPECT_EQ(r.scaled, c.scaled);
        EXPECT_EQ(r.airKill, c.airKill);
        EXPECT_EQ(r.shipKill, c.shipKill);
        EXPECT_EQ(r.subKill, c.subKill);
        EXPECT_EQ(r.airDamage, c.airDamage);
        EXPECT_EQ(r.shipDamage, c.shipDamage);
        EXPECT_EQ(r.subDamage, c.subDamage);
        EXPECT_EQ(r.maximum, c.maximum);
        EXPECT_EQ(r.damage, c.damage);
        // A warhead counts as an area weapon exactly when its largest radius is not 0; plain high
        // explosive has none.
        EXPECT_EQ(IsAreaWarhead(c.kind), c.maximum != 0);
    }
    // A record's effect radius replaces the cube-root rule; E is at least 409.
    Warhead nuke(id::kNuclearWarhead);
    EXPECT_EQ(AreaRadiiOf(nuke).base, 8192);
    Warhead fae(id::kEnhancedWarhead);
    EXPECT_EQ(AreaRadiiOf(fae).maximum, 4096);
}

TEST_F(WeaponFlightTest, AreaBurstsDamageByRingAndUnitKind)
{
    const LatLonPoint at(-30 * kMin, -30 * kMin);
    std::uint16_t unit = 800;
    // Owns the model while the unit holds a bare pointer to it. Growing the vector moves the
    // owning pointers but not the models, so references handed out by watch stay valid until
    // probes is cleared.
    struct Probe { Unit* unit; std::unique_ptr<ProbeDamageModel> model; };
    std::vector<Probe> probes;
    auto watch = [&probes](Unit& u, std::uint32_t capacity) -> ProbeDamageModel& {
        auto m = std::make_unique<ProbeDamageModel>();
        m->capacity = capacity;
        u.SetDamageModel(m.get());
        probes.push_back({&u, std::move(m)});
        return *probes.back().model;
    };
    auto addSub = [&](std::uint16_t idNo, LatLonPoint p, double depth) -> Sub& {
        auto s = std::make_unique<Sub>(idNo, id::kDieselSub);
        s->sideId = 2;
        s->SetLocation(p);
        s->SetAltitude(depth);
        return *static_cast<Sub*>(World().Units().Insert(std::move(s)));
    };
    // Applies each warhead of a freshly made weapon straight at the burst point, with no
    // detonation event, so the hits are there when it returns.
    auto burst = [&](std::uint16_t weaponRecord, double altitude) {
        Weapon& w = AddWeapon(weaponRecord, unit++, at, altitude);
        for (Warhead* h = w.warheads.First(); h; h = h->Next()) ApplyAreaEffect(*h, w, at);
        w.MarkRemoved();
    };

    {
        SCOPED_TRACE("depth charge");
        // The charge reaches 4096 units below the surface and has no effect on ships: 2048 is
        // inside, 5000 outside, and the ship 100 units away is spared although it is nearer than
        // one of the boats hit.
        ProbeDamageModel& under = watch(addSub(unit++, at, -50.0), 100);
        ProbeDamageModel& near = watch(addSub(unit++, Offset(at, 2048, 90.0), -50.0), 100);
        ProbeDamageModel& far = watch(addSub(unit++, Offset(at, 5000, 90.0), -50.0), 100);
        ProbeDamageModel& ship = watch(AddTarget(unit++, Offset(at, 100, 0.0)), 100);
        burst(id::kDepthCharge, -40.0);
        // Kill radius 0: even the boat right under it takes the charge's amount, no more.
        EXPECT_EQ(under.hits, 1);
        EXPECT_EQ(under.lastAmount, 200u);
        EXPECT_EQ(near.lastAmount, 200u);
        EXPECT_EQ(far.hits, 0);
        EXPECT_EQ(ship.hits, 0);
    }
    // The units are taken out of play so the next burst does not find them, and they let go of
    // their models before clear destroys those.
    for (Probe& p : probes) p.unit->MarkRemoved(), p.unit->SetDamageModel(nullptr);
    probes.clear();

    {
        SCOPED_TRACE("cluster at the burst point");
        ProbeDamageModel& ship = watch(AddTarget(unit++, at), 100);
        burst(id::kClusterBomb, 0.0);
        EXPECT_EQ(ship.hits, 1);
        EXPECT_EQ(ship.lastAmount, 50u) << "a ring of radius 0 kills nothing";
    }
    for (Probe& p : probes) p.unit->MarkRemoved(), p.unit->SetDamageModel(nullptr);
    probes.clear();

    {
        SCOPED_TRACE("1 kt airburst without a record radius");
        const std::size_t ringsBefore = GetNukeDisplayManager()->Count();
        // With the record's radius at 0 the cube-root rule applies and 1 kt gives 1300 units, the
        // figure the distances below are built on.
        FindAnnexWarhead(id::kNuclearWarhead)->damageRadius_nm = 0;
        ProbeDamageModel& close = watch(AddTarget(unit++, Offset(at, 500, 0.0)), 100);
        ProbeDamageModel& damaged = watch(AddTarget(unit++, Offset(at, 900, 180.0)), 100);
        ProbeDamageModel& sub = watch(addSub(unit++, Offset(at, 300, 270.0), -100.0), 100);
        auto& plane = *static_cast<Plane*>(World().Units().Insert(std::make_unique<Plane>(id::kFighter, unit++, id::kAirToAir)));
        plane.SetLocation(Offset(at, 1000, 45.0));
        ProbeDamageModel& aircraft = watch(plane, 1);
        burst(id::kNuclearDepthBomb, 0.0);
        EXPECT_EQ(close.lastAmount, 0xEFFFu);
        // Between the kill ring at 572 and the damage ring at 1300 the share falls off with the
        // cube: (1300 - 900) / 728 is 0.549, cubed 0.166, so 16 of 100 points. The ship at 500 is
        // inside the kill ring and gets the fixed 0xEFFF instead.
        EXPECT_EQ(damaged.lastAmount, static_cast<std::uint32_t>(std::pow((1300.0 - 900) / (1300 - 572), 3) * 100));
        EXPECT_EQ(sub.hits, 0);
        EXPECT_EQ(aircraft.lastAmount, 0xEFFFu) << "within the air kill ring";
        EXPECT_EQ(GetNukeDisplayManager()->Count() - ringsBefore, 5u) << "air and ship kill and damage rings and the maximum on the map";
        for (Probe& p : probes) p.unit->MarkRemoved(), p.unit->SetDamageModel(nullptr);
        probes.clear();

        // A shock-resistant class stretches the range: 500 units read as 666.
        ProbeDamageModel& shock = watch(AddTarget(unit++, Offset(at, 500, 90.0), id::kShockFrigate), 100);
        burst(id::kNuclearDepthBomb, 0.0);
        EXPECT_EQ(shock.lastAmount, static_cast<std::uint32_t>(std::pow((1300.0 - 666) / (1300 - 572), 3) * 100));
    }
    for (Probe& p : probes) p.unit->MarkRemoved(), p.unit->SetDamageModel(nullptr);
    probes.clear();

    {
        SCOPED_TRACE("blast: an aircraft between its rings takes under a point");
        auto& plane = *static_cast<Plane*>(World().Units().Insert(std::make_unique<Plane>(id::kFighter, unit++, id::kAirToAir)));
        plane.SetLocation(Offset(at, 650, 45.0));
        // A capacity of 1 makes the share round to nothing: for an aircraft the rings are 130 and
        // 1300, so (650 / 1170) cubed is 0.17 of a point, and the model must not be called at all.
        // The ship at the same distance has 100 points and takes 12.
        ProbeDamageModel& aircraft = watch(plane, 1);
        ProbeDamageModel& ship = watch(AddTarget(unit++, Offset(at, 650, 0.0)), 100);
        Weapon& w = AddWeapon(id::kNuclearDepthBomb, unit++, at, 0.0);
        Warhead h;
        h.kind = 0x400;
        h.capacity = 1;
        ApplyAreaEffect(h, w, at);
        EXPECT_EQ(aircraft.hits, 0);
        EXPECT_EQ(ship.hits, 1);
        EXPECT_EQ(ship.lastAmount, static_cast<std::uint32_t>(std::pow((1300.0 - 650) / (1300 - 13), 3) * 100));
        w.MarkRemoved();
    }
    for (Probe& p : probes) p.unit->MarkRemoved(), p.unit->SetDamageModel(nullptr);
}

}  // namespace

namespace {

TEST_F(WeaponFlightTest, EvasionStartsFromAPlanesRatingUnlessSurprisedAndFromAMissilesOwnFive)
{
    auto& plane = *static_cast<Plane*>(World().Units().Insert(std::make_unique<Plane>(id::kFighter, 700, id::kAirToAir)));
    plane.SetAltitude(3000.0);
    std::uint32_t aware = 0, surprised = 0, bare = 0;
    const std::int32_t seen = plane.GetEvasion(0, false, aware);
    const std::int32_t unseen = plane.GetEvasion(0, true, surprised);
    // The two calls differ only in the surprise argument, so the difference is exactly the rating
    // that a surprised aircraft loses. The modifier bits are the same in both, since surprise is
    // not one of them.
    EXPECT_EQ(seen - unseen, plane.GetSpecialCategory()) << "the air-to-air rating, lost to a surprise";
    EXPECT_GT(plane.GetSpecialCategory(), 0);
    EXPECT_EQ(aware, surprised);
    EXPECT_EQ(plane.AddEvasionModifiers(0, 0, bare), unseen);
    // Sea-skimming counts by the height of its position, not by its engine's band: only the low pass.
    EXPECT_EQ(aware & 6u, 0u) << "at 3,000 m";
    plane.SetAltitude(20.0);
    std::uint32_t low = 0;
    // Going down to 20 m adds 40 to what the same plane had at 3,000 m, and the bit 4 in the
    // low-flying pair reports why.
    EXPECT_EQ(plane.GetEvasion(0, false, low), seen + 40);
    EXPECT_EQ(low & 6u, 4u) << "at 20 m over the sea";

    // A sea-skimming missile: its own five tenths, and a weapon made for low targets is fooled less.
    Weapon& skimmer = AddWeapon(id::kSsm, 701, LatLonPoint(0, 0), 10.0);
    std::uint32_t capable = 0, other = 0;
    const std::int32_t vsCapable = skimmer.GetEvasion(0x4000, true, capable);
    const std::int32_t vsOther = skimmer.GetEvasion(0, false, other);
    // Against a weapon flagged 0x4000 the low-flying modifier is reduced, not removed: bit 2 is
    // reported in place of bit 4, and the missile's evasion is 30 lower.
    EXPECT_EQ(vsOther - vsCapable, 30);
    EXPECT_EQ(capable & 6u, 2u);
    EXPECT_EQ(other & 6u, 4u);
    EXPECT_EQ(vsOther - skimmer.AddEvasionModifiers(0, 0, other), 5);
    // A ship has no evasion of its own.
    std::uint32_t none = 1;
    EXPECT_EQ(static_cast<Unit&>(*World().Units().Insert(std::make_unique<Ship>(702, id::kDestroyer))).GetEvasion(0, false, none), 0);
    EXPECT_EQ(none, 0u);
}

}  // namespace

namespace {

/// The pK the resolution log shows, or -1.
int LoggedPk(const std::string& text)
{
    // Reads the number after the first match only, so it expects a log holding a single
    // resolution. Text that is not a number reads as 0, and callers ask for more than 5, which
    // rejects that and the -1.
    const std::size_t at = text.find("pK ");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 3);
}

TEST_F(WeaponFlightTest, AnAircraftWhoseNetworkMissedTheMissileIsSurprisedOneWithoutANetworkIsNot)
{
    // A jammer-carrying fighter; a SAM homing on radar.
    auto& plane = *static_cast<Plane*>(World().Units().Insert(std::make_unique<Plane>(id::kFighter, 900, id::kAirToAir)));
    plane.sideId = 2;
    plane.SetLocation(LatLonPoint(-30 * kMin, -30 * kMin));
    plane.SetAltitude(3000.0);
    plane.mounts.RemoveAll();  // nothing of its own shoots the missile down
    // The plane gets an active jammer of strength 40, because one effect of surprise is to halve
    // the countermeasures; without one there would be no second term to measure.
    auto jammer = std::make_unique<ECMSensor>();
    jammer->SetId(40);
    jammer->typeCode = 7;
    jammer->illuminateSignal = 40;
    jammer->illuminateFrequency = 0x800;
    jammer->state = sensor::kActive;
    plane.sensors.Insert(std::move(jammer));
    ASSERT_GT(plane.GetSpecialCategory(), 0);
    Network& net = *World().Networks().Insert(std::make_unique<Network>(5));

    struct Case {
        const char* name;
        bool inNetwork, seen;  ///< the plane on network 5; the missile a contact there
        bool surprised;
    };
    // The order matters: the cases without surprise come first and set the reference pK that the
    // surprised one is compared with. A plane without a network has nobody who could have missed
    // the missile, so it counts as aware.
    const Case cases[] = {{"no network", false, false, false},
                          {"its network tracks the missile", true, true, false},
                          {"its network missed the missile", true, false, true}};
    int awarePk = -1;
    std::uint16_t unitId = 910;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resolutions leave their detonations in the queue, and the search below takes the first
        // one it finds, so the earlier case's event has to go.
        World().Events().Clear();
        plane.networkId = c.inNetwork ? net.GetId() : 0;
        Weapon& sam = AddWeapon(id::kSam, unitId++, Offset(plane.location, 200, 0.0), 3000.0);
        sam.targetId = plane.GetId();
        sam.acquired = 1;
        sam.airToAirNear = 120;  // well above the 5 % floor either way
        net.Contacts().RemoveAll();
        if (c.seen) net.AddContact(std::make_unique<Contact>(sam, 1));
        LogCapture log;
        ResolveAttack(&plane, sam);
        auto* d = static_cast<WeaponDetonationEvent*>(FindNextEvent(nullptr, Code(EventType::WeaponDetonation)));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ((d->flags & WeaponDetonationEvent::kFlagAware) != 0, !c.surprised) << "the target knows of the attack";
        EXPECT_EQ(log.Has("Incoming Missile wasn't detected"), c.surprised) << log.text;
        EXPECT_EQ(log.Has("Countermeasure effectiveness halved"), c.surprised) << log.text;
        const int pK = LoggedPk(log.text);
        ASSERT_GT(pK, 5) << log.text;
        if (!c.surprised) {
            if (awarePk >= 0) {
                EXPECT_EQ(pK, awarePk) << "a network that saw the missile changes nothing";
            }
            awarePk = pK;
        } else {
            // Surprise takes away the plane's whole air-to-air rating and half of the jammer's 40,
            // so the pK rises by the rating plus 20. The high starting value of 120 keeps the 5 %
            // floor from hiding part of that.
            EXPECT_EQ(pK - awarePk, plane.GetSpecialCategory() + 20) << "no air-to-air rating, half the jammer's 40";
        }
        sam.MarkRemoved();
    }
    net.Contacts().RemoveAll();
    plane.networkId = 0;
}

}  // namespace

namespace {

TEST_F(WeaponFlightTest, AHitShowsItsAnimationOrSoundAndAnAntiRadiationHitStrikesTheEmitter)
{
    std::vector<UICallRecord> calls;
    SetUICallListener([&calls](const UICallRecord& c) { calls.push_back(c); });
    struct Case { const char* name; bool radiation, animations; };
    std::uint16_t unit = 980;
    for (const Case c : {Case{"anti-radiation, animations on", true, true}, Case{"anti-ship, animations off", false, false}}) {
        SCOPED_TRACE(c.name);
        calls.clear();
        World().Events().Clear();
        Game().weaponHitAnimations = c.animations;
        Ship& ship = AddTarget(unit++, LatLonPoint(-30 * kMin, -30 * kMin));
        ASSERT_NE(ship.sensors.First(), nullptr);
        const std::uint16_t radar = ship.sensors.First()->GetId();
        Weapon& w = AddWeapon(id::kSsm, unit++, ship.location, 20.0);
        if (c.radiation) w.legalTargets = kTargetRadar;
        // Set in both cases, so the sensor id alone does not cause the critical hit: only the
        // missile limited to radar targets produces one, and it names this very sensor.
        w.directorSensorId = radar;
        w.targetId = ship.GetId();
        w.acquired = 1;
        w.surfaceHitNear = 100;
        ResolveAttack(&ship, w);
        auto* d = static_cast<WeaponDetonationEvent*>(FindNextEvent(nullptr, Code(EventType::WeaponDetonation)));
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->mode.Get(), WeaponDetonationEvent::kHit);
        bool animated = false, sounded = false;
        // Exactly one of the two effects is expected: the animation for this weapon class when
        // animations are on, the sound when they are off.
        for (const UICallRecord& r : calls) {
            animated |= r.call == UICall::WeaponAnimation && r.value == id::kSsm && r.text == "hit";
            sounded |= r.call == UICall::Sound && r.value == 0x7000Cu;
        }
        EXPECT_EQ(animated, c.animations);
        EXPECT_EQ(sounded, !c.animations);
        auto* strike = static_cast<CriticalEvent*>(FindNextEvent(nullptr, Code(EventType::Critical)));
        ASSERT_EQ(strike != nullptr, c.radiation);
        if (strike) {
            EXPECT_EQ(strike->kind, 5u) << "a sensor hit";
            EXPECT_EQ(strike->GetUnitId(), ship.GetId());
            EXPECT_EQ(strike->first.Get(), radar) << "the emitter it homed on";
        }
        ship.MarkRemoved();
    }
    Game().weaponHitAnimations = true;
    SetUICallListener(nullptr);

    // A client hands the detonation and the emitter's critical to the server instead of queueing them.
    World().Events().Clear();
    // This is the sensing build switch, separate from the missions one that the client order test
    // uses. It is put back right after the resolution, ahead of the checks.
    sensing::SetBuild(sensing::Build::Client);
    // Both stores are emptied first, so that what is read afterwards comes from this one attack.
    TakeSentGameEvents();
    TakeDroppedGameEventTypes();
    Ship& ship = AddTarget(unit++, LatLonPoint(-30 * kMin, -30 * kMin));
    Weapon& w = AddWeapon(id::kSsm, unit++, ship.location, 20.0);
    w.legalTargets = kTargetRadar;
    w.directorSensorId = ship.sensors.First()->GetId();
    w.targetId = ship.GetId();
    w.acquired = 1;
    w.surfaceHitNear = 100;
    ResolveAttack(&ship, w);
    sensing::SetBuild(sensing::Build::Game);
    // Handed to the sender, which drops them: the server's own flight makes them.
    EXPECT_TRUE(TakeSentGameEvents().empty());
    // The order is part of the check: the emitter's critical is handed over before the detonation.
    // The weapon is still removed locally, although nothing enters the client's own queue.
    EXPECT_EQ(TakeDroppedGameEventTypes(), (std::vector<std::uint8_t>{Code(EventType::Critical), Code(EventType::WeaponDetonation)}));
    EXPECT_EQ(World().Events().Count(), 0u);
    EXPECT_TRUE(w.IsRemoved());
}

}  // namespace

namespace {

/// A director that answers as told.
class FixedDirector final : public Sensor {
public:
    std::unique_ptr<Contact> AttemptDetection(DetectionAttempt&) override { return nullptr; }
    std::uint16_t GetSensorType() const override { return 1; }
    // Keeps the target and start time from the allocation request and the number of weapons asked
    // for, then gives the preset answer, so a test can check the request as well as the reaction
    // to it.
    bool AllocateDirector(DetectionAttempt&, bool, const DirectorAllocationTimer& w, std::uint16_t weapons) override
    {
        ++calls;
        windowTarget = w.GetId();
        windowStart = w.start.Get();
        count = weapons;
        return answer;
    }
    bool answer = true;
    int calls = 0;
    std::uint16_t windowTarget = 0, count = 0;
    std::uint32_t windowStart = 0;
};

TEST_F(WeaponFlightTest, AGuidedWeaponIsResolvedOnlyWhileItsShooterDirectsItOntoTheTarget)
{
    const LatLonPoint at(-30 * kMin, -30 * kMin);
    struct Case {
        const char* name;
        bool shooter;
        bool director;  ///< the weapon names the shooter's director
        bool directs;   ///< the director takes the weapon
        std::uint8_t fate;
    };
    std::uint16_t unit = 1000;
    for (const Case c : {Case{"no shooter", false, false, false, weapon::fate::kNoDirectingUnit},
                         Case{"no director named", true, false, false, weapon::fate::kNoDirector},
                         Case{"the director refuses", true, true, false, weapon::fate::kFailedIllumination},
                         Case{"directed", true, true, true, weapon::fate::kHit}}) {
        SCOPED_TRACE(c.name);
        World().Events().Clear();
        // Moving the clock between cases gives each a time of its own, so the start time the
        // director received can only match if it was taken at this resolution.
        World().SetGameTime(World().GameTime() + 100);
        Ship& target = AddTarget(unit++, at);
        Ship* shooter = nullptr;
        FixedDirector* director = nullptr;
        if (c.shooter) {
            auto s = std::make_unique<Ship>(unit++, id::kDestroyer);
            s->sideId = 1;
            s->SetLocation(Offset(at, 5 * 4096, 180.0));
            shooter = static_cast<Ship*>(World().Units().Insert(std::move(s)));
            auto d = std::make_unique<FixedDirector>();
            d->SetId(50);
            d->typeCode = 1;
            d->answer = c.directs;
            director = static_cast<FixedDirector*>(shooter->sensors.Insert(std::move(d)));
        }
        Weapon& w = AddWeapon(id::kSsm, unit++, at, 20.0);
        w.weaponFlags = w.weaponFlags.Get() | 0x1;
        w.shooterId = shooter ? shooter->GetId() : 999;
        // The weapon finds its director by this id on the shooter. In the second case the shooter
        // carries the same director, but the weapon does not name it, and the attack fails without
        // the director being asked.
        if (c.director) w.directorSensorId = 50;
        w.targetId = target.GetId();
        w.acquired = 1;
        w.surfaceHitNear = 100;
        // The cases expect different fates, but each is still measured as growth by one, which
        // keeps the check independent of what ran before.
        const std::uint32_t before = Tally(id::kSsm, c.fate);
        ResolveAttack(&target, w);
        EXPECT_EQ(Tally(id::kSsm, c.fate) - before, 1u);
        EXPECT_TRUE(w.IsRemoved());
        auto* d = static_cast<WeaponDetonationEvent*>(FindNextEvent(nullptr, Code(EventType::WeaponDetonation)));
        ASSERT_NE(d, nullptr);
        // All four cases queue a detonation and remove the weapon; only the directed one is a hit.
        // The hit rating of 100 is the same throughout, so the guidance decides.
        EXPECT_EQ(d->mode.Get(), c.fate == weapon::fate::kHit ? WeaponDetonationEvent::kHit : WeaponDetonationEvent::kNoEffect);
        if (director) {
            EXPECT_EQ(director->calls, c.director ? 1 : 0);
            if (c.director) {
                EXPECT_EQ(director->windowTarget, target.GetId());
                EXPECT_EQ(director->windowStart, World().GameTime()) << "for the moment of the hit";
                EXPECT_EQ(director->count, 1);
            }
        }
        target.MarkRemoved();
        if (shooter) shooter->MarkRemoved();
    }
}

}  // namespace

namespace {

/// A group that takes hits as its own and says when one destroyed it.
class HitGroup final : public testunit::TestUnit {
public:
    using TestUnit::TestUnit;
    // The answer tells the caller whether the hit destroyed the group, and the group itself is
    // never removed, so the test can set destruction freely and still inspect the unit.
    bool TakeGroupDamage(std::uint32_t amount, std::uint32_t type, std::uint32_t classBits) override
    {
        hits.push_back({amount, type, classBits});
        return destroys;
    }
    struct Hit { std::uint32_t amount, type, classBits; };
    std::vector<Hit> hits;
    bool destroys = false;
};

TEST_F(WeaponFlightTest, AGroupTakesAHitAsAGroupAndItsDestructionShowsOnTheShootersFreshTrack)
{
    const LatLonPoint at(-30 * kMin, -30 * kMin);
    Ship& shooter = AddTarget(1100, Offset(at, 20 * 4096, 180.0));
    shooter.sideId = 1;
    Network& net = *World().Networks().Insert(std::make_unique<Network>(6));
    shooter.networkId = net.GetId();
    struct Case { const char* name; bool destroys; std::uint32_t seenAgo; std::uint32_t category; bool assessed; };
    std::uint16_t unit = 1110;
    // Three things must hold for the mark: the group was destroyed, the shooter's network saw it
    // recently, and the track is of a fitting category. Each of the other cases breaks one. Ten
    // seconds is fresh and 31 is stale, so the limit lies between them.
    for (const Case c : {Case{"destroyed, fresh track", true, 10, 0x4, true}, Case{"destroyed, stale track", true, 31, 0x4, false},
                         Case{"destroyed, untracked kind", true, 10, 0x1, false}, Case{"not destroyed", false, 10, 0x4, false}}) {
        SCOPED_TRACE(c.name);
        auto g = std::make_unique<HitGroup>('A', unit++);
        g->SetGroupType('A');
        g->sideId = 2;
        g->SetLocation(at);
        g->destroys = c.destroys;
        auto& group = static_cast<HitGroup&>(*World().Units().Insert(std::move(g)));
        net.Contacts().RemoveAll();
        net.AddContact(std::make_unique<Contact>(group, 1));
        ASSERT_NE(net.FindContact(group.GetId()), nullptr);
        Contact& track = *net.FindContact(group.GetId());
        // The fresh contact's own values are overwritten so that only the case decides, and the
        // damage flags start at 0 so that a set bit must come from this hit.
        track.category = c.category;
        track.detectionFlags = 0;
        track.damageFlags = 0;
        track.lastDetectionTime = World().GameTime() - c.seenAgo;
        Weapon& w = AddWeapon(id::kSsm, unit++, at, 20.0);
        w.shooterId = shooter.GetId();
        ApplyWarheads(w, &group, 100);
        ASSERT_EQ(group.hits.size(), 1u) << "the missile's one warhead";
        // The group receives the weapon's legal target bits with the damage, which tells it what
        // kind of weapon struck. One warhead means one call, with no separate hits on members.
        EXPECT_EQ(group.hits[0].classBits, w.legalTargets);
        EXPECT_EQ((track.damageFlags.Get() & 0x08u) != 0, c.assessed) << "assessed destroyed";
        group.MarkRemoved();
        w.MarkRemoved();
    }
    net.Contacts().RemoveAll();
}

}  // namespace
