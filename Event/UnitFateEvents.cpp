/*
 * Carries out a unit's queued fate when it comes due: a victory check after damage, marking and
 * queued deletion on destruction, or transfer to another side. Scheduling one first clears the
 * unit's queued events of the same type, and a destruction clears pending damage checks too.
 * Handlers look the unit up again by id and do nothing when it is not found.
 */
#include "Event/UnitFateEvents.h"

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "gameui/Game2UI.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryHooks.h"

// Compares before clearing, so a side whose current choice is another unit keeps it.
void ReleaseCurrentUnitChoice(std::uint16_t sideId, std::uint16_t unitId)
{
    if (Side* side = FindSide(sideId); side && side->operations.CurrentUnit() == unitId)
        side->operations.SetCurrentUnit(0);
}

bool UnitDamagedEvent::HandleEvent()
{
    if (Unit* u = FindUnit(GetUnitId())) CheckVictoryConditions(*u);
    return false;
}

void UnitDamagedEvent::OnSchedule() { RemoveUnitEvents(GetType(), GetUnitId()); }

void UnitDamagedEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    unitId = r.u32();
}

void UnitDamagedEvent::Write(ByteWriter& w) const
{
    // The type byte goes out first but Read starts at the time, so whoever loads the event must
    // already have taken that byte.
    w.u8(GetType());
    w.u32(time);
    w.u32(unitId);
}

bool UnitDestroyedEvent::HandleEvent()
{
    Unit* u = FindUnit(GetUnitId());
    if (!u) return false;
    u->SetFlags(Unit::kFlagRemoved);
    ReleaseCurrentUnitChoice(u->sideId, u->GetId());
    u->ScheduleDeletion(delay);
    // The victory check for the loss and the unit's own destruction message.
    u->OnDestroyed();
    return false;
}

void UnitDestroyedEvent::OnSchedule()
{
    RemoveUnitEvents(Code(EventType::UnitDamaged), GetUnitId());
    RemoveUnitEvents(GetType(), GetUnitId());
}

void UnitDestroyedEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    unitId = r.u32();
    delay = r.u32();
}

void UnitDestroyedEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u32(unitId);
    w.u32(delay);
}

bool UnitSetSideEvent::HandleEvent()
{
    Unit* u = FindUnit(GetUnitId());
    if (!u) return false;
    // Runs before SetSide, while sideId still names the side being left.
    ReleaseCurrentUnitChoice(u->sideId, u->GetId());
    const auto side = static_cast<std::uint16_t>(sideId.Get());
    u->SetSide(side, true, true);
    // Mission 0 skips the assignment; otherwise the mission is looked for on the new side.
    if (missionId != 0)
        if (Side* s = FindSide(side)) s->operations.MoveUnitFromCurrent(u->GetId(), missionId, false);
    RefreshView(0);
    return false;
}

void UnitSetSideEvent::OnSchedule() { RemoveUnitEvents(GetType(), GetUnitId()); }

void UnitSetSideEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    unitId = r.u32();
    sideId = r.i16();
    missionId = r.u16();
}

void UnitSetSideEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u32(unitId);
    w.i16(sideId);
    w.u16(missionId);
}
