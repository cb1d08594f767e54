#pragma once
// Takes a removed unit out of the world's unit list and deletes it (67). Queued by the unit's
// ScheduleDeletion after it was marked removed.
#include <cstdint>

#include "Event/GameEvent.h"

class DeleteUnitEvent : public GameEvent {
public:
    DeleteUnitEvent() = default;
    DeleteUnitEvent(std::uint16_t unitId, std::uint32_t when);

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::DeleteUnit); }
    std::uint16_t GetUnitId() const override { return unitId; }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    /// Unit id, time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override { return new DeleteUnitEvent(unitId, 0); }
    bool Describe(char* text, std::uint16_t length) const override;

private:
    Datatype<std::uint16_t> unitId;
};
