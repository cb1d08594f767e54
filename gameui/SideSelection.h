#pragma once
// The game screens' selection state and view flags: the selected unit, reference point and threat zone,
// the zone outline being edited, the zone-edit failure flag, Show All, Hide Units and scenario loading,
// and the map's command state. What the side and threat-zone code reads of it (whether a unit is the
// player's, the chosen reference point, the side window's refresh) is declared in the seam
// (gameui/Game2UI.h).
#include <cstdint>
#include <vector>

#include "gameui/Game2UI.h"

class PathPoint;
class Unit;

/// The selected unit id, 0 = none.
std::uint16_t SelectedUnitId();
void SetSelectedUnitId(std::uint16_t id);
/// The reference point chosen on the map (SelectedRefPointId, gameui/Game2UI.h).
void SetSelectedRefPointId(std::uint16_t id);
/// The selected threat zone, 0 = none.
std::uint16_t SelectedThreatZoneId();
void SetSelectedThreatZoneId(std::uint16_t id);
/// The zone outline being edited on the map (owned by the map's edit state), null = none.
PathPoint* EditedThreatPoints();
void SetEditedThreatPoints(PathPoint* points);
/// The threat zone whose corners are being edited, 0 when the edited chain is a unit's path.
std::uint16_t EditedThreatPolyId();
void SetEditedThreatPolyId(std::uint16_t id);
/// Deletes the edited outline and clears it.
void FreeEditedThreatPoints();
/// Set when a zone change was refused.
bool ThreatEditFailed();
void SetThreatEditFailed(bool failed);

/// Show All: the player sees and commands every unit as if it were in the current network. Off at
/// start and after every scenario load.
void SetShowAllView(bool on);
/// The map windows draw no units while it is on (a client sets it while its start data is read).
bool MapUnitsHidden();
void SetMapUnitsHidden(bool on);
/// On while a scenario or saved game loads: the map skips units and threat zones.
bool ScenarioLoading();
void SetScenarioLoading(bool on);
/// Show All, Hide Units and scenario loading of one game. The server keeps a set per hosted game (the calling
/// thread's, from the source set at start-up); without a source or off a game's thread, the program's
/// one set.
struct ViewFlags {
    bool showAll = false;
    bool hideUnits = false;
    bool loading = false;
};
using ViewFlagsSource = ViewFlags* (*)();
void SetViewFlagsSource(ViewFlagsSource source);

// Map command state shared by the map windows.
/// The map's command mode (0 none; 2, 6, 7, 9 and 12 wait for a click on a unit's behalf; 8 edits a
/// free path).
std::uint16_t MapCommandMode();
void SetMapCommandMode(std::uint16_t mode);
/// The edited path copy (owned here) and its current point.
PathPoint* EditedPathHead();
PathPoint* EditedPathCurrent();
/// Takes ownership of the chain holding `head` (the previous one is deleted); `current` may be null.
void SetEditedPath(PathPoint* head, PathPoint* current);
void SetEditedPathCurrent(PathPoint* current);
void DeleteEditedPath();
/// Set by commands that drop the edited path at the next redraw.
bool DeleteEditedPathPending();
void SetDeleteEditedPathPending(bool on);
/// The selected threat polygon on the map (0 none).
std::uint16_t SelectedPolyId();
void SetSelectedPolyId(std::uint16_t id);
/// Reference points and similar objects the player picked.
const std::vector<std::uint16_t>& ObjectSelection();
void SetObjectSelection(std::vector<std::uint16_t> ids);
bool ShowAllView();
/// On while a scenario or saved game is read: the unit and threat-zone layers draw nothing then.
bool ScenarioLoading();
void SetScenarioLoading(bool on);
