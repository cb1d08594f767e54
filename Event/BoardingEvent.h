#pragma once
// One boarding action (107): the boarder (a ship, submarine or helicopter of a mission) closes in on
// the target, comes alongside, boards it with a roll and, when asked, takes it over so that it changes
// to the boarder's side. The event comes back while the boarder closes in; each step gives it speed
// and course orders; the mission is told the outcome.
#include <cstdint>

#include "Event/GameEvent.h"

class Unit;

class BoardingEvent : public GameEvent {
public:
    // boardingFlags bits.
    static constexpr std::uint32_t kRolled = 0x2, kFailed = 0x4, kBoarded = 0x8, kClearA = 0x10, kClearB = 0x20,
                                   kAlongside = 0x40, kTakingOver = 0x80, kTakeOverFailed = 0x100,
                                   kTakenOver = 0x200;

    BoardingEvent() = default;
    BoardingEvent(std::uint16_t boarder, std::uint16_t target, std::uint8_t takeOver, std::uint16_t captureMission)
        : targetId(target), boarderId(boarder), takeOver(takeOver), captureMissionId(captureMission)
    {
    }

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::Boarding); }
    std::uint16_t GetUnitId() const override { return static_cast<std::uint16_t>(boarderId.Get()); }
    void SetUnitId(std::uint16_t id) override { boarderId = id; }
    /// u32 time, u32 target, u32 boarder, take-over byte, u32 flags, u32 reserved.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    Datatype<std::uint32_t> targetId;
    Datatype<std::uint32_t> boarderId;
    Datatype<std::uint8_t> takeOver;
    Datatype<std::uint32_t> boardingFlags;
    Datatype<std::uint32_t> reserved{1};
    std::uint16_t captureMissionId = 0;  ///< not part of the record

private:
    bool Intercept(Unit& boarder, Unit& target, bool justBoarded);
    bool StartBoarding(Unit& target);
    bool BoardingResult(Unit& boarder, Unit& target);
    void Announce(Unit& boarder, Unit& target, const char* middle);
    void TellMission(Unit& boarder, bool finished, std::uint32_t value);
};
