#include "MISSION/MissionSettings.h"

namespace {
MissionSettings g_settings;
MissionParameterDefaults g_defaults;
}  // namespace

MissionSettings& Missions() { return g_settings; }
void ResetMissionSettings()
{
    g_settings = MissionSettings{};
    g_defaults = MissionParameterDefaults{};
}

const MissionParameterDefaults& DefaultMissionParameters() { return g_defaults; }

void InitMissionParameterDefaults()
{
    if (g_defaults.built) return;
    g_defaults.pursuitRadius = g_settings.defaultPursuitRadius;
    g_defaults.built = true;
}
