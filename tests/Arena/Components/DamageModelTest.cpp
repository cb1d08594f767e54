// The built-in ship and submarine damage models: damage classes and armour, sinking, speed levels,
// critical hits and their stored layouts.
#include <gtest/gtest.h>

#include <memory>

#include "Arena/Components/CriticalEvent.h"
#include "Arena/Components/DamageModel.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/MessageEvents.h"
#include "Event/SpeedEvents.h"
#include "Event/UnitFateEvents.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

TEST(DamageClass, ByKindCalibreAndAmount)
{
    struct Case { std::uint32_t type, amount, expected; };
    // Type bits and amount decide together. Type 32 rises from 1 to 3 to 4 as the amount goes 9,
    // 30, 51, and adding bit 0x40000 turns the 3 into 14. Type 16 changes class between 50 and 51.
    // Type 0 gives 36, as does the mix 4 | 16.
    for (const Case c : {Case{32, 30, 3}, Case{32, 9, 1}, Case{32, 51, 4}, Case{32 | 0x40000, 30, 14}, Case{64 | 0x80000, 5, 31},
                         Case{64 | 0x80000 | 0x1000000, 5, 23}, Case{64, 21, 7}, Case{0x800, 100, 9}, Case{4 | 16, 10, 36},
                         Case{8, 1000, 0}, Case{16, 50, 10}, Case{16, 51, 11}, Case{32768 | 0x800000, 1, 19}, Case{0, 1, 36}})
        EXPECT_EQ(GetDamageClass(c.type, c.amount), c.expected) << std::hex << c.type << std::dec << " " << c.amount;
}

TEST(DamageClass, ArmourDividesWithHalvesRoundedUp)
{
    struct Case { std::uint32_t amount, type, level, expected; };
    // At level 2, type 32 is cut to a quarter: 5 gives 1.25 and so 1, 2 gives 0.5 and rounds up to
    // 1, 1 gives 0.25 and so 0. Type 64 is only halved, 40 to 20. Bit 0x80000000 passes armour, so
    // 100 stays 100 where it was 0 without it.
    for (const Case c : {Case{40, 64, 2, 20}, Case{5, 32, 2, 1}, Case{2, 32, 2, 1}, Case{1, 32, 2, 0}, Case{45, 32, 3, 11},
                         Case{100, 0x800, 3, 0}, Case{100, 0x800 | 0x80000000, 3, 100}, Case{30, 32, 1, 30}, Case{7, 8, 1, 0}})
        EXPECT_EQ(ApplyArmor(c.amount, c.type, c.level), c.expected) << c.amount << " " << std::hex << c.type << std::dec << " L" << c.level;
}

// Most tests build their own model over the one ship, with the capacity, damage and armour they
// need, and read the outcome from the event queue. The ship mainly serves as the unit the events
// are posted for.
class VesselDamageTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        annexdata::AddWeaponRunFixtureRecords();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        auto s = std::make_unique<Ship>(7, id::kDestroyer);
        ship = static_cast<Ship*>(World().Units().Insert(std::move(s)));
    }
    void TearDown() override
    {
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    // Lists the events without taking them: the queue still holds them, so the pointers are dead
    // after ClearQueue. The cast relies on T being the class that belongs to the event code.
    template <class T>
    std::vector<T*> QueuedOf(EventType t)
    {
        std::vector<T*> out;
        for (GameEvent* e = FindNextEvent(nullptr, Code(t)); e; e = FindNextEvent(e, Code(t))) out.push_back(static_cast<T*>(e));
        return out;
    }
    void ClearQueue()
    {
        // Only the types listed here are removed. A test that counts another type must add it, or
        // events of earlier steps will be counted as well.
        for (EventType t : {EventType::UnitDestroyed, EventType::UnitDamaged, EventType::CriticalDamage, EventType::SpeedHit,
                            EventType::SpeedRepair, EventType::DamageModelMessage})
            while (GameEvent* e = FindNextEvent(nullptr, Code(t))) {
                // Cancelling takes the event out of the queue but does not free it. It has to come
                // first, or the queue would keep a pointer to deleted memory.
                CancelEvent(e);
                delete e;
            }
    }

    // Not owned: the world's unit list holds the ship, so the pointer is valid until the base
    // TearDown.
    Ship* ship = nullptr;
};

