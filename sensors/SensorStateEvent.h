#pragma once
// Sensor orders (8): all sensors of a unit, one emitter group (radars, sonars, jammers) or one sensor
// to a state, once or intermittently. Towed-array status (22): a hard turn takes a unit's towed
// arrays off until it is fast enough again.
#include <cstdint>
#include <functional>

#include "Event/GameEvent.h"

class Sensor;
class Unit;

namespace sensor {
/// Emitter group of a database type code: 0 radar, 1 sonar, 2 jammer, -1 none.
int EmitterGroup(std::uint32_t typeCode);
/// Unit state flag of a group (0x20000, 0x10000, 0x40000).
std::uint32_t GroupFlag(int group);
/// Every sensor of the unit, then every sensor its mounts carry.
void ForEachSensor(Unit& u, const std::function<void(Sensor&)>& fn);
/// The spell of an intermittent order: game time + d x 100 / p.
std::uint32_t NextSpell(std::uint32_t now, std::uint16_t d, std::uint32_t p);
}  // namespace sensor

class SensorStateEvent : public GameEvent {
public:
    SensorStateEvent() = default;

    bool HandleEvent() override;
    void OnSchedule() override;
    std::uint16_t GetUnitId() const override { return unitId; }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    std::uint8_t GetType() const override { return Code(EventType::SensorState); }
    /// u32 time, u32 state, u32 type, u16 passive time, byte spread, u16 active time, byte spread,
    /// u16 unit, u16 sensor.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    /// Every member, the due time included.
    GameEvent* Clone() const override;
    bool Describe(char* text, std::uint16_t length) const override;

    std::uint32_t requestedState = 5;
    std::uint32_t sensorType = 0;
    Datatype<std::uint16_t> unitId;
    Datatype<std::uint16_t> sensorId;
    Datatype<std::uint16_t> passiveTime;
    Datatype<std::int8_t> passiveVariation;
    Datatype<std::uint16_t> activeTime;
    Datatype<std::int8_t> activeVariation;

    /// Status bits, flags, jammer mark and jamming records after an order (or the editors' emitter switch).
    static void UpdateSummaries(Unit& u);
};

class TowedArrayStatusEvent : public GameEvent {
public:
    explicit TowedArrayStatusEvent(std::uint16_t unit = 0) : unitId(unit) {}

    bool HandleEvent() override;
    std::uint16_t GetUnitId() const override { return unitId; }
    std::uint8_t GetType() const override { return Code(EventType::TowedArrayStatus); }
    /// u32 time, byte arrays-off, u16 unit.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    Datatype<std::uint16_t> unitId;
    std::uint8_t arraysOff = 0;
};
