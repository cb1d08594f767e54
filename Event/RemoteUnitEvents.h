#pragma once
// The player set a unit's sensors by hand (its mission record is marked), and a snapshot of a unit's
// state that only travels through event streams.
#include <cstdint>

#include "Event/GameEvent.h"
#include "common/NameString.h"

class UserSensorSetEvent : public GameEvent {
public:
    UserSensorSetEvent() = default;
    explicit UserSensorSetEvent(std::uint16_t id) : unitId(id) {}

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::UserSensorSet); }
    std::uint16_t GetUnitId() const override { return unitId; }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    /// Unit id, time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    /// Keeps the due time.
    GameEvent* Clone() const override;

private:
    Datatype<std::uint16_t> unitId;
};

class RemoteUnitUpdateEvent : public GameEvent {
public:
    bool HandleEvent() override { return false; }
    std::uint8_t GetType() const override { return Code(EventType::RemoteUnitUpdate); }
    std::uint16_t GetUnitId() const override { return unitId; }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    /// Name, id, A, B, C, latitude, longitude, D, E, F, G, H; no time (reads back as 0).
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    NameString name;
    Datatype<std::uint16_t> unitId;
    Datatype<std::uint16_t> valueA;
    Datatype<std::uint8_t> valueB;
    Datatype<std::uint16_t> valueC;
    Datatype<std::int32_t> latitude;
    Datatype<std::int32_t> longitude;
    Datatype<std::int16_t> valueD;
    Datatype<std::int32_t> valueE;
    Datatype<std::uint16_t> valueF;
    Datatype<std::uint32_t> valueG;
    Datatype<std::uint8_t> valueH;
};
