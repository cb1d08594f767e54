#pragma once
// The database entries a scenario depends on, recorded in the world's sixteen id sets at every editor
// save: the classes its units are built from, closed over the references between records.
#include "common/WorldIdSets.h"

class Arena;
class Unit;

/// Empties the program's sixteen sets, collects every unit of `world` in ascending id, then closes the
/// sets (without the installation pass: a base's facilities count only as facility units).
void ComputeAnnexUsageSets(Arena& world);
/// The same for the world of the current session; nothing without one.
void ComputeAnnexUsageSets();
void ClearAnnexUsageSets();

// The collectors, each looking at the type letter first. Ship and sub classes are added once per unit
// (the file lists a class as often as it is used); every other id only when not yet present.
void CollectBaseUnit(Unit& unit, AnnexIdSets& sets);
void CollectFacilityUnit(Unit& unit, AnnexIdSets& sets);
void CollectUnitAircraft(Unit& unit, AnnexIdSets& sets);
void CollectShipUnit(Unit& unit, AnnexIdSets& sets);
void CollectSubUnit(Unit& unit, AnnexIdSets& sets);
