// Writes the sample scenario into a program folder made by orvanel_sample_data:
// orvanel_sample_scenario <folder> [end time in game seconds] [map data folder]; the skirmish (Skirmish.SCN)
// and the victory scenario (Victory.SCN) go beside it, and the battle set Sample.dsd lists all three for
// the start screen; the
// two-player scenario (TwoPlayer.SCN) and its battle set TwoPlayer.dsd are for the multiplayer lobby.
#include <filesystem>
#include <iostream>
#include <string>

#include "support/SampleWorld.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::cerr << "usage: orvanel_sample_scenario <folder> [end time] [map data folder]" << std::endl;
        return 2;
    }
    std::error_code ec;
    std::string folder = std::filesystem::absolute(argv[1], ec).string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += "SCENARIO/";
    sample::Options options;
    if (argc >= 3) {
        const std::string end = argv[2];
        if (end.empty() || end.find_first_not_of("0123456789") != std::string::npos || end.size() > 9) {
            std::cerr << "orvanel_sample_scenario: the end time must be a number of game seconds, not '" << end << "'"
                      << std::endl;
            return 2;
        }
        options.endTime = static_cast<std::uint32_t>(std::stoul(end));
    }
    const std::string mapData = argc == 4 ? std::string(argv[3]) : sample::DefaultMapDataFolder();
    std::string error;
    const std::string path = sample::WriteSampleScenario(folder, mapData, error, options);
    if (path.empty()) {
        std::cerr << "could not write the sample scenario into " << folder << ": " << error << std::endl;
        return 1;
    }
    std::cout << "sample scenario written to " << path << std::endl;
    // The victory scenario beside it: a short fight Blue wins.
    const std::string victory = sample::WriteVictoryScenario(folder, mapData, error);
    if (victory.empty()) {
        std::cerr << "could not write the victory scenario into " << folder << ": " << error << std::endl;
        return 1;
    }
    std::cout << "victory scenario written to " << victory << std::endl;
    // The skirmish beside it: an hour's surface and air action.
    const std::string skirmish = sample::WriteSkirmishScenario(folder, mapData, error);
    if (skirmish.empty()) {
        std::cerr << "could not write the skirmish into " << folder << ": " << error << std::endl;
        return 1;
    }
    std::cout << "skirmish written to " << skirmish << std::endl;
    // The two-player scenario for the multiplayer lobby, in its own battle set.
    const std::string twoPlayer = sample::WriteTwoPlayerScenario(folder, mapData, error);
    if (twoPlayer.empty() || !sample::WriteTwoPlayerBattleSet(folder)) {
        std::cerr << "could not write the two-player scenario into " << folder << ": " << error << std::endl;
        return 1;
    }
    std::cout << "two-player scenario written to " << twoPlayer << std::endl;
    // The start screen lists them through the sample battle set.
    if (!sample::WriteSampleBattleSet(folder)) {
        std::cerr << "could not write the sample battle set into " << folder << std::endl;
        return 1;
    }
    // The scenario creator's world files go beside the scenarios too: without MapDir the editors cut
    // new scenarios from the scenario folder, and the game finds them beside what the editors save there.
    namespace fs = std::filesystem;
    const fs::path from = fs::absolute(mapData, ec);
    for (const auto& e : fs::directory_iterator(from, ec)) {
        const std::string name = e.path().filename().string();
        const bool creator = (name.rfind("bordr", 0) == 0 && e.path().extension() == ".cty") || name.rfind("polar", 0) == 0 ||
                             name == "topo.dat" || name == "atmbase.dat";
        if (creator) fs::copy_file(e.path(), folder + name, fs::copy_options::overwrite_existing, ec);
        if (ec) break;
    }
    if (ec) {
        std::cerr << "could not copy the world files of " << mapData << " into " << folder << ": " << ec.message() << std::endl;
        return 1;
    }
    return 0;
}
