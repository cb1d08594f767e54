/*
 * Carries station keeping through the event queue by ids, looking up unit, group and station
 * afresh when an event is handled, since any of them may have gone by then. StationEvent marks the
 * member in station and has the group update its formation, while KeepStationEvent passes the
 * order to the record. Both handlers return false, so neither event repeats.
 */
#include "Arena/Formation/StationEvents.h"

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/StationRecord.h"

// ---- StationEvent ----

StationEvent::StationEvent(std::uint16_t unit, std::uint32_t when) : unitId(unit)
{
    const Unit* u = FindUnit(unit);
    // An unknown unit gives group 0.
    groupId = u ? u->groupId.Get() : 0;
    time = when;
}

StationEvent::StationEvent(std::uint16_t group, std::uint16_t unit, std::uint32_t when) : groupId(group), unitId(unit)
{
    time = when;
}

bool StationEvent::HandleEvent()
{
    Unit* u = FindUnit(unitId);
    // Done before the unit check, so waiting events of a vanished unit are cleared too.
    RemoveUnitEvents(Code(EventType::Station), unitId);
    if (!u) return false;
    Unit* group = FindUnit(groupId);
    // A member that has changed groups meanwhile leaves both alone.
    if (!group || u->groupId != group->groupId) return false;
    if (StationRecord* s = group->FindMemberStation(unitId)) s->state = StationRecord::kInStation;
    group->UpdateFormation(0);
    return false;
}

void StationEvent::Read(ByteReader& r, const FormatVersion&)
{
    groupId.SetRaw(r.u16());
    unitId.SetRaw(r.u16());
    time.SetRaw(r.u32());
}

void StationEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(groupId);
    w.u16(unitId);
    w.u32(time);
}

// ---- KeepStationEvent ----

void KeepStationEvent::OnSchedule() { RemoveUnitEvents(Code(EventType::KeepStation), unitId); }

bool KeepStationEvent::HandleEvent()
{
    RemoveUnitEvents(Code(EventType::KeepStation), unitId);
    const Unit* u = FindUnit(unitId);
    if (!u || u->groupId == 0) return false;
    // The group is taken from the unit now, so a member that changed groups is served by its new
    // one.
    Unit* group = FindUnit(u->groupId);
    if (!group) return false;
    if (StationRecord* s = group->FindMemberStation(unitId)) s->KeepStation();
    return false;
}

void KeepStationEvent::Read(ByteReader& r, const FormatVersion&)
{
    unitId.SetRaw(r.u16());
    time.SetRaw(r.u32());
}

void KeepStationEvent::Write(ByteWriter& w) const
{
    // The type byte precedes the fields that Read expects.
    w.u8(GetType());
    w.u16(unitId);
    w.u32(time);
}
