/*
 * Shows a map view of one group with its range rings, axes and station sectors, and turns mouse
 * drags into edits of them. Each window knows its state only by record id: State looks the record
 * up in the shared OpenFormWindows list, which is also what saving and reopening work from. Press
 * chooses what is being dragged, Move shifts the drag line, and Release writes the result to the
 * record or the group. MapUpdate_Window paints the map, then the formation, and finally copies the
 * window's place and view into the record. Display flags exist in both window and record and must
 * be copied across around each change.
 */
#include "gameui/FormWindow.h"

#include "gameui/LaunchACWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/Axis.h"
#include "Map/Map.h"
#include "Map/MapKeyCommand.h"
#include "Map/MapMouseCommands.h"
#include "Map/MapPrefs.h"
#include "Map/MapProjection.h"
#include "Map/Zoom_Window.h"
#include "Math/NavMath.h"
#include "gameui/ActionButton.h"
#include "common/DialogSpec.h"
#include "gameui/OperationButton.h"
#include "gameui/GameErrors.h"
#include "gameui/GameWindows.h"
#include "gameui/Game2UIQueries.h"
#include "gameui/Game2UISearches.h"
#include "gameui/MenuBar.h"
#include "gameui/ProgramWidgets.h"
#include "common/ResourceLoader.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UI.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr int kEsc = 0x011B;
constexpr int kPress = 0x1100, kHeld = 0x0100, kRelease = 0x1000;
// A press with Shift (1) or Ctrl (2) held, as the mouse reports it.
constexpr int kPressShift = 0x1101, kPressCtrl = 0x1102, kPressShiftCtrl = 0x1103;
constexpr std::uint32_t kPreferencesLayout = 34;
constexpr std::int32_t kDegree = kUnitsPerDegree;
constexpr int kHitPixels = 5;  // how near a press must be to a ring or an arc

// The fallback stands in when the resource text is missing or empty.
std::string Text(std::uint32_t id, const char* fallback)
{
    std::string t = ResourceLoader::Load(id);
    return t.empty() ? fallback : t;
}

// Brings any angle into 0 up to, but not including, a full circle. The remainder of a negative
// number is negative in C++, so -30 degrees needs the added circle to become 330. The 64-bit
// parameter lets callers add bearings without overflow.
std::int32_t Normal(std::int64_t b)
{
    b %= kFullCircle;
    if (b < 0) b += kFullCircle;
    return static_cast<std::int32_t>(b);
}

// Fails, leaving out unchanged, when there is no map or projection or the position is invalid.
// Callers then skip what they were about to draw.
bool ToScreen(const Map_Window& w, const LatLonPoint& p, XYPoint& out)
{
    const Map* map = CurrentMap();
    if (!map || !map->Projection() || !p.IsValid()) return false;
    XYPoint xy;
    map->ToMapXY(p, xy);
    w.WorldToScreen(out, xy);
    return true;
}

bool ToPosition(const Map_Window& w, int x, int y, LatLonPoint& out)
{
    const Map* map = CurrentMap();
    if (!map || !map->Projection()) return false;
    XYPoint xy;
    w.ScreenToWorld(xy, x, y);
    map->Projection()->XY_to_LatLon(xy, out);
    return true;
}

// The ground length of n pixels at the window's scale.
std::int32_t PixelsRange(const Map_Window& w, int n)
{
    // Measured downwards from the top left corner of the client area. The result is 0 when the
    // view can't be measured, which callers have to allow for.
    LatLonPoint a, b;
    UI_REGION c{};
    if (!w.ClientArea(c) || !ToPosition(w, c.left, c.top, a) || !ToPosition(w, c.left, c.top + n, b)) return 0;
    return NavMath::RangeFromTo(a, b);
}

// Own field numbers: the kit numbers unnumbered fields from the window's id and moves the id on.
constexpr std::uint16_t kFirstField = 0xFE00;
}  // namespace

Form_Window::Form_Window(int left, int top, int width, int height, std::uint32_t windowFlags, std::uint16_t groupId)
    : Map_Window(left, top, width, height, false, windowFlags, 0, 0)
{
    // The new record supplies the window's id. Id and fallback copy are taken before the record is
    // moved into the list, and Build comes last because it looks the record up there.
    FormWindowState record(groupId, windowFlags, 0);
    record.window = {left, top, width, height};
    m_recordId = record.windowId;
    m_fallback = record;
    OpenFormWindows().push_back(std::move(record));
    Build();
}

