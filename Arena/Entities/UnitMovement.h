#pragma once
// Call points of the movement step toward the sensors (the towed-array event, type 22) and navigation
// and missions (manoeuvre requests, types 63 and 71; the speed order of type 61). Without an installed
// sink the real events are queued (or, for the speed order, handled at once); tests and benchmarks
// install sinks to count the requests.
#include <cstdint>
#include <functional>

class Unit;

struct MovementSinks {
    /// A turn of 5 degrees or more: the unit's towed arrays are disturbed (old events dropped, one queued).
    std::function<void(Unit&)> towedArrayTurn;
    /// A new manoeuvre: `inGroup` asks the group's station keeping, else the unit's mission.
    std::function<void(Unit&, bool inGroup)> maneuverRequest;
    /// Fuel ran out: the speed is ordered again at once with what remains.
    std::function<void(Unit&, std::uint16_t speed)> speedOrder;
};
void SetMovementSinks(MovementSinks sinks);
const MovementSinks& GetMovementSinks();

/// Whether a course change is a turn that disturbs towed arrays: 5 degrees or more, the shorter way.
bool IsTowedArrayTurn(std::uint32_t fromCourse, std::uint32_t toCourse);
/// Hull arc bit of a relative bearing (octants clockwise from the bow: 0x1, 0x2, 0x4, 0x8 to starboard,
/// 0x80, 0x40, 0x20, 0x10 to port).
std::uint16_t ArcOfRelativeBearing(std::int32_t relativeBearing);
