/*
 * Checks how DatabaseSignature computes, writes, verifies and copies the signature over either the
 * seventeen .DAT files or the one container file. A covered file is described by a byte count and
 * a sum of 32-bit words. The helpers build signatures by hand, so Verify also meets bytes that
 * Write did not produce. Fixture tests put data and signature in a folder and then call Verify; a
 * success is remembered, so later changes show only after Invalidate. The scenario tests embed the
 * same bytes in a stream, where the reader's position afterwards matters as much as the result.
 */
#include "annex/DatabaseSignature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

#include "support/TempFolder.h"
#include "annex/AnnexSecureFile.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Appends the low byte first by shifting, so the result does not depend on the host; 3 becomes 03
// 00.
void U16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void U32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

std::string Lower(std::string s)
{
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

FileSignature Sig(const Bytes& b) { return DatabaseSignature::Compute(b.data(), b.size()); }

TEST(FileSignatureSums, KnownValues)
{
    struct Case {
        Bytes bytes;
        std::uint32_t count, sum;
    };
    // The count is the size plus one, and the last byte is summed twice. For 10 00 00 00 20 the
    // first word is 0x10 and the rest, 20 with its repeat, is 0x2020, giving 0x2030. In the last
    // case two words of 0xFFFFFFFF wrap to 0xFFFFFFFE, and the repeated 0xFF wraps that again to
    // 0xFD.
    const Case cases[] = {
        {{}, 1, 0},
        {{0x01, 0x02, 0x03, 0x04}, 5, 0x04030201u + 4},
        {{0xAA, 0xBB, 0xCC}, 4, 0xCCCCBBAAu},   // last byte repeated fills the word
        {{0x10, 0, 0, 0, 0x20}, 6, 0x10 + 0x2020},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 9, 0xFFFFFFFEu + 0xFF},  // wraps modulo 2^32
    };
    for (const auto& c : cases) {
        const auto s = Sig(c.bytes);
        EXPECT_EQ(s.byteCount, c.count) << c.bytes.size();
        EXPECT_EQ(s.wordSum, c.sum) << c.bytes.size();
    }
}

// The sums byte by byte, the way the algorithm reads: the word-at-a-time form must agree on every
// length and alignment.
FileSignature ByteWiseSig(const Bytes& b)
{
    FileSignature s;
    s.byteCount = static_cast<std::uint32_t>(b.size() + 1);
    std::uint32_t word = 0;
    unsigned shift = 0;
    Bytes stream = b;
    // One extra byte follows the data, a copy of the last one, or zero for an empty file; this is
    // what the + 1 in byteCount counts.
    stream.push_back(b.empty() ? 0 : b.back());
    for (std::uint8_t byte : stream) {
        word |= std::uint32_t{byte} << shift;
        shift += 8;
        if (shift == 32) {
            s.wordSum += word;
            word = 0;
            shift = 0;
        }
    }
    // Adds the unfinished word, its missing high bytes being zero. When the stream fills whole
    // words, as a 3-byte file with its repeat does, this adds nothing.
    s.wordSum += word;
    return s;
}

TEST(FileSignatureSums, WordAtATimeAgreesWithByteWise)
{
    Bytes all;
    // 4100 bytes are enough for the largest slice, start 3 with length 4096.
    for (std::size_t k = 0; k < 4100; ++k)
        all.push_back(static_cast<unsigned char>((k * 2654435761u) >> 13));
    for (std::size_t start : {0u, 1u, 2u, 3u})
        for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 31u, 1021u, 4096u}) {
            // The copy begins at its own first byte, while Compute below is handed the shifted
            // address, so only Compute sees the odd alignments.
            const Bytes b(all.begin() + static_cast<std::ptrdiff_t>(start),
                          all.begin() + static_cast<std::ptrdiff_t>(start + n));
            EXPECT_EQ(DatabaseSignature::Compute(all.data() + start, n), ByteWiseSig(b)) << start << " " << n;
        }
}

class DatabaseSignatureTest : public ::testing::Test {
protected:
    TempFolder dir;
    // Must be declared after dir, since members are built in declaration order and this one takes
    // its path from dir.
    DatabaseSignature sig{dir.Dir()};

