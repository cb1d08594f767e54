/*
 * Builds mounts and comms from annex records and hands them to a unit's own lists, which own them
 * from then on. Both mount builders take the next free id, fill the mount through AddStore and
 * insert it last; the loadout builder also puts fuel storages and comms on the unit itself.
 */
#include "Arena/Components/MountLeast.h"

#include "Arena/Entities/Unit.h"
#include "annex/AnnexComm.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexMount.h"
#include "annex/AnnexWeapon.h"
#include "annex/WeaponRec.h"

namespace {

std::uint16_t NextMountId(Unit& unit)
{
    // The highest id plus one: ids 3 and 7 give 8, leaving the gap, and an empty list gives 1.
    std::uint16_t id = 0;
    for (Mount* m = unit.mounts.First(); m; m = IDListOf<Mount>::Next(m)) id = std::max(id, m->GetId());
    return static_cast<std::uint16_t>(id + 1);
}

void AddStore(MountLeast& m, const WeaponRec& rec)
{
    m.stores.push_back({rec.weaponId, rec.count, rec.count});
    // The number is worked out before the push, so the first weapon gets 1.
    m.weapons.push_back({static_cast<std::uint16_t>(m.weapons.size() + 1), rec.count, 0});
}

}  // namespace

std::vector<MountLeast::Store>* MountStores(Mount& m)
{
    auto* least = dynamic_cast<MountLeast*>(&m);
    return least ? &least->stores : nullptr;
}

Mount* AddMountFromDatabase(Unit& unit, std::uint16_t mountRecordId)
{
    auto m = std::make_unique<MountLeast>(NextMountId(unit));
    m->owner = &unit;
    m->state = 2;
    // Without a record the mount is still added, with owner, state and id but no stores.
    if (const AnnexMount* rec = FindAnnexMount(mountRecordId)) {
        m->databaseId = mountRecordId;
        m->capacity = rec->capacity;
        m->mountFlags = rec->mountFlags;
        for (std::uint16_t id : rec->weaponRecs)
            if (const WeaponRec* w = FindWeaponRec(id)) AddStore(*m, *w);
    }
    return unit.mounts.Insert(std::move(m));
}

Mount* AddLoadoutMount(Unit& unit, std::uint16_t loadoutId, std::uint32_t* planeFlags)
{
    const AnnexLoadout* loadout = FindAnnexLoadout(loadoutId);
    // Left before anything is built, so an unknown loadout does not change the unit.
    if (!loadout) return nullptr;
    auto m = std::make_unique<MountLeast>(NextMountId(unit));
    m->owner = &unit;
    m->state = 2;
    m->mountFlags = kMountLoadout;
    m->databaseId = loadoutId;
    // One set of the weapon's storages per item carried: a count of 2 with one storage id appends
    // two.
    auto addFuel = [&unit](const AnnexWeapon& w, std::uint16_t times) {
        for (std::uint16_t i = 0; i < times; ++i)
            for (std::uint16_t id : w.fuelStorage) unit.fuelStorages.Append(new FuelStorage(id));
    };
    for (std::uint16_t id : loadout->weaponRecs) {
        const WeaponRec* rec = FindWeaponRec(id);
        const AnnexWeapon* w = rec ? FindAnnexWeapon(rec->weaponId) : nullptr;
        // A record whose weapon is unknown is dropped whole and gets no store either;
        // AddMountFromDatabase does not make this check.
        if (!w) continue;
        AddStore(*m, *rec);
        switch (w->weaponType) {
        case 128:
            // Comms are added once per record, whatever its count.
            for (std::uint16_t c : w->comms) AddCommFromDatabase(unit, c);
            break;
        case 512:
        case 1024: addFuel(*w, rec->count); break;
        case 8192:
            if (planeFlags) *planeFlags |= 0x2;
            addFuel(*w, rec->count);
            break;
        default: break;
        }
    }
    return unit.mounts.Insert(std::move(m));
}

Comm* AddCommFromDatabase(Unit& unit, std::uint16_t commRecordId)
{
    std::uint16_t next = 1;
    for (Comm* e = unit.comms.First(); e; e = IDListOf<Comm>::Next(e)) next = std::max<std::uint16_t>(next, e->GetId() + 1);
    auto comm = std::make_unique<Comm>(next);
    if (const AnnexComm* ac = FindAnnexComm(commRecordId)) {
        comm->commType = ac->commType;
        comm->range = ac->range;
        comm->databaseId = commRecordId;
    }
    return unit.comms.Insert(std::move(comm));
}

Mount* FindLoadoutMount(Unit& unit)
{
    for (Mount* m = unit.mounts.First(); m; m = IDListOf<Mount>::Next(m))
        if (m->mountFlags & kMountLoadout) return m;
    return nullptr;
}
