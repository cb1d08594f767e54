#pragma once
// Least form of the air operations' loadout choice: which of an aircraft class's loadouts a host can
// arm, and the best of them against a target mask. With aircraft logistics on, a host arms a loadout
// when its weapon stores hold one complete load; otherwise every loadout of the class can be armed.
#include <cstdint>

class Unit;

/// The loadout is one of the class's and the host can arm it.
bool CheckLoadoutAvailable(std::uint16_t loadoutId, std::uint16_t classId, Unit* host);
/// The class's loadout with the highest summed weapon worth against the mask among those the host can
/// arm (the first of equals); 0 when none is worth anything against it.
std::uint16_t SelectBestLoadout(std::uint32_t targetMask, std::uint16_t classId, Unit* host);
