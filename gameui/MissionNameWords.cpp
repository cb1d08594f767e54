/*
 * Loads two word lists and joins a random word from each into a mission name. ParseMissionWords
 * turns a file's bytes into a list that is never empty, LoadMissionNameWords swaps both lists in
 * together, and MakeMissionName draws from them under the same mutex.
 */
#include "gameui/MissionNameWords.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/Paths.h"

namespace {
constexpr std::size_t kWordChars = 15;
constexpr std::size_t kMaxWords = 0xFFFF;  // the lists' counts are 16-bit

std::mutex g_wordsMutex;
std::vector<std::string> g_nouns, g_adjectives;

std::vector<std::string> LoadWords(const std::string& folder, const char* name, const char* fallback)
{
    std::ifstream in(plat::ResolveCaseInsensitive(folder + name), std::ios::binary);
    // An unreadable file gives the one-word fallback list, so names can still be made.
    if (!in) return {fallback};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseMissionWords(bytes, fallback);
}
}  // namespace

std::vector<std::string> ParseMissionWords(std::string_view bytes, const char* fallback)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < bytes.size() && words.size() < kMaxWords) {
        while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
        const std::size_t start = i;
        while (i < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
        // Only trailing whitespace was left, so there is no further word.
        if (i == start) break;
        std::string word(bytes.substr(start, std::min(i - start, kWordChars)));
        // A zero byte ends the word as the name buffer would.
        word = word.substr(0, word.find('\0'));
        // A word that starts with a zero byte ends up empty and is skipped.
        if (!word.empty()) words.push_back(std::move(word));
    }
    if (words.empty()) return {fallback};
    // Reversed order matters to a caller that indexes the list: "alpha bravo charlie" puts charlie
    // at 0.
    return {words.rbegin(), words.rend()};
}

void LoadMissionNameWords(const std::string& programFolder)
{
    auto nouns = LoadWords(programFolder, "missnoun.txt", "NOUN");
    auto adjectives = LoadWords(programFolder, "missadj.txt", "ADJECTIVE");
    // Both files are read before the lock is taken, so it covers just the two moves, and a name
    // never mixes lists from different loads.
    std::lock_guard<std::mutex> lock(g_wordsMutex);
    g_nouns = std::move(nouns);
    g_adjectives = std::move(adjectives);
}

const std::vector<std::string>& MissionNouns() { return g_nouns; }
const std::vector<std::string>& MissionAdjectives() { return g_adjectives; }

std::string MakeMissionName(std::uint16_t (*roll)(std::uint16_t))
{
    std::lock_guard<std::mutex> lock(g_wordsMutex);
    if (g_nouns.empty() || g_adjectives.empty() || !roll) return "GENERIC NAME";
    // The draw order is fixed: swapping the two calls would give other names from the same random
    // sequence. The word limit keeps both sizes within 16 bits.
    const std::uint16_t n = roll(static_cast<std::uint16_t>(g_nouns.size()));
    const std::uint16_t a = roll(static_cast<std::uint16_t>(g_adjectives.size()));
    // An index outside the list falls back to the first word.
    const std::string& noun = g_nouns[n < g_nouns.size() ? n : 0];
    const std::string& adjective = g_adjectives[a < g_adjectives.size() ? a : 0];
    return (adjective + " " + noun).substr(0, 40);
}
