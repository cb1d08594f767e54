#include "Arena/Components/Attacks.h"

std::uint32_t PendingAttack::WeaponsAllocated() const
{
    std::uint32_t n = 0;
    for (const AttackRec& a : attacks) n += a.weaponCount;
    return n;
}

void PendingAttack::Write(ByteWriter& w) const
{
    w.u16(GetId());
    if (!w.count16(attacks.size(), "attack records")) return;
    for (const AttackRec& a : attacks) {
        w.u16(a.targetContactId);
        w.u16(a.mountId);
        w.u16(a.weaponEntryId);
        w.u16(a.weaponCount);
    }
}

void PendingAttack::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    const std::uint16_t n = r.u16();
    if (!r.CheckCount(n, 8, "attack records")) return;
    std::vector<AttackRec> read(n);
    for (AttackRec& a : read) {
        a.targetContactId = r.u16();
        a.mountId = r.u16();
        a.weaponEntryId = r.u16();
        a.weaponCount = r.u16();
    }
    if (!r.ok()) return;
    SetId(id);
    attacks = std::move(read);
}

void ActualAttack::Write(ByteWriter& w) const
{
    w.u16(GetId());
    if (!w.count16(weaponIds.size(), "weapons in flight")) return;
    for (std::uint16_t id : weaponIds) w.u16(id);
}

void ActualAttack::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    const std::uint16_t n = r.u16();
    if (!r.CheckCount(n, 2, "weapons in flight")) return;
    std::vector<std::uint16_t> read(n);
    for (std::uint16_t& w : read) w = r.u16();
    if (!r.ok()) return;
    SetId(id);
    weaponIds = std::move(read);
}
