/*
 * Builds and drives the map windows: the main map and the numbered zoom maps opened over part of
 * it. World rectangles run from corner1 (west, north) to corner2 (east, south), so x grows and y
 * falls from one to the other. Zooming and panning work out a new rectangle in free functions that
 * know nothing of windows, then store it in the window and redraw its client area. A new window
 * needs its world and screen rectangles first, then UpdateScale, and goes to the window manager
 * last. Record and ApplyRecord carry a window's state to and from a saved layout, with ids drawn
 * from one shared counter.
 */
#include "Map/Zoom_Window.h"

#include <algorithm>
#include <cstring>

#include "Arena/GameSettings.h"
#include "Map/Map.h"
#include "Math/LatLonPoint.h"
#include "Map/MapKeyCommand.h"
#include "Map/MapMouseCommands.h"
#include "gameui/ActionButton.h"
#include "gameui/Game2UICommands.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/GameErrors.h"
#include "gameui/HintText.h"
#include "gameui/InterfaceSection.h"
#include "gameui/InterfaceSetup.h"
#include "Arena/Entities/WorldAccessors.h"
#include "gameui/MenuBar.h"
#include "gameui/OperationButton.h"
#include "gameui/ProgramWidgets.h"
#include "common/ResourceLoader.h"
#include "gameui/SideSelection.h"
#include "gameui/SoundManager.h"
#include "gameui/Game2UI.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIMenu.h"
#include "uikit/UIWindowManager.h"

namespace {
// UI thread only, under the global UI lock.
std::uint16_t g_nextZoomId = Zoom_Window::kFirstZoomId;

// Compared with the low 16 bits of rawCode, so HandleEvent masks the code before each test.
constexpr int kEsc = 0x011B, kAltZ = 0x2C00, kAltX = 0x2D00, kRightPress = 0x2200, kLeftPress = 0x1100;
// The editors' map modes beside place-unit (3).
constexpr std::uint16_t kDeleteUnitMode = 5, kMoveUnitMode = 6, kPlaceAnotherMode = 26, kNewParentMode = 27;
constexpr int kAlt = 8;
constexpr int kSmallestFit = 200;  // pixels: a new zoom map is at least this wide and high
// Own field numbers: the kit numbers unnumbered fields from the window's id and moves the id on.
constexpr std::uint16_t kIconFieldId = 0xFDFF, kTitleFieldId = 0xFE00, kFirstFieldId = 0xFE01;

// An empty load result counts as a missing text, so a caller with a non-empty fallback gets
// something to show.
std::string Text(std::uint32_t id, const char* fallback)
{
    std::string t = ResourceLoader::Load(id);
    return t.empty() ? fallback : t;
}

// The tool bar's buttons, left to right, each one cell after the one before.
void AddToolBar(Zoom_Window& window, bool zoomMap)
{
    auto* bar = new UIW_TOOL_BAR;
    // Own field numbers: the kit numbers unnumbered fields from the window's id and moves the id on.
    std::uint16_t field = kFirstFieldId;
    bar->numberId = field++;
    int left = 0;
    // The button is constructed with the old left before this runs; only then does left move on by
    // the text length plus 3, which is a button's two spare cells and a gap of one. "Zoom" at 0
    // puts the next button at 7.
    auto next = [&left, &field](UIW_BUTTON* b) {
        left += static_cast<int>(std::strlen(b->GetText())) + 3;
        b->numberId = field++;
        return b;
    };
    // The main map gets neither the zoom buttons nor Follow; its bar starts with the zoom box at
    // cell 0.
    if (zoomMap) {
        const std::string in = Text(Zoom_Window::kZoomInText, "+"), out = Text(Zoom_Window::kZoomOutText, "-");
        bar->AddObject(next(new Zoom_Button(left, 1, in.c_str())));
        bar->AddObject(next(new Zoom_Button(left, 2, out.c_str())));
    }
    bar->AddObject(next(new Action_Button(left, Action_Button::kZoomBox, 0x4400, "Zoom")));
    if (zoomMap) bar->AddObject(next(new Action_Button(left, Action_Button::kFollow, 0x1480, "Follow")));
    bar->AddObject(next(new Action_Button(left, Action_Button::kMapPrefs, 0, "Prefs")));
    bar->AddObject(next(new Operation_Button(left, Operation_Button::kAttack, 0x3B00, "Attack")));
    bar->AddObject(next(new Action_Button(left, Action_Button::kSensorsNow, 0x4300, "Sensors")));
    bar->AddObject(next(new Operation_Button(left, Operation_Button::kEditPath, 0x3D00, "Path")));
    bar->AddObject(next(new Action_Button(left, Action_Button::kSpeedAlt, 0x3C00, "Speed")));
    bar->AddObject(next(new Operation_Button(left, Operation_Button::kAircraft, 0x4000, "Air")));
    bar->AddObject(next(new Action_Button(left, Action_Button::kFormation, 0, "Form")));
    bar->AddObject(next(new Operation_Button(left, Operation_Button::kReplenish, 0x3F00, "Supply")));
    bar->AddObject(next(new Operation_Button(left, Operation_Button::kNewZone, 0x4100, "Zone")));
    PlaceBarButtons(*bar);
    window.AddObject(bar);
}
}  // namespace

