/*
 * These tests check how IniFile finds values in sections, converts them to integers and reports
 * the outcome through GetStatus. Most of the rules sit in one sample text and a table of lookups,
 * which run once with LF and once with CR LF line ends. Separate tests cover buffer sizes,
 * overlong names, huge numbers, missing files and path spelling, and a last one feeds random text
 * to the reader. Each test writes its files to a temporary folder of its own.
 */
#include "common/IniFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <regex>

namespace {

// The longest name the reader accepts has 78 characters; one more ends the scan. The two keys
// stand on either side of that limit.
const std::string kKey78(78, 'k');
const std::string kKey79(79, 'q');

// One file with every case of the table; written with LF and with CR LF line ends.
std::string SampleLines()
{
    // The order of the lines matters. Wanted appears as a value before it appears as a key, so a
    // search for the bare word would stop too early. The names Sound and " Sound" differ only in
    // the blank. The Long section comes last because its 79-character key stops the scan, which
    // would hide whatever stood below it.
    return "; comment before any section\n"
           "Top=before\n"
           "[Video]\n"
           "Mode=800\n"
           "Name = \"  Quoted value  \"\n"
           "Comment=abc ; part of the value\n"
           "Mixed=12abc\n"
           "Letters=abc\n"
           "Neg=-42\n"
           "Plus=+17\n"
           "Empty=\n"
           "NotAKey=taken by mistake\n"
           "Alias=Hidden\n"
           "Alias2=Wanted\n"
           "Wanted=real\n"
           "Bracket=[not a section]\n"
           "AfterBracket=still here\n"
           "  Indented=ignored\n"
           "=ignored too\n"
           "Trailing=value  =\t\n"
           "[Sound]\n"
           "Mode=1\n"
           "OnlySound=yes\n"
           "[ Sound]\n"
           "Spaced=leading blank\n"
           "[Last]\n"
           "AtEnd=xyz\n"
           "[Long]\n" +
           kKey78 + "=long78\n" +
           kKey79 + "=long79\n"
           "AfterLong=unreachable";
}

// Expects text with bare LF; a CR already in front of an LF would be doubled.
std::string WithCrLf(const std::string& lf)
{
    return std::regex_replace(lf, std::regex("\n"), "\r\n");
}

// One lookup: a comma-separated list of sections, the key, and the expected result, value and
// status. On failure the expected value is empty.
struct Case {
    const char* sections;
    std::string key;
    bool found;
    const char* value;
    IniStatus status;
};

// SectionNotFound is expected only when none of the listed sections exists. As soon as one does,
// as in "Missing,Sound", a missing key gives KeyNotFound. ALL by itself searches the whole file,
// but inside a list it covers only the lines before the first header, which is why "Sound,ALL"
// finds Top and not Letters.
const Case kCases[] = {
    {"Video", "Mode", true, "800", IniStatus::Success},
    {"vIDEO", "MODE", true, "800", IniStatus::Success},            // names ignore case
    {"Video,Sound", "Mode", true, "800", IniStatus::Success},      // first listed section wins
    {"Sound,Video", "Mode", true, "1", IniStatus::Success},
    {"Video,Sound", "OnlySound", true, "yes", IniStatus::Success}, // falls back to the second
    {"Video, Sound", "Spaced", true, "leading blank", IniStatus::Success},  // the blank is part of the name
    {"Video, Sound", "OnlySound", false, "", IniStatus::KeyNotFound},
    {"Missing", "Mode", false, "", IniStatus::SectionNotFound},
    {"Missing,Other", "Mode", false, "", IniStatus::SectionNotFound},
    {"Missing,Sound", "Absent", false, "", IniStatus::KeyNotFound},
    {"ALL", "OnlySound", true, "yes", IniStatus::Success},
    {"all", "Top", true, "before", IniStatus::Success},
    {"Sound,ALL", "Top", true, "before", IniStatus::Success},       // ALL in a list: before the first header
    {"Sound,ALL", "Letters", false, "", IniStatus::KeyNotFound},
    {"Video", "Top", false, "", IniStatus::KeyNotFound},
    {"Video", "Name", true, "  Quoted value  ", IniStatus::Success},
    {"Video", "Comment", true, "abc ; part of the value", IniStatus::Success},
    {"Video", "Empty", true, "", IniStatus::Success},               // not the next line
    {"Video", "Hidden", false, "", IniStatus::KeyNotFound},         // a value word is not a key
    {"Video", "Wanted", true, "real", IniStatus::Success},
    {"Video", "Bracket", true, "[not a section]", IniStatus::Success},
    {"Video", "AfterBracket", true, "still here", IniStatus::Success},
    {"Video", "Indented", false, "", IniStatus::KeyNotFound},
    {"Video", "Trailing", true, "value", IniStatus::Success},
    {"Long", kKey78, true, "long78", IniStatus::Success},
    {"Long", kKey79, false, "", IniStatus::KeyNotFound},
    {"ALL", "AfterLong", false, "", IniStatus::KeyNotFound},  // an overlong key ends the scan
    {"Video", "OnlySound", false, "", IniStatus::KeyNotFound},      // stops at the next section
    {"Last", "AtEnd", true, "xyz", IniStatus::Success},             // no line end after the value
};

// The parameter selects the line ends: true for CR LF, false for LF.
class IniFileTable : public testing::TestWithParam<bool> {};

TEST_P(IniFileTable, LooksUpValues)
{
    TempFolder dir("ini");
    const std::string lines = GetParam() ? WithCrLf(SampleLines()) : SampleLines();
    IniFile ini(dir.Write("Orvanel3.ini", lines));
    ASSERT_EQ(ini.GetStatus(), IniStatus::Success);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.sections << " / " << c.key);
        // Starting from "junk" shows that a failed lookup empties the string instead of leaving
        // the old text.
        std::string value = "junk";
        EXPECT_EQ(ini.GetString(c.sections, c.key, value), c.found);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(ini.GetStatus(), c.status);
    }
}

