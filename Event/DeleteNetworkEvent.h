#pragma once
// Deletes a data-link network that has no members left (80). Scheduled by the world tick's network
// pass and by a network losing its last member.
#include <cstdint>

#include "Event/GameEvent.h"

class DeleteNetworkEvent : public GameEvent {
public:
    DeleteNetworkEvent() = default;
    /// Due at the current game time.
    explicit DeleteNetworkEvent(std::uint16_t networkId);

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::DeleteNetwork); }
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    std::uint16_t NetworkId() const { return networkId; }

private:
    Datatype<std::uint16_t> networkId;
};