void Zoom_Window::ResetZoomIds() { g_nextZoomId = kFirstZoomId; }
// The counter only moves up here: an id outside the zoom range or below the counter is ignored, so
// restoring a lower id cannot make later windows reuse numbers already handed out.
void Zoom_Window::SetNextZoomId(std::uint16_t id)
{
    if (IsZoomMapId(id) && id >= g_nextZoomId) g_nextZoomId = id;
}
std::uint16_t Zoom_Window::NextZoomId() { return g_nextZoomId; }

// Serves both kinds of map. The id is settled first because the default title and the menu entry
// are made from it; a zoom map with id 1000 is titled "Zoom Map 1".
Zoom_Window::Zoom_Window(std::uint32_t unitLayer, std::uint32_t flags, int left, int top, int width, int height,
                         bool isMainMap, std::uint8_t interval)
    : Map_Window(left, top, width, height, isMainMap, flags, unitLayer, interval)
{
    if (isMainMap) {
        numberId = kMainMapId;
        advancedFlags |= 0x200;  // the main map ignores close
        m_title = Text(kMainTitleText, "Main Map");
    } else {
        numberId = g_nextZoomId;
        if (g_nextZoomId < kLastZoomId) ++g_nextZoomId;
        m_title = Text(kZoomTitleText, "Zoom Map") + " " + std::to_string(numberId - 999);
    }
    // The minimised icon: the window works without one.
    const std::string* bytes = ResourceLoader::LoadBytes(kIconImage);
    // The size is judged before Free, since the bytes must not be read afterwards. The icon is
    // then made from the resource id, not from these bytes.
    const bool usable = bytes && bytes->size() >= kIconResourceBytes;
    if (bytes) ResourceLoader::Free(kIconImage);
    if (usable) {
        m_icon = new Orvanel_Icon(kIconImage, m_title.c_str());
        m_icon->numberId = kIconFieldId;
        AddObject(m_icon);
        UIW_WINDOW::Request(141, m_icon, 0);
    } else if (!ResourceLoader::Files().empty()) {
        ThreadSafe guard(GlobalUILock());
        ReportNonfatalError(Text(kIconFailedText, "The map window's icon could not be made."));
    }
    m_titleObject = new UIW_TITLE(m_title.c_str());
    m_titleObject->numberId = kTitleFieldId;
    AddObject(m_titleObject);
    AddToolBar(*this, !isMainMap);
    if (Menu_Bar* bar = Menu_Bar::Current()) bar->AddWindowMenuEntry(static_cast<std::uint16_t>(numberId), m_title);
}

Zoom_Window::~Zoom_Window() = default;

