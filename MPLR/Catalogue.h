#pragma once
// Builds the lobby catalogue from the scenario folder: the scenarios, saved games and recordings found
// by the "LoadList" patterns, and one battleset per ".DSD" file. Only plain file names inside the folder
// are ever opened; a recording's chain of base recordings stops on a repeat or past four deep.
#include <string>
#include <vector>

#include "MPLR/BattlesetInfo.h"

/// A battleset file: 25 name bytes, u16 description length and the description, u16 entry count, then
/// per entry 36 label bytes and 255 file-name bytes (zero-padded), an empty label included.
struct BattlesetFile {
    static constexpr std::size_t kNameBytes = 25, kLabelBytes = 36, kFileBytes = 255;
    std::string name;
    std::string description;
    struct Entry {
        std::string label;
        std::string fileName;
    };
    std::vector<Entry> entries;

    std::string Write() const;
    /// False with the reason for a short or damaged file.
    bool Read(const std::string& bytes, std::string& error);
};

/// The catalogue of `scenarioDir` (a folder path ending in '/'); each file left out for a reason the
/// player should know of adds a line to `problems`.
BattlesetInfoList BuildCatalogue(const std::string& scenarioDir, const std::string& loadList,
                                 std::vector<std::string>* problems = nullptr);
/// The catalogue entry of a saved game just written at `path` (file name, scenario name, description);
/// false when its header cannot be read.
bool SavedGameEntry(const std::string& path, ScenarioInfo& entry);
/// A name the catalogue may open: no folder part, not "." or "..", no control bytes.
bool IsPlainFileName(const std::string& name);
