/*
 * Turns a weapon in flight onto the candidate target stored on it: the candidate becomes its
 * target, and its path is replaced by one point at the candidate's present location that carries
 * the attack event.
 */
#include "Event/SetTargetEvent.h"

#include "Arena/Arena.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/WeaponAttackEvent.h"
#include "navigation/PathPoint.h"

SetTargetEvent::SetTargetEvent(std::uint16_t weaponId) : weaponUnitId(weaponId)
{
    const Arena* world = CurrentWorld();
    // Without a world the clock counts as 0, so the event is due at 1.
    time = (world ? world->GameTime() : 0) + 1;
}

bool SetTargetEvent::HandleEvent()
{
    auto* weapon = dynamic_cast<Weapon*>(FindUnit(weaponUnitId));
    if (!weapon) return false;
    if (Unit* candidate = weapon->candidateTargetId != 0 ? FindUnit(weapon->candidateTargetId) : nullptr) {
        weapon->AcquireTarget(candidate->GetId());
        weapon->ClearPath();
        auto* point = new PathPoint();
        point->SetLocation(candidate->location);
        point->altitude = weapon->orderedAltitude.Get();
        point->AddEvent(new WeaponAttackEvent(*weapon));
        weapon->path.Append(point);
    }
    // Cleared even when the candidate no longer exists, so a stale pick is not used again.
    weapon->candidateTargetId = 0;
    weapon->candidateSize = 0;
    return false;
}

void SetTargetEvent::Read(ByteReader& r, const FormatVersion&)
{
    weaponUnitId = r.u16();
    time = r.u32();
}

void SetTargetEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(weaponUnitId);
    w.u32(time);
}