Form_Window::Form_Window(const FormWindowState& record)
    : Map_Window(record.window.left, record.window.top, record.window.width, record.window.height, false,
                 record.windowFlags, 0, 0)
{
    // Adds nothing to OpenFormWindows: the record is expected to be in the list already. If it
    // isn't, State works on the copy kept here.
    m_recordId = record.windowId;
    m_fallback = record;
    const XYRect world(record.worldView[0], record.worldView[1], record.worldView[2], record.worldView[3]);
    // y grows upwards, so the first corner has the smaller x and the larger y. A record without a
    // real view, such as all zeros, leaves the view the base class set.
    if (world.corner2.x > world.corner1.x && world.corner1.y > world.corner2.y) SetWorldRect(world);
    Build();
}

// Shared by both constructors. Creates the title, the tool bar and, if possible, the icon, and
// enters the window in the menu bar.
void Form_Window::Build()
{
    // The window's number is the record's id, so a lookup by window id and one by record id lead
    // to the same window.
    numberId = m_recordId;
    FormWindowState& s = State();
    m_title = s.title.empty() ? s.DefaultTitle() : s.title;
    std::uint16_t field = kFirstField;
    auto add = [this, &field](UI_WINDOW_OBJECT* o) {
        o->numberId = field++;
        AddObject(o);
    };
    m_titleObject = new UIW_TITLE(m_title.c_str());
    add(m_titleObject);
    auto* bar = new UIW_TOOL_BAR;
    bar->numberId = field++;
    int left = 0;
    auto button = [&](UIW_BUTTON* b) {
        // Each button is created with the left value reached so far, and only then does its label
        // move it on by its length plus 3. After a "+" at 0 the next button starts at 4, and after
        // a "-" there the third starts at 8.
        left += static_cast<int>(std::strlen(b->GetText())) + 3;
        b->numberId = field++;
        bar->AddObject(b);
    };
    button(new Zoom_Button(left, 1, Text(kZoomInText, "+").c_str()));
    button(new Zoom_Button(left, 2, Text(kZoomOutText, "-").c_str()));
    button(new Action_Button(left, Action_Button::kFormationPrefs, 0, "Prefs"));
    button(new Action_Button(left, Action_Button::kSensorsWithStation, 0, "Sensors"));
    button(new Operation_Button(left, Operation_Button::kPatrolSector, 0, "Sector"));
    button(new Operation_Button(left, Operation_Button::kAirPatrolSector, 0, "Air"));
    button(new Operation_Button(left, Operation_Button::kAxisPick, 0, "Axis"));
    button(new Action_Button(left, Action_Button::kDetach, 0, "Detach"));
    PlaceBarButtons(*bar);
    AddObject(bar);
    // The minimised icon: the window works without one.
    const std::string* bytes = ResourceLoader::LoadBytes(0x30000);
    // The size is judged before the resource is freed, as the pointer must not be used after that.
    // These bytes are loaded just for this test; the icon is made from the resource id.
    const bool usable = bytes && bytes->size() >= kIconResourceBytes;
    if (bytes) ResourceLoader::Free(0x30000);
    if (usable) {
        auto* icon = new Orvanel_Icon(0x30000, m_title.c_str());
        add(icon);
        UIW_WINDOW::Request(141, icon, 0);
    } else if (!ResourceLoader::Files().empty()) {
        // Reported only when resource files are present. With none at all a missing icon is to be
        // expected, and the window simply goes without.
        ThreadSafe guard(GlobalUILock());
        ReportNonfatalError(Text(FormWindowState::kIconFailedText, "The formation window's icon could not be made."));
    }
    if (Menu_Bar* menu = Menu_Bar::Current()) menu->AddWindowMenuEntry(static_cast<std::uint16_t>(numberId), m_title);
}

// Also erases the record, so a closed window is neither saved nor opened again. The menu entry is
// removed by the record id, which has to equal the number it was added under in Build.
Form_Window::~Form_Window()
{
    if (Menu_Bar* menu = Menu_Bar::Current()) menu->RemoveWindowMenuEntry(m_recordId);
    std::vector<FormWindowState>& all = OpenFormWindows();
    all.erase(std::remove_if(all.begin(), all.end(), [this](const FormWindowState& s) { return s.windowId == m_recordId; }),
              all.end());
}

