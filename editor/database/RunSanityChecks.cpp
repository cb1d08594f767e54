/*
 * Runs the eight database checks one after another and turns their outcome into message log lines.
 * A run's result holds only counts and written flags; the finding texts are read back from the
 * report files, so the messages need a finished run and the folder it wrote to.
 */
#include "editor/database/SanityChecks.h"

#include <fstream>
#include <utility>

bool SanityChecksResult::AllWritten() const
{
    return loadouts.written && magazines.written && mounts.written && planes.written && sensors.written &&
           ships.written && submarines.written && weapons.written;
}

SanityChecksResult RunSanityChecks()
{
    SanityChecksResult r;
    r.loadouts = CheckLoadouts();
    r.magazines = CheckMagazines();
    r.mounts = CheckMounts();
    r.planes = CheckPlanes();
    r.sensors = CheckSensors();
    r.ships = CheckShips();
    r.submarines = CheckSubmarines();
    r.weapons = CheckWeapons();
    return r;
}

std::vector<std::string> SanityCheckMessages(const SanityChecksResult& r, const std::string& folder, std::size_t most)
{
    const std::pair<const char*, const SanityCheckResult*> reports[] = {
        {kLoadoutCheckFile, &r.loadouts}, {kMagazineCheckFile, &r.magazines}, {kMountCheckFile, &r.mounts},
        {kPlaneCheckFile, &r.planes},     {kSensorCheckFile, &r.sensors},     {kShipCheckFile, &r.ships},
        {kSubmarineCheckFile, &r.submarines}, {kWeaponCheckFile, &r.weapons}};
    std::vector<std::string> out;
    std::size_t total = 0;
    std::string each;
    for (const auto& [name, result] : reports) {
        if (result->findings == 0) continue;
        total += result->findings;
        each += (each.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(result->findings);
        // A report that cannot be opened yields no lines, yet its findings already stand in the
        // total and in the per-report list. The name is appended as it is, so the folder must end
        // in a separator.
        std::ifstream in(folder + name);
        for (std::string line; out.size() < most && std::getline(in, line);)
            if (!line.empty()) out.push_back(line);
    }
    if (total == 0) out.push_back("Sanity Check: no findings (the eight reports in " + folder + " are empty).");
    else {
        // With a limit of 20 and 25 one-line findings, 20 lines were copied and the text says "the
        // first 20 below".
        const std::string shown = most == 0 ? "; Database > Sanity Check shows them"
                                  : total > out.size() ? ", the first " + std::to_string(out.size()) + " below"
                                                       : ", below";
        out.push_back("Sanity Check: " + std::to_string(total) + (total == 1 ? " finding" : " findings") + " (" + each + ") in " + folder +
                      shown + ".");
    }
    return out;
}
