#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Arena/Components/FireWeapons.h"
#include "Arena/Components/Mount.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/ReplayRecorder.h"
#include "Event/AttackEvents.h"
#include "Event/CreateEvent.h"
#include "Event/ReloadEvent.h"
#include "Event/WeaponFireEvents.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

// --- Fire clocks ------------------------------------------------------------------------------------

TEST(FireClock, EntryClockByRate)
{
    struct Case {
        std::int8_t rate;
        std::int8_t timer;
        std::uint8_t ready;
        std::uint32_t seconds;
        std::int8_t wantTimer;
        std::int8_t wantReady;
    };
    for (const Case& c : {Case{5, 0, 0, 15, 5, 3}, Case{20, 0, 0, 15, 5, 0}, Case{20, 5, 0, 15, 0, 1}, Case{0, 0, 0, 1, 0, 1},
                          Case{-2, 0, 1, 10, -2, 1}}) {
        WeaponRec e;
        e.rateOfFire = c.rate;
        e.fireTimer = c.timer;
        e.roundsReady = c.ready;
        e.AdvanceFireClock(c.seconds);
        EXPECT_EQ(e.fireTimer, c.wantTimer) << int{c.rate} << " " << c.seconds;
        EXPECT_EQ(static_cast<std::int8_t>(e.roundsReady), c.wantReady) << int{c.rate} << " " << c.seconds;
    }
}

TEST(FireClock, MountClockAndSlowFire)
{
    Mount m;
    m.rateOfFire = 10;
    m.AdvanceCycle(35);
    EXPECT_EQ(m.readyShots, 3);
    EXPECT_EQ(m.timer, 5);
    // One shot a minute: after a shot the timer is -2; two 30-second units bring the next one.
    Mount slow;
    slow.rateOfFire = -2;
    slow.readyShots = 1;
    EXPECT_TRUE(slow.TakeShot());
    EXPECT_EQ(slow.timer, -2);
    slow.AdvanceCycle(30);
    EXPECT_EQ(slow.timer, -1);
    slow.AdvanceCycle(30);
    EXPECT_EQ(slow.readyShots, 0);
    slow.AdvanceCycle(1);
    EXPECT_EQ(slow.readyShots, 1);
    // A magazine with nothing in transfer keeps its clocks still.
    Mount mag;
    mag.mountFlags = Mount::kFlagMagazine;
    mag.rateOfFire = 5;
    mag.AdvanceCycle(15);
    EXPECT_EQ(mag.readyShots, 0);
}

TEST(FireClock, ReadyDelay)
{
    Mount m;
    m.rateOfFire = -1;
    m.allocated = 2;
    m.timer = 3;
    EXPECT_EQ(m.GetReadyDelay(), 2u * 30u + 3u);
    m.allocated = 0;
    m.timer = -1;
    EXPECT_EQ(m.GetReadyDelay(), 30u);
}

// --- Mount records ----------------------------------------------------------------------------------

class MountRecordTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        annexdata::AddShipFixtureRecords();
        annexdata::AddAttackFixtureRecords();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
    }
    void TearDown() override
    {
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    static void Fill(Mount& m)
    {
        m.SetId(3);
        m.state = 2;
        m.spare = 0x01020304;
        WeaponRec e;
        e.id = 1;
        e.weaponId = id::kSsm;
        e.count = 4;
        e.maxCount = 8;
        e.rateOfFire = -1;
        e.fireTimer = -1;
        e.roundsReady = 2;
        e.reserveValue = 1;
        e.loadSize = 1;
        m.weapons.push_back(e);
        m.rateOfFire = 10;
        m.timer = 4;
        m.readyShots = 1;
        m.databaseId = 2;
        m.arcs = 0x11;
        m.capacity = 8;
        m.inTransfer = 1;
        m.mountFlags = 0;
        m.RecalculateFreeCapacity();
    }
};