TEST_F(VesselDamageTest, AHitReachingTheCapacitySinksLaterAHitOfTheWholeCapacityAtOnce)
{
    // The sinking delay is rolled, so several rounds check its range and its steps of ten seconds.
    for (int trial = 0; trial < 20; ++trial) {
        ClearQueue();
        // Arguments are capacity, damage so far and armour. 60 plus 40 reaches 100 exactly, which
        // already counts as sunk.
        DamageModel_Ship m(ship, 100, 60, 0);
        EXPECT_TRUE(m.ApplyDamage(40, 32, 0, 0));
        EXPECT_EQ(m.GetDamage(), 100u);
        auto sunk = QueuedOf<UnitDestroyedEvent>(EventType::UnitDestroyed);
        ASSERT_EQ(sunk.size(), 1u);
        EXPECT_GE(sunk[0]->Delay(), 20u);
        EXPECT_LE(sunk[0]->Delay(), 120u);
        EXPECT_EQ(sunk[0]->Delay() % 10, 0u);
        EXPECT_TRUE(QueuedOf<CriticalDamageEvent>(EventType::CriticalDamage).empty()) << "a sunk ship takes no criticals";
        EXPECT_FALSE(m.ApplyDamage(40, 32, 0, 0)) << "already sunk";
    }
    ClearQueue();
    DamageModel_Ship armoured(ship, 1200, 0, 4);
    // Armour 4 would weaken an ordinary hit. The flag bypasses it, so the blow fills all 1200
    // points in one go and the delay is 0 instead of 20 to 120.
    EXPECT_TRUE(armoured.ApplyDamage(damage::kDestroyAmount, damage::kIgnoresArmour, 0, 0));
    auto sunk = QueuedOf<UnitDestroyedEvent>(EventType::UnitDestroyed);
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0]->Delay(), 0u);
}

TEST_F(VesselDamageTest, FragmentationAgainstArmourDoesNoDamageButCausesCriticals)
{
    DamageModel_Ship m(ship, 100, 0, 1);
    // False reports that no damage was done, though the hit has an effect: a critical event with a
    // count of at least 1 and an amount of 0, and no damage event.
    EXPECT_FALSE(m.ApplyDamage(30, damage::kFragmentation, 0, 0));
    EXPECT_EQ(m.GetDamage(), 0u);
    auto crit = QueuedOf<CriticalDamageEvent>(EventType::CriticalDamage);
    ASSERT_EQ(crit.size(), 1u);
    EXPECT_GE(crit[0]->count.Get(), 1u);
    EXPECT_EQ(crit[0]->amount.Get(), 0u);
    EXPECT_TRUE(QueuedOf<UnitDamagedEvent>(EventType::UnitDamaged).empty());
}

