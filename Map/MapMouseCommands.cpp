/*
 * Turns mouse presses, drags and releases on a map window into selections, path and zone edits,
 * reference point changes, zoom boxes and patrol sectors. MapMouseCommand takes the global UI lock
 * and branches on the mouse word, then on the command mode; a press often sets a mode that decides
 * how the following held and release events are read. What a drag needs between events is kept in
 * file-level state: the box, the rubber band with its fixed ends, the sector line and the last
 * click time. The held-button handlers draw the old shape again to erase it before they move it.
 */
#include "Map/MapMouseCommands.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/EditorBuild.h"
#include "Map/Map.h"
#include "Map/MapDraw.h"
#include "Map/MapKeyCommand.h"
#include "Map/MapPrefs.h"
#include "Map/MapProjection.h"
#include "Map/Map_Window.h"
#include "Map/Zoom_Window.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/Game2UICommands.h"
#include "gameui/Game2UIQueries.h"
#include "gameui/Game2UISearches.h"
#include "gameui/Game2UIThreats.h"
#include "common/GameErrors.h"
#include "gameui/MenuBar.h"
#include "gameui/FormWindowState.h"
#include "gameui/OperationButton.h"
#include "navigation/PathOrders.h"
#include "gameui/SideSelection.h"
#include "gameui/UI2SIDE.h"
#include "gameui/Game2UI.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "sensors/Network.h"
#include "uikit/GlobalUILock.h"
#include "uikit/KitClock.h"
#include "uikit/UIWindowManager.h"

namespace {
// Mouse words of rawCode the map tells apart.
constexpr int kPress = 0x1100, kPressShifted = 0x3300, kHeld = 0x0100, kRelease = 0x1000, kMove = 0x0000;
constexpr int kSmallestBox = 10;  // pixels; a box this size or smaller is discarded
// A left press with Shift or Ctrl held (the mouse adds those bits): toggles a unit in the multi-selection.
constexpr int kPressShift = 0x1101, kPressCtrl = 0x1102, kPressShiftCtrl = 0x1103;
// Hundredths of a second: a path's double click must come within one second, a unit's within one
// and a half.
constexpr std::int32_t kPathDoubleClick_h100 = 100, kUnitDoubleClick_h100 = 150;

// UI thread only, under the global UI lock.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool shown = false;
} g_box;
// The band's x and y are the pointer's end. The anchor points into the edited path, which may be
// replaced before the button is let go, so FinishRubberBand looks for it in the chain again.
RubberBand g_band;
// The fixed ends of the band's lines (screen pixels): `from` to the pointer (when hasFrom), the pointer
// to `to` (when hasTo).
struct BandEnds {
    int fromX = 0, fromY = 0, toX = 0, toY = 0;
    bool hasFrom = false, hasTo = false;
} g_ends;
// The reference point last toggled into the object selection, 0 for none. Picks go on from it, and
// the move mode moves it.
std::uint16_t g_lastRefPoint = 0;
// A time before the day begins stands for no earlier click. The handlers put it back after a
// completed pair, so a third quick click does not count as another double click.
std::int32_t g_lastClick = -100000;  // hundredths of the day, the kit clock

// Fails without a map or projection and for an invalid point, and then leaves `out` as it was.
bool ToMapXY(const LatLonPoint& p, XYPoint& out)
{
    const Map* map = CurrentMap();
    if (!map || !map->Projection() || !p.IsValid()) return false;
    map->ToMapXY(p, out);
    return true;
}

LatLonPoint ToLatLon(const Map_Window& window, int x, int y)
{
    LatLonPoint at;  // invalid without a projection
    const Map* map = CurrentMap();
    if (!map || !map->Projection()) return at;
    XYPoint xy;
    window.ScreenToWorld(xy, x, y);
    map->Projection()->XY_to_LatLon(xy, at);
    return at;
}

// On failure x and y keep their old values, so callers give them a start value or check the
// answer.
bool ScreenOf(const Map_Window& window, const LatLonPoint& p, int& x, int& y)
{
    XYPoint xy, s;
    if (!ToMapXY(p, xy)) return false;
    window.WorldToScreen(s, xy);
    x = s.x, y = s.y;
    return true;
}

// The corners may come in either order, and a point on the edge counts as inside.
bool Inside(const XYRect& r, const XYPoint& p)
{
    const std::int32_t left = std::min(r.corner1.x, r.corner2.x), right = std::max(r.corner1.x, r.corner2.x);
    const std::int32_t bottom = std::min(r.corner1.y, r.corner2.y), top = std::max(r.corner1.y, r.corner2.y);
    return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top;
}

// Goes from a pixel to the window's pick box in world units and from there to a latitude/longitude
// rectangle, so it fails wherever MapBoxOf does.
bool PickRect(const Map_Window& window, int x, int y, MapRect& out)
{
    XYRect r;
    window.SetPickBox(r, x, y);
    return MapBoxOf(r, out);
}

void RedrawForced(Map_Window& window)
{
    UI_REGION client{};
    if (window.ClientArea(client)) window.MapUpdate_Window(client, true);
}

// The box is one closed outline of five points in the box colour, drawn with exclusive-or: drawn again
// at the same corners it is gone.
void DrawBox(Map_Window& window)
{
    const Box& b = g_box;
    const int xy[10] = {b.x0, b.y0, b.x1, b.y0, b.x1, b.y1, b.x0, b.y1, b.x0, b.y0};
    window.XorScreenOutline(5, xy, mapcolours::kDragBox);
}