    // The seventeen list files, lower case as the loader writes them, with distinct contents.
    void WriteDatFiles()
    {
        // Index i picks both the file name and its content, and OldSignature uses the same index,
        // so its records follow the order of SignatureFileTable.
        for (std::size_t i = 0; i < 17; ++i)
            dir.Write(Lower(SignatureFileTable[i].name), Content(i));
    }
    // Sizes run from 10 to 58 bytes in steps of 3, so no two files share a byte count and the sums
    // end on every possible remainder of a word.
    static Bytes Content(std::size_t i)
    {
        Bytes b;
        for (std::size_t k = 0; k < 10 + i * 3; ++k)
            b.push_back(static_cast<unsigned char>(k * 13 + i));
        return b;
    }
    // A version 1 or 2 signature of the .DAT files (no file version field).
    Bytes OldSignature(std::uint16_t recordVersion, std::size_t corrupt = 99)
    {
        // Each record is a version, a reserved byte from version 2 on, a count and a sum: 10 bytes
        // in version 1 and 11 in version 2. The default for corrupt, 99, matches no index, so
        // every sum is then right.
        Bytes b;
        for (std::size_t i = 0; i < 17; ++i) {
            U16(b, recordVersion);
            // The reserved byte is 5A here and zero in ContainerSignature, and signatures from
            // both must verify, so Verify cannot insist on one value.
            if (recordVersion >= 2)
                b.push_back(0x5A);
            auto s = Sig(Content(i));
            U32(b, s.byteCount);
            U32(b, s.wordSum + (i == corrupt ? 1 : 0));
        }
        return b;
    }
    Bytes ContainerSignature(const Bytes& container, std::uint16_t recordVersion = 3)
    {
        Bytes b;
        // The file version comes first and then a single record, 13 bytes in all. Only the
        // record's version can be varied, so a test can spoil that alone.
        U16(b, 3);
        U16(b, recordVersion);
        b.push_back(0);
        const auto s = Sig(container);
        U32(b, s.byteCount);
        U32(b, s.wordSum);
        return b;
    }
};

TEST_F(DatabaseSignatureTest, VersionOneCoversTheDatFiles)
{
    WriteDatFiles();
    dir.Write("signature.bin", OldSignature(1));
    EXPECT_TRUE(sig.Verify());
    EXPECT_EQ(sig.VerifiedSource(), SignedSource::PlainFiles);
}

TEST_F(DatabaseSignatureTest, VersionTwoWithOneWrongSumFails)
{
    WriteDatFiles();
    // Index 16 is the last record, so Verify has to get through all seventeen to notice the wrong
    // sum.
    dir.Write("signature.bin", OldSignature(2, 16));
    EXPECT_FALSE(sig.Verify());
    EXPECT_EQ(sig.VerifiedSource(), SignedSource::None);
    // A failure is not remembered: the same object verifies once a good signature is in place.
    dir.Write("signature.bin", OldSignature(2));
    EXPECT_TRUE(sig.Verify());
}

TEST_F(DatabaseSignatureTest, VersionThreeNeedsTheContainer)
{
    WriteDatFiles();
    dir.Write("signature.bin", ContainerSignature({1, 2, 3}));
    EXPECT_FALSE(sig.Verify()) << "the .DAT files are not what a version 3 signature covers";
    dir.Write("annex.vkb", {1, 2, 3});
    EXPECT_TRUE(sig.Verify());
    EXPECT_EQ(sig.VerifiedSource(), SignedSource::Container);
}

TEST_F(DatabaseSignatureTest, SignaturesThatCoverNothingNeverVerify)
{
    WriteDatFiles();
    dir.Write("annex.vkb", {9, 9});
    // Count and sum do match the container, so the record version 4 is the only reason to fail.
    Bytes unknownRecord = ContainerSignature({9, 9}, 4);
    Bytes versionOnly;
    U16(versionOnly, 3);
    Bytes shortRecord = ContainerSignature({9, 9});
    // Drops the last byte of the word sum, leaving 10 of the record's 11 bytes.
    shortRecord.resize(shortRecord.size() - 1);
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"one byte", {3}},
        {"version zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"version only", versionOnly},
        {"unknown record version", unknownRecord},
        {"short record", shortRecord},
    };
    for (const auto& [what, bytes] : cases) {
        dir.Write("signature.bin", bytes);
        // A new object for each case keeps a result of one from reaching the next.
        DatabaseSignature fresh(dir.Dir());
        EXPECT_FALSE(fresh.Verify()) << what;
    }
    std::filesystem::remove(dir.File("signature.bin"));
    EXPECT_FALSE(sig.Verify()) << "missing";
}

