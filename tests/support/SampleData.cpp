// Writes a folder the game starts in: configuration (recording on), template, compiled resources,
// the database saved as the editor saves it (with its check reports and ID lists), and the user
// option that keeps after-action logs. Prints each check report's finding count.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <utility>

#include "support/ProgramTestData.h"
#include "support/SampleWorld.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: orvanel_sample_data <folder>" << std::endl;
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    std::string folder = std::filesystem::absolute(argv[1], ec).string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    // A person plays it: staff-alert and interface sounds on (silent without an audio device).
    programdata::IniKeys keys;
    keys.sound = sample::kPlayerSound;
    // The sample's runs are recorded. Only contact reports (new contacts and their classification) open
    // a staff box; routine alerts (aircraft ready, fuel, status, contacts lost) go to the message log.
    keys.extra = sample::PlayerIniKeys();
    SanityChecksResult checks;
    if (!programdata::WriteProgramFolder(folder, keys, true, &checks)) {
        std::cerr << "could not write the sample data into " << folder << std::endl;
        return 1;
    }
    // Each report's count: the sample database has no findings (SampleDataTest holds it to that).
    const std::pair<const char*, const SanityCheckResult&> reports[] = {
        {kLoadoutCheckFile, checks.loadouts}, {kMagazineCheckFile, checks.magazines}, {kMountCheckFile, checks.mounts},
        {kPlaneCheckFile, checks.planes},     {kSensorCheckFile, checks.sensors},     {kShipCheckFile, checks.ships},
        {kSubmarineCheckFile, checks.submarines}, {kWeaponCheckFile, checks.weapons}};
    for (const auto& [name, result] : reports)
        std::cout << name << ": " << result.findings << " findings" << std::endl;
    // The after-action log is on.
    std::filesystem::create_directories(folder + "options", ec);
    if (!std::ofstream(folder + "options/AALog.opt")) {
        std::cerr << "could not write " << folder << "options/AALog.opt" << std::endl;
        return 1;
    }
    std::cout << "sample data written to " << folder << std::endl;
    return 0;
}
