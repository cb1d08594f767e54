/*
 * Turns a key press over a map window into a command, such as stepping the selection, dropping
 * sonobuoys, arming a click mode or switching labels and paths. MapKeyCommand holds the global UI
 * lock, compares the key's 16-bit code with one branch after another and calls a helper for the
 * first match; a key that matches none goes to the menu bar. The helpers share the game UI's
 * selected units, command mode and edited path. A path change follows a fixed order: change the
 * edited chain, give the unit a copy, delete the edited chain, then edit a fresh copy of the
 * unit's path.
 */
#include "Map/MapKeyCommand.h"
#include "gameui/MenuBar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/CurrentSession.h"
#include "Arena/ProgramSettings.h"
#include "Arena/Session.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "MPLR/Messages.h"
#include "Map/GISManager.h"
#include "Map/Map.h"
#include "Map/MapProjection.h"
#include "Map/Map_Window.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/Game2UICommands.h"
#include "gameui/Game2UIQueries.h"
#include "gameui/Game2UISearches.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/OperationButton.h"
#include "navigation/PathOrders.h"
#include "gameui/SideSelection.h"
#include "sensors/SonobuoyLeg.h"
#include "gameui/SoundManager.h"
#include "gameui/Game2UI.h"
#include "navigation/PathPoint.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIDevice.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::uint16_t kMenuBarId = 1;
// UI thread only, under the global UI lock.
std::uint32_t g_mouseover = 1;

