#include "MISSION/OperationsManager.h"

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/MissionRec.h"
#include "common/PropertySet.h"
#include "scenario/Side.h"

namespace {
constexpr std::uint16_t kKindNoMission = 1;
constexpr std::uint16_t kKindPlotted = 2;
constexpr std::uint16_t kPursuitRadius_nm = 0;
constexpr std::size_t kMaxNameBytes = 8096;

const char* StandingName(std::uint16_t kind) { return kind == kKindPlotted ? "Plotted" : "No Mission"; }
}  // namespace

OperationsManager::OperationsManager() : m_nextId(3) { AddStandingMissions(); }

OperationsManager::OperationsManager(const OperationsManager& source) : m_currentUnit(source.m_currentUnit.Get()), m_nextId(3)
{
    AddStandingMissions();
}

void OperationsManager::AddStandingMissions()
{
    StoredMission none;
    none.kind = kKindNoMission;
    none.name = StandingName(kKindNoMission);
    m_missions[kNoMission] = none;
    StoredMission plotted;
    plotted.kind = kKindPlotted;
    plotted.name = StandingName(kKindPlotted);
    m_missions[kPlotted] = plotted;
}

std::uint16_t OperationsManager::MissionOf(std::uint16_t unitId) const
{
    for (const auto& [id, m] : m_missions)
        if (m.units.count(unitId)) return id;
    return 0;
}

void OperationsManager::MoveUnit(std::uint16_t unitId, std::uint16_t missionId, bool)
{
    const std::uint16_t from = MissionOf(unitId);
    if (from == 0 || from == missionId) return;
    MissionUnitRec rec = m_missions[from].units[unitId];
    m_missions[from].units.erase(unitId);
    m_missions[missionId].units[unitId] = rec;  // an unknown id makes a mission the stream form cannot hold
}

void OperationsManager::AssignUnit(std::uint16_t unitId, std::uint16_t missionId)
{
    const std::uint16_t from = MissionOf(unitId);
    if (from != 0) {
        MoveUnit(unitId, missionId, false);
        return;
    }
    StoredMission& m = m_missions[missionId];  // an unknown id makes a mission the stream form cannot hold
    MissionUnitRec& rec = m.units[unitId];
    rec.unitId = unitId;
}

bool OperationsManager::AssignUnitToMission(std::uint16_t unitId, std::uint16_t missionId)
{
    const Unit* u = FindUnit(unitId);
    if (!u || u->TypeLetter() == 'W' || !HasMission(missionId)) return false;
    AssignUnit(unitId, missionId);
    if (m_currentUnit == 0) m_currentUnit = unitId;
    return true;
}

bool OperationsManager::RemoveUnit(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    if (u && u->TypeLetter() == 'W') return false;
    const std::uint16_t from = MissionOf(unitId);
    if (from == 0) return false;
    m_missions[from].units.erase(unitId);
    if (m_currentUnit == unitId) m_currentUnit = GetFirstMissionUnit();
    return true;
}

MissionUnitRec* OperationsManager::FindUnitRec(std::uint16_t unitId)
{
    const std::uint16_t mission = MissionOf(unitId);
    if (mission == 0 || mission == kNoMission) return nullptr;
    MissionUnitRec& rec = m_missions[mission].units[unitId];
    rec.unitId = unitId;
    return &rec;
}

std::vector<std::uint16_t> OperationsManager::UnitsOf(std::uint16_t missionId) const
{
    std::vector<std::uint16_t> ids;
    if (const auto it = m_missions.find(missionId); it != m_missions.end())
        for (const auto& [unitId, rec] : it->second.units) ids.push_back(unitId);
    return ids;
}

std::uint16_t OperationsManager::GetMissionKind(std::uint16_t missionId) const
{
    const auto it = m_missions.find(missionId);
    return it == m_missions.end() ? 0 : it->second.kind;
}

bool OperationsManager::EndMission(std::uint16_t missionId)
{
    const auto it = m_missions.find(missionId);
    if (it == m_missions.end()) return false;
    it->second.flags |= kMissionEnded;
    return true;
}

std::uint32_t OperationsManager::MissionFlags(std::uint16_t missionId) const
{
    const auto it = m_missions.find(missionId);
    return it == m_missions.end() ? 0 : it->second.flags;
}

