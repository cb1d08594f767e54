/*
 * Checks the byte forms and change marking of format versions, strings and names. Most tests write
 * through a ByteWriter, compare the bytes or feed them to a ByteReader, and then look at the value
 * read; several cut the bytes short to see what a failed read leaves behind. Where marking
 * matters, a MemberChangeTracker is first sized with Reset and then bound to the value, so that
 * later assignments show up in it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/FormatVersion.h"
#include "common/NameString.h"
#include "common/StreamHelpers.h"

// Parts compare as numbers from the left: 1.2 is below 1.10 because 2 < 10, though as text it
// would sort after it.
TEST(FormatVersion, OrdersLexicographically)
{
    struct Case {
        FormatVersion x, y;
        bool less;
    } cases[] = {
        {{1, 2, 0, 0}, {1, 10, 0, 0}, true},
        {{2, 0, 0, 0}, {1, 99, 99, 99}, false},
        {{3, 1, 0, 6}, {3, 1, 0, 7}, true},
        {{3, 1, 1, 0}, {3, 1, 0, 9}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.x < c.y, c.less) << c.x.ToString() << " vs " << c.y.ToString();
        EXPECT_EQ(c.y > c.x, c.less);
        EXPECT_TRUE(c.x != c.y);
    }
    const FormatVersion v(3, 1, 0, 7), same(3, 1, 0, 7);
    EXPECT_TRUE(v == same && v <= same && v >= same);
    EXPECT_FALSE(v < same || v > same);
}

TEST(FormatVersion, WritesEightBytesAndReadsBack)
{
    ByteWriter w;
    FormatVersion(3, 1, 0, 7).Write(w);
    // Each part takes two bytes, low byte first, so 3 becomes 03 00. The length 8 is passed
    // because the literal contains zero bytes, at which the string would otherwise end.
    EXPECT_EQ(w.Data(), std::string("\x03\x00\x01\x00\x00\x00\x07\x00", 8));
    FormatVersion back;
    ByteReader r(w.Data());
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back, FormatVersion(3, 1, 0, 7));

    ByteReader shortStream(std::string_view(w.Data()).substr(0, 7));
    FormatVersion untouched(1, 1, 1, 1);
    EXPECT_FALSE(untouched.Read(shortStream));
    EXPECT_EQ(untouched, FormatVersion(1, 1, 1, 1));
}

TEST(FormatVersion, AssignmentMarksTrackedParts)
{
    MemberChangeTracker t;
    t.Reset(4);
    FormatVersion v(1, 0, 0, 0);
    for (int i = 0; i < 4; ++i) v.Part(i).Bind(&t, 1, i);
    v = FormatVersion(1, 0, 2, 0);
    EXPECT_FALSE(t.IsMemberChanged(1, 0));
    EXPECT_TRUE(t.IsMemberChanged(1, 2));
    EXPECT_EQ(DatabaseFormatVersion(), FormatVersion(0, 0, 0, 0));
}

TEST(StringForm, WriteAndReadCutsAtBar)
{
    ByteWriter w;
    ASSERT_TRUE(WriteString("abc", w));
    // The literal is split because a, b and c are hex digits and would otherwise be read as part
    // of the \x00 escape.
    EXPECT_EQ(w.Data(), std::string("\x03\x00" "abc", 5));

    // The length prefix counts the stored bytes, but the text ends at the first bar or zero byte:
    // a prefix of 5 before "ab|cd" yields "ab".
    struct Case {
        std::string bytes, text;
    } cases[] = {
        {std::string("\x05\x00" "ab|cd", 7), "ab"},
        {std::string("\x00\x00", 2), ""},
        {std::string("\x03\x00" "a\0b", 5), "a"},
        {std::string("\x02\x00" "|x", 4), ""},
    };
    for (const auto& c : cases) {
        std::string text = "previous";
        ByteReader r(c.bytes);
        EXPECT_TRUE(ReadString(text, r));
        EXPECT_EQ(text, c.text);
    }
}

TEST(StringForm, DamagedStreamsFailWithoutText)
{
    // The first stream promises 5 bytes and holds 2, the second has half a length prefix, the
    // third is empty. All three must clear the earlier text.
    for (const std::string& bytes : {std::string("\x05\x00" "ab", 4), std::string("\x01", 1), std::string()}) {
        std::string text = "keep?";
        ByteReader r(bytes);
        EXPECT_FALSE(ReadString(text, r));
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(text, "");
    }
    ByteWriter w;
    // 70000 does not fit the two-byte length, whose limit is 65535, so the string is refused
    // before a byte is written.
    EXPECT_FALSE(WriteString(std::string(70000, 'a'), w));
    EXPECT_EQ(w.Size(), 0u);
}

TEST(StringForm, U32Helpers)
{
    ByteWriter w;
    WriteU32(0x01020304, w).u8(9);
    ByteReader r(w.Data());
    EXPECT_EQ(ReadU32(r), 0x01020304u);
}

TEST(NameString, SetMarksOnlyRealChanges)
{
    MemberChangeTracker t;
    t.Reset(3);
    NameString n("Alpha");
    n.Bind(&t, 1, 2);
    n.Set("Alpha");
    EXPECT_FALSE(t.IsChanged(1));
    n = std::string("Bravo");
    EXPECT_TRUE(t.IsMemberChanged(1, 2));
}

TEST(NameString, GetCopiesAtMostLengthMinusOne)
{
    NameString n("Charlie");
    char buf[6];
    std::memset(buf, 'z', sizeof buf);
    // The length 4 includes the terminator, leaving room for "Cha". The z after it shows that
    // nothing was written past the given length.
    n.Get(4, buf);
    EXPECT_EQ(std::string(buf, 4), std::string("Cha\0", 4));
    EXPECT_EQ(buf[4], 'z');
}

TEST(NameString, ChangePairPlaysForwardAndBackward)
{
    MemberChangeTracker t;
    t.Reset(1);
    NameString n("old|name");
    n.Bind(&t, 1, 0);
    n = "new";
    ByteWriter w;
    ASSERT_TRUE(n.Write(w));
    // Writing the pair makes the current text the new previous one, so the next pair starts from
    // "new".
    EXPECT_EQ(n.Previous(), "new");

    NameString copy("old|name");
    ByteReader fwd(w.Data());
    ASSERT_TRUE(copy.Read(fwd, true));
    EXPECT_EQ(copy.Get(), "new");
    ByteReader back(w.Data());
    ASSERT_TRUE(copy.Read(back, false));
    EXPECT_EQ(copy.Get(), "old|name");  // change pairs keep the text whole

    // Six bytes end inside the pair, and a failed read must leave the name unchanged.
    ByteReader cut(std::string_view(w.Data()).substr(0, 6));
    EXPECT_FALSE(copy.Read(cut, true));
    EXPECT_EQ(copy.Get(), "old|name");
}

TEST(NameString, NullTextIsFatal)
{
    // The statement runs in a child process, which has to end with status 255 and print the
    // message on stderr. Its stdin comes from /dev/null, so a wait for input there would end at
    // once.
    EXPECT_EXIT(
        {
            std::freopen("/dev/null", "r", stdin);
            NameString n;
            n.Set(static_cast<const char*>(nullptr));
        },
        testing::ExitedWithCode(255), "NameString::Set: newString is NULL");
}
