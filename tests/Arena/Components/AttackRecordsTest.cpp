/*
 * Checks the bookkeeping of an attack, from single weapon-on-target records up to the totals held
 * against one target. One sample record is streamed, labelled, pooled and added up, so its numbers
 * recur in the expected values. The readers take no version argument: the layout they expect
 * follows the file version of the current session, a global that the tests set before reading an
 * older stream. The annex tables are shared state as well, filled before each test and reset after
 * it.
 */
#include <gtest/gtest.h>

#include <string>

#include "Arena/Components/Attacks.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "common/ResourceLoader.h"
#include "common/IDListOfFileMgr.h"
#include "support/AnnexTestData.h"

namespace {

namespace id = annexdata::id;

// Later expectations lean on these numbers: quantity 4 times damageValue 50 is the 200 of the
// pending totals, and target 44 is the id of the pending attack. The shot interval must stay
// nonzero, or an old stream reading back 0 would prove nothing.
AttackRec Sample()
{
    AttackRec a;
    a.timeToImpact = 0x01020304;
    a.readyDelay = 17;
    a.attackerId = 3;
    a.guidingUnitId = 3;
    a.targetSensorId = 9;
    a.targetId = 44;
    a.aimLatitude = -12345;
    a.aimLongitude = 67890;
    a.mountId = 2;
    a.weaponEntryId = 5;
    a.weaponId = id::kSsm;
    a.quantity = 4;
    a.status = 0;
    a.damageValue = 50;
    a.weaponType = 1;
    a.interceptSpeed = 550;
    a.shotInterval = 30;
    return a;
}

/// A session reading a file of the given version (not yet loaded).
struct FileSession {
    Session s;
    explicit FileSession(FormatVersion v)
    {
        s.fileVersion = v;
        SetCurrentSession(&s);
    }
    // Clears the global pointer before the member session is destroyed, so nothing is left
    // pointing at it. Keep one of these alive at a time: the end of either would leave no current
    // session.
    ~FileSession() { SetCurrentSession(nullptr); }
};

class AttackRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { annexdata::FillFixtureAnnexes(); }
    void TearDown() override { annexdata::ResetAnnexes(); }
};

TEST_F(AttackRecordsTest, RecordListRoundTripsAndOldStreamsLackTheShotInterval)
{
    std::vector<AttackRec> list{Sample(), Sample()};
    list[1].status = 0x0401;
    ByteWriter w;
    WriteAttackRecList(w, list);
    // A 16-bit count, then 43 bytes for each record: 2 + 2 * 43 = 88.
    EXPECT_EQ(w.Data().size(), 2u + 2 * 43);
    {
        ByteReader r(w.Data());
        std::vector<AttackRec> back;
        ASSERT_TRUE(ReadAttackRecList(r, back));
        EXPECT_EQ(r.Left(), 0u);
        ASSERT_EQ(back.size(), 2u);
        EXPECT_TRUE(back[0].SameValues(list[0]));
        EXPECT_TRUE(back[1].SameValues(list[1]));
    }
    // A 3.6 file's records end before the shot interval.
    ByteWriter old;
    old.u16(1);
    ByteWriter one;
    Sample().Write(one);
    // The shot interval is the last two bytes of a record, so 43 - 2 = 41 bytes give the older
    // form.
    old.bytes(one.Data().substr(0, 41));
    // Must be in place before the read; without it the reader would expect 43 bytes and run out of
    // data.
    FileSession session(FormatVersion(3, 6, 0, 0));
    ByteReader r(old.Data());
    std::vector<AttackRec> back;
    ASSERT_TRUE(ReadAttackRecList(r, back));
    EXPECT_EQ(back[0].shotInterval, 0);
    EXPECT_EQ(back[0].interceptSpeed, 550);
}

