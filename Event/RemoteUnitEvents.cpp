/*
 * Marks a unit's mission record when its sensors are set by hand, and streams that event and a
 * unit snapshot. Each Write begins with a type byte that the matching Read does not consume, so it
 * must be taken off the stream first.
 */
#include "Event/RemoteUnitEvents.h"

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/MissionUnitRec.h"

bool UserSensorSetEvent::HandleEvent()
{
    // A unit without a mission record is passed over.
    if (MissionUnitRec* rec = GetMissionUnitRec(unitId)) rec->flags.SetBits(MissionUnitRec::kSensorsSetByUser);
    return false;
}

void UserSensorSetEvent::Read(ByteReader& r, const FormatVersion&)
{
    unitId = r.u16();
    time = r.u32();
}

void UserSensorSetEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(unitId);
    w.u32(time);
}

GameEvent* UserSensorSetEvent::Clone() const
{
    auto* e = new UserSensorSetEvent(unitId);
    // The constructor takes only the unit id, so the time is copied separately.
    e->SetTime(time);
    return e;
}

// Fields carry no tags: order and widths must match Write, or later values shift.
void RemoteUnitUpdateEvent::Read(ByteReader& r, const FormatVersion&)
{
    name.SetRaw(r.str16());
    unitId = r.u16();
    valueA = r.u16();
    valueB = r.u8();
    valueC = r.u16();
    latitude = r.i32();
    longitude = r.i32();
    valueD = r.i16();
    valueE = r.i32();
    valueF = r.u16();
    valueG = r.u32();
    valueH = r.u8();
}

void RemoteUnitUpdateEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.str16(name.Get());
    w.u16(unitId);
    w.u16(valueA);
    w.u8(valueB);
    w.u16(valueC);
    w.i32(latitude);
    w.i32(longitude);
    w.i16(valueD);
    w.i32(valueE);
    w.u16(valueF);
    w.u32(valueG);
    w.u8(valueH);
}
