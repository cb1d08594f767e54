#pragma once
// Least form of the victory bookkeeping the events and the loader call; the sides issue fills it in.
class Unit;

/// Looks at a damaged or lost unit against the victory conditions (counted until conditions exist).
void CheckVictoryConditions(Unit& unit);
/// Announces a unit of an old scenario to every side's victory bookkeeping.
void RegisterUnitForVictory(Unit& unit);
unsigned VictoryChecks();
unsigned VictoryRegistrations();
