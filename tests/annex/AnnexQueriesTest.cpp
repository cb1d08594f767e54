// Weapon and warhead queries, loadout counting, sensor cross references and dialog lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "annex/AnnexLists.h"
#include "annex/AnnexTypes.h"
#include "annex/CrossReference.h"
#include "annex/DiskAnnexLists.h"
#include "support/AnnexTestData.h"

namespace {

using namespace annexdata;

// Checks the figures computed from annex records, such as warhead and target ratings and loadout
// counts, and the dialog lists and sensor searches built over them. Records refer to each other by
// id and are looked up in global lists, so the tests insert what they need there and reset the
// lists afterwards. AnnexQueries starts empty and adds records through its helpers;
// AnnexDialogLists starts from the fixture database with button lists and cross references built.
// Target ratings are cached in the weapon, so a record must be complete before it is first rated,
// or have its caches reset after a change.
class AnnexQueries : public ::testing::Test {
protected:
    void SetUp() override { ResetAnnexes(); }
    void TearDown() override { ResetAnnexes(); }

    AnnexWarhead& Warhead(std::uint16_t hid, std::uint32_t kind, std::uint16_t capacity, std::uint16_t number)
    {
        auto h = std::make_unique<AnnexWarhead>();
        h->id = hid;
        h->kind = kind;
        h->capacity = capacity;
        h->number = number;
        // Taken before the pointer is moved away. Moving a unique_ptr leaves the object where it
        // is, so the reference stays good for as long as the list keeps the record.
        AnnexWarhead& ref = *h;
        WarheadAnnex->Insert(std::move(h));
        return ref;
    }
    // The warhead ids are not checked here, so a test can name missing ones on purpose. Their
    // order matters, since the rating search goes through them in turn.
    AnnexWeapon& Weapon(std::uint16_t wid, WeaponType type, std::uint32_t targets, AnnexIdList warheads)
    {
        auto w = std::make_unique<AnnexWeapon>();
        w->id = wid;
        w->weaponType = static_cast<std::uint32_t>(type);
        w->legalTargets = targets;
        w->warheads = std::move(warheads);
        AnnexWeapon& ref = *w;
        WeaponAnnex->Insert(std::move(w));
        return ref;
    }
    // Several records may name the same weapon; the loadout and mount tests use this to draw on
    // one weapon more than once.
    WeaponRec& Rec(std::uint16_t rid, std::uint16_t weapon, std::uint16_t count)
    {
        auto r = std::make_unique<WeaponRec>();
        r->id = rid;
        r->weaponId = weapon;
        r->count = count;
        WeaponRec& ref = *r;
        WeaponRecAnnex->Insert(std::move(r));
        return ref;
    }
};

// The rating is capacity times number, with a number of 0 counted as 1: 300 x 4 gives 1200 and 300
// x 0 gives 300. Ordinary products stop at 65534, which keeps 65535 for a nuclear warhead. Nuclear
// combined with cluster is rated as an ordinary 10 x 1. Each row has its own warhead and weapon
// id, so no row sees another's records.
TEST_F(AnnexQueries, WarheadRatingTable)
{
    struct C { std::uint32_t kind; std::uint16_t capacity, number, rating; };
    std::uint16_t next = 1;
    for (const C& c : {C{kDamageHighExplosive, 300, 4, 1200}, C{kDamageHighExplosive, 300, 0, 300},
                       C{kDamageHighExplosive, 20000, 4, 65534},  // saturates instead of wrapping to 14464
                       C{kDamageSensor, 500, 1, 0}, C{0, 500, 1, 0}, C{0x80000000u, 7, 2, 14},
                       C{kDamageNuclearSub, 1, 1, 65535}, C{kDamageNuclearAir | kDamageCluster, 10, 1, 10}}) {
        Warhead(next, c.kind, c.capacity, c.number);
        const AnnexWeapon& w = Weapon(next, WeaponType::Missile, kTargetSurface, {next});
        EXPECT_EQ(w.GetWarheadRating(), c.rating) << std::hex << c.kind << std::dec << " " << c.capacity << "x" << c.number;
        ++next;
    }
}

// A nuclear warhead rates 65535, the largest value the type holds, so no later warhead could raise
// the result.
TEST_F(AnnexQueries, NuclearWarheadStopsTheSearch)
{
    Warhead(1, kDamageNuclearAir, 1, 1);
    const AnnexWeapon& w = Weapon(1, WeaponType::DepthCharge, kTargetSubmarine, {1, 99});  // 99 is never looked up
    EXPECT_EQ(w.GetWarheadRating(), 65535);
    EXPECT_TRUE(w.HasSpecialWarhead());
    EXPECT_TRUE(w.IsPayloadWeapon());
}

// For the kind kDamageWeapon the capacity is a weapon id and not a charge. Warhead 2 leads to
// weapon 57, which rates 450 x 2 = 900. Warhead 3 stands first in the list and leads nowhere,
// which must not end the search before warhead 2.
TEST_F(AnnexQueries, PayloadWarheadRatesAsTheCarriedWeapon)
{
    Warhead(1, kDamageHighExplosive, 450, 2);
    Weapon(57, WeaponType::Bomb, 0x7E0, {1});
    Warhead(2, kDamageWeapon, 57, 1);
    Warhead(3, kDamageWeapon, 58, 1);  // weapon 58 does not exist: contributes nothing
    const AnnexWeapon& dispenser = Weapon(60, WeaponType::Missile, kTargetSurface, {3, 2});
    EXPECT_EQ(dispenser.GetWarheadRating(), 900);
}

TEST_F(AnnexQueries, PayloadCycleEndsAndIsStable)
{
    // Weapon 1 carries weapon 2, which carries weapon 1 again.
    Warhead(1, kDamageWeapon, 2, 1);
    Warhead(2, kDamageWeapon, 1, 1);
    Warhead(3, kDamageHighExplosive, 100, 1);
    const AnnexWeapon& a = Weapon(1, WeaponType::Missile, kTargetSurface, {1, 3});
    const AnnexWeapon& b = Weapon(2, WeaponType::Missile, kTargetSurface, {2});
    // Asked first on purpose: the walk goes from weapon 2 to weapon 1 and meets weapon 2 again,
    // where it has to turn back and still count warhead 3. Rating weapon 1 afterwards must not be
    // spoilt by what this walk left behind.
    EXPECT_EQ(b.GetWarheadRating(), 100);  // through a, whose own warhead gives 100
    EXPECT_EQ(a.GetWarheadRating(), 100);
    EXPECT_EQ(a.GetWarheadRating(), 100);
}

// The chain uses the ids from 1 to 65535, the whole range of a 16-bit id without 0, so a walk
// without a depth limit would go through 65535 nested weapons.
TEST_F(AnnexQueries, PayloadChainDeeperThanTheLimitIsCutAndReported)
{
    // Weapon k carries weapon k + 1 through warhead k; the last holds a 77 kg charge.
    constexpr std::uint16_t kLast = 65535;
    for (std::uint32_t k = 1; k < kLast; ++k) {
        Warhead(static_cast<std::uint16_t>(k), kDamageWeapon, static_cast<std::uint16_t>(k + 1), 1);
        Weapon(static_cast<std::uint16_t>(k), WeaponType::Missile, kTargetSurface, {static_cast<std::uint16_t>(k)});
    }
    Warhead(kLast, kDamageHighExplosive, 77, 1);
    Weapon(kLast, WeaponType::Missile, kTargetSurface, {kLast});

    const AnnexWeapon& top = *FindAnnexWeapon(1);
    EXPECT_EQ(top.GetWarheadRating(), 0);  // the charge is far past the limit
    EXPECT_TRUE(top.PayloadNestsTooDeep());
    // A chain of exactly the limit rates whole; one more weapon is too deep.
    const auto atLimit = static_cast<std::uint16_t>(kLast - kMaxPayloadDepth + 1);
    // With the 32 levels named in the message below, atLimit is 65535 - 32 + 1 = 65504, and
    // weapons 65504 to 65535 make a chain of 32. Starting one id lower makes it 33.
    EXPECT_EQ(FindAnnexWeapon(atLimit)->GetWarheadRating(), 77);
    EXPECT_FALSE(FindAnnexWeapon(atLimit)->PayloadNestsTooDeep());
    EXPECT_TRUE(FindAnnexWeapon(atLimit - 1)->PayloadNestsTooDeep());

    const auto problems = CheckAnnexReferences();
    // One problem for each weapon that starts too long a chain: 65535 - 32 = 65503, the ids from 1
    // up to the one just before atLimit.
    ASSERT_EQ(problems.size(), std::size_t{kLast} - kMaxPayloadDepth);
    EXPECT_EQ(problems.front(), "weapon 1: payload weapons nest deeper than 32 levels; the deeper ones are ignored");
}

TEST_F(AnnexQueries, EveryRatingIsWalkedOnceNotOncePerPath)
{
    // Twenty layers of two weapons, each carrying both weapons of the next layer: a million paths.
    constexpr std::uint16_t kLayers = 20;
    Warhead(1000, kDamageHighExplosive, 333, 1);
    for (std::uint16_t layer = 0; layer < kLayers; ++layer)
        for (std::uint16_t i = 0; i < 2; ++i) {
            // Weapon ids run in pairs: layer 0 has 1 and 2, layer 1 has 3 and 4. Subtracting i
            // brings both members of a pair to the same base, so 1 and 2 both carry 3 and 4. The
            // warhead with a weapon's id carries that weapon, so the same numbers serve as warhead
            // ids.
            const auto wid = static_cast<std::uint16_t>(1 + 2 * layer + i);
            Warhead(wid, kDamageWeapon, wid, 1);
            AnnexIdList carried;
            if (layer + 1 < kLayers)
                carried = {static_cast<std::uint16_t>(wid - i + 2), static_cast<std::uint16_t>(wid - i + 3)};
            else
                carried = {1000};
            Weapon(wid, WeaponType::Missile, kTargetSurface, carried);
        }
    // Both weapons of a layer lead to the same charge, and the result is still 333 and not 666 or
    // more: ratings along different paths are not added up.
    EXPECT_EQ(FindAnnexWeapon(1)->GetWarheadRating(), 333);

    // Thirty weapons each carrying all the others: the cycles end and all rate as weapon 1's charge.
    ResetAnnexes();
    Warhead(1000, kDamageHighExplosive, 500, 1);
    for (std::uint16_t w = 1; w <= 30; ++w) Warhead(w, kDamageWeapon, w, 1);
    for (std::uint16_t w = 1; w <= 30; ++w) {
        AnnexIdList carried;
        for (std::uint16_t other = 1; other <= 30; ++other)
            if (other != w) carried.push_back(other);
        if (w == 1) carried.push_back(1000);
        Weapon(w, WeaponType::Missile, kTargetSurface, carried);
    }
    // Counts down so that weapon 1, the one with the charge, is rated last. The others must find
    // 500 through the cycles without its rating having been asked for first.
    for (std::uint16_t w = 30; w >= 1; --w) EXPECT_EQ(FindAnnexWeapon(w)->GetWarheadRating(), 500) << w;
    // Weapons that carry each other in a circle are not reported as a reference problem.
    EXPECT_TRUE(CheckAnnexReferences().empty());
}

// The missing id 42 comes first and is skipped by the rating, the kinds and the classification
// alike. Warhead 1 alone gives 10 x 3 = 30, and its cluster and fragmentation kinds set both top
// flag bits.
TEST_F(AnnexQueries, MissingWarheadCountsAsNothing)
{
    Warhead(1, kDamageCluster | kDamageFragmentation, 10, 3);
    AnnexWeapon& w = Weapon(1, WeaponType::Bomb, 0x7E0, {42, 1});
    EXPECT_EQ(w.GetWarheadRating(), 30);
    EXPECT_EQ(w.GetWarheadKinds(), kDamageCluster | kDamageFragmentation);
    EXPECT_TRUE(w.IsPayloadWeapon());
    w.ClassifyWarheads();
    EXPECT_EQ(w.weaponFlags & 0xC0000000u, 0xC0000000u);
}

TEST_F(AnnexQueries, TargetRatingEdgeCases)
{
    Warhead(1, kDamageHighExplosive, 500, 1);
    AnnexWeapon& ssm = Weapon(1, WeaponType::Missile, kTargetSurface, {1});
    ssm.surfaceHitNear_pct = 80;
    ssm.maxLaunchRange_dnm = 100;
    // The warhead rating of 500 at 80 percent gives 400, and a range of 100, or 10 nm, leaves that
    // unchanged. The next weapon differs only in its range of 5 and drops to a hundredth of it, 4.
    EXPECT_EQ(ssm.GetTargetRating(kTargetSurface), 400);

    AnnexWeapon& shortRange = Weapon(2, WeaponType::Missile, kTargetSurface, {1});
    shortRange.surfaceHitNear_pct = 80;
    shortRange.maxLaunchRange_dnm = 5;
    EXPECT_EQ(shortRange.GetTargetRating(kTargetSurface), 4);

    AnnexWeapon& noChance = Weapon(3, WeaponType::Missile, kTargetSurface, {1});
    noChance.maxLaunchRange_dnm = 100;
    // A legal target with no chance of a hit still rates 1, because 0 is the answer for a target
    // the weapon cannot engage.
    EXPECT_EQ(noChance.GetTargetRating(kTargetSurface), 1);

    // Cannot target aircraft: 0, cached, and a later change of the record is not seen.
    EXPECT_EQ(ssm.GetTargetRating(kTargetAircraft), 0);
    ssm.legalTargets |= kTargetAircraft;
    EXPECT_EQ(ssm.GetTargetRating(kTargetAircraft), 0);
    // Whoever changes a record after it has been rated has to call this, or the old rating stays,
    // as the line above shows for 0.
    ssm.ResetCaches();
    EXPECT_GT(ssm.GetTargetRating(kTargetAircraft), 0);

    EXPECT_EQ(ssm.GetTargetRating(0), 0);  // no category

    AnnexWeapon& sam = Weapon(4, WeaponType::Missile, kTargetAircraft, {1});
    sam.airToAirNear = 40;          // p = 70, v = 35 -> 24
    sam.maxLaunchRange_dnm = 1000;  // 100 nm -> m = 200
    // This comes to 48. The fraction is already gone from the 24, since 70 * 35 / 100 is 24.5.
    EXPECT_EQ(sam.GetTargetRating(kTargetAircraft), 24 * 200 / 100);
}

// legalTargets names radar throughout, yet missiles and bases are accepted once airToAirFar and
// surfaceHitNear_pct are set. The answer therefore depends on the hit figures as well as on the
// target mask.
TEST_F(AnnexQueries, CanTargetAntiRadiation)
{
    AnnexWeapon& arm = Weapon(1, WeaponType::Missile, kTargetRadar, {});
    EXPECT_TRUE(arm.CanTarget(kTargetRadar));
    EXPECT_FALSE(arm.CanTarget(kTargetAircraft));
    EXPECT_FALSE(arm.CanTarget(kTargetSurface));
    arm.airToAirFar = 5;
    EXPECT_TRUE(arm.CanTarget(kTargetMissile));
    arm.surfaceHitNear_pct = 10;
    EXPECT_TRUE(arm.CanTarget(kTargetBase));
    EXPECT_FALSE(arm.CanTarget(kTargetSubmarine));
}

// Both bombs have the same targets and differ in the kind of warhead, which decides the answer for
// them. A sensor pod counts as a payload weapon even with no warheads at all.
TEST_F(AnnexQueries, PayloadWeaponsAndDisplayTargets)
{
    Warhead(1, kDamageHighExplosive, 100, 1);
    Warhead(2, kDamageEnhancedConventional, 100, 1);
    EXPECT_FALSE(Weapon(1, WeaponType::Bomb, 0x7E0, {1}).IsPayloadWeapon());
    EXPECT_TRUE(Weapon(2, WeaponType::Bomb, 0x7E0, {2}).IsPayloadWeapon());
    EXPECT_TRUE(Weapon(3, WeaponType::SensorPod, 0, {}).IsPayloadWeapon());
    EXPECT_FALSE(Weapon(4, WeaponType::Gun, kTargetSurface, {1}).IsPayloadWeapon());
    const AnnexWeapon& decoy = Weapon(5, WeaponType::Decoy, kTargetMissile, {});
    EXPECT_EQ(decoy.GetDisplayTargets(true), static_cast<std::uint32_t>(kTargetRadar));
    EXPECT_EQ(decoy.GetDisplayTargets(false), static_cast<std::uint32_t>(kTargetMissile));
}

// The warheads' bits are combined, so {1, 2} gives 0x40000000 | 0x80000000 = 0xC0000000. Each
// weapon starts with both derived bits set and the unrelated bit 0x8, so the first row must end at
// 0x40000008: old bits gone, the other one kept.
TEST_F(AnnexQueries, ClassifyWarheadsTable)
{
    struct C { AnnexIdList warheads; std::uint32_t bits; };
    Warhead(1, kDamageHighExplosive, 1, 1);
    Warhead(2, kDamageNuclearSurface, 1, 1);
    Warhead(3, kDamageCluster | kDamageHighExplosive, 1, 1);
    Warhead(4, kDamageHighExplosive | kDamageFragmentation, 1, 1);  // a combination sets nothing
    Warhead(5, kDamageSensor, 1, 1);
    std::uint16_t next = 1;
    for (const C& c : {C{{1}, 0x40000000u}, C{{2}, 0x80000000u}, C{{1, 2}, 0xC0000000u}, C{{3, 2}, 0xC0000000u},
                       C{{4}, 0}, C{{5, 77}, 0}}) {
        AnnexWeapon& w = Weapon(next++, WeaponType::Missile, 1, c.warheads);
        w.weaponFlags = 0xC0000008u;  // stale derived bits are cleared first
        w.ClassifyWarheads();
        EXPECT_EQ(w.weaponFlags, c.bits | 0x8u) << next - 1;
    }
}

TEST_F(AnnexQueries, SpeedsAtAltitude)
{
    FillFixtureAnnexes();
    const AnnexWeapon& sam = *FindAnnexWeapon(id::kSam);
    EXPECT_EQ(sam.GetCruiseSpeedAtAltitude(1000.0), 900);
    EXPECT_EQ(sam.GetSprintSpeedAtAltitude(1000.0), 1600);
    EXPECT_EQ(sam.GetCruiseSpeedAtAltitude(20000.0), 0);  // above every band
    // Level cruise: the altitude asked is replaced by the cruise altitude (10 m).
    const AnnexWeapon& ssm = *FindAnnexWeapon(id::kSsm);
    EXPECT_EQ(ssm.GetCruiseSpeedAtAltitude(14000.0), 900);
    const AnnexWeapon& torp = *FindAnnexWeapon(id::kTorpedo);
    // Altitudes below the surface are negative, so -300.0 is a depth of 300 m.
    EXPECT_EQ(torp.GetCruiseSpeedAtAltitude(-300.0), 28);
    EXPECT_EQ(torp.GetSprintSpeedAtAltitude(-300.0), 50);
}

TEST_F(AnnexQueries, CountAvailableLoads)
{
    Warhead(1, kDamageHighExplosive, 100, 1);
    Weapon(1, WeaponType::Missile, kTargetAircraft, {1});
    Weapon(2, WeaponType::Bomb, 0x7E0, {1});  // plain bomb: never limits
    Rec(1, 1, 2);
    Rec(2, 2, 4);
    Rec(3, 1, 0);
    auto loadout = [](AnnexIdList recs) {
        AnnexLoadout l;
        l.weaponRecs = std::move(recs);
        return l;
    };
    const auto held = [](std::uint32_t missiles) {
        // Captures missiles by value, because the parameter of the outer lambda no longer exists
        // when this one is called.
        return [missiles](std::uint16_t weaponId) -> std::uint32_t { return weaponId == 1 ? missiles : 50; };
    };
    // Record 1 takes 2 of the 7 missiles, and 7 / 2 rounds down to 3.
    EXPECT_EQ(loadout({1, 2}).CountAvailableLoads(held(7)), 3);
    EXPECT_EQ(loadout({3}).CountAvailableLoads(held(7)), 7);       // count 0 divides nothing
    // The bombs alone would allow 50 / 4 = 12 loads, but plain bombs are not counted, so nothing
    // limits the result and it stays at its maximum.
    EXPECT_EQ(loadout({2, 99}).CountAvailableLoads(held(7)), 65535);  // only unlimited and missing entries
    EXPECT_EQ(loadout({}).CountAvailableLoads(held(7)), 65535);
    EXPECT_EQ(loadout({1, 1}).CountAvailableLoads(held(1)), 0);
}

// Counts are added over the mount's records whose weapon can engage the target, and the missing
// record 77 adds nothing. In the last case 8 + 65000 + 65000 = 130008 has to stop at 65535; cut to
// 16 bits it would come out as 64472.
TEST_F(AnnexQueries, CountEffectiveWeapons)
{
    Weapon(1, WeaponType::Missile, kTargetAircraft, {});
    Weapon(2, WeaponType::Missile, kTargetSurface, {});
    Rec(1, 1, 8);
    Rec(2, 2, 4);
    Rec(3, 1, 65000);
    AnnexMount m;
    m.weaponRecs = {1, 2, 77};
    EXPECT_EQ(m.CountEffectiveWeapons(kTargetAircraft, false), 8);
    EXPECT_EQ(m.CountEffectiveWeapons(kTargetSurface, false), 4);
    EXPECT_EQ(m.CountEffectiveWeapons(kTargetSubmarine, false), 0);
    m.weaponRecs = {1, 3, 3};
    EXPECT_EQ(m.CountEffectiveWeapons(kTargetAircraft, false), 65535);  // saturates
}

TEST_F(AnnexQueries, RatingsFromManyThreadsAgree)
{
    FillFixtureAnnexes();
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element and the vector never
    // moves. No lock is needed for the results.
    std::vector<std::uint16_t> results(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &results] {
            // All threads ask the same weapon, which nothing has rated since the fixture was
            // filled, so their first calls may compute and cache its ratings at the same time.
            const AnnexWeapon& cluster = *FindAnnexWeapon(id::kClusterBomb);
            // Folds both ratings into one value, so a difference in just one of them changes the
            // result.
            results[t] = static_cast<std::uint16_t>(cluster.GetWarheadRating() ^ cluster.GetTargetRating(kTargetRunway));
        });
    for (auto& th : threads) th.join();
    for (auto r : results) EXPECT_EQ(r, results[0]);
}

