#pragma once
// Program-wide mission rules the ini file and the user options set at start-up, and the default
// mission parameter sets built once before any scenario loads.
#include <cstdint>

struct MissionSettings {
    bool redundantStrikes = false;
    bool strikePersistentProsecute = false;
    bool patrolRestricted = false;
    bool reconTypeRestricted = false;
    bool noSubSpeedResumption = false;
    bool aggressiveTransit = false;
    bool aggressivePatrol = false;
    bool weaponsFreeBefore370 = false;
    bool alternateBombRange = false;
    /// Default pursuit radius of missions, 0..1000.
    std::int32_t defaultPursuitRadius = 0;
    bool planeLaunchAnimations = true;
    bool planeLandAnimations = true;
};

MissionSettings& Missions();
void ResetMissionSettings();

/// Parameters a new mission starts with; the mission subsystem grows this record.
struct MissionParameterDefaults {
    std::int32_t pursuitRadius = 0;
    bool built = false;
};
const MissionParameterDefaults& DefaultMissionParameters();
/// Builds the default parameter sets (once; later calls change nothing).
void InitMissionParameterDefaults();