// The kit's code of a key as the map compares it. Letters and main-row digits also arrive in the
// keyboard table's plain form (scan code and character), so both forms are accepted.
bool Is(int code, std::initializer_list<int> codes) { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

void Sound() { PlaySoundResource(game2ui::kInterfaceSound); }

void RedrawWindow(Map_Window& window)
{
    UI_REGION client{};
    if (window.ClientArea(client)) window.MapUpdate_Window(client, false);
}

// Modes outside this list refuse stepping. A step goes through SelectUnitOnMap, which discards the
// edited path.
bool SteppingAllowed()
{
    const std::uint16_t m = MapCommandMode();
    return Is(m, {0, 3, 5, 6, 19, 20, 21, 24, 26, 27, 28});
}

// The window's world rectangle as a latitude/longitude box.
bool WorldBox(const Map_Window& window, MapRect& out)
{
    const Map* map = CurrentMap();
    const MapProjection* projection = map ? map->Projection() : nullptr;
    if (!projection) return false;
    LatLonPoint nw, se;
    projection->XY_to_LatLon(window.WorldRect().corner1, nw);
    projection->XY_to_LatLon(window.WorldRect().corner2, se);
    if (!nw.IsValid() || !se.IsValid()) return false;
    out.north = std::max<std::int32_t>(nw.latitude, se.latitude);
    out.south = std::min<std::int32_t>(nw.latitude, se.latitude);
    out.west = std::min<std::int32_t>(nw.longitude, se.longitude);
    out.east = std::max<std::int32_t>(nw.longitude, se.longitude);
    return true;
}

// The search continues from the selected unit and takes the window's display flags. When it finds
// nothing, the present selection and its edited path stay.
void StepSelection(Map_Window& window, bool forward)
{
    if (!SteppingAllowed()) return;
    MapRect box;
    if (!WorldBox(window, box)) return;
    const std::uint16_t after = SelectedUnitId();
    const std::uint16_t found = forward ? FindUnitInRect(after, window.displayFlags, 0, box)
                                        : FindPrevUnitInRect(after, window.displayFlags, 0, box);
    if (!found) return;
    SelectUnitOnMap(found);
    UI_REGION client{};
    if (window.ClientArea(client)) window.MapUpdate_Window(client, true);
}

// One armed click mode: the mode, its pointer, the sound and the prompt.
void ArmMode(std::uint16_t mode, UI_EVENT& event, Map_Window& window, const char* prompt)
{
    // The mode has to be set first, because SetModePointer picks the image from the current
    // command mode.
    SetMapCommandMode(mode);
    SetModePointer(event, window);
    Sound();
    PostGameMessage(prompt);
}

// Works in two ways. With an edited path and a current point, the drop is attached to that
// waypoint and the path is given to the unit; otherwise the buoy is dropped at once where the unit
// is. The sound comes before the check for a suitable buoy, so a refused drop is still heard.
void DropSonobuoy(Map_Window& window, std::uint8_t kind)
{
    const std::uint16_t unitId = SelectedUnitId();
    if (!unitId || !IsPlayerUnit(unitId)) return;
    Sound();
    if (!CanDropSonobuoy(unitId, kind)) return;
    const bool active = kind & game2ui::kBuoyActive, best = kind & game2ui::kBuoyBest;
    PathPoint* head = EditedPathHead();
    PathPoint* current = EditedPathCurrent();
    if (head && current) {
        DropSonobuoyAtPoint(*current, unitId, kind);
        int index = 0;
        // Counts the current point's place in the chain, since the pointer is of no use once the
        // chain is deleted. For the third point the index is 2, and two steps along the new copy
        // lead to the matching point.
        for (PathPoint* p = head; p && p != current; p = p->Next()) ++index;
        // The unit takes the chain; the edit goes on on a new copy at the same point.
        SetUnitPath(PathPoint::CopyPath(head), unitId);
        DeleteEditedPath();
        ClearPathEditSelection();
        const Unit* u = FindUnit(unitId);
        // The unit is looked up again and may be gone; then the copy is null and the loop below
        // does not run. It also stops early if the new chain is shorter.
        PathPoint* copy = u ? GetUnitPathCopy(*u) : nullptr;
        PathPoint* at = copy;
        for (int i = 0; at && i < index; ++i) at = at->Next();
        SetEditedPath(copy, at);
        PostGameMessage(active ? (best ? "Unit will drop the best active sonobuoy at current waypoint."
                                       : "Unit will drop an active sonobuoy at current waypoint.")
                               : (best ? "Unit will drop the best sonobuoy available at current waypoint."
                                       : "Unit will drop a sonobuoy available at current waypoint."));
        return;
    }
    const Unit* u = FindUnit(unitId);
    const Map* map = CurrentMap();
    const bool badPosition = u && !u->location.IsValid();
    // An immediate drop needs a unit with a valid position on the map, and neither land nor ice
    // beneath it.
    if (badPosition || !map || !u || !map->Contains(u->location) || map->IsLand(u->location) || map->IsIce(u->location)) {
        PostGameMessage("Sonobuoy could not be dropped at this location.");
        return;
    }
    DropSonobuoyNow(unitId, kind);
    PostGameMessage(!active ? "Unit attempting to drop a passive sonobuoy."
                            : (best ? "Unit attempting to drop the best active sonobuoy." : "Unit attempting to drop an active sonobuoy."));
    RedrawWindow(window);
}

// Lays a line of buoys along the leg that begins at the current path point, or at the unit when no
// point is current. Each refusal posts its reason and leaves the path as it was.
void SonobuoyLine()
{
    const std::uint16_t unitId = SelectedUnitId();
    // Replay is tested here because MapKeyCommand calls this without consulting
    // ActingCommandsIgnored.
    if (ReplayActive() || !unitId || !IsPlayerUnit(unitId)) {
        PostGameMessage("Cannote create a sonobuoy line for a unit you do not control!");
        return;
    }
    PathPoint* head = EditedPathHead();
    if (!head) {
        PostGameMessage("Cannot create a sonobuoy line unless the unit already has a path");
        return;
    }
    const Unit* u = FindUnit(unitId);
    if (!u || !CanDropSonobuoy(unitId, 0)) {
        PostGameMessage("Unit does not carry sonobuoys, or does not have passive buoys for a line");
        return;
    }
    PathPoint* start = EditedPathCurrent();
    // The client only sends its request and returns with the local path unchanged. This comes
    // before the checks on the start point, so the start may be null here.
    if (missions::GetBuild() == missions::Build::Client) {
        // The server lays it from the current point (none: from the unit) and checks the leg itself.
        SendClientMessage(MsgCreateSonobuoyLeg(unitId, start));
        return;
    }
    if (!start) {
        // The line starts where the unit is.
        start = new PathPoint();
        start->location = u->location;
        PathPoint::InsertChainBefore(start, head);
        // The head must move to the new point, or the copy given to the unit would begin after it
        // and lose the start of the line.
        head = start;
    } else if (!start->Next()) {
        PostGameMessage("Must select the unit or the start point for the sonobuoy line");
        return;
    }
    // The edited chain owns a start put in front of its head: it is deleted from its first point.
    CreateSonobuoyLeg(start, unitId, 0);
    SetUnitPath(PathPoint::CopyPath(head), unitId);
    DeleteEditedPath();
    // Editing resumes on the unit's own path with no current point chosen.
    if (const Unit* after = FindUnit(unitId)) SetEditedPath(GetUnitPathCopy(*after), nullptr);
}

// The single selected unit is added to the multiple selection unless already in it. The old
// multiple selection is cleared before the result is shown: one resulting group is selected like a
// clicked unit, which also opens its path, while several become the new multiple selection.
void GroupSelection(Map_Window& window)
{
    std::vector<std::uint16_t> ids = SelectedUnitIds();
    const std::uint16_t selected = SelectedUnitId();
    if (selected && std::find(ids.begin(), ids.end(), selected) == ids.end()) ids.push_back(selected);
    const std::vector<std::uint16_t> groups = GroupUnits(ids);
    SetSelectedUnitIds({});
    if (groups.size() == 1)
        SelectUnitOnMap(groups.front());
    else if (groups.size() > 1)
        SetSelectedUnitIds(groups);
    Sound();
    PostGameMessage("Selected units grouped together.");
    RedrawWindow(window);
}

// Steps from all to one to none and back to all. The bit for all is tested first, so if both are
// set the next state is one. Other display flags of the window are kept.
void CycleDisplay(Map_Window& window, std::uint32_t all, std::uint32_t one, const char* toOne, const char* toNone,
                  const char* toAll)
{
    Sound();
    std::uint32_t& f = window.displayFlags;
    if (f & all) {
        f = (f & ~all) | one;
        PostGameMessage(toOne);
    } else if (f & one) {
        f &= ~one;
        PostGameMessage(toNone);
    } else {
        f |= all;
        PostGameMessage(toAll);
    }
    RedrawWindow(window);
}
}  // namespace

