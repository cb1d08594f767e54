/*
 * Gathers attack records into weapon pools, orders their targets by urgency and hands weapons from
 * the pools to the records. AllocateWeaponsToTargets drives it: it builds pools and drops
 * duplicate records, has BuildAllocationTargets make the target list, then serves the targets in
 * list order by one of three rules for air, underwater and other targets. The pool counts are
 * shared, so a target served early leaves less for the later ones. Tallies are kept in step in the
 * record, the pool and the target. Questions about the world go through AllocationWorld, so a
 * caller can supply its own answers.
 */
#include "Arena/Components/Allocation.h"

#include <algorithm>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "annex/AnnexFacility.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexWeapon.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {

// Saturates at 65535 instead of wrapping, so a huge tally cannot turn into a small one.
std::uint16_t Sat16(std::uint32_t v) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(v, 0xFFFF)); }
// The sum is made in 32 bits before the cap: 65000 + 1000 ends as 65535.
void Add16(std::uint16_t& to, std::uint32_t n) { to = Sat16(std::uint32_t{to} + n); }

// Quantity, status and timing are left out, so records that differ in those alone count as
// duplicates.
bool SameKey(const AttackRec& a, const AttackRec& b)
{
    return a.attackerId == b.attackerId && a.targetId == b.targetId && a.mountId == b.mountId && a.weaponId == b.weaponId;
}

// Gives null when no pool matches. The pointer goes stale once the vector grows or is reordered.
VirtualMount* FindPool(std::vector<VirtualMount>& pools, const AttackRec& a)
{
    for (VirtualMount& v : pools)
        if (v.Matches(a)) return &v;
    return nullptr;
}

/// The new target goes ahead of the first one it should be served before: air targets by earliest
/// impact and ahead of all others, the others by falling missile threshold.
bool GoesBefore(const TargetRec& fresh, const TargetRec& f)
{
    // The comparison is strict, so of two air targets with equal impact times the one already
    // listed stays ahead.
    if (fresh.airTarget && f.airTarget) return f.earliestImpact > fresh.earliestImpact;
    if (!f.airTarget && fresh.airTarget) return true;
    return !fresh.airTarget && f.missileThreshold <= fresh.missileThreshold;
}

// Gives out one weapon a round, to the record whose next shot would land soonest. It acts when
// remaining is exactly 2; with any other value the target gets nothing here. A damage value of 1
// takes two rounds, 2 or more takes one. Every round uses up a pool weapon, so the loop ends even
// if the damage value is 0.
void AllocateAir(TargetRec& t, std::vector<AttackRec>& records, std::vector<VirtualMount>& pools, std::uint16_t remaining)
{
    if (remaining != 2) return;
    while (remaining > 0) {
        AttackRec* best = nullptr;
        VirtualMount* bestPool = nullptr;
        std::uint64_t bestTime = 0;
        for (AttackRec& a : records) {
            if (a.targetId != t.targetId || a.status != 0) continue;
            VirtualMount* v = FindPool(pools, a);
            // Allocated equals the record's own quantity as long as nothing from the pool went
            // elsewhere, so a mount already serving another target is passed over. A ready delay
            // of 15 still qualifies.
            if (!v || v->count == 0 || v->allocated != a.quantity || a.readyDelay > 15) continue;
            // An aircraft gun is handed out once.
            if (v->aircraftGun && v->allocated != 0) continue;
            // Weapons already given from the pool push the next shot back: impact at 40, 2
            // allocated and an interval of 5 give 50.
            const std::uint64_t when = std::uint64_t{a.timeToImpact} + std::uint64_t{v->allocated} * a.shotInterval;
            if (!best || when < bestTime) {
                best = &a;
                bestPool = v;
                bestTime = when;
            }
        }
        // Another increment at 255 would wrap the quantity to 0.
        if (!best || best->quantity == 0xFF) return;
        ++best->quantity;
        ++bestPool->allocated;
        --bestPool->count;
        Add16(t.missilesAllocated, best->damageValue);
        remaining = static_cast<std::uint16_t>(remaining > best->damageValue ? remaining - best->damageValue : 0);
    }
}

