/*
 * Turns presses of the operation buttons into work on the map. A first press either sets a map
 * command mode or stores a callback for the next map click, and a later click or a second press
 * finishes it. The callback, the active button and the sector corners are file-wide, so all
 * buttons share one slot of each and a newer operation takes over the older one's. The path and
 * zone buttons finish indirectly: the map's finishing event only raises a flag, and the idle turn
 * then presses the button again, which runs its turn-off step.
 */
#include "gameui/OperationButton.h"

#include <string>

#include "Arena/GameSettings.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Math/NavMath.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "gameui/GameErrors.h"
#include "gameui/PatrolTypeLists.h"
#include "Map/MapDraw.h"
#include "Map/Map_Window.h"
#include "common/DialogSpec.h"
#include "gameui/FormWindow.h"
#include "gameui/FormWindowState.h"
#include "gameui/Game2Nav.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/Game2UICommands.h"
#include "gameui/Game2UIIntercept.h"
#include "gameui/Game2UIOrders.h"
#include "gameui/Game2UIQueries.h"
#include "gameui/GameWindows.h"
#include "gameui/InterceptACWindow.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/LaunchACWindow.h"
#include "navigation/PathOrders.h"
#include "gameui/SideSelection.h"
#include "gameui/ThreatTypeDialog.h"
#include "gameui/Game2UI.h"
#include "navigation/PathPoint.h"
#include "sensors/Network.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIDevice.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindow.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr int kEditPointer = 1331;
constexpr std::uint16_t kPlottedMission = 2;
constexpr std::uint32_t kHelicopterFlag = 0x20000000u;
// Longitude runs at 245,760 units to the degree, so the second limit is exactly one degree.
constexpr std::int32_t kSectorMinLatitude = 102, kSectorMinLongitude = 245760;
// 360 degrees at 245,760 units each: 360 * 245,760 = 88,473,600.
constexpr std::int32_t kFullTurn = 88473600;

// Set by the path, zone and aircraft buttons alone. Both pointers are borrowed: the button's
// destructor clears the entry, and the window has to pass OnScreen before it is used.
ActiveOperation g_active;
// The path or zone button waits for the map to finish; once it has, the next idle turn presses it again
// (outside the map's own event, which may still be drawing).
bool g_repressPending = false;
// Tells "the map has finished" apart from "the button is waiting": g_repressPending is raised when
// the operation starts, this one when RunPendingMapOperation reports its end.
bool g_idleRequested = false;
// None whenever g_action is empty; SetMapClickAction and ClearMapClickAction change the two
// together.
MapClickActionKind g_actionKind = MapClickActionKind::None;
MapClickAction g_action;
// Filled at the start of a sector operation and in no fixed order while drawing; TurnOff sorts the
// corners before they are offered for a patrol.
std::array<LatLonPoint, 2> g_sector;
// The selection as it stood when an operation that waits for picks began: its end acts only on a change.
std::uint16_t g_pickedId = 0;
std::vector<std::uint16_t> g_picked;
// The formation window whose axis the next pick ties.
UI_WINDOW_OBJECT* g_axisWindow = nullptr;

// Compares addresses and does not look inside `window`, so a remembered pointer can be tested
// after its window has gone. Just the manager's own list is walked; a window nested in another is
// not found. Null gives false.
bool OnScreen(const UI_WINDOW_OBJECT* window)
{
    UI_WINDOW_MANAGER* windows = window ? InterfaceWindowManager() : nullptr;
    if (!windows) return false;
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o))
        if (o == window) return true;
    return false;
}

// Does nothing for a null window or one that is not a map, since the cast then gives null.
void Redraw(UI_WINDOW_OBJECT* window)
{
    if (auto* map = dynamic_cast<Map_Window*>(window)) map->Redraw();
}

// Call this after the operation has emptied the selection, not before: the emptied state is the
// baseline, so whatever the player picks next counts as a change.
void RememberSelection()
{
    g_pickedId = SelectedUnitId();
    g_picked = SelectedUnitIds();
}