// Id 0 clears the selection. The old edited path is deleted in every case, so unsaved edits are
// lost; a new one is opened only for a unit in the player's network, and other units are selected
// without a path.
void SelectUnitOnMap(std::uint16_t unitId)
{
    SetSelectedUnitId(unitId);
    DeleteEditedPath();
    SetSelectedPolyId(0);
    const Unit* u = unitId ? FindUnit(unitId) : nullptr;
    if (u && IsInPlayerNetwork(unitId)) SetEditedPath(GetUnitPathCopy(*u), nullptr);
}

// Returns -1 for a key that drops no buoy. Kind 0 is a real kind, so callers must test for 0 or
// more. Either of the two low shift bits adds kBuoyBest: code 0x342E gives 2, and with shift 2 |
// kBuoyBest.
int SonobuoyKindOfKey(int code, int shiftState)
{
    int kind = -1;
    switch (code) {
        case 0x332C: kind = 0; break;
        case 0x1A5B: kind = 1; break;
        case 0x342E: kind = 2; break;
        case 0x1B5D: kind = 3; break;
        case 0x1A7B: kind = 0x20; break;
        case 0x1A7D: kind = 0x22; break;
        default: return -1;
    }
    return (shiftState & 3) ? kind | game2ui::kBuoyBest : kind;
}

void SelectNextUnitInView(Map_Window& window) { StepSelection(window, true); }
void SelectPreviousUnitInView(Map_Window& window) { StepSelection(window, false); }

std::uint32_t MouseoverMode() { return g_mouseover; }
// Anything but 2 becomes 1, which keeps the mode to the two values that CycleCursorReadout steps
// between.
void SetMouseoverMode(std::uint32_t mode) { g_mouseover = mode == 2 ? 2 : 1; }

void CycleCursorReadout()
{
    // Doubling takes 1 to 2, and 2 to 4, which wraps back to 1.
    g_mouseover *= 2;
    if (g_mouseover > 2) g_mouseover = 1;
    PostGameMessage(g_mouseover == 1 ? "Mouseover Text Disabled" : "Mouseover Text Displaying Lat/Lon");
    // Turning the readout off asks for a redisplay; turning it on does not.
    if (g_mouseover == 1)
        if (UI_EVENT_MANAGER* events = Kit().eventManager) events->Put(UI_EVENT(UIEventCode::Redisplay), 0);
    if (Menu_Bar* bar = Menu_Bar::Current()) bar->SetMouseoverText(static_cast<int>(g_mouseover));
}

