#pragma once
// The scenario editor's commands: its pull-down on the menu bar (Menu_Bar::BuildScenarioMenu), the
// items' user function (Menu_Bar::OnEditorCommand) and its key on the bar.

/// Command ids of the scenario pull-down.
enum ScenarioCommand : int {
    kCommandNewScenario = 2,
    kCommandScenarioDuration = 1029,
    kCommandExportTextData = 1047,
    kCommandChangeStartDate = 1054,
    kCommandSonarConditions = 1077,
    kCommandEditSides = 1019,
    kCommandVictoryConditions = 22,
    kCommandLink16Setup = 1075,
    kCommandAddUnit = 3,
    kCommandDeleteUnit = 1005,
    kCommandEditAircraft = 1055,
    kCommandMoveUnit = 1006,
    kCommandAlternateLocation = 1052,
    kCommandSetParentUnit = 1069,
    kCommandScrubLaunches = 1053,
    kCommandSetSide = 1078,
    kCommandRebuildUnit = 1044,
    kCommandRebuildUnitMagazine = 1057,
    kCommandExportAllWeaponEdits = 1064,
    kCommandRebuildAllUnits = 1048,
    kCommandRebuildAllMagazines = 1058,
    kCommandImportAllWeaponEdits = 1066,
    kCommandCopyThreatPoly = 1040,
    kCommandLockReferencePoints = 1050,
    kCommandUnlockReferencePoints = 1051,
    kCommandPassThrough = 1074,
    kCommandDisplayOption = 1009,
    kCommandSaveMissionProfiles = 1080,
    kCommandJoinMissionProfiles = 1081,
    kCommandSaveAs = 1000,
    kCommandSave = 1002,
};

class SidesWindow;
class UI_WINDOW_OBJECT;
/// Command 1019: the side window in its editing form over the open scenario; null without one.
SidesWindow* OpenSidesEditor();

/// Runs one command as an item of the editor's bar would: the editor's own, Save and Save As in their
/// editor form, every other id as the game runs it (`itemId` and `item` as the game's items give them).
void RunScenarioEditorCommand(int command, int itemId = 0, UI_WINDOW_OBJECT* item = nullptr);
/// The editor's key of the menu bar: Ctrl+F10 (0x6700) opens a new staff note. True when it was that key.
bool ScenarioEditorKey(int code);
