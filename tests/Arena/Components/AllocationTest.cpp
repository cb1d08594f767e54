/*
 * Checks how AllocateWeaponsToTargets turns attack records into weapon quantities and shared
 * pools, and how BuildAllocationTargets orders the targets. Fixture answers the allocator's
 * questions from two maps through callbacks, and Rec builds the records. The call changes records
 * and pools in place, so the tests read both afterwards. Its first flag switches the handing out
 * of weapons on; without it the pools are still built and duplicates dropped, but the quantities
 * end at 0.
 */
#include <gtest/gtest.h>

#include <map>

#include "Arena/Components/Allocation.h"

namespace {

struct Fixture {
    std::map<std::uint16_t, std::uint16_t> ratings;             // weapon -> warhead rating
    std::map<std::uint16_t, TargetRec::ContactFacts> contacts;  // target -> facts
    std::uint16_t planeId = 0;

    // The callbacks hold a pointer to this fixture, so it must outlive the returned value and stay
    // where it is. Changes to the maps after the call are still seen.
    AllocationWorld World()
    {
        AllocationWorld w;
        // Asks count first, because indexing alone would add an entry for an unknown weapon; such
        // a weapon rates 0.
        w.warheadRating = [this](std::uint16_t id) { return ratings.count(id) ? ratings[id] : std::uint16_t{0}; };
        w.isPlane = [this](std::uint16_t id) { return id == planeId; };
        // The first id is ignored, so every attacker sees the same facts. For an unknown target
        // the answer is false and f stays as it was.
        w.contact = [this](std::uint16_t, std::uint16_t target, TargetRec::ContactFacts& f) {
            if (!contacts.count(target)) return false;
            f = contacts[target];
            return true;
        };
        return w;
    }
    // The tests use category 0x1 for surface, 0x2 for underwater and 0x4 for air targets. A second
    // call with the same id replaces the first.
    void Target(std::uint16_t id, std::uint32_t category, std::uint8_t size, std::uint16_t missilesEngaging = 0)
    {
        TargetRec::ContactFacts f;
        f.id = id;
        f.category = category;
        f.size = size;
        f.missilesEngaging = missilesEngaging;
        contacts[id] = f;
    }
};

AttackRec Rec(std::uint16_t attacker, std::uint16_t target, std::uint16_t mount, std::uint16_t weapon, std::uint32_t type,
              std::uint8_t available, std::uint16_t value)
{
    AttackRec a;
    a.attackerId = attacker;
    a.targetId = target;
    a.mountId = mount;
    a.weaponId = weapon;
    a.weaponEntryId = 1;
    a.weaponType = type;
    // On the way in, quantity is the stock on hand; after the allocation it is the number given to
    // this target. The stock then lives on in the pool's count.
    a.quantity = available;
    a.damageValue = value;
    return a;
}

TEST(Allocation, SurfaceTargetTakesWhatItsPointsNeed)
{
    struct Case {
        const char* what;
        std::uint32_t type;
        std::uint8_t available;
        std::uint16_t value;
        std::uint8_t expected;
    };
    // Size 0 needs 180 points with a missile threshold of 2.
    for (const Case& c : {Case{"4 bombs of 50", WeaponKind::kBomb, 4, 50, 4}, Case{"short pool gives all", WeaponKind::kBomb, 3, 50, 3},
                          Case{"missiles add the threshold", WeaponKind::kMissile, 10, 50, 180 / 50 + 1 + 2}}) {
        Fixture f;
        f.ratings[7] = 50;
        f.Target(30, 0x1, 0);
        std::vector<AttackRec> recs{Rec(1, 30, 1, 7, c.type, c.available, c.value)};
        std::vector<VirtualMount> pools;
        EXPECT_TRUE(AllocateWeaponsToTargets(recs, pools, true, false, f.World())) << c.what;
        ASSERT_EQ(recs.size(), 1u);
        // 180 / 50 is 3 in whole numbers, plus 1 to cover the rest makes 4 bombs, and a stock of 3
        // gives all 3. Missiles add the threshold: 3 + 1 + 2 = 6 of 10, which leaves 4 in the
        // pool.
        EXPECT_EQ(recs[0].quantity, c.expected) << c.what;
        ASSERT_EQ(pools.size(), 1u);
        EXPECT_EQ(pools[0].allocated, c.expected) << c.what;
        EXPECT_EQ(pools[0].count, c.available - c.expected) << c.what;
        // Records point into the pools vector, so growing or reordering it after the call would
        // leave them dangling.
        EXPECT_EQ(recs[0].pool, &pools[0]);
    }
}

TEST(Allocation, WithoutAutoAllocateOnlyPoolsAndTheResultAnswer)
{
    Fixture f;
    f.ratings[7] = 50;
    f.Target(30, 0x1, 0);
    std::vector<AttackRec> recs{Rec(1, 30, 1, 7, WeaponKind::kBomb, 4, 50), Rec(1, 30, 1, 7, WeaponKind::kBomb, 4, 50)};
    std::vector<VirtualMount> pools;
    EXPECT_TRUE(AllocateWeaponsToTargets(recs, pools, false, false, f.World()));
    ASSERT_EQ(recs.size(), 1u) << "the duplicate is dropped";
    EXPECT_EQ(recs[0].quantity, 0);
    // The pool holds 4 and not 8: two equal records speak of the same stock.
    EXPECT_EQ(pools[0].count, 4);
    // A record with a status never makes the answer true.
    std::vector<AttackRec> bad{Rec(1, 30, 1, 7, WeaponKind::kBomb, 4, 50)};
    // The status alone makes the difference, since the record is otherwise the one that got
    // weapons above.
    bad[0].status = AttackStatus::kOutOfRange;
    std::vector<VirtualMount> none;
    EXPECT_FALSE(AllocateWeaponsToTargets(bad, none, true, false, f.World()));
    EXPECT_EQ(bad[0].quantity, 0);
}

TEST(Allocation, PoolsAreOrderedByWarheadRating)
{
    Fixture f;
    f.ratings = {{1, 10}, {2, 90}, {3, 50}};
    f.Target(30, 0x1, 16);
    // Different mounts give three separate pools. The records come in the order of weapons 1, 2,
    // 3, so the expected 2, 3, 1 can only come from the ratings 90, 50, 10.
    std::vector<AttackRec> recs{Rec(1, 30, 1, 1, WeaponKind::kGun, 9, 10), Rec(1, 30, 2, 2, WeaponKind::kMissile, 9, 90),
                                Rec(1, 30, 3, 3, WeaponKind::kBomb, 9, 50)};
    std::vector<VirtualMount> pools;
    AllocateWeaponsToTargets(recs, pools, false, false, f.World());
    ASSERT_EQ(pools.size(), 3u);
    EXPECT_EQ(pools[0].weaponId, 2);
    EXPECT_EQ(pools[1].weaponId, 3);
    EXPECT_EQ(pools[2].weaponId, 1);
    EXPECT_EQ(pools[0].missile, 1);
}

TEST(Allocation, AirTargetsTakeWeaponsOnlyWithTwoMissilesToGo)
{
    for (std::uint16_t engaging : {0, 1}) {
        Fixture f;
        f.ratings[5] = 40;
        f.Target(30, 0x4, 2, engaging);
        std::vector<AttackRec> recs{Rec(1, 30, 1, 5, WeaponKind::kMissile, 4, 1), Rec(2, 30, 1, 5, WeaponKind::kMissile, 4, 1)};
        // The slower record stands first on purpose: the choice must follow the time to impact and
        // not the place in the vector.
        recs[0].timeToImpact = 40;
        recs[1].timeToImpact = 30;
        recs[0].shotInterval = recs[1].shotInterval = 20;
        std::vector<VirtualMount> pools;
        AllocateWeaponsToTargets(recs, pools, true, false, f.World());
        if (engaging == 1) {
            EXPECT_EQ(recs[0].quantity + recs[1].quantity, 0) << "remaining 1 gets nothing";
        } else {
            // The faster one first (30), then the other (40 < 30 + 20).
            EXPECT_EQ(recs[0].quantity, 1);
            EXPECT_EQ(recs[1].quantity, 1);
        }
    }
}

TEST(Allocation, UnderwaterTargetGetsOneTorpedo)
{
    Fixture f;
    f.ratings[3] = 100;
    f.Target(30, 0x2, 4);
    std::vector<AttackRec> recs{Rec(1, 30, 1, 3, WeaponKind::kTorpedo, 6, 100)};
    std::vector<VirtualMount> pools;
    AllocateWeaponsToTargets(recs, pools, true, false, f.World());
    // One torpedo is given although six are on hand, which leaves five.
    EXPECT_EQ(recs[0].quantity, 1);
    EXPECT_EQ(pools[0].count, 5);
}

TEST(Allocation, AircraftGunOnlyWhenOthersLeaveTheTargetShort)
{
    Fixture f;
    f.ratings = {{1, 10}, {2, 50}};
    f.planeId = 1;
    f.Target(30, 0x1, 0);
    // The two bombs bring 2 x 50 = 100 of the 180 points needed. The gun could fill the gap of 80
    // with 8 bursts of 10, yet an aircraft's gun gives just one. It is listed first and still
    // waits for the bombs.
    std::vector<AttackRec> recs{Rec(1, 30, 1, 1, WeaponKind::kGun, 100, 10), Rec(1, 30, 2, 2, WeaponKind::kBomb, 2, 50)};
    std::vector<VirtualMount> pools;
    AllocateWeaponsToTargets(recs, pools, true, false, f.World());
    EXPECT_EQ(recs[1].quantity, 2);
    EXPECT_EQ(recs[0].quantity, 1) << "one gun burst tops up the short target";
}

TEST(Allocation, TargetOrderServesAirTargetsFirst)
{
    Fixture f;
    f.Target(30, 0x1, 16);
    f.Target(31, 0x4, 1);
    f.Target(32, 0x1, 1);
    // The air target stands in the middle and the larger surface target before the smaller, so
    // only the air target has to move.
    std::vector<AttackRec> recs{Rec(1, 30, 1, 1, WeaponKind::kBomb, 1, 1), Rec(1, 31, 1, 1, WeaponKind::kBomb, 1, 1),
                                Rec(1, 32, 1, 1, WeaponKind::kBomb, 1, 1)};
    const std::vector<TargetRec> t = BuildAllocationTargets(recs, false, f.World());
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].targetId, 31);
    EXPECT_EQ(t[1].targetId, 30) << "higher missile threshold first";
    EXPECT_EQ(t[2].targetId, 32);
    const std::vector<TargetRec> all = BuildAllocationTargets(recs, true, f.World());
    // With the flag set, the last target asks for 65000 points, far beyond the 180 of a size 0
    // surface target.
    EXPECT_EQ(all[2].pointsNeeded, 65000);
}

}  // namespace
