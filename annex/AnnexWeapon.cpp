/*
 * Reads and writes one weapon record and answers questions that need the other lists: how strong
 * its payload is, how well it suits a target, how fast it goes at an altitude. Read ends by
 * clearing the kept ratings. Later GetWarheadRating follows the warheads and the weapons they
 * carry and keeps the result, which GetTargetRating uses for all but air targets. Ids are looked
 * up in the loaded lists and unknown ones are skipped, so a rating asked before those lists are
 * filled would be kept with the absent parts counted as nothing.
 */
#include "annex/AnnexWeapon.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "annex/AnnexLists.h"
#include "annex/AnnexTypes.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Decibels.h"

// Empty until other code assigns it; ComputeInterceptInfo tests it first, because calling an empty
// std::function throws.
std::function<void(AnnexWeapon&)> ComputeInterceptInfoHook;

void AnnexWeapon::Read(ByteReader& r, const AnnexFormat& f)
{
    // Serves each altitude in the record, the target limits near its end included.
    const bool doubles = f.atLeast(kDoubleAltitudeVersion);
    id = r.u16();
    legalTargets = r.u32();
    weaponType = r.u32();
    ReadIdList(r, warheads);
    passiveSonar.Read(r);
    activeSonar.Read(r);
    visual.Read(r);
    infrared.Read(r);
    radar.Read(r);
    ReadIdList(r, propulsion);
    ReadArcList(r, sensors);
    ReadIdList(r, comms);
    ReadIdList(r, fuelStorage);
    length_dm = r.u16();
    span_dm = r.u16();
    weight_kg = r.u16();
    textIndex = r.u16();
    terminalTrajectory = r.u8();
    cruiseAltitude_10m = ReadAltitude(r, doubles);
    waypoints = r.u8();
    surfaceHitNear_pct = r.u8();
    surfaceHitFar_pct = r.u8();
    airToAirNear = r.i8();
    airToAirFar = r.i8();
    maxLaunchSpeed_kt = r.u16();
    minLaunchSpeed_kt = r.u16();
    maxLaunchRange_dnm = r.u32();
    minLaunchRange_dnm = r.u16();
    maxLaunchAltitude_10m = ReadAltitude(r, doubles);
    minLaunchAltitude_10m = ReadAltitude(r, doubles);
    maxSeparation_10m = r.u8();
    name = ReadAnnexString(r);
    modelNumber = ReadAnnexString(r);
    airThreat = r.u8();
    surfaceThreat = r.u8();
    subThreat = r.u8();
    strikeThreat = r.u8();
    ReadIdList(r, directors);
    weaponFlags = r.u32();
    climbRate_mps = r.u16();
    animationIndex = r.u16();
    linkedWeapon = r.u16();
    spareByte = r.i8();
    // Bombs released inside 2 nm are not modelled: older data stored shorter ranges.
    if (weaponType == static_cast<std::uint32_t>(WeaponType::Bomb) && maxLaunchRange_dnm < 20) maxLaunchRange_dnm = 20;
    // The target limits are stored only together with the data version; in an older record all
    // four fields keep their previous values.
    if (f.hasDataVersion()) {
        maxTargetAltitude_10m = ReadAltitude(r, doubles);
        minTargetAltitude_10m = ReadAltitude(r, doubles);
        maxTargetSpeed_kt = r.u16();
        dataVersion = r.u32();
    }
    // Reading into an object already in use would otherwise leave ratings of the earlier record.
    ResetCaches();
}

