#include "MISSION/TankerEvent.h"

#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"

void TankerEvent::OnSchedule()
{
    Arena* world = CurrentWorld();
    if (!world) return;
    world->Events().RemoveUnitEvents(receiverId, Code(EventType::Tanker));
    world->Events().RemoveUnitEvents(receiverId, Code(EventType::UnderwayReplenishment));
}

void TankerEvent::Read(ByteReader& r, const FormatVersion&)
{
    time.SetRaw(r.u32());
    receiverId.SetRaw(r.u16());
    tankerId.SetRaw(r.u16());
    amount.SetRaw(r.u32());
}

void TankerEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u16(receiverId);
    w.u16(tankerId);
    w.u32(amount);
}