void StartBox(Map_Window& window, int x, int y)
{
    // The box starts with no size but marked as shown, so the first held event erases this drawing
    // before it moves the corner.
    g_box = {x, y, x, y, true};
    DrawBox(window);
}

// The unit the map edits a path for: a unit of the world, selected.
const Unit* SelectedWorldUnit()
{
    const std::uint16_t id = SelectedUnitId();
    return id ? FindUnit(id) : nullptr;
}

// Unlike SelectedWorldUnit this does not ask FindUnit: an id that is no unit of the world will do
// as long as it has a display position.
bool SelectedUnitPosition(LatLonPoint& at)
{
    const std::uint16_t id = SelectedUnitId();
    return id && GetDisplayPosition(id, at);
}

// ---- presses of the armed modes ----

void AddPathPoint(const Map_Window& window, int x, int y, bool cut)
{
    // The new point goes in after the current one and becomes current. With `cut` it also ends the
    // path: A-B-C-D with B current becomes A-B-new. Without a current point it starts a path of
    // its own, and the selected zone is let go.
    auto* point = new PathPoint();
    point->SetLocation(ToLatLon(window, x, y));
    PathPoint* current = EditedPathCurrent();
    if (current) {
        if (cut) {
            // The points after the current one leave the path.
            PathPoint* rest = current->Next();
            if (rest) {
                PathPoint* head = EditedPathHead();
                std::vector<PathPoint*> keep;
                for (PathPoint* p = head; p; p = p->Next()) {
                    keep.push_back(p);
                    if (p == current) break;
                }
                // The part to keep is copied into a chain of its own, up to and including the
                // current point. `current` must then move to the copy, or the new point would be
                // hung on a chain that is no longer the edited one.
                PathPoint* copyHead = nullptr;
                PathPoint* copyLast = nullptr;
                for (PathPoint* p : keep) {
                    auto* c = new PathPoint(p);
                    if (copyLast) PathPoint::AppendChain(c, copyLast);
                    else copyHead = c;
                    copyLast = c;
                }
                SetEditedPath(copyHead, copyLast);
                current = copyLast;
            }
        }
        PathPoint::AppendChain(point, current);
        SetEditedPathCurrent(point);
    } else {
        SetSelectedPolyId(0);
        SetEditedPath(point, point);
    }
}

void AddPolygonPoint(const Map_Window& window, int x, int y)
{
    // While a zone or unit is selected, the edited path belongs to it. Dropping both here makes
    // the first click start a new outline; later clicks find neither selected and add to that
    // outline.
    if (SelectedPolyId() || SelectedUnitId()) {
        DeleteEditedPath();
        SetSelectedPolyId(0);
        SetSelectedUnitId(0);
    }
    AddPathPoint(window, x, y, false);
}

void PlaceReferencePoint(Map_Window& window, int x, int y)
{
    // The mode ends before anything else, so one arming places at most one point, even when there
    // is no current side.
    SetMapCommandMode(0);
    if (Side* side = GetCurrentSide()) side->AddReferencePoint(ToLatLon(window, x, y));
    RedrawForced(window);
}

void DeleteObjectAt(Map_Window& window, int x, int y)
{
    SetMapCommandMode(0);
    MapRect r;
    if (!PickRect(window, x, y, r)) return;
    const std::uint16_t id = PickReferencePoint(r, 0);
    if (!id) return;
    std::vector<std::uint16_t> picked = ObjectSelection();
    // The id leaves the object selection before the point is deleted, so the selection does not
    // keep an id that no longer exists.
    picked.erase(std::remove(picked.begin(), picked.end(), id), picked.end());
    SetObjectSelection(picked);
    DeleteReferencePoint(id);
    RedrawForced(window);
}

void MoveReferencePointTo(Map_Window& window, int x, int y)
{
    SetMapCommandMode(0);
    MapRect r;
    if (PickRect(window, x, y, r) && PickReferencePoint(r, 0)) return;  // a press on a point moves nothing
    if (Side* side = GetCurrentSide()) {
        // The side moves whichever reference point is selected, so the selection is lent to the
        // last toggled point for the call and then given back. With no last point the selected one
        // moves.
        const std::uint16_t keep = SelectedRefPointId();
        if (g_lastRefPoint) SetSelectedRefPointId(g_lastRefPoint);
        side->MoveSelectedReferencePoint(ToLatLon(window, x, y));
        SetSelectedRefPointId(keep);
    }
    RedrawForced(window);
}

void FireAtSpot(Map_Window& window, int x, int y)
{
    FireAtPosition(ToLatLon(window, x, y));
    RedrawForced(window);
}

// The path being edited in mode 2 goes to the selected unit at each new point when the unit can follow
// it as it is (the operation buttons' finishing step is not offered yet).
void GivePathToUnit()
{
    const Unit* unit = SelectedWorldUnit();
    PathPoint* head = EditedPathHead();
    // A path that fails the check is not handed over; it stays in the editor, where later points
    // can still be added.
    if (!unit || !head || !IsPlayerUnit(*unit) || !CheckUnitPath(*unit, head)) return;
    // The unit gets a copy, so further clicks change the edited chain and not the list handed
    // over.
    SetUnitPath(PathPoint::CopyPath(head), unit->GetId());
}

// ---- picks ----

