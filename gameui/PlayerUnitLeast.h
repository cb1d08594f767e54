#pragma once
// Least form of the interface's player-unit test: a unit is shown to the player when it belongs to
// the player's current side. The game interface issue grows it (observer modes, all-sides view).
class Unit;

bool IsPlayerUnit(const Unit& unit);
