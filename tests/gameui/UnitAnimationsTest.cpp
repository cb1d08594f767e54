// The four selection functions over every row of their tables, in daylight and in darkness, and the
// fall-back to the sound when the animation cannot be shown.
#include <gtest/gtest.h>

#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexPropulsion.h"
#include "annex/AnnexWeapon.h"
#include "gameui/UnitAnimations.h"
#include "support/AnnexTestData.h"

namespace {
using C = AnimationChoice;
// A and S wrap a number as an animation or a sound choice for the tables below. N, a
// default-initialised choice, marks rows where neither is expected.
C A(std::uint32_t n) { return {C::Animation, n}; }
C S(std::uint32_t id) { return {C::Sound, id}; }
const C N{};

/// One weapon record, rewritten for each row (records do not copy).
const AnnexWeapon& Weapon(std::uint16_t animation, std::uint32_t type)
{
    // A single static record backs every call, so the returned reference shows the newest row
    // only. Use it within the same expression and never hold two at once.
    static AnnexWeapon w;
    w.animationIndex = animation;
    w.weaponType = type;
    return w;
}

// A nonzero animation index decides by letter alone: index 7 gives 8107 for 'S', 9107 for 'P' and
// 10107 for 'F'. For 'U' and 'W' it gives nothing, even with type 1, which does yield a result
// when the index is 0. With index 0 the weapon type and the letter together pick a fixed
// animation, the sound or nothing.
TEST(UnitAnimations, WeaponHitTable)
{
    struct Row {
        std::uint16_t animation;
        std::uint32_t type;
        char letter;
        C chosen;
    };
    const C snd = S(0x7000C);
    const Row rows[] = {
        {7, 0, 'S', A(8107)}, {7, 0, 'P', A(9107)}, {7, 0, 'F', A(10107)}, {7, 1, 'U', N}, {7, 1, 'W', N},
        {0, 1, 'S', A(2)}, {0, 2, 'S', snd}, {0, 4, 'S', snd}, {0, 8, 'S', snd}, {0, 16, 'S', A(3)}, {0, 32, 'S', snd},
        {0, 4096, 'S', snd}, {0, 64, 'S', N},
        {0, 1, 'P', A(0)}, {0, 2, 'P', snd}, {0, 16, 'P', snd}, {0, 32, 'P', snd}, {0, 64, 'P', N},
        {0, 1, 'F', A(1)}, {0, 8, 'F', snd}, {0, 16, 'F', snd}, {0, 4096, 'F', snd}, {0, 64, 'F', N},
        {0, 1, 'U', snd}, {0, 4, 'U', snd}, {0, 16, 'U', snd}, {0, 32, 'U', snd}, {0, 64, 'U', N},
        {0, 1, 'W', A(0)}, {0, 8, 'W', snd}, {0, 2, 'W', N}, {0, 4, 'W', N}, {0, 16, 'W', N}, {0, 32, 'W', N},
        {0, 1, 'B', N},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ChooseWeaponAnimation(Weapon(r.animation, r.type), r.letter), r.chosen)
            << r.animation << " " << r.type << " " << r.letter;
}

// An animation index of 7 gives 107 by day for 'S', with 2000 more for each of 'P', 'U' and 'F' in
// that order. With index 0 the type decides and the light makes no difference.
TEST(UnitAnimations, WeaponLaunchTableInBothLights)
{
    struct Row {
        std::uint16_t animation;
        std::uint32_t type;
        char letter;
        C day, dark;
    };
    const Row rows[] = {
        {7, 0, 'S', A(107), A(1107)}, {7, 0, 'P', A(2107), A(3107)}, {7, 0, 'U', A(4107), A(5107)},
        {7, 0, 'F', A(6107), A(7107)}, {7, 0, 'W', N, N},
        {0, 1, 'F', S(0x70004), S(0x70004)}, {0, 1, 'U', S(0x70004), S(0x70004)}, {0, 1, 'P', A(4), A(4)},
        {0, 1, 'S', A(5), A(5)}, {0, 4, 'S', S(0x70004), S(0x70004)}, {0, 8, 'S', S(0x70005), S(0x70005)},
        {0, 16, 'S', S(0x70006), S(0x70006)}, {0, 2, 'S', N, N}, {0, 4, 'P', N, N}, {0, 1, 'W', N, N},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.animation << " " << r.type << " " << r.letter);
        EXPECT_EQ(ChooseWeaponLaunchAnimation(Weapon(r.animation, r.type), r.letter, 1), r.day);
        EXPECT_EQ(ChooseWeaponLaunchAnimation(Weapon(r.animation, r.type), r.letter, 4), r.day);  // twilight is day
        // Of the light values tried, 2 alone selects the dark number, 1000 above the day one: 107
        // becomes 1107.
        EXPECT_EQ(ChooseWeaponLaunchAnimation(Weapon(r.animation, r.type), r.letter, 2), r.dark);
    }
}

TEST(UnitAnimations, PlaneLaunchAndLandTables)
{
    // The propulsion annex outlives the test, so it is reset before the inserts and again at the
    // end.
    annexdata::ResetAnnexes();
    const std::uint16_t kinds[] = {128, 1024, 256, 8192, 64};
    // Ids run from 300 in the order of kinds, so 300 is kind 128 and 304 is kind 64. The engine
    // column below depends on that order.
    std::uint16_t id = 300;
    for (std::uint16_t kind : kinds) {
        auto rec = std::make_unique<AnnexPropulsion>();
        rec->id = id++;
        rec->primaryKind = kind;
        PropulsionAnnex->Insert(std::move(rec));
    }
    struct Row {
        std::uint16_t picture;
        std::uint16_t engine;  // 0: none
        char letter;
        C launchDay, launchDark, landDay, landDark;
    };
    // With a picture index, landing numbers lie 4000 above the launch ones: 11103 becomes 15103.
    // Without one, the engine's kind can still give a launch a sound, but a landing gets nothing.
    const Row rows[] = {
        {3, 0, 'S', A(11103), A(12103), A(15103), A(16103)},
        {3, 0, 'F', A(13103), A(14103), A(17103), A(18103)},
        {3, 0, 'B', A(13103), A(14103), A(17103), A(18103)},
        {0, 300, 'S', S(0x70002), S(0x70002), N, N},
        {0, 301, 'S', S(0x70001), S(0x70001), N, N},
        {0, 302, 'F', S(0x70000), S(0x70000), N, N},
        {0, 303, 'F', S(0x70000), S(0x70000), N, N},
        {0, 304, 'F', N, N, N, N},
        {0, 999, 'F', N, N, N, N},  // no such record
        {0, 0, 'F', N, N, N, N},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.picture << " " << r.engine << " " << r.letter);
        AnnexPlane p;
        p.pictureIndex = r.picture;
        // For 0 the list stays empty, so the last row tests a plane with no engine, not one with
        // engine id 0.
        if (r.engine) p.propulsion.push_back(r.engine);
        EXPECT_EQ(ChoosePlaneLaunchAnimation(p, r.letter, 1), r.launchDay);
        EXPECT_EQ(ChoosePlaneLaunchAnimation(p, r.letter, 2), r.launchDark);
        EXPECT_EQ(ChoosePlaneLandAnimation(p, r.letter, 1), r.landDay);
        EXPECT_EQ(ChoosePlaneLandAnimation(p, r.letter, 2), r.landDark);
    }
    annexdata::ResetAnnexes();
}
}  // namespace
