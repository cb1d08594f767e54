#pragma once
// Readying of one aircraft entry (14): the first run marks the entry readying and comes back at the
// loadout's ready time (never earlier than a readying it replaces); the second makes it ready, tells
// the player and merges it into an identical ready entry of the host.
#include <cstdint>

#include "Event/GameEvent.h"

class ReadyAircraftEvent : public GameEvent {
public:
    static constexpr std::uint32_t kDefaultReady_s = 1800;
    static constexpr std::uint32_t kReadying = 0x20;
    static constexpr std::size_t kMessageLimit = 200;

    ReadyAircraftEvent() = default;
    ReadyAircraftEvent(std::uint16_t entryId, std::uint16_t loadout, std::uint16_t host, std::uint16_t requestedDelay = 0xFFFF,
                       std::uint16_t carried1 = 0, std::uint16_t carried2 = 0)
        : entryId(entryId), loadout(loadout), hostId(host), carried1(carried1), carried2(carried2), requestedDelay(requestedDelay)
    {
    }

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::ReadyAircraft); }
    std::uint16_t GetUnitId() const override { return hostId; }
    void SetUnitId(std::uint16_t id) override { hostId = id; }
    /// Phase, u16 entry, loadout, host, two carried values, spare, u32 time, u16 requested delay (saved
    /// games from 3.7.0.0 and recordings from 1.0.4.0 on; before, worked out from the time).
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override;

    std::uint8_t phase = 0;
    Datatype<std::uint16_t> entryId, loadout, hostId;
    Datatype<std::uint16_t> carried1, carried2, spare;
    Datatype<std::uint16_t> requestedDelay{0xFFFF};

private:
    void ReportReady(const class PlaneRec& entry) const;
};
