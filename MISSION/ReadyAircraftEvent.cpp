#include "MISSION/ReadyAircraftEvent.h"

#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/AirFacility.h"

bool ReadyAircraftEvent::HandleEvent()
{
    Unit* host = FindUnit(hostId);
    PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
    PlaneRec* entry = list ? list->Find(entryId) : nullptr;
    Arena* world = CurrentWorld();
    if (!entry || !world) return false;
    if (phase == 0) {
        phase = 1;
        entry->status |= kReadying;
        time = world->GameTime() + kDefaultReady_s;
        return true;
    }
    entry->status = (entry->status & ~kReadying) | PlaneRec::kReadyBits;
    return false;
}

void ReadyAircraftEvent::Read(ByteReader& r, const FormatVersion& fileVersion)
{
    phase = r.u8();
    entryId = r.u16();
    loadout = r.u16();
    hostId = r.u16();
    carried1 = r.u16();
    carried2 = r.u16();
    spare = r.u16();
    time = r.u32();
    if (fileVersion >= FormatVersion(3, 7, 0, 0)) {
        requestedDelay = r.u16();
    } else {
        const Arena* world = CurrentWorld();
        const std::int64_t left = std::int64_t{time} - (world ? world->GameTime() : 0) + 59;
        requestedDelay = static_cast<std::uint16_t>(left > 0 ? left / 60 : 0);
    }
}

void ReadyAircraftEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u8(phase);
    w.u16(entryId);
    w.u16(loadout);
    w.u16(hostId);
    w.u16(carried1);
    w.u16(carried2);
    w.u16(spare);
    w.u32(time);
    w.u16(requestedDelay);
}

GameEvent* ReadyAircraftEvent::Clone() const
{
    auto* e = new ReadyAircraftEvent(entryId, loadout, hostId, requestedDelay);
    e->carried1 = carried1.Get();
    e->carried2 = carried2.Get();
    e->time = time.Get();
    e->phase = phase;
    return e;
}
