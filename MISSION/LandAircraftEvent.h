#pragma once
// Least form of the order that sends an aircraft home to land at its host: it carries the aircraft and
// the host and travels with the event queue; the air operations give it its landing.
#include <cstdint>

#include "Event/GameEvent.h"

class LandAircraftEvent : public GameEvent {
public:
    LandAircraftEvent() = default;

    bool HandleEvent() override { return false; }
    std::uint8_t GetType() const override { return Code(EventType::LandAircraft); }
    std::uint16_t GetUnitId() const override { return static_cast<std::uint16_t>(unitId.Get()); }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    void SetHost(std::uint16_t id) { hostId = id; }
    std::uint16_t Host() const { return static_cast<std::uint16_t>(hostId.Get()); }
    /// Time, unit id, host id.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override;

private:
    Datatype<std::uint32_t> unitId;
    Datatype<std::uint32_t> hostId;
};
