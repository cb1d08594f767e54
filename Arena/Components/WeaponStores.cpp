/*
 * Keeps weapon counts per unit, magazine and weapon in a sorted list and moves weapons in and out
 * of it. Putting in and taking out both copy the matching entries with SelectVirtualMounts, change
 * only the copies, then hand them to the merge (list only) or the apply step (list and real
 * magazines), so the list stays as it was until the amounts are settled. Matching goes through
 * ShareWeaponStores, which pools the units of one base. The list must stay sorted by Key, as
 * CollectWeaponStores leaves it: EntryFor and the search for a magazine to take a new entry rely
 * on that.
 */
#include "Arena/Components/WeaponStores.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "Arena/Components/Mount.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "common/DiagnosticHandlers.h"

namespace {
constexpr std::uint16_t kMaxCount = 0xFFFF;

// Gives 0 for a unit without a base, which includes a facility whose group is missing or is not of
// type 'B'; ShareWeaponStores treats 0 as no match.
std::uint16_t BaseIdOf(Unit& u)
{
    if (u.GroupType() == 'B') return u.GetId();
    if (u.TypeLetter() == 'F' && u.groupId != 0)
        if (Unit* g = FindUnit(u.groupId); g && g->GroupType() == 'B') return g->GetId();
    return 0;
}

auto Key(const VirtualMount& v) { return std::make_tuple(v.unitId, v.mountId, v.weaponId); }

// A count can pass the capacity when weapons are forced in: 12 held with a capacity of 10 gives 0
// here, not a wrapped unsigned number.
std::uint32_t Room(const VirtualMount& v) { return v.capacity > v.count ? std::uint32_t{v.capacity} - v.count : 0u; }

// Rounds up to whole loads: 5 weapons in loads of 2 take 3. The load size must not be 0, as it is
// the divisor.
std::uint32_t LoadUnits(std::uint32_t count, std::uint32_t loadSize) { return (count + loadSize - 1) / loadSize; }

// The list entry for `c`, made (count 0) in its sorted place when missing.
VirtualMount& EntryFor(WeaponStoreList& stores, const VirtualMount& c)
{
    auto it = std::find_if(stores.begin(), stores.end(), [&](const VirtualMount& v) { return Key(v) == Key(c); });
    if (it != stores.end()) return *it;
    VirtualMount fresh = c;
    fresh.count = 0;
    // The first larger key, or the end of the list, keeps the order sorted. Inserting may move the
    // list's storage, so a reference from an earlier call must not be used afterwards.
    const auto at = std::find_if(stores.begin(), stores.end(), [&](const VirtualMount& v) { return Key(c) < Key(v); });
    return *stores.insert(at, fresh);
}

void MergeOne(WeaponStoreList& stores, const VirtualMount& c)
{
    VirtualMount& e = EntryFor(stores, c);
    // Capacity only grows here, to match a count that was forced in; after a draw it stays as it
    // was, so the freed room can be filled again.
    if (e.count != c.count) {
        e.count = c.count;
        e.capacity = std::max(e.capacity, e.count);
    }
}

// The change is in load slots: negative gives slots back, positive uses them up. The weapon entry
// must already hold its new count when this is called, because a magazine with nothing free has
// its free room worked out anew.
void TakeSlots(Mount& m, std::int32_t change)
{
    if (change < 0) {
        if (m.freeCapacity == 0) m.RecalculateFreeCapacity();
        else m.freeCapacity = static_cast<std::uint16_t>(std::min<std::int32_t>(0xFFFF, m.freeCapacity - change));
    } else if (change > 0) {
        if (change <= m.freeCapacity) {
            m.freeCapacity = static_cast<std::uint16_t>(m.freeCapacity - change);
        } else {
            // When more is needed than is free, the magazine itself grows by the shortfall: with
            // capacity 100, 3 free and a change of 5, the capacity becomes 102 and nothing is
            // free.
            m.capacity = static_cast<std::uint16_t>(std::min<std::int32_t>(0xFFFF, m.capacity + change - m.freeCapacity));
            m.freeCapacity = 0;
        }
    }
}
}  // namespace

bool ShareWeaponStores(std::uint16_t a, std::uint16_t b)
{
    // Equal ids match without a lookup, so even an id that names no existing unit shares with
    // itself.
    if (a == b) return true;
    Unit* ua = FindUnit(a);
    Unit* ub = FindUnit(b);
    if (!ua || !ub) return false;
    const std::uint16_t base = BaseIdOf(*ua);
    // Without the test for 0, two units that belong to no base would match each other.
    return base != 0 && base == BaseIdOf(*ub);
}

