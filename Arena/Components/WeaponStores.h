#pragma once
// A host's weapon stores as a list of entries, one per unit, magazine and weapon (ordered by unit,
// magazine, weapon): aircraft logistics draw loadouts from them and put unfired weapons back. Units of
// one base share their stores. A change is worked on a copy and written back to the list, and with
// `apply` to the real magazines as well.
#include <cstdint>
#include <vector>

#include "Arena/Components/Attacks.h"

using WeaponStoreList = std::vector<VirtualMount>;

/// The same unit, or two existing units of one base (a base is its own base, a facility belongs to
/// its base's; other units belong to none).
bool ShareWeaponStores(std::uint16_t unitA, std::uint16_t unitB);
/// Copies of the entries of that weapon whose unit shares stores with `unitId`; true when any.
bool SelectVirtualMounts(WeaponStoreList& out, const WeaponStoreList& stores, std::uint16_t unitId, std::uint16_t weaponId);
std::uint32_t CountAllocatedWeapons(const WeaponStoreList& stores, std::uint16_t unitId, std::uint16_t weaponId);
/// Puts n weapons into the shared stores: one entry with room for all (the unit's own preferred),
/// else filling the unit's entries and then the others, then forcing the rest in one by one, else a
/// new entry. True when all were placed.
bool AllocateWeaponsToVirtualMounts(std::uint16_t n, WeaponStoreList& stores, std::uint16_t unitId, std::uint16_t weaponId,
                                    bool apply);
/// Takes n weapons out (the unit's entries first); false, nothing changed, when the stores hold fewer.
bool DrawWeaponsFromVirtualMounts(std::uint16_t n, WeaponStoreList& stores, std::uint16_t unitId, std::uint16_t weaponId,
                                  bool apply);
/// Writes the counts of a worked copy back to the list only.
void MergeVirtualMountChanges(WeaponStoreList& stores, const WeaponStoreList& changed);
/// As the merge, and the units' magazines take the counts (new magazines and entries made as needed,
/// capacities grown when weapons were forced in).
void ApplyVirtualMountChanges(WeaponStoreList& stores, WeaponStoreList& changed);
/// The stores of the given units (their magazines, in order), each entry's capacity its maximum.
WeaponStoreList CollectWeaponStores(const std::vector<std::uint16_t>& unitIds);
