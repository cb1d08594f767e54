#pragma once
// The text sheets of the platform display: a few key figures of one database record under fixed
// captions, then the record's description text. Also the short texts other windows build from the
// database: class titles, a unit mount's status line and a sensor's role word, and the one table of
// sensor types and of mount arcs that every status text uses.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "gameui/Game2UI.h"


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

/// The target-kind name of one bit ("" for a bit without a row).
const char* TargetKindText(std::uint32_t bit);

/// The role word of an emitter ("Offensive ECM", "Fire Control or Illuminator", "Air Search",
/// "Surface Search" or empty), at most length - 1 characters; false when the sensor is missing.
bool SensorRoleText(std::uint16_t sensorId, char* buffer, std::size_t length);
