#pragma once
// Speed points a vessel's hull loses to a hit or gets back from a repair. The damage models queue them;
// a record carries no time, so one read from a stream is due at once.
#include <cstdint>

#include "Event/GameEvent.h"

class SpeedPointsEvent : public GameEvent {
public:
    SpeedPointsEvent() = default;
    SpeedPointsEvent(std::uint32_t unit, std::uint8_t n) : unitId(unit), count(n) {}

    /// Applies the count one point at a time; a missing unit or a count of 0 does nothing.
    bool HandleEvent() override;
    std::uint16_t GetUnitId() const override { return static_cast<std::uint16_t>(unitId.Get()); }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    /// u32 unit id, byte count.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    std::uint8_t Count() const { return count; }

protected:
    virtual bool IsHit() const = 0;

    Datatype<std::uint32_t> unitId;
    Datatype<std::uint8_t> count;
};

class SpeedHitEvent : public SpeedPointsEvent {
public:
    using SpeedPointsEvent::SpeedPointsEvent;
    std::uint8_t GetType() const override { return Code(EventType::SpeedHit); }

protected:
    bool IsHit() const override { return true; }
};

class SpeedRepairEvent : public SpeedPointsEvent {
public:
    using SpeedPointsEvent::SpeedPointsEvent;
    std::uint8_t GetType() const override { return Code(EventType::SpeedRepair); }

protected:
    bool IsHit() const override { return false; }
};
