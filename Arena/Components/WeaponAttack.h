#pragma once
// A weapon's attack: the resolution of a weapon reaching its target, the warheads acting on a unit or
// where the weapon is, the payload of a carrier warhead and the removal of a weapon that cannot attack.
#include <cstdint>
#include <string>

class Unit;
class Weapon;
class Warhead;

/// Resolves the attack of `weapon` on `target` (null: a point or area): the hit or miss goes to a
/// detonation event, the fate to the side's tally, the weapon is marked removed.
void ResolveAttack(Unit* target, Weapon& weapon);
/// The weapon's warheads against `target` (null: where the weapon is) at `effectiveness` percent.
void ApplyWarheads(Weapon& weapon, Unit* target, std::uint32_t effectiveness);
/// The warheads that act without a target: carried weapons are released.
void DetonateWithoutTarget(Weapon& weapon);
/// Ends a weapon that cannot attack (fate 5): out of every network, deletion queued.
void RemoveWeaponAfterAttack(Weapon& weapon);
/// The payload of a carrier warhead: one new weapon per carried count, on a short path ahead.
void ReleaseCarriedWeapons(const Warhead& warhead, std::uint16_t sideId, const Weapon& carrier);
/// One line of the combat log: the message window with the resolution display on, else the after-action
/// log when that is kept.
void LogAttackLine(const std::string& text);
