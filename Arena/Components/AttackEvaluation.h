#pragma once
// Whether and how a mount's weapon entry can attack a target: the attack record it offers, with the
// reasons against it as status bits (none set: the attack can go ahead).
#include <cstdint>
#include <vector>

#include "Arena/Components/Attacks.h"
#include "Math/LatLonPoint.h"
#include "annex/WeaponRec.h"

class Mount;

/// The target an entry is evaluated against: its type bits, the range from the shooter (1/4096 nm), its
/// id (0 for a point), course (angle units) and speed (knots) for the intercept, and its position.
struct EvaluationTarget {
    std::uint32_t mask = 0;
    std::int32_t range = 0;
    std::uint16_t targetId = 0;
    std::int32_t course = 0;
    std::int32_t speed = 0;
    LatLonPoint position;
};

/// Filter flags: drop records of entries without ammunition (0x1), of weapons not capable (0x2).
constexpr std::uint32_t kEvaluateDropNoAmmo = 0x1, kEvaluateDropNotCapable = 0x2;

/// True when no evaluation is needed: the entry is empty and empties are dropped, or the list already
/// holds this shooter's record for the target with the same weapon (a copy for this mount and entry is
/// appended then).
bool ReuseAttack(std::uint16_t targetId, std::uint16_t shooterId, const WeaponRec& entry, std::vector<AttackRec>& list,
                 const Mount& mount, std::uint32_t filter);
/// Appends the entry's attack record against the target, status bits set for every check failed, unless
/// its status meets the filter.
void EvaluateAttack(const WeaponRec& entry, const EvaluationTarget& target, std::vector<AttackRec>& list, Mount& mount,
                    std::uint16_t shooterId, std::uint32_t filter);

/// What the check before a launch answers: the weapon can reach and engage the target (0x1), the
/// shooter can launch it now (0x2). Both must be set for the record to fire.
constexpr std::uint32_t kRecheckReach = 0x1, kRecheckLaunch = 0x2;
/// The shorter check of a waiting record when it comes to fire: the target's altitude band, what is
/// left free of the entry (the record's quantity is cut to it), capability, reach at the range given
/// (1/4096 nm; the intercept range replaces it for guided weapons), and the shooter's launch altitude.
std::uint32_t RecheckAttack(const WeaponRec& entry, std::uint32_t mask, std::int64_t& range, AttackRec& rec, std::int32_t course,
                            std::int32_t speed, Mount& mount);
