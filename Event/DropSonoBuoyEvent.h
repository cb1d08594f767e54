#pragma once
// One sonobuoy dropped from an aircraft at a drop point of a sonobuoy leg (69): the buoy becomes a weapon
// unit that joins its line when it comes into play. Over land, ice or off the map nothing is dropped.
#include <cstdint>

#include "Event/GameEvent.h"

class Mount;
class Unit;
class WeaponRec;

/// The unit's loaded sonobuoy entry holding most buoys, whatever its sensors: the weapon id (0 none),
/// its mount and entry through the out arguments (each may be null).
std::uint16_t FindAnySonobuoy(Unit& u, Mount** mount, WeaponRec** entry);
/// The buoy a drop of `kind` takes: the unit's best fit (Unit::FindSonobuoy), else, for a request of no
/// particular level (kind & 0xF is 0), whose search passes over every buoy that hears, the fullest store.
/// The weapon id (0 none); carrier, mount and entry through the out arguments (each may be null). Legs,
/// the drop commands and the hunt's ordnance check ask this, so they count on the buoys that drop.
std::uint16_t FindDropSonobuoy(Unit& u, std::uint8_t kind, Unit** carrier, Mount** mount, WeaponRec** entry);

class DropSonoBuoyEvent : public GameEvent {
public:
    /// Kind bits: 1 directional, 2 active (passed whole to the store search); 0x10 starts the buoy's
    /// sensor active.
    static constexpr std::uint8_t kDirectional = 1, kActive = 2, kActiveStart = 0x10;

    DropSonoBuoyEvent() = default;
    DropSonoBuoyEvent(std::uint16_t unit, std::uint16_t line, std::uint8_t kind) : buoyKind(kind), unitId(unit), lineId(line) {}

    bool HandleEvent() override;
    std::uint16_t GetUnitId() const override { return unitId; }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    std::uint8_t GetType() const override { return Code(EventType::DropSonoBuoy); }
    /// u16 unit, u16 line, u8 kind, u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override { return new DropSonoBuoyEvent(unitId, lineId, buoyKind); }
    /// "Drop " + "directional " / "active " (the whole kind byte decides) + "sonobuoy".
    bool Describe(char* text, std::uint16_t length) const override;

    Datatype<std::uint8_t> buoyKind;
    Datatype<std::uint16_t> unitId;
    Datatype<std::uint16_t> lineId;
};
