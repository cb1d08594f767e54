/*
 * Shows a rectangle of the projected world in a window and keeps the two in step. world_ holds the
 * map-plane rectangle, screenRect_ its pixels, and UpdateScale derives from them the scales that
 * both conversions use, so it has to follow a change of either. MapUpdate_Window is the path for
 * redraws: it makes this window the drawing pen, paints the layers from weather up to marks, and
 * releases the pen. Events enter through HandleEvent, which offers keys and mouse actions to the
 * map commands and applies finished resizes. Selection, command mode and the edited path are
 * shared by the map windows, not held per window.
 */
#include "Map/Map_Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameSettings.h"
#include "Arena/Session.h"
#include "Arena/TimeCompression.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/Map.h"
#include "Map/MapKeyCommand.h"
#include "Map/MapMouseCommands.h"
#include "Arena/EditorBuild.h"
#include "Map/MapDraw.h"
#include "Map/NukeDisplayManager.h"
#include "Map/Uncertain_Poly.h"
#include "Math/NavMath.h"
#include "Math/Poly.h"
#include "uikit/LabelCheck.h"
#include "gameui/Game2UIQueries.h"
#include "gameui/Game2UISearches.h"
#include "gameui/Game2UIThreats.h"
#include "gameui/MapMarks.h"
#include "common/GameErrors.h"
#include "gameui/ProgramPalettes.h"
#include "gameui/RefreshView.h"
#include "gameui/SideSelection.h"
#include "gameui/SymbolSets.h"
#include "gameui/Game2UI.h"
#include "gameui/MenuBar.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "uikit/GlobalUILock.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIWindowManager.h"

namespace {
// UI thread only, under the global UI lock.
Map_Window* g_beingDrawn = nullptr;
// Set when a window receives event -204 and cleared by that window's destructor, so Current() can
// be null.
Map_Window* g_current = nullptr;

// Without a world the time is 0, which MapUpdate_Window also takes as "not drawn yet" and so does
// not throttle.
std::uint32_t GameTimeNow()
{
    const Arena* world = CurrentWorld();
    return world ? world->GameTime() : 0;
}
// Command modes that make no sense once their unit is gone; ForgetUnit and EmbellishCurrentPath
// end them with an Esc.
bool ModeWaitsForUnit(std::uint16_t mode) { return mode == 2 || mode == 6 || mode == 7 || mode == 9 || mode == 12; }
// The key goes through HandleEvent like a typed one, so the mode ends by the same route as when
// the user presses Esc.
void SendEsc(Map_Window& window)
{
    UI_EVENT esc(UIEventCode::Keyboard, 283);
    esc.key = {283, 0};
    window.HandleEvent(esc);
}
// On false, out is left as it was, so callers have to test the result before they draw.
bool ToMapPoint(const LatLonPoint& p, XYPoint& out)
{
    const Map* map = CurrentMap();
    if (!map || !map->Projection()) return false;
    map->ToMapXY(p, out);
    return true;
}
}  // namespace

Map_Window* Map_Window::BeingDrawn() { return g_beingDrawn; }

namespace {
// Both stay empty until installed, and the code here tests a handler before calling it.
Map_Window::PlaceUnitHandler g_placeUnit;
Map_Window::EditorClicks g_editorClicks;
}  // namespace

void Map_Window::UsePlaceUnitClick(PlaceUnitHandler place) { g_placeUnit = std::move(place); }

void Map_Window::UseEditorClicks(EditorClicks clicks) { g_editorClicks = std::move(clicks); }
const Map_Window::EditorClicks& Map_Window::EditorClickActions() { return g_editorClicks; }

// Gives an invalid point when there is no map or projection, or when the pixel has no position on
// the globe.
LatLonPoint Map_Window::ClickPosition(int x, int y) const
{
    LatLonPoint at;
    if (const Map* map = CurrentMap(); map && map->Projection()) {
        XYPoint world;
        ScreenToWorld(world, x, y);
        map->Projection()->XY_to_LatLon(world, at);
    }
    if (!at.IsValid()) at.SetInvalid();
    return at;
}

// Returns 0, the value for no unit, when the pick box cannot be turned into map coordinates.
std::uint16_t Map_Window::UnitUnderClick(int x, int y) const
{
    XYRect box;
    SetPickBox(box, x, y);
    MapRect r;
    if (!MapBoxOf(box, r)) return 0;
    return FindUnitInRect(SelectedUnitId(), displayFlags, 0, r);
}

bool Map_Window::OnClickPlaceUnit(int x, int y)
{
    if (!g_placeUnit) return false;
    // The mode is ended before the handler runs, so a mode that the handler sets itself is not
    // overwritten afterwards.
    SetMapCommandMode(mapmode::kNone);
    const LatLonPoint at = ClickPosition(x, y);
    g_placeUnit(at.latitude.Get(), at.longitude.Get());
    Redraw();
    return true;
}
Map_Window* Map_Window::Current() { return g_current; }

