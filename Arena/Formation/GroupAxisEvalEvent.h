#pragma once
// Re-aims a group's threat axes every 900 game seconds (78).
#include <cstdint>

#include "Event/GameEvent.h"

class GroupAxisEvalEvent : public GameEvent {
public:
    static constexpr std::uint32_t kInterval = 900;
    GroupAxisEvalEvent() = default;
    GroupAxisEvalEvent(std::uint16_t groupId, std::uint32_t when);

    /// Evaluates the group's axes and stays queued 900 s on; a missing group ends it.
    bool HandleEvent() override;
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