TEST_F(VesselDamageTest, ClassesBuildTheirModelsFromTheirRecords)
{
    // The criticals field means that they must occur. False makes no claim, since an ordinary hit
    // may roll some; only fire is checked for their absence.
    struct Case {
        const char* name;
        std::uint16_t cls;
        std::uint32_t amount, type;
        std::uint32_t capacity, armour, damage;
        bool criticals;
    };
    // Fragmentation on armour 2 does nothing but still strikes; armour-piercing is halved.
    for (const Case c : {Case{"armour 2, fragments", id::kArmouredCruiser, 30, damage::kFragmentation, 300, 2, 0, true},
                         Case{"armour 2, AP", id::kArmouredCruiser, 40, 64, 300, 2, 20, false},
                         Case{"unarmoured, HE", id::kBigTarget, 300, 32, 1200, 0, 300, false},
                         Case{"unarmoured, fire", id::kBigTarget, 512, damage::kFire, 1200, 0, 512, false}}) {
        SCOPED_TRACE(c.name);
        ClearQueue();
        // Every round uses id 30 again, which is why the ship is marked removed at the end of the
        // loop.
        Ship& s = static_cast<Ship&>(*World().Units().Insert(std::make_unique<Ship>(30, c.cls)));
        // Checks that the class chose the ship model, and gives access to Armour, which the test
        // reads through the derived type.
        auto* m = dynamic_cast<DamageModel_Ship*>(s.damageModel);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetCapacity(), c.capacity);
        EXPECT_EQ(m->Armour(), c.armour);
        s.damageModel->ApplyDamage(c.amount, c.type, 0, 0);
        // The armour-piercing row shows the whole path: 40 points of type 64 on armour 2 are
        // halved, so 20 are recorded.
        EXPECT_EQ(m->GetDamage(), c.damage);
        if (c.criticals) {
            auto crit = QueuedOf<CriticalDamageEvent>(EventType::CriticalDamage);
            ASSERT_EQ(crit.size(), 1u);
            EXPECT_GE(crit[0]->count.Get(), 1u);
        }
        if (c.type == damage::kFire) {
            EXPECT_TRUE(QueuedOf<CriticalDamageEvent>(EventType::CriticalDamage).empty());
        }
        s.MarkRemoved();
    }

    // An airstrip of one runway takes hits as cuts; a surface burst's full amount destroys it.
    Facility strip(id::kAirstrip);
    EXPECT_EQ(strip.targetType, Facility::kTargetRunway);
    ASSERT_NE(dynamic_cast<DamageModel_Runway*>(strip.damageModel), nullptr);
    EXPECT_EQ(strip.damageModel->GetCapacity(), 300u);
    ClearQueue();
    // False means the runway survived, not that the hit had no effect: the cuts travel in the
    // critical event. The return value turns true only on destruction, as with the full amount
    // below.
    EXPECT_FALSE(strip.damageModel->ApplyDamage(500, 8192, 0, 0));
    auto cuts = QueuedOf<CriticalDamageEvent>(EventType::CriticalDamage);
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0]->count.Get(), 100u) << "a surface burst under the full amount cuts the runway 100 times";
    ClearQueue();
    EXPECT_TRUE(strip.damageModel->ApplyDamage(0xEFFF, 8192, 0, 0));
    EXPECT_EQ(QueuedOf<UnitDestroyedEvent>(EventType::UnitDestroyed).size(), 1u);
}

TEST_F(VesselDamageTest, FireAndFloodingAddDamageWithoutCriticals)
{
    for (std::uint32_t type : {damage::kFire, damage::kFlooding}) {
        ClearQueue();
        DamageModel_Ship m(ship, 100, 0, 0);
        EXPECT_TRUE(m.ApplyDamage(60, type, 0, 0));
        EXPECT_EQ(m.GetDamage(), 60u);
        EXPECT_TRUE(QueuedOf<CriticalDamageEvent>(EventType::CriticalDamage).empty()) << type;
        EXPECT_EQ(QueuedOf<UnitDamagedEvent>(EventType::UnitDamaged).size(), 1u);
        auto speed = QueuedOf<SpeedHitEvent>(EventType::SpeedHit);
        ASSERT_EQ(speed.size(), 1u);
        // The event carries the number of levels lost by this hit, here from 0 to 2, since the
        // model started undamaged.
        EXPECT_EQ(speed[0]->Count(), 2) << "60 % is level 2";
    }
}

TEST_F(VesselDamageTest, SpeedLevelsAtAQuarterHalfThreeQuartersAndNinetyPercent)
{
    struct Case { std::uint32_t damage, level; };
    // The limits belong to the higher level: 24 is still level 0 and 25 is level 1, 89 is level 3
    // and 90 is level 4.
    for (const Case c : {Case{24, 0}, Case{25, 1}, Case{49, 1}, Case{50, 2}, Case{75, 3}, Case{89, 3}, Case{90, 4}, Case{99, 4}})
        EXPECT_EQ(DamageModel_Ship(ship, 100, c.damage, 0).GetSpeedDamageLevel(), c.level) << c.damage;

    DamageModel_Ship m(ship, 100, 95, 0);
    // Repairing nothing reports false, so it must not count as a repair.
    EXPECT_FALSE(m.Repair(0));
    EXPECT_TRUE(m.Repair(95));
    EXPECT_EQ(m.GetDamage(), 0u);
    auto repaired = QueuedOf<SpeedRepairEvent>(EventType::SpeedRepair);
    ASSERT_EQ(repaired.size(), 1u);
    // Going from 95 to 0 damage wins back all four speed levels in a single event.
    EXPECT_EQ(repaired[0]->Count(), 4);
    DamageModel_Ship sunk(ship, 100, 100, 0);
    EXPECT_FALSE(sunk.Repair(10)) << "a sunk ship is not repaired";
}

