/*
 * Turns the database editor's menu commands into actions. A menu item's value passes through
 * DatabaseMenuCommand to RunDatabaseCommand, which runs the command or opens a select window. That
 * window carries its code in spec->data, and the callback chosen by SelectWindowAction runs when
 * the user accepts, for instance to open the chosen record's entry window. Edit commands are first
 * translated to edit codes 1401-1416, which index one type table; delete, print and copy commands
 * keep their own ids. Fuel storage and country edits work directly on FuelAnnex and CountryAnnex.
 */
#include "editor/database/EditorTools.h"

#include <array>
#include <map>
#include <mutex>

#include "annex/AnnexLists.h"
#include "annex/AnnexSettings.h"
#include "annex/Country.h"
#include "annex/DatabaseSignature.h"
#include "editor/database/AnnexReports.h"
#include "editor/database/CountryWindows.h"
#include "editor/database/EditorWindows.h"
#include "editor/database/EntryActions.h"
#include "editor/database/EquipmentWindows.h"
#include "editor/database/RecordEntries.h"
#include "editor/database/RecordWindows.h"
#include "editor/database/DatabaseFileCommands.h"
#include "editor/database/Datasets.h"
#include "editor/database/DatabasePassword.h"
#include "editor/database/EditorCrossReferences.h"
#include "editor/database/SanityChecks.h"
#include "editor/database/MakeAnnexes.h"
#include "editor/database/SelectionLists.h"
#include "gameui/FrontEnd.h"
#include "common/GameErrors.h"
#include "gameui/MenuBar.h"
#include "gameui/InterfaceSetup.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIMenu.h"
#include "uikit/UIWindowManager.h"
#include "zephlib/Logger.h"