void AnnexWeapon::Write(ByteWriter& w) const
{
    w.u16(id);
    w.u32(legalTargets);
    w.u32(weaponType);
    WriteIdList(w, warheads);
    passiveSonar.Write(w);
    activeSonar.Write(w);
    visual.Write(w);
    infrared.Write(w);
    radar.Write(w);
    WriteIdList(w, propulsion);
    WriteArcList(w, sensors);
    WriteIdList(w, comms);
    WriteIdList(w, fuelStorage);
    w.u16(length_dm);
    w.u16(span_dm);
    w.u16(weight_kg);
    w.u16(textIndex);
    w.u8(terminalTrajectory);
    w.f64(cruiseAltitude_10m);
    w.u8(waypoints);
    w.u8(surfaceHitNear_pct);
    w.u8(surfaceHitFar_pct);
    w.i8(airToAirNear);
    w.i8(airToAirFar);
    w.u16(maxLaunchSpeed_kt);
    w.u16(minLaunchSpeed_kt);
    w.u32(maxLaunchRange_dnm);
    w.u16(minLaunchRange_dnm);
    w.f64(maxLaunchAltitude_10m);
    w.f64(minLaunchAltitude_10m);
    w.u8(maxSeparation_10m);
    WriteAnnexString(w, name);
    WriteAnnexString(w, modelNumber);
    w.u8(airThreat);
    w.u8(surfaceThreat);
    w.u8(subThreat);
    w.u8(strikeThreat);
    WriteIdList(w, directors);
    w.u32(weaponFlags);
    w.u16(climbRate_mps);
    w.u16(animationIndex);
    w.u16(linkedWeapon);
    w.i8(spareByte);
    w.f64(maxTargetAltitude_10m);
    w.f64(minTargetAltitude_10m);
    w.u16(maxTargetSpeed_kt);
    w.u32(dataVersion);
}

// Accepts 0 or one single bit up to 8192; a mixture such as 3 is refused.
const char* AnnexWeapon::Check() const
{
    return IsKnownWeaponType(weaponType) ? nullptr : "unknown weapon type";
}

// Unlike the ship's title this leaves no closing blank, except when a model number stands with an
// empty name.
std::string AnnexWeapon::FullTitle() const
{
    return modelNumber.empty() ? name : modelNumber + ' ' + name;
}

// Uses -1 for "not computed", since 0 is a valid rating. Only this weapon is cleared: weapons that
// carry it keep what they computed from it. Const because the caches are not part of the record.
void AnnexWeapon::ResetCaches() const
{
    m_warheadRating = -1;
    m_payloadTooDeep = false;
    m_payloadHeight = 0;
    for (auto& t : m_targetRatings) t = -1;
}

// A direct match of one bit is enough. A weapon allowed against radar also takes targets outside
// its legal bits when it has hit figures for that kind of target.
bool AnnexWeapon::CanTarget(std::uint32_t t) const
{
    if (t & legalTargets) return true;
    if (legalTargets & kTargetRadar) {
        // 0xC is aircraft and missiles, for which either air-to-air figure must be nonzero.
        if ((airToAirNear != 0 || airToAirFar != 0) && (t & 0xC)) return true;
        // 0x7E1 is surface targets and the land kinds from runway to base.
        if ((surfaceHitNear_pct != 0 || surfaceHitFar_pct != 0) && (t & 0x7E1)) return true;
    }
    return false;
}

namespace {

// The highest rating, and also the largest value the 16-bit results can hold; ordinary warheads
// stop one below it.
constexpr std::int32_t kNuclearRating = 65535;

// Compares the whole value, so a nuclear bit combined with another bit does not match.
bool IsNuclearKind(std::uint32_t k)
{
    return k == kDamageNuclearAir || k == kDamageNuclearSurface || k == kDamageNuclearSub;
}

}  // namespace

// State shared by the recursive calls of one rating request; it lives on the stack of
// GetWarheadRating and is dropped with it.
struct AnnexWeapon::RatingWalk {
    std::unordered_map<std::uint16_t, std::int32_t> finished;  // weapons rated in this walk, complete or not
    std::vector<std::uint16_t> path;                           // weapons being rated, outermost first
    std::size_t deepest = 0;                                   // longest path met
    bool tooDeep = false;
};

