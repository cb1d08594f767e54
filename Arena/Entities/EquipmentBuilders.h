#pragma once
// Fills a unit's equipment lists from the id lists of its database record: air facilities, comms,
// sensors (platform and mount), propulsion, fuel storages, mounts with their contents, magazines and
// an aircraft's loadout mount.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Arena/Components/Mount.h"
#include "Arena/Entities/FuelStorage.h"
#include "Arena/Entities/Propulsion.h"
#include "common/ListOfFileMgr.h"
#include "MISSION/AirFacility.h"
#include "annex/AnnexArcEntry.h"
#include "annex/AnnexFields.h"

class Unit;
class Platform;

/// Facilities with ids 1, 2, ... by position; the result is the summed capacity of the hangars and
/// open parking areas (16 bits).
std::uint16_t BuildAirFacilities(IDListOfFileMgr<AirFacility>& list, const AnnexIdList& ids);
/// Comms not broadcast-only first, then the broadcast-only ones, each with the list's next free id.
void BuildComms(IDListOfFileMgr<Comm>& list, const AnnexIdList& ids);
void BuildPlatformSensors(IDListOfFileMgr<Sensor>& list, const AnnexArcList& entries, Platform* owner);
/// As the platform builder, without suites; every sensor takes the mount's arcs (255 for 0).
void BuildMountSensors(IDListOfFileMgr<Sensor>& list, const AnnexIdList& ids, Platform* owner, std::uint16_t arcs);
void BuildPropulsion(IDListOfFileMgr<Propulsion>& list, const AnnexIdList& ids);
void BuildFuelStorages(ListOfFileMgr<FuelStorage>& list, const AnnexIdList& ids);

/// Weapon entries from the weapon-record list; the result is the load units they take (16 bits). A
/// record id missing from the list is skipped and named in `missing`.
std::uint16_t BuildWeaponRecs(Mount& mount, const AnnexIdList& recordIds, std::vector<std::uint16_t>* missing = nullptr);
/// A mount (owner given: mount list) or magazine (no owner: magazine list) from its record; what does
/// not fit is discarded and told in one message. A missing record gives an empty mount of state 2.
std::unique_ptr<Mount> MountFromDatabase(std::uint16_t recordId, Platform* owner, std::uint16_t arcs);
void BuildMounts(IDListOfFileMgr<Mount>& list, const AnnexArcList& entries, Platform* owner);
void BuildMagazines(IDListOfFileMgr<Mount>& list, const AnnexIdList& ids);
/// The loadout's stores as one mount at the end of the unit's mount list (sensor pods, tanks and buddy
/// stores add their equipment); nothing for a missing loadout.
void AddLoadoutMount(Unit& unit, std::uint16_t loadoutId);

/// Largest comm range over comms that are not land lines; `freeOnly`: only those not broadcast-only.
std::uint16_t LargestCommRange(IDListOfFileMgr<Comm>& comms, bool freeOnly);
