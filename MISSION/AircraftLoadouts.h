#pragma once
// Loadout availability and choice: how many aircraft of a class a host can arm with a loadout, and
// the best of the class's loadouts against a target mask. With aircraft logistics on, a loadout is
// available only as far as the host's magazines hold its weapons; with it off every listed loadout is.
#include <cstdint>

class Unit;

/// 0 when the class is missing or does not list the loadout; -1 with aircraft logistics off
/// (unlimited); otherwise how many aircraft the host's weapon stores can arm with it (0 without host
/// or loadout record).
std::int16_t CheckLoadoutAvailable(std::uint16_t loadoutId, std::uint16_t classId, Unit* host);
/// The class's loadout with the highest score against the mask (weapon rating times count, a gun
/// counting once; each term cut to 16 bits), of equal scores the first; 0 when none scores.
std::uint16_t SelectBestLoadout(std::uint32_t targetMask, std::uint16_t classId, Unit* host);
/// A loadout's score against the mask (no availability checks).
std::uint32_t ScoreLoadout(std::uint16_t loadoutId, std::uint32_t targetMask);