TEST_F(MountRecordTest, RoundTripAndTheOldLayout)
{
    Mount m;
    Fill(m);
    ByteWriter w;
    m.Write(w);
    {
        ByteReader r(w.Data());
        Mount back;
        back.Read(r);
        ASSERT_TRUE(r.ok()) << r.Error();
        EXPECT_EQ(r.Left(), 0u);
        EXPECT_EQ(back.GetId(), 3);
        EXPECT_EQ(back.spare, 0x01020304u);
        ASSERT_EQ(back.weapons.size(), 1u);
        EXPECT_EQ(back.weapons[0].fireTimer, -1);
        EXPECT_EQ(back.weapons[0].roundsReady, 2);
        EXPECT_EQ(back.weapons[0].reserveValue, 1);
        EXPECT_EQ(back.timer, 4);
        EXPECT_EQ(back.readyShots, 1);
        EXPECT_EQ(back.inTransfer, 1);
        EXPECT_EQ(back.freeCapacity, 4);
    }
    // A 3.6 file holds the queued shots before the in-transfer count.
    std::string old = w.Data();
    old.insert(old.size() - 6, std::string("\x07\x00", 2));
    session->fileVersion = FormatVersion(3, 6, 0, 0);
    ByteReader r(old);
    Mount back;
    back.Read(r);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(back.inTransfer, 1);
    // Cut short anywhere: a failed read, the mount untouched.
    for (std::size_t n : {std::size_t{3}, std::size_t{12}, w.Data().size() - 1}) {
        const std::string cut = w.Data().substr(0, n);
        ByteReader c(cut);
        Mount none(9);
        none.Read(c);
        EXPECT_FALSE(c.ok()) << n;
        EXPECT_EQ(none.GetId(), 9) << n;
        EXPECT_TRUE(none.weapons.empty()) << n;
    }
}

TEST_F(MountRecordTest, OverfilledMountIsCutWithItsReport)
{
    Mount m;
    Fill(m);
    m.capacity = 2;
    m.weapons[0].count = 6;
    m.weapons[0].loadSize = 2;  // 3 slots in 2
    m.freeCapacity = 0;
    ByteWriter w;
    m.Write(w);
    ByteReader r(w.Data());
    Mount back;
    back.Read(r);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(back.weapons[0].count, 4);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("is overfilled, discarding excess weapons"), std::string::npos);
    EXPECT_NE(errors.back().find("2 "), std::string::npos);
}

TEST_F(MountRecordTest, SemiActiveMissileHoldsItsDirectorForTheLastFifteenSeconds)
{
    AnnexWeapon* w = FindAnnexWeapon(id::kSam);
    w->weaponFlags |= 0x2000;
    w->intercept.valid = 1;
    w->intercept.cruiseSpeed_kt = 600;
    testunit::TestUnit& a = *static_cast<testunit::TestUnit*>(World().Units().Insert(std::make_unique<testunit::TestUnit>('S', 1)));
    testunit::TestUnit& b = *static_cast<testunit::TestUnit*>(World().Units().Insert(std::make_unique<testunit::TestUnit>('S', 2)));
    a.SetLocation(LatLonPoint(0, 0));
    b.SetLocation(LatLonPoint(0, 10 * 4096));  // 10 nm: 60 s at 600 kt
    std::uint32_t from = 0, to = 0;
    std::uint16_t hold = 4;
    ASSERT_TRUE(Mount::DirectorWindow(id::kSam, a, 2, false, from, to, hold));
    const double flight = 10.0 * 3600.0 / w->GetCruiseSpeedAtAltitude(b.altitude);
    ASSERT_GT(flight, 16.0);
    EXPECT_NEAR(static_cast<double>(to - World().GameTime()), flight, 1.0);
    EXPECT_EQ(to - from, 15u);
    EXPECT_EQ(hold, 0);
    // A weapon without director flags needs none.
    Mount m;
    std::uint16_t mid = 7, sid = 7;
    w->weaponFlags &= ~0x2001u;
    EXPECT_TRUE(m.FindDirector(mid, sid, id::kSam, a, 2, true, 1, false));
    EXPECT_EQ(mid, 0);
    EXPECT_EQ(sid, 0);
}

// --- Reloads ----------------------------------------------------------------------------------------

class ReloadTest : public MountRecordTest {};