TEST_F(AttackRecordsTest, BadListsFailAndKeepWhatWasThere)
{
    std::vector<AttackRec> kept{Sample()};
    ByteWriter w;
    WriteAttackRecList(w, {Sample(), Sample()});
    const std::string bytes = w.Data();
    // Three ways to run short: the second record lacks its last byte, a count of 65535 is followed
    // by a single byte, and the count itself is cut in half.
    for (const std::string& bad : {bytes.substr(0, bytes.size() - 1), std::string("\xFF\xFF\x00", 3), bytes.substr(0, 1)}) {
        ByteReader r(bad);
        std::vector<AttackRec> list = kept;
        EXPECT_FALSE(ReadAttackRecList(r, list));
        EXPECT_FALSE(r.ok());
        // Still the one record from before. In the first case a whole record was readable ahead of
        // the cut, and even that must not reach the caller's list.
        ASSERT_EQ(list.size(), 1u);
    }
}

TEST_F(AttackRecordsTest, LabelsTakeTheFirstReasonInTableOrder)
{
    const std::string title = FindAnnexWeapon(id::kSsm)->FullTitle();
    struct Case { std::uint16_t status; std::uint8_t quantity; std::string prefix; };
    // Table order is not bit order: 0x0001 and 0x0200 win over 0x0400, but so does 0x0800. A
    // reason also hides the quantity, even a zero one. 0x8000 matches no row yet is not zero, so
    // the title stands alone, without "2 x ".
    for (const Case& c : {Case{0x0400, 3, "Out Of Range : "}, Case{0x0401, 3, "No Ammo Ready : "},
                          Case{0x0600, 0, "Not BOL Capable : "}, Case{0x0800 | 0x0400, 1, "Target Too Close : "},
                          Case{0, 3, "3 x "}, Case{0x8000, 2, ""}}) {
        AttackRec a = Sample();
        a.status = c.status;
        a.quantity = c.quantity;
        // A label holds at most 63 characters, prefix included, so a long prefix costs the title
        // its end.
        EXPECT_EQ(a.Label(), (c.prefix + title).substr(0, 63)) << c.status;
    }
    // None left: the resource's text (the compiled file holds it with its closing zero), then the title.
    ResourceLoader::Register(8061342, std::string("All x \0", 7));
    AttackRec none = Sample();
    none.status = 0;
    none.quantity = 0;
    EXPECT_EQ(none.Label(), "All x " + title);
    // Registered texts outlive the test, so this one is taken out again.
    ResourceLoader::Unregister(8061342);
    // Each status row on its own names itself.
    for (int i = 1; i < AttackStatus::kRows; ++i)
        EXPECT_STREQ(AttackStatus::FirstReason(AttackStatus::Table()[i].bit), AttackStatus::Table()[i].name);
    EXPECT_EQ(AttackStatus::FirstReason(0), nullptr);
}

TEST_F(AttackRecordsTest, TargetNeedsFromTheContact)
{
    struct Case {
        const char* what;
        TargetRec::ContactFacts facts;
        std::uint16_t threshold, points;
    };
    auto facts = [](std::uint32_t category, std::uint8_t size, std::uint32_t damage = 0) {
        TargetRec::ContactFacts f;
        f.id = 5;
        f.category = category;
        f.size = size;
        f.battleDamage = damage;
        return f;
    };
    // Same category and size as the "size 16" case, so 3 and 400 in place of 8 and 750 can only
    // come from the identified contact's own defence and capacity.
    TargetRec::ContactFacts identified = facts(0x1, 16);
    identified.identified = true;
    identified.damageCapacity = 400;
    identified.missileDefence = 3;
    TargetRec::ContactFacts base = facts(0x400, 1);
    TargetRec::ContactFacts seen = facts(0x1, 16);
    seen.detectionType = 4;
    // Light damage takes size 16 from 750 to three quarters of it: 562.5, cut to 562.
    for (const Case& c : {Case{"air target", facts(0x4, 16), 2, 0}, Case{"size 16", facts(0x1, 16), 8, 750},
                          Case{"size 16 lightly damaged", facts(0x1, 16, 1), 8, 562},
                          Case{"size 8 badly damaged", facts(0x1, 8, 4), 4, 125}, Case{"size 1", facts(0x1, 1), 0, 30},
                          Case{"identified", identified, 3, 400}, Case{"unknown base", base, 8, 1000},
                          Case{"detection type 4", seen, 2, 180}}) {
        const TargetRec t(c.facts);
        EXPECT_EQ(t.targetId, 5) << c.what;
        EXPECT_EQ(t.missileThreshold, c.threshold) << c.what;
        EXPECT_EQ(t.pointsNeeded, c.points) << c.what;
    }
}