TEST_F(DatabaseSignatureTest, WriteCoversTheContainerAndVerifies)
{
    WriteDatFiles();
    dir.Write("ANNEX.VKB", {5, 6, 7, 8, 9});  // names match whatever their case
    ASSERT_TRUE(sig.Write());
    const Bytes written = dir.ReadBytes("signature.bin");
    Bytes expected;
    U16(expected, 3);
    U16(expected, 3);
    expected.push_back(DatabaseSignature::kReservedByte);
    // Five bytes count as 6. The first four form 0x08070605, and the fifth with its repeat forms
    // 0x0909.
    U32(expected, 6);
    U32(expected, 0x08070605u + 0x0909);
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(sig.Verify());
}

TEST_F(DatabaseSignatureTest, WriteWithoutContainerGivesAnUnverifiableSignature)
{
    WriteDatFiles();
    ASSERT_TRUE(sig.Write());
    // Just the file version is written. The .DAT files are present but are not signed in place of
    // the container.
    EXPECT_EQ(dir.ReadBytes("signature.bin"), (Bytes{3, 0}));
    EXPECT_FALSE(sig.Verify());
}

TEST_F(DatabaseSignatureTest, CacheHoldsUntilInvalidated)
{
    dir.Write("annex.vkb", {1, 2, 3, 4});
    ASSERT_TRUE(sig.Write());
    ASSERT_TRUE(sig.Verify());
    // The length stays the same and one byte differs, so only the word sum can reveal the change.
    dir.Write("annex.vkb", {1, 2, 3, 5});
    EXPECT_TRUE(sig.Verify()) << "a success is remembered for the run";
    sig.Invalidate();
    EXPECT_FALSE(sig.Verify()) << "after a write, the changed file is read again";
    ASSERT_TRUE(sig.Write());
    EXPECT_TRUE(sig.Verify());
}

TEST_F(DatabaseSignatureTest, SavingTheContainerDropsTheProgramsVerifiedState)
{
    // This object is shared by the whole program, so the test points it at its own folder and must
    // set the folder back at the end.
    DatabaseSignature& program = ProgramDatabaseSignature();
    program.SetFolder(dir.Dir());
    AnnexSecureFile container(dir.File("annex.vkb"));
    std::istringstream first("first payload");
    ASSERT_TRUE(container.Save(first));
    ASSERT_TRUE(program.Write());
    ASSERT_TRUE(program.Verify());
    std::istringstream second("second payload, longer");
    ASSERT_TRUE(container.Save(second));
    // Checked before Verify is called, to show that Save itself dropped the remembered success.
    // Verify then fails as well, because signature.bin still describes the first payload.
    EXPECT_FALSE(program.IsVerified());
    EXPECT_FALSE(program.Verify());
    program.SetFolder({});
}

TEST(DatabaseSignatureCopy, OldRecordsBecomeVersionTwoWithReservedByte)
{
    Bytes v1;
    for (int i = 0; i < 17; ++i) {
        U16(v1, 1);
        // Counts of 100 to 116 fit in one byte and sums of 7000 to 7016 in two, so the checks on
        // the copy read only those low bytes.
        U32(v1, 100 + i);
        U32(v1, 7000 + i);
    }
    ASSERT_EQ(v1.size(), 170u);
    const std::string v1Bytes(v1.begin(), v1.end());
    // Braces are needed: with parentheses this line would declare a function.
    ByteReader in{std::string_view(v1Bytes)};
    std::string copy;
    ASSERT_TRUE(DatabaseSignature::ReadDatabaseSignature(in, copy));
    ASSERT_EQ(copy.size(), 17u * 11);
    for (int i = 0; i < 17; ++i) {
        // In the 11-byte record the version is at 0, the reserved byte at 2, the count at 3 and
        // the sum at 7.
        const auto* r = reinterpret_cast<const unsigned char*>(copy.data()) + i * 11;
        EXPECT_EQ(r[0] | r[1] << 8, 2);
        EXPECT_EQ(r[2], DatabaseSignature::kReservedByte);
        EXPECT_EQ(r[3], 100 + i);
        EXPECT_EQ(r[7] | r[8] << 8, 7000 + i);
    }
}

TEST(DatabaseSignatureCopy, RecordVersionAboveThreeIsRefusedAndSteppedBack)
{
    Bytes b;
    U16(b, 4);
    U32(b, 1);
    const std::string bytes(b.begin(), b.end());
    ByteReader in{std::string_view(bytes)};
    std::string out;
    EXPECT_FALSE(DatabaseSignature::ReadSignatureRecord(in, out));
    EXPECT_TRUE(out.empty());
    // The reader is back at the start of the record, as though the version had not been read.
    EXPECT_EQ(in.Pos(), 0u);

    Bytes sig;
    // A valid file version followed by the bad record version: the refusal has to carry up to the
    // whole signature.
    U16(sig, 3);
    U16(sig, 4);
    const std::string sigBytes(sig.begin(), sig.end());
    ByteReader whole{std::string_view(sigBytes)};
    EXPECT_FALSE(DatabaseSignature::ReadDatabaseSignature(whole, out));
}

