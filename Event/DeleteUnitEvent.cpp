#include "Event/DeleteUnitEvent.h"

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"

DeleteUnitEvent::DeleteUnitEvent(std::uint16_t id, std::uint32_t when) : unitId(id) { time = when; }

bool DeleteUnitEvent::HandleEvent()
{
    if (Arena* world = CurrentWorld())
        if (Unit* u = world->Units().Find(unitId)) world->Units().Erase(u);
    return false;
}

void DeleteUnitEvent::Read(ByteReader& r, const FormatVersion&)
{
    unitId = r.u16();
    time = r.u32();
}

void DeleteUnitEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(unitId);
    w.u32(time);
}
