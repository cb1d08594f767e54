#pragma once
// What contacts and networks read of a unit beyond the foundations: category bits,
// signature word, size class, values, weapon type, class name, the attack tally and the data-link join.
// The answers below are the unit kinds' own; a test installs others with SetUnitContactFacts.
#include <cstdint>
#include <string>

class Contact;
class Network;
class Unit;

class UnitContactFacts {
public:
    virtual ~UnitContactFacts() = default;
    /// Category bits: a weapon's contact category, else by type letter (S 1, U 2, P 4, F 0x20, B 0x400,
    /// else 0).
    virtual std::uint32_t Category(Unit& u);
    /// The unit's symbol word (its display flags).
    virtual std::uint16_t SignatureWord(Unit& u);
    /// 1, 2, 4, 8 or 16: a ship's, boat's or plane's own, 1 for the other kinds.
    virtual std::uint8_t SizeClass(Unit& u);
    /// No unit kind gives itself a value: 0.
    virtual std::uint16_t UnitValue(Unit&) { return 0; }
    virtual std::uint16_t ClassValue(Unit& u);
    /// Database weapon type of a weapon (2048 a decoy), 0 for other units.
    virtual std::uint32_t WeaponType(Unit& u);
    /// Id of the unit that launched a weapon, 0 when none.
    virtual std::uint16_t LauncherId(Unit& u);
    /// A weapon's time counter (its seconds to go), 0 for other units.
    virtual std::uint32_t WeaponRunTime(Unit& u);
    /// The unit's class name: the whole name of its class record (ship, boat, plane, facility or weapon
    /// records by its class id), empty when it has none. Messages put it beside the unit's own name;
    /// a classified contact takes it through ClassNameOr.
    virtual std::string ClassName(Unit& u);
    /// First character of the unit's designation text.
    virtual char DesignationLetter(Unit& u);
    virtual std::uint16_t PassiveSonarSignature(Unit&, std::int32_t /*aspect*/, std::int32_t /*elevation*/) { return 0; }
    virtual bool TransmitsOnReport(Unit&) { return false; }
    virtual std::uint16_t CountWeapons(Unit& u, std::uint32_t mask);
    /// Adds the unit's pending and actual attacks on the contact to its tallies.
    virtual void TallyAttacksOn(Unit& u, Contact& c);
    /// Whether the unit's mission record has it working on the contact (its task target, in a task
    /// that has a contact: not joining, awaiting, without task or charging).
    virtual bool MissionTargets(Unit& u, const Contact& c);
    /// Aircraft size class of a facility or base (its largest runway), 0 when none.
    virtual std::uint8_t LargestRunwayClass(Unit& u);
    /// Id of the base a unit belongs to, 0 when none.
    virtual std::uint16_t BaseOf(Unit& u);
    /// The unit leaves its network and joins `network`, pulling its comm-linked partners along.
    virtual void JoinNetwork(Unit& u, Network& network);
};

UnitContactFacts& ContactFacts();
/// Installs other answers (null restores the defaults); the caller keeps ownership.
void SetUnitContactFacts(UnitContactFacts* facts);
