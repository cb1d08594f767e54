/*
 * Judges whether a weapon entry can attack a target and builds the attack record for it.
 * EvaluateAttack first lets ReuseAttack copy a record already in the list; otherwise it starts
 * from kStart, clears status bits as checks pass and appends the record unless the filter rejects
 * its status. RecheckAttack runs a shorter set of checks on an existing record and answers with
 * two flags. Both share the helpers for capability, intercept, aircraft movement and bomb reach.
 * Ranges come in as 1/4096 nm and are divided by 409 to meet the weapon limits, which are in
 * tenths of a mile.
 */
#include "Arena/Components/AttackEvaluation.h"

#include <algorithm>
#include <cmath>

#include "Arena/Components/Mount.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Intercept.h"
#include "Arena/TimeCompression.h"
#include "Arena/UserOptions.h"
#include "Math/NavMath.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "navigation/Navigate.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {

using namespace AttackStatus;

/// Step 4's capability test: the weapon can attack something of the mask.
bool Capable(const AnnexWeapon& w, std::uint32_t mask, std::uint16_t targetId)
{
    const bool decoy = w.weaponType == WeaponKind::kDecoy;
    // A decoy is judged by its hit figures, not by legalTargets. Without a target id it passes at
    // once; otherwise it needs a mask bit with a non-zero figure to match.
    if (decoy) {
        if (targetId == 0) return true;
        return ((mask & 0x2008) && (w.airToAirNear != 0 || w.airToAirFar != 0)) || ((mask & 0x800) && w.surfaceHitNear_pct != 0);
    }
    const std::uint32_t s = mask & w.legalTargets;
    // A weapon whose one legal bit is 16 also needs a non-zero hit figure. Mask 0x30 shares a bit
    // with 0x7E1, so surfaceHitNear_pct decides; 0x2010 does not, so airToAirNear does.
    if (w.legalTargets == 16 && s == 16) {
        if (mask & 0x7E1) return w.surfaceHitNear_pct != 0;
        return (mask & 0x200C) && w.airToAirNear != 0;
    }
    return s != 0;
}

/// Seconds the weapon may fly at its normal speed: its range at that speed.
std::uint32_t FlightTimeLimit(const AnnexWeapon& w, std::uint16_t speed, bool fast)
{
    if (speed == 0) return 0;
    if (fast && w.intercept.sprintEndurance != 0) return w.intercept.sprintEndurance;
    // Tenths of a mile times 360 over knots gives seconds: 200 tenths at 600 knots is 200 * 360 /
    // 600 = 120. The 64-bit product keeps a long range from overflowing.
    return static_cast<std::uint32_t>(std::uint64_t{w.maxLaunchRange_dnm} * 360 / speed);
}

/// Step 9's intercept: first at the sprint speed (when faster), then at cruise; in reach when the flight
/// time limit covers the intercept time. Sets the range to the meeting point, the flight time and speed.
bool InterceptInReach(const AnnexWeapon& w, const Unit& shooter, const LatLonPoint& position, std::int32_t course, std::int32_t speed,
                      double targetAlt, bool bonus, std::int64_t& h, std::uint32_t& flight, std::uint16_t& interceptSpeed)
{
    // The three results are written only when an attempt succeeds, so a failed sprint leaves them
    // untouched for cruise, and a double failure leaves the caller's values as they were.
    auto attempt = [&](std::uint16_t weaponSpeed, bool fast) {
        if (weaponSpeed == 0) return false;
        std::int32_t launchCourse = 0, time = 0;
        LatLonPoint meet = position;
        if (!Intercept(weaponSpeed, position, course, speed, shooter.location, launchCourse, time, meet)) return false;
        std::uint64_t limit = FlightTimeLimit(w, weaponSpeed, fast);
        if (bonus) limit = limit * 3 / 2;
        if (limit < static_cast<std::uint64_t>(std::max(time, 0))) return false;
        h = NavMath::RangeFromTo(shooter.location, meet);
        flight = static_cast<std::uint32_t>(std::max(time, 0));
        interceptSpeed = weaponSpeed;
        return true;
    };
    // The temporary weapon's engagement test belongs to the weapons in flight; it answers yes here.
    if (w.intercept.sprintFaster && attempt(w.GetSprintSpeedAtAltitude(targetAlt), true)) return true;
    // Cruise is still tried after a failed sprint, since its own time limit may cover the longer
    // flight.
    return attempt(w.GetCruiseSpeedAtAltitude(targetAlt), false);
}