// The region saved here is the baseline that ApplyResize later measures edge movements against.
// Only maps other than the main one get a system button.
Map_Window::Map_Window(int left, int top, int width, int height, bool isMainMap, std::uint32_t flags,
                       std::uint32_t unitLayer, std::uint8_t interval)
    : UIW_WINDOW(left, top, width, height, 0, WOAF_BELOW_FLOATING),
      displayFlags(flags),
      unitLayerValue(unitLayer),
      mainMap(isMainMap ? 1 : 0),
      lineInterval(interval)
{
    statusFlags |= WOS_GRAPHICS;  // placed in pixels
    // The symbol set is shared by the map windows, so it is loaded only when none is selected yet.
    // The main map's destructor frees it.
    if (CurrentSymbolSet() == 0) SelectSymbolSet(Game().symbolSet);
    savedRegion_ = relativeRegion;
    SetMapCommandMode(0);
    SetSelectedRefPointId(0);
    screenRect_ = {left, top, left + width, top + height};
    if (isMainMap) numberId = kMainMapId;
    AddObject(new UIW_BORDER);
    AddObject(new UIW_MAXIMIZE_BUTTON);
    AddObject(new UIW_MINIMIZE_BUTTON);
    if (!isMainMap) AddObject(new UIW_SYSTEM_BUTTON);
}

Map_Window::~Map_Window()
{
    // The window may be destroyed while it is the pen; leaving the pen set would let later line
    // calls draw through a dead object.
    if (g_beingDrawn == this) {
        g_beingDrawn = nullptr;
        SetMainMapPen(nullptr);
    }
    if (g_current == this) g_current = nullptr;
    if (mainMap || (numberId >= 1000 && numberId <= 9999))
        if (Menu_Bar* bar = Menu_Bar::Current()) bar->RemoveWindowMenuEntry(static_cast<std::uint16_t>(numberId));
    // The symbols, the edited path and the selections belong to the whole session of maps, so only
    // the main map's end clears them.
    if (mainMap) {
        FreeSymbolSet();
        DeleteEditedPath();
        SetSelectedPolyId(0);
        SetObjectSelection({});
    }
}

int Map_Window::HandleEvent(UI_EVENT& event)
{
    const int code = static_cast<int>(event.type);
    // The editors' map keys come first: the kit takes some of them for itself (End moves to the last
    // field). Keys the kit leaves go to the map's commands and from there to the menu bar.
    if (event.type == UIEventCode::Keyboard) {
        if (g_editorClicks.key && g_editorClicks.key(event.rawCode & 0xFFFF, *this)) return 0;
        const int kit = UIW_WINDOW::HandleEvent(event);
        // These two results mean that the kit did not use the key. Any other result is final and
        // the map commands do not see it.
        if (kit != static_cast<int>(UIEventCode::Keyboard) && kit != static_cast<int>(UIEventCode::NotHandled)) return kit;
        bool handled = false;
        int result = kit;
        if (MapKeyCommand(handled, event, *this, result)) return 0;
        return kit;
    }
    if (event.type == UIEventCode::Mouse && MapMouseCommand(event, *this)) return 0;
    // The mark lasts until event -204 has applied the new size. A Create event in between refits
    // the window because of it.
    if (code == -25 || code == -5) resized = 1;
    // The kit lays the window out again: the main map and a map the user sized keep the world's shape.
    if (code == static_cast<int>(UIEventCode::Create) && (mainMap || resized)) FitWindowToWorld();
    // The size is settled here. A map other than the main one changes its world to suit the new
    // window; the main map keeps its world and is fitted to it on Create.
    if (code == -204) {
        g_current = this;
        if (!mainMap) ApplyResize();
        resized = 0;
    }
    return UIW_WINDOW::HandleEvent(event);
}

// The kit paints the frame first and the map goes on top. The redraw is forced because the
// throttle would otherwise leave the freshly painted window without its map.
int Map_Window::Draw(const UI_EVENT& event, int code)
{
    const int result = UIW_WINDOW::Draw(event, code);
    MapUpdate_Window(event.region, true);
    return result;
}

// Uses the first element of the clip list. False means nothing can be drawn, though out may
// already have been written when the area turns out empty.
bool Map_Window::ClientArea(UI_REGION& out) const
{
    const UI_REGION_ELEMENT* first = clipList.First();
    if (!screenId || !first) return false;
    out = first->region;
    return out.right > out.left && out.bottom > out.top;
}

// Scales are world units per pixel: a world 1,000,000 units wide in 500 pixels gives 2000.
// Differences are taken in 64 bits so that far-apart corners cannot overflow.
void Map_Window::UpdateScale()
{
    const std::int64_t w = std::int64_t{screenRect_.right} - screenRect_.left;
    const std::int64_t h = std::int64_t{screenRect_.bottom} - screenRect_.top;
    const std::int64_t dx = std::int64_t{world_.corner2.x} - world_.corner1.x;
    const std::int64_t dy = std::int64_t{world_.corner1.y} - world_.corner2.y;
    // A window without width or height has no scale: nothing is divided by it.
    hScale_ = w ? static_cast<float>(double(dx) / double(w)) : 0.0f;
    vScale_ = h ? static_cast<float>(double(dy) / double(h)) : 0.0f;
}

// Screen y grows downward and world y northward, so y is measured up from the bottom edge. With a
// scale of 2000, corner2.y 0 and bottom 400, world y 100,000 lands on 400 - 50 = 350. A zero scale
// leaves that coordinate unconverted.
void Map_Window::WorldToScreen(XYPoint& out, const XYPoint& p) const
{
    std::int32_t x = p.x, y = p.y;
    if (hScale_ != 0) x = static_cast<std::int32_t>((double(p.x) - double(world_.corner1.x)) / hScale_ + screenRect_.left);
    if (vScale_ != 0) y = static_cast<std::int32_t>(screenRect_.bottom - (double(p.y) - double(world_.corner2.y)) / vScale_);
    out = XYPoint(x, y);
}

