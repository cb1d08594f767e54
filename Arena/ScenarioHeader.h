#pragma once
// In-memory header of scenario and saved-game files. Each session owns one (the running game's); a
// program-wide one stands in while no game runs. For now it holds what the loaders and the random
// generator test; names, description and the file read/write join with the scenario loader.
#include <cstdint>
#include <string>

#include "common/FormatVersion.h"

class ScenarioHeader {
public:
    ScenarioHeader() = default;
    ScenarioHeader(const ScenarioHeader&) = delete;
    ScenarioHeader& operator=(const ScenarioHeader&) = delete;

    /// Version read from the last file loaded into this header; 0.0.0.0 until one is read.
    FormatVersion GetFileVersion() const { return m_fileVersion; }
    void SetFileVersion(const FormatVersion& v) { m_fileVersion = v; }

    /// Non-zero: the file is a scenario (a game starts fresh from it); 0: a saved game.
    std::uint8_t ScenarioFlag() const { return m_scenarioFlag; }
    void SetScenarioFlag(std::uint8_t flag) { m_scenarioFlag = flag; }
    bool IsSavedGame() const { return m_scenarioFlag == 0; }
    /// The game saver clears the flag before it writes, so every saved game reads back as one.
    void MarkSavedGame() { m_scenarioFlag = 0; }
    /// The scenario's name (names the after-action logs); empty until a file is read.
    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

private:
    FormatVersion m_fileVersion;
    std::uint8_t m_scenarioFlag = 0;
    std::string m_name;
};

/// The program-wide header used while no session exists; lives until the program ends.
ScenarioHeader& DefaultScenarioHeader();
