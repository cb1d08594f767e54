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
};

class SidesWindow;
/// Command 1019: the side window in its editing form over the open scenario; null without one.
SidesWindow* OpenSidesEditor();

/// Runs one scenario editor command as its item would; other ids do nothing.
void RunScenarioEditorCommand(int command);
/// The editor's key of the menu bar: Ctrl+F10 (0x6700) opens a new staff note. True when it was that key.
bool ScenarioEditorKey(int code);
