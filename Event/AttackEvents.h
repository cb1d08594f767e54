#pragma once
// The attack order (12), the approved attacks handed to their attackers (13) and the emitter choice of
// anti-radiation attacks (20).
#include <cstdint>
#include <vector>

#include "Arena/Components/Attacks.h"
#include "Event/GameEvent.h"

/// The automatic emitter choice takes any seeker of the weapon; the player's dialog offers only the
/// passive receivers (seeker sensor type 6).
bool EmitterFitsWeapon(std::uint16_t targetUnitId, std::uint16_t sensorId, std::uint16_t weaponId, bool passiveSeekersOnly);
/// An ARM record: live, its weapon a decoy-typed emitter hunter or of target mask exactly 16.
bool IsArmRecord(const AttackRec& a);

class LaunchAttackEvent : public GameEvent {
public:
    LaunchAttackEvent() = default;
    /// Takes the records: dead ones are dropped, ARM records without an emitter go to one ARM event
    /// scheduled at once, the others are offered to their attackers (refused ones dropped).
    explicit LaunchAttackEvent(std::vector<AttackRec> records);
    /// Each attacker fires what it can; records of attackers that keep them come back next step.
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::LaunchAttack); }
    /// The record list, then u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    std::vector<AttackRec> records;
};

class ARMAttackEvent : public GameEvent {
public:
    ARMAttackEvent() = default;
    ARMAttackEvent(std::vector<AttackRec> records, bool automatic);
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::ARMAttack); }
    /// The record list, byte automatic; no time (due at once).
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    std::vector<AttackRec> records;
    std::uint8_t automatic = 1;
};

/// One emitter a record may home on, as the ARM dialog lists it.
struct ArmChoice {
    std::uint16_t sensorId = 0;
    std::string text;  ///< name in 10 columns, " -- ", state text
};
struct ArmItem {
    AttackRec record;
    std::string text;  ///< the weapon's name
    std::vector<ArmChoice> choices;
};
/// The player's ARM choice: builds the dialog's items (records without a fitting emitter dropped) and
/// opens it; OK launches the records given an emitter.
void OpenArmSelection(std::vector<AttackRec> records);
/// The items the ARM dialog would list for the records.
std::vector<ArmItem> BuildArmItems(std::vector<AttackRec> records);
/// The dialog's OK: the records with an emitter become a launch event scheduled at once; false when none.
bool AssignArmTargets(std::vector<ArmItem>& items);

class AttackEvent : public GameEvent {
public:
    AttackEvent() { pointLatitude = pointLongitude = 0x7FFFFFFF; }
    /// Plans every attacker against the targets (or the point), allocates, and launches (computer
    /// sides and orders not the player's) or opens the Attack Dialog.
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::Attack); }
    /// u32 time, attackers (u16 count, ids), targets (same), u16 side, i32 latitude, i32 longitude.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    std::vector<std::uint16_t> attackers, targets;
    std::uint16_t side = 0;
    std::int32_t pointLatitude, pointLongitude;
};