TEST_F(AttackRecordsTest, EffectiveDamageCountsMissilesBeyondTheThreshold)
{
    TargetRec t;
    t.missileThreshold = 2;
    t.missilesAllocated = 5;
    t.missilePoints = 300;
    t.pointsAllocated = 40;
    // Two of the five missiles are used up by the threshold, and the rest bring their share of the
    // points: 300 * (5 - 2) / 5 = 180. The 40 points of other weapons count in full.
    EXPECT_EQ(t.EffectiveDamage(), 180u + 40u);
    // Exactly at the threshold no missile gets through, so only the other weapons' 40 is left.
    t.missilesAllocated = 2;
    EXPECT_EQ(t.EffectiveDamage(), 40u);
    // No 16-bit wrap on the way.
    t.pointsAllocated = 65000;
    t.missilesAllocated = 60000;
    t.missilePoints = 60000;
    t.missileThreshold = 0;
    // The sum, 125000, is beyond 65535 although each input fits in 16 bits.
    EXPECT_EQ(t.EffectiveDamage(), 65000u + 60000u);
}

TEST_F(AttackRecordsTest, PoolsGatherRecordsOfOneAttackerMountAndWeapon)
{
    std::vector<AttackRec> recs(3, Sample());
    recs[1].targetId = 45;  // same pool, another target
    recs[2].mountId = 7;
    std::vector<VirtualMount> pools;
    PoolAttackRecords(pools, recs);
    ASSERT_EQ(pools.size(), 2u);
    // Both records draw on the same weapons, so the pool holds 4 and not 4 + 4 = 8.
    EXPECT_EQ(pools[0].count, 4);
    // Records point into the vector itself; growing or reallocating it afterwards would leave
    // these pointers dangling.
    EXPECT_EQ(recs[0].pool, &pools[0]);
    EXPECT_EQ(recs[1].pool, &pools[0]);
    EXPECT_EQ(recs[2].pool, &pools[1]);
    // The weapons now belong to the pools, so no record still claims a share.
    for (const AttackRec& a : recs) EXPECT_EQ(a.quantity, 0);
}

TEST_F(AttackRecordsTest, PendingTotalsSplitMissilesFromOtherWeapons)
{
    PendingAttack p(44);
    AttackRec missile = Sample();
    AttackRec gun = Sample();
    gun.weaponType = 8;
    gun.quantity = 10;
    gun.damageValue = 3;
    gun.weaponEntryId = 6;
    p.AddRecord(missile);
    p.AddRecord(gun);
    PendingAttack::Totals t = p.GetTotals();
    EXPECT_EQ(t.missileCount, 4u);
    EXPECT_EQ(t.missileDamage, 200u);
    EXPECT_EQ(t.otherDamage, 30u);
    AttackRec other = gun;
    other.quantity = 9;
    // One differing field, here quantity 9 against 10, is enough for no match, and the record
    // stays in place.
    EXPECT_FALSE(p.RemoveRecord(other));
    EXPECT_TRUE(p.RemoveRecord(gun));
    EXPECT_EQ(p.GetTotals().otherDamage, 0u);
}