/// Movement an aircraft with a short-range weapon makes before the shot (range tenths).
std::int64_t AircraftAllowance(const Unit& shooter, const AnnexWeapon& w)
{
    if (shooter.TypeLetter() != 'P' || w.maxLaunchRange_dnm >= 100) return 0;
    const TimeCompressionState& tc = TimeCompression();
    // The shorter of the two times counts: 480 knots for 30 s give 480 * 30 / 360 = 40 tenths,
    // which the callers add to the weapon's reach.
    return std::int64_t{shooter.speed.Get()} * std::min(tc.dialValue, tc.executionUnit_s) / 360;
}

/// Step 12's fall-time reach of a bomb (range tenths); a target above the bomber leaves nothing to fall.
std::int64_t BombReach(const Unit& shooter, double targetAlt)
{
    const double fall = std::sqrt(std::max(0.0, 2 * (shooter.altitude.Get() - targetAlt) / 9.81));
    // A drop of 5000 m takes about 31.9 s, which at 480 knots yields 31 tenths. The floor of 20
    // grants 2 nm however low or slow the bomber is.
    return std::max<std::int64_t>(static_cast<std::int64_t>(fall * shooter.speed.Get() / 480), 20);
}

}  // namespace

bool ReuseAttack(std::uint16_t targetId, std::uint16_t shooterId, const WeaponRec& entry, std::vector<AttackRec>& list, const Mount& mount,
                 std::uint32_t filter)
{
    if ((filter & kEvaluateDropNoAmmo) && entry.count == 0) return true;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const AttackRec& a = list[i];
        if (a.attackerId != shooterId || a.targetId != targetId || a.weaponId != entry.weaponId) continue;
        // Only the entry, mount and quantity are replaced; status, times and damage come from the
        // record found. A separate object is filled because push_back may move the list's storage,
        // which a refers into.
        AttackRec copy = a;
        copy.weaponEntryId = entry.id;
        copy.mountId = mount.GetId();
        copy.quantity = static_cast<std::uint8_t>(std::min<std::uint16_t>(entry.Available(), 255));
        list.push_back(copy);
        return true;
    }
    return false;
}

