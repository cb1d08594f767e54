#pragma once
// The scenario editor's unit commands on the map: the click modes its commands and keys arm (place,
// delete, move, one more of the last unit, new parent), what a click in each does, the map keys, and
// Save / Save As under the scenario's name.
#include <string>

class Map_Window;

/// Map modes the editor arms (the game's are in Map/MapKeyCommand.h).
namespace editormode {
inline constexpr int kPlaceUnit = 3, kDeleteUnit = 5, kMoveUnit = 6, kPlaceAnother = 26, kNewParent = 27,
                     kPassThrough = 28;
}  // namespace editormode

/// Command 3 and grey Insert (mode 3), Ctrl+A (mode 26): with a current side the mode is armed;
/// without, "Cannot create unit, no side currently selected!". Nothing without a scenario.
void ArmPlaceUnit(int mode);
/// Command 1006: mode 6 with a selected unit and the main map; else "No unit selected to move.".
void ArmMoveUnit();
/// Command 1069 and Ctrl+P: mode 27 when aircraft are gathered to rebase.
void ArmNewParent();
/// Ctrl+Delete: every unit of the group selection (or the selected unit) goes at once; the selection is
/// cleared. Nothing during playback.
void DeleteSelectedUnitsNow();

/// The map keys of the editor (grey Insert and Delete, Ctrl+A, Ctrl+Delete, End, Ctrl+Insert, Ctrl+P);
/// true when the key was one of them.
bool EditorMapKey(int code, Map_Window& window);
/// The editor's map clicks and keys go to the map windows (the editors' start-up).
void UseEditorMapCommands();

/// Save's name: a first '*' means no name was chosen yet (Save then asks as Save As does).
std::string& SaveNameBuffer();
/// Commands 1000 and 1002 as the editor runs them (only while the main map is open).
void EditorSaveAs();
void EditorSave();
/// Save As's answer: the scenario's name and description are asked, then it is written under the path.
void SaveScenarioAsCallback(const std::string& path);