bool PickUnitAt(Map_Window& window, const MapRect& r, int x, int y)
{
    const std::uint16_t found = FindUnitInRect(SelectedUnitId(), window.displayFlags, 0, r);
    if (!found) return false;
    SetSelectedUnitIds({});
    SelectUnitOnMap(found);
    // A unit of the world can be dragged from this press on, except in a replay, where the mode
    // goes back to none. An id known only to the player's network or as a contact is selected
    // without a drag.
    if (FindUnit(found)) {
        RedrawForced(window);
        if (ReplayActive())
            SetMapCommandMode(0);
        else
            StartUnitDrag(window, x, y);
        return true;
    }
    if (IsInPlayerNetwork(found) || (GetCurrentNetwork() && GetCurrentNetwork()->FindContact(found))) {
        RedrawForced(window);
        return true;
    }
    // The selection has already changed here, but the press is not used up and SelectionPress goes
    // on with the zones.
    return false;
}

bool PickThreatPolygonAt(Map_Window& window, int x, int y)
{
    if (DeleteEditedPathPending()) {
        RedrawForced(window);
        return false;
    }
    XYRect box;
    window.SetPickBox(box, x, y);
    const Map* map = CurrentMap();
    if (!map || !map->Projection()) return false;
    LatLonPoint nw, se;
    map->Projection()->XY_to_LatLon(box.corner1, nw);
    map->Projection()->XY_to_LatLon(box.corner2, se);
    // The zone search takes the south-east corner first, then the north-west one.
    const LatLonPoint c1(std::min<std::int32_t>(nw.latitude, se.latitude), std::max<std::int32_t>(nw.longitude, se.longitude));
    const LatLonPoint c2(std::max<std::int32_t>(nw.latitude, se.latitude), std::min<std::int32_t>(nw.longitude, se.longitude));
    const std::uint16_t id = PickThreatPolygon(c1, c2, SelectedPolyId(), 0);
    // A press on the zone already selected is declined on purpose of order: PickPathPointAt comes
    // next and can then take hold of one of that zone's points.
    if (!id || id == SelectedPolyId()) return false;
    const std::optional<ThreatPolyView> zone = GetThreatPoly(0, id);
    if (!zone) return false;
    // The zone is read before the selection is cleared, so an id that yields no zone leaves the
    // selected units alone.
    SetSelectedUnitIds({});
    SetSelectedUnitId(0);
    ClearPathEditSelection();
    SetSelectedPolyId(id);
    PathPoint* head = nullptr;
    PathPoint* last = nullptr;
    for (const LatLonPoint& p : zone->points) {
        auto* point = new PathPoint();
        point->SetLocation(p);
        if (last) PathPoint::AppendChain(point, last);
        else head = point;
        last = point;
    }
    // No point is current yet; a later press on one of them makes it so.
    SetEditedPath(head, nullptr);
    RedrawForced(window);
    return true;
}

void DrawBand(Map_Window& window)
{
    if (g_ends.hasFrom) window.ScreenLine(g_ends.fromX, g_ends.fromY, g_band.x, g_band.y, -1);
    if (g_ends.hasTo) window.ScreenLine(g_band.x, g_band.y, g_ends.toX, g_ends.toY, -1);
}

// Kind 1 moves the point before the anchor, kind 2 inserts a point between the anchor and the one
// before it, kind 3 inserts one between the unit and the anchor, and kind 4 moves the anchor
// itself as the last point. The kind and anchor set here are read again by FinishRubberBand, so
// both must agree on these meanings.
void StartRubberBand(Map_Window& window, int kind, PathPoint* anchor)
{
    if (!anchor) {
        ReportNonfatalError("zoomwin::set_up_rubber_band: tempPoint is NULL");
        return;
    }
    if (!SelectedWorldUnit() && !SelectedPolyId()) return;
    // The mode is set before the case is known to work, so every failure below goes through
    // `fail`, which takes back both the mode and the band.
    SetMapCommandMode(mapmode::kPointDrag);
    g_band = {kind, anchor, 0, 0};
    g_ends = {};
    // For kind 1, b is the point being moved and c the one before it; for the other kinds b is
    // simply the point before the anchor.
    PathPoint* b = anchor->Prev();
    PathPoint* c = b ? b->Prev() : nullptr;
    LatLonPoint unitAt;
    const bool haveUnit = SelectedWorldUnit() && SelectedUnitPosition(unitAt);
    auto fail = [] {
        SetMapCommandMode(0);
        g_band = {};
    };
    int ax = 0, ay = 0;
    ScreenOf(window, anchor->location, ax, ay);
    switch (kind) {
        case 1: {
            if (!b) return fail();
            ScreenOf(window, b->location, g_band.x, g_band.y);
            LatLonPoint from;
            // The first point has no c. A zone closes on itself, so its line comes from the last
            // point; a unit's path begins at the unit.
            if (c) from = c->location;
            else if (SelectedPolyId()) from = PathPoint::GetLast(anchor)->location;
            else if (haveUnit) from = unitAt;
            else return fail();
            g_ends.hasFrom = ScreenOf(window, from, g_ends.fromX, g_ends.fromY);
            g_ends.toX = ax, g_ends.toY = ay, g_ends.hasTo = true;
            break;
        }
        case 2:
        case 3: {
            LatLonPoint from;
            if (kind == 2 && b) from = b->location;
            else if (kind == 3 && haveUnit) from = unitAt;
            else return fail();
            LatLonPoint mid;
            LatLonPoint::Midpoint(from, mid, anchor->location);
            ScreenOf(window, mid, g_band.x, g_band.y);
            g_ends.hasFrom = ScreenOf(window, from, g_ends.fromX, g_ends.fromY);
            g_ends.toX = ax, g_ends.toY = ay, g_ends.hasTo = true;
            break;
        }
        case 4: {
            // Nothing follows the last point, so the band has one line, from the point before it
            // or from the unit.
            g_band.x = ax, g_band.y = ay;
            LatLonPoint from;
            if (b) from = b->location;
            else if (haveUnit) from = unitAt;
            else return fail();
            g_ends.hasFrom = ScreenOf(window, from, g_ends.fromX, g_ends.fromY);
            break;
        }
        default: return fail();
    }
    DrawBand(window);
}

