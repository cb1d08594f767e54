#pragma once
// The two events that drive station keeping: StationEvent (60) tells the group that a member reached
// its station; KeepStationEvent (64) has the member's station keep station now (at most one waits in
// the queue per unit).
#include <cstdint>

#include "Event/GameEvent.h"

class StationEvent : public GameEvent {
public:
    StationEvent() = default;
    /// The unit's group as the world knows it now.
    StationEvent(std::uint16_t unitId, std::uint32_t when);
    StationEvent(std::uint16_t groupId, std::uint16_t unitId, std::uint32_t when);

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::Station); }
    std::uint16_t GetUnitId() const override { return unitId; }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    /// u16 group, u16 unit, u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override { return new StationEvent(groupId, unitId, time); }

    std::uint16_t GroupId() const { return groupId; }

private:
    Datatype<std::uint16_t> groupId;
    Datatype<std::uint16_t> unitId;
};

class KeepStationEvent : public GameEvent {
public:
    KeepStationEvent() = default;
    KeepStationEvent(std::uint16_t unitId, std::uint32_t when) : unitId(unitId) { time = when; }

    bool HandleEvent() override;
    /// Earlier keep-station requests of the unit go.
    void OnSchedule() override;
    std::uint8_t GetType() const override { return Code(EventType::KeepStation); }
    std::uint16_t GetUnitId() const override { return unitId; }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    /// u16 unit, u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override { return new KeepStationEvent(unitId, time); }

private:
    Datatype<std::uint16_t> unitId;
};
