#include "Arena/Components/Mount.h"

#include <algorithm>

std::uint16_t Mount::GetMaxRange(std::uint32_t targetType, int) const { return (targetTypes & targetType) ? maxRange : 0; }

std::uint16_t Mount::GetMinRange(std::uint32_t targetType) const { return (targetTypes & targetType) ? minRange : 65535; }

std::uint16_t Mount::CountWeapons(int, std::uint32_t targetType) const { return (targetTypes & targetType) ? count : 0; }

std::uint16_t Mount::NextWeaponId() const
{
    std::uint16_t top = 0;
    for (const WeaponEntry& e : weapons) top = std::max(top, e.id);
    return static_cast<std::uint16_t>(top + 1);
}

std::uint16_t Mount::LoadUnitsUsed() const
{
    std::uint32_t sum = 0;
    for (const WeaponEntry& e : weapons) sum += e.LoadUnits();
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(sum, 0xFFFF));
}

void Mount::RecalculateFreeCapacity()
{
    const std::uint16_t used = LoadUnitsUsed();
    freeCapacity = used > capacity ? 0 : static_cast<std::uint16_t>(capacity - used);
}

Mount::WeaponEntry* Mount::FindWeapon(std::uint16_t weaponEntryId)
{
    for (WeaponEntry& e : weapons)
        if (e.id == weaponEntryId) return &e;
    return nullptr;
}

void Mount::Write(ByteWriter& w)
{
    w.u16(GetId());
    w.u32(state);
    w.u16(databaseId);
    w.u16(capacity);
    w.u32(mountFlags);
    w.u32(targetTypes);
    w.u16(maxRange);
    w.u16(minRange);
    w.u16(count);
    if (!w.count16(weapons.size(), "mount weapons")) return;
    for (const WeaponEntry& e : weapons) {
        w.u16(e.id);
        w.u16(e.count);
        w.u16(e.weaponId);
        w.u16(e.maxCount);
        w.i8(e.rateOfFire);
        w.u8(e.loadSize);
    }
    w.i8(rateOfFire);
    w.u16(arcs);
    w.u16(freeCapacity);
    sensors.Write(w);
}

void Mount::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    state = r.u32();
    databaseId = r.u16();
    capacity = r.u16();
    mountFlags = r.u32();
    targetTypes = r.u32();
    maxRange = r.u16();
    minRange = r.u16();
    count = r.u16();
    const std::uint16_t n = r.u16();
    if (!r.CheckCount(n, 10, "mount weapons")) return;
    weapons.assign(n, {});
    for (WeaponEntry& e : weapons) {
        e.id = r.u16();
        e.count = r.u16();
        e.weaponId = r.u16();
        e.maxCount = r.u16();
        e.rateOfFire = r.i8();
        e.loadSize = r.u8();
    }
    rateOfFire = r.i8();
    arcs = r.u16();
    freeCapacity = r.u16();
    if (!r.ok() || !sensors.Read(r)) return;
    if (r.ok()) SetId(id);
}
