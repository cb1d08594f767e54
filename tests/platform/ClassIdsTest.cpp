/*
 * Exercises the conversions of a class id between text, binary stream and struct, using
 * IID_IPluginSetup as the known value that results are compared with byte for byte. Parsing and
 * stream reading share one contract: they return false on bad input and leave the caller's id
 * unchanged. The reader is tried on a byte stream and on a source of 32-bit words, which must
 * yield the same id.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "common/ClassIds.h"
#include "common/IPluginSetup.h"

namespace {

TEST(ClassIds, ParseForms)
{
    plat::GUID braced{}, bare{};
    ASSERT_TRUE(ParseGuid("{73A5B9F2-31D8-43C6-8F4E-B98177CC0D39}", braced));
    // The opening brace may be missing, but the closing one is present here; braced text without
    // it is refused in the next test.
    ASSERT_TRUE(ParseGuid("73a5b9f2-31d8-43c6-8f4e-b98177cc0d39}", bare));
    EXPECT_EQ(std::memcmp(&braced, &IID_IPluginSetup, 16), 0);
    EXPECT_EQ(std::memcmp(&bare, &IID_IPluginSetup, 16), 0);
    plat::GUID lead{};
    // Parsing starts at the first hex digit, so the C of CLSID opens the first group and the L
    // after it breaks the group.
    ASSERT_TRUE(ParseGuid("  CLSID={307B6E01-EDF5-11DB-9EDF-001676B09DDB} trailing", lead) == false);  // 'C' is a digit
    ASSERT_TRUE(ParseGuid("  ={307B6E01-EDF5-11DB-9EDF-001676B09DDB} trailing", lead));
    EXPECT_EQ(lead.Data1, 0x307B6E01u);
    EXPECT_EQ(lead.Data2, 0xEDF5u);
    EXPECT_EQ(lead.Data3, 0x11DBu);
    // The fourth group fills the first two bytes and the last group the other six, in the order
    // written.
    const std::uint8_t d4[8] = {0x9E, 0xDF, 0x00, 0x16, 0x76, 0xB0, 0x9D, 0xDB};
    EXPECT_EQ(std::memcmp(lead.Data4, d4, 8), 0);
}

TEST(ClassIds, MalformedTextFailsAndLeavesTheIdAlone)
{
    const char* bad[] = {
        "",
        nullptr,
        "{73A5B9F2-31D8-43C6-8F4E-B98177CC0D39",            // no closing brace
        "{73A5B9F2-31D8-43C6-8F4EB98177CC0D39}",            // a dash missing
        "{73A5B9F2-31D8-43C6-8F4E-B98177CC0D3}",            // short last group
        "{73A5B9F2-31D8-43C6-8F4E-B98177CC0D399}",          // long last group
        "{73A5B9F2AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA-31D8-43C6-8F4E-B98177CC0D39}",  // huge group
        "{73A5-31D8-43C6-8F4E-B98177CC0D39}",
        "{73A5B9F2-31D8-43C6-8F4E-B98177CCXD39}",
        "no hex here",
    };
    for (const char* text : bad) {
        // Start from a known id, so that a parse that fails halfway and has already stored some
        // groups is noticed.
        plat::GUID id = IID_IPluginSetup;
        EXPECT_FALSE(ParseGuid(text, id)) << (text ? text : "(null)");
        EXPECT_EQ(std::memcmp(&id, &IID_IPluginSetup, 16), 0);
    }
}

TEST(ClassIds, WriteIsShortLowerCaseAndRestoresDecimal)
{
    std::ostringstream out;
    WriteGuid(out, IID_IPluginSetup);
    out << " " << 255;
    // Parts are not zero-padded, so byte 0D prints as "d", and the last dash follows the first
    // byte of Data4. The 255 shows that the stream is back in decimal.
    EXPECT_EQ(out.str(), "73a5b9f2-31d8-43c6-8f-4eb98177ccd39 255");
    std::ostringstream zero;
    WriteGuid(zero, plat::GUID{});
    EXPECT_EQ(zero.str(), "0-0-0-0-0000000");
}

TEST(ClassIds, CompareOrdersByPartsInTurn)
{
    plat::GUID a = IID_IPluginSetup, b = IID_IPluginSetup;
    EXPECT_FALSE(CompareGuid(a, b));
    a.Data3 = 1;
    b.Data3 = 2;
    a.Data4[0] = 0xFF;  // Data4 does not matter once Data3 differs
    EXPECT_TRUE(CompareGuid(a, b));
    EXPECT_FALSE(CompareGuid(b, a));
    plat::GUID c = IID_IPluginSetup, d = IID_IPluginSetup;
    c.Data1 = 0x80000000u;  // unsigned: the high bit is large
    d.Data1 = 1;
    EXPECT_TRUE(CompareGuid(d, c));
    plat::GUID e = IID_IPluginSetup, f = IID_IPluginSetup;
    // Bytes compare as unsigned too: as signed values 0x80 would be -128 and sort before 0x01.
    e.Data4[7] = 0x01;
    f.Data4[7] = 0x80;
    EXPECT_TRUE(CompareGuid(e, f));
    plat::GUID g{};
    CopyGuid(g, IID_IPluginSetup);
    EXPECT_EQ(std::memcmp(&g, &IID_IPluginSetup, 16), 0);
}

TEST(ClassIds, ReadStreamForm)
{
    // The first three parts are little-endian, so F2 B9 A5 73 reads as 0x73A5B9F2. The 17th byte
    // is surplus and must not disturb the read.
    const unsigned char bytes[17] = {0xF2, 0xB9, 0xA5, 0x73, 0xD8, 0x31, 0xC6, 0x43, 0x8F,
                                     0x4E, 0xB9, 0x81, 0x77, 0xCC, 0x0D, 0x39, 0xAA};
    std::istringstream in(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    plat::GUID id{};
    ASSERT_TRUE(ReadGuid(in, id));
    EXPECT_EQ(std::memcmp(&id, &IID_IPluginSetup, 16), 0);
    plat::GUID untouched = IID_IPluginSetup;
    std::istringstream shortIn(std::string(reinterpret_cast<const char*>(bytes), 15));
    EXPECT_FALSE(ReadGuid(shortIn, untouched));
    EXPECT_EQ(std::memcmp(&untouched, &IID_IPluginSetup, 16), 0);

    // The same through a reader of u32 values, as the core's byte reader offers.
    struct Words {
        std::vector<std::uint32_t> w;
        std::size_t next = 0;
        bool failed = false;
        // Running out of words returns 0 and sets a lasting failure flag, so the caller must ask
        // ok() to tell a real zero from the end.
        std::uint32_t u32()
        {
            if (next >= w.size()) {
                failed = true;
                return 0;
            }
            return w[next++];
        }
        bool ok() const { return !failed; }
    };
    // The second word holds two parts, Data2 in its low half (31D8) and Data3 in its high half
    // (43C6). The last two words hold Data4 with the lowest byte first.
    Words words{{0x73A5B9F2u, 0x43C631D8u, 0x81B94E8Fu, 0x390DCC77u}};
    plat::GUID viaWords{};
    ASSERT_TRUE(ReadGuid(words, viaWords));
    EXPECT_EQ(std::memcmp(&viaWords, &IID_IPluginSetup, 16), 0);
    Words three{{1, 2, 3}};
    plat::GUID kept = IID_IPluginSetup;
    EXPECT_FALSE(ReadGuid(three, kept));
    EXPECT_EQ(std::memcmp(&kept, &IID_IPluginSetup, 16), 0);
}

}  // namespace