TEST_F(DatabaseSignatureTest, ScenarioSignatureRoundTrip)
{
    dir.Write("annex.vkb", {4, 4, 4});
    ByteWriter out;
    ASSERT_TRUE(sig.WriteScenarioSignature(out)) << "writes the missing signature file first";
    EXPECT_TRUE(std::filesystem::exists(dir.File("signature.bin")));
    const std::string stored = out.Data();
    // One presence byte, two for the file version and eleven for the record make 14.
    EXPECT_EQ(stored.size(), 1u + 2 + 11);
    EXPECT_EQ(stored[0], 1);

    // The marker proves that the check stops exactly behind the signature, where the next scenario
    // data would begin.
    const std::string withMarker = stored + "Z";
    ByteReader in{std::string_view(withMarker)};
    EXPECT_TRUE(sig.CheckScenarioSignature(in));
    EXPECT_EQ(in.u8(), 'Z');
}

TEST_F(DatabaseSignatureTest, ScenarioMismatchStillReadsEveryRecord)
{
    WriteDatFiles();
    Bytes scenario{1};
    // The mismatch is known after the first record, yet the other sixteen must still be consumed,
    // or the read of Z would land inside the signature.
    const Bytes old = OldSignature(2, 0);  // first record wrong
    scenario.insert(scenario.end(), old.begin(), old.end());
    scenario.push_back('Z');
    const std::string bytes(scenario.begin(), scenario.end());
    ByteReader in{std::string_view(bytes)};
    EXPECT_FALSE(sig.CheckScenarioSignature(in));
    EXPECT_EQ(in.u8(), 'Z');
}

TEST_F(DatabaseSignatureTest, ScenarioPresenceByte)
{
    struct Case {
        std::string bytes;
        bool passes;
    };
    // The lengths are given explicitly because the zero bytes would otherwise end the strings
    // early. The folder holds no data and no signature, so the first case passes on its zero byte
    // alone.
    const Case cases[] = {
        {std::string(1, '\0'), true},                       // no signature stored
        {"", false},                                         // nothing at all
        {std::string("\x01\x03\x00\x03", 4), false},     // record cut short
        {std::string("\x01\x00\x00", 3), false},          // covers no file
        {std::string("\x02", 1), false},                    // not a presence byte
    };
    for (const auto& c : cases) {
        ByteReader in{std::string_view(c.bytes)};
        EXPECT_EQ(sig.CheckScenarioSignature(in), c.passes) << c.bytes.size();
    }
}

TEST(DatabaseSignatureScenario, ClientSkipsTheStoredSignature)
{
    Bytes stored{1};
    U16(stored, 3);
    U16(stored, 3);
    stored.push_back(0);
    // Count and sum are made up; skipping is a static call with no folder to compare against, so
    // only the layout matters.
    U32(stored, 10);
    U32(stored, 20);
    stored.push_back('Z');
    const std::string bytes(stored.begin(), stored.end());
    ByteReader in{std::string_view(bytes)};
    EXPECT_TRUE(DatabaseSignature::SkipScenarioSignature(in));
    EXPECT_EQ(in.u8(), 'Z');
    const std::string absent(1, '\0');
    ByteReader none{std::string_view(absent)};
    EXPECT_TRUE(DatabaseSignature::SkipScenarioSignature(none));
    // Six bytes end just before the count: presence, file version, record version and reserved
    // byte.
    const std::string cut = bytes.substr(0, 6);
    ByteReader damaged{std::string_view(cut)};
    EXPECT_FALSE(DatabaseSignature::SkipScenarioSignature(damaged));
}

TEST(DatabaseSignatureScenario, UnwritableFolderWritesAbsentWithoutWaiting)
{
    DatabaseSignature sig("/nonexistent folder for the test/");
    ByteWriter out;
    EXPECT_FALSE(sig.WriteScenarioSignature(out));
    // Even on failure a zero presence byte goes out, which the checking side accepts as no
    // signature stored, so the stream stays readable.
    EXPECT_EQ(out.Data(), std::string(1, '\0'));
}

}  // namespace
