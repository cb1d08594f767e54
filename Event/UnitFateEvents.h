#pragma once
// A unit from damage to another side or to its removal: damaged (victory check), destroyed (marked,
// deletion queued) and handed to another side. Each supersedes the unit's earlier queued ones.
#include <cstdint>

#include "Event/GameEvent.h"

class UnitDamagedEvent : public GameEvent {
public:
    UnitDamagedEvent() = default;
    explicit UnitDamagedEvent(std::uint32_t id) : unitId(id) {}

    bool HandleEvent() override;
    void OnSchedule() override;
    std::uint8_t GetType() const override { return Code(EventType::UnitDamaged); }
    std::uint16_t GetUnitId() const override { return static_cast<std::uint16_t>(unitId.Get()); }
    virtual void SetUnit32(std::uint32_t id) { unitId = id; }
    /// Time, unit id.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

private:
    Datatype<std::uint32_t> unitId;
};

class UnitDestroyedEvent : public GameEvent {
public:
    UnitDestroyedEvent() = default;
    UnitDestroyedEvent(std::uint32_t id, std::uint32_t deletionDelay) : unitId(id), delay(deletionDelay) {}

    bool HandleEvent() override;
    void OnSchedule() override;
    std::uint8_t GetType() const override { return Code(EventType::UnitDestroyed); }
    std::uint16_t GetUnitId() const override { return static_cast<std::uint16_t>(unitId.Get()); }
    virtual void SetUnit32(std::uint32_t id) { unitId = id; }
    /// Time, unit id, deletion delay.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    std::uint32_t Delay() const { return delay; }

private:
    Datatype<std::uint32_t> unitId;
    Datatype<std::uint32_t> delay;
};

class UnitSetSideEvent : public GameEvent {
public:
    UnitSetSideEvent() = default;
    UnitSetSideEvent(std::uint32_t id, std::int16_t side, std::uint16_t mission) : unitId(id), sideId(side), missionId(mission) {}

    bool HandleEvent() override;
    void OnSchedule() override;
    std::uint8_t GetType() const override { return Code(EventType::UnitSetSide); }
    std::uint16_t GetUnitId() const override { return static_cast<std::uint16_t>(unitId.Get()); }
    virtual void SetUnit32(std::uint32_t id) { unitId = id; }
    /// Time, unit id, i16 side, u16 mission.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

private:
    Datatype<std::uint32_t> unitId;
    Datatype<std::int16_t> sideId;
    Datatype<std::uint16_t> missionId;
};

/// Moves the side's current-unit choice off the unit when it holds it.
void ReleaseCurrentUnitChoice(std::uint16_t sideId, std::uint16_t unitId);
