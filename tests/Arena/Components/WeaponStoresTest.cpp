/*
 * Checks that the weapons in a unit's magazines can be handled as one pool. Magazines are first
 * flattened into a list of stores, and the allocate and draw calls then work on that list for a
 * given unit and weapon. Their last argument decides whether the magazines themselves change too,
 * so the tests compare the list and the mounts after a call. Units reach the pool of a base
 * through their group id, and a weapon with no entry yet gets one made for it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Arena/Components/Mount.h"
#include "Arena/Components/WeaponStores.h"
#include "Arena/Entities/WorldAccessors.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

constexpr std::uint16_t kMissile = 7, kBomb = 8;

class WeaponStoresTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MakeSession();
    }
    testunit::TestUnit& AddUnit(char letter, std::uint16_t id)
    {
        auto u = std::make_unique<testunit::TestUnit>(letter, id);
        if (letter == 'B') u->SetGroupType('B');
        // The world owns the unit from here on, so the reference is good for as long as the unit
        // stays in the world.
        return *static_cast<testunit::TestUnit*>(World().Units().Insert(std::move(u)));
    }
    /// A magazine with one entry per (weapon, count, room) given.
    static Mount& AddMagazine(Unit& u, std::uint16_t id, std::initializer_list<std::array<std::uint16_t, 3>> entries,
                              std::uint16_t capacity = 100)
    {
        auto m = std::make_unique<Mount>(id);
        m->mountFlags = Mount::kFlagMagazine;
        m->capacity = capacity;
        std::uint16_t n = 1;
        for (const auto& e : entries) {
            Mount::WeaponEntry w;
            w.id = n++;
            w.weaponId = e[0];
            w.count = e[1];
            w.maxCount = e[2];
            m->weapons.push_back(w);
        }
        Mount* in = u.magazines.Insert(std::move(m));
        // The entries were pushed straight into the vector, so the free capacity has to be worked
        // out afterwards, once they are all in.
        in->RecalculateFreeCapacity();
        return *in;
    }
};

TEST_F(WeaponStoresTest, ReturnsGoWhereThereIsRoomThenAreForcedIn)
{
    Unit& cv = AddUnit('S', 1);
    AddMagazine(cv, 1, {{kMissile, 0, 10}});
    WeaponStoreList stores = CollectWeaponStores({1});
    ASSERT_TRUE(AllocateWeaponsToVirtualMounts(4, stores, 1, kMissile, false));
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0].count, 4);
    EXPECT_EQ(cv.magazines.Find(1)->weapons[0].count, 0);  // the list only

    // Twelve into two entries of room 5: 5 and 5, then the last 2 forced in one at a time.
    Unit& ship = AddUnit('S', 2);
    Mount& a = AddMagazine(ship, 1, {{kBomb, 0, 5}}, 5);
    Mount& b = AddMagazine(ship, 2, {{kBomb, 0, 5}}, 5);
    stores = CollectWeaponStores({2});
    ASSERT_TRUE(AllocateWeaponsToVirtualMounts(12, stores, 2, kBomb, true));
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(stores[0].count, 6);
    EXPECT_EQ(stores[1].count, 6);
    // The list's own copy of the capacity grows with the magazine's: five held, one forced in,
    // six.
    EXPECT_EQ(stores[0].capacity, 6);
    EXPECT_EQ(a.weapons[0].count, 6);
    EXPECT_EQ(b.weapons[0].count, 6);
    EXPECT_EQ(a.capacity, 6);  // grown by what was forced in
    EXPECT_EQ(a.freeCapacity, 0);
    EXPECT_EQ(a.weapons[0].maxCount, 6);
}

TEST_F(WeaponStoresTest, DrawingFailsUnchangedWhenTheStoresHoldTooFew)
{
    Unit& cv = AddUnit('S', 1);
    Mount& m = AddMagazine(cv, 1, {{kMissile, 3, 10}});
    WeaponStoreList stores = CollectWeaponStores({1});
    // A copy taken before the draw, because asking for 4 where 3 are held must not take the 3 and
    // then fail.
    const WeaponStoreList before = stores;
    EXPECT_FALSE(DrawWeaponsFromVirtualMounts(4, stores, 1, kMissile, true));
    EXPECT_EQ(stores[0].count, before[0].count);
    EXPECT_EQ(m.weapons[0].count, 3);
    EXPECT_TRUE(DrawWeaponsFromVirtualMounts(2, stores, 1, kMissile, true));
    EXPECT_EQ(m.weapons[0].count, 1);
    EXPECT_EQ(CountAllocatedWeapons(stores, 1, kMissile), 1u);
}

TEST_F(WeaponStoresTest, AFacilityOfABaseSharesTheBasesStores)
{
    Unit& base = AddUnit('B', 10);
    Unit& field = AddUnit('F', 11);
    field.SetGroupId(10);
    Unit& other = AddUnit('F', 12);  // belongs to no base
    Mount& m = AddMagazine(base, 1, {{kMissile, 8, 10}});
    EXPECT_TRUE(ShareWeaponStores(11, 10));
    EXPECT_FALSE(ShareWeaponStores(12, 10));
    EXPECT_FALSE(ShareWeaponStores(12, 99));
    // Equal ids count as sharing although the test adds no unit 99, while 12 and 99 above do not.
    EXPECT_TRUE(ShareWeaponStores(99, 99));
    WeaponStoreList stores = CollectWeaponStores({10, 11, 12});
    // Unit 11 has no magazine of its own, so the five come out of the base's eight and leave
    // three.
    EXPECT_TRUE(DrawWeaponsFromVirtualMounts(5, stores, 11, kMissile, true));
    EXPECT_EQ(m.weapons[0].count, 3);
    // Three missiles are still in the list, but they belong to a base that unit 12 has no part in.
    EXPECT_FALSE(DrawWeaponsFromVirtualMounts(1, stores, other.GetId(), kMissile, true));
}

TEST_F(WeaponStoresTest, AWeaponNoMagazineHoldsGetsAnEntryInTheFirstSharingMagazineOrANewOne)
{
    Unit& cv = AddUnit('S', 1);
    Mount& m = AddMagazine(cv, 3, {{kMissile, 2, 10}}, 10);
    WeaponStoreList stores = CollectWeaponStores({1});
    ASSERT_TRUE(AllocateWeaponsToVirtualMounts(3, stores, 1, kBomb, true));
    // The list must gain the new entry as well as the magazine, or a later draw on the same list
    // would not find the bombs.
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(stores[1].mountId, 3);
    EXPECT_EQ(stores[1].weaponId, kBomb);
    EXPECT_EQ(stores[1].count, 3);
    ASSERT_EQ(m.weapons.size(), 2u);
    EXPECT_EQ(m.weapons[1].count, 3);
    EXPECT_EQ(m.weapons[1].loadSize, 1);

    // A unit without magazines gets a new one.
    Unit& bare = AddUnit('S', 2);
    // Starts empty, as there is no magazine to collect from; the call itself appends the store for
    // the magazine it makes.
    WeaponStoreList none;
    ASSERT_TRUE(AllocateWeaponsToVirtualMounts(2, none, 2, kBomb, true));
    ASSERT_EQ(bare.magazines.Count(), 1u);
    EXPECT_EQ(bare.magazines.First()->weapons[0].count, 2);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].mountId, bare.magazines.First()->GetId());
}

TEST_F(WeaponStoresTest, ForcingStopsAndReportsWhenEveryEntryIsFull)
{
    Unit& cv = AddUnit('S', 1);
    // Count, room and capacity all stand at the top of a 16-bit number, so forcing in one more
    // would wrap the count to 0.
    AddMagazine(cv, 1, {{kMissile, 0xFFFF, 0xFFFF}}, 0xFFFF);
    WeaponStoreList stores = CollectWeaponStores({1});
    EXPECT_TRUE(AllocateWeaponsToVirtualMounts(2, stores, 1, kMissile, false));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("65535"), std::string::npos);
    // The total is 65537, which no longer fits 16 bits, so the count over several entries has to
    // be summed in a wider type.
    EXPECT_EQ(CountAllocatedWeapons(stores, 1, kMissile), 0xFFFFu + 2u);  // the rest in a new entry
}

}  // namespace
