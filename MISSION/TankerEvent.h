#pragma once
// One air-to-air refuelling (19): a tanker aircraft or air group gives a promised amount of aviation
// fuel to one receiver. The receiver is steered to the tanker's position and altitude; once within a
// nautical mile at the same altitude fuel flows once per clock second (50 units per game second), and
// both are released when the amount is given or the tanker is dry. A receiver has at most one
// refuelling under way; the tanker's promised fuel holds what it still owes.
#include <cstdint>

#include "Event/GameEvent.h"

class Arena;

class TankerEvent : public GameEvent {
public:
    static constexpr std::uint32_t kAviationFuel = 7;
    /// Units taking part in a refuelling; 0x200 goes with it at the end of a transfer.
    static constexpr std::uint32_t kFlagRefuelling = 0x800, kFlagEndsWith = 0x200;
    /// Fuel per game second of a transfer.
    static constexpr std::uint32_t kRatePerSecond = 50;

    TankerEvent() = default;
    /// With an amount: both units begin replenishing, the tanker promises the amount and the
    /// receiver's queued landing goes.
    TankerEvent(std::uint32_t amount, std::uint16_t receiverId, std::uint16_t tankerId);
    /// Releases both units (not while a recording is played back).
    ~TankerEvent() override;

    bool HandleEvent() override;
    /// Removes the receiver's other queued refuelling (19) and replenishment (21) events.
    void OnSchedule() override;
    std::uint8_t GetType() const override { return Code(EventType::Tanker); }
    std::uint16_t GetUnitId() const override { return receiverId; }
    std::uint16_t TankerId() const { return tankerId; }
    std::uint32_t Amount() const { return amount; }
    /// u32 time, u16 receiver, u16 tanker, u32 amount. A stored amount is already part of the
    /// tanker's promised fuel (saved with the tanker).
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    /// After a game is read: its queued refuellings own their promises, so deleting one releases it.
    static void BindLoaded(Arena& world);

private:
    void Release();

    Datatype<std::uint16_t> receiverId;
    Datatype<std::uint16_t> tankerId;
    Datatype<std::uint32_t> amount;
    std::uint8_t promised = 0;
    std::uint8_t startReported = 0;
    std::uint8_t interceptReported = 0;
    /// The event stands for a refuelling of the world in play (made there, queued or handled); an
    /// event only read and thrown away releases nothing.
    bool bound = false;
};
