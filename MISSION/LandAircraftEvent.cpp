#include "MISSION/LandAircraftEvent.h"

void LandAircraftEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    unitId = r.u32();
    hostId = r.u32();
}

void LandAircraftEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u32(unitId);
    w.u32(hostId);
}

GameEvent* LandAircraftEvent::Clone() const
{
    auto* e = new LandAircraftEvent;
    e->time = time.Get();
    e->unitId = unitId.Get();
    e->hostId = hostId.Get();
    return e;
}