bool SelectVirtualMounts(WeaponStoreList& out, const WeaponStoreList& stores, std::uint16_t unitId, std::uint16_t weaponId)
{
    // The result is emptied before the stores are read, so the two must be different lists.
    out.clear();
    for (const VirtualMount& v : stores)
        if (v.weaponId == weaponId && ShareWeaponStores(v.unitId, unitId)) out.push_back(v);
    return !out.empty();
}

std::uint32_t CountAllocatedWeapons(const WeaponStoreList& stores, std::uint16_t unitId, std::uint16_t weaponId)
{
    WeaponStoreList sel;
    SelectVirtualMounts(sel, stores, unitId, weaponId);
    // Summed in 32 bits, since several 16-bit counts together can pass 65535.
    std::uint32_t n = 0;
    for (const VirtualMount& v : sel) n += v.count;
    return n;
}

bool AllocateWeaponsToVirtualMounts(std::uint16_t n, WeaponStoreList& stores, std::uint16_t unitId, std::uint16_t weaponId,
                                    bool apply)
{
    WeaponStoreList work;
    std::uint32_t left = n;
    if (SelectVirtualMounts(work, stores, unitId, weaponId)) {
        VirtualMount* choice = nullptr;
        for (VirtualMount& v : work) {
            // An entry qualifies here only with room for all n; smaller rooms are used by the
            // passes further down.
            if (Room(v) < n) continue;
            if (!choice || (v.unitId == unitId && choice->unitId != unitId) || Room(v) > Room(*choice)) choice = &v;
        }
        if (choice) {
            choice->count = static_cast<std::uint16_t>(choice->count + n);
            left = 0;
        } else {
            // No single entry fits all, so the first pass fills the unit's own entries and the
            // second the others. With n = 10, room for 4 in its own entry and for 3 in another, 3
            // are left over; the forcing loop then gives 2 to whichever is listed first and 1 to
            // the other.
            for (int pass = 0; pass < 2 && left != 0; ++pass)
                for (VirtualMount& v : work) {
                    if ((v.unitId == unitId) != (pass == 0)) continue;
                    const std::uint32_t give = std::min(Room(v), left);
                    v.count = static_cast<std::uint16_t>(v.count + give);
                    left -= give;
                }
            // Forced in one at a time; entries already full to the brim take none.
            while (left != 0) {
                bool placed = false;
                for (VirtualMount& v : work) {
                    if (left == 0) break;
                    // One more on top of 65535 would wrap the count to 0 and lose the whole stock.
                    if (v.count >= kMaxCount) continue;
                    ++v.count;
                    --left;
                    placed = true;
                }
                // A round that placed nothing would repeat for ever, so the loop has to end here
                // with the rest still in `left`.
                if (!placed) {
                    ReportError("Weapon stores: every entry of weapon " + std::to_string(weaponId) + " holds " +
                                std::to_string(kMaxCount) + "; " + std::to_string(left) + " go to a new entry");
                    break;
                }
            }
        }
    }
    if (work.empty() || left != 0) {
        VirtualMount fresh;
        fresh.unitId = unitId;
        // Magazine id 0 stands for a magazine yet to be made: ApplyVirtualMountChanges creates a
        // real one for it, while the plain merge lists the entry under 0.
        fresh.mountId = 0;
        fresh.weaponId = weaponId;
        fresh.count = fresh.capacity = static_cast<std::uint16_t>(left);
        fresh.created = 1;
        // The first magazine of a sharing unit that holds another weapon first.
        for (std::size_t i = 0; i < stores.size(); ++i) {
            const VirtualMount& v = stores[i];
            // Sorting keeps a magazine's entries side by side, so a change of unit or magazine
            // from the entry before marks its first one.
            const bool firstOfMagazine = i == 0 || stores[i - 1].unitId != v.unitId || stores[i - 1].mountId != v.mountId;
            if (firstOfMagazine && v.weaponId != weaponId && v.mountId != 0 && ShareWeaponStores(v.unitId, unitId)) {
                fresh.unitId = v.unitId;
                fresh.mountId = v.mountId;
                break;
            }
        }
        work.push_back(fresh);
        left = 0;
    }
    if (apply) ApplyVirtualMountChanges(stores, work);
    else MergeVirtualMountChanges(stores, work);
    return left == 0;
}

