/*
 * Builds, saves, loads and copies the event that ties a weapon to its target, both held as ids
 * rather than pointers.
 */
#include "Event/WeaponAttackEvent.h"

#include "Arena/Entities/Unit.h"

WeaponAttackEvent::WeaponAttackEvent(const Unit& weapon) : targetId(weapon.targetId.Get()), weaponUnitId(weapon.GetId()) {}

void WeaponAttackEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    targetId = r.u16();
    weaponUnitId = r.u16();
}

void WeaponAttackEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u16(targetId);
    w.u16(weaponUnitId);
}

GameEvent* WeaponAttackEvent::Clone() const
{
    // Copied field by field, so a field added to the event must be added here too.
    auto* e = new WeaponAttackEvent;
    e->time = time.Get();
    e->targetId = targetId.Get();
    e->weaponUnitId = weaponUnitId.Get();
    return e;
}
