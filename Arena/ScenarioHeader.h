#pragma once
// Header of scenario and saved-game files: the writer's format version, the scenario's name and
// description, the scenario flag, the platform database's signature, one header byte and a reserved
// block. Each session owns one (the running game's); a program-wide one stands in while no game runs.
// It also holds the program's release version and what the start screen last browsed.
#include <array>
#include <cstdint>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/FormatVersion.h"

class ScenarioHeader {
public:
    static constexpr std::size_t kNameBytes = 36;
    static constexpr std::size_t kDescriptionBytes = 8096;
    static constexpr std::size_t kReservedBytes = 30;
    /// The format every file is written with and every file read is compared against.
    static FormatVersion GameFormatVersion() { return FormatVersion(3, 10, 0, 29); }
    /// The program's release number (what the about window shows).
    static FormatVersion ReleaseVersion() { return FormatVersion(3, 10, 1, 0); }

    ScenarioHeader();
    ScenarioHeader(const ScenarioHeader&) = delete;
    ScenarioHeader& operator=(const ScenarioHeader&) = delete;

    /// Version read from the last file loaded into this header; 0.0.0.0 until one is read.
    FormatVersion GetFileVersion() const { return m_fileVersion; }
    void SetFileVersion(const FormatVersion& v) { m_fileVersion = v; }
    /// The release version as text, "3.10.1.0".
    const std::string& ReleaseText() const { return m_releaseText; }
    /// A program with a version of its own (the client) keeps it and its text beside the release's;
    /// 0.0.0.0 and empty elsewhere.
    void SetProgramVersion(const FormatVersion& v, const std::string& text)
    {
        m_programVersion = v;
        m_programVersionText = text;
    }
    FormatVersion ProgramVersion() const { return m_programVersion; }
    const std::string& ProgramVersionText() const { return m_programVersionText; }

    /// Non-zero: the file is a scenario (a game starts fresh from it); 0: a saved game.
    std::uint8_t ScenarioFlag() const { return m_scenarioFlag; }
    void SetScenarioFlag(std::uint8_t flag) { m_scenarioFlag = flag; }
    bool IsSavedGame() const { return m_scenarioFlag == 0; }
    /// The game saver clears the flag before it writes, so every saved game reads back as one.
    void MarkSavedGame() { m_scenarioFlag = 0; }
    /// The scenario's name (names the after-action logs): the name bytes up to their first zero.
    std::string Name() const;
    /// At most 35 bytes; the rest of the 36 name bytes become zero.
    void SetName(const std::string& name);
    const std::string& Description() const { return m_description; }
    void SetDescription(const std::string& d) { m_description = d.substr(0, kDescriptionBytes - 1); }
    /// As read from the last file; 0 for a header never read. Written back unchanged.
    std::uint8_t HeaderByte() const { return m_headerByte; }

    /// Reads a header; false (with the reason in `error`) when the file must not be loaded: a later
    /// version, a database signature mismatch (not in the editors), a description longer than 8096
    /// bytes, a short stream. Messages for an older file and a matching signature go to `notes`.
    bool Read(ByteReader& r, std::string& error, std::string& notes);
    /// The same, reporting for itself: the refusal as a non-fatal error, the notes to the message
    /// window. With keep false the current session takes the file's version (the scenario loader);
    /// the start screen passes true and leaves the session's version alone.
    bool Read(ByteReader& r, bool keep);
    /// The layout with the program's format version and the current database signature; the name
    /// bytes and the header byte as held.
    bool Write(ByteWriter& w) const;

    /// Reads the start of another scenario file for display: version, name, description. Messages go
    /// to `notes` when its version differs from the release version. False for a short or damaged one.
    bool ReadScenarioText(ByteReader& r, std::string& notes);
    FormatVersion BrowseVersion() const { return m_browseVersion; }
    const std::string& BrowseName() const { return m_browseName; }
    const std::string& BrowseDescription() const { return m_browseDescription; }

    /// Editor builds load a scenario whatever its database signature (chosen at start-up).
    static void SetEditorRules(bool editor);

private:
    FormatVersion m_fileVersion;
    FormatVersion m_browseVersion;
    std::uint8_t m_headerByte = 0;
    std::uint8_t m_scenarioFlag = 0;
    std::string m_releaseText;
    FormatVersion m_programVersion;
    std::string m_programVersionText;
    std::array<char, kNameBytes> m_name{};
    std::string m_description;
    std::string m_browseName;
    std::string m_browseDescription;
};

/// The program-wide header used while no session exists; lives until the program ends.
ScenarioHeader& DefaultScenarioHeader();
