/*
 * Keeps one program-wide table of on/off switches, filled from marker files by LoadUserOptions and
 * read by id. Once a side source is set, UserOptionOnForSide tests a bit of that source's word
 * instead of the table, so SetUserOption then has no effect on its own on those answers.
 */
#include "Arena/UserOptions.h"

#include <atomic>

#include <filesystem>
#include <fstream>

#include "common/GameErrors.h"
#include "platform/Paths.h"

namespace {
// Ids index this table directly, so its order must match UserOptionId; a swapped pair would make
// each id answer for the other's marker file.
std::array<UserOption, kUserOptionCount> g_options{{
    {"AALog", false}, {"ShowPointDefense", false}, {"ExtraShortPointDefense", false},
    {"ExtraVerbosePointDefense", false}, {"UseNukes", false}, {"VerboseWeaponDetection", false},
    {"MovieMaker", false}, {"MissionPatrolRestrictedZone", false}, {"MissionStrikePersistence", false},
    {"MissionStrikeRedundant", false}, {"MissionReconRestrictType", false}, {"NoSubSpeedResumption", false},
    {"MissionTransitAggressive", false}, {"MissionPatrolAggressive", false},
    {"MissionDefaultWeaponsFree370", false}, {"AlternateBombRange", false},
}};
}  // namespace

std::array<UserOption, kUserOptionCount>& UserOptions() { return g_options; }
bool UserOptionOn(UserOptionId id) { return g_options[static_cast<int>(id)].on; }
void SetUserOption(UserOptionId id, bool on) { g_options[static_cast<int>(id)].on = on; }

namespace {
std::atomic<SideOptionSource> g_sideOptions{nullptr};
}

void SetSideOptionSource(SideOptionSource source) { g_sideOptions = source; }

bool UserOptionOnForSide(UserOptionId id, std::uint16_t sideId)
{
    const SideOptionSource source = g_sideOptions.load();
    if (source == nullptr) return UserOptionOn(id);
    const int bit = static_cast<int>(id);
    // UseNukes is 4, so its mask is 0x0010: a word of 0x0010 turns on that option alone.
    return bit < 16 && (source(sideId) & (1u << bit)) != 0;
}

void LoadUserOptions(const std::string& programFolder)
{
    for (UserOption& option : g_options) {
        // The file only has to open; its contents are never read.
        const std::string path = plat::ToNativePath(programFolder + "options\\" + option.name + ".opt");
        // With the error code a failed lookup counts as off instead of throwing. Loading again
        // also clears options whose file is gone.
        std::error_code ec;
        option.on = std::filesystem::is_regular_file(path, ec) && std::ifstream(path).is_open();
    }
}

void LogUserOptions()
{
    for (const UserOption& option : g_options)
        if (option.on) PostGameMessage(std::string("User Option '") + option.name + "' is on.\n");
}