bool PickPathPointAt(Map_Window& window, int x, int y)
{
    const std::uint16_t selected = SelectedUnitId();
    // Only a player's own unit may have its path edited. No selected unit is fine too, as the list
    // is then a zone or an unfinished outline.
    if (selected && !IsPlayerUnit(selected)) return false;
    PathPoint* head = EditedPathHead();
    if (!head) return false;
    XYRect box;
    window.SetPickBox(box, x, y);
    for (PathPoint* p = head; p; p = p->Next()) {
        XYPoint xy;
        if (!ToMapXY(p->location, xy) || !Inside(box, xy)) continue;
        SetEditedPathCurrent(p);
        RedrawForced(window);
        // Kind 1 moves the point before its anchor, so the anchor is the one after the press. In
        // A-B-C a press on B anchors C with kind 1; a press on C, which has no next point, anchors
        // C itself with kind 4.
        if (p->Next()) StartRubberBand(window, 1, p->Next());
        else StartRubberBand(window, 4, p);
        return true;
    }
    LatLonPoint start;
    PathPoint* walk = head;
    // No point was hit, so the midpoints of the legs are tried. A unit's first leg runs from the
    // unit to the head and needs kind 3; without a unit the first leg runs from the head to the
    // second point and is kind 2.
    const bool fromUnit = selected != 0;
    if (fromUnit) {
        if (!SelectedUnitPosition(start)) return false;
    } else {
        start = head->location;
        walk = head->Next();
    }
    for (bool first = true; walk; walk = walk->Next(), first = false) {
        LatLonPoint mid;
        LatLonPoint::Midpoint(start, mid, walk->location);
        XYPoint xy;
        if (ToMapXY(mid, xy) && Inside(box, xy)) {
            StartRubberBand(window, fromUnit && first ? 3 : 2, walk);
            return true;
        }
        start = walk->location;
    }
    return false;
}

void ToggleObject(std::uint16_t id)
{
    std::vector<std::uint16_t> picked = ObjectSelection();
    auto at = std::find(picked.begin(), picked.end(), id);
    if (at != picked.end()) {
        picked.erase(at);
    } else {
        // Only adding a point records it as the last one; taking one out leaves the record as it
        // was.
        g_lastRefPoint = id;
        picked.push_back(id);
    }
    SetObjectSelection(picked);
}

bool PickReferencePointAt(Map_Window& window, const MapRect& r)
{
    // The search goes on from the last toggled point, so repeated presses on a cluster can reach
    // points lying close together. When nothing comes after it, the search starts over from the
    // beginning.
    std::uint16_t id = PickReferencePoint(r, g_lastRefPoint);
    if (!id && g_lastRefPoint) id = PickReferencePoint(r, 0);
    if (!id) return false;
    ToggleObject(id);
    RedrawForced(window);
    return true;
}

void SelectReferencePointsIn(Map_Window& window, const MapRect& r)
{
    // All ids are gathered before the first toggle. The loop ends on 0 or on an id it has already
    // seen, so a search that wraps round cannot run forever. Since they are toggled, points that
    // were already selected drop out.
    std::vector<std::uint16_t> found;
    for (std::uint16_t id = PickReferencePoint(r, 0); id && std::find(found.begin(), found.end(), id) == found.end();
         id = PickReferencePoint(r, id))
        found.push_back(id);
    for (std::uint16_t id : found) ToggleObject(id);
    RedrawForced(window);
}

void SelectionPress(Map_Window& window, int x, int y)
{
    // The order settles what a press takes where things overlap: units, then zones, then points of
    // the edited path, then reference points. A press that hits none of them begins a selection
    // box.
    MapRect r;
    const bool haveRect = PickRect(window, x, y, r);
    if (haveRect && PickUnitAt(window, r, x, y)) return;
    if (PickThreatPolygonAt(window, x, y)) return;
    if (PickPathPointAt(window, x, y)) return;
    if (haveRect && PickReferencePointAt(window, r)) return;
    SetMapCommandMode(mapmode::kSelectBox);
    StartBox(window, x, y);
}

// ---- patrol sectors ----

// Modes 11 and 22 set the first corner of the patrol sector, 12 and 23 the second; each corner set turns
// the mode to the other one's, so clicks go on moving the two corners in turn. While the button is held
// a line runs from the selected unit's group (the unit itself outside a group) to the pointer.
struct SectorLine {
    // `dragging` tells a release that a press in the map began it. `anchored` is set only when the
    // line's start could be placed on the screen; without it no line is drawn, but the corner is
    // still set on release.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool dragging = false, anchored = false;
} g_sectorLine;

void DrawSectorLine(Map_Window& window)
{
    const SectorLine& l = g_sectorLine;
    if (l.anchored) window.ScreenLine(l.x0, l.y0, l.x1, l.y1, -1);
}

void SectorPress(Map_Window& window, int x, int y)
{
    g_sectorLine = {};
    g_sectorLine.dragging = true;
    g_sectorLine.x1 = x, g_sectorLine.y1 = y;
    const std::uint16_t selected = SelectedUnitId();
    const Unit* u = selected ? FindUnit(selected) : nullptr;
    std::uint16_t from = selected;
    if (u && u->groupId) from = u->groupId;
    LatLonPoint at;
    if (from && GetDisplayPosition(from, at) && ScreenOf(window, at, g_sectorLine.x0, g_sectorLine.y0)) {
        g_sectorLine.anchored = true;
        DrawSectorLine(window);
    }
}