TEST_F(VesselDamageTest, ASubmarineSinksAtOnceAndRecordsLackArmour)
{
    DamageModel_Sub sub(ship, 100, 90);
    // 90 plus 30 would be 120, but the damage stops at the capacity of 100. Where a ship gets a
    // rolled delay, the submarine goes at once.
    EXPECT_TRUE(sub.ApplyDamage(30, 32, 0, 0));
    auto sunk = QueuedOf<UnitDestroyedEvent>(EventType::UnitDestroyed);
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0]->Delay(), 0u);
    EXPECT_EQ(sub.GetDamage(), 100u);

    ByteWriter w;
    ModelStreamOut out(w);
    sub.Save(&out);
    // Four words of four bytes. The ship's record below has a fifth for armour, so the two layouts
    // are not interchangeable.
    EXPECT_EQ(w.Size(), 16u) << "kind, reserved, capacity, damage";
    DamageModel_Ship armoured(ship, 300, 12, 3);
    ByteWriter ws;
    ModelStreamOut outs(ws);
    armoured.Save(&outs);
    ASSERT_EQ(ws.Size(), 20u) << "kind, reserved, capacity, damage, armour";

    // Load expects the stream behind the first word, because the kind must be read earlier to
    // choose the model class. The named string keeps the bytes alive as long as the reader.
    const std::string afterKind = ws.Data().substr(4);
    ByteReader r(afterKind);  // after the kind word, as the unit reads it
    // Starts with zeros so that the values checked below can only come from the stream.
    DamageModel_Ship back(ship, 0, 0, 0);
    ModelStreamIn in(r);
    back.Load(&in);
    EXPECT_EQ(back.GetCapacity(), 300u);
    EXPECT_EQ(back.GetDamage(), 12u);
    EXPECT_EQ(back.Armour(), 3u);
}

TEST_F(VesselDamageTest, CriticalHitsAreDrawnByTheUnit)
{
    DamageModel_Ship m(ship, 100, 0, 0);
    bool criticals = false;
    // A roll of 1 in six leaves no criticals, so the test tries up to 30 times. Each try uses an
    // undamaged model, or the damage would add up and change the odds. The queue keeps the last
    // hit's event for the storage check.
    for (int i = 0; i < 30 && !criticals; ++i) {
        ClearQueue();
        DamageModel_Ship fresh(ship, 100, 0, 0);
        fresh.ApplyDamage(30, 32, 0, 0);
        criticals = !QueuedOf<CriticalDamageEvent>(EventType::CriticalDamage).empty();
    }
    ASSERT_TRUE(criticals) << "300 / 70 = 4 plus a roll less 4 is positive five times in six";
    CriticalDamageEvent* e = QueuedOf<CriticalDamageEvent>(EventType::CriticalDamage)[0];
    ByteWriter w;
    e->Write(w);
    // One type byte and four words of four bytes. Read starts behind the type byte, hence the cut
    // at 1 below.
    ASSERT_EQ(w.Size(), 17u);
    CriticalDamageEvent back;
    const std::string afterType = w.Data().substr(1);
    ByteReader r(afterType);
    back.Read(r, testunit::CurrentFileVersion());
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(back.count.Get(), e->count.Get());
    EXPECT_EQ(back.damageType, 32u);

    // A count no hit gives is refused.
    ByteWriter bad;
    bad.u32(7);
    // The second word is the count. All bits set lies beyond what a hit can give, so Read must
    // mark the reader as failed instead of accepting it.
    bad.u32(0xFFFFFFFFu);
    bad.u32(1);
    bad.u32(32);
    ByteReader rb(bad.Data());
    CriticalDamageEvent refused;
    refused.Read(rb, testunit::CurrentFileVersion());
    EXPECT_FALSE(rb.ok());
}

