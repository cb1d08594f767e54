#pragma once
// Least form of a side's operations manager: which mission each unit of the side is assigned to
// (1 = no mission) and the side's current unit. The missions subsystem grows it.
#include <cstdint>
#include <map>

#include "MISSION/FuncList.h"
#include "MISSION/MissionUnitRec.h"

class OperationsManager {
public:
    static constexpr std::uint16_t kNoMission = 1;

    /// The unit's mission, 0 when the manager holds no record for it.
    std::uint16_t MissionOf(std::uint16_t unitId) const;
    /// Moves an existing record to another mission; nothing for a unit without one.
    void MoveUnit(std::uint16_t unitId, std::uint16_t missionId, bool refresh);
    /// Assigns the unit to the mission, making a record when there is none.
    void AssignUnit(std::uint16_t unitId, std::uint16_t missionId);

    /// The unit's record in its mission; null for a unit in no mission.
    MissionUnitRec* FindUnitRec(std::uint16_t unitId);

    std::uint16_t CurrentUnit() const { return m_currentUnit; }
    void SetCurrentUnit(std::uint16_t unitId) { m_currentUnit = unitId; }

    /// The side's doctrine for placing ships with deep sonars.
    FuncList doctrine;

private:
    std::map<std::uint16_t, std::uint16_t> m_missions;  // unit id -> mission id
    std::map<std::uint16_t, MissionUnitRec> m_unitRecs;  // records of units in a mission
    std::uint16_t m_currentUnit = 0;
};
