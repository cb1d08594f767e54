#include "Arena/Formation/GroupAxisEvalEvent.h"

#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/WorldAccessors.h"

GroupAxisEvalEvent::GroupAxisEvalEvent(std::uint16_t id, std::uint32_t when) : groupId(id) { time = when; }

bool GroupAxisEvalEvent::HandleEvent()
{
    Group* g = FindGroup(groupId);
    if (!g || g->IsRemoved()) return false;
    g->EvaluateThreatAxes(g->NetworkContacts());
    const Arena* world = CurrentWorld();
    time = (world ? world->GameTime() : time.Get()) + kInterval;
    return true;
}

void GroupAxisEvalEvent::Read(ByteReader& r, const FormatVersion&)
{
    groupId = r.u16();
    time = r.u32();
}

void GroupAxisEvalEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(groupId);
    w.u32(time);
}

void ScheduleGroupAxisEval(std::uint16_t groupId, std::uint32_t when) { ScheduleEvent(new GroupAxisEvalEvent(groupId, when)); }
