/*
 * Tests the 15-bit and 19-bit track numbers, which share one interface but differ in range and
 * digits, and the search for a free number in a block. A table pairs texts with values, and a
 * template sweep takes every value of a kind through its text and its stream form. Refused input
 * must leave a number as it was, and a refused stream value must also mark the reader as failed.
 */
#include "tadilj/TADILJMessage.h"
#include "tadilj/TADILJTrackID15.h"
#include "tadilj/TADILJTrackID19.h"
#include "tadilj/TrackIDBlock.h"

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using TADIL_J::TADILJTrackID15;
using TADIL_J::TADILJTrackID19;

namespace {

enum class Kind { K15, K19 };

// One text, the kind that reads it and the value it must give; CheckText tries both directions.
struct TextCase {
    Kind kind;
    const char* text;
    unsigned value;
};

constexpr TextCase kTexts[] = {
    {Kind::K15, "00000", 0},      {Kind::K19, "00000", 0},
    {Kind::K15, "00001", 1},      {Kind::K19, "00001", 1},
    {Kind::K15, "00017", 15},     {Kind::K19, "00017", 15},
    {Kind::K15, "00010", 8},      {Kind::K19, "00777", 511},
    {Kind::K15, "10000", 4096},   {Kind::K19, "10000", 16384},
    {Kind::K15, "77777", 32767},  {Kind::K19, "01000", 512},
    {Kind::K19, "0A000", 8 * 512},  {Kind::K19, "0H000", 15 * 512},  {Kind::K19, "0J000", 16 * 512},
    {Kind::K19, "0N000", 20 * 512}, {Kind::K19, "0P000", 21 * 512},  {Kind::K19, "A0000", 8 * 16384},
    {Kind::K19, "Z0000", 31 * 16384}, {Kind::K19, "ZZ777", 524287},
};

template <class ID>
void CheckText(const TextCase& c)
{
    ID id;
    EXPECT_TRUE(ID::ValidateDigits(c.text));
    EXPECT_TRUE(id.Set(c.text));
    EXPECT_EQ(id.Get(), c.value);
    EXPECT_EQ(ID(c.value).Text(), c.text);
}

TEST(TADILJTrackID, TextsAndValuesOfBothKinds)
{
    for (const auto& c : kTexts) {
        SCOPED_TRACE(testing::Message() << (c.kind == Kind::K15 ? "15-bit " : "19-bit ") << c.text);
        if (c.kind == Kind::K15) CheckText<TADILJTrackID15>(c);
        else CheckText<TADILJTrackID19>(c);
    }
}

TEST(TADILJTrackID, ValidateDigitsAcceptsExactlyTheTextsOfItsKind)
{
    const char* refused15[] = {"00008", "0A000", "0000 ", "0000", "000000", "", " 0000", "-0001", "00009"};
    const char* refused19[] = {"I0000", "0O000", "a0000", "00A00", "00008", "0000", "000000", "0000 ", "0i000"};
    for (const char* t : refused15) EXPECT_FALSE(TADILJTrackID15::ValidateDigits(t)) << '"' << t << '"';
    for (const char* t : refused19) EXPECT_FALSE(TADILJTrackID19::ValidateDigits(t)) << '"' << t << '"';
    EXPECT_TRUE(TADILJTrackID15::ValidateDigits("00000"));
    EXPECT_TRUE(TADILJTrackID19::ValidateDigits("00000"));
    EXPECT_TRUE(TADILJTrackID19::ValidateDigits("HZ000"));

    // A field of five characters without a terminating zero is read as exactly those five.
    const char field[5] = {'0', '0', '0', '1', '7'};
    TADILJTrackID15 id;
    EXPECT_TRUE(TADILJTrackID15::ValidateDigits(field));
    EXPECT_TRUE(id.Set(field));
    EXPECT_EQ(id.Get(), 15u);
}

TEST(TADILJTrackID, RefusedSetsLeaveTheNumberAlone)
{
    TADILJTrackID15 a(5);
    EXPECT_FALSE(a.Set(32768u));
    EXPECT_FALSE(a.Set("00008"));
    EXPECT_FALSE(a.Set("7777"));
    EXPECT_EQ(a.Get(), 5u);
    // A constructor cannot report a refusal as Set does, so a value out of range gives 0.
    EXPECT_EQ(TADILJTrackID15(32768).Get(), 0u);

    TADILJTrackID19 b(7);
    EXPECT_FALSE(b.Set(524288u));
    EXPECT_FALSE(b.Set("I0000"));
    EXPECT_EQ(b.Get(), 7u);
    // Without the range check, cutting this to 19 bits would give 524287 and not 0.
    EXPECT_EQ(TADILJTrackID19(0xFFFFFFFFu).Get(), 0u);

    EXPECT_EQ(TADILJTrackID19().Get(), 0u);
    EXPECT_EQ(TADILJTrackID19().Text(), "00000");
}

TEST(TADILJTrackID, AssignmentAndComparison)
{
    TADILJTrackID19 a(300), b;
    EXPECT_NE(a, b);
    b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(b.Get(), 300u);
    EXPECT_FALSE(a != b);
}

// Every value: text and back, texts rising with the values, and the stream form giving it back.
template <class ID>
void SweepEveryValue()
{
    // Collects all values in one stream, so the second loop also shows that each Read takes
    // exactly the bytes of its own number.
    ByteWriter w;
    std::string previous;
    // ASSERT is used throughout the loop so that a fault ends the sweep at once instead of being
    // reported for up to 524288 values.
    for (unsigned v = 0; v <= ID::kMax; ++v) {
        const ID id(v);
        ASSERT_EQ(id.Get(), v);
        const std::string text = id.Text();
        ASSERT_EQ(text.size(), 5u);
        ID back;
        ASSERT_TRUE(back.Set(text)) << text;
        ASSERT_EQ(back.Get(), v) << text;
        if (v > 0) {
            // Plain string order follows the values because the width is fixed and digits sort
            // before capital letters: "07777" (4095) comes before "0A000" (4096) in the 19-bit
            // form.
            ASSERT_LT(previous, text) << v;
        }
        previous = text;
        id.Write(w);
    }
    // Four bytes for each number, whichever kind: 32768 * 4 = 131072 or 524288 * 4 = 2097152.
    ASSERT_EQ(w.Size(), (ID::kMax + 1) * 4u);

    ByteReader r(w.Data());
    for (unsigned v = 0; v <= ID::kMax; ++v) {
        ID id;
        ASSERT_TRUE(id.Read(r)) << r.Error();
        ASSERT_EQ(id.Get(), v);
    }
    EXPECT_EQ(r.Left(), 0u);
}

TEST(TADILJTrackID, SweepOfEvery15BitValue) { SweepEveryValue<TADILJTrackID15>(); }
TEST(TADILJTrackID, SweepOfEvery19BitValue) { SweepEveryValue<TADILJTrackID19>(); }

TEST(TADILJTrackID, StreamFormIsTheValueAsLittleEndianU32)
{
    ByteWriter w;
    TADILJTrackID19(0x7ABCD).Write(w);
    // The length is given because the text ends in a zero byte, which would otherwise be left out
    // of the string.
    EXPECT_EQ(w.Data(), std::string("\xCD\xAB\x07\x00", 4));
}

TEST(TADILJTrackID, ReadRefusesValuesAboveTheLargestAndShortStreams)
{
    struct Case {
        const char* what;
        std::uint32_t value;
        bool as19;
    };
    // 32768 and 524288 are the first values past 15 and 19 bits.
    const Case cases[] = {{"15-bit one above", 32768, false}, {"19-bit one above", 524288, true},
                          {"all ones", 0xFFFFFFFFu, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteWriter w;
        w.u32(c.value);
        ByteReader r(w.Data());
        TADILJTrackID15 a(9);
        TADILJTrackID19 b(9);
        EXPECT_FALSE(c.as19 ? b.Read(r) : a.Read(r));
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.Error().find("above the largest"), std::string::npos) << r.Error();
        EXPECT_EQ(a.Get(), 9u);
        EXPECT_EQ(b.Get(), 9u);
    }

    // Two of the four bytes a number needs, so the read runs out halfway.
    const std::string shortBytes("\x01\x00", 2);
    ByteReader r(shortBytes);
    TADILJTrackID19 c(9);
    EXPECT_FALSE(c.Read(r));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(c.Get(), 9u);
}

// The answer 0 means that no number is free, so a block with 0 at either end gives none, and so
// does a reversed one. In the "lowest gap" case 10 and 11 are taken, which leaves 12; numbers in
// use outside the block have no effect.
TEST(TADILJTrackIDBlock, LowestFreeNumberOrNone)
{
    struct Case {
        const char* what;
        unsigned first, last;
        std::set<std::uint32_t> used;
        unsigned expected;
    };
    const Case cases[] = {
        {"empty set", 10, 20, {}, 10},
        {"lowest gap", 10, 20, {10, 11, 13, 15}, 12},
        {"used below the block ignored", 10, 20, {1, 2, 9, 10}, 11},
        {"used above the block ignored", 10, 12, {10, 11, 40}, 12},
        {"one-number block free", 7, 7, {6, 8}, 7},
        {"full", 10, 12, {10, 11, 12}, 0},
        {"one-number block full", 7, 7, {7}, 0},
        {"reversed", 20, 10, {}, 0},
        {"first 0", 0, 10, {}, 0},
        {"last 0", 5, 0, {}, 0},
        {"top of the 19-bit range", 524286, 524287, {524286}, 524287},
        {"top of the 19-bit range full", 524286, 524287, {524286, 524287}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TADIL_J::FirstFreeTrackNumber(c.first, c.last, c.used), c.expected);
    }
}

TEST(TADILJMessage, LabelAndSubLabel)
{
    const TADIL_J::TADILJMessageRef m = std::make_shared<TADIL_J::TADILJMessage>(12, 0);
    // A copied reference gives access to the same message.
    const TADIL_J::TADILJMessageRef shared = m;
    EXPECT_EQ(shared->GetLabel(), 12);
    EXPECT_EQ(shared->GetSubLabel(), 0);
    EXPECT_EQ(TADIL_J::TADILJMessage(3, 2).GetSubLabel(), 2);
}

}  // namespace
