#include "MISSION/OperationsManager.h"

std::uint16_t OperationsManager::MissionOf(std::uint16_t unitId) const
{
    const auto it = m_missions.find(unitId);
    return it == m_missions.end() ? 0 : it->second;
}

void OperationsManager::MoveUnit(std::uint16_t unitId, std::uint16_t missionId, bool)
{
    if (const auto it = m_missions.find(unitId); it != m_missions.end()) it->second = missionId;
}

void OperationsManager::AssignUnit(std::uint16_t unitId, std::uint16_t missionId) { m_missions[unitId] = missionId; }

MissionUnitRec* OperationsManager::FindUnitRec(std::uint16_t unitId)
{
    const std::uint16_t mission = MissionOf(unitId);
    if (mission == 0 || mission == kNoMission) return nullptr;
    MissionUnitRec& rec = m_unitRecs[unitId];
    rec.unitId = unitId;
    return &rec;
}