// A branch that uses up an event returns 0; everything else ends in Map_Window::HandleEvent. The
// minimised case comes first so that an icon never reaches the map commands below.
int Zoom_Window::HandleEvent(UI_EVENT& event)
{
    if (IsMinimized()) {
        // An icon takes no map commands: what the kit leaves goes to the menu bar.
        const int kit = UIW_WINDOW::HandleEvent(event);
        if (kit != static_cast<int>(UIEventCode::Keyboard) && kit != static_cast<int>(UIEventCode::NotHandled)) return kit;
        // The menu bar is looked up by window id 1. If there is none, or the lookup finds this
        // very window, the kit's answer stands; the second test prevents endless recursion.
        UIW_WINDOW* bar = FindWindowById(InterfaceWindowManager(), 1);
        return bar && bar != this ? bar->HandleEvent(event) : kit;
    }
    if (event.type == UIEventCode::Keyboard) {
        const int code = event.rawCode & 0xFFFF;
        // Esc is not used up here: after the clean-up and redraw it still goes on to the base
        // class.
        if (code == kEsc) {
            ThreadSafe guard(GlobalUILock());
            const std::uint16_t mode = MapCommandMode();
            if (mode == mapmode::kEditPath || mode == mapmode::kNewPolygon) {
                // The edited path is dropped as the current one before it is deleted, so nothing
                // is left current that no longer exists.
                SetEditedPathCurrent(nullptr);
                DeleteEditedPath();
            }
            ResetUIState();
            // Esc also cancels an operation button's pending map click (not while a recording plays).
            if (!ReplayActive() && PendingMapClickAction() != MapClickActionKind::None) CancelPendingOperation();
            UI_REGION client{};
            if (ClientArea(client)) MapUpdate_Window(client, true);
        } else if (IsZoomMap() && (event.key.shiftState & kAlt) && (code == kAltZ || code == kAltX)) {
            // The zoom buttons' hot keys.
            Zoom(code == kAltZ);
            return 0;
        }
    }
    if (event.type == UIEventCode::Mouse && (event.rawCode & 0xFFFF) == kRightPress && IsZoomMap()) {
        UI_REGION client{};
        const int x = event.position.column, y = event.position.line;
        // Both edges of the client area count as inside. A press on the frame, title or tool bar
        // fails this test and is left to the base class.
        if (ClientArea(client) && x >= client.left && x <= client.right && y >= client.top && y <= client.bottom) {
            PanTo(x, y);
            return 0;
        }
    }
    // Applies to the main map as well as zoom maps. The press is used up only if an editor mode
    // takes it; otherwise it continues as an ordinary map click.
    if (event.type == UIEventCode::Mouse && (event.rawCode & 0xFFFF) == kLeftPress) {
        UI_REGION client{};
        const int x = event.position.column, y = event.position.line;
        if (ClientArea(client) && x >= client.left && x <= client.right && y >= client.top && y <= client.bottom &&
            OnEditorClick(x, y))
            return 0;
    }
    // Becoming current: the status area's hint names the map.
    if (static_cast<int>(event.type) == -204) SetHintText(ResourceLoader::Load(kHintText).c_str());
    return Map_Window::HandleEvent(event);
}

// Returns true when the click has been used up. The lock is held across the whole handler, which
// is why the OnClick methods below take none themselves. During a replay no editor mode reacts.
bool Zoom_Window::OnEditorClick(int x, int y)
{
    ThreadSafe guard(GlobalUILock());
    if (ReplayActive()) return false;
    switch (MapCommandMode()) {
    case mapmode::kPlaceUnit: return OnClickPlaceUnit(x, y);
    case kDeleteUnitMode: return OnClickDeleteUnit(x, y);
    case kMoveUnitMode: return OnClickMoveUnit(x, y);
    case kPlaceAnotherMode: return OnClickPlaceAnother(x, y);
    case kNewParentMode: return OnClickNewParent(x, y);
    default: return false;
    }
}

// One click ends the mode, whether or not it hits a unit. The mode is cleared before the action
// runs, so a mode set by the action itself would survive.
bool Zoom_Window::OnClickDeleteUnit(int x, int y)
{
    const EditorClicks& editor = EditorClickActions();
    // With no action installed the click is not used up and the mode stays as it was.
    if (!editor.deleteUnit) return false;
    SetMapCommandMode(mapmode::kNone);
    // Id 0 means no unit under the click.
    if (const std::uint16_t id = UnitUnderClick(x, y)) {
        editor.deleteUnit(id);
        RefreshPlayerSideView();
    }
    Redraw();
    return true;
}

