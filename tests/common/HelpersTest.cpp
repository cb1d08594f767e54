/*
 * These tests pin down small shared helpers: clamping, number padding, rectangle checks, the
 * choice of the current session, the world's id sets and change marking on a session flag. The
 * current session and the VCR flag are global, so a test that sets them puts them back before it
 * ends; otherwise a later test would start from its leftovers.
 */
#include <gtest/gtest.h>

#include "Arena/CurrentSession.h"
#include "support/ThreadGames.h"
#include "common/SmallMath.h"
#include "common/VcrPlayback.h"
#include "common/WorldIdSets.h"

TEST(Helpers, ClampAndMinMax)
{
    struct Case {
        std::int32_t in, out;
    } cases[] = {{-5, 0}, {250, 100}, {42, 42}, {0, 0}, {100, 100}};
    for (const auto& c : cases) {
        std::int32_t v = c.in;
        Clamp(0, 100, v);
        EXPECT_EQ(v, c.out);
    }
    // Negative and extreme arguments show that Max and Min compare as signed numbers, while
    // MinUnsigned must take 0xFFFFFFFF as the largest value and not as -1.
    EXPECT_EQ(Max(-2, -7), -2);
    EXPECT_EQ(Min(INT32_MIN, 3), INT32_MIN);
    EXPECT_EQ(MinUnsigned(0xFFFFFFFFu, 1u), 1u);
}

TEST(Helpers, ZeroPaddedNumber)
{
    EXPECT_EQ(ZeroPaddedNumber(0), "0000");
    EXPECT_EQ(ZeroPaddedNumber(7), "0007");
    EXPECT_EQ(ZeroPaddedNumber(1234), "1234");
    // Four digits is a minimum width: a fifth digit is kept, not cut.
    EXPECT_EQ(ZeroPaddedNumber(65535), "65535");
}

TEST(Helpers, Rectangles)
{
    // Edges count as inside. These two share just the point (10, 10) and still intersect, while a
    // left edge at 11 misses a right edge at 10.
    EXPECT_TRUE(RectanglesIntersect({0, 0, 10, 10}, {10, 10, 20, 20}));
    EXPECT_FALSE(RectanglesIntersect({0, 0, 10, 10}, {11, 0, 20, 10}));
    EXPECT_TRUE(RegionContainsPoint({0, 0, 10, 10}, {10, 0}));
    EXPECT_FALSE(RegionContainsPoint({0, 0, 10, 10}, {5, 11}));
}

TEST(Helpers, VcrPlaybackFollowsSessionOrIniFlag)
{
    EXPECT_FALSE(IsVcrPlayback());
    SetVcrOutFlag(true);
    EXPECT_TRUE(IsVcrPlayback());
    Session s;
    SetCurrentSession(&s);
    // A current session overrides the flag: the flag is still true here, but the session's own
    // replayPlayback decides.
    EXPECT_FALSE(IsVcrPlayback());
    s.replayPlayback = 1;
    EXPECT_TRUE(IsVcrPlayback());
    SetCurrentSession(nullptr);
    SetVcrOutFlag(false);
}

TEST(Helpers, ThreadSessionsForTheServer)
{
    Session main, served;
    SetCurrentSession(&main);
    {
        testsupport::ThreadGames finder;
        // While the finder exists, the thread's game replaces the global session even when it is
        // null, so main is not used as a fallback. Destroying the finder brings main back.
        EXPECT_EQ(CurrentSession(), nullptr);
        testsupport::ThreadGame() = &served;
        EXPECT_EQ(CurrentSession(), &served);
        testsupport::ThreadGame() = nullptr;
    }
    EXPECT_EQ(CurrentSession(), &main);
    SetCurrentSession(nullptr);
}

TEST(Helpers, WorldIdSetsRoundTripAndRejectDamage)
{
    WorldIdSets sets;
    sets.Set(0).Insert(new IDRec(3));
    sets.Set(15).Insert(new IDRec(9));
    ByteWriter w;
    ASSERT_TRUE(sets.Write(w));
    // Sixteen sets each write a 2-byte count, 32 bytes, and the two ids add 2 bytes each, 36 in
    // all.
    EXPECT_EQ(w.Size(), 16u * 2 + 2 * 2);

    WorldIdSets back;
    back.Set(4).Insert(new IDRec(1));
    ByteReader r(w.Data());
    ASSERT_TRUE(back.Read(r));
    // The id put in set 4 before the read is gone: Read replaces the old contents.
    EXPECT_EQ(back.Set(4).Count(), 0u);
    EXPECT_NE(back.Set(15).Find(9), nullptr);

    // Set 0 takes 4 of the 20 bytes and the counts of sets 1 to 8 take the other 16, so the data
    // ends before set 9.
    ByteReader cut(std::string_view(w.Data()).substr(0, 20));
    EXPECT_FALSE(back.Read(cut));
    EXPECT_NE(cut.Error().find("truncated"), std::string::npos);
}

TEST(Helpers, DifficultyFlagIsTracked)
{
    Session s;
    MemberChangeTracker t;
    t.Reset(1);
    s.difficultyFlag.Bind(&t, 1, 0);
    // Setting 0 on a fresh session marks nothing; only the step to 2 marks channel 1.
    s.SetDifficultyFlag(0);
    EXPECT_FALSE(t.IsChanged(1));
    s.SetDifficultyFlag(2);
    EXPECT_TRUE(t.IsChanged(1));
}