// The reverse of WorldToScreen, measured from the top left corner. With zero scales each pixel
// gives that corner's world position.
void Map_Window::ScreenToWorld(XYPoint& out, int sx, int sy) const
{
    out = XYPoint(static_cast<std::int32_t>(double(sx - screenRect_.left) * hScale_ + world_.corner1.x),
                  static_cast<std::int32_t>(double(world_.corner1.y) - double(sy - screenRect_.top) * vScale_));
}

// The side showing more world units per pixel keeps its length and the other is recut to the same
// scale. A world of 800,000 x 400,000 in 400 x 400 pixels needs 2000 and 1000 units per pixel, so
// the height becomes 400,000 / 2000 = 200. When there is nothing to fit, r and screenRect_ stay
// unchanged.
void Map_Window::FitRectToWorld(UI_REGION& r)
{
    const std::int64_t w = std::int64_t{r.right} - r.left, h = std::int64_t{r.bottom} - r.top;
    const std::int64_t dx = std::int64_t{world_.corner2.x} - world_.corner1.x;
    const std::int64_t dy = std::int64_t{world_.corner1.y} - world_.corner2.y;
    if (w <= 0 || h <= 0 || dx <= 0 || dy <= 0) return;  // nothing to fit to
    if (dx / w > dy / h) {
        const std::int64_t u = dx / w;
        if (u == 0) return;
        r.bottom = static_cast<int>(r.top + dy / u);
    } else {
        const std::int64_t u = dy / h;
        if (u == 0) return;
        r.right = static_cast<int>(r.left + dx / u);
    }
    screenRect_ = r;
}

void Map_Window::FitWindowToWorld()
{
    // The true region: where the kit's move and size put the window, before its screen region follows.
    UI_REGION r = relativeRegion;
    FitRectToWorld(r);
    screenRegion = relativeRegion = r;
    // Saving the fitted region keeps ApplyResize from taking this adjustment for a resize by the
    // user and changing the world for it.
    savedRegion_ = r;
}

// Shifts the world rectangle so that the unit is at its centre. With x from 0 to 1000 and the unit
// at 700, the shift is 200 and the view becomes 200 to 1200. The size is unchanged, so the scale
// holds. A unit without a display position leaves the view where it was.
void Map_Window::FollowUnit()
{
    LatLonPoint at;
    XYPoint xy;
    if (!GetDisplayPosition(followedUnit_, at) || !ToMapPoint(at, xy)) return;
    const std::int64_t cx = (std::int64_t{world_.corner1.x} + world_.corner2.x) / 2;
    const std::int64_t cy = (std::int64_t{world_.corner1.y} + world_.corner2.y) / 2;
    const std::int32_t dx = static_cast<std::int32_t>(xy.x - cx), dy = static_cast<std::int32_t>(xy.y - cy);
    world_ = XYRect(world_.corner1.x + dx, world_.corner1.y + dy, world_.corner2.x + dx, world_.corner2.y + dy);
}

// Clears a unit id out of the state the map windows use: following, the single selection, a
// command mode waiting for it, and the multiple selection.
void Map_Window::ForgetUnit(std::uint16_t unitId)
{
    Map_Window* lastZoom = nullptr;
    if (UI_WINDOW_MANAGER* wm = Kit().windowManager) {
        for (UI_WINDOW_OBJECT* o = wm->First(); o; o = UIW_WINDOW::Next(o)) {
            auto* w = dynamic_cast<Map_Window*>(o);
            if (!w || w->numberId < 1000 || w->numberId > 9999) continue;
            if (w->followedUnit_ == unitId) w->follow_ = false, w->followedUnit_ = 0;
            lastZoom = w;
        }
    }
    if (SelectedUnitId() == unitId) {
        // The selection is emptied before the Esc is sent, so whatever handles the key no longer
        // finds the departing unit.
        SetSelectedUnitId(0);
        if (ModeWaitsForUnit(MapCommandMode()) && lastZoom) SendEsc(*lastZoom);
    }
    std::vector<std::uint16_t> ids = SelectedUnitIds();
    ids.erase(std::remove(ids.begin(), ids.end(), unitId), ids.end());
    SetSelectedUnitIds(std::move(ids));
}

void ForgetUnitInMapWindows(std::uint16_t unitId) { Map_Window::ForgetUnit(unitId); }

// Moves only the world rectangles of the windows that follow this unit; the new position appears
// with their next redraw.
void Map_Window::RecenterOnUnit(std::uint16_t unitId)
{
    UI_WINDOW_MANAGER* wm = Kit().windowManager;
    if (!wm || !unitId) return;
    for (UI_WINDOW_OBJECT* o = wm->First(); o; o = UIW_WINDOW::Next(o)) {
        auto* w = dynamic_cast<Map_Window*>(o);
        if (!w || w->numberId < 1000 || w->numberId > 9999) continue;
        if (w->follow_ && w->followedUnit_ == unitId) w->FollowUnit();
    }
}

Orvanel_Display* Map_Window::OrvanelDisplay() const { return dynamic_cast<Orvanel_Display*>(Display()); }

void Map_Window::ScreenLine(int x1, int y1, int x2, int y2, std::int32_t colour)
{
    UI_DISPLAY* d = Display();
    if (!d) return;
    // Decided before the colour is replaced: -1 asks for an inverting line and is then drawn with
    // table entry 1. Other values outside the table draw nothing.
    const bool xorMode = colour == -1 || lineXor_;
    if (colour == -1) colour = 1;
    if (colour < 0 || colour >= kMapColorCount) return;
    d->DrawLine(screenId, x1, y1, x2, y2, &MapColorTable()[colour], 1, xorMode, &clip_);
}

