// The mission-name word files: any bytes give their words (none longer than 15 characters, none
// empty or holding a blank) or the fallback word, and a name made of them fits its 40 characters.
#include <cctype>

#include "FuzzTarget.h"
#include "gameui/MissionNameWords.h"

namespace {
std::uint16_t Last(std::uint16_t n) { return n ? static_cast<std::uint16_t>(n - 1) : 0; }
}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    const std::string bytes(FuzzBytes(data, size));
    const std::vector<std::string> words = ParseMissionWords(bytes, "NOUN");
    FuzzCheck(!words.empty(), "at least the fallback word");
    for (const std::string& w : words) {
        FuzzCheck(!w.empty() && w.size() <= 15, "words of 1 to 15 characters");
        for (char c : w) FuzzCheck(!std::isspace(static_cast<unsigned char>(c)) && c != '\0', "no blank inside a word");
    }
    const std::string path = FuzzWriteFile("missnoun.txt", bytes);
    FuzzWriteFile("missadj.txt", bytes);
    LoadMissionNameWords(path.substr(0, path.size() - std::string("missnoun.txt").size()));
    FuzzCheck(MissionNouns() == words, "the file gives the words of its bytes");
    FuzzCheck(MakeMissionName(Last).size() <= 40, "a name fits its 40 characters");
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    return {
        {"sample-nouns", "Anchor Beacon Cutlass Dolphin Ember\r\nFalcon Gannet Harbour Inlet Jetty\n"},
        {"sample-adjectives", "Amber Bold Crimson Distant\r\nEastern Frozen Grey Hidden\n"},
        {"long-word", "Supercalifragilisticexpialidocious-and-more short\n"},
        {"empty", ""},
        {"blanks", " \t\r\n  \n"},
    };
}
