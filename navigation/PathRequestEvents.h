#pragma once
// The boundary between the game and the planner: a RequestNavigationEvent (1) asks for a route for one
// leg of one unit and submits it to the session's Navigator; the finished request comes back in a
// ReturnPathEvent (4), which installs the leg on the unit (or retries the search reversed once, or
// reports that no route exists) and posts the unit's next mission step. Neither can be copied, so a
// path point never carries them.
#include <cstdint>
#include <memory>

#include "Event/GameEvent.h"
#include "Math/LatLonPoint.h"
#include "navigation/Nav_Path.h"

class RequestNavigationEvent : public GameEvent {
public:
    RequestNavigationEvent() = default;
    /// Time 0.
    RequestNavigationEvent(const LatLonPoint& start, const LatLonPoint& goal, std::uint16_t unitId,
                           std::int16_t movementType, std::uint8_t sideId);

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::RequestNavigation); }
    std::uint16_t GetUnitId() const override { return unitId; }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    /// i32 start latitude, longitude, goal latitude, longitude, u16 unit, u16 movement type, u8 side,
    /// u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    LatLonPoint start;
    LatLonPoint goal;
    Datatype<std::uint16_t> unitId;
    Datatype<std::int16_t> movementType;
    Datatype<std::uint8_t> sideId;
};

class ReturnPathEvent : public GameEvent {
public:
    ReturnPathEvent() = default;
    /// Takes the finished request.
    ReturnPathEvent(std::uint16_t unitId, Nav_Path* request);

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::ReturnPath); }
    std::uint16_t GetUnitId() const override { return unitId; }
    /// The request (returned form, older layouts too), u16 unit, u32 time. Fewer than two waypoints
    /// fail the reader.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    const Nav_Path* Request() const { return m_request.get(); }

private:
    std::unique_ptr<Nav_Path> m_request;
    Datatype<std::uint16_t> unitId;
};