using FacilityDamageTest = VesselDamageTest;

TEST_F(FacilityDamageTest, AFacilityIsDestroyedOnlyByItsCheck)
{
    ClearQueue();
    // The facility model works over a ship here, so the test needs no facility of its own.
    DamageModel_Facility m(ship, 200, 0, 0);
    World().SetGameTime(5000);
    EXPECT_TRUE(m.ApplyDamage(150, 32, 0, 0));
    EXPECT_EQ(m.GetDamage(), 150u);
    EXPECT_EQ(m.GetDamagePercent(), 75u);
    auto checks = QueuedOf<DamageModelMessageEvent>(EventType::DamageModelMessage);
    ASSERT_EQ(checks.size(), 1u);
    // A hit that leaves the facility standing puts the check 180 seconds later: 5000 plus 180.
    // Until then the facility is damaged but not destroyed.
    EXPECT_EQ(checks[0]->GetTime(), 5180u);
    EXPECT_TRUE(QueuedOf<UnitDestroyedEvent>(EventType::UnitDestroyed).empty());
    // A second hit before the check queues no second one.
    EXPECT_TRUE(m.ApplyDamage(10, 32, 0, 0));
    EXPECT_EQ(QueuedOf<DamageModelMessageEvent>(EventType::DamageModelMessage).size(), 1u);

    // Percent by percent: 50 % never, above it twice the excess in a hundred.
    struct Case { std::uint32_t damage; bool rolls; };
    for (const Case c : {Case{100, false}, Case{102, true}, Case{0, false}}) {
        DamageModel_Facility f(ship, 200, c.damage, 0);
        // A changed generator state shows that a roll was drawn. With a capacity of 200, damage
        // 100 is exactly 50 % and draws nothing, while 102 is 51 % and does.
        const RandomGen::Block before = World().Random().SaveBlock();
        f.HandleMessage(0, 0, nullptr);
        EXPECT_EQ(World().Random().SaveBlock() != before, c.rolls) << c.damage;
    }
    EXPECT_FALSE(DamageModel_Facility(ship, 200, 200, 0).HandleMessage(7, 0, nullptr)) << "other codes do nothing";
    // The check destroys when the roll falls under twice the percent above 50: 2 in 100 at 51 %, 50 at 75 %.
    for (const auto& [damage, chance] : {std::pair{102u, 2u}, std::pair{150u, 50u}}) {
        int destroyed = 0;
        for (int trial = 0; trial < 300; ++trial) {
            ClearQueue();
            // Looks at the roll in advance: save the state, draw, then put the state back so that
            // HandleMessage draws the same number. This checks every single outcome and not just
            // the rate.
            const RandomGen::Block before = World().Random().SaveBlock();
            const std::uint16_t roll = RandomRoll(100);
            ASSERT_TRUE(World().Random().LoadBlock(before));
            DamageModel_Facility f(ship, 200, damage, 0);
            const bool gone = f.HandleMessage(0, 0, nullptr);
            // At damage 102 the excess over 50 % is 1, doubled to 2, so only rolls below 2
            // destroy. At 150 it is 25, doubled to 50.
            ASSERT_EQ(gone, roll < chance) << damage << " roll " << roll;
            EXPECT_EQ(QueuedOf<UnitDestroyedEvent>(EventType::UnitDestroyed).size(), gone ? 1u : 0u);
            destroyed += gone ? 1 : 0;
        }
        // At 2 in 100, the 300 trials bring about six losses. With far fewer trials this check
        // could fail by chance.
        EXPECT_GT(destroyed, 0) << damage;
    }

    // Filling the capacity: a check one second on, which always destroys.
    ClearQueue();
    World().SetGameTime(6000);
    EXPECT_TRUE(m.ApplyDamage(500, 32, 0, 0));
    // The model already stood at 160 from the two hits above; 500 more is held at the capacity of
    // 200.
    EXPECT_EQ(m.GetDamage(), 200u);
    checks = QueuedOf<DamageModelMessageEvent>(EventType::DamageModelMessage);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0]->GetTime(), 6001u);
    EXPECT_TRUE(QueuedOf<CriticalDamageEvent>(EventType::CriticalDamage).empty());
    // At 100 % the chance is twice 50, so it covers every roll in a hundred and needs no seed.
    EXPECT_TRUE(m.HandleMessage(0, 0, nullptr));
    EXPECT_EQ(QueuedOf<UnitDestroyedEvent>(EventType::UnitDestroyed).size(), 1u);
    EXPECT_TRUE(m.ApplyDamage(10, 32, 0, 0)) << "full damage: true, nothing changes";

    // Stored and recorded layouts.
    ByteWriter w;
    ModelStreamOut out(w);
    m.Save(&out);
    EXPECT_EQ(w.Size(), 24u);
    // This load starts behind the first eight bytes, not four as with the ship model, so the two
    // readers must not be swapped.
    const std::string bytes = w.Data().substr(8);
    ByteReader r(bytes);
    ModelStreamIn in(r);
    // No unit is needed to load and read back the numbers.
    DamageModel_Facility back(nullptr, 0, 0, 0);
    back.Load(&in);
    EXPECT_EQ(back.GetCapacity(), 200u);
    EXPECT_EQ(back.GetDamage(), 200u);
    // Unlike a sunk ship, a facility at full damage can still be repaired: 200 less 50 is 150.
    // Without damage, Repair returns false.
    EXPECT_TRUE(m.Repair(50));
    EXPECT_EQ(m.GetDamage(), 150u);
    EXPECT_FALSE(DamageModel_Facility(ship, 200, 0, 0).Repair(5));
}