// Coordinates have 245760 units to the degree and 4096 to the minute. Longitude is first brought
// within 180 degrees either way, so 190 east is written as 170 W, while exactly 180 stays E.
void FormatCursorReadout(std::int32_t latitude, std::int32_t longitude, char (&lat)[64], char (&lon)[64])
{
    constexpr std::int64_t kDegree = 245760, kMinute = 4096, kHalfTurn = 180 * kDegree;
    std::int64_t la = latitude, lo = longitude;
    while (lo > kHalfTurn) lo -= 2 * kHalfTurn;
    while (lo < -kHalfTurn) lo += 2 * kHalfTurn;
    // The hemisphere letters must be taken before the signs are dropped on the next line.
    const char ns = la < 0 ? 'S' : 'N', ew = lo < 0 ? 'W' : 'E';
    la = std::llabs(la), lo = std::llabs(lo);
    auto line = [](char (&out)[64], const char* name, std::int64_t v, char hemisphere) {
        // Each part is truncated, not rounded: 250000 leaves 4240 after 1 degree, then 144 after 1
        // minute, and 144 * 60 / 4096 gives 2 seconds. Taking the remainder by minutes alone works
        // because a degree is exactly 60 minutes.
        const long long d = v / kDegree, m = (v - d * kDegree) / kMinute, s = (v % kMinute) * 60 / kMinute;
        std::snprintf(out, sizeof out, "%s%3lldD %2lldM %2lldS %c", name, d, m, s, hemisphere);
    };
    line(lat, "Lat:", la, ns);
    line(lon, "Lon:", lo, ew);
}

// Zero means the mode has no pointer of its own; SetModePointer then looks at the pending map
// click.
int ModePointerImage(std::uint16_t mode)
{
    switch (mode) {
        case mapmode::kZoomDrag:
        case mapmode::kZoomArmed: return 1328;
        case mapmode::kEditPath:
        case mapmode::kNewPolygon: return 1331;
        case mapmode::kPlaceObject:
        case mapmode::kDeleteObject:
        case mapmode::kMoveObject: return 1333;
        case mapmode::kFireAt: return 1334;
        case mapmode::kAttack: return 1298;
        default: return 0;
    }
}

// Returns true only when an image was sent to the mouse device. A keyboard event skips the
// position test, so arming a mode by key changes the pointer wherever it is; other events must lie
// in the client area, edges included.
bool SetModePointer(const UI_EVENT& event, Map_Window& window)
{
    if (event.type != UIEventCode::Keyboard) {
        UI_REGION client{};
        if (!window.ClientArea(client)) return false;
        const int x = event.position.column, y = event.position.line;
        if (x < client.left || x > client.right || y < client.top || y > client.bottom) return false;
    }
    int image = ModePointerImage(MapCommandMode());
    // An operation button's pending map click shows its own pointer in the modes that select.
    if (!image && PendingMapClickAction() != MapClickActionKind::None) image = 1341;
    if (!image) return false;
    SendDeviceEvent(image, kMouseDevice);
    return true;
}

// Spectators are refused only in the client build; a replay is refused in every build.
bool ActingCommandsIgnored()
{
    return ReplayActive() || (missions::GetBuild() == missions::Build::Client && IsLocalSpectator());
}

