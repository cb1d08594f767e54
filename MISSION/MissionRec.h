#pragma once
// Least form of a side's mission: what the path requests and the mission events use of it (task states
// of its units, the sleeping flag, the random activation window, the wake-up actions, the no-route
// outcome and a record of the steps asked of it). The missions subsystem grows it into the ten mission
// kinds; until the operations manager holds its missions, they are registered here by manager.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Datatype.h"

class OperationsManager;

class MissionRec {
public:
    static constexpr std::uint16_t kFlagSleeping = 0x100;
    static constexpr std::uint8_t kTaskAwaiting = 1;   ///< "Awaiting Task"
    static constexpr std::uint8_t kTaskFinal = 13;     ///< left alone by wake-ups and no-route outcomes

    MissionRec(OperationsManager& ops, std::uint16_t sideId, std::uint16_t id, std::string name);

    /// 1 wake up, 3 delayed wake-up; other codes nothing.
    void DoAction(std::uint16_t action);
    /// No route for the unit: task state 1 (unless 13), and a fresh manoeuvre step one execution unit on.
    void OnNoRoute(std::uint16_t unitId);
    /// Advances the unit's task; nothing while the mission sleeps.
    void StepUnit(std::uint16_t unitId);

    /// Assigns the unit to this mission (task state 0).
    void AddUnit(std::uint16_t unitId);
    std::uint8_t TaskState(std::uint16_t unitId) const;
    void SetTaskState(std::uint16_t unitId, std::uint8_t state);
    bool IsSleeping() const { return (flags & kFlagSleeping) != 0; }

    std::uint16_t id;
    std::uint16_t sideId;
    std::string name;
    Datatype<std::uint16_t> flags;
    std::uint16_t activationWindow_s = 0;  ///< random activation window (seconds)
    /// The units StepUnit advanced, in order (the task machine is not built yet).
    std::vector<std::uint16_t> steppedUnits;
    /// Times the mission applied its unit settings.
    std::uint32_t settingsApplied = 0;

private:
    OperationsManager& m_ops;
    std::map<std::uint16_t, std::uint8_t> m_taskStates;  // unit id -> task state
};

/// A new mission of the manager (replacing one of that id).
MissionRec* AddMission(OperationsManager& ops, std::uint16_t sideId, std::uint16_t id, const std::string& name);
MissionRec* FindMission(OperationsManager& ops, std::uint16_t id);
/// The mission that holds the unit, or null.
MissionRec* GetMissionOfUnit(OperationsManager& ops, std::uint16_t unitId);
/// Forgets the manager's missions (its side goes away).
void ClearMissions(OperationsManager& ops);

/// The mission holding the unit handles the no-route outcome or steps the unit.
void ManeuverUnit(std::uint16_t unitId, OperationsManager& ops, bool noRoute);
