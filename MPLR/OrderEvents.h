#pragma once
// The events a player's order may carry to the server: the client sends only these, the server takes
// only these. Compression, side changes, deletions, damage, victory, staff and network events are the
// world's own.
#include <cstdint>

#include "Event/EventTypes.h"

namespace mplr {
/// Speed, altitude, sensor and comm states, paths, sonobuoy drops, manoeuvres, aircraft readying and
/// launches, attack launches and waypoint sensor sets.
inline bool IsOrderEvent(std::uint8_t type)
{
    switch (static_cast<EventType>(type)) {
    case EventType::SetSpeed:
    case EventType::SetAlt:
    case EventType::SensorState:
    case EventType::CommState:
    case EventType::ProcessUnitPath:
    case EventType::DropSonoBuoy:
    case EventType::MissionManeuver:
    case EventType::ReadyAircraft:
    case EventType::LaunchAircraft:
    case EventType::LaunchAttack:
    case EventType::ARMAttack:
    case EventType::UserSensorSet: return true;
    default: return false;
    }
}
}  // namespace mplr
