#include <gtest/gtest.h>

#include <memory>

#include "Arena/Entities/Unit.h"
#include "annex/AnnexLists.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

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
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    template <class T>
    T& Add(std::unique_ptr<T> u)
    {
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
            e.maxCount = count;
            m->weapons.push_back(e);
        }
        m->capacity = 40;
        m->RecalculateFreeCapacity();
        return *u.mounts.Insert(std::move(m));
    }
};

TEST_F(UnitAttacksTest, FindSonobuoyPicksByLevelCountAndMode)
{
    // Levels: the fixture's sensorless buoy 0, plain hydrophone 2, directional hydrophone 3, pinger 15
    // (2 when the mode has bit 0x2).
    auto& ship = Add(std::make_unique<testunit::TestUnit>('S', 1));
    AddMount(ship, 1, {{id::kSonobuoy, 5}, {id::kPlainBuoy, 3}, {id::kGun, 50}});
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

}  // namespace
