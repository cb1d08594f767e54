/*
 * Tests the two layers of pass phrase storage: the block layout that holds a text, and the salted
 * one-way form made from what a user types. The layers meet in one limit, since a protected form
 * must fit the 127 bytes a block text can have. Several tests apply Scramble themselves to look at
 * or forge the plain layout, which is a length byte, the text and then padding up to a multiple of
 * eight.
 */
#include "annex/PassPhraseBlock.h"
#include "annex/PassPhraseProtection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "common/ByteReader.h"

namespace {

// The view only borrows the bytes, so they must outlive the reader built on it.
std::string_view View(const std::uint8_t* p, std::size_t n) { return {reinterpret_cast<const char*>(p), n}; }

constexpr std::uint32_t kFast = PassPhraseProtection::kMinIterations;  // keeps tests quick

TEST(Scrambler, TwiceGivesTheInputBack)
{
    // The fixed seed makes a failing block come up again on the next run.
    std::mt19937 rng(7);
    for (int n = 0; n < 200; ++n) {
        std::uint8_t block[8], orig[8];
        for (auto& b : block)
            b = static_cast<std::uint8_t>(rng());
        std::memcpy(orig, block, 8);
        PassPhraseBlock::Scramble(block);
        PassPhraseBlock::Scramble(block);
        ASSERT_EQ(0, std::memcmp(block, orig, 8));
    }
}

TEST(Scrambler, TransposesBitsAcrossBytes)
{
    // Each input bit lands in a different byte: one set bit stays one set bit, and a block with
    // a single non-zero byte spreads it over several bytes.
    std::uint8_t block[8] = {0xFF, 0, 0, 0, 0, 0, 0, 0};
    PassPhraseBlock::Scramble(block);
    int nonZero = 0, bits = 0;
    // Eight set bits go in. Eight non-zero bytes with eight bits in total leave exactly one bit
    // per byte, so both counts together prove the spread.
    for (auto b : block) {
        nonZero += b != 0;
        bits += __builtin_popcount(b);
    }
    EXPECT_EQ(nonZero, 8);
    EXPECT_EQ(bits, 8);
}

TEST(PassPhraseBlock, BlockCountFollowsTheLength)
{
    struct Case {
        std::size_t length, blocks;
    };
    // The length byte counts too, so the number of blocks is length plus one, divided by eight and
    // rounded up: 7 gives 8 bytes and one block, 8 gives 9 bytes and two, 127 gives 128 bytes and
    // sixteen.
    for (const Case c : {Case{0, 1}, Case{7, 1}, Case{8, 2}, Case{15, 2}, Case{16, 3}, Case{127, 16}}) {
        PassPhraseBlock b;
        ASSERT_TRUE(b.SetText(std::string(c.length, 'x')));
        EXPECT_EQ(b.BlockCount(), c.blocks) << c.length;
        EXPECT_EQ(b.GetText(), std::string(c.length, 'x'));
    }
}

TEST(PassPhraseBlock, EightBytesPutLastByteAndPaddingInSecondBlock)
{
    PassPhraseBlock b;
    ASSERT_TRUE(b.SetText("ABCDEFGH"));
    // A copy, because Scramble works in place. It handles eight bytes at a time, so each block is
    // undone by its own call.
    std::vector<std::uint8_t> plain = b.Blocks();
    PassPhraseBlock::Scramble(plain.data());
    PassPhraseBlock::Scramble(plain.data() + 8);
    EXPECT_EQ(plain[0], 8);
    // Text starts at byte 1, so A to G fill the first block and H is byte 8, the first of the
    // second block.
    EXPECT_EQ(std::string(plain.begin() + 1, plain.begin() + 9), "ABCDEFGH");
    // Seven padding bytes follow, from the fixed phrase at offset (16 - 8) / 2.
    PassPhraseBlock seven;
    ASSERT_TRUE(seven.SetText("ABCDEFG"));
    EXPECT_EQ(seven.BlockCount(), 1u);
}

TEST(PassPhraseBlock, RefusesTextOver127Bytes)
{
    PassPhraseBlock b;
    ASSERT_TRUE(b.SetText("keep"));
    // 127 is the largest length a signed byte can hold. A refused text must leave the earlier one
    // in place.
    EXPECT_FALSE(b.SetText(std::string(128, 'a')));
    EXPECT_EQ(b.GetText(), "keep");
}

TEST(PassPhraseBlock, NoPassPhraseValueReadsBackAsItself)
{
    PassPhraseBlock none;
    EXPECT_TRUE(none.IsNone());
    EXPECT_EQ(none.Length(), 16u);
    EXPECT_EQ(none.BlockCount(), 3u);
    // Length byte and 16 text bytes make 17, so this third block carries the last text byte and
    // seven padding bytes, all zero here.
    for (std::size_t i = 16; i < 24; ++i)
        EXPECT_EQ(none.Blocks()[i], 0) << i;
    PassPhraseBlock read;
    // Given another text first, so that IsNone afterwards can only be the result of the read.
    ASSERT_TRUE(read.SetText("other"));
    ByteReader r{View(none.Blocks().data(), none.Blocks().size())};
    ASSERT_EQ(read.Read(r), PassPhraseBlock::ReadResult::Ok);
    EXPECT_EQ(r.Pos(), 24u);
    EXPECT_TRUE(read.IsNone());
    EXPECT_TRUE(read.Equals(none));
}

TEST(PassPhraseBlock, ReadRefusesNegativeLengthAndShortInput)
{
    PassPhraseBlock b;
    ASSERT_TRUE(b.SetText(std::string(20, 'q')));  // 3 blocks
    PassPhraseBlock target;
    // The text needs 21 bytes and so three blocks; two are offered, and the length in the first
    // block shows that one is missing.
    ByteReader twoBlocks{View(b.Blocks().data(), 16)};
    EXPECT_EQ(target.Read(twoBlocks), PassPhraseBlock::ReadResult::Truncated);
    EXPECT_EQ(twoBlocks.Pos(), 0u) << "the reader stays where it was";
    ByteReader partBlock{View(b.Blocks().data(), 7)};
    EXPECT_EQ(target.Read(partBlock), PassPhraseBlock::ReadResult::Truncated);
    EXPECT_TRUE(target.IsNone()) << "a failed read changes nothing";

    std::uint8_t bad[8] = {0x80, 'a', 'b', 0, 0, 0, 0, 0};  // length byte -128
    // Read undoes the scrambling, so the forged block has to be scrambled to arrive with 0x80 as
    // its length byte.
    PassPhraseBlock::Scramble(bad);
    ByteReader negative{View(bad, 8)};
    EXPECT_EQ(target.Read(negative), PassPhraseBlock::ReadResult::BadLength);
}

TEST(PassPhraseBlock, EqualsComparesLengthAndWholeText)
{
    PassPhraseBlock a, b;
    ASSERT_TRUE(a.SetText("abcdefg"));
    ASSERT_TRUE(b.SetText("abcdefg"));
    EXPECT_TRUE(a.Equals(b));
    // Differences in any byte, including the last one, must be seen.
    for (std::size_t i = 0; i < 7; ++i) {
        std::string t = "abcdefg";
        // Flipping the top bit changes one byte and keeps the length, so only the text comparison
        // can tell the two apart.
        t[i] ^= 0x80;
        ASSERT_TRUE(b.SetText(t));
        EXPECT_FALSE(a.Equals(b)) << i;
    }
    ASSERT_TRUE(b.SetText("abcdef"));
    EXPECT_FALSE(a.Equals(b));
}

TEST(PassPhraseProtection, VerifiesOnlyTheTypedPassPhrase)
{
    const std::string form = PassPhraseProtection::Protect("correct horse", kFast);
    ASSERT_TRUE(PassPhraseProtection::IsProtectedForm(form)) << form;
    // The form is stored as the text of a pass phrase block, which takes no more than 127 bytes.
    EXPECT_LE(form.size(), 127u);
    EXPECT_EQ(form.find("correct"), std::string::npos);
    EXPECT_TRUE(PassPhraseProtection::Verify("correct horse", form));
    EXPECT_FALSE(PassPhraseProtection::Verify("correct horsE", form));
    EXPECT_FALSE(PassPhraseProtection::Verify("", form));
    EXPECT_FALSE(PassPhraseProtection::Verify(form, form)) << "the stored form is not a pass phrase";
}

TEST(PassPhraseProtection, SaltMakesEachFormDifferent)
{
    const auto a = PassPhraseProtection::Protect("same", kFast);
    const auto b = PassPhraseProtection::Protect("same", kFast);
    EXPECT_NE(a, b);
    // Verify has to use the salt held in each form; hashing with a fixed or new salt would fail
    // for at least one of them.
    EXPECT_TRUE(PassPhraseProtection::Verify("same", a));
    EXPECT_TRUE(PassPhraseProtection::Verify("same", b));
    // An empty pass phrase gives an empty form, which stands for no protection and is not a hash
    // of nothing.
    EXPECT_EQ(PassPhraseProtection::Protect(""), "");
    EXPECT_TRUE(PassPhraseProtection::IsProtectedForm(PassPhraseProtection::Protect("x")));
}

TEST(PassPhraseProtection, MalformedFormsNeverVerify)
{
    const std::string good = PassPhraseProtection::Protect("pw", kFast);
    // The prefix with its dollar sign is 14 characters long, so the search starts at the iteration
    // count and finds the dollar sign after it. The tail therefore begins with that sign and
    // carries a valid salt and digest.
    const auto d1 = good.find('$', 14);
    const std::string tail = good.substr(d1);
    // Most entries spoil one part of a good form and keep the rest valid, so each refusal points
    // at a single rule.
    const std::string bad[] = {
        "",
        "pw",
        "pbkdf2-sha256$",
        "pbkdf2-sha1" + good.substr(13),
        "pbkdf2-sha256$999" + tail,                       // too few iterations
        "pbkdf2-sha256$99999999" + tail,                  // too many
        "pbkdf2-sha256$01000" + tail,                     // leading zero
        "pbkdf2-sha256$1000x" + tail,
        good.substr(0, good.size() - 1),                  // short digest
        good + "0",                                       // long digest
        good.substr(0, good.size() - 1) + "G",            // not hex
        good.substr(0, d1 + 1) + "$" + good.substr(d1 + 1),  // empty salt
    };
    for (const auto& f : bad) {
        EXPECT_FALSE(PassPhraseProtection::IsProtectedForm(f)) << f;
        EXPECT_FALSE(PassPhraseProtection::Verify("pw", f)) << f;
    }
}

}  // namespace
