/*
 * Exercises a unit's attacks from allocation to aftermath: pending records that reserve rounds,
 * firing as shots become ready, weapons in flight, point defence, critical hits and evasion. A
 * typical test puts units into the fixture's world, gives them mounts and joins them to a network
 * that holds contacts on the targets. It then calls the unit and reads the outcome from round
 * counts, allocations and the contact's engagement tallies. A target's unit id also serves as its
 * contact id and as the key of its pending attack, which is how the three are matched. The mount
 * firing hooks and the annex records are shared state outside the session, so the fixture resets
 * them after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "support/UICallLog.h"
#include "Arena/AfterActionLog.h"
#include "Arena/Components/CriticalEvent.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Map/Map.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"
#include "navigation/PathOrderEvents.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitMovement.h"
#include "Arena/UserOptions.h"
#include "annex/AnnexLists.h"
#include "gameui/PlayerMessages.h"
#include "common/ResourceLoader.h"
#include "scenario/VictoryHooks.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "sensors/SensorKinds.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

// Brings the base fixture up first and takes it down last. The annexes are filled before a session
// is made, because units and weapons look up their class records there.
class UnitAttacksTest : public WorldFixture {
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
        // Hooks installed by a test may capture its locals by reference. Those locals are gone by
        // now, so the hooks are cleared before anything else is torn down.
        SetMountFiring({});
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    template <class T>
    T& Add(std::unique_ptr<T> u)
    {
        // The world's list takes ownership and hands back its own element type. The cast restores
        // the type the caller created, which holds because it is the very object just inserted.
        return *static_cast<T*>(World().Units().Insert(std::move(u)));
    }
    /// A mount holding one entry per (weapon, count) pair, entry ids from 1.
    static Mount& AddMount(Unit& u, std::uint16_t mountId, std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> loads)
    {
        auto m = std::make_unique<Mount>(mountId);
        std::uint16_t entryId = 1;
        for (auto [weapon, count] : loads) {
            Mount::WeaponEntry e;
            e.id = entryId++;
            e.weaponId = weapon;
            e.count = count;
            // The maximum equals the count, so each entry starts full and an expected text such as
            // 20/20 follows from the load alone.
            e.maxCount = count;
            m->weapons.push_back(e);
        }
        m->capacity = 40;
        // State 2 is a working mount: the critical hit test sees it turn to 6 on damage and back
        // to 2 after the repair. Ready shots are left for the test to set.
        m->state = 2;
        m->owner = &u;
        // Comes after the entries and the capacity are in place, since the free capacity is worked
        // out from them.
        m->RecalculateFreeCapacity();
        return *u.mounts.Insert(std::move(m));
    }
    /// A network of id `netId` holding `u` as member and a contact on each of `targets`.
    Network& Networked(Unit& u, std::uint16_t netId, std::initializer_list<Unit*> targets)
    {
        Network* net = World().Networks().Insert(std::make_unique<Network>(netId));
        u.JoinNetwork(net, 0);
        // The contact is later found by the target's unit id, as in FindContact(2) for unit 2.
        for (Unit* t : targets) net->AddContact(std::make_unique<Contact>(*t, 1));
        return *net;
    }
    /// Firing operations in which every mount offers one engagement of the target.
    static MountFiring EveryMountEngages()
    {
        MountFiring f;
        // Sets only the target and the mount and leaves the other fields at their defaults. The
        // defend hook stays empty here, so a test of point defence supplies its own.
        f.plan = [](Unit&, Mount& m, const AttackTarget& t, std::vector<PendingAttack::AttackRec>& out) {
            PendingAttack::AttackRec r;
            r.targetId = t.contactId;
            r.mountId = m.GetId();
            out.push_back(r);
        };
        return f;
    }
    // The target is given by contact id and the entry by its id within the mount. Weapon type and
    // damage default to 0; tests that check engagement tallies have to pass both, because they
    // decide which tally a record feeds and by how much.
    static PendingAttack::AttackRec Rec(std::uint16_t target, std::uint16_t mount, std::uint16_t entry, std::uint16_t n,
                                        std::uint32_t weaponType = 0, std::uint16_t damage = 0)
    {
        PendingAttack::AttackRec r;
        r.targetId = target;
        r.mountId = mount;
        r.weaponEntryId = entry;
        r.quantity = n;
        r.weaponType = weaponType;
        r.damageValue = damage;
        return r;
    }
};

TEST_F(UnitAttacksTest, FindSonobuoyPicksByLevelCountAndMode)
{
    // Levels: the fixture's sensorless buoy 0, plain hydrophone 2, directional hydrophone 3, pinger 15
    // (2 when the mode has bit 0x2).
    auto& ship = Add(std::make_unique<testunit::TestUnit>('S', 1));
    AddMount(ship, 1, {{id::kSonobuoy, 5}, {id::kPlainBuoy, 3}, {id::kGun, 50}});
    // Entry ids restart at 1 on each mount, so the directional buoys here are entries 1 and 4.
    // Entry 4 is empty, and the cases expect entry 1, which shows that an entry without stock is
    // passed over.
    AddMount(ship, 2, {{id::kDirectionalBuoy, 4}, {id::kActiveBuoy, 6}, {id::kPlainBuoy, 7}, {id::kDirectionalBuoy, 0}});
    struct Case { std::uint32_t mode; std::uint16_t weapon; std::uint16_t mount; std::uint16_t entry; };
    for (const Case& c : {
             Case{0x0, id::kSonobuoy, 1, 1},          // only levels 0 and 1 fit
             Case{0x2, id::kPlainBuoy, 2, 3},         // level 2 with the largest stock: 7 over the pinger's 6 and 3
             Case{0x3, id::kDirectionalBuoy, 2, 1},   // at least 3, at most 3
             Case{0x22, id::kDirectionalBuoy, 2, 1},  // most capable with bit 0x2
             Case{0x20, 0, 0, 0},                     // levels 0 and 1 only, and none above the start level 1
             Case{0x4, 0, 0, 0},                      // levels 4 and 5: none
         }) {
        Unit* u = nullptr;
        Mount* m = nullptr;
        Mount::WeaponEntry* e = nullptr;
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(ship.FindSonobuoy(c.mode, &u, &m, &e), c.weapon);
        // A result of 0 means that no buoy fits. The mount pointer has to stay null then, and the
        // rest of the checks would have nothing to look at.
        if (c.weapon == 0) {
            EXPECT_EQ(m, nullptr);
            continue;
        }
        EXPECT_EQ(u, &ship);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetId(), c.mount);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->id, c.entry);
    }
}

TEST(MountCycle, FiringCycleReadiesShotsByRate)
{
    Mount m(1);
    m.rateOfFire = 10;
    // Shots come at 10, 20 and 30 seconds, which makes three. The next would come at 40, and the
    // timer holds the 5 seconds left until then.
    m.AdvanceCycle(35);
    EXPECT_EQ(m.readyShots, 3);
    EXPECT_EQ(m.timer, 5);

    // Without ready shots the timer runs down to the next one.
    Mount g(2);
    g.rateOfFire = 10;
    g.timer = 8;
    g.AdvanceCycle(5);
    EXPECT_EQ(g.readyShots, 0);
    EXPECT_EQ(g.timer, 3);
    // The remaining 3 seconds use up the timer, so exactly one shot becomes ready. TakeShot
    // consumes it, and the second call finds none.
    g.AdvanceCycle(3);
    EXPECT_EQ(g.readyShots, 1);
    EXPECT_TRUE(g.TakeShot());
    EXPECT_FALSE(g.TakeShot());

    // One shot a minute: two 30-second units after the shot, then the shot is ready.
    Mount slow(3);
    // A negative rate counts 30-second units per shot instead of seconds, and the timer takes the
    // same sign: -2 stands for two units still to go.
    slow.rateOfFire = -2;
    slow.readyShots = 1;
    slow.AdvanceCycle(30);
    EXPECT_EQ(slow.timer, -2);
    ASSERT_TRUE(slow.TakeShot());
    int steps = 0;
    // The cap of 10 makes a mount that never readies a shot fail the checks below instead of
    // hanging the test. Two or three passes are accepted.
    while (slow.readyShots == 0 && steps < 10) {
        slow.AdvanceCycle(30);
        ++steps;
    }
    EXPECT_EQ(slow.readyShots, 1);
    EXPECT_LE(steps, 3);
    EXPECT_GE(steps, 2);
}

TEST_F(UnitAttacksTest, ProcessPendingAttacksFiresWhatIsReadyAndReaddsTheRest)
{
    auto& ship = Add(std::make_unique<testunit::TestUnit>('S', 1));
    auto& target = Add(std::make_unique<testunit::TestUnit>('S', 2));
    // Positions have 4096 units to the nautical mile on the equator, so this puts the target 5 nm
    // east of the ship.
    target.SetLocation(LatLonPoint(0, 5 * 4096));  // within the gun's 8 nm
    Network& net = Networked(ship, 3, {&target});
    Mount& launcher = AddMount(ship, 1, {{id::kSsm, 4}});
    launcher.rateOfFire = 10;
    // One shot is ready although four rounds are, so shots and not rounds limit the launcher in
    // the first pass.
    launcher.readyShots = 1;
    launcher.timer = 10;
    launcher.weapons[0].roundsReady = 4;
    Mount& gun = AddMount(ship, 2, {{id::kGun, 20}});
    gun.readyShots = 5;
    gun.weapons[0].roundsReady = 5;
    // Adding a record reserves its rounds on the mount at once and books it under the target in
    // pendingAttacks. Nothing is fired yet.
    ASSERT_TRUE(ship.AddPendingAttack(Rec(2, 1, 1, 3, WeaponKind::kMissile, 50)));
    ASSERT_TRUE(ship.AddPendingAttack(Rec(2, 2, 1, 5, WeaponKind::kGun, 10)));
    EXPECT_EQ(launcher.allocated, 3u);

    // The caller passes its own copies of the booked records. The call rewrites this vector in
    // place, leaving what still has to be fired, so the same vector can go into the next pass.
    std::vector<PendingAttack::AttackRec> records{Rec(2, 1, 1, 3, WeaponKind::kMissile, 50), Rec(2, 2, 1, 5, WeaponKind::kGun, 10)};
    ship.ProcessPendingAttacks(records);
    // The gun had five shots ready: all five gone. The launcher had one ready shot: two re-added.
    EXPECT_EQ(gun.weapons[0].count, 15);
    EXPECT_EQ(launcher.weapons[0].count, 3);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].mountId, 1);
    EXPECT_EQ(records[0].quantity, 2);
    // A re-added record carries the target's current position as its aim point; Rec left these
    // fields unset.
    EXPECT_EQ(records[0].aimLatitude, target.location.latitude);
    EXPECT_EQ(records[0].aimLongitude, target.location.longitude);
    ASSERT_NE(ship.pendingAttacks.Find(2), nullptr);
    EXPECT_EQ(ship.pendingAttacks.Find(2)->WeaponsAllocated(), 2u);
    EXPECT_EQ(launcher.allocated, 2u);
    EXPECT_EQ(gun.allocated, 0u);
    EXPECT_TRUE(errors.empty());
    // The network's counters follow the unit's pending attack: two missiles of 50 points still engage.
    EXPECT_EQ(net.FindContact(2)->engagementTallyA, 2);
    EXPECT_EQ(net.FindContact(2)->engagementTallyB, 100);
    EXPECT_EQ(net.FindContact(2)->engagementTallyC, 0);
    EXPECT_EQ(net.FindContact(2)->engaged, 1);

    // Ten seconds later the next shot is ready; then one more after that.
    launcher.AdvanceCycle(10);
    ship.ProcessPendingAttacks(records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].quantity, 1);
    launcher.AdvanceCycle(10);
    ship.ProcessPendingAttacks(records);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(launcher.weapons[0].count, 1);
    EXPECT_EQ(ship.pendingAttacks.Count(), 0u);
    EXPECT_EQ(launcher.allocated, 0u);
    // With the last record gone the contact is no longer engaged, so the network's view clears
    // together with the unit's own booking.
    EXPECT_EQ(net.FindContact(2)->engaged, 0);
}

TEST_F(UnitAttacksTest, ProcessPendingAttacksNeedsANetworkAndAFireableTarget)
{
    auto& ship = Add(std::make_unique<testunit::TestUnit>('S', 1));
    auto& target = Add(std::make_unique<testunit::TestUnit>('S', 2));
    Mount& gun = AddMount(ship, 2, {{id::kGun, 20}});
    // The booking works without a network. It is the firing below that needs one, to look up the
    // contact.
    ASSERT_TRUE(ship.AddPendingAttack(Rec(2, 2, 1, 5)));
    std::vector<PendingAttack::AttackRec> records{Rec(2, 2, 1, 5)};
    ship.ProcessPendingAttacks(records);  // no network: nothing happens
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(gun.weapons[0].count, 20);

    Network& net = Networked(ship, 3, {&target});
    net.FindContact(2)->damageFlags = 0x10;  // sunk: not fired at
    ship.ProcessPendingAttacks(records);
    // A record against a sunk target is discarded without a shot, and its five reserved rounds are
    // released with it. Otherwise the mount would keep them allocated for good.
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(gun.weapons[0].count, 20);
    EXPECT_EQ(ship.pendingAttacks.Count(), 0u);
    EXPECT_EQ(gun.allocated, 0u);
}

TEST_F(UnitAttacksTest, AWaitingRecordIsCheckedAgainWhenItComesToFire)
{
    struct Case {
        const char* what;
        double targetNm;
        double shooterAltitude;
        std::uint16_t reservedElsewhere;  ///< of the entry's 20, held by another record
        std::uint16_t fired;
    };
    // Each row differs from the first in one respect, so the change in rounds fired can be put
    // down to that respect alone.
    const Case cases[] = {
        {"in reach", 5, 0, 0, 5},
        {"the target ran out of the gun's 8 nm", 20, 0, 0, 0},
        {"only three left free: the record is cut", 5, 0, 17, 3},
        {"the weapon cannot be launched from that height", 5, 20000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh session for each case drops the units of the last one, so ids 1 and 2 can be
        // used again.
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        // Launch altitudes in the annex are in tens of metres, so 100 allows launches up to 1000 m
        // and the shooter at 20000 is far above. The record belongs to the annex and not to the
        // session, which is why the end of the loop puts it back.
        FindAnnexWeapon(id::kGun)->maxLaunchAltitude_10m = 100;
        auto& ship = Add(std::make_unique<testunit::TestUnit>('S', 1));
        auto& target = Add(std::make_unique<testunit::TestUnit>('S', 2));
        ship.SetAltitude(c.shooterAltitude);
        target.SetLocation(LatLonPoint(0, static_cast<std::int32_t>(c.targetNm * 4096)));
        Networked(ship, 3, {&target});
        Mount& gun = AddMount(ship, 2, {{id::kGun, 20}});
        gun.readyShots = 5;
        gun.weapons[0].roundsReady = 5;
        ASSERT_TRUE(ship.AddPendingAttack(Rec(2, 2, 1, 5, WeaponKind::kGun, 10)));
        // Comes after the booking, so this record's own 5 are already in the reserved count. In
        // the third case that makes 5 + 17 = 22 against a stock of 20. Only 20 - 17 = 3 are free
        // for this record, so 5 is cut to 3.
        gun.weapons[0].reservedCount = static_cast<std::uint16_t>(gun.weapons[0].reservedCount + c.reservedElsewhere);
        std::vector<PendingAttack::AttackRec> records{Rec(2, 2, 1, 5, WeaponKind::kGun, 10)};
        ship.ProcessPendingAttacks(records);
        EXPECT_EQ(20 - gun.weapons[0].count, c.fired);
        EXPECT_TRUE(records.empty()) << "a record that cannot fire is dropped, one that fired whole is done";
        EXPECT_EQ(ship.pendingAttacks.Count(), 0u);
        FindAnnexWeapon(id::kGun)->maxLaunchAltitude_10m = 0;
    }
}

TEST_F(UnitAttacksTest, ARecordWaitsForShotsUntilItsContactIsGone)
{
    auto& ship = Add(std::make_unique<testunit::TestUnit>('S', 1));
    auto& target = Add(std::make_unique<testunit::TestUnit>('S', 2));
    target.SetLocation(LatLonPoint(0, 20 * 4096));
    Network& net = Networked(ship, 3, {&target});
    Mount& launcher = AddMount(ship, 1, {{id::kSsm, 4}});
    // The mount is given a rate but no ready shot, and its cycle is never advanced, so neither
    // pass can fire.
    launcher.rateOfFire = 10;
    ASSERT_TRUE(ship.AddPendingAttack(Rec(2, 1, 1, 2)));
    std::vector<PendingAttack::AttackRec> records{Rec(2, 1, 1, 2)};
    ship.ProcessPendingAttacks(records);  // no shot ready: kept for a later pass
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].quantity, 2);
    // Waiting keeps the reservation: the two missiles stay allocated and cannot be promised to
    // another record.
    EXPECT_EQ(launcher.allocated, 2u);
    // The contact is lost: the record would retry for ever; it is dropped.
    net.Contacts().Erase(net.FindContact(2));
    ship.ProcessPendingAttacks(records);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(ship.pendingAttacks.Count(), 0u);
    EXPECT_EQ(launcher.allocated, 0u);
    // The record ended without a launch, so the stock is untouched while the reservation is back
    // to 0.
    EXPECT_EQ(launcher.weapons[0].count, 4);
}

TEST_F(UnitAttacksTest, PointDefenseFiresInTheArcOfTheIncomingWeapon)
{
    auto& ship = Add(std::make_unique<testunit::TestUnit>('S', 1));
    // One degree of course is 245760 units. The heading matters because arcs are relative to the
    // bow: a weapon due east lies dead ahead.
    ship.course = 90 * 245760;  // heading east
    auto& missile = Add(std::make_unique<testunit::TestUnit>('W', 9));
    Networked(ship, 3, {&missile});
    AddMount(ship, 1, {{id::kGun, 20}});
    std::vector<std::uint16_t> arcs;
    MountFiring f = EveryMountEngages();
    // Records the arc it is handed and reports no kills. With a single mount on the ship, one
    // entry per call is expected.
    f.defend = [&](Unit&, Mount&, Unit&, std::uint16_t arc) {
        arcs.push_back(arc);
        return 0u;
    };
    SetMountFiring(f);
    // Relative bearings from the ship: 0.6, 63, 117, 181, 288 and 359 degrees.
    struct Case { std::int32_t lat, lon; std::uint16_t arc; };
    // Bits 0x1, 0x2 and 0x4 run from the bow aft on the starboard side, and 0x10, 0x20 and 0x80
    // from the bow aft to port. The first and last positions lie barely a degree apart, either
    // side of the bow, and give 0x1 and 0x10. For example, (30000, 10000) bears about 18 degrees;
    // less the course of 90 that is 288, on the port bow, so 0x20.
    for (const Case& c : {Case{-400, 40000, 0x1}, Case{-40000, 20000, 0x2}, Case{-40000, -20000, 0x4},
                          Case{400, -40000, 0x80}, Case{30000, 10000, 0x20}, Case{400, 40000, 0x10}}) {
        missile.SetLocation(LatLonPoint(c.lat, c.lon));
        arcs.clear();
        std::uint32_t ecm = 0, acoustic = 0, ircm = 0;
        EXPECT_EQ(ship.PointDefense(missile, ecm, acoustic, ircm), 0u);
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_EQ(arcs[0], c.arc) << c.lat << " " << c.lon;
    }
}

TEST_F(UnitAttacksTest, PointDefenseStopsAtTheFirstHitThenJammersAnswerMissiles)
{
    auto& ship = Add(std::make_unique<testunit::TestUnit>('S', 1));
    auto& missile = Add(std::make_unique<Weapon>(id::kSsm, 9));
    missile.SetLocation(LatLonPoint(4096, 0));
    AddMount(ship, 1, {{id::kGun, 20}});
    // AddMount returns the mount held by the unit's list, so the flag is set on the live object.
    // Mount 1 goes without it and must never fire in this test.
    AddMount(ship, 2, {{id::kGun, 20}}).mountFlags = 0x4;
    AddMount(ship, 3, {{id::kGun, 20}}).mountFlags = 0x4;
    // Each tuple is sensor id, jamming level and frequency bands. The levels differ, so the final
    // ecm figure tells which jammer was used.
    for (auto [sid, level, bands] : {std::tuple{1, 40, 0x300}, std::tuple{2, 60, 0x80}, std::tuple{3, 100, 0x80},
                                     std::tuple{4, 90, 0x1000000}}) {
        auto j = std::make_unique<ECMSensor>();
        j->SetId(static_cast<std::uint16_t>(sid));
        j->typeCode = 7;
        j->illuminateSignal = static_cast<std::uint16_t>(level);
        j->illuminateFrequency = static_cast<std::uint32_t>(bands);
        j->state = sensor::kActive;
        ship.sensors.Insert(std::move(j));
    }
    Networked(ship, 3, {});  // no contact on the missile: only mounts with flag 0x4 fire
    std::vector<std::uint16_t> fired;
    std::uint32_t kills = 2;
    MountFiring f = EveryMountEngages();
    // Captures kills by reference, so changing the variable further down alters what the installed
    // hook returns without installing it again.
    f.defend = [&](Unit&, Mount& m, Unit&, std::uint16_t) {
        fired.push_back(m.GetId());
        return kills;
    };
    SetMountFiring(f);
    std::uint32_t ecm = 10, acoustic = 0, ircm = 0;
    EXPECT_EQ(ship.PointDefense(missile, ecm, acoustic, ircm), 2u);
    // Mount 2 reported two kills, so mount 3 was not asked.
    EXPECT_EQ(fired, (std::vector<std::uint16_t>{2}));
    EXPECT_EQ(ecm, 10u);  // countermeasures only when nothing was shot down

    kills = 0;
    fired.clear();
    EXPECT_EQ(ship.PointDefense(missile, ecm, acoustic, ircm), 0u);
    EXPECT_EQ(fired, (std::vector<std::uint16_t>{2, 3}));
    // The strongest jammer that qualifies sets the level: 60 replaces the 10 passed in and wins
    // over 40, and the levels are not added up.
    EXPECT_EQ(ecm, 60u);  // 100 is not below 100; the acoustic band does not answer a missile
    EXPECT_EQ(ircm, 0u);
    EXPECT_EQ(acoustic, 0u);
}

TEST_F(UnitAttacksTest, PendingTotalsFeedTheContactsEngagementCounters)
{
    auto& ship = Add(std::make_unique<testunit::TestUnit>('S', 1));
    auto& target = Add(std::make_unique<testunit::TestUnit>('S', 2));
    Network& net = Networked(ship, 3, {&target});
    AddMount(ship, 1, {{id::kSsm, 8}});
    AddMount(ship, 2, {{id::kBomb, 8}});
    // The two missile records add up: 2 + 2 = 4 missiles, worth 4 * 50 = 200 points. The bombs go
    // to the third tally with 4 * 30 = 120 points.
    ASSERT_TRUE(ship.AddPendingAttack(Rec(2, 1, 1, 2, WeaponKind::kMissile, 50)));
    ASSERT_TRUE(ship.AddPendingAttack(Rec(2, 1, 1, 2, WeaponKind::kMissile, 50)));
    ASSERT_TRUE(ship.AddPendingAttack(Rec(2, 2, 1, 4, WeaponKind::kBomb, 30)));
    // Refers to the contact held by the network, so later recounts show through it without another
    // lookup.
    const Contact& c = *net.FindContact(2);
    EXPECT_EQ(c.engagementTallyA, 4) << "missiles engaging";
    EXPECT_EQ(c.engagementTallyB, 200) << "their damage points";
    EXPECT_EQ(c.engagementTallyC, 120) << "every other weapon's points";
    EXPECT_EQ(c.engaged, 1);
    // The next allocation starts from them.
    TargetRec::ContactFacts f;
    f.missilesEngaging = c.engagementTallyA;
    EXPECT_EQ(TargetRec(f).missilesAllocated, 4);

    // Weapons in flight read back from a file are recounted before they are counted.
    auto& w = Add(std::make_unique<testunit::TestUnit>('W', 10));
    w.targetId = 2;
    ship.AddActualAttack(w);
    ActualAttack& a = *ship.actualAttacks.Find(2);
    // Mimics a loaded state: the attacker is worth 7 while the stored total is still 0 and marked
    // for a recount. If the stale total were used, the tally below would stay at 120 instead of
    // 120 + 7 = 127.
    a.attackers[0].value = 7;
    a.otherDamage = 0;
    a.needsRecount = 1;
    net.RecountEngagements(2);
    EXPECT_EQ(c.engagementTallyC, 127);
}

TEST_F(UnitAttacksTest, ActualAttacksCountEngagementsAndVirtualMountsListMagazines)
{
    auto& ship = Add(std::make_unique<testunit::TestUnit>('S', 1));
    // An air target: every weapon in flight is worth 1 against it.
    auto& target = Add(std::make_unique<testunit::TestUnit>('P', 2));
    Network& net = Networked(ship, 3, {&target});
    auto& w1 = Add(std::make_unique<testunit::TestUnit>('W', 10));
    auto& w2 = Add(std::make_unique<testunit::TestUnit>('W', 11));
    w1.targetId = 2;
    w2.targetId = 2;
    ship.AddActualAttack(w1);
    ship.AddActualAttack(w2);
    ship.AddActualAttack(w2);
    EXPECT_TRUE(ship.IsAttackingTarget(2));
    EXPECT_EQ(net.FindContact(2)->engagementTallyC, 2) << "a weapon added twice counts once";
    EXPECT_EQ(net.FindContact(2)->engaged, 1);
    // Takes out each weapon once, although the second was added twice. The tally has to reach 0,
    // so the repeated add must not have left a second entry.
    ship.RemoveActualAttack(w1);
    ship.RemoveActualAttack(w2);
    EXPECT_FALSE(ship.IsAttackingTarget(2));
    EXPECT_EQ(net.FindContact(2)->engagementTallyC, 0);
    EXPECT_EQ(net.FindContact(2)->engaged, 0);

    auto mag = std::make_unique<Mount>(4);
    // A magazine is a Mount kept in the unit's separate magazines list. The third argument is the
    // reserved count, which comes out below as allocated.
    mag->weapons.push_back(testunit::MountEntry(1, 12, 3, id::kSsm, 12, 0, 1));
    mag->weapons.push_back(testunit::MountEntry(2, 6, 0, id::kTorpedo, 6, 0, 1));
    ship.magazines.Insert(std::move(mag));
    std::vector<VirtualMount> list;
    // Yields one row per weapon entry, not per magazine, each with the ids of its unit and
    // magazine. The two entries of magazine 4 therefore become two rows, in entry order.
    ship.CollectVirtualMounts(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].unitId, 1);
    EXPECT_EQ(list[0].mountId, 4);
    EXPECT_EQ(list[0].weaponId, id::kSsm);
    EXPECT_EQ(list[0].count, 12);
    EXPECT_EQ(list[0].allocated, 3u);
    EXPECT_EQ(list[1].weaponId, id::kTorpedo);
}

TEST_F(UnitAttacksTest, CriticalMountHitGoesDownAndComesBackAfterItsRepair)
{
    // A unit without a damage model rates 100 for repairs: the first roll always succeeds.
    auto& ship = Add(std::make_unique<testunit::TestUnit>('S', 1));
    Mount& m = AddMount(ship, 3, {{id::kGun, 20}});
    // Built with the unit id and the kind of hit; kind 2 strikes a mount. The field first then
    // names the mount by its id.
    CriticalEvent hit(1, 2);
    hit.first = 3;
    // True asks the caller to schedule the event again, at the time it has set for itself. False
    // means it is finished. Here the first call does the damage and sets up the repair an hour
    // later, and the second call carries out the repair.
    EXPECT_TRUE(hit.HandleEvent());
    EXPECT_EQ(m.state, 6u);
    EXPECT_EQ(hit.phase, 1);
    EXPECT_EQ(hit.GetTime(), World().GameTime() + 3600);
    EXPECT_TRUE(ship.Flags() & 0x1000000);
    EXPECT_FALSE(hit.HandleEvent());  // the repair
    EXPECT_EQ(m.state, 2u);
    EXPECT_FALSE(ship.Flags() & 0x1000000);

    // A sensor named by nobody is picked among the working ones.
    auto radar = std::make_unique<ECMSensor>();
    radar->SetId(4);
    radar->state = sensor::kActive;
    Sensor& s = *ship.sensors.Insert(std::move(radar));
    CriticalEvent blind(1, 5);
    EXPECT_TRUE(blind.HandleEvent());
    EXPECT_EQ(s.state, static_cast<std::uint32_t>(sensor::kDamaged));
    // The event writes the id of the sensor it picked into first, so that the repair finds the
    // same one.
    EXPECT_EQ(blind.first, 4);
    EXPECT_TRUE(ship.Flags() & 0x400000);
    EXPECT_FALSE(blind.HandleEvent());
    EXPECT_NE(s.state, static_cast<std::uint32_t>(sensor::kDamaged));
    EXPECT_FALSE(ship.Flags() & 0x400000);
}

TEST_F(UnitAttacksTest, SeededCriticalHitsPlayOutTheSameEveryTime)
{
    // The same seed gives the same critical kinds, the same damaged systems and the same fires.
    auto run = [this](std::uint32_t seed) {
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        // Seeded after the new session is made and before the first hit, so every roll that the
        // hits and their events make comes from this seed.
        World().Random().Seed(seed);
        auto& ship = Add(std::make_unique<Ship>(1, id::kDestroyer));
        for (int i = 0; i < 12; ++i) ship.ApplyCriticalHit(40, 1);
        std::string trace;
        // Bounded because a handled event may go back into the queue, and a chain that keeps
        // rescheduling itself would never empty it.
        for (int round = 0; round < 40; ++round) {
            GameEvent* e = FindNextEvent(nullptr, Code(EventType::Critical));
            if (!e) break;
            // Takes the event off the queue before it is handled, which leaves it to this loop to
            // dispose of: either it is scheduled again or it is deleted.
            CancelEvent(e);
            auto* c = static_cast<CriticalEvent*>(e);
            trace += std::to_string(c->kind) + "/" + std::to_string(c->phase) + ":" + std::to_string(c->first.Get()) + " ";
            if (c->HandleEvent()) ScheduleEvent(c);
            else delete c;
        }
        for (Mount* m = ship.mounts.First(); m; m = IDListOf<Mount>::Next(m)) trace += "m" + std::to_string(m->state);
        for (Sensor* s = ship.sensors.First(); s; s = IDListOf<Sensor>::Next(s)) trace += "s" + std::to_string(s->state.Get());
        return trace + " f" + std::to_string(ship.Flags()) + " d" + std::to_string(ship.GetDamagePercent());
    };
    const std::string first = run(1234);
    EXPECT_EQ(run(1234), first);
    EXPECT_NE(first.find(' '), std::string::npos);
    EXPECT_NE(run(99), first);
}

TEST_F(UnitAttacksTest, ShipAircraftRoomAndStationFlags)
{
    auto& ship = Add(std::make_unique<Ship>(1, id::kDestroyer));
    // Clears the facilities that the ship got from its class, so the figures below depend on
    // nothing but the three added here.
    ship.airFacilities.RemoveAll();
    struct F { std::uint16_t id; std::uint32_t type, sizes; std::uint8_t space; };
    for (const F& f : {F{1, 4, 0x6, 3}, F{2, 6, 0x40, 0}, F{3, 5, 0x20, 6}}) {
        auto a = std::make_unique<AirFacility>(f.id);
        a->type = f.type;
        a->usableSizeClass = f.sizes;
        a->capacity[0] = f.space;
        ship.airFacilities.Insert(std::move(a));
    }
    // The result is a size class bit and not a number of aircraft: 0x6 gives its highest bit, 4,
    // and 0x40 gives 64.
    EXPECT_EQ(ship.GetAircraftCapacity(1, 0), 4);   // the pad
    EXPECT_EQ(ship.GetAircraftCapacity(0, 1), 64);  // the catapult too
    EXPECT_EQ(ship.GetAircraftCapacity(0, 0), 0);
    ship.freeAircraftSpace = 100;
    struct Case { std::uint32_t flags; std::uint16_t fit; };
    // The counts agree with 3 + 0 + 6 = 9 units of space, shared out at 3, 2 and 4 units per
    // aircraft for the first three flags: 9/3 = 3, 9/2 = 4 and 9/4 = 2, rounded down.
    for (const Case& c : {Case{0x1000000, 3}, Case{0x21000000, 4}, Case{0x2000000, 2}, Case{0x4000000, 0}, Case{0, 0}}) {
        EXPECT_EQ(ship.GetFreeAircraftSpace(c.flags), c.fit) << std::hex << c.flags;
    }
    auto helo = std::make_unique<PlaneRec>(1);
    helo->count = 1;
    helo->spaceEach = 2;
    ship.aircraft.Insert(std::move(helo));
    // The helicopter takes 2 of the 9 units, and the 7 left hold two aircraft of 3 units each.
    EXPECT_EQ(ship.GetFreeAircraftSpace(0x1000000), 2);
    ship.freeAircraftSpace = 3;
    // freeAircraftSpace caps the result: 3 units hold one such aircraft, although the facilities
    // have room for two.
    EXPECT_EQ(ship.GetFreeAircraftSpace(0x1000000), 1);

    AnnexShip& cls = *FindAnnexShip(id::kDestroyer);
    // Changes the shared class record, which the ship reads at each query, so the new flags count
    // without creating the ship again.
    cls.shipFlags = 0x1 | 0x4 | 0x10000;
    EXPECT_TRUE(ship.CanSupplyFuel('S'));
    EXPECT_TRUE(ship.CanSupplyFuel('U'));
    EXPECT_FALSE(ship.CanSupplyFuel('P'));
    EXPECT_FALSE(ship.CanSupplyFuel('W'));
    EXPECT_TRUE(ship.CanReceiveFuel('S'));
    EXPECT_FALSE(ship.CanReceiveFuel('U'));
    EXPECT_TRUE(ship.CanReplenishAtSea());
    EXPECT_FALSE(ship.CanReplenishOthers());
    cls.shipFlags = 0x80000000u | 0x400000;
    EXPECT_TRUE(ship.CanSupplyFuel('P'));
    EXPECT_FALSE(ship.CanSupplyFuel('S'));
    EXPECT_TRUE(ship.CanReplenishOthers());
    auto& oiler = Add(std::make_unique<testunit::TestUnit>('S', 5));
    auto& boat = Add(std::make_unique<testunit::TestUnit>('U', 6));
    // Takes a unit id and judges by that unit. The 'S' unit is accepted and the 'U' unit refused,
    // and id 77, which belongs to no unit here, gives false as well.
    EXPECT_TRUE(ship.CanReceiveFuelFrom(oiler.GetId()));
    EXPECT_FALSE(ship.CanReceiveFuelFrom(boat.GetId()));
    EXPECT_FALSE(ship.CanReceiveFuelFrom(77));
}

TEST_F(UnitAttacksTest, SensorTableAndWeaponsText)
{
    // The words in the table and the text come from these resources, so they have to be registered
    // before anything is written.
    ResourceLoader::Register(8061486, "Active");
    ResourceLoader::Register(8061488, "Damaged");
    ResourceLoader::Register(8061485, "Magazines:");
    auto& ship = Add(std::make_unique<testunit::TestUnit>('S', 1));
    auto sonar = CreateSensorFromDatabase(id::kHullSonar);
    sonar->SetId(1);
    sonar->typeCode = 12;  // shown by the first table entry of its value
    sonar->arcs = 102;
    sonar->state = sensor::kActive;
    ship.sensors.Insert(std::move(sonar));
    auto jammer = CreateSensorFromDatabase(id::kEcm);
    jammer->SetId(2);
    jammer->arcs = 5;  // no name for these bits
    jammer->state = sensor::kDamaged;
    ship.sensors.Insert(std::move(jammer));
    // The columns are padded to fixed widths: 9 + 23 and 6 + 26 both make 32 for the name, and 13
    // + 8 and 3 + 18 make 21 for the type. The arcs take 5 and stay blank when they have no name.
    EXPECT_EQ(ship.WriteSensorTable(), std::string("Bow sonar") + std::string(23, ' ') + "Ranging Sonar" + std::string(8, ' ') +
                                           "P&S  Active\n" + "Jammer" + std::string(26, ' ') + "ECM" + std::string(18, ' ') +
                                           std::string(5, ' ') + "Damaged\n");

    AddMount(ship, 1, {{id::kGun, 20}, {9999, 1}});
    auto mag = std::make_unique<Mount>(4);
    mag->weapons.push_back(testunit::MountEntry(1, 12, 0, id::kSsm, 12, 0, 1));
    ship.magazines.Insert(std::move(mag));
    const std::string text = ship.WriteWeaponsText(4000);
    // Each mount's status lines: the mount, then its weapons whose class exists.
    EXPECT_NE(text.find("   21/40     0     READY\n   76/62 naval gun" + std::string(24, ' ') + "   20/20\n\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Unknown"), std::string::npos) << "an entry without its weapon class is left out";
    EXPECT_NE(text.find("Magazines:\n"), std::string::npos);
    EXPECT_LT(text.find("Magazines:"), text.find("12/12"));
    // The argument limits the length of the text, which is cut to exactly 10 characters here.
    EXPECT_EQ(ship.WriteWeaponsText(10).size(), 10u);
}

TEST_F(UnitAttacksTest, CriticalFlagFollowsQueuedFlooding)
{
    auto& ship = Add(std::make_unique<testunit::TestUnit>('S', 1));
    auto* flood = new CriticalEvent(1, 7);
    flood->SetTime(500);
    ScheduleEvent(flood);
    auto* fire = new CriticalEvent(2, 7);  // another unit's
    fire->SetTime(500);
    ScheduleEvent(fire);
    ship.UpdateCriticalFlag();
    EXPECT_TRUE(ship.Flags() & 0x800000);
    // Cancelling only takes the event out of the queue and does not destroy it, so it is deleted
    // by hand.
    CancelEvent(flood);
    delete flood;
    ship.UpdateCriticalFlag();
    // The flag is worked out afresh from the queue on each update. The event of unit 2 is still
    // queued and must not keep it set on unit 1.
    EXPECT_FALSE(ship.Flags() & 0x800000);
}

TEST_F(UnitAttacksTest, RelativeTargetAltitudesByInterceptFiguresAndType)
{
    AnnexWeapon w;
    struct Case { std::uint8_t valid; std::uint32_t flags, type; bool relative; };
    // The first two cases have valid intercept figures, one with flag 0x800000 and one without.
    // The other three have none, which leaves the type to separate them: 32 and 64 are not
    // relative, 2 is.
    for (const Case& c : {Case{1, 0x800000, 1, true}, Case{1, 0, 16, false}, Case{0, 0, 32, false}, Case{0, 0, 64, false},
                          Case{0, 0, 2, true}}) {
        w.intercept.valid = c.valid;
        w.weaponFlags = c.flags;
        w.weaponType = c.type;
        EXPECT_EQ(Unit::HasRelativeTargetAltitudes(w), c.relative) << c.type;
    }
}

TEST_F(UnitAttacksTest, SpeedHitsSlowTheGroupThenDetachTheShip)
{
    auto& ship = Add(std::make_unique<Ship>(1, id::kDestroyer));
    ship.sideId = 1;
    auto& other = Add(std::make_unique<Ship>(2, id::kDestroyer));
    other.sideId = 1;
    auto g = std::make_unique<Group>();
    g->SetId(50);
    g->SetGroupId(50);
    g->sideId = 1;
    auto& group = *static_cast<Group*>(World().Units().Insert(std::move(g)));
    // The fixture's turbines idle at 0 knots, which would leave the ships out of the group's limits.
    for (Ship* v : {&ship, &other}) {
        for (Propulsion* p = v->propulsion.First(); p; p = IDListOf<Propulsion>::Next(p))
            for (int b = 0; b < Propulsion::kBands; ++b)
                if (p->Band(0, b).bandSpeed == 0) p->Band(0, b).bandSpeed = 5;
        v->SetSpeed(5, 0.0, true);
    }
    group.AddMember(1, nullptr);
    group.AddMember(2, nullptr);
    // Run once both members are in, so that the first reading of the group's top speed takes in
    // both ships.
    group.RecomputeSettingSpeeds();
    const std::uint16_t top = group.SettingSpeed(3);
    ASSERT_GT(top, 0);
    // The sink is static and therefore shared by all vessels. An empty function swallows the speed
    // orders during the test, and the last line clears it again.
    Vessel::SetSpeedOrderSink([](Unit&, std::uint16_t) {});
    ship.ApplySpeedHit(true);
    ship.ApplySpeedHit(true);
    // Two hits leave about half the top speed: the group keeps station with the cripple.
    EXPECT_EQ(group.SettingSpeed(3), ship.GetMaxSpeedAtAltitude(3, 0.0, true));
    EXPECT_LT(group.SettingSpeed(3), top);
    EXPECT_EQ(group.members.Count(), 2u);
    ship.ApplySpeedHit(true);
    ship.ApplySpeedHit(true);
    // After four hits the ship is too slow to be kept: it is dropped from the group, and the other
    // one stays as the sole member.
    EXPECT_EQ(group.members.Count(), 1u);
    EXPECT_EQ(group.members.Find(1), nullptr);
    Vessel::SetSpeedOrderSink({});
}

TEST_F(UnitAttacksTest, VesselsTurnAwayFromTrackedWeapons)
{
    constexpr std::int32_t kNm = 4096;
    // Open sea, 1 km deep, two degrees each way.
    session->map = std::make_unique<Map>();
    TempFolder dir{"evade"};
    MapTestData sea(2, -2, -2, 2, 1, -100);
    ASSERT_TRUE(sea.Load(*session->map, dir.Dir()));
    World().Sides().AddSide(1);
    auto& ship = Add(std::make_unique<Ship>(1, id::kDestroyer));
    ship.sideId = 1;
    ship.SetSpeed(10, 0.0, true);
    auto& weapon = Add(std::make_unique<testunit::TestUnit>('W', 9));
    weapon.SetLocation(LatLonPoint(5 * kNm, 0));  // due north
    Network& net = Networked(ship, 3, {&weapon});
    Contact& c = *net.FindContact(9);
    EXPECT_FALSE(ship.EvadeThreat(&weapon));  // not tracked as a weapon
    EXPECT_EQ(ship.path.Count(), 0u);
    // Together with the flag set on the next line this makes the contact count as a tracked
    // weapon. Without it the same call returned false above and plotted nothing.
    c.signatureFlags = 0x4000;
    c.SetFlags(0x2);
    // Course 30 degrees off the bearing: straight away (south); 120 degrees off: a quarter turn.
    struct Case { std::uint16_t course; bool south; std::int32_t lonSign; };
    // The weapon lies due north, so its course equals its angle off the bearing. On 120 it heads
    // east of south and the ship runs west, to negative longitude; on 240 it heads west of south
    // and the ship runs east.
    for (const Case& k : {Case{30, true, 0}, Case{120, false, -1}, Case{240, false, 1}}) {
        // Drops the previous case's point, so that path.First() is the one plotted by this call.
        ship.ClearPath();
        c.course = k.course;
        ASSERT_TRUE(ship.EvadeThreat(&weapon)) << k.course;
        const PathPoint* p = ship.path.First();
        ASSERT_NE(p, nullptr);
        if (k.south) {
            EXPECT_LT(p->location.latitude, -4 * kNm);
            EXPECT_NEAR(p->location.longitude, 0, kNm / 10);
        } else {
            EXPECT_NEAR(p->location.latitude, 0, kNm / 10);
            EXPECT_GT(k.lonSign * p->location.longitude, 4 * kNm) << k.course;
        }
        // The point resumes the mission and the speed it had.
        EXPECT_EQ(p->events.Count(), 2u);
    }
    // The run also needs speed, which is ordered through a queued event for unit 1 and not set
    // directly.
    auto* run = static_cast<SetSpeedEvent*>(FindNextUnitEvent(Code(EventType::SetSpeed), nullptr, 1));
    ASSERT_NE(run, nullptr);

    // A boat that cannot run from a missile goes deep.
    auto& boat = Add(std::make_unique<Sub>(2, id::kDieselSub));
    // The boat joins the same network and so judges the threat by the very contact that is edited
    // below.
    boat.JoinNetwork(&net, 0);
    c.signatureFlags = 0;
    c.category = 0x8;
    // False means that no run was plotted, not that nothing was done: the boat has been given a
    // depth order, found in the queue below.
    EXPECT_FALSE(boat.EvadeThreat(&weapon));
    auto* deep = static_cast<SetAltEvent*>(FindNextUnitEvent(Code(EventType::SetAlt), nullptr, 2));
    ASSERT_NE(deep, nullptr);
    EXPECT_DOUBLE_EQ(deep->Altitude(), -50.0);
}

TEST_F(UnitAttacksTest, AttackAltitudesNarrowToTheBestWeaponsLaunchBand)
{
    AnnexWeapon& torpedo = *FindAnnexWeapon(id::kTorpedo);
    // In tens of metres, so -10 becomes the -100.0 expected below.
    torpedo.minLaunchAltitude_10m = -10;
    torpedo.maxLaunchAltitude_10m = -2;
    auto& boat = Add(std::make_unique<Sub>(2, id::kDieselSub));
    AddMount(boat, 9, {{id::kTorpedo, 4}});
    double low = 0, high = 0, bandLow = 0, bandHigh = 0;
    boat.GetPerformanceRange(1, bandLow, bandHigh);
    // Makes sure that the boat can go deeper than the torpedo allows. Otherwise the lower limit
    // would not move and the check on it would prove nothing.
    ASSERT_LT(bandLow, -100.0);
    boat.GetAttackAltitudeRangeFor(torpedo.legalTargets, low, high);
    EXPECT_DOUBLE_EQ(low, -100.0);
    EXPECT_DOUBLE_EQ(high, bandHigh);  // a maximum that is not positive leaves the top as it was
    // No weapon for air targets: the boat's own band.
    boat.GetAttackAltitudeRangeFor(0x4, low, high);
    EXPECT_DOUBLE_EQ(low, bandLow);
    EXPECT_DOUBLE_EQ(high, bandHigh);
}

TEST_F(UnitAttacksTest, ALostVesselIsCheckedForVictoryAndAnnounced)
{
    ResourceLoader::Register(ResourceLoader::kMessageBase + 0x223, " has been sunk");
    auto& ship = Add(std::make_unique<Ship>(1, id::kDestroyer));
    ship.name = "Kestrel";
    // The counter runs on across tests, so the check compares it with its value before the loss.
    const unsigned checks = VictoryChecks();
    // Has to exist before the ship is destroyed, so that the window call made during OnDestroyed
    // is logged.
    UICallLog screens;
    ship.OnDestroyed();
    EXPECT_EQ(VictoryChecks(), checks + 1);
    EXPECT_EQ(screens.Count(UICall::StaffWindow), 1u);
}

}  // namespace
