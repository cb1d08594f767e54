#pragma once
// The words generated mission names are made of: nouns from missnoun.txt and adjectives from
// missadj.txt in the program folder, loaded when a world is made and kept for the program's life.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The whitespace-separated words of a word file's bytes, the file's last word first, each cut at 15
/// characters; the fallback word alone when there are none.
std::vector<std::string> ParseMissionWords(std::string_view bytes, const char* fallback);
/// Reads both files from the folder (names matched ignoring case); a missing or empty file leaves its
/// list as the single word "NOUN" or "ADJECTIVE".
void LoadMissionNameWords(const std::string& programFolder);
const std::vector<std::string>& MissionNouns();
const std::vector<std::string>& MissionAdjectives();
/// Adjective, a blank, noun (at most 40 characters): a noun index drawn first, then an adjective index,
/// both from `roll` (0..n-1); "GENERIC NAME" while either list is empty.
std::string MakeMissionName(std::uint16_t (*roll)(std::uint16_t));
