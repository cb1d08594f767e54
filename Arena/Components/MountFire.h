#pragma once
// What a mount's point-defence fire at an incoming weapon works on (the firing operations themselves are
// Mount members, Arena/Components/MountFire.cpp).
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