bool OperationsManager::SetMissionFlags(std::uint16_t missionId, std::uint32_t bits)
{
    const auto it = m_missions.find(missionId);
    if (it == m_missions.end()) return false;
    it->second.flags |= bits;
    return true;
}

bool OperationsManager::ClearMissionFlags(std::uint16_t missionId, std::uint32_t bits)
{
    const auto it = m_missions.find(missionId);
    if (it == m_missions.end()) return false;
    it->second.flags &= ~bits;
    // The mission object of the mission events keeps the low half of the same word.
    if (MissionRec* m = FindMission(*this, missionId)) m->flags.ClearBits(static_cast<std::uint16_t>(~bits));
    return true;
}

OperationsManager* OperationsOfUnit(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    Side* side = u ? FindSide(u->sideId) : nullptr;
    return side ? &side->operations : nullptr;
}

bool ClearMissionFlagsOfUnit(std::uint16_t unitId, std::uint32_t bits)
{
    OperationsManager* ops = OperationsOfUnit(unitId);
    const std::uint16_t mission = ops ? ops->MissionOf(unitId) : 0;
    return mission != 0 && ops->ClearMissionFlags(mission, bits);
}

std::uint16_t OperationsManager::GetFirstMissionUnit() const
{
    for (const auto& [id, m] : m_missions)
        if (!m.units.empty()) return m.units.begin()->first;
    return 0;
}

std::uint16_t OperationsManager::NextMissionAfter(std::uint16_t id) const
{
    const auto it = m_missions.upper_bound(id);
    return it == m_missions.end() ? 0 : it->first;
}

bool OperationsManager::StepMissionPass1()
{
    if (m_missions.empty()) return false;
    const std::uint16_t at = m_cursor != 0 && HasMission(m_cursor) ? m_cursor.Get() : m_missions.begin()->first;
    m_cursor = NextMissionAfter(at);
    return m_cursor != 0;
}

bool OperationsManager::StepMissionPass2()
{
    if (m_missions.empty()) return false;
    const std::uint16_t at = m_cursor != 0 && HasMission(m_cursor) ? m_cursor.Get() : m_missions.begin()->first;
    m_cursor = NextMissionAfter(at);
    StoredMission& m = m_missions[at];
    if ((m.flags & kMissionEnded) && at != kNoMission && at != kPlotted) {
        for (const auto& [unitId, rec] : m.units) m_missions[kNoMission].units[unitId] = rec;
        m_missions.erase(at);
    }
    return m_cursor != 0;
}

void OperationsManager::DeleteMissionUnits()
{
    // The records go first: deleting a unit asks its side's missions about it again.
    std::vector<std::uint16_t> ids;
    for (auto& [id, m] : m_missions) {
        for (const auto& [unitId, rec] : m.units) ids.push_back(unitId);
        m.units.clear();
    }
    m_currentUnit = 0;
    for (const std::uint16_t unitId : ids)
        if (Unit* u = FindUnit(unitId)) u->ScheduleDeletion(0);
}

void OperationsManager::DissolveMissions()
{
    StoredMission& none = m_missions[kNoMission];
    for (auto it = m_missions.begin(); it != m_missions.end();) {
        if (it->first == kNoMission) {
            ++it;
            continue;
        }
        for (const auto& [unitId, rec] : it->second.units) none.units[unitId] = rec;
        it->second.units.clear();
        it = it->first == kPlotted ? std::next(it) : m_missions.erase(it);
    }
}

void OperationsManager::WriteMission(ByteWriter& w, std::uint16_t id, const StoredMission& m)
{
    w.u16(m.kind);
    w.u16(id);
    w.u16(m.createCode);
    w.u32(m.flags);
    w.u16(kPursuitRadius_nm);
    w.u8(0);
    for (int i = 0; i < 12; ++i) w.u16(0);  // emission plan
    w.u32(0);                               // random start window
    w.u16(0);                               // current network
    w.count16(m.units.size(), "mission units");
    for (const auto& [unitId, rec] : m.units) rec.Write(w);
    w.u16(0);  // aircraft references
    w.u16(0);  // networks
    w.u32(0);  // target types
    w.u16(static_cast<std::uint16_t>(m.name.size() + 1));
    w.bytes(m.name);
    w.u8(0);
    w.u16(0);  // no description
    PropertySet parameters;
    parameters.SetName(m.name);
    parameters.WriteBinary(w);
    w.u32(0);  // follow-on mission
}

