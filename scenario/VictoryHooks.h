#pragma once
// Least form of the victory bookkeeping the events and the loader call; the sides issue fills it in.
class Unit;

/// Looks at a damaged or lost unit against the victory conditions (counted until conditions exist).
void CheckVictoryConditions(Unit& unit);
/// Announces a unit of an old scenario to every side's victory bookkeeping.
void RegisterUnitForVictory(Unit& unit);
unsigned VictoryChecks();
unsigned VictoryRegistrations();

#include <cstdint>

/// Least recorders of what the victory conditions will weigh: weapons of a kind ('W') spent by a side,
/// fire on a friend, attacks on a neutral. Counted until the conditions exist.
void CheckVictoryConditions2(std::uint16_t databaseId, std::uint16_t sideId, char kind, std::uint32_t count);
void RecordFriendlyFire(std::uint16_t sideId, std::uint16_t targetId);
void RecordNeutralAttack(std::uint16_t sideId, std::uint16_t targetId);
struct VictoryRecorderCounts {
    std::uint32_t weaponsSpent = 0;
    unsigned reports = 0, friendlyFire = 0, neutralAttacks = 0;
};
VictoryRecorderCounts& VictoryRecorders();
