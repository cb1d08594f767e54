#pragma once
// The order that launches the aircraft of one entry of a host (15), one aircraft per handling, 120 s
// apart, each through a new-unit event due 119 s later; it waits for the entry to be ready and forms
// an air group ahead of each batch. Taken out of the queue before it is done, it is cancelled: the
// aircraft announced but not yet in the world go back into the entry.
#include <cstdint>
#include <vector>

#include "Event/GameEvent.h"
#include "common/ListOfFileMgr.h"
#include "navigation/PathPoint.h"

class Unit;

class LaunchAircraftEvent : public GameEvent {
public:
    static constexpr std::uint32_t kInterval_s = 120;
    /// Due at 15 s.
    LaunchAircraftEvent();
    /// Marks the entry launching; an entry already launching makes this event's host 0 (it does nothing).
    LaunchAircraftEvent(std::uint16_t host, std::uint16_t entry);

    bool HandleEvent() override;
    /// Undoes the launches not yet made: queued new-unit events of the entry leave the queue (no loss
    /// reported), the entry gets its aircraft and host space back and, with aircraft left, stops
    /// launching and is ready again. Run by whoever takes a live launch out of the queue.
    void CancelLaunch();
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

/// Takes the queued launch event out of the queue, cancels it and deletes it.
void CancelAircraftLaunch(LaunchAircraftEvent* event);
/// Space of `n` aircraft slots on a host given back (release) or taken (use); hosts without space
/// bookkeeping ignore it.
void ReleaseAircraftSpaceOf(Unit& host, std::uint16_t n);
void UseAircraftSpaceOf(Unit& host, std::uint16_t n);
/// The largest runway class the host's air facilities launch from (0xFF for hosts without facilities).
std::uint8_t LargestLaunchRunwayClass(Unit& host);