TEST_F(FacilityDamageTest, RunwayHitsBecomeCuts)
{
    struct Case { std::uint32_t amount, type, armour, cuts; bool destroyed; };
    // Ordinary hits fit one cut for each 50 points begun: 120 gives 3, 49 gives 1 and 0 none.
    // Armour acts first, so 40 of type 64 at level 2 becomes 20 and one cut. The 500-point rows
    // with 8192 or 4096 give a flat 100, and 0xEFFF destroys without cutting.
    for (const Case c : {Case{120, 32, 0, 3, false}, Case{49, 32, 0, 1, false}, Case{0, 32, 0, 0, false},
                         Case{500, 8192, 0, 100, false}, Case{500, 4096 | 0x800, 0, 100, false},
                         Case{0xEFFF, 8192, 0, 0, true}, Case{120, 16384, 0, 3, false}, Case{40, 64, 2, 1, false}}) {
        SCOPED_TRACE(std::to_string(c.amount) + " " + std::to_string(c.type));
        ClearQueue();
        DamageModel_Runway m(ship, 300, c.armour);
        EXPECT_EQ(m.ApplyDamage(c.amount, c.type, 0, 0), c.destroyed);
        EXPECT_EQ(m.Destroyed(), c.destroyed);
        // A runway keeps no damage points, even when destroyed. Its state has to be read from
        // Destroyed or from the percentage, which jumps to 100.
        EXPECT_EQ(m.GetDamage(), 0u);
        auto cuts = QueuedOf<CriticalDamageEvent>(EventType::CriticalDamage);
        // A hit worth no cuts must post no event at all, not one with a count of 0.
        ASSERT_EQ(cuts.size(), c.cuts ? 1u : 0u);
        if (c.cuts) {
            EXPECT_EQ(cuts[0]->count.Get(), c.cuts);
        }
        EXPECT_EQ(QueuedOf<UnitDestroyedEvent>(EventType::UnitDestroyed).size(), c.destroyed ? 1u : 0u);
        if (c.destroyed) {
            EXPECT_FALSE(m.ApplyDamage(0xEFFF, 8192, 0, 0)) << "a destroyed runway ignores hits";
            EXPECT_EQ(m.GetDamagePercent(), 100u);
        }
    }
    ByteWriter w;
    ModelStreamOut out(w);
    DamageModel_Runway(ship, 300, 1).Save(&out);
    // 22 is not a multiple of four, so this record is not made of four-byte words alone like those
    // of the ship and the submarine.
    EXPECT_EQ(w.Size(), 22u);
}

}  // namespace