TEST_F(ReloadTest, TimedReloadMovesStepByStepAndEnds)
{
    Ship& s = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(1, id::kDestroyer)));
    Mount* vls = s.mounts.Find(1);
    Mount* mag = s.magazines.Find(1);
    ASSERT_TRUE(vls && mag);
    vls->weapons[0].count = 0;
    vls->RecalculateFreeCapacity();
    const std::uint16_t inMag = mag->weapons[0].count;
    mag->weapons[0].rateOfFire = -1;  // a step every 30 s
    ASSERT_TRUE(vls->StartReload(s, s.magazines, 0, 0));
    EXPECT_EQ(vls->state, Mount::kStateReloading);
    auto* e = static_cast<ReloadEvent*>(World().Events().FindNext(nullptr, Code(EventType::Reload)));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetTime(), World().GameTime() + 30);
    const std::uint16_t quantity = e->remaining;
    EXPECT_EQ(quantity, vls->weapons[0].maxCount);
    // Two rounds ready at each step.
    int steps = 0;
    World().Events().Remove(e, false);
    std::unique_ptr<ReloadEvent> owned(e);
    for (bool again = true; again && steps < 20; ++steps) {
        mag->weapons[0].roundsReady = 2;
        again = owned->HandleEvent();
    }
    EXPECT_EQ(steps, (quantity + 1) / 2);
    EXPECT_EQ(vls->weapons[0].count, quantity);
    EXPECT_EQ(mag->weapons[0].count, inMag - quantity);
    EXPECT_EQ(vls->state, Mount::kStateOperational);
    EXPECT_EQ(vls->inTransfer, 0);
    EXPECT_EQ(mag->inTransfer, 0);
    EXPECT_EQ(vls->weapons[0].reserveValue, 0);
}

TEST_F(ReloadTest, AStepThatMovesNothingAbandonsAndADeletedReloadGivesBack)
{
    Ship& s = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(1, id::kDestroyer)));
    Mount* vls = s.mounts.Find(1);
    Mount* mag = s.magazines.Find(1);
    vls->weapons[0].count = 0;
    vls->RecalculateFreeCapacity();
    ASSERT_TRUE(vls->StartReload(s, s.magazines, 0, 0));
    auto* e = static_cast<ReloadEvent*>(World().Events().FindNext(nullptr, Code(EventType::Reload)));
    ASSERT_NE(e, nullptr);
    World().Events().Remove(e, false);
    std::unique_ptr<ReloadEvent> owned(e);
    mag->weapons[0].roundsReady = 0;  // nothing ready, room in the mount
    EXPECT_FALSE(owned->HandleEvent());
    EXPECT_EQ(owned->remaining, 0);
    EXPECT_EQ(vls->inTransfer, 0);
    EXPECT_EQ(mag->weapons[0].reserveValue, 0);
    // A second reload deleted while queued hands its reservation back.
    ASSERT_TRUE(vls->StartReload(s, s.magazines, 0, 0));
    EXPECT_GT(mag->inTransfer, 0);
    World().Events().Clear();
    EXPECT_EQ(mag->inTransfer, 0);
    EXPECT_EQ(vls->inTransfer, 0);
    EXPECT_EQ(vls->state, Mount::kStateOperational);
}

// --- Weapon fire and point defence -----------------------------------------------------------------

class FireTest : public MountRecordTest {
protected:
    Ship& Shooter()
    {
        Ship& s = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(1, id::kDestroyer)));
        s.SetLocation(LatLonPoint(0, 0));
        return s;
    }
    int Count(EventType type)
    {
        int n = 0;
        for (GameEvent* e = World().Events().FindNext(nullptr, Code(type)); e; e = World().Events().FindNext(e, Code(type))) ++n;
        return n;
    }
    static WeaponRec Entry(std::uint16_t weapon, std::uint16_t count, std::uint8_t ready, std::int8_t rate = 0)
    {
        WeaponRec e;
        e.id = 1;
        e.weaponId = weapon;
        e.count = count;
        e.maxCount = count;
        e.roundsReady = ready;
        e.rateOfFire = rate;
        return e;
    }
};

