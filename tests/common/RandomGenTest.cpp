#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/RandomGen.h"

namespace {
TEST(RandomGen, ReferenceSequenceForDefaultSeed) {
    RandomGen g;
    g.Seed(5489);
    EXPECT_EQ(g.NextRaw(), 3499211612u);
    EXPECT_EQ(g.NextRaw(), 581869302u);
    EXPECT_EQ(g.NextRaw(), 3890346734u);
    EXPECT_EQ(g.NextRaw(), 3586334585u);
    EXPECT_EQ(g.NextRaw(), 545404204u);
    for (int i = 5; i < 9999; ++i) g.NextRaw();
    EXPECT_EQ(g.NextRaw(), 4123659995u);  // the 10000th output of the reference generator
}

TEST(RandomGen, SameSeedSameSequence) {
    RandomGen a, b;
    a.Seed(12345);
    b.Seed(12345);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(a.NextRaw(), b.NextRaw());
    EXPECT_EQ(a.GetSeed(), 12345u);
}

TEST(RandomGen, UniformStaysBelowItsBound) {
    RandomGen g;
    g.Seed(1);
    EXPECT_EQ(g.Uniform(0.0), 0.0);
    for (int i = 0; i < 10000; ++i) {
        const double u = g.Uniform(1.0);
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
    EXPECT_LT(4294967295.0 * (1.0 / 4294967296.0), 1.0);  // the largest draw still stays below 1.0
}

TEST(RandomGen, BlockRoundTripContinuesTheSequence) {
    RandomGen a;
    a.Seed(777);
    for (int i = 0; i < 700; ++i) a.NextRaw();  // past one regeneration, mid-table
    const RandomGen::Block block = a.SaveBlock();
    ASSERT_EQ(block.size(), 2504u);
    EXPECT_EQ(block[0] | block[1] << 8, 777);
    RandomGen b;
    ASSERT_TRUE(b.LoadBlock(block));
    EXPECT_EQ(b.GetSeed(), 777u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.NextRaw(), b.NextRaw());
}

TEST(RandomGen, FreshlySeededBlockRegeneratesOnLoad) {
    RandomGen a;
    a.Seed(42);
    RandomGen b;
    ASSERT_TRUE(b.LoadBlock(a.SaveBlock()));  // index 624
    EXPECT_EQ(a.NextRaw(), b.NextRaw());
}

TEST(RandomGen, BadBlocksAreRejected) {
    RandomGen a;
    a.Seed(9);
    RandomGen::Block block = a.SaveBlock();
    block[4] = 113;  // index 625
    block[5] = 2;
    RandomGen b;
    b.Seed(3);
    const std::uint32_t expect = [] { RandomGen r; r.Seed(3); return r.NextRaw(); }();
    EXPECT_FALSE(b.LoadBlock(block));
    EXPECT_FALSE(b.LoadBlock(std::vector<std::uint8_t>(2503, 0)));
    EXPECT_EQ(b.GetSeed(), 3u);
    EXPECT_EQ(b.NextRaw(), expect);  // state untouched
}
}  // namespace
