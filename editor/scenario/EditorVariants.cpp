#include "editor/scenario/EditorVariants.h"

#include <string>

#include "MISSION/MissionRec.h"

void RefreshMissionDefaults(MissionRecList& missions)
{
    for (MissionRec* m = missions.First(); m; m = MissionRecList::Next(m)) {
        const std::string name = m->parameters ? m->parameters->GetName() : std::string();
        if (name.empty() || name == "MissionDefault_Standard" || name == "MissionDefault_NoMission" ||
            name == "MissionDefault_Plotted")
            m->AttachDefaultParameters();
    }
}
