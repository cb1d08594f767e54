#pragma once
// The communications order of a unit (79): its comms Active or Passive, once or intermittently.
#include <cstdint>

#include "Event/GameEvent.h"

class CommStateEvent : public GameEvent {
public:
    static constexpr std::uint32_t kActive = 2;
    static constexpr std::uint32_t kPassive = 3;

    CommStateEvent() = default;

    bool HandleEvent() override;
    /// The newest order of a unit wins: the unit's other queued orders go.
    void OnSchedule() override;
    std::uint16_t GetUnitId() const override { return unitId; }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    std::uint8_t GetType() const override { return Code(EventType::CommState); }
    /// u32 time, u32 state, u16 passive time, i8 its spread, u16 active time, i8 its spread, u16 unit.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    /// Every member, the due time included.
    GameEvent* Clone() const override;
    bool Describe(char* text, std::uint16_t length) const override;

    std::uint32_t RequestedState() const { return requestedState; }
    void SetRequestedState(std::uint32_t s) { requestedState = s; }
    void SetTiming(std::uint16_t activeSeconds, std::int8_t activeSpread, std::uint16_t passiveSeconds, std::int8_t passiveSpread)
    {
        activeTime = activeSeconds;
        activeVariation = activeSpread;
        passiveTime = passiveSeconds;
        passiveVariation = passiveSpread;
    }
    std::uint16_t PassiveTime() const { return passiveTime; }
    std::uint16_t ActiveTime() const { return activeTime; }
    std::int8_t PassiveVariation() const { return passiveVariation; }
    std::int8_t ActiveVariation() const { return activeVariation; }

private:
    Datatype<std::uint32_t> requestedState{5};
    Datatype<std::uint16_t> unitId;
    Datatype<std::uint16_t> passiveTime;
    Datatype<std::int8_t> passiveVariation;
    Datatype<std::uint16_t> activeTime;
    Datatype<std::int8_t> activeVariation;
};
