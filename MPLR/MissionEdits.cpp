/*
 * Reads, writes and applies a batch of mission edits for one side. ReadMissionEdits turns the
 * bytes into MissionEdit records, sending each parameter set through CheckReceivedPropertySet
 * before PropertySet parses it. A set that is well formed but names something unknown does not
 * stop the reading: its reason travels in the record, and ApplyMissionEdits turns the batch down
 * with it. Applying runs in passes, first checks alone, then deletions, then settings and members,
 * then aircraft moves, so each pass relies on the one before being finished for the whole batch.
 */
#include "MPLR/MissionEdits.h"

#include <algorithm>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/MissionRec.h"
#include "MISSION/OperationsManager.h"
#include "MPLR/Messages.h"
#include "common/PropertySetManager.h"
#include "common/PropertyTypes.h"
#include "common/StringRegistry.h"
#include "scenario/Side.h"

ReceivedSet CheckReceivedPropertySet(ByteReader& r, std::string& why)
{
    // An id of 0 means the name was never registered. Callers test for an empty name first, since
    // an empty parent or set value is allowed.
    const auto knownSet = [](const std::string& name) {
        SmartPointer<PropertySet> set;
        const std::uint32_t id = StringRegistry::FindId(name);
        return id != 0 && GetPropertySet(id, set);
    };
    why.clear();
    // Only the first reason is kept. The walk goes on after a refusal, because `r` must end up
    // past the whole set for the next record to be read from the right place.
    const auto refuse = [&why](const char* what) {
        if (why.empty()) why = what;
    };
    r.str16();  // its name and path are never kept
    r.str16();
    const std::string parent = r.str16();
    const std::uint32_t count = r.u32();
    // The smallest item takes 3 bytes: 2 for the length of an empty name and 1 for a Null type,
    // which has no value.
    if (!r.CheckCount(count, 3, "property set items")) return ReceivedSet::Unreadable;
    if (!parent.empty() && !knownSet(parent)) refuse("its property set inherits from a set the server does not have");
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string name = r.str16();
        const std::uint8_t type = r.u8();
        // The range is checked before the cast below, so an unknown code, whose value length
        // cannot be known, ends the walk.
        if (!r.ok() || type > kMaxPropertyTypeCode) return ReceivedSet::Unreadable;
        if (StringRegistry::FindId(name) == 0) refuse("its property set holds a property the server does not know");
        switch (static_cast<PropertyType>(type)) {
        case PropertyType::Integer: r.u32(); break;
        case PropertyType::Real: r.f64(); break;
        case PropertyType::String: r.str16(); break;
        case PropertyType::PropertySet: {
            const std::string value = r.str16();
            if (!value.empty() && !knownSet(value)) refuse("its property set names a set the server does not have");
            break;
        }
        case PropertyType::Null: break;
        }
        // Bytes that end early outrank a refusal already noted: the result is Unreadable even when
        // `why` is filled.
        if (!r.ok()) return ReceivedSet::Unreadable;
    }
    return why.empty() ? ReceivedSet::Known : ReceivedSet::Refused;
}

bool ReadMissionEdits(ByteReader& r, std::vector<std::unique_ptr<MissionEdit>>& out)
{
    out.clear();
    // The least record adds up to 55 bytes, so a count of 3 calls for at least 165. When a later
    // record fails, `out` still holds the earlier ones, so callers must go by the result.
    const std::uint16_t count = r.u16();
    // Each record holds at least its id, mark, settings and three empty lists' counts.
    if (!r.CheckCount(count, 2 + 1 + 2 + 4 + 24 + 4 + 4 + 2 + 4 + 2 + 2 + 4, "edited missions")) return false;
    for (std::uint16_t i = 0; i < count && r.ok(); ++i) {
        auto edit = std::make_unique<MissionEdit>();
        edit->missionId = r.u16();
        edit->deleted = r.u8();
        if (!r.ok() || !ReadMissionSettingsMessage(r, edit->settings)) {
            r.Fail("edited mission settings");
            return false;
        }
        if (!edit->units.Read(r) || !edit->aircraft.Read(r)) {
            r.Fail("edited mission lists");
            return false;
        }
        edit->followOn = r.u32();
        edit->parameters = AdoptSmart<PropertySet>(new PropertySet);
        // This copy keeps the position where the set starts. The check moves `r` to the set's end,
        // and ReadBinary then parses the same bytes from the copy.
        ByteReader set = r;
        const ReceivedSet seen = r.ok() ? CheckReceivedPropertySet(r, edit->refusedParameters) : ReceivedSet::Unreadable;
        // A Refused set skips ReadBinary and leaves `parameters` as the new, empty set. The record
        // is still kept, so that the refusal can name its mission.
        if (seen == ReceivedSet::Unreadable || (seen == ReceivedSet::Known && !edit->parameters->ReadBinary(set))) {
            r.Fail("edited mission parameters");
            return false;
        }
        out.push_back(std::move(edit));
    }
    return r.ok();
}