// A weapon rates as the best warhead among all weapons its payloads reach, so a weapon's rating does
// not depend on the path that reached it. Each weapon is walked once per walk; a result that saw all it
// reaches is kept, so asking every weapon in turn costs about one walk of the list.
std::int32_t AnnexWeapon::ComputeWarheadRating(RatingWalk& walk, bool& complete) const
{
    // A kept result serves when all its chain fits under this path; else the walk goes down and cuts it.
    if (const std::int32_t cached = m_warheadRating.load();
        cached >= 0 && walk.path.size() + m_payloadHeight.load() <= kMaxPayloadDepth)
        return cached;
    // A loop: if weapon 5 carries 6 and 6 carries 5, the inner 5 adds 0 and marks 6 as incomplete.
    // The rating of 5 is still right, as its own warheads are counted at the top.
    if (std::find(walk.path.begin(), walk.path.end(), id) != walk.path.end()) {
        complete = false;  // its warheads count where the walk first met it
        return 0;
    }
    if (const auto seen = walk.finished.find(id); seen != walk.finished.end()) {
        complete = false;  // it may have been cut short by the path that first met it
        return seen->second;
    }
    // The path already holds the greatest number of weapons allowed, so this one counts as 0. This
    // also bounds the recursion.
    if (walk.path.size() >= kMaxPayloadDepth) {
        walk.tooDeep = true;
        complete = false;
        return 0;
    }
    walk.path.push_back(id);
    walk.deepest = std::max(walk.deepest, walk.path.size());
    // Cleared by a carried weapon whose result was cut short; such a result must not be kept for
    // this weapon either.
    bool mine = true;
    std::int32_t best = 0;
    // Levels of weapons from this one down: 1 when it carries none, 3 when a carried weapon
    // carries another.
    std::size_t height = 1;
    for (auto whId : warheads) {
        const AnnexWarhead* wh = FindAnnexWarhead(whId);
        if (!wh) continue;  // reported at load; counts as nothing here
        const auto k = static_cast<std::int32_t>(wh->kind);
        std::int32_t c = -1;
        if (IsNuclearKind(wh->kind)) {
            c = kNuclearRating;
        } else if (k == 0 || k == 1) {
            continue;
        } else if (k == 2) {
            // For this kind the capacity is a weapon id, and number plays no part: several carried
            // weapons rate as one.
            const AnnexWeapon* carried = FindAnnexWeapon(wh->capacity);
            if (!carried) continue;
            c = carried->ComputeWarheadRating(walk, mine);
            height = std::max(height, 1 + carried->m_payloadHeight.load());
        } else {
            // Many heavy warheads must not rate below one of them: saturate short of the
            // nuclear value instead of wrapping to 16 bits.
            const std::uint32_t product = wh->number == 0 ? wh->capacity : std::uint32_t{wh->capacity} * wh->number;
            // Two 16-bit factors fit in 32 unsigned bits. Capacity 40000 with number 2 gives
            // 80000, which becomes 65534; number 0 gives the bare capacity.
            c = static_cast<std::int32_t>(std::min<std::uint32_t>(product, kNuclearRating - 1));
        }
        if (c > best) best = c;
        if (c == kNuclearRating) {
            mine = true;  // nothing rates higher, whatever was cut short
            break;
        }
    }
    walk.path.pop_back();
    walk.finished.emplace(id, best);
    // The height goes in before the rating, because a reader tests the rating first and then
    // relies on the height. An incomplete result lives on only in walk.finished.
    if (mine) {
        m_payloadHeight = height;
        m_warheadRating = best;
    } else {
        complete = false;
    }
    return best;
}

// Starts a new walk only when no rating is kept; 0 is a kept result too, so a weapon without
// warheads is not walked again.
std::uint16_t AnnexWeapon::GetWarheadRating() const
{
    if (const std::int32_t cached = m_warheadRating.load(); cached >= 0) return static_cast<std::uint16_t>(cached);
    RatingWalk walk;
    bool complete = true;
    const std::int32_t best = ComputeWarheadRating(walk, complete);
    // Noted on the weapon that began the walk, not on those met along the way.
    if (walk.tooDeep) m_payloadTooDeep = true;
    if (!complete)  // a walk reaching this one later goes down again unless the whole walk fits under it
        m_payloadHeight = walk.tooDeep ? kMaxPayloadDepth + 1 : walk.deepest;
    m_warheadRating = best;  // the top of a walk has seen all it reaches, up to the depth limit
    return static_cast<std::uint16_t>(best);
}