void SectorDrag(Map_Window& window, int x, int y)
{
    DrawSectorLine(window);
    g_sectorLine.x1 = x, g_sectorLine.y1 = y;
    DrawSectorLine(window);
}

void SectorRelease(Map_Window& window, int x, int y, std::uint16_t mode)
{
    // The line is erased before the reset, which wipes the coordinates needed to draw it again.
    DrawSectorLine(window);
    g_sectorLine = {};
    const LatLonPoint at = ToLatLon(window, x, y);
    // A release with no valid position changes neither corner nor mode, so the next press sets the
    // same corner.
    if (!at.IsValid()) return;
    const bool air = mode == Operation_Button::kAirSectorMode || mode == Operation_Button::kAirSectorDragMode;
    const bool second = mode == Operation_Button::kSectorDragMode || mode == Operation_Button::kAirSectorDragMode;
    // From kSectorMode a release fills corner 0 and turns to kSectorDragMode; the next one fills
    // corner 1 and turns back. The air modes alternate in the same way and share the two corners.
    MapSectorCorners()[second ? 1 : 0] = at;
    if (air) SetMapCommandMode(second ? Operation_Button::kAirSectorMode : Operation_Button::kAirSectorDragMode);
    else SetMapCommandMode(second ? Operation_Button::kSectorMode : Operation_Button::kSectorDragMode);
    RedrawForced(window);
    // The formation windows show the sector being drawn.
    if (UI_WINDOW_MANAGER* windows = Kit().windowManager)
        for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* form = dynamic_cast<Map_Window*>(o); form && form != &window && form->numberId >= kFirstFormWindowId)
                RedrawForced(*form);
}

// ---- releases ----

// Mode 9 released: a unit dropped onto another one more than 10 pixels from where the drag started
// joins it. False when no unit lies under the release (the kit's handler then).
bool UnitDragEnd(Map_Window& window, int x, int y)
{
    // The drag ends before any of the returns below, whatever lies under the pointer.
    EndUnitDrag(window);
    MapRect r;
    if (!PickRect(window, x, y, r)) return false;
    const std::uint16_t found = FindUnitInRect(0, window.displayFlags, 0, r);
    if (!found) return false;
    const std::uint16_t selected = SelectedUnitId();
    if (!selected) return true;
    if (found == selected) {
        // A second click on the unit soon after completes an operation button's pick with it.
        if (PendingMapClickAction() == MapClickActionKind::None) return true;
        const std::int32_t now = ReadKitClock().hundredths;
        if (KitInterval(g_lastClick, now) < kUnitDoubleClick_h100) {
            g_lastClick = -100000;
            RunMapClickAction(selected, SelectedUnitIds());
        } else {
            g_lastClick = now;
        }
        return true;
    }
    LatLonPoint at;
    XYPoint there, anchor;
    // If either end cannot be placed on the map, the release is used up and no units are joined.
    if (!GetDisplayPosition(found, at) || !ToMapXY(at, there) || !ToMapXY(UnitDragAnchor(), anchor)) return true;
    // 20 tenths allow 10 pixels each way, so a small slip of the hand during a click groups
    // nothing.
    if (MapPointsClose(20, window, there, anchor)) return true;
    GroupUnits({selected, found});
    // While the window shows groups, the selection passes to the group the unit has just joined,
    // if there is one.
    std::uint16_t now = selected;
    if (window.displayFlags & mapflags::kGroupDisplay)
        if (const Unit* u = FindUnit(selected); u && u->groupId) now = u->groupId;
    SelectUnitOnMap(now);
    RedrawForced(window);
    return true;
}

void BoxEnd(Map_Window& window)
{
    if (g_box.shown) DrawBox(window);
    g_box.shown = false;
    // The mode is read before it is cleared, as it decides below whether the box zooms or selects.
    const std::uint16_t mode = MapCommandMode();
    SetMapCommandMode(0);
    const int left = std::min(g_box.x0, g_box.x1), right = std::max(g_box.x0, g_box.x1);
    const int top = std::min(g_box.y0, g_box.y1), bottom = std::max(g_box.y0, g_box.y1);
    // Both sides must exceed the limit: a box 10 pixels wide is dropped however tall it is, and 11
    // by 11 is the smallest that counts. A plain click on empty map ends here as well.
    if (right - left <= kSmallestBox || bottom - top <= kSmallestBox) return;
    XYPoint a, b;
    window.ScreenToWorld(a, left, top);
    window.ScreenToWorld(b, right, bottom);
    if (mode == mapmode::kZoomDrag) {
        CreateZoomWindow(window, a, b);
        return;
    }
    MapRect r;
    if (!MapBoxOf(XYRect(a.x, a.y, b.x, b.y), r)) return;
    // The editors keep the box: area conditions take it as their area.
    if (EditorBuildSelected()) MarkedRectangle() = Q7Rect(r.north, r.west, r.south, r.east);
    // The old unit selection goes first, so the box replaces it. Reference points are toggled
    // instead, so ones chosen earlier outside the box stay selected.
    SetSelectedUnitId(0);
    ClearPathEditSelection();
    SetSelectedUnitIds({});
    SelectUnitsInRect(window.displayFlags, r);
    SelectReferencePointsIn(window, r);
    // An operation button's pick waiting for the map takes the boxed units (a path or zone being
    // drawn makes no boxes: its clicks add points).
    if (PendingMapClickAction() != MapClickActionKind::None) RunMapClickAction(0, SelectedUnitIds());
}

