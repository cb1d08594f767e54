#pragma once
// A timed reload (18): weapons move a step at a time from a source container (a magazine or a mount,
// of this unit or another) into a target container; each step waits the source entry's rate.
#include <cstdint>

#include "Event/GameEvent.h"

class Mount;
class Unit;

class ReloadEvent : public GameEvent {
public:
    ReloadEvent() = default;
    ReloadEvent(std::uint16_t sourceUnit, std::uint16_t quantity, std::uint16_t targetContainer, std::uint16_t targetEntry,
                std::uint16_t targetUnit, bool targetIsMagazine, std::uint16_t sourceContainer, std::uint16_t sourceEntry,
                bool sourceIsMagazine);
    /// A reload still owing weapons hands its reservations back (not while a recording plays).
    ~ReloadEvent() override;

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::Reload); }
    std::uint16_t GetUnitId() const override { return targetUnit; }
    void SetUnitId(std::uint16_t id) override { targetUnit = id; }
    /// u32 time, seven u16 (source unit, container, entry, target unit, container, entry, remaining),
    /// byte source is a magazine, byte target is a magazine.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    std::uint8_t sourceIsMagazine = 0, targetIsMagazine = 0;
    Datatype<std::uint16_t> sourceUnit, sourceContainer, sourceEntry, targetUnit, targetContainer, targetEntry, remaining;

private:
    /// Releases `n` of the reservation on both sides; containers with nothing more in transfer go back
    /// to operational.
    void Release(std::uint16_t n);
};
