#pragma once
// Program-wide values set during start-up (command line, ini file) and read everywhere afterwards.
// One instance; start-up runs on the main thread before anything else reads them.
#include <cstdint>
#include <string>

struct ProgramSettings {
    /// The working directory when the command line was parsed, ending with '/'.
    std::string programFolder;
    /// Output folder of auto-run mode ('/'-terminated once checked).
    std::string autoRunFolder;
    std::uint64_t startFreeMemory = 0;
    std::uint64_t startupMemoryUse = 0;
    bool animationsPersist = false;
    bool signatureExtensionLoaded = false;

    // Switches of the command line.
    bool autosaveEnabled = false;
    int startCompression = 0;
    std::uint32_t randomSeed = 0;
    std::string defaultSessionName = "Session";
    bool autoRunMode = false;
    std::uint32_t repeatCount = 1;
    bool useStoredRandomState = false;
    /// -R in the editor builds: the victory-condition dialog offers "Expected To Be Met".
    bool editorAutoRun = false;
    bool showAttackResolution = false;
    bool gisOverlayMode = false;
    /// -k: the keyboard device writes keyboardlog.txt.
    bool keyboardLog = false;
};

ProgramSettings& Program();
/// Back to the start values (tests).
void ResetProgramSettings();

/// The access code of the hidden GIS overlay mode (-Z, OPTIONn keys).
constexpr int kGisOverlayAccessCode = 8264;