void WriteMissionEdits(ByteWriter& w, const std::vector<std::unique_ptr<MissionEdit>>& edits)
{
    w.u16(static_cast<std::uint16_t>(edits.size()));
    for (const auto& edit : edits)
        WriteMissionEdit(w, edit->missionId, edit->deleted, edit->settings, edit->units, edit->aircraft, edit->followOn,
                         edit->parameters.Get());
}

// The order of fields must match ReadMissionEdits, as nothing in the bytes marks one field from
// the next.
void WriteMissionEdit(ByteWriter& w, std::uint16_t missionId, std::uint8_t deleted, const MissionSettings& settings,
                      const MissionUnitRecList& units, const PlaneRecRefList& aircraft, std::uint32_t followOn,
                      PropertySet* parameters)
{
    w.u16(missionId);
    w.u8(deleted);
    WriteMissionSettingsMessage(w, settings);
    const_cast<MissionUnitRecList&>(units).Write(w);
    const_cast<PlaneRecRefList&>(aircraft).Write(w);
    w.u32(followOn);
    // The reader expects a set in each record, so a null pointer is written as an empty one.
    PropertySet empty;
    (parameters != nullptr ? *parameters : empty).WriteBinary(w);
}

namespace {
std::vector<std::uint16_t> UnitIds(const MissionUnitRecList& list)
{
    std::vector<std::uint16_t> ids;
    auto& units = const_cast<MissionUnitRecList&>(list);
    for (MissionUnitRec* u = units.First(); u != nullptr; u = IDListOf<MissionUnitRec>::Next(u)) ids.push_back(u->GetId());
    return ids;
}
}  // namespace

bool ApplyMissionEdits(Side& side, const std::vector<std::unique_ptr<MissionEdit>>& edits, std::string& why)
{
    OperationsManager& ops = side.operations;
    const std::uint16_t sideId = side.GetId();
    // Nothing in this pass changes the side, which is why the whole batch is checked before the
    // first deletion.
    for (const auto& edit : edits) {
        if (!edit->refusedParameters.empty()) {
            why = "mission " + std::to_string(edit->missionId) + ": " + edit->refusedParameters;
            return false;
        }
        if (!ops.HasMission(edit->missionId)) {
            why = "mission " + std::to_string(edit->missionId) + " not found for update from client";
            return false;
        }
        for (const std::uint16_t unitId : UnitIds(edit->units)) {
            const Unit* u = FindUnit(unitId);
            // An id that finds no unit passes, since only a unit found on another side is a reason
            // to refuse.
            if (u != nullptr && u->sideId != sideId) {
                why = "unit " + std::to_string(unitId) + " is not on side " + std::to_string(sideId);
                return false;
            }
        }
        for (PlaneRecRef* ref = edit->aircraft.First(); ref != nullptr; ref = IDListOf<PlaneRecRef>::Next(ref)) {
            const Unit* host = FindUnit(ref->hostId);
            if (host != nullptr && host->sideId != sideId) {
                why = "aircraft host " + std::to_string(ref->hostId.Get()) + " is not on side " + std::to_string(sideId);
                return false;
            }
        }
    }
    for (const auto& edit : edits)
        if (edit->deleted != 0 && edit->missionId > OperationsManager::kPlotted) ops.DeleteMission(edit->missionId);
    for (const auto& edit : edits) {
        // The same test as in the deletion pass: a mark on a mission up to kPlotted is ignored,
        // and that mission takes its settings like an unmarked one.
        MissionRec* mission = edit->deleted != 0 && edit->missionId > OperationsManager::kPlotted ? nullptr : ops.FindMission(edit->missionId);
        if (mission == nullptr) continue;
        mission->ApplySettings(edit->settings);
        mission->followOn = edit->followOn;
        if (edit->missionId != OperationsManager::kNoMission) ops.SetUnitList(edit->missionId, UnitIds(edit->units));
    }
    for (const auto& edit : edits) {
        // Missions deleted above are skipped here, so their listed aircraft are not moved.
        if (!ops.HasMission(edit->missionId)) continue;
        for (PlaneRecRef* ref = edit->aircraft.First(); ref != nullptr; ref = IDListOf<PlaneRecRef>::Next(ref)) {
            for (const std::uint16_t from : ops.MissionIds()) {
                MissionRec* holder = ops.FindMission(from);
                // If mission 5 lists host 12, entry 3 and mission 7 holds that reference, it moves
                // from 7 to 5 and the search ends. A reference no other mission holds is left as
                // it is, and none is created.
                if (from == edit->missionId || holder->aircraft.FindRef(ref->hostId, ref->entryId) == nullptr) continue;
                ops.MovePlaneRecRef(ref->entryId, ref->hostId, from, edit->missionId);
                break;
            }
        }
    }
    return true;
}