// Searches anew on each call. The reference points into a vector, so it becomes invalid when a
// formation window is opened or closed; fetch it again and don't keep it across such calls. If the
// record is gone, the window's own copy is returned, and changes to that reach no save.
FormWindowState& Form_Window::State()
{
    for (FormWindowState& s : OpenFormWindows())
        if (s.windowId == m_recordId) return s;
    return m_fallback;
}

std::string Form_Window::MapTitle() const { return m_title; }

// The title is held in four places that have to change together: the window's copy, the record for
// saving, the title bar and the menu entry.
void Form_Window::SetMapTitle(const std::string& title)
{
    m_title = title;
    State().title = title;
    if (m_titleObject) m_titleObject->SetTitle(title.c_str());
    if (Menu_Bar* menu = Menu_Bar::Current())
        menu->SetWindowMenuEntryText(static_cast<std::uint16_t>(numberId), WindowMenuEntryText(numberId, title));
}

// What a save needs of the window itself.
void Form_Window::SyncRecord()
{
    FormWindowState& s = State();
    // A minimised window has only its icon's place on the screen, so the region it will return to
    // is recorded instead.
    const UI_REGION& r = IsMinimized() ? restoreRegion : screenRegion;
    // Regions include their last pixel: 10 to 409 is a width of 400. An empty region leaves the
    // place recorded before.
    if (r.right > r.left) s.window = {r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1};
    s.minimised = IsMinimized() ? 1 : 0;
    const XYRect& w = WorldRect();
    s.worldView = {w.corner1.x, w.corner1.y, w.corner2.x, w.corner2.y};
    const UI_REGION& sr = ScreenRect();
    s.screenView = {sr.left, sr.top, sr.right, sr.bottom};
    s.windowFlags = displayFlags;
}

void Form_Window::ToggleGroupDisplay()
{
    FormWindowState& s = State();
    // The window's flags go into the record first and come back afterwards; without the first
    // copy, the toggle would work on old flags and undo changes made to the window since.
    s.windowFlags = displayFlags;
    s.ToggleGroupDisplay();
    displayFlags = s.windowFlags;
    Redraw();
}

// False without a group, without a known position for it, or when the map can't place it. The
// const_cast is there because GroupId isn't const.
bool Form_Window::GroupScreenPoint(XYPoint& out) const
{
    LatLonPoint at;
    const std::uint16_t group = const_cast<Form_Window*>(this)->GroupId();
    return group && GetDisplayPosition(group, at) && ToScreen(*this, at, out);
}

// Measures from the group to the pointer; the bearing comes out between 0 and a full circle. On
// failure neither output is touched.
bool Form_Window::RangeBearingTo(int x, int y, std::int32_t& range, std::int32_t& bearing) const
{
    LatLonPoint at, to;
    const std::uint16_t group = const_cast<Form_Window*>(this)->GroupId();
    if (!group || !GetDisplayPosition(group, at) || !ToPosition(*this, x, y, to)) return false;
    RangeBearing rb;
    NavMath::RangeAndBearing(at, to, rb);
    range = rb.range, bearing = Normal(rb.bearing);
    return true;
}

// Two fifths of the ground length that kWidth pixels cover, so the arc keeps its size on the
// screen at every zoom. DrawFormation and Press both use it, which keeps the arc seen and the arc
// hit the same. It is 0 when the view can't be measured.
std::int32_t Form_Window::ArcRadius() const { return PixelsRange(*this, kWidth) * 2 / 5; }

void Form_Window::MapUpdate_Window(const UI_REGION& rect, bool force)
{
    const Arena* world = CurrentWorld();
    const std::uint32_t now = world ? static_cast<std::uint32_t>(world->GameTime()) : 0;
    // The record decides whether an update is due; when it isn't, neither map nor formation is
    // painted. Without a world the time counts as 0.
    if (!State().BeginUpdate(now, force)) return;
    // Forced, because the decision has already been made above. The map has to come first or it
    // would cover the formation.
    Map_Window::MapUpdate_Window(rect, true);
    DrawFormation();
    SyncRecord();
}

