#pragma once
// The ini and command-line values that sessions and worlds read, in one record with their defaults.
// The program shell fills it at start-up; the server's games share it.
#include <cstdint>
#include <string>

struct SessionSettings {
    /// "VCROut": record a replay of every game.
    bool replayRecording = false;
    /// "RealismLevel" (low 16 bits).
    std::uint16_t realismLevel = 0;
    /// "AircraftLogistics" is "on".
    bool aircraftLogistics = false;
    /// "ScenarioDir": where output files go outside auto-run mode (empty: the working folder).
    std::string scenarioDir;
    /// -R: automatic runs; -O: their output folder.
    bool autoRun = false;
    std::string autoRunOutputDir;
    /// -n: the default session name (at most 31 characters).
    std::string defaultSessionName = "Session";
    /// "SonarLogOut": 0 none, 1 compact, 2 full.
    std::uint8_t sonarLogMode = 0;
    /// -F: a seed other than 0 seeds every new world's generator (and turns the repeatable run off).
    std::uint32_t randomSeed = 0;
};

const SessionSettings& GetSessionSettings();
void SetSessionSettings(const SessionSettings& settings);
