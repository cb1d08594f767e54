#pragma once
// What the player sees of units and contacts and where, which map symbol they get, and the map layers
// drawn from the player's picture: units with labels and paths, the network's contacts with their areas.
// Least forms grown by the Game2UI layer: units carry no platform type code yet, so their symbol row
// comes from their type letter.
#include <cstdint>

#include "Math/LatLonPoint.h"
#include "Math/XYRect.h"
#include "gameui/Game2UI.h"

class Contact;
class Unit;

/// The id is the unit its side's operations manager holds.
bool IsOperationsManagerUnit(std::uint16_t unitId);
/// Where the player sees the id: the true position for the network's members (or in Show All), else the
/// network contact's position; false when nothing is known.
bool GetDisplayPosition(std::uint16_t id, LatLonPoint& out);

namespace game2ui {
/// Symbol 0..76 of a type code (masked with 0xFE00) under a posture column; 255 for none.
std::uint8_t IconForPosture(std::uint16_t typeCode, std::uint8_t posture);
/// Symbol of a unit or contact of `sideId`; posture from the player's current side when `usePosture`.
std::uint8_t GetIconIndex(std::uint16_t sideId, std::uint16_t typeCode, bool usePosture, bool forceHostile);
/// The type code standing for a type letter: what a unit or contact of an unknown class is drawn as.
std::uint16_t TypeCodeForLetter(char letter);
/// The platform type code of a unit class by its letter and database id (the type group in the bits
/// 0xFE00): a carrier 0x2000, any other ship 0x1000, a submarine 0x3000, a helicopter or VTOL aircraft
/// (size bits 11 to 13) 0x6000, any other aircraft 0x5000, a weapon by its kind (missile 0x7000,
/// torpedo 0x4000, sonobuoy 0x9000, mine 0xC000); the letter's when the class is not in the database.
std::uint16_t TypeCodeOfClass(char letter, std::uint16_t classId);
/// A unit's platform type code: the symbol bits it carries, else its class's.
std::uint16_t UnitTypeCode(const Unit& unit);
/// What the player's network knows of a contact: its identified class's type code, else its letter's.
std::uint16_t ContactTypeCode(const Contact& contact);
}  // namespace game2ui

/// Ring flags of the unit layer (the map window's unit-layer value).
namespace ringflags {
inline constexpr std::uint32_t kWeapon1 = 0x01, kWeapon2 = 0x02, kWeapon3 = 0x04, kSensor1 = 0x08, kSensor2 = 0x10,
                               kSonar = 0x20, kRangeOperation = 0x40;
}  // namespace ringflags

/// The unit layer: units of the player's picture inside `world` (map plane) with labels by filter 0x20
/// (or 0x400 for the highlighted id), range rings by `ringFlags`, lines to their targets by 0x10000 and
/// paths by 0x80; the player side's reference points (named when `withLabels`); then the network's
/// contacts with their areas. Nothing while a scenario loads.
void DrawUnitsOnMap(std::uint32_t ringFlags, std::uint16_t highlighted, std::uint32_t filter, bool withLabels,
                    std::uint16_t groupId, const XYRect& world);
