#pragma once
// Re-aims a group's threat axes every 900 game seconds (78).
#include <cstdint>

#include "Event/GameEvent.h"

class GroupAxisEvalEvent : public GameEvent {
public:
    static constexpr std::uint32_t kInterval = 900;
    GroupAxisEvalEvent() = default;
    /// Due 900 s after the current game time.
    explicit GroupAxisEvalEvent(std::uint16_t groupId);
    GroupAxisEvalEvent(std::uint16_t groupId, std::uint32_t when);

    /// Drops the group's other evaluations, evaluates its axes and stays queued 900 s on; a missing
    /// unit or one that is no group ends it.
    bool HandleEvent() override;
    GameEvent* Clone() const override { return new GroupAxisEvalEvent(groupId, time); }
    std::uint8_t GetType() const override { return Code(EventType::GroupAxisEval); }
    std::uint16_t GetUnitId() const override { return groupId; }
    void SetUnitId(std::uint16_t id) override { groupId = id; }
    /// Group id u16, time u32.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

private:
    Datatype<std::uint16_t> groupId;
};

/// Queues the evaluation for the group at that game time.
void ScheduleGroupAxisEval(std::uint16_t groupId, std::uint32_t when);
