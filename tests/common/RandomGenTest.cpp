/*
 * Pins the random generator to the known MT19937 output and checks that its state survives saving
 * and loading. Seeded generators are compared draw by draw, because one extra or missing draw
 * shifts the rest of the sequence. The stream tests cover when the 2504-byte block is written,
 * taken over, read and dropped, or not expected at all. Rejected input must leave the generator
 * where it was.
 */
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
    // Five values are drawn above and 9994 here, so the next one is number 10000.
    for (int i = 5; i < 9999; ++i) g.NextRaw();
    EXPECT_EQ(g.NextRaw(), 4123659995u);  // the 10000th output of the reference generator
}

TEST(RandomGen, SameSeedSameSequence) {
    RandomGen a, b;
    a.Seed(12345);
    b.Seed(12345);
    // 2000 draws use up the 624-word table more than three times, so regeneration is compared too.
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
    RandomGen ref;
    ref.Seed(5489);
    // About 0.8147. Dividing by a power of two loses no bits here, so exact comparison is sound.
    // The next check uses the second raw output, which shows that a call consumes a single draw.
    EXPECT_EQ(ref.Uniform(1.0), 3499211612.0 / 4294967296.0);  // one raw draw times 2^-32 times the bound
    EXPECT_EQ(ref.Uniform(10.0), 581869302.0 / 4294967296.0 * 10.0);
}

TEST(RandomGen, BlockRoundTripContinuesTheSequence) {
    RandomGen a;
    a.Seed(777);
    // 700 draws leave the index 76 words into the second table.
    for (int i = 0; i < 700; ++i) a.NextRaw();  // past one regeneration, mid-table
    const RandomGen::Block block = a.SaveBlock();
    // 4 bytes of seed, 4 of index and 624 words of 4 bytes: 8 + 2496 = 2504.
    ASSERT_EQ(block.size(), 2504u);
    // The seed is stored low byte first: 9 + 3 * 256 = 777.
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
    // Index 624 means the table is used up and must be rebuilt at the next draw. It is the highest
    // index a load accepts.
    ASSERT_TRUE(b.LoadBlock(a.SaveBlock()));  // index 624
    EXPECT_EQ(a.NextRaw(), b.NextRaw());
}

TEST(RandomGen, BadBlocksAreRejected) {
    RandomGen a;
    a.Seed(9);
    RandomGen::Block block = a.SaveBlock();
    // Low byte first, 113 + 2 * 256 = 625, one past the highest valid index.
    block[4] = 113;  // index 625
    block[5] = 2;
    RandomGen b;
    b.Seed(3);
    // Drawn from a separate generator, so that b itself does not advance before the check.
    const std::uint32_t expect = [] { RandomGen r; r.Seed(3); return r.NextRaw(); }();
    EXPECT_FALSE(b.LoadBlock(block));
    EXPECT_FALSE(b.LoadBlock(std::vector<std::uint8_t>(2503, 0)));
    EXPECT_EQ(b.GetSeed(), 3u);
    EXPECT_EQ(b.NextRaw(), expect);  // state untouched
}
}  // namespace

namespace {
TEST(RandomGenStream, SavedGameCarriesTheBlock) {
    RandomGen a;
    a.Seed(2024);
    for (int i = 0; i < 100; ++i) a.NextRaw();
    ByteWriter scenario;
    // The flag is false for a scenario, which gets no block, and true for a saved game.
    a.Write(scenario, false);
    EXPECT_EQ(scenario.Size(), 0u);
    ByteWriter saved;
    a.Write(saved, true);
    ASSERT_EQ(saved.Size(), 2504u);

    RandomGen repeat;
    ByteReader r1(saved.Data());
    ASSERT_TRUE(repeat.Read(r1, true, FormatVersion(3, 7, 2, 4), true));
    EXPECT_EQ(r1.Left(), 0u);
    RandomGen own;
    own.Seed(99);
    RandomGen ownCopy;
    ownCopy.Seed(99);
    ByteReader r2(saved.Data());
    // The last argument decides whether the block replaces the state. When it is false the 2504
    // bytes must still be consumed, or whatever follows in the stream would be read from the wrong
    // place.
    ASSERT_TRUE(own.Read(r2, true, FormatVersion(3, 8, 0, 0), false));
    EXPECT_EQ(r2.Left(), 0u);  // read and dropped
    for (int i = 0; i < 50; ++i) {
        const std::uint32_t next = a.NextRaw();
        ASSERT_EQ(repeat.NextRaw(), next);
        ASSERT_EQ(own.NextRaw(), ownCopy.NextRaw());
    }
}

TEST(RandomGenStream, OldFilesAndScenariosHoldNoBlock) {
    RandomGen g;
    g.Seed(1);
    const std::string bytes(2504, '\0');
    ByteReader old(bytes);
    EXPECT_TRUE(g.Read(old, true, FormatVersion(3, 7, 2, 3), true));
    EXPECT_EQ(old.Left(), 2504u);
    ByteReader scen(bytes);
    // A scenario has no block whatever its version.
    EXPECT_TRUE(g.Read(scen, false, FormatVersion(4, 0, 0, 0), true));
    EXPECT_EQ(scen.Left(), 2504u);
}

TEST(RandomGenStream, DamagedBlocksAreRejected) {
    RandomGen g;
    g.Seed(5489);
    std::string bytes(2504, '\0');
    bytes[4] = '\x71';  // index 625
    bytes[5] = '\x02';
    ByteReader bad(bytes);
    EXPECT_FALSE(g.Read(bad, true, FormatVersion(3, 7, 2, 4), true));
    // The bad index also puts the reader into its failed state, so later reads from it can notice.
    EXPECT_FALSE(bad.ok());
    // Just 100 of the 2504 bytes, so the block ends early.
    ByteReader cut(std::string_view(bytes).substr(0, 100));
    EXPECT_FALSE(g.Read(cut, true, FormatVersion(3, 7, 2, 4), true));
    // Still the first output for seed 5489, so neither failed read touched the state.
    EXPECT_EQ(g.NextRaw(), 3499211612u);  // untouched
}
}  // namespace
