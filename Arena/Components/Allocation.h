#pragma once
// Weapon allocation of an attack order: planned attack records are gathered into weapon pools (one per
// attacker, mount and weapon) and targets, and, when asked, weapons are handed to the records until each
// target has the damage it needs.
#include <cstdint>
#include <functional>
#include <vector>

#include "Arena/Components/Attacks.h"

/// What the allocation asks of the world; the default answers from the units, their networks and the
/// weapon database.
struct AllocationWorld {
    std::function<std::uint16_t(std::uint16_t weaponId)> warheadRating;
    std::function<bool(std::uint16_t unitId)> isPlane;
    /// The target's contact in the network of the first record's attacker; false when not found.
    std::function<bool(std::uint16_t attackerId, std::uint16_t targetId, TargetRec::ContactFacts& out)> contact;
};
AllocationWorld DefaultAllocationWorld();

/// Pools the records (each record's quantity becomes 0, duplicates of attacker, target, mount and weapon
/// are dropped) and, with `autoAllocate`, sets the quantities. `unlimited` makes every target need 65000
/// points and missiles. True when the pools are not empty and some record of status 0 has a weapon of
/// non-zero warhead rating. Record pool links point into `pools` on return.
bool AllocateWeaponsToTargets(std::vector<AttackRec>& records, std::vector<VirtualMount>& pools, bool autoAllocate,
                              bool unlimited, const AllocationWorld& world = DefaultAllocationWorld());

/// The allocation's targets after phase 1 (exposed for tests and the missions).
std::vector<TargetRec> BuildAllocationTargets(const std::vector<AttackRec>& records, bool unlimited,
                                              const AllocationWorld& world);
