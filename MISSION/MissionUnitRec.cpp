#include "MISSION/MissionUnitRec.h"

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "scenario/Side.h"

void MissionUnitRec::Write(ByteWriter& w) const
{
    w.u16(unitId);
    w.u16(zoneWaypoint);
    w.u16(task);
    w.u16(spare);
    w.u16(count);
    w.u16(groupId);
    w.u8(isGroup);
    w.u8(flags);
    w.u16(taskTarget);
    w.u32(taskData);
    w.u16(homeMission);
    w.u16(rejoinGroup);
}

bool MissionUnitRec::Read(ByteReader& r)
{
    unitId = r.u16();
    zoneWaypoint = r.u16();
    task = r.u16();
    spare = r.u16();
    count = r.u16();
    groupId = r.u16();
    isGroup = r.u8();
    flags.SetRaw(r.u8());
    taskTarget = r.u16();
    taskData = r.u32();
    homeMission = r.u16();
    rejoinGroup = r.u16();
    return r.ok();
}

MissionUnitRec* GetMissionUnitRec(std::uint16_t unitId)
{
    Unit* u = FindUnit(unitId);
    if (!u) return nullptr;
    Side* side = FindSide(u->sideId);
    if (!side) return nullptr;
    return side->operations.FindUnitRec(unitId);
}
