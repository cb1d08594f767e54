#pragma once
// Least form of a mission's record of one unit: its flag byte. The missions subsystem grows it.
#include <cstdint>

#include "common/Datatype.h"

struct MissionUnitRec {
    static constexpr std::uint8_t kSensorsSetByUser = 0x08;
    std::uint16_t unitId = 0;
    Datatype<std::uint8_t> flags;
};

/// The record of the unit in the mission its side's operations manager holds it in; null when the
/// unit, its side or a mission (other than "none") is missing.
MissionUnitRec* GetMissionUnitRec(std::uint16_t unitId);