// Finds the record with the earliest impact and lets its weapon decide: a missile or torpedo is
// sent singly, anything else brings in the attacker's other non-missile, non-torpedo pools as
// well.
void AllocateUnderwater(TargetRec& t, std::vector<AttackRec>& records, std::vector<VirtualMount>& pools)
{
    // A target that already has points counted against it, of either sort, gets nothing more.
    if (t.pointsAllocated != 0 || t.missilePoints != 0) return;
    AttackRec* best = nullptr;
    VirtualMount* bestPool = nullptr;
    for (VirtualMount& v : pools) {
        if (v.count == 0) continue;
        for (AttackRec& a : records) {
            if (a.targetId != t.targetId || a.status != 0 || !v.Matches(a)) continue;
            // On equal impact times the earlier pool in the list keeps its place.
            if (!best || a.timeToImpact < best->timeToImpact) {
                best = &a;
                bestPool = &v;
            }
        }
    }
    if (!best) return;
    if (bestPool->missile || bestPool->torpedo) {
        ++bestPool->allocated;
        --bestPool->count;
        Add16(t.pointsAllocated, best->damageValue);
        best->quantity = 1;
        return;
    }
    for (VirtualMount& v : pools) {
        if (v.unitId != best->attackerId || v.missile || v.torpedo || v.count == 0) continue;
        for (AttackRec& a : records) {
            if (a.targetId != t.targetId || a.status != 0 || !v.Matches(a)) continue;
            // The pool gives what the record can still hold: a count of 300 with an empty record
            // gives 255 and leaves 45.
            const std::uint16_t give = static_cast<std::uint16_t>(std::min<std::uint32_t>(v.count, 0xFFu - a.quantity));
            Add16(v.allocated, give);
            v.count = static_cast<std::uint16_t>(v.count - give);
            Add16(t.pointsAllocated, std::uint32_t{give} * a.damageValue);
            a.quantity = static_cast<std::uint8_t>(a.quantity + give);
            // One record takes this pool's weapons; the next pool then looks for its own.
            break;
        }
    }
}

// Walks the pools in their order until the target's effective damage reaches the points needed.
// The first pass leaves out aircraft guns; the second also offers those not yet used, so they
// serve as a last resort.
void AllocateOther(TargetRec& t, std::vector<AttackRec>& records, std::vector<VirtualMount>& pools, std::uint16_t remaining)
{
    std::uint32_t e = t.EffectiveDamage();
    for (int pass = 0; pass < 2 && e < t.pointsNeeded; ++pass) {
        for (VirtualMount& v : pools) {
            if (e >= t.pointsNeeded) break;
            if (v.count == 0) continue;
            if (v.aircraftGun && (pass == 0 || v.allocated != 0)) continue;
            auto it = std::find_if(records.begin(), records.end(), [&](const AttackRec& a) { return a.targetId == t.targetId && v.Matches(a); });
            // A record with a non-zero status takes no weapons.
            if (it == records.end() || it->status != 0) continue;
            AttackRec& a = *it;
            // Whole division plus one, so an exact fit gets one extra: 90 points short at 30 each
            // gives 4. The maximum guards against dividing by zero.
            std::uint32_t n = (t.pointsNeeded - e) / std::max<std::uint32_t>(a.damageValue, 1) + 1;
            // Missiles still lacking to the threshold come on top: 4 with 3 remaining makes 7.
            if (v.missile) n += remaining;
            if (v.aircraftGun) n = 1;
            // A record holds at most 255 weapons.
            n = std::min<std::uint32_t>(n, 0xFF);
            if (v.count >= n) {
                Add16(v.allocated, n);
                v.count = static_cast<std::uint16_t>(v.count - n);
                // Missiles are tallied twice, by number against the threshold and by points; other
                // weapons by points alone.
                if (v.missile) {
                    Add16(t.missilesAllocated, n);
                    Add16(t.missilePoints, n * a.damageValue);
                } else {
                    Add16(t.pointsAllocated, n * a.damageValue);
                }
                a.quantity = static_cast<std::uint8_t>(n);
            } else {
                // The pool cannot cover the request, so it gives all it has and the loop goes on
                // to the next one.
                const std::uint16_t c = v.count;
                a.quantity = static_cast<std::uint8_t>(c);
                Add16(t.missilesAllocated, c);
                if (v.missile) {
                    // Missiles given here lower the extra asked of later missile pools: 3
                    // remaining less 2 given leaves 1.
                    remaining = static_cast<std::uint16_t>(remaining > c ? remaining - c : 0);
                    Add16(t.missilePoints, std::uint32_t{c} * a.damageValue);
                } else {
                    Add16(t.pointsAllocated, std::uint32_t{c} * a.damageValue);
                }
                Add16(v.allocated, c);
                v.count = 0;
            }
            // The loops stop on this value, so it must be refreshed after each change to the
            // tallies.
            e = t.EffectiveDamage();
        }
    }
}

}  // namespace

