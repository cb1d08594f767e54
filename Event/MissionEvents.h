#pragma once
// How missions drive their units through the queue: a MissionManeuverEvent (71) gives one unit its next
// mission step (or reports that no route could be found for it), often riding on the last point of
// the unit's path; a MissionActionEvent (84) applies an action code to one mission of one side at a set
// time (wake up, delayed wake-up).
#include <cstdint>

#include "Event/GameEvent.h"

class MissionManeuverEvent : public GameEvent {
public:
    /// Unit id, no-route 0, time 0.
    explicit MissionManeuverEvent(std::uint16_t unitId = 0) : unitId(unitId) {}

    /// Discards the unit's other queued manoeuvre events, then has the unit's mission step the unit or
    /// handle the no-route outcome.
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::MissionManeuver); }
    std::uint16_t GetUnitId() const override { return unitId; }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    /// u16 unit, u8 no-route, u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    /// Same unit and no-route byte, time 0.
    GameEvent* Clone() const override;
    /// Held by a path point its time counts from the moment the point is reached.
    void OnPathPointReached() override;

    std::uint8_t NoRoute() const { return noRoute; }
    void SetNoRoute(std::uint8_t v) { noRoute = v; }

private:
    Datatype<std::uint16_t> unitId;
    Datatype<std::uint8_t> noRoute;
};

class MissionActionEvent : public GameEvent {
public:
    static constexpr std::uint16_t kWakeUp = 1;
    static constexpr std::uint16_t kDelayedWakeUp = 3;

    MissionActionEvent() = default;
    /// Due `delay_s` after the current game time.
    MissionActionEvent(std::uint16_t sideId, std::uint16_t missionId, std::uint16_t action, std::uint32_t delay_s);

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::MissionAction); }
    /// u16 side, u16 mission, u16 action, u32 time (side before mission).
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    /// Same members and due time.
    GameEvent* Clone() const override;

    std::uint16_t MissionId() const { return missionId; }
    std::uint16_t SideId() const { return sideId; }
    std::uint16_t Action() const { return action; }

private:
    MissionActionEvent(const MissionActionEvent& other);

    Datatype<std::uint16_t> missionId;
    Datatype<std::uint16_t> sideId;
    Datatype<std::uint16_t> action;
};