// Modes 2 and 8: a second click within a second whose release lies on the point before the one it
// added finishes the path or zone.
void PathDoubleClick(Map_Window& window, int x, int y, bool inside)
{
    const std::int32_t now = ReadKitClock().hundredths;
    const PathPoint* current = EditedPathCurrent();
    const PathPoint* before = current ? current->Prev() : nullptr;
    XYPoint r, b;
    window.ScreenToWorld(r, x, y);
    if (KitInterval(g_lastClick, now) < kPathDoubleClick_h100 && before && ToMapXY(before->location, b) &&
        MapPointsClose(10, window, r, b)) {
        // A matching release outside the client area leaves the mode on and the click time as it
        // was.
        if (inside) {
            g_lastClick = -100000;
            RunPendingMapOperation(0, SelectedUnitIds());
            SetMapCommandMode(0);
            RedrawForced(window);
        }
        return;
    }
    g_lastClick = now;
}

// Shift- or Ctrl-click: the first unit under the pointer goes into the multi-selection, or out of it.
void TogglePickedUnit(Map_Window& window, int x, int y)
{
    MapRect r;
    if (!PickRect(window, x, y, r)) return;
    const std::uint16_t found = FindUnitInRect(0, window.displayFlags, 0, r);
    // The unit that is the single selection cannot be toggled; any other one ends that selection
    // and its path edit first.
    if (!found || found == SelectedUnitId()) return;
    SetSelectedUnitId(0);
    ClearPathEditSelection();
    std::vector<std::uint16_t> ids = SelectedUnitIds();
    auto at = std::find(ids.begin(), ids.end(), found);
    if (at != ids.end()) ids.erase(at);
    else ids.push_back(found);
    SetSelectedUnitIds(ids);
    RedrawForced(window);
}

// The edited list goes back to its owner; a refused list leaves the owner's as it was. The edit goes
// on on a new copy, at the same place in the list.
void ReturnPathToOwner(int index)
{
    PathPoint* head = EditedPathHead();
    const std::uint16_t polyId = SelectedPolyId();
    if (polyId) {
        // Whether the zone was accepted or refused, the edited list is rebuilt below from what the
        // owner holds now. The place is carried over by index, because the new points have new
        // addresses.
        if (head && ValidateThreatPolygon(head))
            Game2UI::SetThreatPoly(GetThreatPolyTypeMask(0, polyId), polyId, head, 0);
        PathPoint* copy = nullptr;
        PathPoint* last = nullptr;
        if (const std::optional<ThreatPolyView> zone = GetThreatPoly(0, polyId))
            for (const LatLonPoint& p : zone->points) {
                auto* point = new PathPoint();
                point->SetLocation(p);
                if (last) PathPoint::AppendChain(point, last);
                else copy = point;
                last = point;
            }
        SetEditedPath(copy, PathPointAt(copy, index));
        return;
    }
    const Unit* unit = SelectedWorldUnit();
    if (!unit) return;
    const std::uint16_t unitId = unit->GetId();
    // An emptied list takes the unit's path away without a check; CheckUnitPath is asked only when
    // there are points.
    if (!head) {
        SetUnitPath(nullptr, unitId);
    } else if (CheckUnitPath(*unit, head)) {
        SetUnitPath(PathPoint::CopyPath(head), unitId);
    }
    // The unit is looked up again by its id after the path was set. If it is not found, the edited
    // path becomes empty.
    unit = FindUnit(unitId);
    PathPoint* copy = unit ? GetUnitPathCopy(*unit) : nullptr;
    SetEditedPath(copy, PathPointAt(copy, index));
}

// A copy of the edited chain with one point left out (null: none) and one new point put in before
// `insertBefore` (null location: none); answers the copy's head and the copy of `current`.
PathPoint* RebuildEdited(const PathPoint* skip, const PathPoint* insertBefore, const LatLonPoint& inserted,
                         const PathPoint* current, PathPoint** currentCopy)
{
    // The edited chain is only read here; the caller gets a new chain to install. Leaving out B
    // from A-B-C gives copies of A and C, and inserting X before C in A-C gives A-X-C.
    PathPoint* head = nullptr;
    PathPoint* last = nullptr;
    auto append = [&](PathPoint* p) {
        if (last) PathPoint::AppendChain(p, last);
        else head = p;
        last = p;
    };
    for (PathPoint* p = EditedPathHead(); p; p = p->Next()) {
        if (p == insertBefore && inserted.IsValid()) {
            auto* n = new PathPoint();
            n->SetLocation(inserted);
            append(n);
            if (currentCopy) *currentCopy = n;
        }
        if (p == skip) continue;
        auto* c = new PathPoint(p);
        append(c);
        // When a point is inserted, that point is the current one, so the copy of `current` is
        // reported only if nothing was.
        if (p == current && currentCopy && !inserted.IsValid()) *currentCopy = c;
    }
    return head;
}