// Draws an arc clockwise from one bearing to the other as short straight lines of at most 10
// degrees. When the end is smaller than the start, the arc passes through north.
void Form_Window::Polyline(const LatLonPoint& centre, std::int32_t range, std::int32_t from, std::int32_t to, std::int32_t colour)
{
    // From 350 to 20 degrees the span is 20 + 360 - 350 = 30, giving 4 steps of 7.5 degrees. A
    // ring, with a span one unit short of the circle, gets 36 steps. Equal bearings give no arc,
    // not a ring.
    const std::int64_t span = to >= from ? std::int64_t{to} - from : std::int64_t{to} + kFullCircle - from;
    const int steps = std::max(2, static_cast<int>(span / (10 * kDegree)) + 1);
    XYPoint last{};
    for (int i = 0; i <= steps; ++i) {
        LatLonPoint p;
        NavMath::PointAtRangeBearing(range, p, centre, Normal(from + span * i / steps));
        XYPoint s;
        // A point that can't be placed ends the arc there; what is already drawn stays.
        if (!ToScreen(*this, p, s)) return;
        if (i) ScreenLine(last.x, last.y, s.x, s.y, colour);
        last = s;
    }
}

// Brings the bearing into range itself, so callers may pass an axis bearing minus its half width
// even when that is below zero.
void Form_Window::Ray(const LatLonPoint& centre, std::int32_t range, std::int32_t bearing, std::int32_t colour)
{
    LatLonPoint end;
    NavMath::PointAtRangeBearing(range, end, centre, Normal(bearing));
    XYPoint a, b;
    if (ToScreen(*this, centre, a) && ToScreen(*this, end, b)) ScreenLine(a.x, a.y, b.x, b.y, colour);
}

// Paints from the record's display flags. The edge ticks need only a client area; everything after
// them needs the group's position and is left out without it.
void Form_Window::DrawFormation()
{
    FormWindowState& s = State();
    UI_REGION c{};
    if (!ClientArea(c)) return;
    if (s.displayFlags & FormWindowState::kShowEdgeTicks) {
        const int mx = (c.left + c.right) / 2, my = (c.top + c.bottom) / 2;
        ScreenLine(mx, c.top, mx, c.top + 5, kRingColour);
        ScreenLine(mx, c.bottom - 5, mx, c.bottom, kRingColour);
        ScreenLine(c.left, my, c.left + 5, my, kRingColour);
        ScreenLine(c.right - 5, my, c.right, my, kRingColour);
    }
    LatLonPoint centre;
    if (!s.groupId || !GetDisplayPosition(s.groupId, centre)) return;
    if (s.displayFlags & FormWindowState::kShowRings) {
        for (std::uint32_t range : s.rangeRings) {
            // A zero marks an empty ring slot.
            if (!range) continue;
            // Rings are stored unsigned but the navigation functions take a signed range, so
            // larger values are held to the signed maximum.
            const auto r = static_cast<std::int32_t>(std::min<std::uint32_t>(range, 0x7FFFFFFF));
            Polyline(centre, r, 0, kFullCircle - 1, kRingColour);
            char label[32];
            // A mile is 4096 units: a ring of 6144 is labelled "1.5". The label appears four
            // times, due north, east, south and west.
            std::snprintf(label, sizeof label, "%.1f", r / 4096.0);
            for (int q = 0; q < 4; ++q) {
                LatLonPoint p;
                NavMath::PointAtRangeBearing(r, p, centre, q * 90 * kDegree);
                XYPoint at;
                if (ToScreen(*this, p, at)) ScreenText(at.x + 2, at.y + 2, label, kRingColour);
            }
        }
    }
    const std::int32_t radius = ArcRadius();
    if ((s.displayFlags & FormWindowState::kShowAxes) && radius > 0) {
        for (std::uint16_t i = 0; i < FormWindowState::kAxisCount; ++i) {
            const std::int32_t bearing = GetGroupAxisBearing(s.groupId, i);
            // A negative bearing means that the group has no such axis.
            if (bearing < 0) continue;
            // A quarter longer than the arc, so the axis and its label reach beyond it.
            Ray(centre, radius * 5 / 4, bearing, kAxisColour);
            LatLonPoint end;
            NavMath::PointAtRangeBearing(radius * 5 / 4, end, centre, Normal(bearing));
            XYPoint at;
            const std::string label = Text(kAxisLabelText + i, i == 0 ? "Axis 1" : i == 1 ? "Axis 2" : "Axis 3");
            if (ToScreen(*this, end, at)) ScreenText(at.x + 2, at.y - 10, label.c_str(), kAxisColour);
            // From here on only the current axis is drawn, the one Press and Release edit.
            if (i != s.currentAxis) continue;
            const std::int32_t half = GetGroupAxisWidth(s.groupId, i);
            // The width is kept as a half, measured to each side: a bearing of 10 degrees with a
            // half of 30 gives an arc from 340 to 40.
            Polyline(centre, radius, Normal(std::int64_t{bearing} - half), Normal(std::int64_t{bearing} + half), kCurrentAxisColour);
            if (s.displayFlags & FormWindowState::kShowAxisEdges) {
                Ray(centre, radius, std::int64_t{bearing} - half, kCurrentAxisColour);
                Ray(centre, radius, std::int64_t{bearing} + half, kCurrentAxisColour);
            }
        }
    }
    if (IsSectorMode(MapCommandMode())) {
        // The sector being drawn stands in for the member's own.
        const std::array<std::int32_t, 4> drawn = DrawnSectorFrom(centre);
        // Elements 0 and 1 are ranges, 2 and 3 bearings, and the arcs run clockwise from element 3
        // to element 2. Without an outer range there is nothing to draw yet.
        if (drawn[1] <= 0) return;
        Polyline(centre, drawn[0], drawn[3], drawn[2], kSectorColour);
        Polyline(centre, drawn[1], drawn[3], drawn[2], kSectorColour);
        Ray(centre, drawn[1], drawn[2], kSectorColour);
        Ray(centre, drawn[1], drawn[3], kSectorColour);
        return;
    }
    // The station query takes no group, so the selected unit's group is compared first; otherwise
    // a member of another formation would have its sector drawn round this centre.
    RangeBearingPair inner, outer;
    if ((s.displayFlags & FormWindowState::kShowSelectedSector) && SelectedUnitId() &&
        GetUnitGroupId(SelectedUnitId()) == s.groupId && GetCurrentMemberStationSector(inner, outer) && outer.range > 0) {
        Polyline(centre, inner.range, inner.bearing, outer.bearing, kSectorColour);
        Polyline(centre, outer.range, inner.bearing, outer.bearing, kSectorColour);
    }
}