// Failed lookups get neutral answers: an unlisted weapon rates 0 and a unit that is not found is
// no plane.
AllocationWorld DefaultAllocationWorld()
{
    AllocationWorld w;
    w.warheadRating = [](std::uint16_t weaponId) -> std::uint16_t {
        const AnnexWeapon* a = FindAnnexWeapon(weaponId);
        return a ? a->GetWarheadRating() : 0;
    };
    w.isPlane = [](std::uint16_t unitId) {
        Unit* u = FindUnit(unitId);
        return u && u->typeCode == "P";
    };
    // Follows attacker, network and contact; a break anywhere in the chain returns false before
    // the facts are touched.
    w.contact = [](std::uint16_t attackerId, std::uint16_t targetId, TargetRec::ContactFacts& f) {
        Unit* u = FindUnit(attackerId);
        Network* net = u ? FindNetwork(u->networkId) : nullptr;
        Contact* c = net ? net->FindContact(targetId) : nullptr;
        if (!c) return false;
        f.id = targetId;
        f.category = c->category;
        f.missilesEngaging = c->engagementTallyA;
        f.missilePointsEngaging = c->engagementTallyB;
        f.otherPointsEngaging = c->engagementTallyC;
        f.size = c->sizeClass;
        f.detectionType = static_cast<std::uint8_t>(c->detectionType.Get());
        f.battleDamage = c->damageFlags & 0x7;
        // Capacity and missile defence come from the real unit, so they are filled in once the
        // contact has a class. Until then they keep their defaults.
        if (c->classId != 0) {
            f.identified = true;
            if (Unit* t = FindUnit(targetId)) {
                f.damageCapacity = t->GetDamageCapacity();
                // Facilities have their own database table; other unit types are looked up among
                // the ships. A missing record leaves the missile defence at its default.
                if (t->typeCode == "F") {
                    if (const AnnexFacility* rec = FindAnnexFacility(t->databaseId)) f.missileDefence = rec->missileDefence;
                } else if (const AnnexShip* rec = FindAnnexShip(t->databaseId)) {
                    f.missileDefence = rec->missileDefence;
                }
            }
        }
        return true;
    };
    return w;
}

// Makes one entry per target id and keeps the list sorted by inserting each new entry at its
// place.
std::vector<TargetRec> BuildAllocationTargets(const std::vector<AttackRec>& records, bool unlimited, const AllocationWorld& world)
{
    std::vector<TargetRec> targets;
    const std::uint16_t attacker = records.empty() ? 0 : records.front().attackerId;
    for (const AttackRec& a : records) {
        auto it = std::find_if(targets.begin(), targets.end(), [&](const TargetRec& t) { return t.targetId == a.targetId; });
        if (it != targets.end()) {
            // Further records of a listed target can lower its earliest impact but add no second
            // entry.
            it->earliestImpact = std::min(it->earliestImpact, a.timeToImpact);
            continue;
        }
        TargetRec::ContactFacts facts;
        TargetRec t;
        const bool found = world.contact && world.contact(attacker, a.targetId, facts);
        if (found) t = TargetRec(facts);
        if (found && unlimited) {
            // Large enough to keep the target asking, yet within the 16-bit tallies, which
            // saturate at 65535.
            t.pointsNeeded = 65000;
            t.missileThreshold = 65000;
        }
        // Must be set before the insertion below, because GoesBefore compares it.
        t.earliestImpact = a.timeToImpact;
        // A target whose contact is gone keeps id 0 and matches no record; one is enough.
        if (t.targetId == 0 && std::any_of(targets.begin(), targets.end(), [](const TargetRec& x) { return x.targetId == 0; }))
            continue;
        auto at = std::find_if(targets.begin(), targets.end(), [&](const TargetRec& f) { return GoesBefore(t, f); });
        targets.insert(at, t);
    }
    return targets;
}

