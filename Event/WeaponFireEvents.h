#pragma once
// Events of a weapon firing: the record that a unit fired at another (90), a burst of gun shots rolled
// against a hit chance when it arrives (72), a weapon told to drop its target (77), and the outcome of
// one weapon's attack (91).
#include <cstdint>

#include "Arena/Entities/Position.h"
#include "Event/GameEvent.h"

class Unit;
class Weapon;

class FireEvent : public GameEvent {
public:
    FireEvent() { launchPosition.location = LatLonPoint(0x7FFFFFFF, 0x7FFFFFFF); }
    /// The target's network refreshes its track of the firing unit.
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::Fire); }
    /// u32 time (first), five u16, the position record, u32 bearing, u32 range, u16 weapon speed.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    Datatype<std::uint16_t> firingUnitId, targetUnitId, weaponUnitId, weaponClassId, weaponCount;
    Q7Position launchPosition;
    Datatype<std::uint32_t> fireBearing;
    Datatype<std::uint32_t> fireRange;  ///< metres without a weapon unit, else 1/4096 nm of its path
    Datatype<std::uint16_t> weaponSpeed;
};

class GunFireEvent : public GameEvent {
public:
    GunFireEvent() { firePosition.location = LatLonPoint(0x7FFFFFFF, 0x7FFFFFFF); }
    /// Due after two seconds of flight per nautical mile from the firer to the target.
    GunFireEvent(std::uint16_t targetUnitId, Unit* firer, std::uint16_t weaponClassId, std::uint16_t shots);
    /// Rolls every shot; each becomes a detonation event marked hit or miss.
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::GunFire); }
    /// Network, target, weapon, u32 range, i32 latitude and longitude, shots, side, firer, u32 time. Files
    /// before 3.8.1.2 hold the range in nautical miles; before 3.7.0.0 no firer.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    /// The hit chance in percent of one shot against the target (the log lines when `log` is given).
    std::int16_t HitChance(Unit& target, std::string* log) const;

    Datatype<std::uint16_t> firingUnitId, firerNetworkId, targetUnitId, weaponClassId;
    Datatype<std::uint32_t> fireRange;  ///< 1/4096 nm
    Q7Position firePosition;
    Datatype<std::uint16_t> shotCount, firerSideId;
};

class DropTargetEvent : public GameEvent {
public:
    DropTargetEvent() = default;
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::DropTarget); }
    std::uint16_t GetUnitId() const override { return unitId; }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    /// u16 weapon unit id, u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    Datatype<std::uint16_t> unitId;
};

class WeaponDetonationEvent : public GameEvent {
public:
    static constexpr std::uint8_t kNoEffect = 1, kHit = 2, kArea = 3;
    static constexpr std::uint32_t kFlagAware = 0x1, kFlagNoDirectHit = 0x2;
    WeaponDetonationEvent() { position.location = LatLonPoint(0x7FFFFFFF, 0x7FFFFFFF); }
    /// A hit: the warheads act on the target; an area attack: where the weapon is. The weapon then
    /// leaves the world (one rebuilt from its class when it is gone). Answers false.
    bool HandleEvent() override;
    /// Shooter, target, ids, position, heading and speed of the weapon.
    void FillFrom(const Weapon& weapon);
    std::uint8_t GetType() const override { return Code(EventType::WeaponDetonation); }
    std::uint16_t GetUnitId() const override { return weaponUnitId; }
    void SetUnitId(std::uint16_t id) override { weaponUnitId = id; }
    /// u32 time, four u16, the position record, u32 heading, u16 speed, mode, u32 flags (3.8.1.3 on),
    /// effectiveness (3.10.0.9 on).
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    Datatype<std::uint16_t> shooterId, targetId, weaponUnitId, weaponDatabaseId;
    Q7Position position;
    Datatype<std::uint32_t> heading;
    Datatype<std::uint16_t> speed;
    Datatype<std::uint8_t> mode;
    Datatype<std::uint32_t> flags;
    Datatype<std::uint8_t> effectiveness;
};
