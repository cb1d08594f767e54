// Writes the scenario at scale into a program folder made by orvanel_sample_data:
// orvanel_large_scenario <folder> [units] [end time in game seconds].
#include <filesystem>
#include <iostream>
#include <string>

#include "support/LargeScenario.h"

namespace {
bool Number(const char* text, std::uint32_t most, std::uint32_t& out)
{
    const std::string s = text;
    // Only plain digits pass, so signs, spaces and decimal points are refused. Nine digits at most
    // keep stoul from throwing and the value within 32 bits.
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    out = static_cast<std::uint32_t>(std::stoul(s));
    // Zero fails here, and out has then already been overwritten, so callers must not use it after
    // a false answer.
    return out >= 1 && out <= most;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::cerr << "usage: orvanel_large_scenario <folder> [units] [end time]" << std::endl;
        return 2;
    }
    largescenario::Options options;
    std::uint32_t value = 0;
    if (argc >= 3) {
        if (!Number(argv[2], 8000, value)) {
            std::cerr << "orvanel_large_scenario: units must be a number from 1 to 8000, not '" << argv[2] << "'" << std::endl;
            return 2;
        }
        options.units = static_cast<int>(value);
        // The name is made from the parsed number, so "0500" writes Large500, and runs of
        // different sizes do not overwrite each other.
        options.name = "Large" + std::to_string(value);
    }
    if (argc == 4) {
        if (!Number(argv[3], 999999999, value)) {
            std::cerr << "orvanel_large_scenario: the end time must be a number of game seconds, not '" << argv[3] << "'" << std::endl;
            return 2;
        }
        options.endTime = value;
    }
    std::error_code ec;
    std::string folder = std::filesystem::absolute(argv[1], ec).string();
    // WriteLargeScenario joins folder and file name as they are, so both separators matter:
    // /tmp/game becomes /tmp/game/SCENARIO/.
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += "SCENARIO/";
    std::string error;
    const std::string path = largescenario::WriteLargeScenario(folder, error, options);
    // An empty path is the only sign of failure. The exit code is 1 here and 2 for bad arguments.
    if (path.empty()) {
        std::cerr << "could not write the scenario into " << folder << ": " << error << std::endl;
        return 1;
    }
    std::cout << "scenario written to " << path << std::endl;
    return 0;
}
