/*
 * Builds the scenario pull-down and carries out its commands. Entries made by Item carry a command
 * number and call Menu_Bar::OnEditorCommand, which passes that number to RunScenarioEditorCommand.
 * There the batch commands get the first try; after that a switch tests what the command needs,
 * such as an open map, a side or a selected unit, and calls the function that does the work. A
 * command that fails such a test here is dropped without a message. Numbers without a case go on
 * to the game's own Menu_Bar::RunCommand.
 */
#include "editor/scenario/ScenarioMenu.h"

#include <cstdint>
#include <initializer_list>
#include <string>

#include "editor/scenario/AircraftEditing.h"
#include "editor/scenario/BatchRebuild.h"
#include "editor/scenario/EditorMapCommands.h"
#include "editor/scenario/EditorVariants.h"
#include "editor/scenario/UnitMaintenance.h"
#include "editor/scenario/UnitRebuild.h"
#include "editor/scenario/UnitWeaponEdits.h"
#include "editor/scenario/ScenarioSettings.h"
#include "editor/scenario/Link16Setup.h"
#include "editor/scenario/SonarConditionsDialog.h"
#include "editor/scenario/VictoryEditor.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Arena.h"
#include "Arena/GameSettings.h"
#include "Arena/Session.h"
#include "Map/Map_Window.h"
#include "gameui/GameWindows.h"
#include "gameui/LaunchACWindow.h"
#include "gameui/SideSelection.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryHooks.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MenuBar.h"
#include "gameui/SidesWindow.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIWindowManager.h"
#include "common/ResourceLoader.h"
#include "uikit/UIButton.h"
#include "uikit/UIMenu.h"

namespace {
constexpr std::uint32_t kMenuTitle = 0x7B003B, kNewScenarioText = 0x7B003C, kDurationText = 0x7B000C, kVictoryText = 0x7B000A, kSidesText = 0x7B003D,
                        kUnitMenuText = 0x7B003E, kAddUnitText = 0x7B003F,
                        kDeleteUnitText = 0x7B0040, kMoveUnitText = 0x7B0041;
constexpr int kCtrlF10 = 0x6700;

// The command is stored as the button's value, which OnEditorCommand reads back, so one user
// function serves every entry made here.
UIW_POP_UP_ITEM* Item(const std::string& text, int command)
{
    return new UIW_POP_UP_ITEM(text.c_str(), 0, BTF_NO_TOGGLE, &Menu_Bar::OnEditorCommand, command);
}
}  // namespace

SidesWindow* OpenSidesEditor()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows || !CurrentWorld()) return nullptr;
    // The UI lock is held from before the window is built until the function returns, so a thread
    // that waits for the same lock does not meet a window without its final id.
    ThreadSafe guard(GlobalUILock());
    auto* w = new SidesWindow(1);
    windows->AddWindow(w);
    w->numberId = SidesWindow::kId;  // the children's numbering counts on the window's id
    return w;
}

namespace {
// An open world whose side list is still empty counts as having no sides, just like no world at
// all. A new scenario can be in that state until a side is added.
bool HasSides()
{
    Arena* world = CurrentWorld();
    return world && world->Sides().Sides().First() != nullptr;
}
// Gives 0 when there is no world.
std::uint16_t CurrentSideId()
{
    Arena* world = CurrentWorld();
    return world ? world->Sides().GetCurrentSideId() : 0;
}
}  // namespace

