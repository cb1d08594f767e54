#pragma once
// A weapon in flight switches to the target its seeker picked (76): the candidate becomes its target
// and its path one point on it carrying the attack.
#include <cstdint>

#include "Event/GameEvent.h"

class SetTargetEvent : public GameEvent {
public:
    SetTargetEvent() = default;
    /// Due one second from now.
    explicit SetTargetEvent(std::uint16_t weaponId);

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::SetTarget); }
    std::uint16_t GetUnitId() const override { return weaponUnitId; }
    void SetUnitId(std::uint16_t id) override { weaponUnitId = id; }
    /// u16 weapon unit id, u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    Datatype<std::uint16_t> weaponUnitId;
};
