#pragma once
// Which database entries a set of chosen entries depends on: the sixteen id sets of an AnnexIdSets
// group are closed over the references between records (a ship pulls in its sensors, mounts, comms,
// ...; mounts, magazines and loadouts their weapon records; weapon records their weapons; weapons
// their warheads and, through "Weapon" warheads, further weapons). Reads the loaded database only.
#include "common/WorldIdSets.h"

/// Runs the twelve passes in order; the installation pass only when asked (the reduced export), which
/// reports each installation id the database lacks with "Cannot find Installation Annex Entry!".
void CloseAnnexIdSets(AnnexIdSets& sets, bool withInstallations);

// The passes, each on its own; CloseAnnexIdSets runs them in this order.
void AddInstallationFacilities(AnnexIdSets& sets);
void AddAirFacilities(AnnexIdSets& sets);
void AddLoadouts(AnnexIdSets& sets);
void AddMagazines(AnnexIdSets& sets);
void AddMounts(AnnexIdSets& sets);
void AddWeaponRecs(AnnexIdSets& sets);
void AddRecordWeapons(AnnexIdSets& sets);
/// Warheads of every weapon, and what "Sensor" and "Weapon" warheads carry; repeats over the weapons
/// it adds until none is new (a worklist, so a very long chain of carried weapons needs no deep stack).
void AddWarheadPayloads(AnnexIdSets& sets);
void AddComms(AnnexIdSets& sets);
void AddFuels(AnnexIdSets& sets);
void AddPropulsions(AnnexIdSets& sets);
void AddSensors(AnnexIdSets& sets);