// Unlike the other editor clicks, this one can be repeated: a click on a spot occupied by a unit
// is used up but moves nothing and keeps the mode, so the user can pick another spot.
bool Zoom_Window::OnClickMoveUnit(int x, int y)
{
    const EditorClicks& editor = EditorClickActions();
    if (!editor.moveUnit) return false;
    if (!UnitUnderClick(x, y)) {
        editor.moveUnit(ClickPosition(x, y));
        SetMapCommandMode(mapmode::kNone);
    }
    Redraw();
    return true;
}

bool Zoom_Window::OnClickPlaceAnother(int x, int y)
{
    const EditorClicks& editor = EditorClickActions();
    if (!editor.placeAnother) return false;
    SetMapCommandMode(mapmode::kNone);
    editor.placeAnother(ClickPosition(x, y));
    Redraw();
    return true;
}

// A click that hits no unit cancels the mode and leaves the parent unchanged.
bool Zoom_Window::OnClickNewParent(int x, int y)
{
    const EditorClicks& editor = EditorClickActions();
    if (!editor.newParent) return false;
    SetMapCommandMode(mapmode::kNone);
    if (const std::uint16_t id = UnitUnderClick(x, y)) editor.newParent(id);
    Redraw();
    return true;
}

// The screen rectangle is given no size yet, just its top left corner; FitNewZoom reads that
// corner and works out the extent.
void Zoom_Window::SetOriginAndWorld(const XYRect& world, int left, int top)
{
    SetWorldRect(world);
    SetScreenRect(UI_REGION{left, top, left, top});
}

// Returns true on failure. The axis with more world units per pixel gets three quarters of the
// parent's client size, and the other follows from the same scale. With a parent client of 800 by
// 600 the limits are 600 and 450; a world of 60000 by 30000 gives 100 against 66 units a pixel, so
// the window becomes 600 wide and 30000 / 100 = 300 high.
bool Zoom_Window::FitNewZoom(Zoom_Window& zoom, const Map_Window& parent)
{
    UI_REGION pc{};
    if (!parent.ClientArea(pc)) pc = parent.screenRegion;
    const int c = std::max(kSmallestFit, (pc.right - pc.left) * 3 / 4);
    const int d = std::max(kSmallestFit, (pc.bottom - pc.top) * 3 / 4);
    const XYRect& w = zoom.WorldRect();
    const std::int64_t dx = std::int64_t{w.corner2.x} - w.corner1.x, dy = std::int64_t{w.corner1.y} - w.corner2.y;
    if (dx <= 0 || dy <= 0) return true;
    UI_REGION r = zoom.ScreenRect();
    if (dy / d < dx / c) {
        r.right = r.left + c;
        const std::int64_t u = dx / (r.right - r.left);
        // Less than one world unit a pixel rounds to 0, which would be a division by zero below:
        // 500 units over 600 pixels is refused.
        if (u == 0) return true;
        r.bottom = static_cast<int>(r.top + dy / u);
    } else {
        r.bottom = r.top + d;
        const std::int64_t u = dy / (r.bottom - r.top);
        if (u == 0) return true;
        r.right = static_cast<int>(r.left + dx / u);
    }
    zoom.relativeRegion = zoom.screenRegion = r;
    zoom.SetSavedRegion(r);
    // The client area sits inside the frame as the parent's does.
    const UI_REGION& pr = parent.screenRegion;
    UI_REGION s = r;
    // Adds the parent's insets, which are positive at top and left and zero or negative at bottom
    // and right. If the parent's client area was unavailable, pc equals its screen region and all
    // four are zero.
    s.top += pc.top - pr.top, s.left += pc.left - pr.left;
    s.bottom += pc.bottom - pr.bottom, s.right += pc.right - pr.right;
    zoom.SetScreenRect(s);
    return false;
}

