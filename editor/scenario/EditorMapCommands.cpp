/*
 * Arms the map's editing modes, carries out the editor's key commands and runs Save and Save As.
 * Arming changes no unit: it sets the map command mode, and the later click goes to the handlers
 * that UseEditorMapCommands registers with Map_Window, so that call has to come first.
 * EditorMapKey leads from the keyboard to the same functions. The two saves are linked by
 * g_saveName: SaveScenarioAsCallback stores the chosen path there, and EditorSave turns to Save As
 * while the name begins with '*'.
 */
#include "editor/scenario/EditorMapCommands.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameSettings.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/SaveGame.h"
#include "Arena/Session.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/MapKeyCommand.h"
#include "Map/Map_Window.h"
#include "editor/scenario/AddUnit.h"
#include "editor/scenario/UnitMaintenance.h"
#include "gameui/FileRequester.h"
#include "gameui/FrontEnd.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/Game2UICommands.h"
#include "common/GameErrors.h"
#include "gameui/GameWindows.h"
#include "gameui/MessageWindow.h"
#include "gameui/ScenarioTextWindow.h"
#include "gameui/SideSelection.h"
#include "gameui/SoundManager.h"
#include "gameui/Game2UI.h"
#include "navigation/PathPoint.h"
#include "platform/Paths.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::uint32_t kArmedSound = 0x7000A;
constexpr int kInsert = 0x52E0, kCtrlA = 0x1E01, kDelete = 0x53E0, kCtrlDelete = 0x93E0, kEnd = 0x4FE0,
              kCtrlInsert = 0x92E0, kCtrlP = 0x1910;

std::string g_saveName;  // UI thread only

// False without a world as well, so callers need no separate test for one.
bool HasSides()
{
    Arena* world = CurrentWorld();
    return world && world->Sides().Sides().First() != nullptr;
}

void Arm(int mode, const char* text)
{
    SetMapCommandMode(static_cast<std::uint16_t>(mode));
    PlaySoundResource(kArmedSound);
    PostToMessageWindow(text);
}

void RedrawMaps() { UpdateAllWindows(1); }
}  // namespace

void ArmPlaceUnit(int mode)
{
    if (!IsMapLoaded()) return;
    Arena* world = CurrentWorld();
    if (!world || !world->Sides().GetCurrentSide()) {
        ReportNonfatalError("Cannot create unit, no side currently selected!");
        return;
    }
    Arm(mode, "Now click on spot to place this object.");
}

void ArmMoveUnit()
{
    if (!IsMapLoaded() || !HasSides()) return;
    if (SelectedUnitId() && IsWindowOpen(Map_Window::kMainMapId)) SetMapCommandMode(editormode::kMoveUnit);
    else PostGameMessage("No unit selected to move.");
}

void ArmNewParent()
{
    if (!IsMapLoaded() || !HasSides()) return;
    // Either a single selected unit or a group selection is enough to go on.
    if (!SelectedUnitId() && SelectedUnitIds().empty()) return;
    if (!GatherAircraftToRebase()) return;
    SetMapCommandMode(editormode::kNewParent);
    PlaySoundResource(kArmedSound);
    PostGameMessage("Select new parent unit for selected unit(s)");
}

void DeleteSelectedUnitsNow()
{
    if (ReplayActive()) return;
    // A group selection takes precedence, and the single unit counts only when the group is empty.
    // The ids are held in a local copy, so the loop does not depend on the selection while units
    // are being deleted.
    std::vector<std::uint16_t> ids = SelectedUnitIds();
    if (ids.empty() && SelectedUnitId()) ids.push_back(SelectedUnitId());
    if (ids.empty()) return;
    for (std::uint16_t id : ids) DeleteUnit(nullptr, id);
    // Both selections are cleared before the redraw, as their ids belong to units that were just
    // deleted; 0 stands for no unit.
    SetSelectedUnitIds({});
    SelectUnitOnMap(0);
    RefreshPlayerSideView();
    RedrawMaps();
}

bool EditorMapKey(int code, Map_Window&)
{
    switch (code) {
    case kInsert: ArmPlaceUnit(editormode::kPlaceUnit); return true;
    case kCtrlA: ArmPlaceUnit(editormode::kPlaceAnother); return true;
    case kDelete: Arm(editormode::kDeleteUnit, "Now click on object to delete."); return true;
    case kCtrlDelete: DeleteSelectedUnitsNow(); return true;
    case kEnd: {
        const std::uint16_t unit = SelectedUnitId();
        const PathPoint* waypoint = EditedPathCurrent();
        // The key counts as handled even when a condition fails, so it is not passed on for
        // another use.
        if (!unit || !waypoint || !IsPlayerUnit(unit)) return true;
        // Given a waypoint, the removal is hung off it as an event; the other callers here pass
        // nullptr, which deletes the unit at once.
        DeleteUnit(waypoint, unit);
        RedrawMaps();
        PlaySoundResource(kArmedSound);
        PostToMessageWindow("Remove unit event hung off this waypoint.");
        return true;
    }
    case kCtrlInsert:
        PostGameMessage("Forcing network check.");
        RefreshPlayerSideView();
        return true;
    case kCtrlP: ArmNewParent(); return true;
    default: return false;
    }
}

void UseEditorMapCommands()
{
    UseEditorUnitPlacement();
    Map_Window::EditorClicks clicks;
    clicks.deleteUnit = [](std::uint16_t id) { DeleteUnit(nullptr, id); };
    clicks.moveUnit = [](const LatLonPoint& at) { RepositionSelectedUnit(at); };
    clicks.placeAnother = [](const LatLonPoint& at) { PlaceAnotherUnit(at); };
    clicks.newParent = [](std::uint16_t id) { RebaseSelectedAircraft(id); };
    clicks.key = EditorMapKey;
    Map_Window::UseEditorClicks(std::move(clicks));
}

std::string& SaveNameBuffer() { return g_saveName; }

void EditorSaveAs()
{
    if (!IsWindowOpen(Map_Window::kMainMapId)) return;
    const Session* s = CurrentSession();
    // Without a session a default-built header decides which of the two file kinds is offered.
    const bool scenario = s ? !s->header.IsSavedGame() : !ScenarioHeader{}.IsSavedGame();
    if (scenario)
        OpenFileRequester(kRequestSaveAs, "*" + Game().saveScenarioList, Game().scenarioDir, SaveScenarioAsCallback);
    else
        OpenFileRequester(kRequestSaveAs, "*" + Game().saveGameList, Game().scenarioDir,
                          [](const std::string& path) { SaveGameFromRequester(plat::ToNativePath(path)); });
}

void EditorSave()
{
    if (!IsWindowOpen(Map_Window::kMainMapId)) return;
    // Tested before the session's path is looked at, so an unchosen name leads to the requester
    // even if the session has a path.
    if (!g_saveName.empty() && g_saveName.front() == '*') {
        EditorSaveAs();
        return;
    }
    const Session* s = CurrentSession();
    if (!s) return;
    // The name buffer only decides between asking and saving; the path written is the session's
    // own.
    const std::string path = s->filePath.substr(0, 255);
    if (!path.empty() && !SaveGame(path)) PostGameMessage("Scenario Not Saved");
}

void SaveScenarioAsCallback(const std::string& path)
{
    if (path.empty()) return;
    const std::string native = plat::ToNativePath(path);
    OpenScenarioText(ScenarioText_Window::kEdit, native);
    // From here on EditorSave writes without asking, as long as the stored path does not begin
    // with '*'.
    g_saveName = native;
    if (Session* s = CurrentSession()) WriteVcrHeader(*s, native);
}