// ---- the mouse ----

void Form_Window::DrawDrag()
{
    // Without a position for the group nothing is drawn and the flag keeps its value, so it still
    // tells what is on the screen.
    LatLonPoint at;
    if (!GetDisplayPosition(GroupId(), at)) return;
    DrawDragLine(-1, *this, at, false);
    // Every call flips the flag: callers rely on a second call with the same end point taking the
    // line away again.
    m_dragShown = !m_dragShown;
}

// Adds the unit under the pointer to the multiple selection or takes it out if it is there. The
// formation's own group can't be chosen this way, and empty ground changes nothing.
void Form_Window::ToggleMember(int x, int y)
{
    XYRect box;
    SetPickBox(box, x, y);
    MapRect r;
    if (!MapBoxOf(box, r)) return;
    const std::uint16_t found = FindUnitInRect(0, displayFlags, 0, r);
    if (!found || found == State().groupId) return;
    std::vector<std::uint16_t> ids = SelectedUnitIds();
    auto at = std::find(ids.begin(), ids.end(), found);
    if (at != ids.end()) ids.erase(at);
    else ids.push_back(found);
    SetSelectedUnitIds(ids);
    Redraw();
}

// Tries targets in a fixed order: a unit, a range ring, the current axis, and finally a plain
// measuring line. A press on a unit only selects and starts no drag. Returns false when the
// pointer's range can't be measured, and the event then goes to the base window.
bool Form_Window::Press(int x, int y)
{
    FormWindowState& s = State();
    // A member under the pointer becomes the selected unit; axis edits go to its station's axis.
    XYRect box;
    SetPickBox(box, x, y);
    MapRect r;
    if (MapBoxOf(box, r)) {
        const std::uint16_t found = FindUnitInRect(0, displayFlags, 0, r);
        if (found && found != s.groupId) {
            SelectUnitOnMap(found);
            s.PickUnit(found);
            Redraw();
            return true;
        }
    }
    std::int32_t range = 0, bearing = 0;
    if (!RangeBearingTo(x, y, range, bearing)) return false;
    // Five pixels turned into a ground length, so the reach feels alike at every zoom. At least 1,
    // should the view not be measurable.
    const std::int32_t tolerance = std::max(PixelsRange(*this, kHitPixels), 1);
    if (s.displayFlags & FormWindowState::kShowRings)
        for (std::size_t slot = 0; slot < s.rangeRings.size(); ++slot)
            if (s.rangeRings[slot] && std::abs(static_cast<std::int64_t>(s.rangeRings[slot]) - range) <= tolerance) {
                s.TakeRangeRing(slot);
                m_drag = Drag::Ring;
                break;
            }
    // Only the current axis can be grabbed, and only while axes are shown and no ring was hit.
    const std::int32_t axisBearing = GetGroupAxisBearing(s.groupId, s.currentAxis);
    if (m_drag == Drag::None && (s.displayFlags & FormWindowState::kShowAxes) && axisBearing >= 0) {
        const std::int32_t half = GetGroupAxisWidth(s.groupId, s.currentAxis);
        const std::int32_t off = CircularBearingDifference(bearing, axisBearing);
        const std::int32_t radius = ArcRadius();
        const bool onArc = std::abs(range - radius) <= tolerance && off <= half;
        // How far the pointer is from the nearer edge: with a half width of 30 degrees, a press 32
        // degrees off the axis is 2 from the edge and within the limit of 3.
        const std::int32_t edgeOff = std::abs(off - half);
        // Close to the centre all bearings crowd together, so a press within the tolerance of it
        // doesn't count as an edge.
        const bool onEdge = range < radius + tolerance && range > tolerance && edgeOff <= 3 * kDegree;
        // The edge goes first: where edge and arc meet both tests hold, and the press is to change
        // the width.
        if (onEdge) m_drag = Drag::AxisEdge;
        else if (onArc) m_drag = Drag::AxisArc;
    }
    if (m_drag == Drag::None) m_drag = Drag::Measure;
    // Needed when an arc is dragged, where Release turns the axis by the difference from this
    // bearing.
    m_dragStartBearing = bearing;
    SetDragEndPoint(x, y);
    if (m_drag == Drag::Ring) Redraw();
    DrawDrag();
    return true;
}

