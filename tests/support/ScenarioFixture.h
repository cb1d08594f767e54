#pragma once
// Writes small scenario files with the scenario editor's writer: a one-degree map with blank tile files,
// one unit on one data-link network, one event of each class the factory reads and a TimesUpEvent. Tests
// and the sample data load only files made here.
#include <cstdint>
#include <string>

struct ScenarioFixtureOptions {
    std::string name = "Fixture";
    /// Game second at which the TimesUpEvent ends the game.
    std::uint32_t endTime = 3600;
    /// False: the map, an empty world and the TimesUpEvent only.
    bool withUnitAndEvents = true;
};

/// Writes `<folder><name>.SCN` and the map's tile files into `folder` (ending with '/'). Builds its own
/// session for the writing and leaves none current. The test unit classes must be registered when
/// `withUnitAndEvents` is set. Answers the scenario's path, empty on failure.
std::string WriteFixtureScenario(const std::string& folder, const ScenarioFixtureOptions& options = {});