// Cuts an eighth off each side, so x from 0 to 8000 becomes 1000 to 7000. u is the present scale
// in world units a pixel: 10 passes (10 - 1 = 9), while 9 gives 8 and is refused. On refusal w is
// untouched.
bool ZoomInRect(XYRect& w, std::int32_t u)
{
    const std::int32_t next = u < 8 ? u - 1 : u - u / 8;
    if (next <= 8) return false;  // the finest scale: eight units a pixel
    std::int32_t x1 = w.corner1.x, y1 = w.corner1.y, x2 = w.corner2.x, y2 = w.corner2.y;
    const std::int32_t dy = (y1 - y2) / 8, dx = (x2 - x1) / 8;
    w = XYRect(x1 + dx, y1 - dy, x2 - dx, y2 + dy);
    return true;
}

// Adds an eighth of the span on each side, in 64 bits so that sums near the limits cannot
// overflow. The step is halved until it fits the north and west edges: with north at 9000, the
// map's edge at 10000 and a step of 2000, it becomes 1000. South and east are simply clipped to
// the map.
bool ZoomOutRect(XYRect& w, const XYRect& m)
{
    const std::int64_t x1 = w.corner1.x, y1 = w.corner1.y, x2 = w.corner2.x, y2 = w.corner2.y;
    const std::int64_t north = m.corner1.y, west = m.corner1.x, south = m.corner2.y, east = m.corner2.x;
    std::int64_t dy = (y1 - y2) / 8, dx = (x2 - x1) / 8;
    if (dy == 0 || dx == 0) return false;
    while (dy != 0 && (y1 + dy > north || x1 - dx < west)) dy /= 2, dx /= 2;
    // No step fits, so w keeps its old value.
    if (dy == 0) return false;
    w = XYRect(static_cast<std::int32_t>(x1 - dx), static_cast<std::int32_t>(y1 + dy),
               static_cast<std::int32_t>(x2 + dx > east ? east : x2 + dx),
               static_cast<std::int32_t>(y2 - dy < south ? south : y2 - dy));
    return true;
}

// Centres w on the point, then shortens the shift where it would cross a map edge. Both corners
// get the same shift, so the size and scale stay the same. On a map starting at x = 0, a w from
// 2000 to 4000 sent to 500 wants -2500, gets -2000 and ends at 0 to 2000.
void PanRect(XYRect& w, const XYPoint& to, const XYRect& m)
{
    const std::int64_t cx = (std::int64_t{w.corner1.x} + w.corner2.x) >> 1, cy = (std::int64_t{w.corner1.y} + w.corner2.y) >> 1;
    std::int64_t ox = to.x - cx, oy = to.y - cy;
    if (w.corner1.y + oy > m.corner1.y) oy = std::int64_t{m.corner1.y} - w.corner1.y;
    if (w.corner1.x + ox < m.corner1.x) ox = std::int64_t{m.corner1.x} - w.corner1.x;
    if (w.corner2.y + oy < m.corner2.y) oy = std::int64_t{m.corner2.y} - w.corner2.y;
    if (w.corner2.x + ox > m.corner2.x) ox = std::int64_t{m.corner2.x} - w.corner2.x;
    w = XYRect(static_cast<std::int32_t>(w.corner1.x + ox), static_cast<std::int32_t>(w.corner1.y + oy),
               static_cast<std::int32_t>(w.corner2.x + ox), static_cast<std::int32_t>(w.corner2.y + oy));
}

void Zoom_Window::Zoom(bool in) { ZoomMapWindow(*this, in); }

// Shared by the hot keys and the zoom buttons. A refused step leaves the rectangle as it was, and
// the window is still redrawn. Zooming out needs a map, since its boundary is the limit.
void ZoomMapWindow(Map_Window& window, bool in)
{
    ThreadSafe guard(GlobalUILock());
    PlaySoundResource(game2ui::kInterfaceSound);
    XYRect w = window.WorldRect();
    const UI_REGION& s = window.ScreenRect();
    // An empty screen rectangle gives scale 0, which avoids a division by zero and which
    // ZoomInRect refuses.
    const std::int32_t u = s.right > s.left ? (w.corner2.x - w.corner1.x) / (s.right - s.left) : 0;
    const Map* map = CurrentMap();
    if (in)
        ZoomInRect(w, u);
    else if (map)
        ZoomOutRect(w, map->XYBoundary());
    window.SetWorldRect(w);
    UI_REGION client{};
    if (window.ClientArea(client)) window.MapUpdate_Window(client, true);
}