TEST_P(IniFileTable, ReadsIntegers)
{
    TempFolder dir("ini");
    const std::string lines = GetParam() ? WithCrLf(SampleLines()) : SampleLines();
    IniFile ini(dir.Write("Orvanel3.ini", lines));
    // Conversion stops at the first character that is not a digit, so "12abc" gives 12, and text
    // without leading digits gives 0 with Success. A result of 0 therefore does not mean that the
    // key is missing; the status tells the two apart.
    const struct {
        const char* key;
        std::int32_t value;
        IniStatus status;
    } cases[] = {
        {"Mode", 800, IniStatus::Success},   {"Mixed", 12, IniStatus::Success},
        {"Letters", 0, IniStatus::Success},  {"Neg", -42, IniStatus::Success},
        {"Plus", 17, IniStatus::Success},    {"Empty", 0, IniStatus::Success},
        {"Absent", 987654321, IniStatus::KeyNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.GetLong("Video", c.key), c.value);
        EXPECT_EQ(ini.GetStatus(), c.status);
    }
    EXPECT_EQ(ini.GetLong("Nowhere", "Mode"), IniFile::kMissingInteger);
    EXPECT_EQ(ini.GetStatus(), IniStatus::SectionNotFound);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, IniFileTable, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CrLf" : "Lf"; });

TEST(IniFile, CutsValuesToTheBuffer)
{
    TempFolder dir("ini");
    IniFile ini(dir.Write("a.ini", "[S]\r\nSwitch=ONWARDS\r\nQuoted=\"ab\"\r\n"));
    // The size includes the closing zero, so "ONWARDS" is cut to four characters. The x filling
    // would show up in the comparison if that zero were not written. With a size of 1 there is
    // room for nothing else, yet the lookup still counts as found.
    char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
    ASSERT_TRUE(ini.GetString("S", "Switch", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "ONWA");
    ASSERT_TRUE(ini.GetString("S", "Quoted", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "ab");
    char one[1] = {'x'};
    ASSERT_TRUE(ini.GetString("S", "Switch", one, sizeof one));
    EXPECT_STREQ(one, "");
}

TEST(IniFile, OverlongNamesEndTheSearch)
{
    TempFolder dir("ini");
    const std::string longHeader(79, 'h');
    IniFile ini(dir.Write("a.ini", "[S]\nKey=2\n[" + longHeader + "]\nKey=1\n[T]\nKey=3\n"));
    // Section S stands before the overlong header and is still found, whereas T stands behind it
    // and is out of reach.
    EXPECT_EQ(ini.GetLong("S", "Key"), 2);
    EXPECT_EQ(ini.GetLong("T", "Key"), IniFile::kMissingInteger);  // the long header stops the scan
    EXPECT_EQ(ini.GetStatus(), IniStatus::SectionNotFound);
    // The section list has a length limit too. The overlong entry ends the list, so S behind it is
    // not tried although the file has it.
    const std::string longEntry(80, 's');
    EXPECT_EQ(ini.GetLong(longEntry + ",S", "Key"), IniFile::kMissingInteger);  // the list ends there
    EXPECT_EQ(ini.GetStatus(), IniStatus::SectionNotFound);
}

TEST(IniFile, SaturatesHugeIntegers)
{
    TempFolder dir("ini");
    IniFile ini(dir.Write("a.ini", "[S]\nBig=99999999999999999999\nSmall=-99999999999999999999\n"));
    EXPECT_EQ(ini.GetLong("S", "Big"), 2147483647);
    // The minimum is written as a subtraction because 2147483648 does not fit an int, so its
    // negation would not be an int constant.
    EXPECT_EQ(ini.GetLong("S", "Small"), -2147483647 - 1);
}

TEST(IniFile, MissingFileFindsNothing)
{
    TempFolder dir("ini");
    IniFile ini(dir.Dir() + "absent.ini");
    EXPECT_EQ(ini.GetStatus(), IniStatus::OpenFailed);
    std::string value = "junk";
    EXPECT_FALSE(ini.GetString("ALL", "Key", value));
    EXPECT_EQ(value, "");
    EXPECT_EQ(ini.GetLong("ALL", "Key"), IniFile::kMissingInteger);
    // A lookup keeps OpenFailed as the status, so a caller can still tell a missing file from a
    // missing key.
    EXPECT_EQ(ini.GetStatus(), IniStatus::OpenFailed);
}

TEST(IniFile, OpensWindowsStyleNamesInAnyCase)
{
    TempFolder dir("ini");
    std::filesystem::create_directories(dir.Path() / "Resource");
    dir.Write("Resource/Default.INI", "[S]\nKey=7\n");
    // The file on disk is Resource/Default.INI. On a file system that respects case, opening this
    // name works only if the separators are converted and the names are matched without regard to
    // case.
    std::string winPath = dir.Dir() + "resource\\default.ini";
    IniFile ini(winPath);
    ASSERT_EQ(ini.GetStatus(), IniStatus::Success);
    EXPECT_EQ(ini.GetLong("s", "key"), 7);
}

}  // namespace

namespace {

TEST(IniFile, HeadersMayFollowEachOtherOnOneLine)
{
    TempFolder dir("ini");
    IniFile ini(dir.Write("a.ini", "[A][B] ; the rest of a header line is ignored\r\nKey=1\r\n x[C]\r\nKey=2\r\n"));
    // Both headers are recognized, and the text after them is skipped up to the line end. Since
    // x[C] is no header, Key=2 still belongs to the section above, where Key=1 comes first and
    // wins.
    EXPECT_EQ(ini.GetLong("B", "Key"), 1);
    EXPECT_EQ(ini.GetLong("A", "Key"), 1);  // A's section begins where B's does
    EXPECT_EQ(ini.GetLong("C", "Key"), IniFile::kMissingInteger);  // not at the start of a line
    EXPECT_EQ(ini.GetStatus(), IniStatus::SectionNotFound);
}

}  // namespace

namespace {

// Files made of the characters the reader reacts to, in random order: every lookup ends with a
// status from the table and a value that fits its buffer.
TEST(IniFile, ScrambledFilesAreReadSafely)
{
    TempFolder dir("ini");
    const std::string alphabet = std::string("[]=\"; \t\r\nKkeyAB1-", 18) + std::string(1, '\0') + "\xFF";
    // The fixed seed gives the same 300 files on each run, so a failure can be repeated.
    std::mt19937 rng(3);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const std::size_t size = rng() % 400;
        // About one step in eight adds a run of 1 to 90 k's, so that names land on both sides of
        // the 78-character limit. The other steps add one character from the alphabet, which
        // includes a zero byte and 0xFF.
        for (std::size_t i = 0; i < size; ++i)
            text += rng() % 8 == 0 ? std::string(1 + rng() % 90, 'k') : std::string(1, alphabet[rng() % alphabet.size()]);
        IniFile ini(dir.Write("scrambled.ini", text));
        ASSERT_EQ(ini.GetStatus(), IniStatus::Success);
        for (const char* sections : {"A", "ALL", "B,A", "A,ALL"}) {
            for (const char* key : {"Key", "k", "A"}) {
                char buffer[5];
                // With the buffer full of x, a zero byte found afterwards must have been written
                // by the lookup.
                std::memset(buffer, 'x', sizeof buffer);
                if (ini.GetString(sections, key, buffer, sizeof buffer)) {
                    EXPECT_NE(std::memchr(buffer, '\0', sizeof buffer), nullptr);
                    EXPECT_EQ(ini.GetStatus(), IniStatus::Success);
                } else {
                    const auto status = ini.GetStatus();
                    EXPECT_TRUE(status == IniStatus::SectionNotFound || status == IniStatus::KeyNotFound);
                }
                std::string value;
                ini.GetString(sections, key, value);
                // The default buffer size includes the closing zero, so the string can hold one
                // character less.
                EXPECT_LE(value.size(), IniFile::kDefaultBufferSize - 1);
                // The number does not matter here; the call only has to return for whatever text
                // it meets.
                ini.GetLong(sections, key);
            }
        }
    }
}

}  // namespace
