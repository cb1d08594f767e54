#pragma once
// The program-wide mission rules the ini file and the user options set at start-up; the block of
// mission options the Create and Edit Mission dialogs fill (MissionSettings); and the mission
// parameter defaults: the key registry, "MissionDefault_Standard" and the per-kind sets that inherit
// from it, built once before any scenario loads.
#include <cstdint>
#include <string>
#include <vector>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

struct MissionRules {
    bool redundantStrikes = false;
    bool strikePersistentProsecute = false;
    bool patrolRestricted = false;
    bool reconTypeRestricted = false;
    bool noSubSpeedResumption = false;
    bool aggressiveTransit = false;
    bool aggressivePatrol = false;
    bool weaponsFreeBefore370 = false;
    bool alternateBombRange = false;
    /// Default pursuit radius of missions, 0..1000 ("DefaultPursuitRadius").
    std::int32_t defaultPursuitRadius = 0;
    bool planeLaunchAnimations = true;
    bool planeLandAnimations = true;
};

MissionRules& GetMissionRules();
/// Rules back at their start values; the parameter defaults may be built again.
void ResetMissionRules();

/// Mission options of the mission dialogs, applied by MissionRec::ApplySettings.
struct MissionSettings {
    static constexpr std::size_t kRecordBytes = 2 + 4 + 24 + 4 + 4 + 4 + 4;
    /// Pursuit radius of the "DefaultPursuitRadius" rule, every other field 0.
    MissionSettings();
    void Copy(const MissionSettings& other) { *this = other; }

    /// Field by field, in order.
    void Write(ByteWriter& w) const;
    bool Read(ByteReader& r);

    std::uint16_t pursuitRadius = 0;
    std::uint32_t flags = 0;
    /// Radar, sonar and ECM: standby duration, standby variance, active duration, active variance.
    std::uint16_t intermittence[12] = {};
    /// Registry id of a registered parameter set's name, 0 none.
    std::uint32_t parameterSet = 0;
    std::uint32_t followOn = 0;
    std::uint32_t startDelay_s = 0;
    std::uint32_t startWindow_s = 0;
};

/// Builds and registers "MissionDefault_Standard", the key registry and the per-kind default sets,
/// then merges the property-set folder's "*.QVS" files in (once; later calls change nothing until
/// ResetMissionRules).
void InitMissionParameterDefaults();
bool MissionParameterDefaultsBuilt();

/// The registered keys in the order they were made, and their registry ids.
struct MissionParameterKey {
    std::string name;
    std::uint32_t id = 0;
};
const std::vector<MissionParameterKey>& MissionParameterKeys();
/// The registry id of a key ("ProsecuteAltitude[Air][Sub]"), 0 when it is not a mission key.
std::uint32_t MissionParameterKeyId(const std::string& name);
