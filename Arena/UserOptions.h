#pragma once
// On/off switches a user sets by creating an empty marker file options/<Name>.opt in the program
// folder. All off until LoadUserOptions reads them.
#include <array>
#include <cstdint>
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

/// Where a side's player's options come from: the server build hands each unit's code the option word
/// of the player who plays the unit's side in the calling thread's game (0xFFFF when nobody plays it).
/// Set once at start-up; unset, every side has the program's own options.
using SideOptionSource = std::uint16_t (*)(std::uint16_t sideId);
void SetSideOptionSource(SideOptionSource source);
/// Whether option `id` is on for the units of side `sideId` (a side nobody plays has every option on).
bool UserOptionOnForSide(UserOptionId id, std::uint16_t sideId);
