#pragma once
// Unit weapon edits: the weapon counts of loadouts, mounts and magazines that differ from the database,
// written beside the scenario as its ".sem" file and read back onto the units (after a rebuild has put
// the database counts back). Keys name the entry's database id, its instance among the unit's entries
// of that id, and the weapon, so they find the same entry on a rebuilt unit.
#include <string>

class Arena;

/// The scenario's path with the extension of its last component replaced by ".sem" (appended when
/// it has none).
std::string WeaponEditsPath(const std::string& scenarioPath);
/// The file's text for the world's units (sections, lines and diagnostics).
std::string FormatUnitWeaponEdits(Arena& world);
/// Writes the open scenario's edits to its ".sem" file (through a temporary file renamed over the
/// old one); a failure is reported and leaves the old file. False without a scenario or on failure.
bool WriteUnitWeaponEdits();
bool WriteUnitWeaponEdits(const std::string& path);
/// Applies the file's counts to the open scenario's units: a key's count is spread over the entry's
/// records of that weapon in order, each up to its maximum; a count outside 0..65535 is refused and
/// reported. Nothing happens without a scenario or when the file does not open.
void ApplyUnitWeaponEdits(const std::string& path);
/// Command 1066: the open scenario's own ".sem" file.
void ImportUnitWeaponEdits();