// The lists are compared element by element, so the same units in another order also count as a
// change.
bool SelectionChanged() { return SelectedUnitId() != g_pickedId || SelectedUnitIds() != g_picked; }

bool IsAircraft(const Unit& u) { return u.TypeLetter() == 'P' || u.GroupType() == 'A'; }

// The edited copy up to and with `last`: the points after it are cut off.
PathPoint* EditedPathUpTo(const PathPoint* last)
{
    // With points A, B, C, D and `last` at B the result is a new chain A, B. If `last` is not in
    // the edited path, the loop runs to the end and the whole path is copied.
    PathPoint* head = nullptr;
    PathPoint* tail = nullptr;
    for (PathPoint* p = EditedPathHead(); p; p = p->Next()) {
        auto* c = new PathPoint(p);
        if (tail) PathPoint::AppendChain(c, tail);
        else head = c;
        tail = c;
        if (p == last) break;
    }
    return head;
}

// The edited copy anew from the unit's path; its current point the last one (or none).
void RenewEditedPath(std::uint16_t unitId, bool currentAtEnd)
{
    const Unit* u = FindUnit(unitId);
    PathPoint* copy = u ? GetUnitPathCopy(*u) : nullptr;
    // An empty path or an unknown unit leaves `last` null, and the edited path is then set to
    // nothing.
    PathPoint* last = copy;
    while (last && last->Next()) last = last->Next();
    SetEditedPath(copy, currentAtEnd ? last : nullptr);
}

// The formation window whose member the list edits: the button's own, else one open on the unit's group.
std::uint16_t FormationWindowFor(UI_WINDOW_OBJECT* window, std::uint16_t unitId)
{
    // 0 means that no formation window fits. When several are open on the same group, the first in
    // the list is taken.
    if (auto* form = dynamic_cast<Form_Window*>(window)) return form->State().windowId;
    const std::uint16_t group = GetUnitGroupId(unitId);
    if (!group) return 0;
    for (const FormWindowState& w : OpenFormWindows())
        if (w.groupId == group) return w.windowId;
    return 0;
}

// The station the player drew goes to the formation window the patrol choice is for: the choice's OK,
// or the aircraft station assignment after it, takes it from there.
void HandDrawnSectorTo(std::uint16_t windowId, std::uint16_t unitId)
{
    auto* form = dynamic_cast<Form_Window*>(FindWindowById(InterfaceWindowManager(), windowId));
    const std::uint16_t group = GetUnitGroupId(unitId);
    LatLonPoint centre;
    // The station is kept as ranges and bearings from the group's displayed position, so without a
    // group or a position nothing is stored and the window keeps the station it had.
    if (!form || !group || !GetDisplayPosition(group, centre)) return;
    form->SetEditedStation(form->State().currentAxis, DrawnSectorFrom(centre));
}

// A list whose window is missing reports it and opens nothing.
void OpenPatrolTypeChoice(std::uint32_t list, std::uint16_t windowId)
{
    switch (list) {
    case patroltypes::kShipList: ShipPatrolType(windowId); break;
    case patroltypes::kAircraftList: ACPatrolType(windowId); break;
    case patroltypes::kPlaneList: PlanePatrolType(windowId); break;
    case patroltypes::kHelicopterList: HeloPatrolType(windowId); break;
    default: break;
    }
}

// The choice of patrol for a sector the player drew, by the unit's kind.
void OfferPatrolTypes(UI_WINDOW_OBJECT* window, std::uint16_t unitId, bool aircraftOfUnit)
{
    // A press that ends the operation before a large enough sector exists offers no choice at all.
    if (!HasDrawnSector()) return;
    const std::uint16_t windowId = FormationWindowFor(window, unitId);
    // Must come before the choice opens, because the choice takes the station from the formation
    // window.
    HandDrawnSectorTo(windowId, unitId);
    // For the unit's aircraft the list is fixed, and the unit's own type is not looked at.
    if (aircraftOfUnit) {
        OpenPatrolTypeChoice(patroltypes::kAircraftList, windowId);
        return;
    }
    const Unit* u = FindUnit(unitId);
    if (!u) return;
    // Planes split by the helicopter flag, ships get their own list, and other type letters open
    // nothing.
    if (u->TypeLetter() == 'P')
        OpenPatrolTypeChoice(u->Flags() & kHelicopterFlag ? patroltypes::kHelicopterList : patroltypes::kPlaneList, windowId);
    else if (u->TypeLetter() == 'S') OpenPatrolTypeChoice(patroltypes::kShipList, windowId);
}

