#pragma once
// Least form of the record the unit status window shows: text lines a unit fills through GetStatus
// and a kind code. The window itself comes with the game's interface.
#include <cstdint>
#include <string>

struct UnitStatusRecord {
    // Filled by every unit.
    std::string name, label, sideName, course, emission, mission, target, task;
    std::string seaState, cloudCover, precipitation, light, damage;
    std::uint16_t kindCode = 0;
    // Filled by the unit classes.
    std::string className, speed, altitude, damageLevel, endurance, propulsion, battery, airIndependent;
    std::string landingCapacity, aircraft, commRange, commRangeFree;
    std::string loadout;           ///< aircraft and air groups: the loadout's name
    std::string runTime, timeToGo;  ///< weapons: seconds of fuel left, time to the aim point
    // Filled by groups and bases: member counts by kind and the damaged ones.
    std::string facilityCount, shipCount, subCount, aircraftCount, damagedCount, memberCount;
};

/// hours ":" minutes ":" seconds, minutes and seconds in two digits (3725 gives "1:02:05").
std::string FormatDurationHMS(std::uint32_t seconds);
/// The status fillers' name for it.
inline std::string StatusTimeText(std::uint32_t seconds) { return FormatDurationHMS(seconds); }
