#pragma once
// The database editor's commands: the Database and Countries pull-downs, the select window they open,
// the entry windows' hooks and store-backs, and adding a country.
#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "common/DialogSpec.h"

class UI_WINDOW_OBJECT;
class UIW_WINDOW;
class UIW_PULL_DOWN_MENU;
class DBAnnexElementSelectWindow;
class DBFuelWindow;
class MakeAnnexesWindow;
struct UI_EVENT;

/// The codes of the sixteen Edit Entry commands as the select window carries them.
enum EditEntryCode : int {
    kEditSensor = 1401, kEditComm, kEditPropulsion, kEditWeapon, kEditWarhead, kEditWeaponRec, kEditMount, kEditFuel,
    kEditPlane, kEditSub, kEditAirFacility, kEditShip, kEditFacility, kEditInstallation, kEditLoadout, kEditMagazine,
};
/// Menu command ids.
enum DatabaseCommandId : int {
    kCommandReloadDatabase = 1070,
    kCommandSaveAnnexes = 1071,
    kCommandSanityCheck = 10083,
    kCommandGenerateSignature = 10084,
    kCommandVerifySignature = 10085,
    kCommandRebuildCrossReferences = 10086,
    kCommandAddCountry = 11001,
    kCommandDeleteCountry = 11002,
    kCommandEditCountry = 11003,
    kCommandSaveCountryList = 11004,
    kCommandMakeAnnexes = 10071,
    kCommandMakeAnnexesFromDataset = 10072,
};
/// The Edit Entry command id (10002 ... 10033) of an edit code, and back (0 when none).
int EditCommandOfCode(int editCode);
int EditCodeOfCommand(int command);
/// "Sensor", "Fuel Storage", ... of an edit code.
std::string EditCodeTypeName(int editCode);

/// The select window's title of a code (edit code or the menu's command id); empty outside the table.
std::string SelectWindowTitle(int code);
/// The action the code's select window runs on &Ok: edit, print (or cross reference), copy, delete,
/// or the country actions.
DialogSpec::Callback SelectWindowAction(int code);
/// The select window of a code, shown: every entry of the code's list (the edit codes first offer
/// " Add New Entry", value 0, selected), SelectWindowAction as store-back. Null outside the table.
DBAnnexElementSelectWindow* OpenAnnexSelectWindow(int code);
/// The edit action: the first selected member's id (0: a new record) opens in its type's entry
/// window. An entry window of the type already open comes to the front instead.
void EditSelectedEntry(DialogSpec& spec);
/// The open entry window of an edit code's type, if any.
UIW_WINDOW* OpenEntryWindowOf(int editCode);
/// The entry window of an edit code for a record (0: a new one); null when the type has no window yet.
UIW_WINDOW* OpenEntryWindow(int editCode, std::uint16_t id);

/// The fuel storage hook: the record with that id, or a new one (next free id; removed again when its
/// window closes without a commit), in a new DBFuelWindow.
DBFuelWindow* EditFuelStorageEntry(std::uint16_t id);
/// Writes the fuel window's items into its record (nothing when the id is 0 or the record is gone).
void StoreFuelStorageEntry(DialogSpec& spec);

/// Adds a country with the next free id; a name whose first 31 characters an existing country's name
/// has is refused with "Country Name <name> is already being used!". True when added.
bool AddCountry(const std::string& name);

/// "Select Annex Entries" over every ship, sub, aircraft, facility and installation, those of the
/// export's selection (ExportIdSets) ticked; its &Ok runs the reduced export (MakeAnnexes). Shown;
/// returned for the caller.
MakeAnnexesWindow* OpenMakeAnnexesWindow();

/// Appends "&Database", "&Countries" and the database state item to the menu bar's pull-downs.
void BuildDatabaseMenu(UIW_PULL_DOWN_MENU& pullDowns);
/// The user function of every item of those pull-downs: acts on 1002 only.
int DatabaseMenuCommand(UI_WINDOW_OBJECT* item, UI_EVENT& event, int code);
/// Runs one command as its item would.
void RunDatabaseCommand(int command);