// Clips to the current client area, not to clip_ from the last redraw, because it can be called
// between redraws. Drawing the same line twice in XOR restores the pixels beneath.
void Map_Window::XorScreenLine(int x1, int y1, int x2, int y2, std::int32_t colour)
{
    UI_DISPLAY* d = Display();
    UI_REGION client{};
    if (!d || colour < 0 || colour >= kMapColorCount || !ClientArea(client)) return;
    d->DrawLine(screenId, x1, y1, x2, y2, &MapColorTable()[colour], 1, true, &client);
}

void Map_Window::XorScreenOutline(int count, const int* xy, std::int32_t colour)
{
    UI_DISPLAY* d = Display();
    UI_REGION client{};
    if (!d || colour < 0 || colour >= kMapColorCount || !ClientArea(client)) return;
    d->DrawPolygon(screenId, count, xy, &MapColorTable()[colour], false, true, &client);
}

void Map_Window::ScreenText(int x, int y, const char* text, std::int32_t colour)
{
    UI_DISPLAY* d = Display();
    if (!d || colour < 0 || colour >= kMapColorCount) return;
    const LabelWatch::MapText atMapPosition;
    d->DrawText(screenId, x, y, text, &MapColorTable()[colour], -1, false, false, &clip_);
}

// The pen position is kept in pixels, so it is meaningful only for the scale and view in force
// when it was set.
void Map_Window::MoveTo(const XYPoint& p)
{
    XYPoint s;
    WorldToScreen(s, p);
    penX_ = s.x, penY_ = s.y;
}

void Map_Window::LineTo(const XYPoint& p, std::int32_t colour)
{
    XYPoint s;
    WorldToScreen(s, p);
    ScreenLine(penX_, penY_, s.x, s.y, colour);
    // The pen advances even when the line itself was not drawn, for example for a colour outside
    // the table, so the next segment still starts at the right point.
    penX_ = s.x, penY_ = s.y;
}

void Map_Window::DrawPoint(const XYPoint& p, std::int32_t colour) { MapDraw::DrawPointOfInterest(2, this, colour, p); }

std::int32_t Map_Window::WorldUnitsPerPixel() const { return unitsPerPixel_; }

// Decides whether the selection markers and the edited path are drawn. A contact in the current
// network qualifies at once; another unit has to suit the display mode, being a group or ungrouped
// in group display and not a group otherwise. With no unit selected, other selections or modes 2
// and 8 are enough.
bool Map_Window::MarkerLayerWanted() const
{
    const std::uint16_t selected = SelectedUnitId();
    if (selected) {
        Network* net = GetCurrentNetwork();
        if (net && net->FindContact(selected)) return true;
        const Unit* u = FindUnit(selected);
        if (!u) return false;
        const bool isGroup = u->TypeLetter() == 'G';
        if (displayFlags & mapflags::kGroupDisplay) return isGroup || u->groupId == 0;
        return !isGroup;
    }
    return !SelectedUnitIds().empty() || SelectedPolyId() != 0 || MapCommandMode() == 8 || MapCommandMode() == 2;
}

void Map_Window::MapUpdate_Window(const UI_REGION& rect, bool force)
{
    const std::uint32_t now = GameTimeNow();
    // While time is stopped the game clock does not advance, so the throttle would block redraws
    // for as long as the pause lasts; it is therefore lifted then.
    if (!force && lastDrawTime != 0 && lastDrawTime + kThrottle_s > now && !TimeCompression().stopped) return;
    UI_REGION client;
    if (!ClientArea(client)) return;
    // Recorded only once the window is known to have an area, so a failed attempt does not hold
    // back the next redraw.
    lastDrawTime = now;
    RefreshUnitStatusWindow();

    // The label boxes belong to one redraw; old ones left in the list would suppress labels in the
    // new picture. Following the unit moves world_ and so has to come before the scale and the
    // layer rectangles are worked out.
    g_beingDrawn = this;
    labelBoxes_.clear();
    SetMainMapPen(this);
    if (follow_) FollowUnit();

    UI_REGION u;
    // A rectangle whose right edge is 0 asks for the whole map, as does the window's full region.
    // Anything else is cut to the client area.
    if (SameRegion(rect, screenRegion) || rect.right == 0) {
        u = client;
    } else {
        u = {std::max(rect.left, client.left), std::max(rect.top, client.top), std::min(rect.right, client.right),
             std::min(rect.bottom, client.bottom)};
    }
    clip_ = client;
    Orvanel_Display* display = OrvanelDisplay();
    if (u.right >= u.left && u.bottom >= u.top && display) {
        display->BeginMapDraw(u);
        // Always filled: a map drawn over the old one would keep stale symbols.
        display->DrawRectangle(screenId, u.left, u.top, u.right, u.bottom, &MapColorTable()[mapcolours::kBackground], 0,
                               true, false, &clip_);
        // The order matters: the scale is computed from screenRect_, and the ScreenToWorld calls
        // below depend on the scale.
        screenRect_ = client;
        UpdateScale();
        unitsPerPixel_ = screenRect_.right > screenRect_.left
                             ? (world_.corner2.x - world_.corner1.x) / (screenRect_.right - screenRect_.left)
                             : 0;
        // What a redraw of the whole client area shows: a part draws each tile as that redraw does.
        XYPoint wa, wb;
        ScreenToWorld(wa, client.left, client.top);
        ScreenToWorld(wb, client.right, client.bottom);
        const XYRect whole(wa.x, wa.y, wb.x, wb.y);
        // The weather is painted once per display region that belongs to this window, which leaves
        // out parts covered by other windows.
        for (UI_REGION_ELEMENT* e = display->First(); e; e = UI_REGION_LIST::Next(e)) {
            if (e->screenId != screenId || !RectanglesIntersect(e->region, u)) continue;
            const UI_REGION part = IntersectRegions(e->region, u);
            XYPoint a, b;
            ScreenToWorld(a, part.left, part.top);
            ScreenToWorld(b, part.right, part.bottom);
            DrawWeatherOverlay(XYRect(a.x, a.y, b.x, b.y), displayFlags, lineInterval, whole);
        }
        // From here on the layers use one rectangle for the whole updated part. They are painted
        // in order, so units cover the weather, and marks and the edited path cover the units.
        XYPoint a, b;
        ScreenToWorld(a, u.left, u.top);
        ScreenToWorld(b, u.right, u.bottom);
        const XYRect w(a.x, a.y, b.x, b.y);
        if (displayFlags & mapflags::kExtentText) DrawExtentText();
        const bool showAll = (displayFlags & mapflags::kAllLabels) || ((displayFlags & mapflags::kSelectedLabel) && ShowAllView());
        DrawUnitsOnMap(unitLayerValue, SelectedUnitId(), displayFlags, showAll, 0, w);
        DrawThreatPolys(displayFlags, 0, w);
        if (NukeDisplayManager* nukes = GetNukeDisplayManager()) nukes->DrawNukes(w);
        if (Session* session = CurrentSession()) session->DrawGIS(w);
        if (MarkerLayerWanted()) {
            MapDraw::DrawPointOfInterest(0, this, 0, XYPoint(0, 0));
            EmbellishCurrentPath();
        }
        DrawMapMarks(*this);
        if (EditorBuildSelected() && HasMarkedRectangle()) MapDraw::DrawPointOfInterest(7, this, mapcolours::kDragBox, XYPoint(0, 0));
        display->EndMapDraw(screenId);
    }
    // Outside a redraw the pen draws nothing.
    SetMainMapPen(nullptr);
    g_beingDrawn = nullptr;
}

