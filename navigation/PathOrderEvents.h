#pragma once
// Movement orders that travel through the event queue: ProcessUnitPathEvent (7) walks a proposed route
// leg by leg through the planner; SetSpeedEvent (61) and SetAltEvent (62) change a unit's ordered speed
// or altitude (typical order events of path points and stations); OSMEvent (63) has a formation
// member's group steer it onto its station.
#include <cstdint>

#include "Event/GameEvent.h"
#include "common/ListOfFileMgr.h"
#include "navigation/PathPoint.h"

class ProcessUnitPathEvent : public GameEvent {
public:
    ProcessUnitPathEvent() = default;
    /// Takes the chain holding `first` (its first point is the unit's position) and cancels the unit's
    /// pending path work.
    ProcessUnitPathEvent(std::uint16_t unitId, PathPoint* first);

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::ProcessUnitPath); }
    std::uint16_t GetUnitId() const override { return unitId; }
    /// u8 started, u16 unit, the proposed path (path-point list), u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    std::uint8_t Started() const { return started; }
    ListOfFileMgr<PathPoint>& Proposed() { return proposed; }

private:
    void WaitForPlanner();

    Datatype<std::uint8_t> started;
    Datatype<std::uint16_t> unitId;
    ListOfFileMgr<PathPoint> proposed;
};

class SetSpeedEvent : public GameEvent {
public:
    SetSpeedEvent() = default;
    SetSpeedEvent(std::uint16_t unitId, std::uint16_t speed_kt) : unitId(unitId), speed(speed_kt) {}

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::SetSpeed); }
    std::uint16_t GetUnitId() const override { return unitId; }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    /// u16 unit, u16 speed, u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override;
    bool Describe(char* text, std::uint16_t length) const override;

    std::uint16_t Speed() const { return speed; }

private:
    Datatype<std::uint16_t> unitId;
    Datatype<std::uint16_t> speed;  ///< knots
};

class SetAltEvent : public GameEvent {
public:
    /// Files up to this version hold the altitude as an i32 in tens of metres.
    static const FormatVersion kLastIntegerAltitude;

    SetAltEvent() = default;
    SetAltEvent(std::uint16_t unitId, double altitude_m) : unitId(unitId), altitude(altitude_m) {}

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::SetAlt); }
    std::uint16_t GetUnitId() const override { return unitId; }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    /// u16 unit, f64 altitude (metres), u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override;
    bool Describe(char* text, std::uint16_t length) const override;

    double Altitude() const { return altitude; }

private:
    Datatype<std::uint16_t> unitId;
    Datatype<double> altitude;  ///< metres
};

class OSMEvent : public GameEvent {
public:
    OSMEvent() = default;
    OSMEvent(std::uint16_t unitId, std::uint32_t when) : unitId(unitId) { time = when; }

    bool HandleEvent() override;
    /// A unit has at most one pending OSMEvent: the earlier ones go.
    void OnSchedule() override;
    std::uint8_t GetType() const override { return Code(EventType::OSM); }
    std::uint16_t GetUnitId() const override { return unitId; }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    /// u16 unit, u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override { return new OSMEvent(unitId, time); }

private:
    Datatype<std::uint16_t> unitId;
};