void EvaluateAttack(const WeaponRec& entry, const EvaluationTarget& t, std::vector<AttackRec>& list, Mount& mount, std::uint16_t shooterId,
                    std::uint32_t filter)
{
    if (ReuseAttack(t.targetId, shooterId, entry, list, mount, filter)) return;
    const AnnexWeapon* w = FindAnnexWeapon(entry.weaponId);
    if (!w) return;
    AttackRec r;
    // The checks below mostly clear bits. One that is skipped, as several are when the shooter is
    // not found, leaves its bit as kStart had it.
    std::uint16_t status = kStart;
    r.targetId = t.targetId;
    r.attackerId = shooterId;
    r.weaponEntryId = entry.id;
    r.weaponId = entry.weaponId;
    r.mountId = mount.GetId();
    r.quantity = static_cast<std::uint8_t>(std::min<std::uint16_t>(entry.Available(), 255));
    r.weaponType = w->weaponType;
    // A negative rate of fire is scaled, so -2 gives -30 * -2 = 60; others are taken as they are.
    r.shotInterval = static_cast<std::uint16_t>(mount.rateOfFire >= 0 ? mount.rateOfFire : -30 * mount.rateOfFire);
    r.readyDelay = mount.GetReadyDelay();
    r.damageValue = w->GetWarheadRating();

    Unit* shooter = FindUnit(shooterId);
    std::int64_t allowance = 0;
    double targetAlt = 0;
    if (shooter) {
        Network* net = FindNetwork(shooter->networkId);
        Contact* c = net && t.targetId ? net->FindContact(t.targetId) : nullptr;
        allowance = AircraftAllowance(*shooter, *w);
        // The target's altitude counts as fitting until a contact with flag 0x10 shows otherwise.
        status &= static_cast<std::uint16_t>(~(kTargetTooHigh | kTargetTooLow));
        if (c && c->HasFlags(0x10, false)) {
            const double own = shooter->altitude.Get();
            const bool fromAir = own > 0;
            double u = c->altitude;
            targetAlt = u;
            // From the air, a target at or above the shooter is measured from the shooter's
            // height: own 3000 and target 5000 give 2000. targetAlt keeps the full altitude for
            // the intercept and bomb reach.
            if (fromAir && u >= own) u -= own;
            const double top = w->maxTargetAltitude_10m * 10, bottom = w->minTargetAltitude_10m * 10;
            // Limits are stored in tens of metres. A band whose top is not above its bottom, such
            // as 0 and 0, sets no limit.
            if (top > bottom) {
                if (u > top) status |= fromAir ? kTooHigh : kTargetTooHigh;
                if (u < bottom) status |= fromAir ? kTooLow : kTargetTooLow;
            }
        }
    }
    if (r.quantity > 0) status &= static_cast<std::uint16_t>(~kNoAmmo);
    else if (filter & kEvaluateDropNoAmmo) return;
    if (Capable(*w, t.mask, t.targetId)) status &= static_cast<std::uint16_t>(~kNotCapable);
    else if (filter & kEvaluateDropNotCapable) return;
    if (shooter) {
        std::uint16_t mid = 0, sid = 0;
        if (mount.FindDirector(mid, sid, entry.weaponId, *shooter, t.targetId, false, 0, false)) {
            status &= static_cast<std::uint16_t>(~kNotIlluminated);
            if (w->weaponFlags & 0x2001) r.guidingUnitId = shooterId;
        }
    }
    if (!w->HasSpecialWarhead() || UserOptionOn(UserOptionId::UseNukes)) status &= static_cast<std::uint16_t>(~kNuclear);
    status &= static_cast<std::uint16_t>(~kCannotAcquire);
    // A missile with legal bit 0x4 gets half as much range again against mask bit 0x8: 100 tenths
    // become 150.
    const bool bonus = w->weaponType == WeaponKind::kMissile && (w->legalTargets & 0x4) && (t.mask & 0x8);
    const std::int64_t maxRange = bonus ? std::int64_t{w->maxLaunchRange_dnm} * 3 / 2 : w->maxLaunchRange_dnm;

    std::int64_t h = t.range;
    std::uint32_t flight = 0;
    if (w->intercept.valid && shooter) {
        if (!InterceptInReach(*w, *shooter, t.position, t.course, t.speed, targetAlt, bonus, h, flight, r.interceptSpeed)) {
            status |= kOutOfRange;
            // This turns into 2444 tenths below, so the range comparison leaves kOutOfRange set
            // for a weapon with a shorter reach.
            h = 999999;
        }
    } else if (w->weaponType & 0x6E) {
        // Without an intercept the flight is reckoned at half a mile a second: 10 nm is 40960, and
        // 40960 / 2048 = 20 s. It needs h before the conversion to tenths.
        flight = static_cast<std::uint32_t>(std::max<std::int64_t>(h, 0) / 2048);
    }
    r.timeToImpact = r.readyDelay + flight;
    h /= 409;
    if (maxRange + allowance >= h) status &= static_cast<std::uint16_t>(~kOutOfRange);
    if (t.mask & 0x4) {
        r.damageValue = 1;
    } else if (t.mask & 0x200C) {
        // The near figure holds up to half the range, or three quarters of the extended range for
        // a bonus shot: 100 tenths change over at 50, or at 150 * 3 / 4 = 112. The allowance comes
        // on top.
        const std::int64_t near = bonus ? maxRange * 3 / 4 : std::int64_t{w->maxLaunchRange_dnm} / 2;
        int chance = (allowance + near < h) ? w->airToAirFar : w->airToAirNear;
        chance += 15;
        if (t.speed >= 5324800) chance -= 35;
        // With the 15 added and nothing deducted, a figure of 75 gives 90 and so 2, while 74 gives
        // 89 and so 1.
        r.damageValue = chance > 89 ? 2 : 1;
    }
    if (h >= w->minLaunchRange_dnm) status &= static_cast<std::uint16_t>(~kTooClose);
    if (shooter) {
        const double own = shooter->altitude.Get();
        if (w->weaponType == WeaponKind::kBomb && UserOptionOn(UserOptionId::AlternateBombRange)) {
            // Here the fall-time reach can only clear the bit, so a bomb already in range stays
            // so.
            if (BombReach(*shooter, targetAlt) + allowance >= h) status &= static_cast<std::uint16_t>(~kOutOfRange);
        }
        if (w->maxLaunchAltitude_10m == 0 || w->maxLaunchAltitude_10m * 10 >= own) status &= static_cast<std::uint16_t>(~kTooHigh);
        if (w->minLaunchAltitude_10m * 10 <= own) status &= static_cast<std::uint16_t>(~kTooLow);
        status &= static_cast<std::uint16_t>(~(kTooFast | kTooSlow));
    }
    if (t.targetId != 0) {
        status &= static_cast<std::uint16_t>(~kNotBol);
    } else if (w->weaponFlags & 0x20000) {
        // A shot at a bare point needs this weapon flag; only then is the point stored as the aim,
        // which RecheckAttack starts from.
        status &= static_cast<std::uint16_t>(~kNotBol);
        r.aimLatitude = t.position.latitude;
        r.aimLongitude = t.position.longitude;
    }
    std::uint32_t kind = 0;
    if (shooter) {
        const double own = shooter->altitude.Get();
        if (w->weaponType & 0x1170) kind = own >= 0 ? 6 : 4;
        else if (w->weaponType == WeaponKind::kMissile && own < 0) kind = 6;
    }
    // Only the 0x1170 types and missiles fired from below zero altitude need a legal firing point.
    // A 0x1170 type without a shooter cannot be tested, so its bit is not cleared.
    if (!(w->weaponType & 0x1170) && !(w->weaponType == WeaponKind::kMissile && shooter && shooter->altitude.Get() < 0)) {
        status &= static_cast<std::uint16_t>(~kBadLocation);
    } else if (shooter && Navigate::IsLegalPoint(shooter->location, kind)) {
        status &= static_cast<std::uint16_t>(~kBadLocation);
    }
    r.status = status;
    if (status & filter) return;
    list.push_back(r);
}

