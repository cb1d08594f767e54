#pragma once
// The order that brings an aircraft home (16): while it is more than one execution unit of flight from
// its host it steers for the meeting point with the moving host and comes back at half the time left;
// then the aircraft becomes an entry of the host again (its unfired payload back in the host's stores
// when aircraft logistics are on) and the plane unit goes. For an air group, one landing per member.
#include <cstdint>

#include "Event/GameEvent.h"

class LandAircraftEvent : public GameEvent {
public:
    LandAircraftEvent() = default;
    LandAircraftEvent(std::uint16_t plane, std::uint16_t host) : planeId(plane), hostId(host) {}

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::LandAircraft); }
    std::uint16_t GetUnitId() const override { return planeId; }
    void SetUnitId(std::uint16_t id) override { planeId = id; }
    void SetHost(std::uint16_t id) { hostId = id; }
    std::uint16_t Host() const { return hostId; }
    /// u16 plane, u16 host, u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override;

private:
    bool LandPlane();
    Datatype<std::uint16_t> planeId;
    Datatype<std::uint16_t> hostId;
};