// The rating is requested for its side effect: the walk sets the flag returned here.
bool AnnexWeapon::PayloadNestsTooDeep() const
{
    GetWarheadRating();
    return m_payloadTooDeep;
}

// Rates the weapon from strength, hit chance and launch range, with one kept value for each of
// four categories. The tests run in order, so mixed bits take the first match: 0x5, surface and
// aircraft, counts as surface. Bits outside the four groups give 0.
std::uint16_t AnnexWeapon::GetTargetRating(std::uint32_t t) const
{
    int category;
    if (t & 0x1)
        category = 0;
    else if (t & 0x2)
        category = 1;
    else if (t & 0x200C)
        category = 2;
    else if (t & 0x7E0)
        category = 3;
    else
        return 0;
    if (const std::int32_t cached = m_targetRatings[category].load(); cached >= 0)
        return static_cast<std::uint16_t>(cached);
    std::int32_t value = 0;
    if (CanTarget(t)) {
        std::int64_t v, p;
        // Air targets use the near air-to-air figure for both strength and chance: a figure of 30
        // gives v 30 and p 60, hence 18 after the percentage.
        if (category == 2) {
            v = (30 + airToAirNear) / 2;
            p = 30 + airToAirNear;
        } else {
            // The cap keeps a nuclear payload from swamping the scale. Rated 65535 it enters as
            // 4095; with a hit chance of 80 that is 3276, and a decibel figure of 16 makes it
            // 52416, a final 524.
            v = std::min<std::int32_t>(GetWarheadRating(), 4095);
            p = surfaceHitNear_pct;
        }
        if (v != 0) {
            // A chance of 100 or more leaves the strength as it is.
            if (p < 100) v = v * p / 100;
            // The range is stored in tenths of a nautical mile, so it is cut to whole miles first.
            // A figure of 0 is replaced by 1, which would otherwise wipe out the product.
            std::int64_t m = ToDecibels(maxLaunchRange_dnm / 10);
            if (m == 0) m = 1;
            v *= m;
            // Products up to 100 become 1, which keeps a weak weapon apart from the 0 of one that
            // cannot attack or has no strength.
            value = v > 100 ? static_cast<std::int32_t>(v / 100) : 1;
        }
    }
    m_targetRatings[category] = value;
    return static_cast<std::uint16_t>(value);
}

// Looks at this weapon's own warheads only; a nuclear warhead on a carried weapon is not found
// here, though GetWarheadRating does count it.
bool AnnexWeapon::HasSpecialWarhead() const
{
    for (auto whId : warheads)
        if (const AnnexWarhead* wh = FindAnnexWarhead(whId); wh && IsNuclearKind(wh->kind)) return true;
    return false;
}

// Merges the bits of all known warheads, so the result no longer tells which warhead had which
// bit.
std::uint32_t AnnexWeapon::GetWarheadKinds() const
{
    std::uint32_t kinds = 0;
    for (auto whId : warheads)
        if (const AnnexWarhead* wh = FindAnnexWarhead(whId)) kinds |= wh->kind;
    return kinds;
}

// A nuclear warhead decides before the type does. Missiles, torpedoes and sensor pods qualify by
// type; a bomb needs a cluster or enhanced conventional warhead.
bool AnnexWeapon::IsPayloadWeapon() const
{
    if (HasSpecialWarhead()) return true;
    switch (static_cast<WeaponType>(weaponType)) {
    case WeaponType::Missile:
    case WeaponType::Torpedo:
    case WeaponType::SensorPod: return true;
    case WeaponType::Bomb: return (GetWarheadKinds() & (kDamageCluster | kDamageEnhancedConventional)) != 0;
    default: return false;
    }
}

