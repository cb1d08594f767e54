#pragma once
// The edit hooks and store-backs of the flat record windows. A hook copies the record with that id
// (or a new one with the next free id, removed again when its window closes without a commit) into
// a dialog specification and opens its window; the store-back writes the committed items back into
// the record, doing nothing when the id is 0 or the record is gone.
//
// Store rules shared by every store-back: a check list keeps the stored bits that no row it showed
// selected covered (bits outside its table, bands no row named); a one-choice list stores its first
// picked row, 0 when the user cleared a row that named the stored value, and otherwise keeps a stored
// value no row names.
#include <cstdint>
#include <iosfwd>

#include "annex/AnnexFields.h"
#include "common/DialogSpec.h"

class DBCommWindow;
class DBSensorWindow;
class DBWeaponRecWindow;
class DBPropulsionWindow;
class DBAirFacilityWindow;
class DBMountWindow;
class DBLoadoutWindow;
class DBWarheadWindow;
class DBInstallationWindow;
class DBShipWindow;
class DBSubWindow;
class DBPlaneWindow;
class DBFacilityWindow;
class DBWeapWindow;

/// The word a committed check list stores over `old`; `shown` is the list as built for `old`.
std::uint32_t StoredFlagWord(const DialogList& edited, const DialogList& shown, std::uint32_t old);
/// The value a committed one-choice list stores over `old`.
std::uint32_t StoredChoice(const DialogList& edited, std::uint32_t old);

DBCommWindow* EditCommEntry(std::uint16_t id);
void StoreCommEntry(DialogSpec& spec);

/// The frequency lists show "None" selected only for the word 0.
DialogList SensorBandList(std::uint32_t word);
/// Given a stream, the six printable types' hooks write the entry's report there instead of opening a
/// window (nothing for an id no entry has).
DBSensorWindow* EditSensorEntry(std::uint16_t id, std::ostream* out = nullptr);
void StoreSensorEntry(DialogSpec& spec);

/// Every weapon sorted by text; a weapon id naming no weapon shows as its own selected row.
DialogList WeaponChoiceList(std::uint16_t weaponId);
DBWeaponRecWindow* EditWeaponRecEntry(std::uint16_t id);
void StoreWeaponRecEntry(DialogSpec& spec);

/// The engine kinds are one code each: the lists are one-choice lists over the kind table.
DBPropulsionWindow* EditPropulsionEntry(std::uint16_t id);
void StorePropulsionEntry(DialogSpec& spec);

DBAirFacilityWindow* EditAirFacilityEntry(std::uint16_t id);
void StoreAirFacilityEntry(DialogSpec& spec);

/// Mounts and magazines: one window class over the two lists.
DBMountWindow* EditMountEntry(std::uint16_t id);
DBMountWindow* EditMagazineEntry(std::uint16_t id);
void StoreMountEntry(DialogSpec& spec);
void StoreMagazineEntry(DialogSpec& spec);

/// The target types a loadout's weapons give: guns nothing, decoys "Radar", every other weapon its own
/// targets (records or weapons that are gone give nothing).
std::uint32_t LoadoutTargetTypes(const AnnexIdList& weaponRecs);
DBLoadoutWindow* EditLoadoutEntry(std::uint16_t id);
void StoreLoadoutEntry(DialogSpec& spec);

/// A payload reference to a record that is gone keeps its id (the field shows it).
DBWarheadWindow* EditWarheadEntry(std::uint16_t id);
void StoreWarheadEntry(DialogSpec& spec);

/// Facilities in the record's order, each with its offset (a facility record that is gone shows as
/// "NONE<id>" and stays). A position shows in degrees, minutes and seconds (a longitude beyond 180
/// degrees as its equivalent west of the meridian); the invalid marker as empty fields. A position
/// whose fields are left as shown keeps its stored value exactly.
DBInstallationWindow* EditInstallationEntry(std::uint16_t id);
void StoreInstallationEntry(DialogSpec& spec);

/// The equipment-carrying records. Current lists show the entries whose records exist, in the
/// record's order (repeats kept); the store-back writes the ids the window's current lists hold.
/// Type codes keep 4 characters; flag words keep the bits no row of their table names.
DBShipWindow* EditShipEntry(std::uint16_t id, std::ostream* out = nullptr);
void StoreShipEntry(DialogSpec& spec);
DBSubWindow* EditSubEntry(std::uint16_t id, std::ostream* out = nullptr);
void StoreSubEntry(DialogSpec& spec);
/// Loadouts that stay keep their numbers; new ones get 0.
DBPlaneWindow* EditPlaneEntry(std::uint16_t id, std::ostream* out = nullptr);
void StorePlaneEntry(DialogSpec& spec);
/// The facility's flag word has no rows in its form and is kept as stored.
DBFacilityWindow* EditFacilityEntry(std::uint16_t id, std::ostream* out = nullptr);
void StoreFacilityEntry(DialogSpec& spec);
/// The weapon's class bits (30, 31) follow its payload after every commit; flag bits 24-29 stay; a
/// second weapon id naming no weapon is kept.
DBWeapWindow* EditWeaponEntry(std::uint16_t id, std::ostream* out = nullptr);
void StoreWeaponEntry(DialogSpec& spec);