// The line has to be taken away before the end point changes, as it can only be removed where it
// was drawn.
void Form_Window::Move(int x, int y)
{
    if (m_dragShown) DrawDrag();
    SetDragEndPoint(x, y);
    DrawDrag();
}

void Form_Window::Release(int x, int y)
{
    // Taken away while the end point is still the one it was drawn with.
    if (m_dragShown) DrawDrag();
    FormWindowState& s = State();
    std::int32_t range = 0, bearing = 0;
    const bool measured = RangeBearingTo(x, y, range, bearing);
    // Cleared before anything is stored, so the drag is over even when the pointer can't be
    // measured; the edit is then dropped.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (measured) {
        switch (drag) {
        case Drag::Ring:
        case Drag::Measure:
            // Both a moved ring and a measuring line end as a ring at the range of release. A
            // release on the centre stores none.
            if (range > 0) s.StoreRangeRing(static_cast<std::uint32_t>(range));
            break;
        case Drag::AxisArc: {
            const std::int32_t axisBearing = GetGroupAxisBearing(s.groupId, s.currentAxis);
            const std::int32_t half = GetGroupAxisWidth(s.groupId, s.currentAxis);
            // The axis turns by as much as the pointer did, without jumping to it. With an axis at
            // 90, a half width of 30, a press at 100 and a release at 120 degrees, the turn is 20
            // and the ends become 80 and 140, whose middle is 110.
            const std::int64_t turn = std::int64_t{bearing} - m_dragStartBearing;
            const std::int32_t end1 = Normal(std::int64_t{axisBearing} - half + turn), end2 = Normal(std::int64_t{axisBearing} + half + turn);
            SetGroupAxisBearing(s.currentAxis, FormWindowState::AxisBearingFromArc(end1, end2), s.groupId);
            break;
        }
        case Drag::AxisEdge:
            // Dragging one edge moves both, because a single half width is stored for the two
            // sides.
            SetGroupAxisWidth(s.currentAxis, FormWindowState::AxisHalfWidthFromEdge(GetGroupAxisBearing(s.groupId, s.currentAxis), bearing),
                              s.groupId);
            break;
        case Drag::None: break;
        }
    }
    Redraw();
}