class AnnexDialogLists : public ::testing::Test {
protected:
    // The records have to be in place before the builds, which work from them. Tests that need a
    // list to be absent delete it themselves.
    void SetUp() override
    {
        FillFixtureAnnexes();
        BuildDiskAnnexLists();
        BuildShipCrossReferences();
        BuildSubCrossReferences();
        BuildPlaneCrossReferences();
        BuildFacilityCrossReferences();
    }
    void TearDown() override { ResetAnnexes(); }
    // Keeps order and repeats, so the comparisons also check how the entries are arranged.
    static std::vector<std::uint32_t> Ids(const DialogList& l)
    {
        std::vector<std::uint32_t> ids;
        for (const auto& m : l) ids.push_back(m.id);
        return ids;
    }
};

// The two parts are joined by a blank. An empty first part drops the blank but an empty second
// part keeps it, hence the trailing space after FA-2. Two names of 40 characters would make 40 + 1
// + 40 = 81 and are cut to 63.
TEST_F(AnnexDialogLists, EntryDisplayNames)
{
    EXPECT_EQ(EntryDisplayName("Flight II", "Kestrel"), "Flight II Kestrel");
    EXPECT_EQ(EntryDisplayName("", "Kestrel"), "Kestrel");
    EXPECT_EQ(EntryDisplayName("FA-2", ""), "FA-2 ");
    const std::string long40(40, 'x');
    EXPECT_EQ(EntryDisplayName(long40, long40).size(), 63u);
    DialogList facilities;
    ASSERT_TRUE(CopyFacilityButtonList(facilities));
    ASSERT_EQ(facilities.size(), 2u);
    EXPECT_EQ(facilities[1].Text(), "Command bunker");
    DialogList weapons;
    ASSERT_TRUE(CopyWeaponButtonList(weapons));
    EXPECT_EQ(weapons[6].Text(), "1400 l drop tank");
    EXPECT_EQ(weapons[0].Text(), "SM-X area SAM");
}