bool OperationsManager::ReadMission(ByteReader& r, std::uint16_t& id, StoredMission& m)
{
    m.kind = r.u16();
    if (r.ok() && m.kind != kKindNoMission && m.kind != kKindPlotted) {
        r.Fail("mission kind " + std::to_string(m.kind) + " cannot be read yet");
        return false;
    }
    id = r.u16();
    m.createCode = r.u16();
    m.flags = r.u32();
    r.bytes(2 + 1 + 24 + 4 + 2);  // pursuit radius, spare, plan, start window, network
    const std::uint16_t units = r.u16();
    if (!r.CheckCount(units, MissionUnitRec::kRecordBytes, "mission units")) return false;
    for (std::uint16_t i = 0; i < units; ++i) {
        MissionUnitRec rec;
        if (!rec.Read(r)) return false;
        m.units[rec.unitId] = rec;
    }
    const std::uint16_t aircraft = r.u16();
    if (r.ok() && aircraft != 0) {
        r.Fail("mission aircraft references cannot be read yet");
        return false;
    }
    const std::uint16_t networks = r.u16();
    if (!r.CheckCount(networks, 2, "mission networks")) return false;
    r.bytes(std::size_t{networks} * 2);
    r.u32();
    const std::uint16_t nameLength = r.u16();
    if (r.ok() && nameLength > kMaxNameBytes) {
        r.Fail("mission name longer than " + std::to_string(kMaxNameBytes));
        return false;
    }
    const std::string_view name = r.bytes(nameLength);
    m.name = std::string(name.substr(0, name.find('\0')));
    const std::uint16_t descriptionLength = r.u16();
    if (r.ok() && descriptionLength > kMaxNameBytes) {
        r.Fail("mission description longer than " + std::to_string(kMaxNameBytes));
        return false;
    }
    r.bytes(descriptionLength);
    PropertySet parameters;
    if (r.ok() && !parameters.ReadBinary(r)) {
        if (r.ok()) r.Fail("mission parameter set damaged");
        return false;
    }
    r.u32();
    return r.ok();
}

bool OperationsManager::Write(ByteWriter& w) const
{
    w.u16(m_currentUnit);
    w.u16(m_cursor);
    w.u16(m_nextId);
    w.count16(m_missions.size(), "missions");
    for (const auto& [id, m] : m_missions) {
        if (m.kind != kKindNoMission && m.kind != kKindPlotted) {
            w.Fail("mission " + std::to_string(id) + " is of a kind that cannot be stored yet");
            return false;
        }
        WriteMission(w, id, m);
    }
    return w.ok();
}

bool OperationsManager::Read(ByteReader& r)
{
    m_missions.clear();
    const std::uint16_t current = r.u16();
    const std::uint16_t cursor = r.u16();
    const std::uint16_t next = r.u16();
    const std::uint16_t count = r.u16();
    if (!r.CheckCount(count, 40, "missions")) return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t id = 0;
        StoredMission m;
        if (!ReadMission(r, id, m)) return false;
        // The second record of an id would silently replace the first.
        if (m_missions.contains(id)) {
            r.Fail("two missions with id " + std::to_string(id));
            return false;
        }
        m_missions[id] = std::move(m);
    }
    m_currentUnit.SetRaw(current);
    m_cursor.SetRaw(cursor);
    m_nextId.SetRaw(next);
    return r.ok();
}

void OperationsManager::SetChangeTracking(TrackSet mask)
{
    m_tracker.Clear(mask);
    m_tracker.Reset(2);
    m_currentUnit.Bind(&m_tracker, mask, 1);
}

void OperationsManager::Record(ByteWriter& w)
{
    m_tracker.WriteChangedBits(w, MemberChangeTracker::kReplayChannel);
    if (m_tracker.IsMemberChanged(MemberChangeTracker::kReplayChannel, 1)) m_currentUnit.WriteChange(w);
    m_tracker.Clear(MemberChangeTracker::kReplayChannel);
}

bool OperationsManager::Playback(ByteReader& r, bool forward)
{
    if (!m_tracker.ReadChangedBits(r)) return false;
    if (m_tracker.IsReceived(0)) {
        r.Fail("mission list changes cannot be played yet");
        return false;
    }
    if (m_tracker.IsReceived(1)) m_currentUnit.ReadChange(r, forward);
    m_tracker.Clear(MemberChangeTracker::kReplayChannel);
    return r.ok();
}
