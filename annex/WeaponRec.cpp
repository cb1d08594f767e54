/*
 * Loads and saves a weapon record, runs its fire clock and rates it against target masks. Read and
 * Write share one fixed field order, so a field added to one must be added to the other at the
 * same place. The queries look the weapon up by weaponId on each call and answer 0 when it is
 * missing. The clock works only on fireTimer and roundsReady; taking a fired round off is left to
 * the caller.
 */
#include "annex/WeaponRec.h"

#include <algorithm>

#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void WeaponRec::Read(ByteReader& r, const AnnexFormat& f)
{
    id = r.u16();
    fireTimer = r.i8();
    roundsReady = r.u8();
    weaponId = r.u16();
    maxCount = r.u16();
    count = r.u16();
    rateOfFire = r.i8();
    reserveValue = r.u16();
    loadSize = r.u8();
    if (loadSize == 0) loadSize = 1;  // ceil(count / load size) must never divide by 0
    // The ten fields before this take 14 bytes; Write always adds the 4-byte version, so its
    // output needs a format that has one.
    if (f.hasDataVersion()) dataVersion = r.u32();
}

void WeaponRec::Write(ByteWriter& w) const
{
    w.u16(id);
    w.i8(fireTimer);
    w.u8(roundsReady);
    w.u16(weaponId);
    w.u16(maxCount);
    w.u16(count);
    w.i8(rateOfFire);
    w.u16(reserveValue);
    w.u8(loadSize);
    w.u32(dataVersion);
}

std::uint16_t WeaponRec::GetEffectiveCount(std::uint32_t targetCategory, bool /*flag*/) const
{
    const AnnexWeapon* weapon = FindAnnexWeapon(weaponId);
    if (!weapon || !weapon->CanTarget(targetCategory)) return 0;
    return count;
}

void WeaponRec::AdvanceFireClock(std::uint32_t seconds)
{
    const std::int32_t a = static_cast<std::int32_t>(std::min<std::uint32_t>(seconds, 0xFF));
    const std::int32_t r = rateOfFire;
    std::int32_t t = fireTimer, n = static_cast<std::int8_t>(roundsReady);
    if (r > 0) {
        // Whole intervals replace the ready count instead of adding to it: r = 10 and a = 25 give
        // n = 2 and t = 5.
        if (a >= r) {
            n = a / r;
            t = r - a % r;
        } else if (n != 0) {
            n = 1;
            t = r - a;
        } else if (t != 0) {
            t -= a;
            if (t <= 0) {
                t = 0;
                n = 1;
            }
        } else {
            t = r - a;
        }
    } else if (n > 0) {
        t = r;
    } else if (t < 0) {
        // Slow fire: n gathers the seconds toward the next 30-second unit.
        n += a;
        // With r = -2 and 15-second steps from t = -2, n = 0: t = -1, n = -15; then t = 30, n = 0;
        // then t = 15; then ready, 60 seconds in all.
        if (n >= 0) {
            ++t;
            if (t != 0) n -= 30;
            else {
                t = 30 - n;
                n = 0;
            }
        }
    } else {
        t -= a;
        if (t < 1) {
            t = r;
            n = 1;
        }
    }
    // Both fields are signed bytes: at r = 1, 255 seconds give n = 255, kept as 127.
    fireTimer = static_cast<std::int8_t>(std::clamp<std::int32_t>(t, -128, 127));
    roundsReady = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp<std::int32_t>(n, -128, 127)));
}

std::uint16_t WeaponRec::RangeAgainst(std::uint32_t mask) const
{
    const AnnexWeapon* w = FindAnnexWeapon(weaponId);
    if (count == 0 || !w || w->weaponType == 2048) return 0;
    std::uint32_t range = 0;
    if (mask & w->legalTargets) range = w->maxLaunchRange_dnm;
    else if (w->legalTargets == 16 && ((w->surfaceHitNear_pct && (mask & 0x7E1)) || (w->airToAirNear && (mask & 0x200C))))
        range = w->maxLaunchRange_dnm;
    if (range == 0) return 0;
    if (mask & 8) {
        // Type 1 with target bit 4 gets three times its range here, others twice: 100 becomes 300
        // or 200.
        if (w->weaponType == 1 && (w->legalTargets & 4)) range = range * 3 / 2;
        range *= 2;
    }
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(range, 0xFFFF));
}

std::uint16_t WeaponRec::MinRangeAgainst(std::uint32_t mask) const
{
    const AnnexWeapon* w = FindAnnexWeapon(weaponId);
    if (!w || !(w->weaponType & ~0x808u)) return 0;
    const std::uint32_t classBits = w->weaponType == 2048 ? 16u : w->legalTargets;
    if (mask & classBits) return count != 0 ? w->minLaunchRange_dnm : 0;
    if (w->weaponType == 2048 || w->legalTargets == 16) {
        if ((w->surfaceHitNear_pct && (mask & 0x7C1)) || (w->airToAirNear && (mask & 0x200C))) return w->minLaunchRange_dnm;
    }
    return 0;
}

std::uint16_t WeaponRec::GetLiveEffectiveCount(std::uint32_t mask, bool ignoreGunRule) const
{
    const AnnexWeapon* w = FindAnnexWeapon(weaponId);
    if (!w || count == 0 || !w->CanTarget(mask)) return 0;
    const bool gun = w->weaponType == 8;
    if (gun && !ignoreGunRule && !((mask & 0x200C) && (w->weaponFlags & 0x100000)) && !((mask & 0x7E1) && (w->weaponFlags & 0x200000)))
        return 0;
    const std::uint32_t value = w->GetTargetRating(mask);
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(gun ? value : value * count, 0xFFFF));
}
