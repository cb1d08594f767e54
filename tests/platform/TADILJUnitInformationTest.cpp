/*
 * Tests a unit's five track numbers: its own, the first and last of a reporting block, and the
 * first and last of a craft block. Sample fills them with distinct values and ExpectSample checks
 * all five, so the copy, stream and failure tests share one yardstick. In the stream a byte count
 * and a version come before the numbers; the count lets a reader pass over what a later version
 * appends. Block builds such streams by hand, including wrong ones.
 */
#include "tadilj/TADILJUnitInformation.h"

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using TADIL_J::TADILJTrackID15;
using TADIL_J::TADILJTrackID19;
using TADIL_J::TADILJUnitInformation;

namespace {

// The numbers with a leading 0 are octal, so they look like their texts: 0101 is 65 and reads
// "00101", and 0200 to 0277 is 128 to 191. The reporting block runs from 16384, "10000", to the
// largest 19-bit value, "ZZ777".
TADILJUnitInformation Sample()
{
    TADILJUnitInformation info;
    info.SetOwnTrackID(TADILJTrackID15(0101));
    info.SetReportingTrackIDBlock(TADILJTrackID19(16384), TADILJTrackID19(524287));
    info.SetCraftTrackIDBlock(TADILJTrackID15(0200), TADILJTrackID15(0277));
    return info;
}

// Compares every field, so a swapped first and last or a mix-up of the two blocks shows.
void ExpectFive(const TADILJUnitInformation& info, unsigned own, unsigned repFirst, unsigned repLast,
                unsigned craftFirst, unsigned craftLast)
{
    TADILJTrackID19 rf, rl;
    TADILJTrackID15 cf, cl;
    info.GetReportingTrackIDBlock(rf, rl);
    info.GetCraftTrackIDBlock(cf, cl);
    EXPECT_EQ(info.GetOwnTrackID().Get(), own);
    EXPECT_EQ(rf.Get(), repFirst);
    EXPECT_EQ(rl.Get(), repLast);
    EXPECT_EQ(cf.Get(), craftFirst);
    EXPECT_EQ(cl.Get(), craftLast);
}

void ExpectSample(const TADILJUnitInformation& info) { ExpectFive(info, 0101, 16384, 524287, 0200, 0277); }

// The fields of a block written by hand, so bad and later forms can be built.
std::string Block(std::uint16_t count, std::uint8_t version, std::initializer_list<std::uint32_t> values,
                  std::size_t extraBytes = 0)
{
    ByteWriter w;
    // The count is written as given and not worked out from the values, so it may disagree with
    // the bytes that follow. A right count covers the version byte and the numbers but not itself:
    // 1 + 5 * 4 = 21.
    w.u16(count);
    w.u8(version);
    for (const std::uint32_t v : values) w.u32(v);
    for (std::size_t i = 0; i < extraBytes; ++i) w.u8(0xEE);
    return w.Data();
}

TEST(TADILJUnitInformation, EmptyHasFiveZeros)
{
    const TADILJUnitInformation info;
    ExpectFive(info, 0, 0, 0, 0, 0);
    EXPECT_EQ(info.OwnTrackIDText(), "00000");
    EXPECT_EQ(info.ReportingBlockLastText(), "00000");
}

TEST(TADILJUnitInformation, CopyAndAssignmentKeepAllFive)
{
    const TADILJUnitInformation info = Sample();
    const TADILJUnitInformation copy(info);
    ExpectSample(copy);
    TADILJUnitInformation assigned;
    assigned = info;
    ExpectSample(assigned);
    EXPECT_EQ(assigned, info);
    EXPECT_EQ(assigned.OwnTrackIDText(), "00101");
    EXPECT_EQ(assigned.ReportingBlockFirstText(), "10000");
    EXPECT_EQ(assigned.ReportingBlockLastText(), "ZZ777");
    EXPECT_EQ(assigned.CraftBlockFirstText(), "00200");
    EXPECT_EQ(assigned.CraftBlockLastText(), "00277");
}

TEST(TADILJUnitInformation, StreamFormIsCountVersionAndFiveNumbers)
{
    ByteWriter w;
    Sample().Write(w);
    EXPECT_EQ(w.Data(), Block(21, 1, {0101, 16384, 524287, 0200, 0277}));
    // The 21 counted bytes and the two of the count itself.
    EXPECT_EQ(w.Size(), 23u);
}

TEST(TADILJUnitInformation, ReadStopsAtTheBlockEnd)
{
    ByteWriter w;
    Sample().Write(w);
    // Stands for whatever follows in the stream; reading it back intact shows that Read took
    // neither too much nor too little.
    w.u16(0xBEEF);
    ByteReader r(w.Data());
    TADILJUnitInformation info;
    ASSERT_TRUE(info.Read(r)) << r.Error();
    ExpectSample(info);
    EXPECT_EQ(r.u16(), 0xBEEF);
    EXPECT_TRUE(r.ok());
}

TEST(TADILJUnitInformation, LaterLongerFormIsSkippedPast)
{
    // Version 2 with six bytes appended after the five known numbers. They must be skipped, so
    // that the next two bytes read as 0x1234.
    std::string bytes = Block(21 + 6, 2, {0101, 16384, 524287, 0200, 0277}, 6);
    bytes += "\x34\x12";
    ByteReader r(bytes);
    TADILJUnitInformation info;
    ASSERT_TRUE(info.Read(r)) << r.Error();
    ExpectSample(info);
    EXPECT_EQ(r.u16(), 0x1234);
}

// A reader with no more than the byte calls: the block still skips what it does not know.
class MinimalReader {
public:
    explicit MinimalReader(const std::string& bytes) : m_bytes(bytes) {}
    std::uint8_t u8()
    {
        if (m_pos >= m_bytes.size()) {
            // Running out returns 0 and does not throw, so the caller learns of it only through
            // ok().
            Fail("out of bytes");
            return 0;
        }
        return static_cast<std::uint8_t>(m_bytes[m_pos++]);
    }
    std::uint16_t u16()
    {
        // The low byte is read in a statement of its own because the order in which the two sides
        // of | are evaluated is not fixed. Bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234.
        const std::uint16_t low = u8();
        return static_cast<std::uint16_t>(low | u8() << 8);
    }
    std::uint32_t u32()
    {
        const std::uint32_t low = u16();
        return low | static_cast<std::uint32_t>(u16()) << 16;
    }
    bool ok() const { return m_error.empty(); }
    void Fail(std::string why)
    {
        // Keeps the first reason, since later failures mostly follow from it.
        if (m_error.empty()) m_error = std::move(why);
    }
    std::size_t m_pos = 0;
    std::string m_error;

private:
    // A copy, so a reader can be built from a temporary string as the test below does.
    std::string m_bytes;
};

TEST(TADILJUnitInformation, WorksWithAnyByteReader)
{
    MinimalReader later(Block(21 + 3, 7, {0101, 16384, 524287, 0200, 0277}, 3) + "\x01");
    TADILJUnitInformation info;
    ASSERT_TRUE(info.Read(later)) << later.m_error;
    ExpectSample(info);
    EXPECT_EQ(later.u8(), 1);

    // Without a count of bytes left, a count past the end shows as running out of bytes.
    MinimalReader cut(Block(40, 1, {1, 2, 3, 4, 5}));
    TADILJUnitInformation untouched = Sample();
    EXPECT_FALSE(untouched.Read(cut));
    EXPECT_FALSE(cut.ok());
    // Read must not store the numbers until the whole block has been passed, or 1 to 5 would show
    // here.
    ExpectSample(untouched);
}

TEST(TADILJUnitInformation, BadBlocksFailCleanlyAndChangeNothing)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Each stream breaks one rule, and its reason is a part of the expected message. A count under
    // 21 cannot hold the five numbers, and 22 asks for one byte more than there is. The value
    // 0xFFFFFFFF appears in the message as 4294967295, so it is reported as read and not cut down.
    const Case cases[] = {
        {"nothing", "", "truncated"},
        {"count only", std::string("\x15\x00", 2), "runs past"},
        {"count below form 1", Block(20, 1, {1, 2, 3, 4, 5}), "below the 21 bytes"},
        {"count of zero", Block(0, 1, {1, 2, 3, 4, 5}), "below the 21 bytes"},
        {"count beyond the stream", Block(22, 1, {1, 2, 3, 4, 5}), "runs past"},
        {"largest count, few bytes", Block(0xFFFF, 1, {1, 2, 3, 4, 5}), "runs past"},
        {"version 0", Block(21, 0, {1, 2, 3, 4, 5}), "version 0"},
        {"own above 15 bits", Block(21, 1, {32768, 2, 3, 4, 5}), "15-bit track number 32768"},
        {"reporting above 19 bits", Block(21, 1, {1, 2, 524288, 4, 5}), "19-bit track number 524288"},
        {"craft above 15 bits", Block(21, 1, {1, 2, 3, 4, 0xFFFFFFFFu}), "15-bit track number 4294967295"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader r(c.bytes);
        TADILJUnitInformation info = Sample();
        EXPECT_FALSE(info.Read(r));
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.Error().find(c.reason), std::string::npos) << r.Error();
        // Covers the cases where the fault comes late: even when only the fifth number is bad, the
        // four good ones before it must not be taken over.
        ExpectSample(info);
    }
}

TEST(TADILJUnitInformation, FirstFreeNumbersOfItsBlocks)
{
    const TADILJUnitInformation info = Sample();
    // One set holds numbers of both blocks and the unit's own. The craft search passes 0200 and
    // 0201 and gives 0202, which is 130; the reporting search passes 16384 and gives 16385.
    const std::set<std::uint32_t> used = {0101, 0200, 0201, 16384};
    EXPECT_EQ(info.FirstFreeCraftTrackID(used), 0202u);
    EXPECT_EQ(info.FirstFreeReportingTrackID(used), 16385u);
    // Without a block set both ends are 0, and the answer is 0 for none.
    EXPECT_EQ(TADILJUnitInformation().FirstFreeCraftTrackID({}), 0u);

    TADILJUnitInformation reversed;
    reversed.SetCraftTrackIDBlock(TADILJTrackID15(0277), TADILJTrackID15(0200));
    EXPECT_EQ(reversed.FirstFreeCraftTrackID({}), 0u);
}

}  // namespace