// Returns true only when the menu bar took the key, and only then are handled and result written.
// The map's own commands return false, whether they acted or were ignored.
bool MapKeyCommand(bool& handled, UI_EVENT& event, Map_Window& window, int& result)
{
    ThreadSafe guard(GlobalUILock());
    const int code = event.rawCode & 0xFFFF;
    const bool ignoreActing = ActingCommandsIgnored();
    const std::uint16_t selected = SelectedUnitId();

    if (Is(code, {0x0E08})) {
        SelectPreviousUnitInView(window);
    } else if (Is(code, {0x3920})) {
        SelectNextUnitInView(window);
    } else if (Is(code, {0x1378, 0x1372})) {  // R
        if (!ignoreActing) ToggleBatteryRecharge();
    } else if (Is(code, {0x1681, 0x1675})) {  // U
        if (ignoreActing) return false;
        ForceSelectedUnitUnassigned();
        Sound();
    } else if (const int kind = SonobuoyKindOfKey(code, event.key.shiftState); kind >= 0) {
        if (ignoreActing) return false;
        DropSonobuoy(window, static_cast<std::uint8_t>(kind));
    } else if (Is(code, {0x273A})) {
        SonobuoyLine();
    } else if (Is(code, {0x1F79, 0x1F73})) {  // S
        window.displayFlags ^= mapflags::kExtentText;
    } else if (Is(code, {0x2064})) {  // D
        if (selected) OrderDetachUnit(selected);
    } else if (Is(code, {0x2267})) {  // G
        if (!ignoreActing) GroupSelection(window);
    } else if (Is(code, {0x2368})) {  // H
        if (ignoreActing) return false;
        // The contacts are declared for the current network; without a world nothing is declared,
        // though the sound still plays.
        if (const Arena* world = CurrentWorld()) DeclareContactsHostile(world->CurrentNetworkId());
        Sound();
    } else if (Is(code, {0x2470, 0x246A})) {  // J
        if (!ignoreActing) JettisonExcessLoad();
    } else if (Is(code, {0x240A})) {  // Ctrl+J
        if (!ignoreActing) JettisonAllLoad();
    } else if (Is(code, {0x2571, 0x256B})) {  // K
        if (ignoreActing) return false;
        if (const Arena* world = CurrentWorld()) MarkContactStopped(world->CurrentNetworkId());
        Sound();
    } else if (Is(code, {0x3174, 0x316E})) {  // N
        CycleCursorReadout();
    } else if (Is(code, {0x3273}) && Program().gisOverlayMode) {  // M: overlays on or off
        if (Session* session = CurrentSession(); session && session->gis) {
            session->gis->shown = !session->gis->shown;
            RedrawWindow(window);
        }
    } else if (Is(code, {0x2C86, 0x2C7A, 0x2D84, 0x2D78})) {  // Z, X: taken, nothing done
    } else if (Is(code, {0x3002, 0x5E00})) {  // Ctrl+B, Ctrl+F1
        if (!ignoreActing) ArmMode(mapmode::kFireAt, event, window, "Please click the spot you wish to fire at now.");
    } else if (Is(code, {0x5300, 0x3400})) {  // keypad Del, Alt+.
        if (!ignoreActing) ArmMode(mapmode::kDeleteObject, event, window, "Now click on object to delete.");
    } else if (Is(code, {0x5200, 0x7830, 0x0B30})) {  // keypad 0, 0
        if (ignoreActing) return false;
        // Placing an object needs a player side. Without one the error is reported and the command
        // mode stays as it was.
        if (GetPlayerSideId())
            ArmMode(mapmode::kPlaceObject, event, window, "Now click on spot to place this object.");
        else
            ReportNonfatalError("Cannot create unit, no side currently selected!");
    } else if (Is(code, {0x5100, 0x7B33, 0x0433})) {  // keypad 3, 3
        if (!ignoreActing && selected) DropTrack(selected);
    } else if (Is(code, {0x4700, 0x7F37})) {  // keypad 7, 7
        if (!ignoreActing) OpenNameOrNumberDialog(window, 1);
    } else if (Is(code, {0x7700, 0x7F23})) {  // Ctrl+keypad 7, Ctrl+7
        if (!ignoreActing) OpenNameOrNumberDialog(window, 2);
    } else if (Is(code, {0x4900, 0x8139, 0x0A39})) {  // keypad 9, 9
        window.ToggleGroupDisplay();
    } else if (Is(code, {0x372A})) {
        CycleDisplay(window, mapflags::kAllLabels, mapflags::kSelectedLabel, "Now showing current unit's datablock.",
                     "Now showing no datablocks.", "Now showing all datablocks.");
    } else if (Is(code, {0xE02F})) {
        CycleDisplay(window, mapflags::kAllPaths, mapflags::kSelectedPath, "Now showing selected unit's path.",
                     "Now showing no paths.", "Now showing all paths.");
    } else {
        // A key no branch claimed is offered to the menu bar while the UI lock is still held.
        // Without a menu bar the result is false and handled stays untouched.
        UIW_WINDOW* bar = FindWindowById(InterfaceWindowManager(), kMenuBarId);
        if (!bar) return false;
        result = bar->HandleEvent(event);
        handled = true;
        return true;
    }
    return false;
}
