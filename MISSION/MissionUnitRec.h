#pragma once
// Least form of a mission's record of one unit: the fields of its 24-byte stream record, kept as read.
// The missions subsystem grows it (tasks, change tracking, group bookkeeping).
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"

struct MissionUnitRec {
    static constexpr std::uint8_t kSensorsSetByUser = 0x08;
    static constexpr std::size_t kRecordBytes = 24;
    std::uint16_t unitId = 0;
    std::uint16_t zoneWaypoint = 0;
    std::uint16_t task = 0;
    std::uint16_t spare = 10;
    std::uint16_t count = 0;
    std::uint16_t groupId = 0;
    std::uint8_t isGroup = 0;
    Datatype<std::uint8_t> flags;
    std::uint16_t taskTarget = 0;
    std::uint32_t taskData = 0;
    std::uint16_t homeMission = 1;
    std::uint16_t rejoinGroup = 0;

    void Write(ByteWriter& w) const;
    bool Read(ByteReader& r);
};

/// The record of the unit in the mission its side's operations manager holds it in; null when the
/// unit, its side or a mission (other than "none") is missing.
MissionUnitRec* GetMissionUnitRec(std::uint16_t unitId);
