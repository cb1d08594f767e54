#include <gtest/gtest.h>

#include <string>

#include "Arena/Components/Weapon.h"
#include "Arena/Entities/PlaneDamageModel.h"
#include "Arena/Entities/PlaneHooks.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "support/AnnexTestData.h"

namespace {

namespace id = annexdata::id;

class WeaponTest : public ::testing::Test {
protected:
    void SetUp() override { annexdata::FillFixtureAnnexes(); }
    void TearDown() override { annexdata::ResetAnnexes(); }
};

TEST_F(WeaponTest, CategoryAndSymbolByWeaponType)
{
    struct Case { std::uint16_t record; std::uint32_t category; std::uint16_t symbol; };
    for (const Case& c : {Case{id::kSam, weapon::kTargetAirToAir, weapon::kSymbolMissile},
                          Case{id::kSsm, weapon::kTargetMissile, weapon::kSymbolMissile},
                          Case{id::kTorpedo, weapon::kTargetTorpedo, weapon::kSymbolTorpedo},
                          Case{id::kSonobuoy, 0, weapon::kSymbolSonobuoy},
                          Case{id::kMine, weapon::kTargetMine, weapon::kSymbolMine},
                          Case{id::kDecoy, weapon::kTargetSub, weapon::kSymbolTorpedo},
                          Case{id::kBomb, 0, 0}}) {
        Weapon w(c.record, 7);
        EXPECT_EQ(w.targetCategory, c.category) << c.record;
        EXPECT_EQ(w.displayFlags & weapon::kSymbolMask, c.symbol) << c.record;
        EXPECT_EQ(w.databaseId, c.record);
        EXPECT_EQ(w.typeCode, "W");
        ASSERT_NE(w.damageModel, nullptr);
    }
}

TEST_F(WeaponTest, DecoyTakesItsLegalTargetsAndMissileWithoutTargetsIsAMissile)
{
    FindAnnexWeapon(id::kDecoy)->legalTargets = 0x1;
    Weapon decoy(id::kDecoy, 1);
    EXPECT_EQ(decoy.targetCategory, 0x1u);
    EXPECT_EQ(decoy.displayFlags & weapon::kSymbolMask, weapon::kSymbolMissile);

    FindAnnexWeapon(id::kSam)->legalTargets = 0;
    Weapon blind(id::kSam, 1);
    EXPECT_EQ(blind.targetCategory, weapon::kTargetMissile);
}

TEST_F(WeaponTest, MissingRecordGivesNoEquipmentAndTheMissileSymbol)
{
    Weapon w(999, 3);
    EXPECT_EQ(w.databaseId, 0);
    EXPECT_EQ(w.targetCategory, 0u);
    EXPECT_EQ(w.displayFlags & weapon::kSymbolMask, weapon::kSymbolMissile);
    EXPECT_EQ(w.propulsion.First(), nullptr);
    EXPECT_EQ(w.damageModel, nullptr);
}

TEST_F(WeaponTest, BuilderCopiesRecordFieldsAndWarheadsInOrder)
{
    FindAnnexWeapon(id::kSsm)->warheads = {id::kHeWarhead, id::kTorpedoWarhead};
    Weapon w(id::kSsm, 0);
    EXPECT_EQ(w.signatureExtension, nullptr);  // id 0: no signature plug-in
    EXPECT_EQ(w.cruiseAltitude, 10.0);
    EXPECT_EQ(w.surfaceHitNear, 80);
    EXPECT_EQ(w.weaponFlags & 0x4000u, 0x4000u);
    EXPECT_EQ(w.name, "anti-ship missile");
    ASSERT_NE(w.warheads.First(), nullptr);
    EXPECT_EQ(w.warheads.First()->databaseId, id::kHeWarhead);
    ASSERT_NE(w.warheads.First()->Next(), nullptr);
    EXPECT_EQ(w.warheads.First()->Next()->databaseId, id::kTorpedoWarhead);
    EXPECT_EQ(w.warheads.First()->Next()->capacity, 250);
    ASSERT_NE(w.propulsion.First(), nullptr);
    EXPECT_EQ(w.performanceLow, 0.0);
    EXPECT_EQ(w.performanceHigh, 15000.0);
    EXPECT_EQ(w.GetEngagementClass(), 1);
}

TEST_F(WeaponTest, RebuildKeepsTheUnitsNameAndTakesTheRecordsWhenEmpty)
{
    Weapon w(id::kTorpedo, 4);
    w.name = "Fish one";
    FindAnnexWeapon(id::kTorpedo)->name = "renamed";
    w.RebuildFromDatabase();
    EXPECT_EQ(w.name, "Fish one");
    EXPECT_EQ(w.warheads.Count(), 1u);
    w.name.clear();
    w.RebuildFromDatabase();
    EXPECT_EQ(w.name, "renamed");
}

TEST_F(WeaponTest, InterceptFiguresForMissilesAndTorpedoesNotBombs)
{
    InstallAircraftAndWeaponModels();
    AnnexWeapon& sam = *FindAnnexWeapon(id::kSam);
    AnnexWeapon& torp = *FindAnnexWeapon(id::kTorpedo);
    AnnexWeapon& bomb = *FindAnnexWeapon(id::kBomb);
    for (AnnexWeapon* w : {&sam, &torp, &bomb}) w->ComputeInterceptInfo();
    EXPECT_EQ(sam.intercept.valid, 1);
    EXPECT_EQ(sam.intercept.cruiseSpeed_kt, 900);
    EXPECT_EQ(sam.intercept.sprintSpeed_kt, 1600);
    EXPECT_EQ(sam.intercept.sprintFaster, 1);
    EXPECT_EQ(sam.intercept.totalFuel, 60u);
    EXPECT_EQ(sam.maxLaunchAltitude_10m, 0);  // the smaller of 0 and 15000 / 10
    EXPECT_EQ(torp.intercept.valid, 1);
    EXPECT_EQ(torp.minLaunchAltitude_10m, -40);  // the larger of -40 and -600 / 10
    EXPECT_EQ(bomb.intercept.valid, 0);
    EXPECT_EQ(bomb.intercept.computed, 1);

    SetWeaponEditorBuild(true);
    sam.maxLaunchAltitude_10m = 2000;
    sam.ComputeInterceptInfo();
    EXPECT_EQ(sam.maxLaunchAltitude_10m, 2000);  // the editor keeps what the record holds
    SetWeaponEditorBuild(false);
    sam.ComputeInterceptInfo();
    EXPECT_EQ(sam.maxLaunchAltitude_10m, 1500);
    ComputeInterceptInfoHook = nullptr;
}

TEST_F(WeaponTest, PlaneModelDestroysOnFirstHitOnly)
{
    auto* m = new DamageModel_Plane(nullptr);
    EXPECT_TRUE(m->ApplyDamage(0, 0, 0, 0));
    EXPECT_FALSE(m->ApplyDamage(500, 0x20, 0, 0));
    EXPECT_EQ(m->GetDamagePercent(), 100u);
    ByteWriter w;
    ModelStreamOut out(w);
    m->Save(&out);
    ByteReader r(w.Data());
    EXPECT_EQ(r.u32(), 0u);
    DamageModel_Plane* back = new DamageModel_Plane(nullptr, r);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(back->destroyed, 1);
    back->Release();
    m->Release();
}

}  // namespace