void FinishRubberBand(Map_Window& window, int x, int y)
{
    SetMapCommandMode(0);
    const RubberBand band = g_band;
    g_band = {};
    if (!SelectedWorldUnit() && !SelectedPolyId()) return;
    DrawBand(window);  // erased
    PathPoint* a = band.anchor;
    if (!a) return;
    // The anchor must still be a point of the edited chain.
    bool held = false;
    // The anchor is only compared by address here and not read, as it may no longer belong to the
    // edited chain.
    for (PathPoint* p = EditedPathHead(); p; p = p->Next()) held |= p == a;
    if (!held) return;
    XYPoint r;
    window.ScreenToWorld(r, x, y);
    const LatLonPoint rAt = ToLatLon(window, x, y);
    // Close means within 5 pixels of the release in each direction.
    auto close = [&](const LatLonPoint& p) {
        XYPoint xy;
        return ToMapXY(p, xy) && MapPointsClose(10, window, r, xy);
    };
    LatLonPoint unitAt;
    // While a zone is selected the unit's position must not count as a neighbour of its points.
    const bool haveUnit = !SelectedPolyId() && SelectedUnitPosition(unitAt);
    PathPoint* b = a->Prev();
    PathPoint* c = b ? b->Prev() : nullptr;
    const LatLonPoint none;
    switch (band.kind) {
        case 1: {
            // A point let go where it started stays. Let go on a neighbour it is removed: in
            // A-B-C, dropping B on A or C leaves A-C. For the first point the unit's position
            // stands in as the neighbour before it. Anywhere else, it moves there.
            if (!b || close(b->location)) break;
            const bool onNeighbour = close(a->location) || (c ? close(c->location) : haveUnit && close(unitAt));
            if (onNeighbour) {
                PathPoint* keep = nullptr;
                SetEditedPath(RebuildEdited(b, nullptr, none, a, &keep), keep);
            } else {
                b->SetLocation(rAt);
            }
            break;
        }
        case 2:
        case 3: {
            LatLonPoint from;
            if (band.kind == 2 && b) from = b->location;
            else if (band.kind == 3 && haveUnit) from = unitAt;
            else break;
            LatLonPoint mid;
            LatLonPoint::Midpoint(from, mid, a->location);
            // A midpoint let go where it was picked adds no point, so a mere click on a leg leaves
            // the path unchanged.
            if (close(mid)) break;
            PathPoint* added = nullptr;
            SetEditedPath(RebuildEdited(nullptr, a, rAt, nullptr, &added), added);
            break;
        }
        case 4: {
            if (close(a->location)) break;
            const bool onNeighbour = b ? close(b->location) : haveUnit && close(unitAt);
            if (onNeighbour) {
                // The only point dropped back on its unit removes the whole path, and
                // ReturnPathToOwner then clears the unit's path too.
                if (!b) {
                    DeleteEditedPath();
                } else {
                    PathPoint* keep = nullptr;
                    SetEditedPath(RebuildEdited(a, nullptr, none, b, &keep), keep);
                }
            } else {
                a->SetLocation(rAt);
            }
            break;
        }
        default: break;
    }
    // The index is taken before the call, since the list is replaced inside it. With no current
    // point it is -1, which PathPointAt turns back into none. This also runs when the drag changed
    // nothing.
    ReturnPathToOwner(IndexOfPathPoint(EditedPathCurrent()));
    RedrawForced(window);
}
}  // namespace

const RubberBand& CurrentRubberBand() { return g_band; }

// The corners may come in any order. `out` is filled only once both have turned into valid
// positions, so a failure leaves it untouched.
bool MapBoxOf(const XYRect& rect, MapRect& out)
{
    const Map* map = CurrentMap();
    const MapProjection* projection = map ? map->Projection() : nullptr;
    if (!projection) return false;
    LatLonPoint a, b;
    projection->XY_to_LatLon(rect.corner1, a);
    projection->XY_to_LatLon(rect.corner2, b);
    if (!a.IsValid() || !b.IsValid()) return false;
    out.north = std::max<std::int32_t>(a.latitude, b.latitude);
    out.south = std::min<std::int32_t>(a.latitude, b.latitude);
    out.east = std::max<std::int32_t>(a.longitude, b.longitude);
    out.west = std::min<std::int32_t>(a.longitude, b.longitude);
    out.sideId = GetPlayerSideId();
    return true;
}

// The test is a square, not a circle: each axis may differ by 5 pixels for every 10 tenths. A
// window 800 pixels wide showing 80,000 units has 100 units per pixel, so 20 tenths allow 1000
// units, or 10 pixels. With no width the allowance is 0 and only equal points pass. The 64-bit
// sums keep the differences from overflowing.
bool MapPointsClose(int tenths, const Map_Window& window, const XYPoint& a, const XYPoint& b)
{
    const UI_REGION& s = window.ScreenRect();
    const std::int64_t w = std::int64_t{s.right} - s.left;
    const std::int64_t upp = w > 0 ? (std::int64_t{window.WorldRect().corner2.x} - window.WorldRect().corner1.x) / w : 0;
    const std::int64_t allowance = upp * 5 * tenths / 10;
    return std::llabs(std::int64_t{a.x} - b.x) <= allowance && std::llabs(std::int64_t{a.y} - b.y) <= allowance;
}

// Gives a place in the edited list that outlives its points; PathPointAt finds the same place in a
// new copy. A point not in the list gives -1.
int IndexOfPathPoint(const PathPoint* point)
{
    if (!point) return -1;
    int i = 0;
    for (const PathPoint* p = EditedPathHead(); p; p = p->Next(), ++i)
        if (p == point) return i;
    return -1;
}

PathPoint* PathPointAt(PathPoint* first, int index)
{
    if (index < 0) return nullptr;
    // An index past the end runs off the list and gives null, so a shorter copy simply has no
    // current point.
    for (; first && index > 0; --index) first = first->Next();
    return first;
}

