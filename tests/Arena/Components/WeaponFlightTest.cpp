// Weapons in flight: the flight step's fates, the attack's resolution, the detonation and the damage
// it does, and a launched missile flying to its target and hitting it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Arena/Components/Weapon.h"
#include "Arena/Components/WeaponAttack.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/MessageEvents.h"
#include "Event/NewUnitEvent.h"
#include "Event/SetTargetEvent.h"
#include "Event/WeaponAttackEvent.h"
#include "Event/WeaponFireEvents.h"
#include "Map/Map.h"
#include "Map/MapTerrain.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;
constexpr std::int32_t kMin = 4096;  // one arc-minute
constexpr std::int32_t kDegree = 245760;

/// Land east of longitude 0, sea floor 250 m down elsewhere.
class Coast : public MapTerrainSource {
public:
    bool IsLand(const LatLonPoint& p) const override { return p.longitude >= 0; }
    std::int16_t GetElevation(const LatLonPoint& p) const override { return IsLand(p) ? 5 : -25; }
    bool FindCrossing(const LatLonPoint& a, const LatLonPoint& b, int kind) const override
    {
        return kind == 5 && (a.longitude < 0) != (b.longitude < 0);
    }
};

/// Remembers what the unit hands its damage model.
class ProbeDamageModel final : public IDamageModel {
public:
    plat::HRESULT QueryInterface(const plat::IID&, void**) override { return plat::E_NOINTERFACE; }
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    bool Init(IUnitInfo*, IRandomNumber*) override { return true; }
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
    std::uint32_t GetCapacity() override { return 100; }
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
    std::uint32_t messageCode = 99;
    std::string message;
    std::uint32_t lastAmount = 0, lastType = 0;
    float bearing = -1, real = -1;
};

class WeaponFlightTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        WeaponAnnex->ForEach([](AnnexWeapon& w) { w.ClassifyWarheads(); });  // direct and area attack bits
        InstallAircraftAndWeaponModels();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        session->map = std::make_unique<Map>();
        SetMapTerrainSource(&coast);
        World().Sides().AddSide(1);
        World().Sides().AddSide(2);
        World().Sides().SetCurrentSide(1);
        World().SetGameTime(1000);
    }
    void TearDown() override
    {
        SetMapTerrainSource(nullptr);
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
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
    Ship& AddTarget(std::uint16_t unitId, LatLonPoint at)
    {
        auto s = std::make_unique<Ship>(unitId, id::kDestroyer);
        s->sideId = 2;
        s->SetLocation(at);
        auto* p = static_cast<Ship*>(World().Units().Insert(std::move(s)));
        p->mounts.RemoveAll();  // no point defence: the roll alone decides
        p->magazines.RemoveAll();
        return *p;
    }
    static void PathTo(Unit& u, LatLonPoint p, GameEvent* carried = nullptr)
    {
        auto* point = new PathPoint();
        point->SetLocation(p);
        point->altitude = u.altitude.Get();
        if (carried) point->AddEvent(carried);
        u.path.Append(point);
    }
    std::uint32_t Tally(std::uint16_t record, std::uint8_t fate) { return FindSide(1)->weaponTally[record][fate]; }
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
    PathTo(torpedo, LatLonPoint(0, 5 * kMin));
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
        w.course = static_cast<std::uint32_t>((c.turned + 360) % 360 * kDegree);
        w.UpdateMovement(1);
        EXPECT_EQ(w.IsRemoved(), c.ends) << c.turned;
    }
    EXPECT_EQ(Tally(id::kSsm, weapon::fate::kCircularRun), 3u);
}

TEST_F(WeaponFlightTest, OutOfFuelAttacksAtOnceWhenAnAttackIsQueuedElseCountsTheFate)
{
    for (const bool queued : {true, false}) {
        SCOPED_TRACE(queued ? "attack on the path" : "nothing queued");
        Weapon& w = AddWeapon(id::kSsm, queued ? 60 : 61, LatLonPoint(-30 * kMin, -40 * kMin), 200.0);
        PathTo(w, LatLonPoint(-30 * kMin, -10 * kMin), queued ? new WeaponAttackEvent(w) : nullptr);
        for (FuelStorage* f = w.fuelStorages.First(); f; f = f->Next()) {
            f->amount = 0;
            f->fraction = 0;
        }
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
    WeaponAttackEvent early(w);
    early.HandleEvent();
    EXPECT_EQ(Queued(EventType::WeaponDetonation), 0u);
    EXPECT_FALSE(w.IsRemoved());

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
    EXPECT_EQ(d->position.location.longitude, ship.location.longitude);

    // The detonation damages the ship and takes the weapon out of the world.
    const std::uint32_t before = ship.GetDamagePercent();
    EXPECT_EQ(HandleQueued(EventType::WeaponDetonation), 1);
    EXPECT_GT(ship.GetDamagePercent(), before);
    bool deleting = false;
    for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::DeleteUnit)); e; e = FindNextEvent(e, Code(EventType::DeleteUnit)))
        deleting |= e->GetUnitId() == 70;
    EXPECT_TRUE(deleting);
}

