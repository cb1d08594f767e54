#pragma once
// Header of scenario and saved-game files: the writer's format version, the scenario's name and
// description, the scenario flag, the platform database's signature, one header byte and a reserved
// block. Each session owns one (the running game's); a program-wide one stands in while no game runs.
#include <cstdint>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/FormatVersion.h"

class ScenarioHeader {
public:
    static constexpr std::size_t kNameBytes = 36;
    static constexpr std::size_t kDescriptionBytes = 8096;
    /// The format every file is written with and every file read is compared against.
    static FormatVersion GameFormatVersion() { return FormatVersion(3, 10, 0, 28); }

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
    void SetName(const std::string& name) { m_name = name.substr(0, kNameBytes - 1); }
    const std::string& Description() const { return m_description; }
    void SetDescription(const std::string& d) { m_description = d.substr(0, kDescriptionBytes - 1); }
    std::uint8_t HeaderByte() const { return m_headerByte; }

    /// Reads a header; false (with the reason in `error`) when the file must not be loaded: a later
    /// version, a database signature mismatch, a damaged name or description, a short stream.
    /// Messages for an older file go to `notes`.
    bool Read(ByteReader& r, std::string& error, std::string& notes);
    /// The layout with the program's format version and the current database signature.
    bool Write(ByteWriter& w) const;

private:
    FormatVersion m_fileVersion;
    std::uint8_t m_scenarioFlag = 0;
    std::uint8_t m_headerByte = 0;
    std::string m_name;
    std::string m_description;
};

/// The program-wide header used while no session exists; lives until the program ends.
ScenarioHeader& DefaultScenarioHeader();
