#pragma once
// A mission of a given id on a side, for tests that need units in a mission other than the standing
// two before the mission kinds can be created from their dialogs.
#include <memory>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "MISSION/MissionRec.h"

#include "MISSION/OperationsManager.h"

/// The side's mission of that id, made (a NoMission-kind record named "Test") when missing.
inline MissionRec& AddTestMission(OperationsManager& ops, std::uint16_t id)
{
    if (MissionRec* m = ops.FindMission(id)) return *m;
    auto made = std::make_unique<NoMissionRec>("Test", ops.GetSide());
    made->SetId(id);
    return *ops.Missions().Insert(std::move(made));
}

namespace missiondata {
/// A mission record as the mission list writes it: its kind code, then the record.
inline std::string Written(MissionRec& m)
{
    ByteWriter w;
    w.u16(m.kind);
    m.WriteRecord(w);
    return w.Data();
}

/// Reads one kind-coded record; null with the reader's reason in `error`.
inline std::unique_ptr<MissionRec> ReadBack(const std::string& bytes, std::string* error = nullptr)
{
    ByteReader r(bytes);
    auto m = IDListTraits<MissionRec>::ReadNew(r);
    if (error) *error = r.Error();
    return m;
}
}  // namespace missiondata