// Changes only what is reported for a decoy with the flag set; CanTarget still goes by
// legalTargets.
std::uint32_t AnnexWeapon::GetDisplayTargets(bool decoyFlag) const
{
    if (weaponType == static_cast<std::uint32_t>(WeaponType::Decoy) && decoyFlag) return kTargetRadar;
    return legalTargets;
}

namespace {

// Altitude a is in metres and the band limits are in tens of metres. Both ends belong to the band.
bool InBand(const PropulsionPerformance& e, double a)
{
    return e.minAltitude_10m * 10.0 <= a && a <= e.maxAltitude_10m * 10.0;
}

}  // namespace

// Takes the fastest propulsion at setting 1, or 0 when no band covers the altitude.
std::uint16_t AnnexWeapon::GetCruiseSpeedAtAltitude(double a) const
{
    // A level cruiser ignores the altitude passed in: a stored cruise altitude of 3 means 30 m for
    // every call.
    if (weaponFlags & kWeaponLevelCruise) a = cruiseAltitude_10m * 10.0;
    std::uint16_t best = 0;
    for (auto pid : propulsion) {
        const AnnexPropulsion* p = FindAnnexPropulsion(pid);
        if (!p) continue;
        for (int band = 0; band < AnnexPropulsion::kBands; ++band) {
            const auto& e = p->Entry(1, band);
            if (InBand(e, a)) {
                best = std::max(best, e.speed_kt);
                // Bands may share a limit, since both ends count; the first match wins.
                break;
            }
        }
    }
    return best;
}

// As for cruise speed, but over settings 2 and 3, each searched for its own band, so one of them
// may supply a speed where the other has none.
std::uint16_t AnnexWeapon::GetSprintSpeedAtAltitude(double a) const
{
    if (weaponFlags & kWeaponLevelCruise) a = cruiseAltitude_10m * 10.0;
    std::uint16_t best = 0;
    for (auto pid : propulsion) {
        const AnnexPropulsion* p = FindAnnexPropulsion(pid);
        if (!p) continue;
        for (int setting = 2; setting <= 3; ++setting)
            for (int band = 0; band < AnnexPropulsion::kBands; ++band) {
                const auto& e = p->Entry(setting, band);
                if (InBand(e, a)) {
                    best = std::max(best, e.speed_kt);
                    break;
                }
            }
    }
    return best;
}

// Needs the warhead list loaded. The old class bits are cleared first, so a repeated call gives
// the same result and stored bits do not survive.
void AnnexWeapon::ClassifyWarheads()
{
    weaponFlags &= ~(kWeaponClassConventional | kWeaponClassSpecial);
    for (auto whId : warheads) {
        const AnnexWarhead* wh = FindAnnexWarhead(whId);
        if (!wh) continue;
        // A cluster warhead sets both classes, after which no other warhead could add anything.
        if (wh->kind & kDamageCluster) {
            weaponFlags |= kWeaponClassConventional | kWeaponClassSpecial;
            return;
        }
        // Matches whole values, so a mixture without the cluster bit adds no class; neither do 0
        // and 0x1. Different warheads may together set both bits.
        switch (wh->kind) {
        case 0x2: case 0x4: case 0x400: case 0x1000: case 0x2000: case 0x4000: case 0x8000:
            weaponFlags |= kWeaponClassSpecial;
            break;
        case 0x8: case 0x10: case 0x20: case 0x40: case 0x80: case 0x100: case 0x200:
            weaponFlags |= kWeaponClassConventional;
            break;
        default: break;
        }
    }
}

// Marks the result as computed in either case, so a reader must look at valid as well. For
// missiles and torpedoes valid is left to the hook; for other types, or with no hook set, it
// becomes 0.
void AnnexWeapon::ComputeInterceptInfo()
{
    const bool flies = weaponType == static_cast<std::uint32_t>(WeaponType::Missile) ||
                       weaponType == static_cast<std::uint32_t>(WeaponType::Torpedo);
    if (flies && ComputeInterceptInfoHook) {
        ComputeInterceptInfoHook(*this);
    } else {
        intercept.valid = 0;
    }
    intercept.computed = 1;
}