// Sorts mouse events by the current command mode first, then by button state. A minimised window
// leaves everything to the base window, since there is no map to act on.
int Form_Window::HandleEvent(UI_EVENT& event)
{
    if (IsMinimized()) return UIW_WINDOW::HandleEvent(event);
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kEsc) {
        // Esc ends both the map command mode and a drag in progress; the line is removed before
        // the drag is forgotten.
        SetMapCommandMode(0);
        if (m_dragShown) DrawDrag();
        m_drag = Drag::None;
        Redraw();
        return 0;
    }
    if (event.type == UIEventCode::Mouse) {
        const int raw = event.rawCode & 0xFFFF;
        const int x = event.position.column, y = event.position.line;
        UI_REGION c{};
        const bool inside = ClientArea(c) && x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
        ThreadSafe guard(GlobalUILock());
        // The editors' place-unit mode takes a press in the map before the formation's own handling.
        if (raw == kPress && inside && MapCommandMode() == mapmode::kPlaceUnit && OnClickPlaceUnit(x, y)) return 0;
        // The sector buttons' clicks set the drawn sector's corners, as on every map.
        if (IsSectorMode(MapCommandMode())) return Map_Window::HandleEvent(event);
        // Tested before the plain press, so these presses change the multiple selection and don't
        // start a drag.
        if ((raw == kPressShift || raw == kPressCtrl || raw == kPressShiftCtrl) && inside) {
            ToggleMember(x, y);
            return 0;
        }
        if (raw == kPress && inside && Press(x, y)) return 0;
        if (raw == kHeld && m_drag != Drag::None) {
            // Held inside the client area, so the drag line isn't drawn over the frame or other
            // windows when the pointer leaves the map.
            Move(std::clamp(x, c.left, c.right), std::clamp(y, c.top, c.bottom));
            return 0;
        }
        if (raw == kRelease && m_drag != Drag::None) {
            Release(x, y);
            return 0;
        }
        // Left-over presses, moves and releases go straight to UIW_WINDOW, past Map_Window, whose
        // own mouse handling would otherwise act on them.
        if (raw == kPress || raw == kHeld || raw == kRelease) return UIW_WINDOW::HandleEvent(event);
    }
    return Map_Window::HandleEvent(event);
}

// ---- preferences and detaching ----

void Form_Window::OpenPreferences()
{
    auto spec = NewDialogSpec(kPreferencesLayout, ApplyFormWindowPreferences);
    // The dialog carries the window's number and not a pointer, because the window may be closed
    // before the dialog is answered.
    spec->data = numberId;
    // The ticks are worked out from the record, so it must first receive the window's present
    // flags.
    State().windowFlags = displayFlags;
    for (bool tick : State().CurrentPreferences()) AddCheckItem(*spec, tick);
    ShowDialog("Formation Window Preferences", kPreferencesLayout, std::move(spec), true);
}

// Runs when the dialog is answered. Finds the window again by its number and does nothing if it
// has gone or too few ticks came back. The ticks are matched by position, so their order must stay
// the one OpenPreferences added them in.
void ApplyFormWindowPreferences(DialogSpec& spec)
{
    ThreadSafe guard(GlobalUILock());
    UI_WINDOW_MANAGER* windows = Kit().windowManager;
    auto* w = windows ? dynamic_cast<Form_Window*>(FindWindowById(windows, static_cast<std::uint16_t>(spec.data))) : nullptr;
    if (!w || spec.checks.size() < FormWindowState::kPreferenceItems) return;
    FormWindowState::PreferenceTicks ticks{};
    for (std::size_t i = 0; i < ticks.size(); ++i) ticks[i] = spec.checks[i];
    w->State().ApplyPreferences(ticks);
    // The record now holds the new flags; without copying them back, the window would go on
    // painting by the old ones.
    w->displayFlags = w->State().windowFlags;
    UpdateAllWindows(1);
}

// Detaches the selected unit first and then the multiple selection, and afterwards clears both, so
// that no detached unit stays selected in the formation.
void Form_Window::DetachSelection()
{
    const std::uint16_t group = GroupId();
    std::vector<std::uint16_t> ids = SelectedUnitIds();
    if (const std::uint16_t selected = SelectedUnitId()) ids.insert(ids.begin(), selected);
    for (std::uint16_t id : ids) DetachUnitFromGroup(id, group);
    SetSelectedUnitId(0);
    SetSelectedUnitIds({});
    Redraw();
}

// ---- opening ----

