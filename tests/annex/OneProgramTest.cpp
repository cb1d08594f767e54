// The weapon records, the decibel helpers and both arc-list names in one program: a name defined
// twice in the core library shows here as a compile or link error.
#include <gtest/gtest.h>

#include <memory>

#include "annex/AnnexArcEntry.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexTypes.h"
#include "annex/AnnexWeapon.h"
#include "common/Decibels.h"
#include "common/IDArcRecList.h"
#include "support/AnnexTestData.h"

namespace {

TEST(OneProgram, WeaponRatingsUseTheSharedDecibelTable)
{
    annexdata::ResetAnnexes();
    auto wh = std::make_unique<AnnexWarhead>();
    wh->id = 1;
    wh->kind = kDamageHighExplosive;
    wh->capacity = 450;
    wh->number = 2;
    WarheadAnnex->Insert(std::move(wh));
    auto w = std::make_unique<AnnexWeapon>();
    w->id = 1;
    w->legalTargets = kTargetSurface;
    w->warheads = {1};
    w->surfaceHitNear_pct = 50;
    w->maxLaunchRange_dnm = 1000;
    const AnnexWeapon& weapon = *w;
    WeaponAnnex->Insert(std::move(w));

    // 900 x 50% x ToDecibels(100) / 100
    EXPECT_EQ(ToDecibels(100), 200);
    EXPECT_EQ(weapon.GetTargetRating(kTargetSurface), 900 * 50 / 100 * ToDecibels(100) / 100);
    EXPECT_EQ(AddDecibels(60, 60), 63);
    annexdata::ResetAnnexes();
}

TEST(OneProgram, BothArcListsKeepTheirNames)
{
    IDArcRecList core;
    AnnexArcList annex{{7, kArcPortBow}};
    EXPECT_EQ(core.Count(), 0u);
    EXPECT_EQ(annex.front().arcs, std::uint32_t{kArcPortBow});
}

}  // namespace
