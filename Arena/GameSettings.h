#pragma once
// The settings the configuration file gives the rest of the program (one instance, filled by
// ReadIniFile on the main thread before anything reads them).
#include <cstdint>
#include <string>

struct GameSettings {
    std::uint8_t soundBits = 0;
    std::string windowScheme;
    bool weaponLaunchAnimations = true;
    bool weaponHitAnimations = true;
    bool pointDefenseAnimations = true;
    bool aircraftLogistics = false;
    bool gunAttackResolutionOutput = false;
    bool damageModelDetailedOutput = false;
    /// The scenario editor's Add Unit: by country (ships and submarines by hull), and by the start year.
    bool classRestrictionByCountry = false;
    bool classRestrictionByTime = false;
    std::string musicDir, introDir, animDir, mapDir, scenarioDir;
    std::string loadList = "*.*";
    std::string saveScenarioList = ".SCN";
    std::string saveGameList = ".SAV";
    std::string scratchFile = "temp.map";
    std::uint32_t mapPreferences = 7 | 0x18881;
    int symbolSet = 1;  ///< 1 NTDS, 2 stylized
    std::uint8_t latLonIncrement = 0;
    std::uint32_t mapRangeRings = 0;  ///< the main map's range rings (the unit layer's ring flags)
    std::string palettePath;
    std::string defaultPalettes;
    std::string annexDir;
    std::string doctrineDir;
    std::uint16_t executiveOfficerBoxAppears = 0xFFFF;
    std::uint16_t executiveOfficerAssistance = 0;
    std::uint16_t realismLevel = 0;
    std::uint8_t buttonSize = 1;
    std::int32_t mouseSpeed = 2;
    bool vcrOut = false;
    std::uint8_t sonarLogMode = 0;  ///< 0 none, 1 compact, 2 full
    /// The database editor's "Detailed" requests go to the outside window of this title; empty: none.
    std::string signatureEditorTitle;
    /// The reduced export's folder ("ExportDir"); empty: "TEMP/" in the program folder.
    std::string exportDir;
};

GameSettings& Game();
void ResetGameSettings();