// Copying adds to what is already in the output list, so a caller wanting a fresh list must empty
// it first. When the source list is not built, the copy fails with a message and leaves the output
// as it was.
TEST_F(AnnexDialogLists, CopiesAppendAndNeedABuiltList)
{
    DialogList out;
    ASSERT_TRUE(CopyShipButtonList(out));
    ASSERT_TRUE(CopyShipButtonList(out));
    EXPECT_EQ(Ids(out), (std::vector<std::uint32_t>{1, 2, 1, 2}));
    DeleteDiskAnnexLists();
    std::string error;
    EXPECT_FALSE(CopySubButtonList(out, &error));
    EXPECT_EQ(error, "Sub Button list is NULL");
    EXPECT_EQ(out.size(), 4u);
}

TEST_F(AnnexDialogLists, EntriesOfTheCrossReference)
{
    const CrossReference* radar = ShipCrossReference->Find(id::kAirSearchRadar);
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(radar->classIds, (AnnexIdList{id::kDestroyer, id::kCarrier}));  // the destroyer's two radars count once
    EXPECT_EQ(ShipCrossReference->Find(id::kLookout)->classIds, (AnnexIdList{id::kDestroyer}));
    // A sensor that no ship carries has no entry at all, so a lookup gives null and not an empty
    // list of classes.
    EXPECT_EQ(ShipCrossReference->Find(id::kTorpedoSeeker), nullptr);
    EXPECT_EQ(ShipCrossReference->Ids(), (std::vector<std::uint16_t>{1, 2, 3, 4, 6}));
    // A second build does nothing.
    CrossReferenceList* before = ShipCrossReference;
    // Comparing the pointer shows that the existing list was kept. After a change of records it
    // therefore has to be deleted before it can be built anew.
    BuildShipCrossReferences();
    EXPECT_EQ(ShipCrossReference, before);
}