Form_Window* OpenFormationWindow(Map_Window& map)
{
    // Opens a window on the group of the selected unit, or returns null if that unit has none, the
    // group can't be found or placed, or there is no window manager or projected map.
    UI_WINDOW_MANAGER* windows = Kit().windowManager;
    const Map* world = CurrentMap();
    const std::uint16_t group = GetUnitGroupId(SelectedUnitId());
    Group* g = group ? FindGroup(group) : nullptr;
    LatLonPoint at;
    if (!windows || !world || !world->Projection() || !g || !GetDisplayPosition(group, at)) return nullptr;
    // The group's extent, at least two miles, as a square view round its position.
    const std::int32_t radius = std::max<std::int32_t>(GetGroupRadius(*g) * 3 / 2, 2 * 4096);
    // The radius is one and a half times the group's: 4096 gives 6144 and is raised to 8192, while
    // 8192 gives 12288. Points that far north and east are then projected to learn its size in map
    // units.
    LatLonPoint north, east;
    NavMath::PointAtRangeBearing(radius, north, at, 0);
    NavMath::PointAtRangeBearing(radius, east, at, 90 * kDegree);
    XYPoint c, n, e;
    world->ToMapXY(at, c);
    world->ToMapXY(north, n);
    world->ToMapXY(east, e);
    // The larger of the two offsets serves both directions, which makes the view square; at least
    // 1 keeps it from being empty.
    const std::int32_t half = std::max({std::abs(n.y - c.y), std::abs(e.x - c.x), 1});
    const XYRect& bound = world->XYBoundary();
    // Each side is held to the map's boundary, so near an edge the view is no longer square or
    // centred on the group. The first corner has the larger y.
    XYRect view(std::max<std::int32_t>(c.x - half, bound.corner1.x), std::min<std::int32_t>(c.y + half, bound.corner1.y),
                std::min<std::int32_t>(c.x + half, bound.corner2.x), std::max<std::int32_t>(c.y - half, bound.corner2.y));
    // Starts from the opening map's flags, with a fixed set of bits cleared and one set: 0xFFF
    // becomes 0x601, and 0 becomes 0x400.
    const std::uint32_t flags = (map.displayFlags & ~0x9FEu) | 0x400u;
    ThreadSafe guard(GlobalUILock());
    auto* w = new Form_Window(map.screenRegion.left + 15, map.screenRegion.top + 10, Form_Window::kWidth, Form_Window::kHeight,
                              flags, group);
    // Set before the window is added, so its first painting already shows the group.
    w->SetWorldRect(view);
    windows->AddWindow(w);
    return w;
}

// The answer 0 covers an id outside the formation windows' range, a window no longer open and a
// window without a group.
std::uint16_t GetFormationWindowUnit(std::uint16_t windowId)
{
    if (windowId < kFirstFormWindowId || windowId > 65000) return 0;
    ThreadSafe guard(GlobalUILock());
    auto* form = dynamic_cast<Form_Window*>(FindWindowById(Kit().windowManager, windowId));
    return form ? form->GroupId() : 0;
}

bool GetFormationEditData(int& stationIndex, Form_Window::StationEdit& values)
{
    const int id = PendingStationWindow();
    // Tested on the full integer, before the cast to 16 bits could turn an unsuitable value into a
    // valid id. On false the outputs are left alone.
    if (id < kFirstFormWindowId || id > 65000) return false;
    ThreadSafe guard(GlobalUILock());
    auto* form = dynamic_cast<Form_Window*>(FindWindowById(Kit().windowManager, static_cast<std::uint16_t>(id)));
    if (!form) return false;
    stationIndex = form->EditedStationIndex();
    values = form->EditedStationValues();
    return true;
}

bool GetFormationWindowSector(std::uint16_t windowId, RangeBearingPair& inner, RangeBearingPair& outer)
{
    if (windowId < kFirstFormWindowId || windowId > 65000) return false;
    ThreadSafe guard(GlobalUILock());
    auto* form = dynamic_cast<Form_Window*>(FindWindowById(Kit().windowManager, windowId));
    if (!form || !form->HasEditedStation()) return false;
    const Form_Window::StationEdit& v = form->EditedStationValues();
    // The ranges may have been entered in either order, so they are sorted here. Values of 8192,
    // 4096, 90 and 30 degrees give an inner corner of 4096 at 30 and an outer one of 8192 at 90.
    inner = {std::min(v[0], v[1]), v[3]};
    outer = {std::max(v[0], v[1]), v[2]};
    return true;
}

void OpenFormationWindowsOfRecords()
{
    UI_WINDOW_MANAGER* windows = Kit().windowManager;
    if (!windows) return;
    // A copy, so the loop stays valid even if the shared list changes while windows are being
    // opened.
    const std::vector<FormWindowState> records = OpenFormWindows();
    for (const FormWindowState& record : records) {
        // Records whose window is already open are passed over, so a repeated call doesn't open a
        // second window on the same record.
        bool open = false;
        for (UI_WINDOW_OBJECT* o = windows->First(); o && !open; o = UIW_WINDOW::Next(o))
            open = o->numberId == record.windowId && dynamic_cast<Form_Window*>(o);
        if (open) continue;
        ThreadSafe guard(GlobalUILock());
        windows->AddWindow(new Form_Window(record));
    }
}
