/*
 * Holds the interface's selection, the chains of points being edited and the view flags as
 * file-level state behind small accessors. Selections are kept as ids with 0 for none, so users
 * look the object up each time. The edited path is owned here and is released when another head
 * replaces it. View flags can come from a per-game source, and IsPlayerUnit combines them with
 * side and network to decide what the player may command.
 */
#include "gameui/SideSelection.h"

#include <atomic>
#include "gameui/SideWindow.h"

#include "gameui/GameWindows.h"

#include "Arena/Arena.h"
#include "gameui/Game2UIRecorder.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"

namespace {
std::uint16_t g_unit = 0, g_refPoint = 0, g_zone = 0;
PathPoint* g_editedPoints = nullptr;
bool g_editFailed = false;
ViewFlags g_viewFlags;
std::atomic<ViewFlagsSource> g_viewFlagsSource{nullptr};
// The source is asked on every access, so the answer can differ between callers. A missing source
// or a null result falls back to the program's own set; both reads and writes go through here.
ViewFlags& Flags()
{
    const ViewFlagsSource source = g_viewFlagsSource.load();
    ViewFlags* own = source != nullptr ? source() : nullptr;
    return own != nullptr ? *own : g_viewFlags;
}
}  // namespace

void SetViewFlagsSource(ViewFlagsSource source) { g_viewFlagsSource = source; }

std::uint16_t SelectedUnitId() { return g_unit; }
void SetSelectedUnitId(std::uint16_t id) { g_unit = id; }
std::uint16_t SelectedRefPointId() { return g_refPoint; }
void SetSelectedRefPointId(std::uint16_t id) { g_refPoint = id; }
std::uint16_t SelectedThreatZoneId() { return g_zone; }
void SetSelectedThreatZoneId(std::uint16_t id) { g_zone = id; }
namespace {
std::uint16_t g_editedZone = 0;
}  // namespace
std::uint16_t EditedThreatPolyId() { return g_editedZone; }
void SetEditedThreatPolyId(std::uint16_t id) { g_editedZone = id; }
PathPoint* EditedThreatPoints() { return g_editedPoints; }
// Only the pointer is replaced; the former outline is not deleted. FreeEditedThreatPoints is the
// call that deletes it.
void SetEditedThreatPoints(PathPoint* points) { g_editedPoints = points; }
void FreeEditedThreatPoints()
{
    if (g_editedPoints) PathPoint::DeletePath(g_editedPoints);
    g_editedPoints = nullptr;
}
bool ThreatEditFailed() { return g_editFailed; }
void SetThreatEditFailed(bool failed) { g_editFailed = failed; }

// A unit passes when it has an id, is not removed and belongs to an existing side that is acting.
// In the game it must also be in the current network unless Show All is on.
bool IsPlayerUnit(const Unit& unit)
{
    if (unit.GetId() == 0 || (unit.flags & Unit::kFlagRemoved)) return false;
    const Side* side = FindSide(unit.sideId);
    Arena* world = CurrentWorld();
    // The editors act for the side made current, whoever plays it in the game (choosing a side there
    // leaves the player flags alone).
    const bool editor = SideManager::EditorRules();
    // Editors compare with the current side and ignore the player flag; the game checks the flag
    // alone.
    const bool acting = editor ? world && world->Sides().CurrentSide() == unit.sideId : side && side->playerFlag;
    if (!side || !acting) return false;
    // ... in any of its networks (the editors show them all, Game2UI's unit layer).
    if (Flags().showAll || editor) return true;
    return world && unit.networkId == world->CurrentNetworkId();
}
// Id 0 and ids that no longer name a unit give false.
bool IsPlayerUnit(std::uint16_t unitId)
{
    const Unit* u = unitId ? FindUnit(unitId) : nullptr;
    return u && IsPlayerUnit(*u);
}
void SetShowAllView(bool on) { Flags().showAll = on; }
bool MapUnitsHidden() { return Flags().hideUnits; }
void SetMapUnitsHidden(bool on) { Flags().hideUnits = on; }
bool ScenarioLoading() { return Flags().loading; }
void SetScenarioLoading(bool on) { Flags().loading = on; }

void RefreshSideWindow()
{
    // The call is recorded even when no side window is open to refill.
    RecordUICall(UICall::SideWindow);
    if (UISideWindow* w = CurrentSideWindow()) {
        w->FillSides();
        w->Refresh();
    }
}
void OpenSideWindow()
{
    RecordUICall(UICall::SideWindowOpen);
    OpenSideViewWindow();
}

namespace {
std::uint16_t g_selectedPoly = 0;
PathPoint* g_pathHead = nullptr;
PathPoint* g_pathCurrent = nullptr;
bool g_deletePath = false;
std::vector<std::uint16_t> g_objects;
}  // namespace

// One mode for the whole interface: the map windows' pick check reads the same value.
std::uint16_t MapCommandMode() { return static_cast<std::uint16_t>(MapClickMode()); }
void SetMapCommandMode(std::uint16_t mode) { MapClickMode() = mode; }
PathPoint* EditedPathHead() { return g_pathHead; }
PathPoint* EditedPathCurrent() { return g_pathCurrent; }
void SetEditedPath(PathPoint* head, PathPoint* current)
{
    // Passing the head already held keeps the chain and only moves the current point. With any
    // other head the old chain is deleted first, so the new one must not share points with it.
    if (head != g_pathHead) DeleteEditedPath();
    g_pathHead = head;
    g_pathCurrent = current;
}
// The point is stored unchecked and is not owned separately; it should be null or belong to the
// chain held by the head.
void SetEditedPathCurrent(PathPoint* current) { g_pathCurrent = current; }
void DeleteEditedPath()
{
    if (g_pathHead) PathPoint::DeletePath(g_pathHead);
    g_pathHead = nullptr;
    // Cleared with the head, because the current point lay in the chain just deleted.
    g_pathCurrent = nullptr;
}
bool DeleteEditedPathPending() { return g_deletePath; }
void SetDeleteEditedPathPending(bool on) { g_deletePath = on; }
std::uint16_t SelectedPolyId() { return g_selectedPoly; }
void SetSelectedPolyId(std::uint16_t id) { g_selectedPoly = id; }
const std::vector<std::uint16_t>& ObjectSelection() { return g_objects; }
void SetObjectSelection(std::vector<std::uint16_t> ids) { g_objects = std::move(ids); }
bool ShowAllView() { return Flags().showAll; }