// A class must carry all the sensors asked for: both ships have kEsm, but adding kHullSonar leaves
// ship 1. A sensor without an entry empties the result wherever it stands in the request, and an
// empty request returns nothing, not every class.
TEST_F(AnnexDialogLists, ClassesBySensors)
{
    struct Q { void (*fn)(const std::vector<std::uint16_t>&, DialogList&); std::vector<std::uint16_t> sensors; std::vector<std::uint32_t> classes; };
    for (const Q& q : {Q{FindShipClassesBySensors, {id::kAirSearchRadar}, {1, 2}},
                       Q{FindShipClassesBySensors, {id::kEsm, id::kHullSonar}, {1}},
                       Q{FindShipClassesBySensors, {id::kEsm, id::kTorpedoSeeker}, {}},
                       Q{FindShipClassesBySensors, {id::kTorpedoSeeker, id::kEsm}, {}},
                       Q{FindShipClassesBySensors, {}, {}},
                       Q{FindSubClassesBySensors, {id::kHullSonar}, {1}},
                       Q{FindPlaneClassesBySensors, {id::kHullSonar, id::kAirSearchRadar}, {2}},
                       Q{FindPlaneClassesBySensors, {id::kEsm}, {1}},
                       Q{FindFacilityClassesBySensors, {id::kAirSearchRadar}, {1}}}) {
        // Starts with one default entry, so a search that appended without clearing would return
        // an id too many.
        DialogList result{dialog_list_member{}};  // emptied first
        q.fn(q.sensors, result);
        EXPECT_EQ(Ids(result), q.classes);
    }
    DialogList ships;
    FindShipClassesBySensors({id::kHullSonar}, ships);
    ASSERT_EQ(ships.size(), 1u);
    EXPECT_EQ(ships[0].Text(), "Flight II Kestrel");
}

TEST_F(AnnexDialogLists, ClassMissingFromTheButtonListIsNotReturned)
{
    // A ship added after the button lists were built.
    auto extra = std::make_unique<AnnexShip>();
    extra->id = 9;
    extra->sensors = {{id::kEsm, 0xFF}};
    ShipAnnex->Insert(std::move(extra));
    // Needed because a build does nothing while a list exists. After the rebuild the cross
    // reference can know ship 9, but the button list cannot, and the search returns just the
    // classes found in both.
    DeleteCrossReferences();
    BuildShipCrossReferences();
    DialogList result;
    FindShipClassesBySensors({id::kEsm}, result);
    EXPECT_EQ(Ids(result), (std::vector<std::uint32_t>{1, 2}));
}

// The button lists still exist here; the cross references alone are gone. The search must cope
// with that and still clear the old entry from the result.
TEST_F(AnnexDialogLists, QueriesWithoutListsAreEmpty)
{
    DeleteCrossReferences();
    DialogList result{dialog_list_member{}};
    FindShipClassesBySensors({id::kEsm}, result);
    EXPECT_TRUE(result.empty());
}

}  // namespace
