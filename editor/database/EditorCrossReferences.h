#pragma once
// The database editor's cross references: for comm entries, sensors, weapons and weapon records,
// which entries use each one, one list per kind of user. Built on demand (REBUILD XREFS, or a view
// finding its set empty) and left as they are until the next build, whatever is edited meanwhile.
// Separate from the sensor cross references the game builds after loading.
#include <cstdint>
#include <string>

#include "annex/CrossReference.h"
#include "common/dialog_list_member.h"

struct CommCrossReferenceSet {
    CrossReferenceList ship, sub, plane, weapon, facility;
};
struct SensorCrossReferenceSet {
    CrossReferenceList ship, sub, plane, weaponSensor, weaponDirector, mount, facility;
};
struct WeaponCrossReferenceSet {
    CrossReferenceList ship, sub, plane, payloadCarrier, mount, facility;
};
struct WeaponRecCrossReferenceSet {
    CrossReferenceList mount, magazine, loadout;
};

CommCrossReferenceSet& CommCrossReferences();
SensorCrossReferenceSet& SensorCrossReferences();
WeaponCrossReferenceSet& WeaponCrossReferences();
WeaponRecCrossReferenceSet& WeaponRecCrossReferences();

/// Records that `referrer` uses `referenced`; a referrer counts once per list.
void AddCrossReference(CrossReferenceList& list, std::uint16_t referenced, std::uint16_t referrer);
/// Null when the list has no entry for the id.
const CrossReference* FindCrossReference(std::uint16_t referenced, const CrossReferenceList& list);

// Each empties its set and fills it again from the database. The sensor and weapon forms then
// replace sensor.num and weapon.num in the current folder (a file that cannot be written is reported
// with its path; the set stays built).
void BuildCommCrossReference();
void BuildSensorCrossReference();
void BuildWeaponCrossReference();
void BuildWeaponRecCrossReference();
/// REBUILD XREFS: the four builders in the order comm, sensor, weapon, weapon record.
void RebuildCrossReferences();

// The sets alone, no files.
void FillSensorCrossReferences();
void FillWeaponCrossReferences();

/// The text of sensor.num (weapon.num): per sensor (weapon) in id order, "%-6d : %-31s    %6d\n" of
/// id, name and the number of ships, subs, aircraft, weapons and facilities that use it.
std::string SensorNumText();
std::string WeaponNumText();

// Collectors: the users of one entry as the views list them; `out` is emptied first. True when at
// least one member was appended. Users no longer in the database are left out.
bool CollectCommReferences(std::uint16_t id, DialogList& out);
bool CollectSensorReferences(std::uint16_t id, DialogList& out);
bool CollectWeaponCarriers(std::uint16_t id, DialogList& out);
bool CollectWeaponRecReferences(std::uint16_t id, DialogList& out);

// Views: build the set when its first list is empty, then open a layout-12 list dialog titled
// "Comm XReference", "Sensor XReference", "Mount XReference" or "WeaponRec XReference"; nothing
// opens when the entry has no users.
void ShowCommCrossReference(std::uint16_t id);
void ShowSensorCrossReference(std::uint16_t id);
void ShowWeaponCrossReference(std::uint16_t id);
void ShowWeaponRecCrossReference(std::uint16_t id);

/// weapxref.txt in the current folder: per weapon, its display name, then a TAB line per carrying
/// ship, sub and aircraft (or "\tNONE"), then an empty line.
void WriteWeaponCrossReferenceFile();
std::string WeaponCrossReferenceText();