TEST_F(AttackRecordsTest, PendingAttackStreamsByVersion)
{
    PendingAttack p(44);
    p.flag = 1;
    p.AddRecord(Sample());
    ByteWriter w;
    p.Write(w);
    {
        ByteReader r(w.Data());
        // Built without an id, so the 44 below has to come from the stream.
        PendingAttack back;
        back.Read(r);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(back.GetId(), 44);
        EXPECT_EQ(back.flag, 1);
        ASSERT_EQ(back.attacks.size(), 1u);
        EXPECT_TRUE(back.attacks[0].SameValues(Sample()));
    }
    // Before 3.7.0.0: no id, no flag, records without the shot interval.
    ByteWriter old;
    old.u16(1);
    ByteWriter one;
    Sample().Write(one);
    old.bytes(one.Data().substr(0, 41));
    FileSession session(FormatVersion(3, 6, 5, 0));
    ByteReader r(old.Data());
    // The old layout carries no id, so the one given here must survive the read.
    PendingAttack back(44);
    back.Read(r);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(back.GetId(), 44);
    EXPECT_EQ(back.flag, 0);
    // A cut record leaves the attack empty.
    const std::string cutBytes = w.Data().substr(0, w.Data().size() - 3);
    ByteReader cut(cutBytes);
    PendingAttack none(3);
    none.Read(cut);
    EXPECT_FALSE(cut.ok());
    EXPECT_TRUE(none.attacks.empty());
}

TEST_F(AttackRecordsTest, ActualAttackTotalsAndOldLayouts)
{
    ActualAttack a(12);
    // The second flag picks the total that the third value goes to: 40 to missiles here, 7 to
    // other weapons for attacker 101.
    a.AddAttacker(100, {true, true, 40});
    a.AddAttacker(101, {true, false, 7});
    a.AddAttacker(100, {true, true, 40});  // already counted
    EXPECT_EQ(a.missileCount, 1u);
    EXPECT_EQ(a.missileDamage, 40u);
    EXPECT_EQ(a.otherDamage, 7u);
    // Only the id is passed; the amount taken off comes from what was stored when the attacker was
    // added.
    a.RemoveAttacker(100);
    EXPECT_EQ(a.missileCount, 0u);
    EXPECT_EQ(a.missileDamage, 0u);
    ActualAttack air(13);
    air.airTarget = 1;
    // Against an air target a hit counts as 1, whatever the weapon's damage of 40.
    EXPECT_EQ(air.AddAttacker(5, {true, true, 40}).value, 1);

    ByteWriter w;
    a.Write(w);
    ByteReader r(w.Data());
    ActualAttack back;
    back.Read(r);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(back.needsRecount, 1);
    // A default WeaponInfo means the weapon was not found. The 7 read from the stream is then kept
    // instead of falling to zero.
    back.Recount([](std::uint16_t) { return ActualAttack::WeaponInfo{}; }, false);
    EXPECT_EQ(back.otherDamage, 7u);
    EXPECT_EQ(back.needsRecount, 1);  // the weapon is gone

    // 2.1.2.0 .. 3.7.0.0: two u32 in place of the air byte; older: nothing.
    struct Case { FormatVersion v; std::size_t tail; };
    for (const Case& c : {Case{FormatVersion(3, 0, 0, 0), 8}, Case{FormatVersion(2, 0, 0, 0), 0}}) {
        ByteWriter o;
        o.u16(12);
        o.u16(1);
        o.u16(101);
        o.u16(7);
        // Bytes 9, 0, 0, 0 are a little-endian 9, followed by a zero u32. The first of the pair is
        // read as missileDamage.
        for (std::size_t i = 0; i < c.tail; ++i) o.u8(static_cast<std::uint8_t>(i == 0 ? 9 : 0));
        FileSession session(c.v);
        ByteReader rr(o.Data());
        ActualAttack old;
        old.Read(rr);
        ASSERT_TRUE(rr.ok());
        // Nothing left over shows that the whole tail was consumed, which matters when more data
        // follows in a file.
        EXPECT_EQ(rr.Left(), 0u);
        EXPECT_EQ(old.missileDamage, c.tail ? 9u : 0u);
    }
}

}  // namespace
