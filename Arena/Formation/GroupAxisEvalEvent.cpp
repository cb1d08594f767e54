/*
 * Keeps a repeating axis evaluation queued for a group: handling it removes the group's others of
 * this type, evaluates, moves its own time on and returns true to stay queued.
 */
#include "Arena/Formation/GroupAxisEvalEvent.h"

#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/WorldAccessors.h"

namespace {
std::uint32_t Now()
{
    const Arena* world = CurrentWorld();
    return world ? world->GameTime() : 0;
}
}  // namespace

GroupAxisEvalEvent::GroupAxisEvalEvent(std::uint16_t id) : groupId(id) { time = Now() + kInterval; }

GroupAxisEvalEvent::GroupAxisEvalEvent(std::uint16_t id, std::uint32_t when) : groupId(id) { time = when; }

bool GroupAxisEvalEvent::HandleEvent()
{
    RemoveUnitEvents(GetType(), groupId);
    Group* g = FindGroup(groupId);
    if (!g || g->IsRemoved()) return false;
    g->EvaluateAxes();
    const Arena* world = CurrentWorld();
    // Counted from the present time, not the due time: due at 900 but handled at 905, it comes
    // again at 1805.
    time = (world ? world->GameTime() : time.Get()) + kInterval;
    return true;
}

void GroupAxisEvalEvent::Read(ByteReader& r, const FormatVersion&)
{
    groupId.SetRaw(r.u16());
    time.SetRaw(r.u32());
}

void GroupAxisEvalEvent::Write(ByteWriter& w) const
{
    // Read does not take this type byte, so it must already have been consumed.
    w.u8(GetType());
    w.u16(groupId);
    w.u32(time);
}

void ScheduleGroupAxisEval(std::uint16_t groupId, std::uint32_t when) { ScheduleEvent(new GroupAxisEvalEvent(groupId, when)); }
