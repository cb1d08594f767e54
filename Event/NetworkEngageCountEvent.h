#pragma once
// Recounts which members of a network engage each of its contacts (85), after its membership changed.
#include <cstdint>

#include "Event/GameEvent.h"

class NetworkEngageCountEvent : public GameEvent {
public:
    NetworkEngageCountEvent() = default;
    explicit NetworkEngageCountEvent(std::uint16_t networkId) : networkId(networkId) {}

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::NetworkEngageCount); }
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    std::uint16_t NetworkId() const { return networkId; }

private:
    Datatype<std::uint16_t> networkId;
};