bool DrawWeaponsFromVirtualMounts(std::uint16_t n, WeaponStoreList& stores, std::uint16_t unitId, std::uint16_t weaponId,
                                  bool apply)
{
    WeaponStoreList work;
    SelectVirtualMounts(work, stores, unitId, weaponId);
    std::uint32_t held = 0;
    for (const VirtualMount& v : work) held += v.count;
    // Checked before anything is taken, so a refusal leaves the list untouched and the passes
    // below always bring `left` down to 0.
    if (held < n) return false;
    std::uint32_t left = n;
    for (int pass = 0; pass < 2 && left != 0; ++pass)
        for (VirtualMount& v : work) {
            if ((v.unitId == unitId) != (pass == 0)) continue;
            // Drawing 10 with 4 in the unit's own entry and 8 in another takes 4, then 6. The
            // emptied entry is kept with count 0, so that the write-back carries the zero into the
            // list.
            const std::uint32_t take = std::min<std::uint32_t>(v.count, left);
            v.count = static_cast<std::uint16_t>(v.count - take);
            left -= take;
        }
    if (apply) ApplyVirtualMountChanges(stores, work);
    else MergeVirtualMountChanges(stores, work);
    return true;
}

void MergeVirtualMountChanges(WeaponStoreList& stores, const WeaponStoreList& changed)
{
    for (const VirtualMount& c : changed) MergeOne(stores, c);
}

void ApplyVirtualMountChanges(WeaponStoreList& stores, WeaponStoreList& changed)
{
    for (std::size_t i = 0; i < changed.size(); ++i) {
        VirtualMount& c = changed[i];
        Unit* unit = FindUnit(c.unitId);
        // A unit that cannot be found has no magazines to change, so only the list takes the
        // count.
        if (!unit) {
            MergeOne(stores, c);
            continue;
        }
        if (c.mountId == 0) {
            auto fresh = std::make_unique<Mount>(unit->magazines.NextFreeId());
            fresh->mountFlags = Mount::kFlagMagazine;
            fresh->owner = unit;
            Mount* m = unit->magazines.Insert(std::move(fresh));
            if (!m) continue;
            // Starting at i gives this entry its new id too; later entries of the same unit that
            // wait for a magazine then share this one instead of each making another.
            for (std::size_t j = i; j < changed.size(); ++j)
                if (changed[j].unitId == c.unitId && changed[j].mountId == 0) changed[j].mountId = m->GetId();
        }
        Mount* magazine = unit->magazines.Find(c.mountId);
        VirtualMount& e = EntryFor(stores, c);
        // Read before MergeOne overwrites it. An entry that EntryFor has just made gives 0, so its
        // weapons count as a change and reach the magazine.
        const std::uint16_t before = e.count;
        MergeOne(stores, c);
        if (!magazine || before == c.count) continue;
        std::int32_t slots = 0;
        auto w = std::find_if(magazine->weapons.begin(), magazine->weapons.end(),
                              [&](const Mount::WeaponEntry& x) { return x.weaponId == c.weaponId; });
        if (w != magazine->weapons.end()) {
            const std::uint32_t ls = w->LoadSize();
            // Worked out before the entry's count is overwritten, and in whole loads: going from 5
            // to 9 weapons with a load size of 4 is 3 - 2 = 1 slot.
            slots = static_cast<std::int32_t>(LoadUnits(c.count, ls)) - static_cast<std::int32_t>(LoadUnits(w->count, ls));
            w->count = c.count;
            w->maxCount = std::max(w->maxCount, w->count);
        } else {
            Mount::WeaponEntry fresh;
            fresh.id = magazine->NextWeaponId();
            fresh.weaponId = c.weaponId;
            fresh.count = c.count;
            fresh.maxCount = std::max(EntryFor(stores, c).capacity, c.count);
            // With loads of one, the slots used equal the number of weapons.
            fresh.loadSize = 1;
            magazine->weapons.push_back(fresh);
            slots = c.count;
        }
        TakeSlots(*magazine, slots);
    }
}

WeaponStoreList CollectWeaponStores(const std::vector<std::uint16_t>& unitIds)
{
    WeaponStoreList out;
    for (std::uint16_t id : unitIds) {
        Unit* u = FindUnit(id);
        if (!u) continue;
        for (Mount* m = u->magazines.First(); m; m = IDListOf<Mount>::Next(m))
            for (const Mount::WeaponEntry& e : m->weapons) {
                VirtualMount v;
                v.unitId = id;
                v.mountId = m->GetId();
                v.weaponId = e.weaponId;
                v.count = e.count;
                v.capacity = e.maxCount;
                out.push_back(v);
            }
    }
    // The ids may come in any order, while the other functions need the list sorted by Key. An id
    // given twice lists its entries twice, and both would be counted.
    std::stable_sort(out.begin(), out.end(), [](const VirtualMount& a, const VirtualMount& b) { return Key(a) < Key(b); });
    return out;
}