// Subject to the throttle: a call too soon after the last redraw does nothing. A failed ClientArea
// is harmless to ignore, since MapUpdate_Window makes the same test.
void Map_Window::Redraw()
{
    UI_REGION client{};
    ClientArea(client);
    MapUpdate_Window(client, false);
}

// Carries the selection over to the other display: a group becomes its leader unit, and a unit
// becomes its group, or 0 if it has none. An id with no unit behind it is passed on as it is.
void Map_Window::ToggleGroupDisplay()
{
    std::uint16_t selected = SelectedUnitId();
    if (Unit* u = selected ? FindUnit(selected) : nullptr) {
        if (displayFlags & mapflags::kGroupDisplay) {
            PostGameMessage("Now displaying units.");
            selected = u->GroupLeaderId();
        } else {
            PostGameMessage("Now displaying groups.");
            selected = u->groupId;
        }
    }
    SetSelectedUnitIds({});
    // Flipped before the new selection is made, so that selecting already works under the new
    // display mode.
    displayFlags ^= mapflags::kGroupDisplay;
    SelectUnitOnMap(selected);
    Redraw();
}

// The box reaches 5 pixels each way from 100 world units per pixel upward and 10 pixels in closer
// views. The upper left pixel is converted first because corner 1 is the north-west one.
void Map_Window::SetPickBox(XYRect& out, int x, int y) const
{
    const int h = unitsPerPixel_ >= 100 ? 5 : 10;
    XYPoint a, b;
    ScreenToWorld(a, x - h, y - h);
    ScreenToWorld(b, x + h, y + h);
    out = XYRect(a.x, a.y, b.x, b.y);
}

void Map_Window::ShowCursorPosition(int x, int y)
{
    if (MouseoverMode() == 1) return;
    // The readout is written straight onto the screen, so the window is redisplayed first to
    // remove the previous one. This comes before the map checks, so the old text goes even if no
    // new one follows.
    UI_EVENT redisplay(UIEventCode::Redisplay);
    HandleEvent(redisplay);
    const Map* map = CurrentMap();
    if (!map || !map->Projection()) return;
    XYPoint world;
    ScreenToWorld(world, x, y);
    LatLonPoint at;
    map->Projection()->XY_to_LatLon(world, at);
    if (!at.IsValid()) return;
    char lat[64], lon[64];
    FormatCursorReadout(at.latitude, at.longitude, lat, lon);
    UI_DISPLAY* d = Display();
    if (!d) return;
    d->DrawText(screenId, x + 16, y, lat, &MapColorTable()[mapcolours::kText], -1, false, false, nullptr);
    d->DrawText(screenId, x + 16, y + 10, lon, &MapColorTable()[mapcolours::kText], -1, false, false, nullptr);
}