void RunScenarioEditorCommand(int command, int itemId, UI_WINDOW_OBJECT* item)
{
    // A command the batch code accepts ends here, before any state of the open scenario is looked
    // at.
    if (RunBatchCommand(command)) return;
    // These values are read once, so all the cases below judge the same moment. A unit id of 0
    // means that nothing is selected, and the cases that work on one unit then do nothing.
    const bool scenario = IsMapLoaded();
    const std::uint16_t unit = SelectedUnitId();
    const bool mainMap = IsWindowOpen(Map_Window::kMainMapId);
    switch (command) {
    case kCommandNewScenario:
        OpenScenarioCreator();
        SaveNameBuffer() = "*" + Game().saveScenarioList;
        return;
    // The duration, text export and start date functions test IsMapLoaded themselves, so these
    // three cases need no test of their own.
    case kCommandScenarioDuration: MakeDurationDialog(); return;
    case kCommandExportTextData: OpenExportTextDataRequester(); return;
    case kCommandChangeStartDate: ShowResetStartDateDialog(); return;
    case kCommandSonarConditions: OpenSonarConditionsDialog(); return;
    case kCommandEditSides:
        if (scenario) OpenSidesEditor();
        return;
    case kCommandVictoryConditions:
        if (scenario) OpenVictoryConditionsEditor();
        return;
    case kCommandLink16Setup:
        if (scenario) OpenLink16SettingsDlg();
        return;
    case kCommandAddUnit: ArmPlaceUnit(editormode::kPlaceUnit); return;
    case kCommandDeleteUnit:
        if (scenario && HasSides()) SetMapCommandMode(editormode::kDeleteUnit);
        return;
    case kCommandMoveUnit: ArmMoveUnit(); return;
    case kCommandSetParentUnit: ArmNewParent(); return;
    case kCommandPassThrough:
        if (scenario && HasSides()) SetMapCommandMode(editormode::kPassThrough);
        return;
    case kCommandCopyThreatPoly: CopyThreatPoly(); return;
    // Two commands share this call and the comparison picks the direction: 1050 passes true and
    // locks, 1051 passes false and unlocks. Only the current side's id is handed over.
    case kCommandLockReferencePoints:
    case kCommandUnlockReferencePoints:
        if (scenario) SetReferencePointsLocked(CurrentSideId(), command == kCommandLockReferencePoints);
        return;
    case kCommandAlternateLocation:
        if (scenario && HasSides() && unit) SetAlternateStartLocations(unit, CurrentSideId());
        return;
    case kCommandScrubLaunches:
        if (scenario && unit) AbortPendingLaunches(unit);
        return;
    // An aircraft window that is already open blocks the command, so a second one is not started
    // over it.
    case kCommandEditAircraft:
        if (scenario && unit && !IsWindowOpen(LaunchACWindow::kId)) EditUnitAircraft(unit);
        return;
    case kCommandSetSide:
        if (scenario && HasSides() && unit) SetUnitSide(unit);
        return;
    // The four rebuild commands from here on also require the main map window to be open. The
    // first two work on the selected unit; the two for all units need no selection.
    case kCommandRebuildUnit:
        if (scenario && HasSides() && mainMap && unit) RebuildSelectedUnit();
        return;
    case kCommandRebuildUnitMagazine:
        if (scenario && HasSides() && mainMap && unit) RebuildSelectedUnitMagazines();
        return;
    case kCommandRebuildAllUnits:
        if (scenario && HasSides() && mainMap) RebuildUnitsFromDatabase(false);
        return;
    case kCommandRebuildAllMagazines:
        if (scenario && HasSides() && mainMap) RebuildAllUnitMagazines();
        return;
    case kCommandExportAllWeaponEdits: WriteUnitWeaponEdits(); return;
    case kCommandImportAllWeaponEdits: ImportUnitWeaponEdits(); return;
    case kCommandSaveAs: EditorSaveAs(); return;
    case kCommandSave: EditorSave(); return;
    // Entries of the pull-down that have no case above, such as the display option (1009) and the
    // mission profile commands (1080 and 1081), are handled by the game. itemId and item are
    // passed on for its sake; no case above uses them.
    default: Menu_Bar::RunCommand(command, itemId, item); return;
    }
}

// Returning false tells the caller that the key was not used here; true is returned even though
// the note's dialog may still be cancelled.
bool ScenarioEditorKey(int code)
{
    if (code != kCtrlF10) return false;
    MakeNewStaffNote();
    return true;
}

int Menu_Bar::OnEditorCommand(UI_WINDOW_OBJECT* item, UI_EVENT&, int code)
{
    // This 1002 is the event code of a chosen item and not kCommandSave, which happens to have the
    // same number. The command itself is in button->value, so a chosen Save entry has 1002 in both
    // places.
    if (code != 1002) return 0;
    if (auto* button = dynamic_cast<UIW_BUTTON*>(item)) RunScenarioEditorCommand(button->value, item->numberId, item);
    return 1002;
}

