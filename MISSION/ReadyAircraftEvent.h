#pragma once
// Least form of the readying of one aircraft entry (14): the first run marks the entry readying and
// comes back at its ready time, the second makes it ready. The air operations give it the loadout's
// ready time, the player's message and the merge into an identical ready entry.
#include <cstdint>

#include "Event/GameEvent.h"

class ReadyAircraftEvent : public GameEvent {
public:
    static constexpr std::uint32_t kDefaultReady_s = 1800;
    static constexpr std::uint32_t kReadying = 0x20;

    ReadyAircraftEvent() = default;
    ReadyAircraftEvent(std::uint16_t entryId, std::uint16_t loadout, std::uint16_t host, std::uint16_t requestedDelay = 0xFFFF)
        : entryId(entryId), loadout(loadout), hostId(host), requestedDelay(requestedDelay)
    {
    }

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::ReadyAircraft); }
    std::uint16_t GetUnitId() const override { return hostId; }
    void SetUnitId(std::uint16_t id) override { hostId = id; }
    /// Phase, u16 entry, loadout, host, two carried values, spare, u32 time, u16 requested delay (files
    /// from 3.7.0.0 on; before, worked out from the time).
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override;

    std::uint8_t phase = 0;
    Datatype<std::uint16_t> entryId, loadout, hostId;
    Datatype<std::uint16_t> carried1, carried2, spare;
    Datatype<std::uint16_t> requestedDelay{0xFFFF};
};
