#pragma once
// A mount's firing operations: how many weapons leave it for an attack record, the launch path they
// fly, and its share of point-defence fire at an incoming weapon.
#include <cstdint>
#include <string>

#include "Arena/Components/Attacks.h"
#include "Math/LatLonPoint.h"
#include "annex/WeaponRec.h"

class Mount;

/// One point-defence shot opportunity of a mount at an incoming weapon: the engagement record (its
/// target is the weapon's id, its quantity the shots offered), the hits so far, the best decoy effects
/// so far (percent) and the result of the mount's fire.
struct PointDefenceEngagement {
    AttackRec record;
    std::uint8_t hits = 0;
    int emDecoy = 0, acousticDecoy = 0, irDecoy = 0;
    std::uint8_t result = 0;
    std::string log;
};

namespace mountfire {
/// Fires the record's weapons (at its target contact, else at its aim point) and lowers its quantity by
/// what left. True when the record is finished: nothing left to fire, or its entry is gone or empty.
bool FireAttack(Mount& mount, AttackRec& rec);
/// Weapons fired at the record's contact: as many as the mount's ready shots, the entry's ready rounds
/// and count and the record allow, along a path to the intercept point.
std::uint8_t FireAtTarget(Mount& mount, AttackRec& rec, WeaponRec& entry);
/// Weapons fired at a point; `seekerState` other than 1 switches the weapon's seeker at launch.
std::uint8_t FireAtPoint(Mount& mount, const LatLonPoint& aim, WeaponRec& entry, std::uint8_t wanted, std::uint32_t seekerState,
                         std::uint32_t extra);
/// The mount's point-defence fire at the engagement's weapon in the sector (arc bit) it comes from.
std::uint8_t FirePointDefense(Mount& mount, PointDefenceEngagement& g, std::uint16_t sectorBit);
/// Shots the entry could fire now: the mount's ready shots, the entry's ready rounds and count; a rack
/// (flag 0x1) drops bombs, rockets, depth charges, sonobuoys and decoys whole (`whole` set).
std::uint32_t ShotsAvailable(const Mount& mount, const WeaponRec& entry, bool& whole);
}  // namespace mountfire