TEST_F(FireTest, LaunchCountsFollowReadyRoundsOrTheCount)
{
    Ship& s = Shooter();
    Mount& m = *s.mounts.First();
    for (AnnexWeapon* w : {FindAnnexWeapon(id::kSsm), FindAnnexWeapon(id::kSonobuoy)}) w->weaponFlags &= ~0x2001u;
    WeaponRec missiles = Entry(id::kSsm, 6, 2, 10);
    EXPECT_EQ(FireWeapons(nullptr, m, missiles, 0, 4, 1, nullptr), 2);
    EXPECT_EQ(missiles.count, 4);
    EXPECT_EQ(Count(EventType::NewUnit), 2);
    // Spaced by the entry's rate.
    GameEvent* first = World().Events().FindNext(nullptr, Code(EventType::NewUnit));
    GameEvent* second = World().Events().FindNext(first, Code(EventType::NewUnit));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->GetTime() - first->GetTime(), 10u);
    WeaponRec buoys = Entry(id::kSonobuoy, 4, 0);
    EXPECT_EQ(FireWeapons(nullptr, m, buoys, 0, 4, 1, nullptr), 4);
    WeaponRec few = Entry(id::kSonobuoy, 2, 0);
    EXPECT_EQ(FireWeapons(nullptr, m, few, 0, 4, 1, nullptr), 2) << "never more than the count";
    EXPECT_EQ(few.count, 0);
}

TEST_F(FireTest, GunFiresOneFireEventAndOneGunFireEvent)
{
    Ship& s = Shooter();
    Mount& m = *s.mounts.First();
    FindAnnexWeapon(id::kGun)->weaponFlags &= ~0x2001u;
    WeaponRec gun = Entry(id::kGun, 100, 5);
    EXPECT_EQ(FireWeapons(nullptr, m, gun, 0, 5, 1, nullptr), 5);
    EXPECT_EQ(Count(EventType::Fire), 1);
    ASSERT_EQ(Count(EventType::GunFire), 1);
    auto* g = static_cast<GunFireEvent*>(World().Events().FindNext(nullptr, Code(EventType::GunFire)));
    EXPECT_EQ(g->shotCount, 5);
    EXPECT_EQ(gun.count, 95);
    EXPECT_EQ(gun.roundsReady, 0);
}

TEST_F(FireTest, PointDefenceChanceIsClampedAndTheFirstHitStops)
{
    AnnexWeapon* w = FindAnnexWeapon(id::kGun);
    testunit::TestUnit& incoming = *static_cast<testunit::TestUnit*>(World().Units().Insert(std::make_unique<testunit::TestUnit>('S', 9)));
    incoming.SetLocation(LatLonPoint(0, 4 * 4096));
    incoming.SetAltitude(5000);
    incoming.speed.SetRaw(500);
    w->weaponFlags |= 0x4000;
    w->airToAirNear = 90;
    EXPECT_EQ(PointDefenceHitChance(id::kGun, incoming), 95);
    w->airToAirNear = -60;
    EXPECT_EQ(PointDefenceHitChance(id::kGun, incoming), 5);
    // A sure hit: one round is enough.
    w->airToAirNear = 69;  // 99 %
    w->minLaunchRange_dnm = 0;
    w->weaponFlags &= ~0x2011u;
    Ship& s = Shooter();
    Mount& m = *s.mounts.First();
    std::uint8_t hits = 0;
    int em = 0, ac = 0, ir = 0;
    std::string log;
    int fired = 0;
    for (int tries = 0; tries < 20 && hits == 0; ++tries) {
        WeaponRec gun = Entry(id::kGun, 10, 2);
        hits = 0;
        fired = ResolvePointDefenceFire(hits, em, ac, ir, gun, m, 9, true, 2, log);
    }
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(fired, 1);
}

TEST_F(FireTest, DecoyRaisesTheBestCounterMeasureOnly)
{
    AnnexWeapon* d = FindAnnexWeapon(id::kDecoy);
    d->weaponFlags &= ~0x2011u;
    d->airToAirNear = 40;
    d->airToAirFar = 60;
    Weapon& missile = *static_cast<Weapon*>(World().Units().Insert(std::make_unique<Weapon>(id::kSsm, 9)));
    missile.SetLocation(LatLonPoint(0, 4 * 4096));
    Ship& s = Shooter();
    Mount& m = *s.mounts.First();
    std::uint8_t hits = 0;
    int em = 50, ac = 0, ir = 0;
    std::string log;
    WeaponRec decoy = Entry(id::kDecoy, 2, 1);
    EXPECT_EQ(ResolvePointDefenceFire(hits, em, ac, ir, decoy, m, 9, true, 1, log), 1) << "the IR value took effect";
    EXPECT_EQ(em, 50) << "40 does not lower 50";
    EXPECT_EQ(ir, 60);
}

// --- Event records ----------------------------------------------------------------------------------