// Turns a change of the window's edges into a change of the world rectangle at the same scale, so
// that resizing shows more or less map and does not stretch it. Growth past the map's boundary is
// cut off, and the window is cut back by the same amount.
void Map_Window::ApplyResize()
{
    // A minimised map shows its icon: its world waits for the restore.
    if (IsMinimized() || SameRegion(screenRegion, savedRegion_)) return;
    UI_WINDOW_MANAGER* wm = Kit().windowManager;
    bool onScreen = false;
    if (wm)
        for (UI_WINDOW_OBJECT* o = wm->First(); o; o = UIW_WINDOW::Next(o)) onScreen |= o == this;
    // The window is taken out of the manager while its regions change and added again at the end,
    // but only if it was there to begin with.
    if (onScreen) wm->RemoveWindow(this);
    UI_REGION r = screenRegion;
    const UI_REGION old = savedRegion_;
    // Pixel movement of each edge times the scale: dragging the right edge from 500 to 550 at 2000
    // units per pixel adds 100,000 units in the east.
    std::int32_t dL = static_cast<std::int32_t>((r.left - old.left) * hScale_);
    std::int32_t dR = static_cast<std::int32_t>((r.right - old.right) * hScale_);
    std::int32_t dT = static_cast<std::int32_t>((old.top - r.top) * vScale_);
    std::int32_t dB = static_cast<std::int32_t>((old.bottom - r.bottom) * vScale_);
    // Opposite edges that moved equally mean the window was moved, not sized. Left 100 to 120 with
    // right 500 to 520 therefore leaves the world unchanged.
    if (dL == dR) dL = dR = 0;
    if (dT == dB) dT = dB = 0;
    XYRect w(world_.corner1.x + dL, world_.corner1.y + dT, world_.corner2.x + dR, world_.corner2.y + dB);
    bool clipped = false;
    const Map* map = CurrentMap();
    if (map && (dL < 0 || dT > 0 || dR > 0 || dB < 0)) {
        const XYRect& m = map->XYBoundary();
        auto pixels = [](std::int64_t d, float scale) { return scale != 0 ? static_cast<int>(d / scale) : 0; };
        if (w.corner1.x < m.corner1.x) {
            // The excess has to be converted to pixels before the corner is overwritten, since
            // afterwards the difference would be 0.
            r.left += pixels(std::int64_t{m.corner1.x} - w.corner1.x, hScale_), w.corner1.x = m.corner1.x, clipped = true;
        }
        if (w.corner2.x > m.corner2.x) {
            r.right -= pixels(std::int64_t{w.corner2.x} - m.corner2.x, hScale_), w.corner2.x = m.corner2.x, clipped = true;
        }
        if (w.corner1.y > m.corner1.y) {
            r.top += pixels(std::int64_t{w.corner1.y} - m.corner1.y, vScale_), w.corner1.y = m.corner1.y, clipped = true;
        }
        if (w.corner2.y < m.corner2.y) {
            r.bottom -= pixels(std::int64_t{m.corner2.y} - w.corner2.y, vScale_), w.corner2.y = m.corner2.y, clipped = true;
        }
    }
    world_ = w;
    screenRegion = relativeRegion = screenRect_ = r;
    savedRegion_ = r;
    UpdateScale();
    // The shortened window needs a new layout from the kit. During event -204 resized still has
    // its old value, so for a user's resize the Create event also fits the window to the new
    // world.
    if (clipped) {
        UI_EVENT init(UIEventCode::Initialize);
        HandleEvent(init);
        UI_EVENT create(UIEventCode::Create);
        HandleEvent(create);
    }
    if (onScreen) wm->AddWindow(this);
}

// Writes the width and height of the visible world in the top left corner. The width is the mean
// of the top and bottom edges, which can differ in length on the globe.
void Map_Window::DrawExtentText()
{
    const Map* map = CurrentMap();
    const MapProjection* projection = map ? map->Projection() : nullptr;
    if (!projection) return;  // no corners to measure
    LatLonPoint nw, ne, sw, se;
    projection->XY_to_LatLon(world_.corner1, nw);
    projection->XY_to_LatLon(XYPoint(world_.corner2.x, world_.corner1.y), ne);
    projection->XY_to_LatLon(XYPoint(world_.corner1.x, world_.corner2.y), sw);
    projection->XY_to_LatLon(world_.corner2, se);
    auto range = [](const LatLonPoint& a, const LatLonPoint& b) -> std::int64_t {
        std::int32_t r = NavMath::GreatCircleRange(a, b);
        // Below 245,760 units, which is 60 miles, the flat-earth range replaces the great-circle
        // one.
        if (r < 245760) {
            RangeBearing rb{};
            NavMath::FlatRangeBearing(rb, a, b);
            r = rb.range;
        }
        return r;
    };
    const std::int64_t width = range(nw, ne) / 2 + range(sw, se) / 2;
    const std::int64_t height = std::int64_t{nw.latitude} - sw.latitude;  // an arc-minute is a mile
    auto text = [](std::int64_t v, char* out, const char* tail) {
        const char* unit = " NM";
        // Under 5 miles (20,480 units) the figure is given in yards, 2000 to the mile: 10,240
        // units print as 5000 Yards, while 122,880 print as 30 NM. Fractions are dropped.
        if (v < 20480) v *= 2000, unit = " Yards";
        std::snprintf(out, 64, "%lld%s%s", static_cast<long long>(v / 4096), unit, tail);
    };
    char line[64];
    const int x = screenRect_.left + 2, y = screenRect_.top;
    text(width, line, " ->");
    ScreenText(x, y + 2, line, mapcolours::kText);
    text(height, line, "");
    ScreenText(x, y + 12, line, mapcolours::kText);
    ScreenText(x, y + 22, "|", mapcolours::kText);
    ScreenText(x, y + 32, "V", mapcolours::kText);
}

namespace {
// There is no range check here: values below 0 fall into the first band and those above 74 get
// colour 6. DrawIcon rejects bad numbers before it asks.
std::int32_t IconColour(int icon)
{
    if (icon <= 20) return 7;
    if (icon <= 40) return 6;
    if (icon <= 51) return 8;
    if (icon <= 71) return 9;
    switch (icon) {
        case 72: return 37;
        case 73: return 38;
        case 74: return 37;
        default: return 6;
    }
}
bool InList(int icon, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), icon) != list.end(); }
}  // namespace