// Both corners start at one point, so their differences are 0 and SectorBigEnough refuses the
// sector until the player has moved a corner.
void SetSectorFromUnit(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    g_sector = {u ? u->location : LatLonPoint{}, u ? u->location : LatLonPoint{}};
}

// The patrol sector starts from the group member's present station sector, its corners at the
// sector's two range and bearing pairs from the group; without one at the unit itself.
void SetSectorFromStation(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    const Unit* group = u && u->groupId ? FindUnit(u->groupId) : nullptr;
    RangeBearingPair inner, outer;
    // The fallback covers an unknown unit, a unit without a group and a member with no station
    // sector.
    if (!group || !GetCurrentMemberStationSector(inner, outer)) {
        SetSectorFromUnit(unitId);
        return;
    }
    NavMath::PointAtRangeBearing(inner.range, g_sector[0], group->location, inner.bearing);
    NavMath::PointAtRangeBearing(outer.range, g_sector[1], group->location, outer.bearing);
}

// Goes down through nested windows. It changes the buttons' look and down state only; the command
// mode and the stored click action stay as they are.
void DeselectIn(UI_WINDOW_OBJECT* window)
{
    auto* w = dynamic_cast<UIW_WINDOW*>(window);
    if (!w) return;
    for (UI_WINDOW_OBJECT* o = w->First(); o; o = UIW_WINDOW::Next(o)) {
        if (auto* b = dynamic_cast<Operation_Button*>(o)) {
            b->ComeUp();
        } else if (dynamic_cast<UIW_WINDOW*>(o)) {
            DeselectIn(o);
        }
    }
}

// Also withdraws a finishing press that was already requested for the idle turn. The stored click
// action is not touched, so callers that want it gone clear it themselves.
void ClearActive()
{
    g_active = {};
    g_repressPending = false;
    g_idleRequested = false;
}

// The axis pick: the remembered formation window's current axis follows the clicked unit.
void TieAxis(std::uint16_t clickedId)
{
    ThreadSafe guard(GlobalUILock());
    UI_WINDOW_OBJECT* window = g_axisWindow;
    // Forgotten before the checks, so each pick uses the window once, even when it has been closed
    // in the meantime.
    g_axisWindow = nullptr;
    if (!OnScreen(window)) return;
    auto* form = dynamic_cast<Form_Window*>(window);
    if (!form) return;
    auto* group = dynamic_cast<Group*>(FindUnit(form->GroupId()));
    const std::uint16_t axis = form->State().currentAxis;
    // A click on empty map (id 0) or an axis index past the group's list leaves the tie unchanged,
    // yet the buttons below still come up.
    if (group && axis < group->axes.size() && clickedId) group->axes[axis].contactId = clickedId;
    DeselectIn(window);
}
}  // namespace

Operation_Button::Operation_Button(int left, int type, int key, const char* text)
    : Action_Button(left, type, key, text, NoPicture{})
{
    UseButtonPicture(*this, buttonpics::ForOperation(type, Game().symbolSet));
}

// g_active holds a plain pointer, and the idle turn would otherwise press a destroyed button.
Operation_Button::~Operation_Button()
{
    if (g_active.button == this) ClearActive();
}

// Does not go through TurnOff, so nothing is completed. A button that is already up returns early
// and is not drawn again.
void Operation_Button::ComeUp()
{
    if (!m_down) return;
    m_down = false;
    buttonStatus &= ~kButtonDepressed;
    ShowDepressed();
}

void Operation_Button::DeselectAll() { DeselectIn(ButtonWindow(this)); }

