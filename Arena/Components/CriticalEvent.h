#pragma once
// A critical hit on one system of a unit: the kind, its phase (0 the hit, 1 the repair) and two
// parameters, its record, the unit models' call that queues it and the handler that damages the system,
// runs fires and flooding and brings repaired systems back.
#include <cstdint>
#include <functional>

#include "Event/GameEvent.h"

class Unit;

class CriticalEvent : public GameEvent {
public:
    CriticalEvent() = default;
    /// Kind 8 (a new fire) presets the first parameter to 4.
    CriticalEvent(std::uint16_t unit, std::uint32_t kind);

    /// Runs the kind; true keeps the event queued (at its possibly moved time) for its next phase.
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::Critical); }
    std::uint16_t GetUnitId() const override { return unitId; }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    /// u32 kind, byte phase, u16 unit id, u16 first, u16 second parameter, u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

private:
    bool HandleFire(Unit& unit, std::uint32_t now);

public:
    std::uint32_t kind = 0;
    std::uint8_t phase = 0;
    Datatype<std::uint16_t> unitId;
    Datatype<std::uint16_t> first;
    Datatype<std::uint16_t> second;
};

/// The hits a damage model decided on (93): each one drawn by the unit as a critical of its own kind.
class CriticalDamageEvent : public GameEvent {
public:
    CriticalDamageEvent() = default;
    CriticalDamageEvent(std::uint32_t unit, std::uint32_t count, std::uint32_t amount, std::uint32_t type)
        : unitId(unit), count(count), amount(amount), damageType(type) {}

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::CriticalDamage); }
    std::uint16_t GetUnitId() const override { return static_cast<std::uint16_t>(unitId.Get()); }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    /// u32 unit id, u32 count, u32 amount, u32 type; no time (due at once).
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    Datatype<std::uint32_t> unitId;
    Datatype<std::uint32_t> count;
    Datatype<std::uint32_t> amount;
    std::uint32_t damageType = 0;
};

/// The armour test: true when a critical hit of that severity and damage kind gets through armour of
/// that level (the armour tables' CheckArmorPenetration). A test may install another answer.
using ArmourTest = std::function<bool(std::uint8_t severity, std::uint32_t damageKind, std::uint32_t level)>;
void SetArmourTest(ArmourTest test);
bool CriticalGetsThrough(std::uint8_t severity, std::uint32_t damageKind, std::uint32_t level);

/// The largest size class a runway of largest class c and b space units still serves with n cuts.
std::uint32_t RunwaySizeUnderCuts(std::uint32_t c, std::uint32_t b, std::uint32_t n);
/// A flight deck of largest class c and b space units with n cuts: the class it still serves and the
/// space left.
void FlightDeckUnderCuts(std::uint32_t c, std::uint32_t b, std::uint32_t n, std::uint32_t& usable, std::uint32_t& remaining);