namespace {
struct EditType {
    int command;
    const char* menuText;
    const char* name;
    DialogList (*all)();
};

DialogList AllWeapons() { return ListAllWeapons(0); }

// Edit codes 1401-1416 in order.
const std::array<EditType, 16>& EditTypes()
{
    // Row order is the lookup: TypeOf subtracts kEditSensor, so edit code 1408 gives index 7, the
    // fuel storage row. A row moved here without the same change in EditEntryCode would open the
    // wrong type.
    static const std::array<EditType, 16> types{{
        {10002, "&SENSOR", "Sensor", ListAllSensors},
        {10003, "&COMM", "Comm", ListAllComms},
        {10004, "P&ROPULSION", "Propulsion", ListAllPropulsions},
        {10005, "W&EAPON", "Weapon", AllWeapons},
        {10006, "&WARHEAD", "Warhead", ListAllWarheads},
        {10007, "WEAP&ON REC", "Weapon Record", ListAllWeaponRecs},
        {10008, "&MOUNT", "Mount", ListAllMounts},
        {10009, "FUEL RECOR&D", "Fuel Storage", ListAllFuelStorages},
        {10010, "&PLANE", "Plane", ListAllPlanes},
        {10011, "S&UB", "Sub", ListAllSubs},
        {10012, "&AIR FAC", "Air Facility", ListAllAirFacilities},
        {10013, "S&HIP", "Ship", ListAllShips},
        {10014, "&FACILITY", "Facility", ListAllFacilities},
        {10015, "&INSTALLATION", "Installation", ListAllInstallations},
        {10031, "&LOADOUTS", "Loadout", ListAllLoadouts},
        {10033, "MA&GAZINE", "Magazine", ListAllMagazines},
    }};
    return types;
}

const EditType* TypeOf(int editCode)
{
    // The range test comes before the indexing, so codes outside 1401-1416 give null instead of
    // reading past the array; menu command ids such as 10002 are among those.
    return editCode >= kEditSensor && editCode <= kEditMagazine ? &EditTypes()[editCode - kEditSensor] : nullptr;
}

// Writes at most one line per code. The code alone is the key, so a later call with the same code
// and another text writes nothing.
void LogOnce(int code, const std::string& line)
{
    static std::mutex mutex;
    static std::map<int, int> told;
    std::lock_guard<std::mutex> lock(mutex);
    if (told[code]++ == 0 && !DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << line << "\n";
}

// Finds an open window by its class: it walks the window manager's list from the first window and
// returns the first match, or null when nothing matches or there is no manager.
template <class W>
W* OpenWindowOf()
{
    UI_WINDOW_MANAGER* windows = Kit().windowManager;
    for (UI_WINDOW_OBJECT* o = windows ? windows->First() : nullptr; o; o = UIW_WINDOW::Next(o))
        if (auto* w = dynamic_cast<W*>(o)) return w;
    return nullptr;
}

void Show(UIW_WINDOW* window)
{
    if (!window) return;
    if (UI_WINDOW_MANAGER* windows = Kit().windowManager) windows->AddWindow(window);
}
}  // namespace

int EditCommandOfCode(int editCode)
{
    const EditType* t = TypeOf(editCode);
    return t ? t->command : 0;
}

int EditCodeOfCommand(int command)
{
    // A search, because the ids have gaps: 10031 is found at index 14 and gives 1401 + 14 = 1415,
    // the loadout code.
    for (std::size_t i = 0; i < EditTypes().size(); ++i)
        if (EditTypes()[i].command == command) return kEditSensor + static_cast<int>(i);
    return 0;
}

std::string EditCodeTypeName(int editCode)
{
    const EditType* t = TypeOf(editCode);
    return t ? t->name : "";
}

std::string SelectWindowTitle(int code)
{
    // The table also decides which codes have a select window: RunDatabaseCommand opens one for a
    // command with a title here, and OpenAnnexSelectWindow refuses a code without one. Adding a
    // row therefore changes the routing, not just a caption.
    static const std::map<int, const char*> titles{
        {1401, "Sensor Select"}, {1402, "Comm Select"}, {1403, "Propulsion Select"}, {1404, "Weapon Select"},
        {1405, "Warhead Select"}, {1406, "WeaponRec Select"}, {1407, "Mount Select"}, {1408, "Fuel StorageSelect"},
        {1409, "Plane Select"}, {1410, "Sub Select"}, {1411, "Air Facility Select"}, {1412, "Ship Select"},
        {1413, "Facility Select"}, {1414, "Installation Select"}, {1415, "Loadout Select"}, {1416, "Magazine Select"},
        {10017, "Sensor Delete"}, {10018, "Comm Delete"}, {10019, "Propulsion Delete"}, {10020, "Weapon Delete"},
        {10021, "Warhead Delete"}, {10022, "WeaponRec Delete"}, {10023, "Mount Delete"}, {10024, "Fuel Storage Delete"},
        {10025, "Plane Delete"}, {10026, "Sub Delete"}, {10027, "Air Facility Delete"}, {10028, "Ship Delete"},
        {10029, "Facility Delete"}, {10030, "Installation Delete"}, {10032, "Loadout Delete"}, {10034, "Magazine Delete"},
        {10035, "Print Sensor Annex Entry"}, {10038, "Print Weapon Annex Entry"}, {10043, "Print Plane Annex Entry"},
        {10044, "Print Submarine Annex Entry"}, {10046, "Print Ship Annex Entry"}, {10047, "Print Facility Annex Entry"},
        {10051, "Sensor Cross-Reference"}, {10052, "Weapon Cross-Reference"}, {10073, "Weapon Cross-Reference"},
        {10069, "Comm Cross-Reference"}, {10070, "WeaponRec Cross-Reference"},
        {10074, "Copy Submarine Annex Entry"}, {10075, "Copy Installation Annex Entry"}, {10076, "Copy Facility Annex Entry"},
        {10077, "Copy Ship Annex Entry"}, {10078, "Copy Weapon Annex Entry"}, {10079, "Copy Loadout Annex Entry"},
        {10080, "Copy Mount Annex Entry"}, {10081, "Copy Plane Annex Entry"}, {10082, "Copy Magazine Annex Entry"},
        {11002, "Delete Country Annex Entry"}, {11003, "Edit Country Annex Entry"},
    };
    const auto it = titles.find(code);
    return it == titles.end() ? std::string() : it->second;
}

DialogSpec::Callback SelectWindowAction(int code)
{
    if (TypeOf(code)) return EditSelectedEntry;
    if (code == kCommandDeleteCountry) return DeleteCountry;
    if (code == kCommandEditCountry) return EditCountryEntry;
    if (code >= 10074 && code <= 10082) return CopySelectedEntry;
    // The cross-reference commands 10051, 10052, 10069, 10070 and 10073 lie inside this range, so
    // they share the print action. 10071 and 10072 lie in it too, but without a title they don't
    // open a select window.
    if (code >= 10035 && code <= 10073) return PrintSelectedEntry;
    // This range also holds the edit ids 10031 and 10033; RunDatabaseCommand turns those into edit
    // codes before a window is opened, so they don't arrive as deletes.
    if (code >= 10017 && code <= 10034) return DeleteSelectedEntry;
    return nullptr;
}

DBAnnexElementSelectWindow* OpenAnnexSelectWindow(int code)
{
    const std::string title = SelectWindowTitle(code);
    if (title.empty()) {
        LogOnce(code, "Select command " + std::to_string(code) + " has no select window.");
        return nullptr;
    }
    DialogList list;
    if (code == kCommandDeleteCountry || code == kCommandEditCountry) {
        list = ListAllCountries();
    } else {
        AnnexKind kind{};
        AnnexKindOfCode(code, kind);
        const EditType* t = nullptr;
        // Delete, print and copy codes have no list function of their own, so they borrow the one
        // of the edit code with the same record kind. A code added to the title table needs a kind
        // that an edit code shares, because t is used right after the loop.
        for (int edit = kEditSensor; edit <= kEditMagazine && !t; ++edit) {
            AnnexKind k{};
            if (AnnexKindOfCode(edit, k) && k == kind) t = TypeOf(edit);
        }
        if (TypeOf(code)) {
            // Edit: OK without another choice asks for a new entry.
            dialog_list_member add;
            add.text = " Add New Entry";
            add.state = 1;
            list.push_back(std::move(add));
        }
        // Clearing the states means a list function's own selection can't compete with the
        // new-entry member; for the other actions the list starts with nothing selected.
        for (dialog_list_member& m : t->all()) {
            m.state = 0;
            list.push_back(std::move(m));
        }
    }
    auto spec = NewDialogSpec(0, nullptr, 0, SelectWindowAction(code), nullptr);
    // The action callback receives just the spec, so the code travels in data; EditSelectedEntry
    // reads it from there to pick the window type.
    spec->data = static_cast<std::uint32_t>(code);
    AddListDialData(*spec, std::move(list));
    auto* window = new DBAnnexElementSelectWindow(std::move(spec), title);
    Show(window);
    return window;
}

// Called from the select window's destructor through the spec's callback, after the row states
// have been copied back. When a window of the type is already open, the chosen id is dropped.
void EditSelectedEntry(DialogSpec& spec)
{
    const std::uint16_t id = ChosenEntryId(spec);
    const int code = static_cast<int>(spec.data);
    // One window per type: the open one keeps its state and comes to the front.
    if (UIW_WINDOW* open = OpenEntryWindowOf(code)) {
        Show(open);
        return;
    }
    Show(OpenEntryWindow(code, id));
}

UIW_WINDOW* OpenEntryWindowOf(int editCode)
{
    // The window class is a template argument and can't come from the type table, so each edit
    // code needs a case. A type missing here would let a second window of it open.
    switch (editCode) {
    case kEditFuel: return OpenWindowOf<DBFuelWindow>();
    case kEditComm: return OpenWindowOf<DBCommWindow>();
    case kEditSensor: return OpenWindowOf<DBSensorWindow>();
    case kEditWeaponRec: return OpenWindowOf<DBWeaponRecWindow>();
    case kEditPropulsion: return OpenWindowOf<DBPropulsionWindow>();
    case kEditAirFacility: return OpenWindowOf<DBAirFacilityWindow>();
    case kEditLoadout: return OpenWindowOf<DBLoadoutWindow>();
    case kEditWarhead: return OpenWindowOf<DBWarheadWindow>();
    case kEditInstallation: return OpenWindowOf<DBInstallationWindow>();
    case kEditShip: return OpenWindowOf<DBShipWindow>();
    case kEditSub: return OpenWindowOf<DBSubWindow>();
    case kEditPlane: return OpenWindowOf<DBPlaneWindow>();
    case kEditFacility: return OpenWindowOf<DBFacilityWindow>();
    case kEditWeapon: return OpenWindowOf<DBWeapWindow>();
    case kEditMount:
    case kEditMagazine: {
        // Mounts and magazines share the window class: one of either kind at a time.
        UI_WINDOW_MANAGER* windows = Kit().windowManager;
        // Class alone can't tell the two apart, so Magazine() has to agree with the code: for
        // kEditMount an open magazine window is passed over and the walk goes on.
        for (UI_WINDOW_OBJECT* o = windows ? windows->First() : nullptr; o; o = UIW_WINDOW::Next(o))
            if (auto* w = dynamic_cast<DBMountWindow*>(o); w && w->Magazine() == (editCode == kEditMagazine)) return w;
        return nullptr;
    }
    default: return nullptr;
    }
}

UIW_WINDOW* OpenEntryWindow(int editCode, std::uint16_t id)
{
    switch (editCode) {
    case kEditFuel: return EditFuelStorageEntry(id);
    case kEditComm: return EditCommEntry(id);
    case kEditSensor: return EditSensorEntry(id);
    case kEditWeaponRec: return EditWeaponRecEntry(id);
    case kEditPropulsion: return EditPropulsionEntry(id);
    case kEditAirFacility: return EditAirFacilityEntry(id);
    case kEditLoadout: return EditLoadoutEntry(id);
    case kEditWarhead: return EditWarheadEntry(id);
    case kEditInstallation: return EditInstallationEntry(id);
    case kEditMount: return EditMountEntry(id);
    case kEditMagazine: return EditMagazineEntry(id);
    case kEditShip: return EditShipEntry(id);
    case kEditSub: return EditSubEntry(id);
    case kEditPlane: return EditPlaneEntry(id);
    case kEditFacility: return EditFacilityEntry(id);
    case kEditWeapon: return EditWeaponEntry(id);
    default: break;
    }
    LogOnce(editCode, "The " + EditCodeTypeName(editCode) + " entry window is not part of this build yet.");
    return nullptr;
}

// Edits a record, creating it first when id is 0 or isn't in the annex. A new record goes into the
// annex before its window exists, since the store-back finds it by id; closing without a commit
// takes it out again through discard, which stays empty for an existing record.
DBFuelWindow* EditFuelStorageEntry(std::uint16_t id)
{
    if (!FuelAnnex) return nullptr;
    AnnexFuelStorage* record = id ? FuelAnnex->Find(id) : nullptr;
    bool created = false;
    if (!record) {
        const std::uint16_t fresh = FuelAnnex->NextFreeId();
        if (fresh == 0) {
            ReportNonfatalError("Every fuel storage id is in use.");
            return nullptr;
        }
        auto made = std::make_unique<AnnexFuelStorage>();
        made->id = fresh;
        // Insert takes ownership, so made is empty afterwards and the record has to be looked up
        // again.
        FuelAnnex->Insert(std::move(made));
        record = FuelAnnex->Find(fresh);
        created = true;
    }
    // The id is kept rather than the pointer, because the window outlives this call and the record
    // may be removed in the meantime; the callbacks look it up afresh.
    const std::uint16_t recordId = record->id;
    auto spec = NewDialogSpec(0, nullptr, 0, StoreFuelStorageEntry, nullptr);
    spec->data = recordId;
    // The order matches the fuel window's table: fuel type, capacity, version, then the two
    // neighbours. StoreFuelStorageEntry relies on it too, reading capacity as big number 0 and
    // version as 1.
    AddListDialData(*spec, ListFuelTypes(record->fuelKind));
    AddBigNumberItem(*spec, record->capacity);
    AddBigNumberItem(*spec, record->dataVersion);
    std::uint16_t previous = 0, next = 0;
    FindEntryNeighbours(ListAllFuelStorages(), recordId, previous, next);
    // The cast keeps the 16 bits but not the sign: id 40000 is held as -25536 and gives 40000
    // again when cast back to unsigned.
    AddNumberItem(*spec, static_cast<std::int16_t>(previous));
    AddNumberItem(*spec, static_cast<std::int16_t>(next));
    std::function<void()> discard;
    if (created)
        discard = [recordId] {
            if (FuelAnnex) FuelAnnex->Remove(recordId);
        };
    return DBFuelWindow::Create(std::move(spec), [](std::uint16_t neighbour) -> UIW_WINDOW* { return EditFuelStorageEntry(neighbour); },
                                std::move(discard));
}

void StoreFuelStorageEntry(DialogSpec& spec)
{
    AnnexFuelStorage* record = spec.data && FuelAnnex ? FuelAnnex->Find(static_cast<std::uint16_t>(spec.data)) : nullptr;
    if (!record || spec.lists.empty() || spec.bigNumbers.size() < 2) return;
    const DialogList& types = spec.lists[0];
    // One pass finds the first selected row and whether the stored kind has a row at all. With
    // nothing selected, a stored 40 that has a row becomes 0, since the user cleared it, while a
    // 40 without a row stays 40.
    const dialog_list_member* picked = nullptr;
    bool named = false;
    for (const dialog_list_member& m : types) {
        if (!picked && m.Selected()) picked = &m;
        named = named || m.id == record->fuelKind;
    }
    // A stored kind no row names stays unless the user picked a row.
    if (picked)
        record->fuelKind = picked->id;
    else if (named)
        record->fuelKind = 0;
    record->capacity = spec.bigNumbers[0];
    record->dataVersion = spec.bigNumbers[1];
}

bool AddCountry(const std::string& name)
{
    // Both the comparison and the stored name use the first 31 characters, so two names that
    // differ from the 32nd character on count as the same. The comparison is case-sensitive.
    const std::string wanted = name.substr(0, 31);
    bool used = false;
    CountryAnnex.ForEach([&](const Country& c) { used = used || c.name.substr(0, 31) == wanted; });
    if (used) {
        ReportNonfatalError("Country Name " + wanted + " is already being used!");
        return false;
    }
    const std::uint16_t id = CountryAnnex.NextFreeId();
    if (id == 0) return false;
    auto country = std::make_unique<Country>();
    country->id = id;
    country->name = wanted;
    CountryAnnex.Insert(std::move(country));
    return true;
}

MakeAnnexesWindow* OpenMakeAnnexesWindow()
{
    auto spec = NewDialogSpec(0, nullptr, 0, MakeAnnexes, nullptr);
    // Position ties this array, kKinds and the window's lists together: index 0 is labelled ships
    // there and index 4 installations. Reordering one without the others would tick or export
    // records under the wrong type.
    DialogList (*const all[5])() = {ListAllShips, ListAllSubs, ListAllPlanes, ListAllFacilities, ListAllInstallations};
    static constexpr AnnexKind kKinds[5] = {AnnexKind::Ship, AnnexKind::Sub, AnnexKind::Plane, AnnexKind::Facility, AnnexKind::Installation};
    for (std::size_t k = 0; k < 5; ++k) {
        DialogList list = all[k]();
        IDRecList& marked = ExportIdSets().Set(kKinds[k]);
        // The range test has to come before the cast to 16 bits; otherwise an id of 65537 would be
        // cut to 1 and ticked whenever record 1 is marked.
        for (dialog_list_member& m : list) m.state = m.id > 0 && m.id <= 0xFFFF && marked.Contains(static_cast<std::uint16_t>(m.id)) ? 1 : 0;
        AddListDialData(*spec, std::move(list));
    }
    auto* window = new MakeAnnexesWindow(std::move(spec));
    Show(window);
    return window;
}

// Tries file commands, edit commands, titled commands and the switch, in that order. Command 10009
// becomes edit code 1408 and opens the fuel select window; 10024 has its own title and opens the
// delete list; 11001 has neither and reaches the switch. A command that none of them knows does
// nothing.
void RunDatabaseCommand(int command)
{
    // The store and export commands (SAVE ANNEXES with its report, the pass-phrase dialogs, the ID
    // lists, the embedded signature) have their own dispatcher.
    if (RunDatabaseFileCommand(command)) return;
    if (const int editCode = EditCodeOfCommand(command)) {
        OpenAnnexSelectWindow(editCode);
        return;
    }
    // Delete, print, copy, cross-reference and the country select windows carry the command itself.
    if (!SelectWindowTitle(command).empty()) {
        OpenAnnexSelectWindow(command);
        return;
    }
    switch (command) {
    case kCommandAddCountry: Show(new AddCountryWindow); return;
    case kCommandSaveCountryList: SaveCountryList(); return;
    // These are the Print Annex items. They have no title, which lets them pass the select-window
    // test although their numbers lie among those of the single-entry prints.
    case 10053: case 10056: case 10061: case 10062: case 10064: case 10065: PrintAnnex(command); return;
    case kCommandMakeAnnexes: OpenMakeAnnexesWindow(); return;
    case kCommandReloadDatabase: ReloadDatabaseCommand(); return;
    case kCommandSanityCheck: {
        // The reports alone said nothing on the screen: the findings go to the message log too.
        const SanityChecksResult checks = RunSanityChecks();
        for (const std::string& line : SanityCheckMessages(checks, AnnexDir())) PostGameMessage(line);
        return;
    }
    case kCommandGenerateSignature: WriteDatabaseSignature(); return;
    case kCommandVerifySignature:
        PostGameMessage(VerifyDatabaseSignature() ? "Database Signature Verified!" : "Database Signature Verification Failed!");
        return;
    case kCommandRebuildCrossReferences: RebuildCrossReferences(); return;
    case kCommandMakeAnnexesFromDataset:
        // Both on the screen: the marks a dataset merges show in the next window opened.
        ChooseDataset();
        OpenMakeAnnexesWindow();
        return;
    default: return;
    }
}

int DatabaseMenuCommand(UI_WINDOW_OBJECT* item, UI_EVENT&, int code)
{
    // Other event codes return 0 without acting; 1002 is returned even when the item isn't a
    // button, in which case no command runs.
    if (code != 1002) return 0;
    auto* button = dynamic_cast<UIW_BUTTON*>(item);
    if (button) RunDatabaseCommand(button->value);
    return 1002;
}

void BuildDatabaseMenu(UIW_PULL_DOWN_MENU& pullDowns)
{
    // Each item carries its command id as the button value and shares one handler, so a new item
    // needs an id that RunDatabaseCommand or its file dispatcher knows.
    auto item = [](const char* text, int command) {
        return new UIW_POP_UP_ITEM(text, 0, BTF_NO_TOGGLE, DatabaseMenuCommand, command);
    };
    auto* database = new UIW_PULL_DOWN_ITEM("&Database");
    auto* edit = new UIW_POP_UP_ITEM("&Edit Entry", 64);
    // The menu's order: by label, as the sub-menu shows them.
    for (int code : {kEditAirFacility, kEditComm, kEditFacility, kEditFuel, kEditInstallation, kEditLoadout, kEditMount, kEditMagazine,
                     kEditPlane, kEditPropulsion, kEditSensor, kEditShip, kEditSub, kEditWarhead, kEditWeapon, kEditWeaponRec})
        edit->menu.AddObject(item(TypeOf(code)->menuText, TypeOf(code)->command));
    database->menu.AddObject(edit);
    using Items = std::initializer_list<std::pair<const char*, int>>;
    auto sub = [&item](const char* text, Items items) {
        auto* holder = new UIW_POP_UP_ITEM(text, 64);
        for (const auto& [itemText, command] : items) holder->menu.AddObject(item(itemText, command));
        return holder;
    };
    database->menu.AddObject(sub("&Copy Entry", {{"&FACILITY", 10076}, {"&INSTALLATION", 10075}, {"&LOADOUTS", 10079},
                                                 {"&MOUNT", 10080}, {"MA&GAZINE", 10082}, {"&PLANE", 10081},
                                                 {"S&HIP", 10077}, {"S&UB", 10074}, {"W&EAPON", 10078}}));
    database->menu.AddObject(sub("&Print Entry", {{"&FACILITY", 10047}, {"&PLANE", 10043}, {"&SENSOR", 10035},
                                                  {"S&HIP", 10046}, {"S&UB", 10044}, {"W&EAPON", 10038}}));
    database->menu.AddObject(sub("Print &Annex", {{"&FACILITY", 10065}, {"&PLANE", 10061}, {"&SENSOR", 10053},
                                                  {"S&HIP", 10064}, {"S&UB", 10062}, {"W&EAPON", 10056}}));
    database->menu.AddObject(sub("&Delete Entry", {{"&AIR FAC", 10027}, {"&COMM", 10018}, {"&FACILITY", 10029},
                                                   {"FUEL RECOR&D", 10024}, {"&INSTALLATION", 10030}, {"&LOADOUTS", 10032},
                                                   {"&MOUNT", 10023}, {"MA&GAZINE", 10034}, {"&PLANE", 10025},
                                                   {"P&ROPULSION", 10019}, {"&SENSOR", 10017}, {"S&HIP", 10028},
                                                   {"S&UB", 10026}, {"&WARHEAD", 10021}, {"W&EAPON", 10020},
                                                   {"WEAP&ON REC", 10022}}));
    // 1068, like 1072, 1073, 10087 and kCommandSaveAnnexes below, has no edit code, title or
    // switch case, so RunDatabaseFileCommand has to take it.
    database->menu.AddObject(item("Dump ID Lists", 1068));
    database->menu.AddObject(item("Sanity Check", kCommandSanityCheck));
    database->menu.AddObject(item("Generate Signature", kCommandGenerateSignature));
    database->menu.AddObject(item("Verify Signature", kCommandVerifySignature));
    database->menu.AddObject(item("Create Embedded Signature", 10087));
    database->menu.AddObject(item("&SAVE ANNEXES", kCommandSaveAnnexes));
    auto* secure = new UIW_POP_UP_ITEM("SECURE DATABASE", 64);
    secure->menu.AddObject(item("Unlock Secure Database", 1072));
    secure->menu.AddObject(item("Set Secure Database Password", 1073));
    database->menu.AddObject(secure);
    auto* crossReference = sub("&CROSS REFERENCE", {{"REBUILD XREFS", kCommandRebuildCrossReferences}, {"&COMM XREF", 10069},
                                                    {"S&ENSOR XREF", 10051}});
    crossReference->menu.AddObject(sub("&WEAPON XREF", {{"&VIEW", 10052}, {"&DUMP", 10073}}));
    crossReference->menu.AddObject(item("WEAP&ONREC XREF", 10070));
    database->menu.AddObject(crossReference);
    // The dispatcher's commands without a place of their own end the pull-down.
    database->menu.AddObject(item("Reload Database", kCommandReloadDatabase));
    database->menu.AddObject(item("Make Annexes", kCommandMakeAnnexes));
    database->menu.AddObject(item("Make Annexes from Dataset", kCommandMakeAnnexesFromDataset));
    pullDowns.AddObject(database);
    auto* countries = new UIW_PULL_DOWN_ITEM("&Countries");
    countries->menu.AddObject(item("&Add Country", kCommandAddCountry));
    countries->menu.AddObject(item("&Delete Country", kCommandDeleteCountry));
    countries->menu.AddObject(item("&Edit Country", kCommandEditCountry));
    countries->menu.AddObject(item("&Save Country List", kCommandSaveCountryList));
    pullDowns.AddObject(countries);
    // The lock state, text only; the load before the bar was made has set the flag it shows.
    auto* state = new UIW_PULL_DOWN_ITEM("");
    pullDowns.AddObject(state);
    // The bar is given the item first. Setting the flag to its present value afterwards lets the
    // bar show a state that was decided before the item existed.
    if (Menu_Bar* bar = Menu_Bar::Current()) bar->UseDatabaseStateItem(state, DatabaseStateText);
    SetMenuBarDatabaseState(MenuBarDatabaseLocked());
}
