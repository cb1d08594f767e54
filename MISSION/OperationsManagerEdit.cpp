// The operations manager's side of the mission windows: creating, naming, filling and deleting missions.
// Least forms: the mission kinds do not exist yet, so a created mission is a base record of its kind and
// create code; its zone or targets are kept here, unsaved, until the kinds keep them.
#include <algorithm>
#include <memory>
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

namespace {
std::unique_ptr<MissionRec> NewEditedMission(Side* side, std::uint16_t createCode, const std::string& name)
{
    auto m = std::make_unique<MissionRec>(createCode, nullptr, side);
    m->kind = OperationsManager::KindOfCreateCode(createCode);
    m->name = name.substr(0, OperationsManager::kMaxMissionNameBytes);
    return m;
}
}  // namespace

std::uint16_t OperationsManager::CreateMission(const std::string& name, std::uint16_t createCode,
                                               const std::vector<std::uint16_t>& targets)
{
    if (createCode < 9 || createCode > 13 || targets.empty()) return 0;
    if (m_nextId < 3 || HasMission(m_nextId)) return 0;  // the ids ran out
    const std::uint16_t id = RegisterMission(NewEditedMission(m_side, createCode, name));
    if (id) m_targets[id] = createCode == 13 ? std::vector<std::uint16_t>{targets.front()} : targets;
    return id;
}

std::uint16_t OperationsManager::CreateZonedMission(const std::string& name,
                                                    const std::vector<std::uint16_t>& referencePoints,
                                                    std::uint16_t createCode)
{
    if (createCode < 1 || createCode > 7) return 0;
    if (m_nextId < 3 || HasMission(m_nextId)) return 0;
    const std::uint16_t id = RegisterMission(NewEditedMission(m_side, createCode, name));
    if (!id) return 0;
    std::vector<std::uint16_t>& zone = m_zones[id];
    zone.clear();
    for (const std::uint16_t p : referencePoints)
        if (std::find(zone.begin(), zone.end(), p) == zone.end()) zone.push_back(p);
    return id;
}

std::uint16_t OperationsManager::CreateInterceptMission(const std::vector<std::uint16_t>& targets)
{
    if (targets.empty()) return 0;
    if (m_nextId < 3 || HasMission(m_nextId)) return 0;
    const std::uint16_t id = RegisterMission(NewEditedMission(m_side, 8, "Intercept"));
    if (id) m_targets[id] = targets;
    return id;
}

std::vector<std::uint16_t> OperationsManager::MissionIds() const
{
    std::vector<std::uint16_t> ids;
    auto& list = const_cast<MissionRecList&>(m_missions);
    for (const MissionRec* m = list.First(); m; m = MissionRecList::Next(m)) ids.push_back(m->Id());
    return ids;
}

const std::string* OperationsManager::MissionName(std::uint16_t missionId) const
{
    const MissionRec* m = const_cast<MissionRecList&>(m_missions).Find(missionId);
    return m && m->name ? &*m->name : nullptr;
}

bool OperationsManager::SetMissionName(std::uint16_t missionId, const std::string& name)
{
    MissionRec* m = m_missions.Find(missionId);
    if (!m) return false;
    m->name = name.substr(0, kMaxMissionNameBytes);
    return true;
}

std::string OperationsManager::MissionDescription(std::uint16_t missionId) const
{
    const MissionRec* m = const_cast<MissionRecList&>(m_missions).Find(missionId);
    if (!m) return {};
    const std::string name = m->name ? *m->name : std::string();
    const char* kind = ZonedKindText(m->kind);
    if (!kind || m->createCode > 7) return name;
    std::string text = kind;
    if (const auto it = m_zones.find(missionId); it != m_zones.end())
        for (const std::uint16_t p : it->second) text += " " + std::to_string(p);
    return text;
}

bool OperationsManager::DeleteMission(std::uint16_t missionId)
{
    if (missionId < 3) return false;
    MissionRec* m = m_missions.Find(missionId);
    if (!m) return false;
    for (const std::uint16_t unitId : UnitsOf(missionId)) MoveUnit(unitId, kNoMission, false);
    m_missions.Erase(m);
    m_zones.erase(missionId);
    m_targets.erase(missionId);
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
    const MissionRec* m = m_missions.Find(missionId);
    if (!m || m->createCode < 1 || m->createCode > 7 || missionId < 3) return nullptr;
    return &m_zones[missionId];
}

bool OperationsManager::MissionOption(std::uint16_t missionId) const
{
    const MissionRec* m = const_cast<MissionRecList&>(m_missions).Find(missionId);
    return m && (m->flags & MissionRec::kWeaponsFree) != 0;
}

void OperationsManager::SetMissionOption(std::uint16_t missionId, bool on)
{
    if (MissionRec* m = m_missions.Find(missionId)) m->SetWeaponsFree(on);
}

void OperationsManager::EndMissionEdit(bool)
{
    // The windows change the missions directly until missions keep edited copies; the edit just ends.
    m_editing = false;
}
