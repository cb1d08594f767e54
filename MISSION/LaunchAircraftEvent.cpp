#include "MISSION/LaunchAircraftEvent.h"

LaunchAircraftEvent::LaunchAircraftEvent() { time = 15; }

LaunchAircraftEvent::LaunchAircraftEvent(std::uint16_t host, std::uint16_t entry) : LaunchAircraftEvent()
{
    hostId = host;
    entryId = entry;
}

void LaunchAircraftEvent::Read(ByteReader& r, const FormatVersion&)
{
    time.SetRaw(r.u32());
    if (!r.ok() || !path.Read(r)) return;
    hostId.SetRaw(r.u16());
    entryId.SetRaw(r.u16());
    spare[0] = r.u16();
    spare[1] = r.u16();
    const std::uint16_t n = r.u16();
    if (!r.ok()) return;
    if (std::size_t{n} * 2 > r.Left()) {
        r.Fail("launch event: " + std::to_string(n) + " ids beyond the bytes left");
        return;
    }
    ids.clear();
    for (std::uint16_t i = 0; i < n; ++i) ids.push_back(r.u16());
    groupSize = r.u16();
    groupCounter = r.u16();
}

void LaunchAircraftEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    const_cast<ListOfFileMgr<PathPoint>&>(path).Write(w);
    w.u16(hostId);
    w.u16(entryId);
    w.u16(spare[0]);
    w.u16(spare[1]);
    w.u16(static_cast<std::uint16_t>(ids.size()));
    for (std::uint16_t id : ids) w.u16(id);
    w.u16(groupSize);
    w.u16(groupCounter);
}
