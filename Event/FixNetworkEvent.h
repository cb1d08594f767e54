#pragma once
// After a unit of a side left its data-link network, the player's displayed network follows the side's
// selected unit again (81).
#include <cstdint>

#include "Event/GameEvent.h"

class FixNetworkEvent : public GameEvent {
public:
    explicit FixNetworkEvent(std::uint16_t side = 0) : sideId(side) {}
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::FixNetwork); }
    /// u16 side, u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override { return new FixNetworkEvent(sideId); }

    Datatype<std::uint16_t> sideId;
};
