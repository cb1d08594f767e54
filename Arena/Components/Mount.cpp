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

void Mount::AdvanceCycle(std::uint32_t seconds)
{
    const std::int32_t a = static_cast<std::int32_t>(std::min<std::uint32_t>(seconds, 0x7FFF));
    const std::int32_t r = rateOfFire;
    std::int32_t t = timer, k = readyShots;
    if (r >= 1) {
        if (a >= r) {
            k = a / r;
            t = r - a % r;
        } else if (k != 0) {
            k = 1;
            t = 0;
        } else if (t != 0) {
            t -= a;
            if (t < 1) {
                t = 0;
                k = 1;
            }
        } else {
            t = r - a;
        }
    } else if (k > 0) {
        t = r;
    } else if (t < 0) {
        // Slow fire counts 30-second units: k holds the seconds gathered toward the next unit.
        k += a;
        if (k >= 0) {
            ++t;
            if (t != 0) k -= 30;
        }
        if (t == 0) {
            t = 30 - k;
            k = 0;
        }
    } else {
        t -= a;
        if (t < 1) {
            t = r;
            k = 1;
        }
    }
    timer = static_cast<std::int8_t>(std::clamp<std::int32_t>(t, -128, 127));
    readyShots = static_cast<std::int8_t>(std::clamp<std::int32_t>(k, -128, 127));
}

bool Mount::TakeShot()
{
    if (rateOfFire == 0) return true;
    if (readyShots <= 0) return false;
    --readyShots;
    if (readyShots == 0 && timer == 0) timer = rateOfFire;
    return true;
}

namespace {
MountFiring& Firing()
{
    static MountFiring f;
    return f;
}
}  // namespace

void SetMountFiring(MountFiring firing) { Firing() = std::move(firing); }
const MountFiring& GetMountFiring() { return Firing(); }