std::int32_t MapIconColour(int icon) { return IconColour(icon); }

// Gives the pixel box that the label's four rows would cover. Rows are 10 pixels apart, and an
// empty one adds nothing but keeps its place: with text 16 high in rows 0 and 2, the bottom is top
// + 20 + 15. Without a display a character counts as 8 x 16.
UI_REGION Map_Window::LabelBox(const std::array<std::string, 4>& label, int left, int top)
{
    UI_DISPLAY* d = Display();
    int width = 0, bottom = top;
    for (int i = 0; i < 4; ++i) {
        if (label[i].empty()) continue;
        const int w = d ? d->TextWidth(label[i].c_str(), screenId) : 8 * static_cast<int>(label[i].size());
        const int h = d ? d->TextHeight(label[i].c_str(), screenId) : 16;
        width = std::max(width, w);
        bottom = top + 10 * i + h - 1;
    }
    return {left, top, left + std::max(width, 1) - 1, bottom};
}

// Draws one map symbol with its course line, label, status marks and area. Positions come in
// map-plane units, so it relies on the scale set by the current redraw.
void Map_Window::DrawIcon(const MapIconRecord& rec)
{
    // Below -1 is as far out of range as above 76.
    if (rec.icon == -1) return;
    if (rec.icon < -1 || rec.icon > 76) {
        ThreadSafe guard(GlobalUILock());
        PostGameMessage("Map_Window::DrawIcon: iconNumber is out of bounds");
        return;
    }
    std::int32_t colour = IconColour(rec.icon) + (rec.area ? mapcolours::kAreaShift : 0);
    XYPoint p;
    WorldToScreen(p, rec.position);
    const int px = p.x, py = p.y;
    penX_ = px, penY_ = py;
    // Symbol size in quarter pixels per stroke unit: 6 gives one and a half pixels in closer
    // views, 4 gives one pixel.
    const int m = unitsPerPixel_ < 2000 ? 6 : 4;

    if (rec.speed > 0 && rec.heading >= 0) {
        const Map* map = CurrentMap();
        if (map && map->Projection()) {
            LatLonPoint at, to;
            map->Projection()->XY_to_LatLon(rec.position, at);
            // The line's length grows with speed at 128 units each, so 320 gives 40,960 units or
            // 10 miles. Speeds under 150 are drawn as 150, which keeps slow movers' lines visible.
            NavMath::PointAtRangeBearing(std::max<std::int32_t>(rec.speed, 150) * 128, to, at, rec.heading);
            XYPoint toMap, s;
            map->ToMapXY(to, toMap);
            WorldToScreen(s, toMap);
            ScreenLine(px, py, s.x, s.y, colour + mapcolours::kAreaShift);
        }
    }
    const std::uint16_t selected = SelectedUnitId();
    if (rec.label && !(*rec.label)[0].empty()) {
        const auto& objects = ObjectSelection();
        // Icon 73 can be picked through the object selection as well as by unit id; icon 72 does
        // not count as picked.
        const bool picked = rec.icon != 72 && ((rec.icon == 73 && std::find(objects.begin(), objects.end(), rec.unitId) != objects.end()) ||
                                               rec.unitId == selected);
        if ((displayFlags & mapflags::kAllLabels) || ((displayFlags & mapflags::kSelectedLabel) && picked)) {
            // Units close together would print one heap of digits: a block over one already printed is
            // left out, unless it is the selected unit's (the unit layer draws that one first).
            const UI_REGION box = LabelBox(*rec.label, px + 4 * m, py - 16);
            const bool covered = std::any_of(labelBoxes_.begin(), labelBoxes_.end(),
                                             [&](const UI_REGION& b) { return RectanglesIntersect(b, box); });
            if (picked || !covered) {
                labelBoxes_.push_back(box);
                for (int i = 0; i < 4; ++i) ScreenText(px + 4 * m, py - 16 + 10 * i, (*rec.label)[i].c_str(), colour);
            }
        }
    }
    if (const std::string* strokes = SymbolImage(rec.icon)) {
        int ax = 0, ay = 0, x = px, y = py;
        ForEachSymbolStroke(*strokes, [&](int dx, int dy, bool down) {
            // The position is summed in quarter pixels and rounded only for drawing, so errors do
            // not pile up along the symbol. With m = 6, two steps of 1 end at 12 >> 2 = 3 pixels;
            // rounding each step would give 2.
            ax += dx * m, ay += dy * m;
            const int nx = px + (ax >> 2), ny = py + (ay >> 2);
            if (down) ScreenLine(x, y, nx, ny, colour);
            x = nx, y = ny;
        });
        penX_ = x, penY_ = y;
    }
    if (rec.flags & 0x20) {
        ScreenLine(px + 8, py + 8, px + 8, py + 13, colour);
        ScreenLine(px + 8, py + 8, px + 11, py + 13, colour);
        ScreenLine(px + 11, py + 8, px + 11, py + 13, colour);
    }
    // A bar above the symbol that scales with it: for m = 6 it lies 10 pixels up and reaches 9 to
    // each side, for m = 4 it is 7 and 6.
    if ((rec.flags & 0x10) && InList(rec.icon, {2, 4, 5, 10, 43, 54, 56, 57, 61})) {
        const int by = py - (m * 7 >> 2);
        ScreenLine(px - (m * 6 >> 2), by, px + (m * 6 >> 2), by, colour);
    }
    // Icons 21 to 40 have two marks of their own: a small cross at the upper right and a pennant
    // at the upper left. Both can appear together.
    if (rec.icon >= 21 && rec.icon <= 40) {
        if (IsInPlayerNetwork(rec.unitId) && (rec.flags & 0x40)) {
            ScreenLine(px + 8, py - 12, px + 12, py - 8, colour);
            ScreenLine(px + 12, py - 12, px + 8, py - 8, colour);
        }
        if (IsOperationsManagerUnit(rec.unitId) && IsPlayerUnit(rec.unitId)) {
            ScreenLine(px - 12, py - 5, px - 12, py - 12, colour);
            ScreenLine(px - 12, py - 12, px - 8, py - 10, colour);
            ScreenLine(px - 8, py - 10, px - 12, py - 8, colour);
        }
    }
    // This mark shares the upper right corner with the cross above, but the icon ranges exclude
    // each other, so the two cannot overlap on one symbol.
    if ((rec.flags & 0x80) && (rec.icon <= 20 || (rec.icon >= 41 && rec.icon <= 71))) {
        ScreenLine(px + 12, py - 10, px + 14, py - 8, colour);
        ScreenLine(px + 12, py - 8, px + 10, py - 10, colour);
        ScreenLine(px + 10, py - 10, px + 12, py - 12, colour);
        ScreenLine(px + 12, py - 12, px + 14, py - 10, colour);
        ScreenLine(px + 14, py - 10, px + 12, py - 8, colour);
    }
    if (rec.area) {
        // An uncertainty area brings its own colour; other areas use the symbol's, already shifted
        // by kAreaShift.
        const auto* uncertain = dynamic_cast<const Uncertain_Poly*>(rec.area);
        rec.area->Draw(world_, uncertain ? uncertain->Colour() : colour);
    }
}

