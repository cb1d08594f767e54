#pragma once
// Writes small scenario files with the scenario editor's writer: a one-degree map with blank tile files,
// one unit on one data-link network, one event of each class the factory reads and a TimesUpEvent, and
// on request a third side and a small force of every kind. Tests and the sample data load only files
// made here.
#include <cstdint>
#include <string>

struct ScenarioFixtureOptions {
    std::string name = "Fixture";
    /// Game second at which the TimesUpEvent ends the game.
    std::uint32_t endTime = 3600;
    /// False: the map, an empty world and the TimesUpEvent only.
    bool withUnitAndEvents = true;
    /// With the unit and events: the forces of namespace fixture below besides them.
    bool withForces = false;
};

/// The forces `withForces` adds. Blue (1, the player's) holds two networks (2 with unit 1, 3); Red (2)
/// and Green (3) are both hostile to Blue and neutral to each other. Unit 1, the ship and the submarines
/// are built from the sample database's classes (the destroyer, the diesel and the nuclear attack boat;
/// annexdata::FillFixtureAnnexes and
/// AddSampleFixtureRecords must be filled while writing, and the vessel classes registered to read them
/// back); the helicopter and the facility are made by the unit classes registered for their letters.
namespace fixture {
inline constexpr std::uint16_t kBlue = 1, kRed = 2, kGreen = 3;
inline constexpr std::uint16_t kBlueNetwork = 2, kBlueSecondNetwork = 3, kRedNetwork = 4, kGreenNetwork = 6;
/// Blue: a ship on the second network, a helicopter laying sonobuoys, a group holding the ship, an air
/// group. Red: a diesel submarine and a facility. Green: a nuclear submarine.
inline constexpr std::uint16_t kShip = 3, kHelicopter = 4, kGroup = 6, kAirGroup = 7, kDieselSub = 8, kFacility = 9,
                               kNuclearSub = 10;
}  // namespace fixture

/// Writes `<folder><name>.SCN` and the map's tile files into `folder` (ending with '/'). Builds its own
/// session for the writing and leaves none current. The test unit classes must be registered when
/// `withUnitAndEvents` is set. Answers the scenario's path, empty on failure.
std::string WriteFixtureScenario(const std::string& folder, const ScenarioFixtureOptions& options = {});