std::unique_ptr<GameEvent> RoundTrip(const GameEvent& e, const FormatVersion& v = FormatVersion(3, 10, 0, 20))
{
    ByteWriter w;
    e.Write(w);
    ByteReader r(w.Data());
    auto back = CreateEvent(r.u8());
    if (!back) return nullptr;
    back->Read(r, v);
    if (!r.ok() || r.Left() != 0) return nullptr;
    return back;
}

TEST_F(FireTest, EventRecordsRoundTripAndOldGunRangesConvert)
{
    GunFireEvent g;
    g.firerNetworkId = 3;
    g.targetUnitId = 4;
    g.weaponClassId = id::kGun;
    g.fireRange = 7 * 4096;
    g.shotCount = 5;
    g.firingUnitId = 1;
    auto back = RoundTrip(g);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<GunFireEvent&>(*back).fireRange, 7u * 4096u);
    // A 3.6 file: range in miles, no firer.
    ByteWriter old;
    old.u16(3);
    old.u16(4);
    old.u16(id::kGun);
    old.u32(7);
    old.i32(0);
    old.i32(0);
    old.u16(5);
    old.u16(1);
    old.u32(100);
    ByteReader r(old.Data());
    GunFireEvent read;
    read.Read(r, FormatVersion(3, 6, 0, 0));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(read.fireRange, 7u * 4096u);
    EXPECT_EQ(read.firingUnitId, 0);
    EXPECT_EQ(read.GetTime(), 100u);

    FireEvent f;
    f.firingUnitId = 1;
    f.weaponCount = 3;
    f.fireRange = 1234;
    ASSERT_NE(RoundTrip(f), nullptr);
    DropTargetEvent d;
    d.SetUnitId(12);
    ASSERT_NE(RoundTrip(d), nullptr);
    WeaponDetonationEvent det;
    det.mode = WeaponDetonationEvent::kHit;
    det.flags = 3;
    det.effectiveness = 80;
    auto db = RoundTrip(det);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(static_cast<WeaponDetonationEvent&>(*db).effectiveness, 80);
    ReloadEvent rl(0, 6, 1, 1, 1, false, 1, 1, true);
    rl.remaining = 0;  // owes nothing when it is destroyed here
    ASSERT_NE(RoundTrip(rl), nullptr);
    AttackEvent order;
    order.attackers = {1, 2};
    order.targets = {7};
    auto ob = RoundTrip(order);
    ASSERT_NE(ob, nullptr);
    EXPECT_EQ(static_cast<AttackEvent&>(*ob).attackers.size(), 2u);
    ARMAttackEvent arm;
    arm.records.resize(2);
    arm.automatic = 0;
    auto ab = RoundTrip(arm);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(static_cast<ARMAttackEvent&>(*ab).records.size(), 2u);
    // A list count beyond the bytes fails the read.
    ByteWriter bad;
    bad.u8(Code(EventType::LaunchAttack));
    bad.u16(500);
    ByteReader br(bad.Data());
    auto la = CreateEvent(br.u8());
    la->Read(br, FormatVersion(3, 10, 0, 20));
    EXPECT_FALSE(br.ok());
    EXPECT_TRUE(static_cast<LaunchAttackEvent&>(*la).records.empty());
}

TEST_F(FireTest, AnArmOnlyListMakesAnArmEventAndAnEmptyLaunch)
{
    AnnexWeapon* arm = FindAnnexWeapon(id::kSsm);
    arm->legalTargets = 16;
    Ship& s = Shooter();
    Ship& t = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(2, id::kDestroyer)));
    AttackRec a;
    a.attackerId = s.GetId();
    a.targetId = t.GetId();
    a.weaponId = id::kSsm;
    a.mountId = s.mounts.First()->GetId();
    a.weaponEntryId = s.mounts.First()->weapons[0].id;
    a.quantity = 1;
    LaunchAttackEvent launch({a, a});
    EXPECT_TRUE(launch.records.empty());
    EXPECT_FALSE(launch.HandleEvent());
    auto* e = static_cast<ARMAttackEvent*>(World().Events().FindNext(nullptr, Code(EventType::ARMAttack)));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->records.size(), 2u);
    // A dead record never reaches its attacker.
    AttackRec dead = a;
    dead.status = AttackStatus::kOutOfRange;
    arm->legalTargets = 1;
    LaunchAttackEvent none({dead});
    EXPECT_TRUE(none.records.empty());
}

}  // namespace
