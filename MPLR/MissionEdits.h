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

/// A property set a client sent, looked at in its stream form before it is read: reading registers
/// every name it holds process-wide and looks its parent up, so a set naming anything the server has
/// never seen (a parent or a set-valued item that is no set of the server's, an unknown property name)
/// is refused unread. Unreadable: the bytes end or a type code is unknown.
enum class ReceivedSet { Known, Refused, Unreadable };
/// Steps `r` over the whole set; `why` says what was refused. Only a Known set is read (from a copy of
/// the reader taken before).
ReceivedSet CheckReceivedPropertySet(ByteReader& r, std::string& why);

struct MissionEdit {
    std::uint16_t missionId = 0;
    std::uint8_t deleted = 0;
    MissionSettings settings;
    MissionUnitRecList units;
    PlaneRecRefList aircraft;
    std::uint32_t followOn = 0;
    SmartPointer<PropertySet> parameters;
    /// Set when the parameter set named something the server does not have: the edits are refused.
    std::string refusedParameters;
};

/// u16 count, then each record; records are read in the caller's current file format. False (reader
/// failed) when any record does not read.
bool ReadMissionEdits(ByteReader& r, std::vector<std::unique_ptr<MissionEdit>>& out);
/// The same form (the client's writer; tests and seeds use it).
void WriteMissionEdits(ByteWriter& w, const std::vector<std::unique_ptr<MissionEdit>>& edits);
/// One record of that form.
void WriteMissionEdit(ByteWriter& w, std::uint16_t missionId, std::uint8_t deleted, const MissionSettings& settings,
                      const MissionUnitRecList& units, const PlaneRecRefList& aircraft, std::uint32_t followOn,
                      PropertySet* parameters);

/// Checks the edits against the side: every mission must be the side's, every listed unit and aircraft
/// host that exists must be on the side. On a failure `why` says which and nothing changes. Otherwise
/// marked missions go (never NoMission or Plotted), the others take their settings, follow-on value and
/// members (NoMission's members are those no other mission lists), and listed aircraft references
/// move to the mission that lists them. The received parameter sets are never kept: a mission's
/// parameters follow the set its settings name, one the server has.
bool ApplyMissionEdits(Side& side, const std::vector<std::unique_ptr<MissionEdit>>& edits, std::string& why);