void Operation_Button::Act()
{
    ThreadSafe guard(GlobalUILock());
    // Types outside 1 to 8 are ordinary key buttons, left to the base class.
    if (Type() < kEditPath || Type() > kAttack) {
        Action_Button::Act();
        return;
    }
    // During a replay operations neither start nor end, and the button keeps its state.
    if (ReplayActive()) return;
    const bool on = !m_down;
    bool down = false;
    if (on) down = TurnOn();
    else TurnOff();
    // Written only after the operation has run, because TurnOn may refuse or merely open a window
    // (the button then stays up), and TurnOff may already have raised the button through
    // DeselectIn.
    m_down = down;
    if (down) buttonStatus |= kButtonDepressed;
    else buttonStatus &= ~kButtonDepressed;
    ShowDepressed();
}

// Returns whether the button stays down. False covers a refusal as well as work finished by this
// one press, such as opening the launch window.
bool Operation_Button::TurnOn()
{
    UI_WINDOW_OBJECT* window = ButtonWindow(this);
    const std::uint16_t mode = MapCommandMode();
    // Only the path button may start while another operation waits for the map: the others end it.
    if (Type() != kEditPath && mode != 0) {
        // The press is spent on ending the other operation. With mode 11 active, a press on the
        // attack button sets the mode to 0 and comes up; a further press is needed to start the
        // attack.
        SetMapCommandMode(0);
        return false;
    }
    const std::uint16_t id = SelectedUnitId();
    switch (Type()) {
        case kEditPath: {
            if (!CanNavigate()) return false;
            AssignUnitToMission(id, kPlottedMission, false);
            SuspendMissionManeuvers();
            // Plotting goes on from the current point: with points A, B, C and B current, the
            // unit's path becomes A, B. With no current point it starts empty.
            if (const PathPoint* at = EditedPathCurrent()) SetUnitPath(EditedPathUpTo(at), id);
            else SetUnitPath(nullptr, id);
            // Has to follow SetUnitPath, since the new edited copy is read back from the unit's
            // path. Its last point becomes current.
            RenewEditedPath(id, true);
            SetMapCommandMode(kEditPathMode);
            g_active = {this, window};
            g_repressPending = true;
            SendDeviceEvent(kEditPointer, kMouseDevice);
            Redraw(window);
            return true;
        }
        case kNewZone:
            SetMapCommandMode(kNewZoneMode);
            // The zone is drawn in the same edited path that the path button uses, so old points
            // are removed first. When an existing zone is being edited its points are kept.
            if (EditedThreatPolyId() == 0) DeleteEditedPath();
            g_active = {this, window};
            g_repressPending = true;
            SendDeviceEvent(kEditPointer, kMouseDevice);
            Redraw(window);
            return true;
        case kPatrolSector:
            SetMapCommandMode(kSectorMode);
            SetSectorFromStation(id);
            return true;
        case kAxisPick:
            // Reached when the pick was started but this button is up, for example from another
            // formation window. The press then cancels the waiting pick.
            if (PendingMapClickAction() == MapClickActionKind::AxisPick) {
                ClearMapClickAction();
                return false;
            }
            if (!dynamic_cast<Form_Window*>(window)) return false;
            g_axisWindow = window;
            SetMapClickAction(MapClickActionKind::AxisPick,
                              [](std::uint16_t clicked, const std::vector<std::uint16_t>&) { TieAxis(clicked); });
            return true;
        case kAirPatrolSector: {
            const Unit* u = id ? FindUnit(id) : nullptr;
            if (!u) return false;
            if (u->TypeLetter() == 'P') {
                // A plane of a group is sent home to land instead.
                if (IsPlayerUnit(*u)) OrderSelectedPlaneToLand();
                return false;
            }
            SetMapCommandMode(kAirSectorMode);
            SetSectorFromUnit(id);
            return true;
        }
        case kAircraft: {
            // One aircraft action waits at a time; a second button does not replace it.
            if (PendingMapClickAction() == MapClickActionKind::AircraftAction) return false;
            std::uint16_t aircraft = 0;
            const Unit* u = id ? FindUnit(id) : nullptr;
            // Four outcomes. A selected player unit that is no aircraft opens the launch window; a
            // player aircraft goes on to the map action; another id opens the intercept window if
            // the current network has it as a contact; with no single unit selected, the first
            // player aircraft in the selection list is used.
            if (u && IsPlayerUnit(*u)) {
                if (!IsAircraft(*u)) {
                    OpenAircraftSelection(id, SelectedUnitIds(), LaunchACWindow::kLaunch);
                    return false;
                }
                aircraft = id;
            } else if (id) {
                Network* net = GetCurrentNetwork();
                if (net && net->FindContact(id))
                    if (auto spec = BuildInterceptDialog()) OpenInterceptWindow(std::move(spec));
                return false;
            } else {
                for (const std::uint16_t s : SelectedUnitIds())
                    if (const Unit* a = FindUnit(s); a && IsAircraft(*a) && IsPlayerUnit(*a)) {
                        aircraft = s;
                        break;
                    }
                if (!aircraft) return false;
            }
            StartAircraftAction(aircraft);
            // Remembered so that ReleaseActiveOperation can raise the button when the order is
            // completed on the map.
            g_active = {this, window};
            SetMapClickAction(MapClickActionKind::AircraftAction, &CompleteAircraftAction);
            // The list is emptied before it is remembered, so TurnOff can tell targets picked
            // afterwards from the units that were selected at the start.
            SetSelectedUnitIds({});
            RememberSelection();
            Redraw(window);
            return true;
        }
        case kReplenish: {
            if (PendingMapClickAction() == MapClickActionKind::Replenishment) return false;
            // Copied now, because the selection will have changed by the time the callback runs.
            const std::uint16_t supplier = id;
            SetSelectedUnitIds({});
            RememberSelection();
            SetMapClickAction(MapClickActionKind::Replenishment,
                              [supplier](std::uint16_t clicked, const std::vector<std::uint16_t>& selection) {
                                  std::vector<std::uint16_t> targets = selection;
                                  // The clicked unit goes to the front of the targets; a click on
                                  // the supplier itself adds nothing.
                                  if (clicked && clicked != supplier) targets.insert(targets.begin(), clicked);
                                  RequestReplenishment(supplier, targets);
                              });
            return true;
        }
        case kAttack: {
            if (PendingMapClickAction() == MapClickActionKind::Attack) return false;
            std::uint16_t attacker = id;
            if (attacker && !IsPlayerUnit(attacker)) attacker = 0;  // a contact cannot attack
            // Without a single attacker the selection list has to supply them; with neither, the
            // button stays up.
            if (attacker == 0 && SelectedUnitIds().empty()) return false;
            SetNetworkAttacker(attacker);
            std::vector<std::uint16_t> attackers = SelectedUnitIds();
            if (attacker) attackers.insert(attackers.begin(), attacker);
            // The attackers are already copied, so the selection can be emptied and what is picked
            // from here on counts as targets.
            SetSelectedUnitIds({});
            SetSelectedUnitId(0);
            RememberSelection();
            SetMapClickAction(MapClickActionKind::Attack,
                              [attackers, window](std::uint16_t clicked, const std::vector<std::uint16_t>& selection) {
                                  std::vector<std::uint16_t> targets = selection;
                                  if (clicked) targets.insert(targets.begin(), clicked);
                                  // Every target gets the full attacker list. With unit 5 and list
                                  // 7, 9 attacking, a click on 20 while 21 is selected orders 5,
                                  // 7, 9 against 20 and then against 21.
                                  for (const std::uint16_t t : targets) OrderAttack(t, attackers);
                                  // The window was captured as a plain pointer and may have closed
                                  // before the click, hence the test.
                                  if (OnScreen(window)) DeselectIn(window);
                                  SetSelectedUnitIds({});
                                  UpdateAllWindows(0);
                              });
            return true;
        }
        default: return false;
    }
}

