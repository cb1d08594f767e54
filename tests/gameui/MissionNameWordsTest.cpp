// Mission-name words: the file's last word first, words cut at 15 characters, the fallback words for a
// missing or empty file, and names drawn noun first, adjective second.
#include <gtest/gtest.h>

#include <vector>

#include "gameui/MissionNameWords.h"
#include "support/TempFolder.h"

namespace {
std::vector<std::uint16_t> g_rolls;
std::vector<std::uint16_t> g_asked;
std::uint16_t Scripted(std::uint16_t n)
{
    g_asked.push_back(n);
    const std::uint16_t v = g_rolls.empty() ? 0 : g_rolls.front();
    if (!g_rolls.empty()) g_rolls.erase(g_rolls.begin());
    return v;
}

TEST(MissionNameWords, WordsComeLastFirstCutAt15OrFallBack)
{
    struct Case {
        const char* bytes;
        std::vector<std::string> words;
    } cases[] = {
        {"Anchor Beacon\r\nCutlass\n", {"Cutlass", "Beacon", "Anchor"}},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN x", {"x", "ABCDEFGHIJKLMNO"}},
        {"", {"NOUN"}},
        {" \t\r\n", {"NOUN"}},
        {"one", {"one"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseMissionWords(c.bytes, "NOUN"), c.words) << c.bytes;
}

TEST(MissionNameWords, FilesFromTheProgramFolderAndNamesNounFirst)
{
    TempFolder folder("misswords");
    folder.Write("MISSNOUN.TXT", "Anchor Beacon Cutlass\n");  // found whatever its letter case
    LoadMissionNameWords(folder.Dir());
    EXPECT_EQ(MissionNouns(), (std::vector<std::string>{"Cutlass", "Beacon", "Anchor"}));
    EXPECT_EQ(MissionAdjectives(), std::vector<std::string>{"ADJECTIVE"}) << "missing file";
    g_rolls = {2, 0};
    g_asked.clear();
    EXPECT_EQ(MakeMissionName(Scripted), "ADJECTIVE Anchor");
    EXPECT_EQ(g_asked, (std::vector<std::uint16_t>{3, 1})) << "the noun is drawn first";
}
}  // namespace
