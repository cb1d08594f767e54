#pragma once
// On/off switches a user sets by creating an empty marker file options/<Name>.opt in the program
// folder. All off until LoadUserOptions reads them.
#include <array>
#include <string>

enum class UserOptionId : int {
    AALog = 0, ShowPointDefense, ExtraShortPointDefense, ExtraVerbosePointDefense, UseNukes,
    VerboseWeaponDetection, MovieMaker, MissionPatrolRestrictedZone, MissionStrikePersistence,
    MissionStrikeRedundant, MissionReconRestrictType, NoSubSpeedResumption, MissionTransitAggressive,
    MissionPatrolAggressive, MissionDefaultWeaponsFree370, AlternateBombRange,
};
constexpr int kUserOptionCount = 16;

struct UserOption {
    const char* name;
    bool on;
};

std::array<UserOption, kUserOptionCount>& UserOptions();
bool UserOptionOn(UserOptionId id);
void SetUserOption(UserOptionId id, bool on);
/// Every option from its marker file under programFolder + "options/" (names matched ignoring case).
void LoadUserOptions(const std::string& programFolder);
/// "User Option '<name>' is on." for each option that is on, posted to the message window.
void LogUserOptions();
