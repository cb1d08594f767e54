#pragma once
// Effects of damage on one unit. They arrive only through event streams (files, publications); a
// UnitDamageEffectEvent turns its effect kind into the event that carries it out.
#include <cstdint>

#include "Event/GameEvent.h"

class UnitDamageEffectBase : public GameEvent {
public:
    UnitDamageEffectBase() = default;
    UnitDamageEffectBase(std::uint32_t unitId, std::uint32_t value, bool relative);

    std::uint16_t GetUnitId() const override { return static_cast<std::uint16_t>(unitId.Get()); }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    /// Time, unit id, value, relative byte (any non-zero byte is true).
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    std::uint32_t Value() const { return value; }
    bool Relative() const { return relative; }

protected:
    Datatype<std::uint32_t> unitId;
    Datatype<std::uint32_t> value;
    bool relative = false;
};

class UnitDamageEffectEvent : public UnitDamageEffectBase {
public:
    enum Kind : std::uint32_t { kDamaged, kDestroyed, kAbort, kSensorOut, kPayloadOut, kSpeed, kMaxSpeed };

    UnitDamageEffectEvent() = default;
    UnitDamageEffectEvent(std::uint32_t unitId, std::uint32_t value, bool relative, std::uint32_t kind);

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::UnitDamageEffect); }
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    std::uint32_t EffectKind() const { return m_kind; }

private:
    std::uint32_t m_kind = 0;
};

/// Puts sensors of the unit out of action: a number of them (count mode) or each with a chance in
/// percent (percent mode), and tells the player which.
class SensorOutEvent : public UnitDamageEffectBase {
public:
    using UnitDamageEffectBase::UnitDamageEffectBase;
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::SensorOut); }
};

/// Part or all of an aircraft's external stores lost: the items are dropped through its jettison and
/// the player told (value: items lost, or a percentage when relative).
class PayloadOutEvent : public UnitDamageEffectBase {
public:
    using UnitDamageEffectBase::UnitDamageEffectBase;
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::PayloadOut); }
};

/// Lowers (relative) or caps the percentage of its reachable speed the unit may use, and tells the player.
class SpeedModifierEvent : public UnitDamageEffectBase {
public:
    using UnitDamageEffectBase::UnitDamageEffectBase;
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::SpeedModifier); }
};

/// Lowers (relative) or caps the unit's top-speed percentage and tells the player.
class MaxSpeedModifierEvent : public UnitDamageEffectBase {
public:
    using UnitDamageEffectBase::UnitDamageEffectBase;
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::MaxSpeedModifier); }
};

/// Sends the unit home (aircraft land at their host).
class UnitAbortEvent : public GameEvent {
public:
    UnitAbortEvent() = default;
    explicit UnitAbortEvent(std::uint32_t id) : unitId(id) {}

    bool HandleEvent() override;
    void OnSchedule() override;
    std::uint8_t GetType() const override { return Code(EventType::UnitAbort); }
    std::uint16_t GetUnitId() const override { return static_cast<std::uint16_t>(unitId.Get()); }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    /// Time, unit id.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override { return new UnitAbortEvent(unitId); }
    bool Describe(char* text, std::uint16_t length) const override;

private:
    Datatype<std::uint32_t> unitId;
};

/// Copies `text` into the buffer (at most length - 1 characters, the rest zero); true.
bool DescribeText(const char* from, char* text, std::uint16_t length);
