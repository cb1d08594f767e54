/*
 * Checks that the byte writer and reader agree on a little-endian layout. The writer must refuse
 * text or counts that a 16-bit length cannot hold. The reader must remember its first failure and
 * hand out zeros from then on.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

namespace {
std::string Hex(const std::string& bytes)
{
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}
}  // namespace

TEST(ByteStream, FieldsAreLittleEndianAndReadBack)
{
    ByteWriter w;
    w.u8(0xAB);
    w.u16(0x1234);
    w.i32(-2);
    w.f64(1.5);
    // Seven bytes are 1 + 2 + 4; the double behind them is checked only by reading it back.
    EXPECT_EQ(Hex(w.Data().substr(0, 7)), "AB 34 12 FE FF FF FF");
    ByteReader r(w.Data());
    EXPECT_EQ(r.u8(), 0xAB);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.f64(), 1.5);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.Left(), 0u);
}

TEST(ByteStream, ShortReadFailsAndStaysFailed)
{
    const std::string bytes("\x01\x02\x03", 3);
    ByteReader r(bytes);
    EXPECT_EQ(r.u16(), 0x0201);
    // One byte is left where four are needed, so the value is 0 and the failure sticks.
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.Error().find("truncated"), std::string::npos);
    EXPECT_EQ(r.u8(), 0u);  // the third byte is not handed out after a failure
}

TEST(ByteStream, CountLargerThanStreamIsRejected)
{
    const std::string bytes(10, '\0');
    ByteReader r(bytes);
    // Five ids of 2 bytes fill the 10 bytes exactly; six would need 12.
    EXPECT_TRUE(r.CheckCount(5, 2, "ids"));
    EXPECT_FALSE(r.CheckCount(6, 2, "ids"));
    EXPECT_NE(r.Error().find("ids"), std::string::npos);
}

TEST(ByteStream, OverlongTextAndCountAreRefusedAtWrite)
{
    ByteWriter w;
    EXPECT_TRUE(w.str16(std::string(65535, 'x')));
    // Two length bytes plus 65535 characters.
    EXPECT_EQ(w.Size(), 65537u);
    EXPECT_FALSE(w.str16(std::string(65536, 'x')));
    EXPECT_EQ(w.Size(), 65537u);  // nothing of the refused text was written
    EXPECT_FALSE(w.ok());

    ByteWriter c;
    EXPECT_TRUE(c.count16(65535, "list"));
    EXPECT_FALSE(c.count16(65536, "list"));
    EXPECT_NE(c.Error().find("list"), std::string::npos);
}

TEST(ByteStream, TextLongerThanLimitFailsReader)
{
    ByteWriter w;
    w.str16("abcdef");
    ByteReader r(w.Data());
    EXPECT_EQ(r.str16(3), "");
    EXPECT_FALSE(r.ok());
}