// Draws the path being edited: lines and points along the list, a mark in the middle of each leg,
// and the edited zone's name. It also tidies up, carrying out a requested deletion and dropping a
// current point that was not met on the way.
void Map_Window::EmbellishCurrentPath()
{
    PathPoint* head = EditedPathHead();
    if (!head) return;
    // A deletion asked for earlier is carried out here. The function returns at once because head
    // points into the list that was just deleted.
    if (DeleteEditedPathPending()) {
        SetDeleteEditedPathPending(false);
        DeleteEditedPath();
        SetSelectedPolyId(0);
        return;
    }
    const std::uint16_t selected = SelectedUnitId();
    const std::uint16_t mode = MapCommandMode();
    LatLonPoint unitAt;
    bool haveUnitAt = false;
    if (selected) {
        if (!IsInPlayerNetwork(selected)) {
            if (ModeWaitsForUnit(mode)) SendEsc(*this);
            return;
        }
        if (!(mode == 2 || mode == 8 || (displayFlags & (mapflags::kAllPaths | mapflags::kSelectedPath)))) return;
        haveUnitAt = GetDisplayPosition(selected, unitAt);
        XYPoint xy;
        if (!haveUnitAt || !ToMapPoint(unitAt, xy)) return;
        // The pen starts at the unit, so the first LineTo below draws the leg from the unit to the
        // first path point. Without a unit the pen starts at the first point and that line has no
        // length.
        MoveTo(xy);
    } else if (SelectedPolyId() == 0 && mode != 8) {
        PostGameMessage("Map_Window::EmbellishCurrentPath: no selected poly or unit, but we have a path_head...");
    } else {
        XYPoint xy;
        if (ToMapPoint(head->location, xy)) MoveTo(xy);
    }
    PathPoint* current = EditedPathCurrent();
    bool sawCurrent = false;
    for (PathPoint* p = head; p; p = p->Next()) {
        XYPoint xy;
        if (!ToMapPoint(p->location, xy)) continue;
        LineTo(xy, mapcolours::kPathLine);
        const bool isCurrent = p == current;
        sawCurrent |= isCurrent;
        MapDraw::DrawPointOfInterest(3, this, isCurrent ? mapcolours::kCurrentPathPoint : mapcolours::kPathPoint, xy);
    }
    LatLonPoint start;
    PathPoint* walk = nullptr;
    // In mode 8 the legs start at the first path point; otherwise the first leg runs from the unit
    // to it. For points A, B, C in mode 8 the marks fall between A and B and between B and C, with
    // none between C and A.
    if (mode == 8) {
        start = head->location;
        walk = head->Next();
    } else if (haveUnitAt) {
        start = unitAt;
        walk = head;
    }
    if (walk || mode == 8) {
        for (; walk; walk = walk->Next()) {
            LatLonPoint mid;
            LatLonPoint::Midpoint(start, mid, walk->location);
            XYPoint xy;
            if (ToMapPoint(mid, xy)) MapDraw::DrawPointOfInterest(4, this, mapcolours::kLegMark, xy);
            start = walk->location;
        }
    }
    // The current point was not among the points drawn, so the pointer is cleared and later edits
    // do not act on it.
    if (!sawCurrent) SetEditedPathCurrent(nullptr);
    // The edited zone's name beside its first point.
    const std::uint16_t polyId = SelectedPolyId();
    if (polyId && (displayFlags & (mapflags::kAllLabels | mapflags::kSelectedLabel))) {
        const std::optional<ThreatPolyView> zone = GetThreatPoly(0, polyId);
        XYPoint xy, s;
        if (!zone) {
            PostGameMessage("MapWin::EmbellishCurrentPath: poly is NULL");
        } else if (ToMapPoint(head->location, xy)) {
            WorldToScreen(s, xy);
            ScreenText(s.x + 10, s.y, zone->name.c_str(), mapcolours::kLabel);
        }
    }
}
