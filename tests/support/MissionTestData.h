#pragma once
// A mission of a given id on a side, for tests that need units in a mission other than the standing
// two before the mission kinds can be created from their dialogs.
#include <memory>

#include "MISSION/OperationsManager.h"

/// The side's mission of that id, made (a NoMission-kind record named "Test") when missing.
inline MissionRec& AddTestMission(OperationsManager& ops, std::uint16_t id)
{
    if (MissionRec* m = ops.FindMission(id)) return *m;
    auto made = std::make_unique<NoMissionRec>("Test", ops.GetSide());
    made->SetId(id);
    return *ops.Missions().Insert(std::move(made));
}
