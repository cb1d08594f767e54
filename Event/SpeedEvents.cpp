/*
 * Applies a batch of speed points to a unit one by one, IsHit telling loss from repair.
 */
#include "Event/SpeedEvents.h"

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"

bool SpeedPointsEvent::HandleEvent()
{
    Unit* u = FindUnit(GetUnitId());
    if (!u) return false;
    // The stored count itself runs down, so it is 0 afterwards.
    while (count > 0) {
        u->ApplySpeedHit(IsHit());
        count = static_cast<std::uint8_t>(count - 1);
    }
    return false;
}

void SpeedPointsEvent::Read(ByteReader& r, const FormatVersion&)
{
    unitId = r.u32();
    count = r.u8();
}

void SpeedPointsEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(unitId);
    w.u8(count);
}
