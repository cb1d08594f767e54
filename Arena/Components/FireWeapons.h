#pragma once
// Turning a mount's weapon entry into shots: weapon fire at a contact or a point (guns, bombs and the
// like fire at once; missiles, torpedoes, sonobuoys, decoys and mines become weapon units, one new-unit
// event each) and the rounds one defending entry fires at an incoming weapon.
#include <cstdint>
#include <string>

#include "annex/WeaponRec.h"

class Contact;
class Mount;
class PathPoint;
class Unit;

/// Fires up to `requested` weapons of the entry; the path (owned from the call on) is the one launched
/// weapons fly. The number fired.
std::uint8_t FireWeapons(Contact* target, Mount& mount, WeaponRec& entry, std::uint16_t designatedSensor,
                         std::uint8_t requested, std::uint8_t side, PathPoint* path);

/// The hit chance (percent, 5..95) of one round of the defending weapon at the incoming one.
int PointDefenceHitChance(std::uint16_t defendingWeaponId, Unit& incoming);

/// Rounds the entry fires at the incoming weapon (1 for a decoy that took effect); stops at the first
/// hit. The decoy values keep the best counter-measure effect so far.
std::uint8_t ResolvePointDefenceFire(std::uint8_t& hits, int& emDecoy, int& acousticDecoy, int& irDecoy, WeaponRec& entry,
                                     Mount& mount, std::uint16_t incomingId, bool arcOk, std::uint8_t shotLimit,
                                     std::string& log);
