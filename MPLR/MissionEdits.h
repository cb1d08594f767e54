#pragma once
// A side's missions as a client's player edited them (message 20): per mission its id, the deletion
// mark, the settings, the member and aircraft lists, the follow-on value and its parameter set. Read
// whole and checked before anything changes, so a bad or foreign record changes nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MISSION/MissionSettings.h"
#include "MISSION/MissionUnitRec.h"
#include "MISSION/PlaneRecRef.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/PropertySet.h"
#include "database/SmartPointer.h"

class Side;

struct MissionEdit {
    std::uint16_t missionId = 0;
    std::uint8_t deleted = 0;
    MissionSettings settings;
    MissionUnitRecList units;
    PlaneRecRefList aircraft;
    std::uint32_t followOn = 0;
    SmartPointer<PropertySet> parameters;
};

/// u16 count, then each record; records are read in the caller's current file format. False (reader
/// failed) when any record does not read.
bool ReadMissionEdits(ByteReader& r, std::vector<std::unique_ptr<MissionEdit>>& out);
/// The same form (the client's writer; tests and seeds use it).
void WriteMissionEdits(ByteWriter& w, const std::vector<std::unique_ptr<MissionEdit>>& edits);

/// Checks the edits against the side: every mission must be the side's, every listed unit and aircraft
/// host that exists must be on the side. On a failure `why` says which and nothing changes. Otherwise
/// marked missions go (never NoMission or Plotted), the others take their settings, follow-on value and
/// members (NoMission's members are those no other mission lists), and listed aircraft references
/// move to the mission that lists them.
bool ApplyMissionEdits(Side& side, const std::vector<std::unique_ptr<MissionEdit>>& edits, std::string& why);