// True means the event is used up here; false passes it on to the kit's own handling, even where
// this code has already acted on it.
bool MapMouseCommand(UI_EVENT& event, Map_Window& window)
{
    if (event.type != UIEventCode::Mouse) return false;
    ThreadSafe guard(GlobalUILock());
    const int raw = event.rawCode & 0xFFFF;
    const int x = event.position.column, y = event.position.line;
    UI_REGION client{};
    const bool haveClient = window.ClientArea(client);
    const bool inside = haveClient && x >= client.left && x <= client.right && y >= client.top && y <= client.bottom;
    const std::uint16_t mode = MapCommandMode();
    const bool replay = ReplayActive();

    if (raw == kMove) {
        if (inside) window.ShowCursorPosition(x, y);
        return false;
    }
    const bool toggle = raw == kPressShift || raw == kPressCtrl || raw == kPressShiftCtrl;
    // Toggling applies only when no mode is active. In any other mode a press with Shift or Ctrl
    // falls through and acts as an ordinary one.
    if (toggle && mode == mapmode::kNone) {
        if (!inside) return false;
        TogglePickedUnit(window, x, y);
        return true;
    }
    if (raw == kPress || raw == kPressShifted || toggle) {
        // The answer of this call is what most presses return below, so a press may have done its
        // work and still be passed on. It comes before the inside test, which stops presses
        // outside the map.
        const bool pointer = SetModePointer(event, window);
        if (!inside) return false;
        if (MapPointInfoOn()) {
            // Each press measures from the last one (range, bearing, height, position, light).
            XYPoint at;
            window.ScreenToWorld(at, x, y);
            GetMapPointInfo(at);
        }
        // Replays and a client player without a side only watch: their presses give no orders.
        const bool ignorePress = ActingCommandsIgnored();
        switch (mode) {
            case mapmode::kEditPath:
                if (!ignorePress) {
                    AddPathPoint(window, x, y, true);
                    GivePathToUnit();
                    RedrawForced(window);
                }
                break;
            case mapmode::kNewPolygon:
                if (!ignorePress) AddPolygonPoint(window, x, y), RedrawForced(window);
                break;
            case mapmode::kPlaceObject:
                if (!ignorePress) PlaceReferencePoint(window, x, y);
                break;
            case mapmode::kDeleteObject:
                if (!ignorePress) DeleteObjectAt(window, x, y);
                break;
            case mapmode::kMoveObject:
                if (!ignorePress) MoveReferencePointTo(window, x, y);
                break;
            case mapmode::kFireAt:
                if (!ignorePress) FireAtSpot(window, x, y);
                break;
            case mapmode::kZoomArmed:
                // Zooming gives no orders, so it works even while acting commands are ignored. The
                // armed mode turns into the drag mode, whose held and release events stretch and
                // finish the box.
                SetMapCommandMode(mapmode::kZoomDrag);
                StartBox(window, x, y);
                break;
            default:
                // A sector press counts as used up even when it is ignored, so it never turns into
                // a selection. In the modes not named here, selecting stays possible for those who
                // only watch.
                if (IsSectorMode(mode)) {
                    if (!ignorePress) SectorPress(window, x, y);
                    return true;
                }
                SelectionPress(window, x, y);
                break;
        }
        return pointer;
    }
    // Without a client area there is nothing to clamp to, and the position passes through as it
    // is.
    auto clampX = [&](int v) { return haveClient ? std::clamp(v, client.left, client.right) : v; };
    auto clampY = [&](int v) { return haveClient ? std::clamp(v, client.top, client.bottom) : v; };
    if (raw == kHeld) {
        if (mode == mapmode::kZoomDrag || mode == mapmode::kSelectBox) {
            // The old outline is erased with its old corner first; moving the corner before that
            // would leave it on the screen.
            if (g_box.shown) DrawBox(window);
            g_box.x1 = clampX(x);
            g_box.y1 = clampY(y);
            g_box.shown = true;
            DrawBox(window);
            return true;
        }
        if (mode == mapmode::kUnitDrag) {
            // In a replay the drag is swallowed without moving anything.
            if (!replay) MoveUnitDrag(window, x, y);
            return true;
        }
        if (IsSectorMode(mode) && g_sectorLine.dragging) {
            SectorDrag(window, clampX(x), clampY(y));
            return true;
        }
        if (mode == mapmode::kPointDrag) {
            if (replay) return true;
            if (!g_band.anchor) {
                ReportNonfatalError("zoomwin::drag_rubber_band: tempPoint is NULL");
                return true;
            }
            DrawBand(window);
            g_band.x = clampX(x), g_band.y = clampY(y);
            DrawBand(window);
            return true;
        }
        return false;
    }
    if (raw == kRelease) {
        if (mode == mapmode::kZoomDrag || mode == mapmode::kSelectBox) {
            BoxEnd(window);
            return true;
        }
        if (mode == mapmode::kPointDrag) {
            // A point let go past the window lands on its edge, never off the map.
            FinishRubberBand(window, clampX(x), clampY(y));
            return true;
        }
        if (mode == mapmode::kUnitDrag) {
            if (replay) {
                // The mode must still be cleared in a replay, or later events would be read as
                // part of a drag.
                SetMapCommandMode(0);
                return false;
            }
            return UnitDragEnd(window, x, y);
        }
        if (mode == mapmode::kEditPath || mode == mapmode::kNewPolygon) {
            // The release goes on to the kit even when it completed a double click.
            if (!replay) PathDoubleClick(window, x, y, inside);
            return false;
        }
        if (IsSectorMode(mode) && g_sectorLine.dragging) {
            // A corner let go past the window lands on its edge; a release that no press in the map
            // began (a button of the window's bar) goes on to the kit.
            SectorRelease(window, clampX(x), clampY(y), mode);
            return true;
        }
        return false;
    }
    return false;
}
