/*
 * Checks the functions that turn annex enumeration values into text in a buffer supplied by the
 * caller. The name functions take no length, so each table row states how many bytes its function
 * fills, and guard bytes behind the buffer reveal any overrun. HitModifierText is tested apart
 * because it joins several lines and has to cut them to fit.
 */
#include "annex/EnumerationNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NameFn = void (*)(char*, std::int32_t);

struct NameCase {
    const char* what;
    NameFn fn;
    std::size_t size;
    std::int32_t value;
    const char* expected;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class EnumerationNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(EnumerationNameTable, GivesTextAndZeroFillsBuffer)
{
    const NameCase& c = GetParam();
    // The filler is not zero, so a byte the function leaves unwritten also shows up.
    std::string buf(c.size + 8, '\x7f');  // guard bytes after the buffer must stay untouched
    c.fn(buf.data(), c.value);
    EXPECT_STREQ(buf.c_str(), c.expected) << c.what;
    // Starts at the terminator: for "Runway" bytes 6 to 31 must all be zero.
    for (std::size_t i = std::char_traits<char>::length(c.expected); i < c.size; ++i)
        ASSERT_EQ(buf[i], '\0') << c.what << " byte " << i;
    for (std::size_t i = c.size; i < buf.size(); ++i) ASSERT_EQ(buf[i], '\x7f') << c.what << " overrun";
}

// An empty expected text marks a value without a name. Damage 0x820 contains the High Explosive
// bit 0x20 but still gets none, since the whole value is compared.
INSTANTIATE_TEST_SUITE_P(
    AnnexNames, EnumerationNameTable,
    ::testing::Values(
        NameCase{"damage none", DamageTypeName, 32, 0, "None"},
        NameCase{"damage HE", DamageTypeName, 32, 0x20, "High Explosive"},
        NameCase{"damage cluster+HE has no name", DamageTypeName, 32, 0x820, ""},
        NameCase{"damage nuclear sub", DamageTypeName, 32, 0x4000, "Nuclear Sub Burst"},
        NameCase{"damage 200mm keeps its text", DamageTypeName, 32, 0x200000, "Gun up tp 200mm"},
        NameCase{"damage negative", DamageTypeName, 32, -1, ""},
        NameCase{"air facility runway", AirFacilityTypeName, 32, 1, "Runway"},
        NameCase{"air facility parking", AirFacilityTypeName, 32, 8, "Open Parking"},
        NameCase{"air facility 9", AirFacilityTypeName, 32, 9, ""},
        NameCase{"size medium", AircraftSizeName, 132, 0x20, "Medium Aircraft"},
        NameCase{"size combination", AircraftSizeName, 132, 0x30, ""},
        NameCase{"size VTOL", AircraftSizeName, 132, 0x4, "Large Helo & VTOL Aircraft"},
        NameCase{"band 0x18 is D first", FrequencyBandName, 32, 0x18, "D Band"},
        NameCase{"band 0x9", FrequencyBandName, 32, 0x9, ""},
        NameCase{"band VHF", FrequencyBandName, 32, 0x7, "VHF Radio"},
        NameCase{"band visual", FrequencyBandName, 32, 0x400000, "Visual Light"},
        NameCase{"fuel aviation", FuelTypeName, 32, 7, "Aviation Fuel"},
        NameCase{"fuel 10", FuelTypeName, 32, 10, ""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(HitModifierText, JoinsLinesInTableOrder)
{
    char buf[kHitModifierTextBufferSize];
    HitModifierText(0x11, buf);
    EXPECT_STREQ(buf, ">Fast (1000+kt) Target : +1.0\n>Stealthy Target : +2.0\n");
    // Reuses the filled buffer, so zero must erase the old text.
    HitModifierText(0, buf);
    EXPECT_STREQ(buf, "");
}

TEST(HitModifierText, AllBitsAreCutToFitAndEndWithLineFeed)
{
    std::string buf(kHitModifierTextBufferSize + 4, '\x7f');
    HitModifierText(0x1f, buf.data());
    const std::string text = buf.c_str();
    ASSERT_EQ(text.size(), kHitModifierTextBufferSize - 1);  // 130 characters, the line feed, the zero
    // Although the text is cut short, its last character must still be a line feed.
    EXPECT_EQ(text.back(), '\n');
    // With position 0, rfind tests only the start of the text, so this means "begins with".
    EXPECT_EQ(text.rfind(">Fast", 0), 0u);
    for (std::size_t i = kHitModifierTextBufferSize; i < buf.size(); ++i) EXPECT_EQ(buf[i], '\x7f');
}

}  // namespace