void Zoom_Window::PanTo(int x, int y)
{
    ThreadSafe guard(GlobalUILock());
    const Map* map = CurrentMap();
    if (!map) return;
    XYPoint to;
    // Converted while the window still has its old world rectangle, which is the one the user
    // clicked on.
    ScreenToWorld(to, x, y);
    XYRect w = WorldRect();
    PanRect(w, to, map->XYBoundary());
    SetWorldRect(w);
    UI_REGION client{};
    if (ClientArea(client)) MapUpdate_Window(client, true);
}

Zoom_Button::Zoom_Button(int left, int value, const char* text)
    : UIW_BUTTON(left, 0, static_cast<int>(std::strlen(text)) + 2, text, BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER,
                 &Zoom_Button::Selected, value)
{
    hotKey = value == 1 ? 'z' : 'x';
    UseButtonPicture(*this, buttonpics::ForZoom(value, Game().buttonSize));
}

int Zoom_Button::Selected(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    // One zoom step a select: a click and the hot key each give one.
    if (code != 1002) return code;
    auto* button = static_cast<Zoom_Button*>(object);
    // A button whose window is not a map window does nothing.
    if (auto* window = dynamic_cast<Map_Window*>(ButtonWindow(button))) ZoomMapWindow(*window, button->value == 1);
    return 0;
}

// a is the north-west corner and b the south-east; both are clipped to the map. Returns null
// without a map or window manager, or when the area cannot be fitted.
Zoom_Window* CreateZoomWindow(Map_Window& parent, const XYPoint& a, const XYPoint& b)
{
    const Map* map = CurrentMap();
    UI_WINDOW_MANAGER* windows = Kit().windowManager;
    if (!map || !windows) return nullptr;
    const XYRect& m = map->XYBoundary();
    const XYRect world(std::max(a.x, m.corner1.x), std::min(a.y, m.corner1.y), std::min(b.x, m.corner2.x),
                       std::max(b.y, m.corner2.y));
    UI_REGION pc{};
    if (!parent.ClientArea(pc)) pc = parent.screenRegion;
    int cx = pc.left + 2, cy = pc.top + 2;
    // Clear of every window's top left corner, stepping 15 right and 10 down.
    for (bool moved = true; moved && cx <= 610 && cy <= 450;) {
        // Each move restarts the scan from the first window, as the new spot may clash with one
        // already passed. A clashing window lies less than 15 and 10 away, so the new spot is
        // always further right and down and the loop must end. From (100, 50), a window at (102,
        // 52) moves it to (117, 62).
        moved = false;
        for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o)) {
            if (std::abs(o->screenRegion.left - cx) < 15 && std::abs(o->screenRegion.top - cy) < 10) {
                cx = o->screenRegion.left + 15, cy = o->screenRegion.top + 10;
                moved = true;
                break;
            }
        }
    }
    auto* zoom = new Zoom_Window(parent.unitLayerValue, parent.displayFlags, 0, 0, 0, 0, false, parent.lineInterval);
    zoom->statusFlags |= WOS_GRAPHICS;
    zoom->SetOriginAndWorld(world, cx, cy);
    if (Zoom_Window::FitNewZoom(*zoom, parent)) {
        // The window has not been given to the window manager yet, so it is still this function's
        // to delete.
        delete zoom;
        PostGameMessage("Cannot create a smaller zoom window.");
        return nullptr;
    }
    zoom->UpdateScale();
    windows->AddWindow(zoom);
    return zoom;
}