void Operation_Button::TurnOff()
{
    UI_WINDOW_OBJECT* window = ButtonWindow(this);
    const std::uint16_t mode = MapCommandMode();
    const std::uint16_t id = SelectedUnitId();
    switch (Type()) {
        case kEditPath: {
            // The mode is reset only if it is still this button's own, so a mode set by something
            // else since then survives.
            if (mode == kEditPathMode) SetMapCommandMode(0);
            if (id && FindUnit(id)) {
                AssignUnitToMission(id, kPlottedMission, false);
                PathPoint* head = EditedPathHead();
                // The unit gets its own copy, so it shares no points with the chain being edited.
                SetUnitPath(head ? PathPoint::CopyPath(head) : nullptr, id);
                // Leaves no current point. Unless one is chosen before the next press, TurnOn then
                // clears the unit's path and plotting begins afresh.
                RenewEditedPath(id, false);
                ResumeMissionManeuvers();
            }
            ClearActive();
            Redraw(window);
            return;
        }
        case kNewZone:
            if (mode == kNewZoneMode) SetMapCommandMode(0);
            ClearActive();
            // Opened while the drawn points still exist; they are removed afterwards if no
            // existing zone is being edited.
            OpenThreatTypeDialog();
            if (EditedThreatPolyId() == 0) DeleteEditedPath();
            Redraw(window);
            return;
        case kPatrolSector:
        case kAirPatrolSector: {
            const bool air = Type() == kAirPatrolSector;
            // The operation may be ended in its drawing mode or in its dragging mode, so both are
            // accepted.
            if (mode == (air ? kAirSectorMode : kSectorMode) || mode == (air ? kAirSectorDragMode : kSectorDragMode))
                SetMapCommandMode(0);
            // Puts the east corner in [0] and the west corner in [1], ahead of the redraw and the
            // patrol choice.
            if (id && FindUnit(id)) SortCornersWestToEast(g_sector[0], g_sector[1]);
            Redraw(window);
            if (id && FindUnit(id)) OfferPatrolTypes(window, id, air);
            return;
        }
        case kAxisPick:
            // A second press acts as a click on the selected unit: with unit 40 selected the axis
            // is tied to 40, with none selected the tie stays as it was.
            if (PendingMapClickAction() == MapClickActionKind::AxisPick) RunMapClickAction(SelectedUnitId(), SelectedUnitIds());
            Redraw(window);
            return;
        case kAircraft:
        case kReplenish:
        case kAttack: {
            const MapClickActionKind want = Type() == kAircraft ? MapClickActionKind::AircraftAction
                                          : Type() == kReplenish ? MapClickActionKind::Replenishment
                                                                 : MapClickActionKind::Attack;
            // Another kind of action may have taken the slot since; it is then left waiting.
            if (PendingMapClickAction() == want) {
                // New picks complete the operation, while an unchanged selection means the player
                // gave up. The clear that follows serves that second case, since running an action
                // empties the slot by itself.
                if (SelectionChanged()) RunMapClickAction(SelectedUnitId(), SelectedUnitIds());
                ClearMapClickAction();
            }
            if (g_active.button == this) ClearActive();
            return;
        }
        default: return;
    }
}

