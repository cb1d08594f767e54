#pragma once
// The operation bars' buttons: each type starts one map operation that the next map clicks complete,
// and a second press ends it. 1 plots the selected unit's path (command mode 2), 2 draws a threat zone
// (mode 8), 3 a patrol sector for the selected unit (mode 11), 4 picks the unit a formation axis is tied
// to, 5 a patrol sector for the selected unit's aircraft (mode 22), 6 an aircraft action, launch or
// intercept, 7 a replenishment target, 8 an attack target. Other types send their key to the map window.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "Math/LatLonPoint.h"
#include "gameui/ActionButton.h"

class Operation_Button : public Action_Button {
public:
    static constexpr int kEditPath = 1, kNewZone = 2, kPatrolSector = 3, kAxisPick = 4, kAirPatrolSector = 5,
                         kAircraft = 6, kReplenish = 7, kAttack = 8;
    static constexpr std::uint16_t kEditPathMode = 2, kNewZoneMode = 8, kSectorMode = 11, kSectorDragMode = 12,
                                   kAirSectorMode = 22, kAirSectorDragMode = 23;
    Operation_Button(int left, int type, int key, const char* text);
    ~Operation_Button() override;
    int Kind() const { return Type(); }
    /// The operation is on. Kept apart from the face's depressed bit, which the kit's release of a click
    /// clears before the button acts.
    bool Pressed() const { return m_down; }
    /// A press: the operation turns on when the button was up, off when it was down.
    void Act() override;
    /// The button is drawn up again; its operation is left as it is.
    void ComeUp();
    /// Every operation button of the button's window comes up.
    void DeselectAll();

private:
    bool TurnOn();
    void TurnOff();
    bool m_down = false;
};

/// The button whose operation is in progress and its window (null both when none).
struct ActiveOperation {
    Operation_Button* button = nullptr;
    UI_WINDOW_OBJECT* window = nullptr;
};
const ActiveOperation& ActiveOperationButton();
/// The idle action of the path and zone buttons: the active button gets another press (its operation
/// ends) while its window is on the screen; otherwise the active button and the pending actions go.
void RepressActiveOperationButton();
/// The active button comes up and is forgotten (an aircraft order was completed on the map).
void ReleaseActiveOperation();
/// Esc on a map: the pending map click goes (an attack's picked list with it), the active button is
/// forgotten and every operation button on the screen comes up.
void CancelPendingOperation();
/// Set while the path or zone button waits for the map to finish its operation.
bool RepressPending();
/// The interface's idle turn: once the map has finished the path or zone (RunPendingMapOperation),
/// RepressActiveOperationButton runs here; otherwise nothing.
void RunPendingIdleAction();

/// What the next map click completes on the player's behalf.
enum class MapClickActionKind : std::uint8_t { None = 0, AxisPick = 1, AircraftAction = 2, Replenishment = 3, Attack = 4 };
using MapClickAction = std::function<void(std::uint16_t clickedId, const std::vector<std::uint16_t>& selection)>;
MapClickActionKind PendingMapClickAction();
void SetMapClickAction(MapClickActionKind kind, MapClickAction action);
void ClearMapClickAction();
/// Runs the pending action with the clicked id and the selection list and clears it; false when none.
bool RunMapClickAction(std::uint16_t clickedId, const std::vector<std::uint16_t>& selection);
/// What a map's double click or finished box completes: the pending map click action at once, else the
/// path or zone button's finishing press at the next idle turn; false when neither waits.
bool RunPendingMapOperation(std::uint16_t clickedId, const std::vector<std::uint16_t>& selection);
/// A map click action or an unfinished path or zone waits for the map.
bool MapOperationPending();

/// The patrol sector drawn on the map: [0] east, [1] west corner once ordered (modes 11/12, 22/23).
std::array<LatLonPoint, 2>& MapSectorCorners();
/// Corners far enough apart to patrol between: 102 units or more in latitude and one degree (245,760
/// units) or more in longitude.
bool SectorBigEnough(const LatLonPoint& a, const LatLonPoint& b);
/// A map window exists and its drawn sector is big enough.
bool HasDrawnSector();
/// The drawn sector seen from `centre`: the corners' ranges, the nearer first, then the true bearings of
/// the east corner (the sector's right edge) and of the west corner (its left edge).
std::array<std::int32_t, 4> DrawnSectorFrom(const LatLonPoint& centre);
/// Modes 11, 12, 22 and 23: map clicks set the sector's corners.
bool IsSectorMode(std::uint16_t mode);