void Menu_Bar::BuildScenarioMenu(UIW_PULL_DOWN_MENU& pullDowns)
{
    // Makes an entry that opens a submenu and adds the given items to it in the order of the list.
    auto sub = [](const std::string& text, std::initializer_list<UIW_POP_UP_ITEM*> items) {
        auto* holder = new UIW_POP_UP_ITEM(text.c_str(), 64);
        for (UIW_POP_UP_ITEM* i : items) holder->menu.AddObject(i);
        return holder;
    };
    // An item built without arguments serves as the dividing line. Each call makes a new object,
    // because the same one cannot stand in several places of the menus.
    auto line = [] { return new UIW_POP_UP_ITEM; };
    auto* scenario = new UIW_PULL_DOWN_ITEM(ResourceLoader::LoadOr(kMenuTitle, "~Scenario").c_str());
    // The order of this list is the order on screen. Captions with a resource number fall back to
    // the English text beside them when the resource cannot be loaded. The caption for showing
    // changes is taken from the setting as it is while the menu is being built.
    for (UIW_POP_UP_ITEM* i : {
             Item(ResourceLoader::LoadOr(kNewScenarioText, "~New Scenario..."), kCommandNewScenario),
             line(),
             Item(ResourceLoader::LoadOr(kDurationText, "Scenario ~Duration..."), kCommandScenarioDuration),
             Item("&Export Text Data ", kCommandExportTextData),
             Item("&Change Start Date and Time ", kCommandChangeStartDate),
             Item("Edit Sona&r Conditions", kCommandSonarConditions),
             Item(ResourceLoader::LoadOr(kSidesText, "Edit ~Sides..."), kCommandEditSides),
             Item(ResourceLoader::LoadOr(kVictoryText, "~Victory Conditions..."), kCommandVictoryConditions),
             Item("&Copy Threat Poly", kCommandCopyThreatPoly),
             Item("&Lock Reference Points", kCommandLockReferencePoints),
             Item("Unloc&k Reference Points", kCommandUnlockReferencePoints),
             Item(ShowChangesText(ShowChangesOn()), kCommandDisplayOption),
             sub("Mission Profiles", {Item("Save", kCommandSaveMissionProfiles), Item("Join", kCommandJoinMissionProfiles)}),
             sub(ResourceLoader::LoadOr(kUnitMenuText, "~Unit"),
                 {Item(ResourceLoader::LoadOr(kAddUnitText, "~Add Unit"), kCommandAddUnit),
                  Item(ResourceLoader::LoadOr(kDeleteUnitText, "~Delete Unit"), kCommandDeleteUnit), Item("&Edit Aircraft", kCommandEditAircraft),
                  Item(ResourceLoader::LoadOr(kMoveUnitText, "~Move Unit"), kCommandMoveUnit),
                  Item("&Set alternate location", kCommandAlternateLocation),
                  Item("Set &Parent Unit", kCommandSetParentUnit), Item("Scrub &Launches", kCommandScrubLaunches),
                  Item("Set S&ide", kCommandSetSide), Item("Link &16 Setup", kCommandLink16Setup), line(),
                  Item("Re&build Unit", kCommandRebuildUnit), Item("Rebuild Unit Ma&gazine", kCommandRebuildUnitMagazine)}),
             sub("Scenario Rebuild", {Item("Export All Unit Weapon Edits", kCommandExportAllWeaponEdits), line(),
                                      Item("&Rebuild All Units", kCommandRebuildAllUnits),
                                      Item("Rebuild All Unit Maga&zines", kCommandRebuildAllMagazines),
                                      Item("Import All Unit Weapon Edits", kCommandImportAllWeaponEdits)}),
             line(),
             sub("Batch Rebuild", {Item("From Scenlist.ini", kCommandRebuildFromScenlist),
                                   Item("From Battleset", kCommandRebuildFromBattleset)}),
             sub("Batch Export Weapon Edits", {Item("From Battleset", kCommandExportWeaponEditsFromBattleset)}),
         })
        scenario->menu.AddObject(i);
    pullDowns.AddObject(scenario);
}
