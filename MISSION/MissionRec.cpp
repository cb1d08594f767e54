#include "MISSION/MissionRec.h"

#include "Arena/AfterActionLog.h"
#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/TimeCompression.h"
#include "Event/MissionEvents.h"
#include "MISSION/OperationsManager.h"

namespace {
using MissionMap = std::map<std::uint16_t, std::unique_ptr<MissionRec>>;
std::map<const OperationsManager*, MissionMap>& Registry()
{
    static std::map<const OperationsManager*, MissionMap> missions;
    return missions;
}
}  // namespace

MissionRec::MissionRec(OperationsManager& ops, std::uint16_t side, std::uint16_t missionId, std::string missionName)
    : id(missionId), sideId(side), name(std::move(missionName)), m_ops(ops)
{
}

void MissionRec::AddUnit(std::uint16_t unitId)
{
    m_ops.AssignUnit(unitId, id);
    m_taskStates[unitId] = 0;
}

std::uint8_t MissionRec::TaskState(std::uint16_t unitId) const
{
    const auto it = m_taskStates.find(unitId);
    return it == m_taskStates.end() ? 0 : it->second;
}

void MissionRec::SetTaskState(std::uint16_t unitId, std::uint8_t state) { m_taskStates[unitId] = state; }

void MissionRec::DoAction(std::uint16_t action)
{
    if (action == MissionActionEvent::kWakeUp) {
        const char* side = GetSideName(sideId);
        LogAfterAction(("Mission: " + std::string(side ? side : "") + ":" + name + " waking up.").c_str());
        flags.ClearBits(static_cast<std::uint16_t>(~kFlagSleeping));
        for (const auto& [unitId, state] : m_taskStates) {
            if (state == kTaskFinal || m_ops.MissionOf(unitId) != id) continue;
            ScheduleEvent(new MissionManeuverEvent(unitId));
        }
        ++settingsApplied;
    } else if (action == MissionActionEvent::kDelayedWakeUp) {
        flags.SetBits(kFlagSleeping);
        ScheduleEvent(new MissionActionEvent(sideId, id, MissionActionEvent::kWakeUp, RandomRoll(activationWindow_s)));
    }
}

void MissionRec::OnNoRoute(std::uint16_t unitId)
{
    if (TaskState(unitId) != kTaskFinal) SetTaskState(unitId, kTaskAwaiting);
    auto* step = new MissionManeuverEvent(unitId);
    const Arena* world = CurrentWorld();
    step->SetTime((world ? world->GameTime() : 0) + TimeCompression().executionUnit_s);
    ScheduleEvent(step);
}

void MissionRec::StepUnit(std::uint16_t unitId)
{
    if (IsSleeping()) return;
    steppedUnits.push_back(unitId);
}

MissionRec* AddMission(OperationsManager& ops, std::uint16_t sideId, std::uint16_t id, const std::string& name)
{
    auto& slot = Registry()[&ops][id];
    slot = std::make_unique<MissionRec>(ops, sideId, id, name);
    return slot.get();
}

MissionRec* FindMission(OperationsManager& ops, std::uint16_t id)
{
    const auto it = Registry().find(&ops);
    if (it == Registry().end()) return nullptr;
    const auto m = it->second.find(id);
    return m == it->second.end() ? nullptr : m->second.get();
}

MissionRec* GetMissionOfUnit(OperationsManager& ops, std::uint16_t unitId)
{
    const std::uint16_t mission = ops.MissionOf(unitId);
    return mission == 0 ? nullptr : FindMission(ops, mission);
}

void ClearMissions(OperationsManager& ops) { Registry().erase(&ops); }

void ManeuverUnit(std::uint16_t unitId, OperationsManager& ops, bool noRoute)
{
    MissionRec* mission = GetMissionOfUnit(ops, unitId);
    if (!mission) return;
    if (noRoute) mission->OnNoRoute(unitId);
    else mission->StepUnit(unitId);
}
