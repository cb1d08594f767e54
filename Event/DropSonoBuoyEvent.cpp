/*
 * Drops one sonobuoy from a unit's stores and keeps the mount's free room in step. The handler
 * turns down positions where no buoy can go, has FindDropSonobuoy pick the store, deploys one buoy
 * from it and then adjusts the mount. Every outcome returns false, so the event is not requeued
 * and a failed drop is not tried again.
 */
#include "Event/DropSonoBuoyEvent.h"

#include <algorithm>
#include <string>

#include "Arena/Components/Mount.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DamageEffectEvents.h"
#include "Map/Map.h"

#include "Arena/Components/Weapon.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"

namespace {
constexpr std::int32_t kInvalidLatitude = 0x7FFFFFFF;
}

std::uint16_t FindAnySonobuoy(Unit& u, Mount** mount, WeaponRec** entry)
{
    Mount* bestMount = nullptr;
    WeaponRec* best = nullptr;
    for (Mount* m = u.mounts.First(); m; m = IDListOf<Mount>::Next(m))
        for (WeaponRec& e : m->weapons) {
            // Only a strictly larger count replaces the best so far: of stores holding 4, 6 and 6
            // buoys, the first 6 wins. Testing the count first spares the annex lookup for entries
            // that cannot win.
            if (e.count == 0 || (best && e.count <= best->count)) continue;
            const AnnexWeapon* w = FindAnnexWeapon(e.weaponId);
            if (!w || w->weaponType != weapon::kSonobuoy) continue;
            bestMount = m;
            best = &e;
        }
    if (!best) return 0;
    if (mount) *mount = bestMount;
    if (entry) *entry = best;
    return best->weaponId;
}

std::uint16_t FindDropSonobuoy(Unit& u, std::uint8_t kind, Unit** carrier, Mount** mount, WeaponRec** entry)
{
    if (const std::uint16_t id = u.FindSonobuoy(kind, carrier, mount, entry)) return id;
    // The store search ranks buoys by their hearing, and a plain request would pass over every buoy that
    // hears at all: a request of no particular kind takes the fullest store.
    if ((kind & 0xF) != 0) return 0;
    const std::uint16_t id = FindAnySonobuoy(u, mount, entry);
    if (id && carrier) *carrier = &u;
    return id;
}

bool DropSonoBuoyEvent::HandleEvent()
{
    Unit* u = FindUnit(unitId);
    if (!u || u->location.latitude == kInvalidLatitude) return false;
    const Map* map = CurrentMap();
    if (!map || !map->Contains(u->location) || map->IsLand(u->location) || map->IsIce(u->location)) return false;
    Unit* carrier = nullptr;
    Mount* mount = nullptr;
    Mount::WeaponEntry* entry = nullptr;
    if (FindDropSonobuoy(*u, buoyKind, &carrier, &mount, &entry) == 0 || !carrier || !mount || !entry) return false;
    // Taken before the deployment, which can change the entry's load; the drop in load is the room
    // gained.
    const std::uint32_t loadsBefore = entry->LoadUnits();
    // Kind 0x12 gives state 2 but 0x02 gives 1: the active kind bit alone does not start the
    // sensor active.
    const std::uint32_t state = (buoyKind & kActiveStart) ? 2 : 1;
    if (!mount->DeploySonobuoy(*entry, 1, carrier->location, state, lineId)) return false;
    mount->currentWeapon = entry->weaponId;
    // A load emptied frees its room; a mount that showed none free counts again.
    if (mount->freeCapacity > 0) {
        // The min keeps the unsigned subtraction from wrapping: 3 before and 2 after frees 1,
        // while 2 before and 3 after frees 0.
        const std::uint32_t freed = loadsBefore - std::min<std::uint32_t>(loadsBefore, entry->LoadUnits());
        mount->freeCapacity = static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFF, mount->freeCapacity + freed));
    } else {
        mount->RecalculateFreeCapacity();
    }
    return false;
}

void DropSonoBuoyEvent::Read(ByteReader& r, const FormatVersion&)
{
    unitId = r.u16();
    lineId = r.u16();
    buoyKind = r.u8();
    time = r.u32();
}

void DropSonoBuoyEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(unitId);
    w.u16(lineId);
    w.u8(buoyKind);
    w.u32(time);
}

bool DropSonoBuoyEvent::Describe(char* text, std::uint16_t length) const
{
    std::string s = "Drop ";
    // The start bit counts in this comparison too, so kind 0x11 reads just "Drop sonobuoy".
    if (buoyKind == kDirectional) s += "directional ";
    else if (buoyKind == kActive) s += "active ";
    s += "sonobuoy";
    return DescribeText(s.c_str(), text, length);
}