// Makes a stored world rectangle fit a window of w by h pixels on map m: clip to the map, enlarge
// if too fine, then trim the longer axis to the window's proportions. If clipping leaves nothing,
// the whole map is the starting point.
XYRect FitRecordWorld(const XYRect& stored, std::int64_t w, std::int64_t h, const XYRect& m)
{
    std::int64_t x1 = std::max<std::int64_t>(stored.corner1.x, m.corner1.x), y1 = std::min<std::int64_t>(stored.corner1.y, m.corner1.y);
    std::int64_t x2 = std::min<std::int64_t>(stored.corner2.x, m.corner2.x), y2 = std::max<std::int64_t>(stored.corner2.y, m.corner2.y);
    if (x2 <= x1 || y1 <= y2) x1 = m.corner1.x, y1 = m.corner1.y, x2 = m.corner2.x, y2 = m.corner2.y;
    // A window without size has no proportions to fit, and h or w would be a divisor below.
    if (w <= 0 || h <= 0) return XYRect(static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1), static_cast<std::int32_t>(x2),
                                        static_cast<std::int32_t>(y2));
    // No finer than eight units a pixel: grown around the centre, then kept on the map.
    const std::int64_t needX = 8 * w, needY = 8 * h;
    // Growth cut off at the west edge is made up in the east: 1000 units centred on 500 with a
    // need of 3200 would start at -1100, but on a map starting at 0 becomes 0 to 3200.
    if (x2 - x1 < needX) {
        const std::int64_t c = (x1 + x2) / 2;
        x1 = std::max<std::int64_t>(c - needX / 2, m.corner1.x);
        x2 = std::min<std::int64_t>(x1 + needX, m.corner2.x);
    }
    if (y1 - y2 < needY) {
        const std::int64_t c = (y1 + y2) / 2;
        y1 = std::min<std::int64_t>(c + needY / 2, m.corner1.y);
        y2 = std::max<std::int64_t>(y1 - needY, m.corner2.y);
    }
    const std::int64_t dx = x2 - x1, dy = y1 - y2;
    // Compares the proportions by cross products, so no rounding decides the case. Trimming can
    // only shrink, which keeps the result on the map. For 400 by 300 pixels, a world of 8000 by
    // 4500 should be 6000 wide; the excess of 2000 is split and x runs from 1000 to 7000.
    if (dx * h > dy * w) {
        const std::int64_t excess = dx - dy * w / h;
        x1 += excess / 2;
        x2 -= excess - excess / 2;
    } else if (dx * h < dy * w) {
        const std::int64_t excess = dy - dx * h / w;
        y1 -= excess / 2;
        y2 += excess - excess / 2;
    }
    return XYRect(static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1), static_cast<std::int32_t>(x2),
                  static_cast<std::int32_t>(y2));
}

void Zoom_Window::SetMapTitle(const std::string& title)
{
    m_title = title;
    ShowTitle(false);
}

// Copies m_title to the title bar, the icon if there is one, and the menu bar. Renewing removes
// and adds the menu entry; otherwise its text is replaced in place, for which the full entry text
// has to be composed here.
void Zoom_Window::ShowTitle(bool renewMenuEntry)
{
    if (m_titleObject) m_titleObject->SetTitle(m_title.c_str());
    if (m_icon) m_icon->SetText(m_title.c_str());
    Menu_Bar* bar = Menu_Bar::Current();
    if (!bar) return;
    const auto id = static_cast<std::uint16_t>(numberId);
    if (renewMenuEntry) {
        bar->RemoveWindowMenuEntry(id);
        bar->AddWindowMenuEntry(id, m_title);
    } else {
        bar->SetWindowMenuEntryText(id, WindowMenuEntryText(numberId, m_title));
    }
}

MapWindowRecord Zoom_Window::Record() const
{
    MapWindowRecord r;
    r.id = static_cast<std::uint16_t>(numberId);
    r.minimised = IsMinimized();
    // While minimised, relativeRegion holds the icon's place and restoreRegion the open window's,
    // so the two are stored separately.
    const UI_REGION& place = r.minimised ? restoreRegion : relativeRegion;
    r.window = {place.left, place.top, place.right - place.left, place.bottom - place.top};
    if (r.minimised) r.icon = {relativeRegion.left, relativeRegion.top, relativeRegion.right - relativeRegion.left,
                               relativeRegion.bottom - relativeRegion.top};
    const XYRect& w = WorldRect();
    r.world = {w.corner1.x, w.corner1.y, w.corner2.x, w.corner2.y};
    const UI_REGION& s = ScreenRect();
    r.screen = {s.left, s.top, s.right, s.bottom};
    r.follow = Following();
    r.followedUnit = r.follow ? FollowedUnit() : 0;
    r.lineInterval = lineInterval;
    r.displayFlags = displayFlags;
    r.unitLayerValue = unitLayerValue;
    r.title = m_title.substr(0, 255);
    return r;
}

