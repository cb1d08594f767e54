// The operations manager's side of the mission windows: creating, naming, filling and deleting missions.
// Least forms: the mission kinds do not exist yet, so a created mission is a record of its kind, create
// code, name, zone or targets and units.
#include <algorithm>
#include <string>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/OperationsManager.h"

namespace {
const char* ZonedKindText(std::uint16_t kind)
{
    switch (kind) {
    case 3: return "Patrol";
    case 4: return "Transit";
    case 5: return "Recon";
    case 9: return "Ground Recon";
    default: return nullptr;
    }
}
}  // namespace

std::uint16_t OperationsManager::KindOfCreateCode(std::uint16_t createCode)
{
    switch (createCode) {
    case 1: case 2: case 3: return 3;
    case 4: return 4;
    case 5: return 9;
    case 6: case 7: return 5;
    case 8: return 7;
    case 9: case 10: case 11: case 12: return 6;
    case 13: return 8;
    default: return 0;
    }
}

std::uint16_t OperationsManager::CreateMission(const std::string& name, std::uint16_t createCode,
                                               const std::vector<std::uint16_t>& targets)
{
    if (createCode < 9 || createCode > 13 || targets.empty()) return 0;
    const std::uint16_t id = m_nextId;
    if (id < 3 || m_missions.count(id)) return 0;  // the ids ran out
    StoredMission& m = m_missions[id];
    m.kind = KindOfCreateCode(createCode);
    m.createCode = createCode;
    m.name = name.substr(0, kMaxMissionNameBytes);
    m.targets = createCode == 13 ? std::vector<std::uint16_t>{targets.front()} : targets;
    m_nextId = static_cast<std::uint16_t>(id + 1);
    return id;
}

std::uint16_t OperationsManager::CreateZonedMission(const std::string& name,
                                                    const std::vector<std::uint16_t>& referencePoints,
                                                    std::uint16_t createCode)
{
    if (createCode < 1 || createCode > 7) return 0;
    const std::uint16_t id = m_nextId;
    if (id < 3 || m_missions.count(id)) return 0;
    StoredMission& m = m_missions[id];
    m.kind = KindOfCreateCode(createCode);
    m.createCode = createCode;
    m.name = name.substr(0, kMaxMissionNameBytes);
    for (const std::uint16_t p : referencePoints)
        if (std::find(m.zone.begin(), m.zone.end(), p) == m.zone.end()) m.zone.push_back(p);
    m_nextId = static_cast<std::uint16_t>(id + 1);
    return id;
}

std::uint16_t OperationsManager::CreateInterceptMission(const std::vector<std::uint16_t>& targets)
{
    if (targets.empty()) return 0;
    const std::uint16_t id = m_nextId;
    if (id < 3 || m_missions.count(id)) return 0;
    StoredMission& m = m_missions[id];
    m.kind = KindOfCreateCode(8);
    m.createCode = 8;
    m.name = "Intercept";
    m.targets = targets;
    m_nextId = static_cast<std::uint16_t>(id + 1);
    return id;
}

std::vector<std::uint16_t> OperationsManager::MissionIds() const
{
    std::vector<std::uint16_t> ids;
    for (const auto& [id, m] : m_missions) ids.push_back(id);
    return ids;
}

const std::string* OperationsManager::MissionName(std::uint16_t missionId) const
{
    const auto it = m_missions.find(missionId);
    return it == m_missions.end() ? nullptr : &it->second.name;
}

bool OperationsManager::SetMissionName(std::uint16_t missionId, const std::string& name)
{
    const auto it = m_missions.find(missionId);
    if (it == m_missions.end()) return false;
    it->second.name = name.substr(0, kMaxMissionNameBytes);
    return true;
}

std::string OperationsManager::MissionDescription(std::uint16_t missionId) const
{
    const auto it = m_missions.find(missionId);
    if (it == m_missions.end()) return {};
    const StoredMission& m = it->second;
    const char* kind = ZonedKindText(m.kind);
    if (!kind || m.createCode > 7) return m.name;
    std::string text = kind;
    for (const std::uint16_t p : m.zone) text += " " + std::to_string(p);
    return text;
}

bool OperationsManager::DeleteMission(std::uint16_t missionId)
{
    if (missionId < 3) return false;
    const auto it = m_missions.find(missionId);
    if (it == m_missions.end()) return false;
    StoredMission& none = m_missions[kNoMission];
    for (auto& [unitId, rec] : it->second.units) none.units[unitId] = rec;
    m_missions.erase(it);
    if (m_cursor == missionId) m_cursor = 0;
    return true;
}

bool OperationsManager::SetUnitList(std::uint16_t missionId, const std::vector<std::uint16_t>& units)
{
    if (missionId == 0 || !HasMission(missionId)) return false;
    for (const std::uint16_t unitId : UnitsOf(missionId))
        if (std::find(units.begin(), units.end(), unitId) == units.end()) MoveUnit(unitId, kNoMission, false);
    for (const std::uint16_t unitId : units) {
        const Unit* u = FindUnit(unitId);
        if (!u || u->TypeLetter() == 'W') continue;
        AssignUnit(unitId, missionId);
    }
    return true;
}

std::vector<std::uint16_t>* OperationsManager::MissionZone(std::uint16_t missionId)
{
    const auto it = m_missions.find(missionId);
    if (it == m_missions.end() || it->second.createCode < 1 || it->second.createCode > 7 || missionId < 3)
        return nullptr;
    return &it->second.zone;
}

bool OperationsManager::MissionOption(std::uint16_t missionId) const
{
    const auto it = m_missions.find(missionId);
    return it != m_missions.end() && it->second.option;
}

void OperationsManager::SetMissionOption(std::uint16_t missionId, bool on)
{
    if (const auto it = m_missions.find(missionId); it != m_missions.end()) it->second.option = on;
}

void OperationsManager::EndMissionEdit(bool)
{
    // The windows change the missions directly until missions keep edited copies; the edit just ends.
    m_editing = false;
}