const ActiveOperation& ActiveOperationButton() { return g_active; }

void RepressActiveOperationButton()
{
    ThreadSafe guard(GlobalUILock());
    g_repressPending = false;
    g_idleRequested = false;
    if (g_active.button && OnScreen(g_active.window)) {
        Operation_Button* b = g_active.button;
        // Act toggles, so a button that has come up in the meantime must not be pressed, or its
        // operation would start again.
        if (b->Pressed()) b->Act();
        return;
    }
    ClearActive();
    ClearMapClickAction();
}

// Raises all operation buttons of that window, not just the active one. A stored click action
// stays.
void ReleaseActiveOperation()
{
    if (g_active.button && OnScreen(g_active.window)) DeselectIn(g_active.window);
    ClearActive();
}

void CancelPendingOperation()
{
    // Tested before the clear, which resets the kind to None.
    if (PendingMapClickAction() == MapClickActionKind::Attack) SetSelectedUnitIds({});
    ClearMapClickAction();
    ClearActive();
    // All windows are searched because the sector, axis, replenishment and attack buttons are not
    // recorded in g_active. The map command mode is not changed here.
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager())
        for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o)) DeselectIn(o);
}

bool RepressPending() { return g_repressPending; }

void RunPendingIdleAction()
{
    if (!g_idleRequested) return;
    // Lowered before the press, so one request gives one press.
    g_idleRequested = false;
    if (g_repressPending) RepressActiveOperationButton();
}

