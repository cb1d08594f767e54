#pragma once
// The attack of one weapon on its target (9), hung on the last point of a weapon's path so that it
// comes due when the weapon arrives, or scheduled when the weapon attacks where it is. Handled in
// Arena/Components/WeaponAttack.cpp.
#include <cstdint>

#include "Event/GameEvent.h"

class Unit;

class WeaponAttackEvent : public GameEvent {
public:
    WeaponAttackEvent() = default;
    /// From the weapon: its target and its unit id.
    explicit WeaponAttackEvent(const Unit& weapon);

    /// Resolves the attack once the weapon is close enough to its target; answers false.
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::WeaponAttack); }
    std::uint16_t GetUnitId() const override { return weaponUnitId; }
    void SetUnitId(std::uint16_t id) override { weaponUnitId = id; }
    /// u32 time, u16 target id, u16 weapon unit id.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override;

    Datatype<std::uint16_t> targetId;
    Datatype<std::uint16_t> weaponUnitId;
};
