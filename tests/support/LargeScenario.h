#pragma once
// The world at scale as a scenario the game loads: the golden run's and bench_world's layout (three
// hostile sides on a 24-degree box of sea with five islands; per hundred units 36 ships sailing in
// groups of eight, 15 submarines, 33 aircraft on patrol paths from their side's nearest base that
// takes them, and 16 airfields and bunkers; two data-link networks a side), built from the sample
// database's platforms, so every unit carries that database's sensors and radios (radars on, every
// seventh unit jamming). The map's tile files are
// written beside the scenario. For the program's own figure at scale: Orvanel3 -T -R -C1800 on it runs
// the world to its end at the fastest dial.
#include <cstdint>
#include <string>

namespace largescenario {

struct Options {
    std::string name = "Large1000";
    int units = 1000;
    std::uint32_t seed = 35;
    /// Game second at which the TimesUpEvent ends the game.
    std::uint32_t endTime = 1800;
};

/// Writes `<scenarioFolder><name>.SCN` (folder ends with '/') and the map's tile files into it. Fills
/// the sample database while writing and leaves the lists empty and no session current afterwards.
/// Answers the scenario's path; empty with the reason in `error` on failure.
std::string WriteLargeScenario(const std::string& scenarioFolder, std::string& error, const Options& options = {});

}  // namespace largescenario
