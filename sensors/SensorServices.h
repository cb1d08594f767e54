#pragma once
// Small services the detection models share: the game clock, side friendship, class names, and the
// parts of a report every model fills the same way.
#include <cstdint>
#include <memory>
#include <string>

class Contact;
class Unit;

/// Game seconds of the current world, 0 without one.
std::uint32_t SensorGameTime();
/// Same side, or a's posture towards b is friendly. A side id naming no side is not friendly.
bool SidesFriendly(std::uint16_t a, std::uint16_t b);
/// A new report on t (a failed allocation is fatal).
std::unique_ptr<Contact> NewReport(Unit& t, std::uint16_t detectionType);
/// Course and speed known (flags 3), t's speed and heading in whole degrees; 0x40 for a flying
/// target at propulsion setting 0.
void FillMotion(Contact& c, Unit& t);
/// The name a classified contact on t takes: t's class name (UnitContactFacts::ClassName), first 32
/// characters, for a ship, submarine, facility or weapon; `fallback` for other kinds (a plane's contact
/// keeps its name) and when the class has no name (no record, or a record without one: a contact is
/// never named blank).
std::string ClassNameOr(Unit& t, const std::string& fallback);
