#pragma once
// Least form of the order that launches the aircraft of one entry of a host: it carries the host, the
// entry and the air group the launch forms, and travels with the event queue; a group handing its
// aircraft to a member redirects it. The air operations give it its launches.
#include <cstdint>
#include <vector>

#include "Event/GameEvent.h"
#include "common/ListOfFileMgr.h"
#include "navigation/PathPoint.h"

class LaunchAircraftEvent : public GameEvent {
public:
    /// Due at 15 s.
    LaunchAircraftEvent();
    LaunchAircraftEvent(std::uint16_t host, std::uint16_t entry);

    bool HandleEvent() override { return false; }
    std::uint8_t GetType() const override { return Code(EventType::LaunchAircraft); }
    std::uint16_t GetUnitId() const override { return hostId; }
    /// u32 time, path, u16 host, u16 entry, two u16 spares, id list (u16 count, u16 ids), u16 group
    /// size, u16 group counter.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    ListOfFileMgr<PathPoint> path;
    Datatype<std::uint16_t> hostId;
    Datatype<std::uint16_t> entryId;
    std::uint16_t spare[2] = {};
    std::vector<std::uint16_t> ids;
    std::uint16_t groupSize = 0;
    std::uint16_t groupCounter = 0;
};