// Counterpart of Record, to be run while the window is outside the window manager, because it
// rewrites the regions directly. Minimising comes last, as the earlier steps work on the open
// window's place.
void Zoom_Window::ApplyRecord(const MapWindowRecord& r)
{
    UI_REGION place{r.window.left, r.window.top, r.window.left + r.window.width, r.window.top + r.window.height};
    relativeRegion = screenRegion = place;
    SetScreenRect(UI_REGION{r.screen[0], r.screen[1], r.screen[2], r.screen[3]});
    lineInterval = r.lineInterval;
    displayFlags = r.displayFlags;
    unitLayerValue = r.unitLayerValue;
    // A followed unit that no longer exists turns following off.
    SetFollow(r.follow && FindUnit(r.followedUnit) ? r.followedUnit : 0, r.follow && FindUnit(r.followedUnit));
    if (!r.title.empty()) m_title = r.title;
    ShowTitle(true);
    const Map* map = CurrentMap();
    const XYRect stored(r.world[0], r.world[1], r.world[2], r.world[3]);
    // The main map ignores the stored world rectangle and shows the whole map, with the window
    // fitted to it.
    if (!IsZoomMap()) {
        if (map) SetWorldRect(map->XYBoundary());
        FitWindowToWorld();
    } else {
        // Stored sizes are right minus left, while both edges belong to the window, hence the 1:
        // edges 10 and 409 are stored as 399 but cover 400 pixels.
        SetWorldRect(map ? FitRecordWorld(stored, r.window.width + 1, r.window.height + 1, map->XYBoundary()) : stored);
        SetSavedRegion(place);
    }
    UpdateScale();
    // Runs after the stored title is set, so a following map gets a title with the unit's present
    // name.
    UpdateFollowTitle();
    if (r.minimised) {
        restoreRegion = relativeRegion;
        relativeRegion = screenRegion = UI_REGION{r.icon.left, r.icon.top, r.icon.left + r.icon.width, r.icon.top + r.icon.height};
        statusFlags |= WOS_MINIMIZED;
    }
}

// Leaves the title alone unless a unit is followed. A failed lookup or an empty name shows as
// "Unknown".
void Zoom_Window::UpdateFollowTitle()
{
    if (!Following() || !FollowedUnit()) return;
    char name[32] = {};
    const bool named = GetUnitNameForPlayer(FollowedUnit(), name) && name[0];
    m_title = Text(kFollowTitleText, "Following") + " : " + (named ? std::string(name) : std::string("Unknown"));
    ShowTitle(true);
}

void ApplyMapWindowRecords(const InterfaceLayout& layout)
{
    UI_WINDOW_MANAGER* windows = Kit().windowManager;
    if (!windows) return;
    ThreadSafe guard(GlobalUILock());
    Zoom_Window::ResetZoomIds();
    for (const MapWindowRecord& r : layout.mapWindows) {
        if (!Zoom_Window::IsZoomMapId(r.id)) {
            if (auto* main = dynamic_cast<Zoom_Window*>(FindWindowById(windows, Map_Window::kMainMapId))) {
                // Taken out and added again so that its regions and flags change while the manager
                // does not hold it.
                windows->RemoveWindow(main);
                main->ApplyRecord(r);
                windows->AddWindow(main);
            }
            continue;
        }
        if (FindWindowById(windows, r.id)) continue;  // one window an id
        // Must precede the constructor, which takes its id from the counter.
        Zoom_Window::SetNextZoomId(r.id);
        auto* zoom = new Zoom_Window(r.unitLayerValue, r.displayFlags, 0, 0, 0, 0, false, r.lineInterval);
        zoom->statusFlags |= WOS_GRAPHICS;
        zoom->ApplyRecord(r);
        windows->AddWindow(zoom);
    }
}