// Starts with both flags and takes them away as checks fail. An early return of 0 leaves range
// untouched, though rec.quantity may already have been cut.
std::uint32_t RecheckAttack(const WeaponRec& entry, std::uint32_t mask, std::int64_t& range, AttackRec& rec, std::int32_t course,
                            std::int32_t speed, Mount& mount)
{
    const AnnexWeapon* w = FindAnnexWeapon(entry.weaponId);
    if (!w) return 0;
    std::uint32_t flags = kRecheckReach | kRecheckLaunch;
    Unit* shooter = FindUnit(rec.attackerId);
    if (!shooter) shooter = dynamic_cast<Unit*>(mount.owner);
    std::int64_t allowance = 0;
    double targetAlt = 0;
    LatLonPoint position(rec.aimLatitude, rec.aimLongitude);
    if (shooter) {
        allowance = AircraftAllowance(*shooter, *w);
        Network* net = FindNetwork(shooter->networkId);
        Contact* c = net && rec.targetId ? net->FindContact(rec.targetId) : nullptr;
        if (c) position = c->location;
        if (c && c->HasFlags(0x10, false)) {
            const double own = shooter->altitude.Get();
            double u = c->altitude;
            targetAlt = u;
            if (own > 0 && u >= own) u -= own;
            const double top = w->maxTargetAltitude_10m * 10, bottom = w->minTargetAltitude_10m * 10;
            if (top > bottom && (u > top || u < bottom)) flags = kRecheckReach;
        }
    }
    if (entry.count > entry.reservedCount) {
        // The condition above keeps this unsigned difference positive. With 8 rounds, 6 of them
        // reserved, a record for 4 is cut to 2.
        const std::uint16_t free = static_cast<std::uint16_t>(entry.count - entry.reservedCount);
        if (free < rec.quantity) rec.quantity = static_cast<std::uint8_t>(free);
        if (w->weaponType == WeaponKind::kDecoy && rec.targetId != 0) {
            if (!Capable(*w, mask, rec.targetId)) return 0;
            flags = kRecheckReach | kRecheckLaunch;
        } else if (!Capable(*w, mask, rec.targetId)) {
            return 0;
        }
    }
    const bool bonus = w->weaponType == WeaponKind::kMissile && (w->legalTargets & 0x4) && (mask & 0x8);
    std::int64_t h = range;
    if (flags != 0) {
        if (w->intercept.valid && shooter) {
            std::uint32_t flight = 0;
            std::uint16_t interceptSpeed = 0;
            if (!InterceptInReach(*w, *shooter, position, course, speed, targetAlt, bonus, h, flight, interceptSpeed))
                flags &= ~kRecheckReach;
        }
        const std::int64_t maxRange = bonus ? std::int64_t{w->maxLaunchRange_dnm} * 3 / 2 : w->maxLaunchRange_dnm;
        if (h / 409 > maxRange + allowance || h / 409 < w->minLaunchRange_dnm) flags &= ~kRecheckReach;
    }
    if (shooter) {
        const double own = shooter->altitude.Get();
        if (w->weaponType == WeaponKind::kBomb && UserOptionOn(UserOptionId::AlternateBombRange)) {
            // This overrules the reach found so far in both directions, the minimum range
            // included.
            if (BombReach(*shooter, targetAlt) + allowance >= h / 409) flags |= kRecheckReach;
            else flags &= ~kRecheckReach;
        }
        const bool tooHigh = w->maxLaunchAltitude_10m != 0 && w->maxLaunchAltitude_10m * 10 < own;
        const bool tooLow = w->minLaunchAltitude_10m * 10 > own;
        const bool noAim = FindUnit(rec.targetId) == nullptr && !(w->weaponFlags & 0x20000);
        if (tooHigh || tooLow || noAim) flags &= ~kRecheckLaunch;
    } else {
        flags &= ~kRecheckLaunch;
    }
    // Handed back in 1/4096 nm, not in tenths; after a successful intercept it is the range to the
    // meeting point.
    range = h;
    return flags;
}