// Pools and links are made in any case; quantities stay 0 unless allocation is asked for and some
// usable record has a rated weapon.
bool AllocateWeaponsToTargets(std::vector<AttackRec>& records, std::vector<VirtualMount>& pools, bool autoAllocate,
                              bool unlimited, const AllocationWorld& world)
{
    bool result = false;
    std::vector<std::uint16_t> ratings;  // of each pool, for the order
    ratings.reserve(pools.size());
    // Kept parallel to the pools, index for index, so both need the same insertions.
    for (const VirtualMount& v : pools) ratings.push_back(world.warheadRating ? world.warheadRating(v.weaponId) : 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        AttackRec& a = records[i];
        // A record with a non-zero status counts as unrated, which sends a pool created for it
        // behind the rated ones.
        const std::uint16_t rating = (a.status == 0 && world.warheadRating) ? world.warheadRating(a.weaponId) : 0;
        if (rating != 0) result = true;
        VirtualMount* v = FindPool(pools, a);
        if (!v) {
            VirtualMount fresh;
            fresh.unitId = a.attackerId;
            fresh.mountId = a.mountId;
            fresh.weaponId = a.weaponId;
            // Has to be read before the quantity is zeroed below. The first record of a pool sets
            // its stock; quantities of later records for the same pool are not added.
            fresh.count = a.quantity;
            std::size_t at = 0;
            while (at < ratings.size() && ratings[at] > rating) ++at;
            pools.insert(pools.begin() + static_cast<std::ptrdiff_t>(at), fresh);
            ratings.insert(ratings.begin() + static_cast<std::ptrdiff_t>(at), rating);
            // Taken after the insertion, which may have moved the pools in memory.
            v = &pools[at];
        }
        // Set for found pools too, so pools handed in by the caller get their kind from the
        // records.
        v->missile = a.weaponType == WeaponKind::kMissile;
        v->torpedo = a.weaponType == WeaponKind::kTorpedo;
        v->aircraftGun = a.weaponType == WeaponKind::kGun && world.isPlane && world.isPlane(a.attackerId);
        a.quantity = 0;
        const AttackRec key = a;
        // Erasing starts behind the current record, so the index and the reference stay valid and
        // the first of several duplicates survives.
        records.erase(std::remove_if(records.begin() + static_cast<std::ptrdiff_t>(i) + 1, records.end(),
                                     [&](const AttackRec& b) { return SameKey(key, b); }),
                      records.end());
    }
    std::vector<TargetRec> targets = BuildAllocationTargets(records, unlimited, world);
    if (autoAllocate && !pools.empty() && result) {
        for (TargetRec& t : targets) {
            // What the threshold lacks after missiles already counted, not below zero: 5 less 2
            // gives 3.
            const std::uint16_t remaining =
                static_cast<std::uint16_t>(t.missileThreshold > t.missilesAllocated ? t.missileThreshold - t.missilesAllocated : 0);
            if (t.airTarget) AllocateAir(t, records, pools, remaining);
            else if (t.underwaterTarget) AllocateUnderwater(t, records, pools);
            else AllocateOther(t, records, pools, remaining);
        }
    }
    // Linked last, because pool insertions move the elements. The links hold until the caller
    // changes the vector.
    for (AttackRec& a : records) a.pool = FindPool(pools, a);
    return !pools.empty() && result;
}