TEST_F(WeaponFlightTest, AHitByAWeaponOfNoSideKeepsNoVictoryRecordAndIsReported)
{
    Ship& ship = AddTarget(24, LatLonPoint(-30 * kMin, -30 * kMin));
    Weapon& w = AddWeapon(id::kSsm, 71, ship.location, 20.0);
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
    lost.acquired = 1;
    WeaponAttackEvent(lost).HandleEvent();
    EXPECT_TRUE(lost.IsRemoved());
    EXPECT_EQ(Tally(id::kSsm, weapon::fate::kNoTarget), 1u);
}

TEST_F(WeaponFlightTest, ADetonationWhoseWeaponIsGoneRebuildsItOutsideTheWorld)
{
    Ship& ship = AddTarget(20, LatLonPoint(-30 * kMin, -30 * kMin));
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
    d.weaponDatabaseId = 777;
    d.HandleEvent();
    EXPECT_EQ(ship.GetDamagePercent(), damage);
}

TEST_F(WeaponFlightTest, HitsComeFromABearingRelativeToTheHeadingInOneTurn)
{
    constexpr float kPi = 3.1415927f;
    struct Case { float direction; std::int32_t headingDegrees; float expected; };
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
    ship.TakeDamage(7, 512);
    EXPECT_EQ(probe->hits, 1);
    EXPECT_EQ(probe->bearing, 0.0f);
    EXPECT_EQ(probe->real, 0.0f);

    Weapon& w = AddWeapon(id::kSsm, 91, ship.location, 20.0);
    w.course = 90u * kDegree;  // flying east into the ship's stern
    ApplyWarheads(w, &ship, 50);
    EXPECT_EQ(probe->hits, 2);
    EXPECT_EQ(probe->lastAmount, 150u) << "half the 300-point warhead";
    EXPECT_NEAR(probe->bearing, kPi, 1e-4);

    // A model's message comes back to it when due.
    DamageModelMessageEvent note(ship.GetId(), 0);
    note.SetMessage(0, "ab");
    EXPECT_FALSE(note.HandleEvent());
    EXPECT_EQ(probe->messageCode, 0u);
    EXPECT_EQ(probe->message, "ab");
    ship.SetDamageModel(nullptr);
    delete probe;
}

TEST_F(WeaponFlightTest, ASetTargetEventTurnsTheWeaponOnItsCandidate)
{
    Ship& ship = AddTarget(22, LatLonPoint(-30 * kMin, -30 * kMin));
    Weapon& w = AddWeapon(id::kSsm, 95, LatLonPoint(-30 * kMin, -40 * kMin), 20.0);
    PathTo(w, LatLonPoint(-20 * kMin, -40 * kMin));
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
    const std::string body = out.Data().substr(1);
    ByteReader in(body);
    SetTargetEvent back;
    back.Read(in, testunit::CurrentFileVersion());
    EXPECT_EQ(back.GetUnitId(), w.GetId());
    EXPECT_EQ(back.GetTime(), 1001u);
}

TEST_F(WeaponFlightTest, ALaunchedMissileFliesToItsTargetAcquiresItAndHits)
{
    FindAnnexWeapon(id::kSsm)->surfaceHitNear_pct = 100;
    auto* launcherPath = new PathPoint();
    launcherPath->SetLocation(LatLonPoint(-30 * kMin, -40 * kMin));
    NewUnitEvent launcher("", 'S', 1, id::kDestroyer, 0, launcherPath, 0, 0, 0, 0);
    launcher.HandleEvent();
    Unit* shooter = FindUnit(launcher.BuiltUnitId());
    ASSERT_NE(shooter, nullptr);
    Ship& ship = AddTarget(30, LatLonPoint(-30 * kMin, -30 * kMin));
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
    auto* w = dynamic_cast<Weapon*>(FindUnit(fire.BuiltUnitId()));
    ASSERT_NE(w, nullptr);
    const std::uint16_t weaponId = w->GetId();

    std::uint32_t now = 0;
    for (int i = 0; i < 400 && FindUnit(weaponId); ++i) RunTickPass(now);
    EXPECT_EQ(FindUnit(weaponId), nullptr) << "the weapon left the world";
    EXPECT_EQ(Tally(id::kSsm, weapon::fate::kLaunched), 1u);
    EXPECT_EQ(Tally(id::kSsm, weapon::fate::kHit), 1u);
    EXPECT_EQ(FindUnit(shipId), nullptr) << "300 points of blast sink a 240-point destroyer at once";
}

}  // namespace
