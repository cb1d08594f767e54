#include "Arena/Components/Mount.h"

std::uint16_t Mount::GetMaxRange(std::uint32_t targetType, int) const { return (targetTypes & targetType) ? maxRange : 0; }

std::uint16_t Mount::GetMinRange(std::uint32_t targetType) const { return (targetTypes & targetType) ? minRange : 65535; }

std::uint16_t Mount::CountWeapons(int, std::uint32_t targetType) const { return (targetTypes & targetType) ? count : 0; }

Mount::WeaponEntry* Mount::FindWeapon(std::uint16_t weaponEntryId)
{
    for (WeaponEntry& e : weapons)
        if (e.id == weaponEntryId) return &e;
    return nullptr;
}

void Mount::Write(ByteWriter& w) const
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
    }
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
    if (!r.CheckCount(n, 4, "mount weapons")) return;
    weapons.assign(n, {});
    for (WeaponEntry& e : weapons) {
        e.id = r.u16();
        e.count = r.u16();
    }
    if (r.ok()) SetId(id);
}
