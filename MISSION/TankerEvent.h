#pragma once
// Least form of an air-to-air refuelling (19): its record and its rule that a receiver has at most one
// refuelling under way. The air operations subsystem gives it the steering and the fuel transfer.
#include <cstdint>

#include "Event/GameEvent.h"

class TankerEvent : public GameEvent {
public:
    TankerEvent() = default;
    TankerEvent(std::uint32_t amount, std::uint16_t receiverId, std::uint16_t tankerId)
        : receiverId(receiverId), tankerId(tankerId), amount(amount) {}

    /// Nothing yet: the transfer is not built.
    bool HandleEvent() override { return false; }
    /// Removes the receiver's other queued refuelling (19) and replenishment (21) events.
    void OnSchedule() override;
    std::uint8_t GetType() const override { return Code(EventType::Tanker); }
    std::uint16_t GetUnitId() const override { return receiverId; }
    /// u32 time, u16 receiver, u16 tanker, u32 amount.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

private:
    Datatype<std::uint16_t> receiverId;
    Datatype<std::uint16_t> tankerId;
    Datatype<std::uint32_t> amount;
};
