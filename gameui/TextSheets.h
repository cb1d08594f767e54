#pragma once
// The text sheets of the platform display: a few key figures of one database record under fixed
// captions, then the record's description text. Also the short texts other windows build from the
// database: class titles, a unit mount's status line and a sensor's role word, and the one table of
// sensor types and of mount arcs that every status text uses.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class Mount;

/// A sheet is its text (lines end with "\n"); none when the record is in neither list set.
using TextSheet = std::optional<std::string>;

TextSheet ShipSheet(std::uint16_t id);
TextSheet SubSheet(std::uint16_t id);
TextSheet PlaneSheet(std::uint16_t id);
TextSheet FacilitySheet(std::uint16_t id);
TextSheet WeaponSheet(std::uint16_t id);
TextSheet SensorSheet(std::uint16_t id);
TextSheet MountSheet(std::uint16_t id);
/// Never none: a missing loadout reads "Internal fuel and stores only".
TextSheet LoadoutSheet(std::uint16_t id);

namespace sheets {
/// The aircraft performance table's steps (four altitude bands each).
void WriteAltitudeBands(std::string& out, const double bounds[4]);
void WriteSpeedRow(std::string& out, const char* rowName, const std::uint16_t speeds[4]);
void WriteRangeRow(std::string& out, const char* rowName, const std::uint16_t ranges[4]);
void WriteEnduranceRow(std::string& out, const std::uint16_t ranges[4], const std::uint16_t speeds[4]);
/// A value stored in tenths: 1234 -> "123.4".
std::string Tenths(std::int64_t value);
}  // namespace sheets

/// The sensor-type word (first row of the code wins; "" for a code without a row).
const char* SensorTypeText(std::uint32_t code);
/// The arc text of the low byte of a mount's or sensor's arc value ("" without a row).
const char* MountArcText(std::uint32_t arcs);
/// The target-kind name of one bit ("" for a bit without a row).
const char* TargetKindText(std::uint32_t bit);

// Class texts for the victory items; false when the class is missing. The buffer is zeroed first and
// the text cut to it.
bool GetShipClassTitle(char* buffer, std::uint16_t id, std::size_t length);
bool GetSubClassTitle(char* buffer, std::uint16_t id);      ///< 32 characters
bool GetPlaneClassTitle(char* buffer, std::uint16_t id);    ///< 32 characters
bool GetFacilityClassTitle(char* buffer, std::uint16_t id); ///< 32 characters
bool GetWeaponClassTitle(char* buffer, std::uint16_t id);   ///< 32 characters

/// A unit mount's lines of the status report: name, arc, load, rate and state, then its weapons.
/// `ownerLetter` is the unit's type letter (an aircraft's loadout adds its ready time); a magazine's
/// name comes from the magazine records.
std::string MountStatusText(const Mount& mount, char ownerLetter, bool magazine = false);

/// The role word of an emitter ("Offensive ECM", "Fire Control or Illuminator", "Air Search",
/// "Surface Search" or empty), at most length - 1 characters; false when the sensor is missing.
bool SensorRoleText(std::uint16_t sensorId, char* buffer, std::size_t length);
