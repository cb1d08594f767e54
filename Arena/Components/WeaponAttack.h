#pragma once
// A weapon's attack: the resolution of a weapon reaching its target, the warheads acting on a unit or
// where the weapon is, the payload of a carrier warhead and the removal of a weapon that cannot attack.
#include <cstdint>
#include <string>

class Unit;
class Weapon;
class Warhead;
class LatLonPoint;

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
/// Which of the player's weapons hear about: one in the data-link network the player looks through,
/// or one of a side the player commands.
enum class WeaponAudience { kPlayerNetwork, kPlayerSide, kAnyone };
/// Posts the program text `textId` to the player, after the weapon's name when `named`, when the
/// weapon is one the audience covers.
void TellPlayerAboutWeapon(const Unit& weapon, std::uint32_t textId, bool named, WeaponAudience audience);

// Area effects (AreaEffect.cpp).
/// Depth charge, blast, the nuclear bursts, enhanced conventional, and anything with the cluster bit.
bool IsAreaWarhead(std::uint32_t kind);
/// Rings of an area warhead, range units (1/4096 nm).
struct AreaRadii {
    bool scaled = false;  ///< damage falls off from the damage ring to the kill ring
    std::int64_t airKill = 0, shipKill = 0, subKill = 0, airDamage = 0, shipDamage = 0, subDamage = 0, maximum = 0;
    std::int64_t damage = 0;  ///< the flat amount inside the damage ring
    double yield_kt = 0;
    std::int64_t base = 0;  ///< R of the yield types
};
AreaRadii AreaRadiiOf(const Warhead& warhead);
/// The warhead bursting at `at`: every unit but the weapon and groups within its rings is damaged or
/// destroyed, and nuclear and blast rings go to the map.
void ApplyAreaEffect(const Warhead& warhead, Weapon& weapon, const LatLonPoint& at);
/// The player hears of a ship or submarine hit when the current network knows it or its attacker.
void ReportVesselHit(const Weapon& weapon, Unit& hit);
