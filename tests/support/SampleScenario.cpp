// Writes the sample scenario into a program folder made by orvanel_sample_data:
// orvanel_sample_scenario <folder> [end time in game seconds].
#include <filesystem>
#include <iostream>
#include <string>

#include "support/ScenarioFixture.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: orvanel_sample_scenario <folder> [end time]" << std::endl;
        return 2;
    }
    std::error_code ec;
    std::string folder = std::filesystem::absolute(argv[1], ec).string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += "SCENARIO/";
    std::filesystem::create_directories(folder, ec);
    ScenarioFixtureOptions options;
    options.name = "Sample";
    options.withUnitAndEvents = false;  // the game has no unit classes of its own yet
    if (argc == 3) options.endTime = static_cast<std::uint32_t>(std::stoul(argv[2]));
    const std::string path = WriteFixtureScenario(folder, options);
    if (path.empty()) {
        std::cerr << "could not write the sample scenario into " << folder << std::endl;
        return 1;
    }
    std::cout << "sample scenario written to " << path << std::endl;
    return 0;
}