MapClickActionKind PendingMapClickAction() { return g_actionKind; }

// Replaces a waiting action without running it. An empty function stores None whatever `kind`
// says, so the kind never names an action that is not there.
void SetMapClickAction(MapClickActionKind kind, MapClickAction action)
{
    g_actionKind = action ? kind : MapClickActionKind::None;
    g_action = std::move(action);
}

void ClearMapClickAction()
{
    g_actionKind = MapClickActionKind::None;
    g_action = nullptr;
}

bool RunMapClickAction(std::uint16_t clickedId, const std::vector<std::uint16_t>& selection)
{
    if (!g_action) return false;
    // Cleared first: the action may start another one.
    MapClickAction action = std::move(g_action);
    // A moved-from std::function has no guaranteed state, so the slot is emptied explicitly. The
    // local copy keeps the callback alive while it runs, even if it stores a new one.
    ClearMapClickAction();
    action(clickedId, selection);
    return true;
}

// An active aircraft button does not count through g_active, as it raises no g_repressPending; its
// stored action is what counts.
bool MapOperationPending() { return g_action || (g_repressPending && g_active.button); }

bool RunPendingMapOperation(std::uint16_t clickedId, const std::vector<std::uint16_t>& selection)
{
    if (RunMapClickAction(clickedId, selection)) return true;
    if (!g_repressPending || !g_active.button) return false;
    // True tells the map that its event was used, although the button's press comes later, at the
    // idle turn.
    g_idleRequested = true;
    return true;
}

std::array<LatLonPoint, 2>& MapSectorCorners() { return g_sector; }

bool HasDrawnSector() { return Map_Window::Current() && SectorBigEnough(g_sector[0], g_sector[1]); }

std::array<std::int32_t, 4> DrawnSectorFrom(const LatLonPoint& centre)
{
    // Sorted in local copies, so asking in the middle of a drawing does not swap the corners being
    // dragged.
    LatLonPoint east = g_sector[0], west = g_sector[1];
    SortCornersWestToEast(east, west);
    RangeBearing e, w;
    NavMath::RangeAndBearing(centre, east, e);
    NavMath::RangeAndBearing(centre, west, w);
    // C++ keeps the sign of the dividend in %, so a full turn is added to bring negative bearings
    // into range: -245,760 (one degree left of north) becomes 88,227,840, and 88,473,600 becomes
    // 0.
    const auto turn = [](std::int32_t b) { return static_cast<std::int32_t>((std::int64_t{b} % kFullTurn + kFullTurn) % kFullTurn); };
    // Only the ranges are sorted by size; the bearings stay east then west. An east corner at
    // range 30 and a west one at 20 give 20, 30, east bearing, west bearing.
    return {std::min(e.range, w.range), std::max(e.range, w.range), turn(e.bearing), turn(w.bearing)};
}

bool IsSectorMode(std::uint16_t mode)
{
    return mode == Operation_Button::kSectorMode || mode == Operation_Button::kSectorDragMode ||
           mode == Operation_Button::kAirSectorMode || mode == Operation_Button::kAirSectorDragMode;
}

bool SectorBigEnough(const LatLonPoint& a, const LatLonPoint& b)
{
    // Widened first, because the difference of two 32-bit values can overflow 32 bits.
    const std::int64_t dLat = std::int64_t{a.latitude} - std::int64_t{b.latitude};
    const std::int64_t dLon = std::int64_t{a.longitude} - std::int64_t{b.longitude};
    // Both limits must be met: 102 in latitude with 245,759 in longitude is still too small.
    return (dLat < 0 ? -dLat : dLat) >= kSectorMinLatitude && (dLon < 0 ? -dLon : dLon) >= kSectorMinLongitude;
}
