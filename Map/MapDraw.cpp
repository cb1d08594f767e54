/*
 * Draws markers, range rings and sectors over the map as single screen lines on a Map_Window.
 * Range shapes start from a map-plane centre, which ToGeo turns into latitude and longitude; each
 * outline point is then found by range and bearing, projected by the current map and converted to
 * screen by the window. Arc cuts a sweep of bearings into chords and Chord draws one of them.
 * Sweeps are 64-bit and may run past a full turn, since bearings are normalized only when a point
 * is computed. The marked rectangle is one shared object that callers change through a reference.
 */
#include "Map/MapDraw.h"

#include <algorithm>
#include <cstdlib>

#include "Arena/EditorBuild.h"
#include "Map/Map.h"
#include "Map/Map_Window.h"
#include "Math/Angle.h"
#include "Math/NavMath.h"
#include "gameui/Game2UIQueries.h"
#include "common/GameErrors.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UI.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIDisplay.h"
#include "uikit/UIWindowObject.h"

namespace {
// Angles have 245760 units to the degree, so 90 degrees is 22118400. The full turn is 64-bit so
// that sums with it are computed wide.
constexpr std::int32_t kDeg90 = 22118400;
constexpr std::int64_t kDeg360 = 88473600;

// The outline reaches e pixels from the centre and its flat sides run g to either side. With e 3
// and g 1 the top goes from x-1 to x+1 at y-3, and the slant then drops to x+3, y-1.
void Octagon(Map_Window& w, int x, int y, int e, int g, std::int32_t c) {
    w.ScreenLine(x - g, y - e, x + g, y - e, c);
    w.ScreenLine(x + g, y - e, x + e, y - g, c);
    w.ScreenLine(x - g, y - e, x - e, y - g, c);
    w.ScreenLine(x - e, y - g, x - e, y + g, c);
    w.ScreenLine(x + e, y - g, x + e, y + g, c);
    w.ScreenLine(x - e, y + g, x - g, y + e, c);
    w.ScreenLine(x + e, y + g, x + g, y + e, c);
    w.ScreenLine(x - g, y + e, x + g, y + e, c);
}

// Draws nothing and returns false for id 0, without a current map, or when the unit has no display
// position.
bool UnitBoxAt(Map_Window& w, std::uint16_t id, int half, std::int32_t colour) {
    LatLonPoint at;
    const Map* map = CurrentMap();
    if (!id || !map || !GetDisplayPosition(id, at)) return false;
    XYPoint xy, s;
    map->ToMapXY(at, xy);
    w.WorldToScreen(s, xy);
    MapDraw::DrawBox(s.x, s.y, half, w, colour);
    return true;
}

bool ToGeo(const XYPoint& p, LatLonPoint& out) {
    const Map* map = CurrentMap();
    if (!map || !map->Projection()) {
        out.SetInvalid();
        return false;
    }
    map->Projection()->XY_to_LatLon(p, out);
    return true;
}

// Screen point of the position at a range and bearing from the centre.
XYPoint ScreenAt(Map_Window& w, const LatLonPoint& centre, std::int32_t range, std::int64_t bearing, LatLonPoint* geo = nullptr) {
    LatLonPoint p;
    NavMath::PointAtRangeBearing(range, p, centre, NormalizeBearing(bearing));
    if (geo) *geo = p;
    // Without a current map the point stays at the plane's origin, so the window still gets a
    // defined value to convert.
    XYPoint xy(0, 0), s;
    if (const Map* map = CurrentMap()) map->ToMapXY(p, xy);
    w.WorldToScreen(s, xy);
    return s;
}

// ScreenAt serves here only for its geographic points. MakeSegmentDrawable may move one end by a
// full turn, so the screen points have to be computed after it.
void Chord(Map_Window& w, const LatLonPoint& centre, std::int32_t range, std::int64_t from, std::int64_t to, std::int32_t c,
           bool dateLineTest) {
    LatLonPoint a, b;
    ScreenAt(w, centre, range, from, &a);
    ScreenAt(w, centre, range, to, &b);
    if (dateLineTest && !MakeSegmentDrawable(a, b)) return;
    const Map* map = CurrentMap();
    XYPoint ax(0, 0), bx(0, 0), as, bs;
    if (map) map->ToMapXY(a, ax), map->ToMapXY(b, bx);
    w.WorldToScreen(as, ax);
    w.WorldToScreen(bs, bx);
    w.ScreenLine(as.x, as.y, bs.x, bs.y, c);
}

// Draws whole 15-degree chords while more than one step is left, then one chord for the rest. A
// sweep of 40 degrees gives 0-15, 15-30 and 30-40; a full circle gives 23 chords and a last one
// from 345 to 360. The end must not lie before the start, so callers add a turn first.
void Arc(Map_Window& w, const LatLonPoint& centre, std::int32_t range, std::int64_t start, std::int64_t end, std::int32_t c,
         bool dateLineTest) {
    std::int64_t walk = start;
    while (walk + MapDraw::kRingStep < end) {
        Chord(w, centre, range, walk, walk + MapDraw::kRingStep, c, dateLineTest);
        walk += MapDraw::kRingStep;
    }
    Chord(w, centre, range, walk, end, c, dateLineTest);
}
}  // namespace

// A limit value falls to the smaller size: 1999 units per pixel gives 6, 2000 gives 4.
int MapDraw::MarkerSize(std::int32_t u) {
    if (u < 2000) return 6;
    if (u < 4000) return 4;
    if (u < 7000) return 3;
    if (u < 9000) return 2;
    return 1;
}

void MapDraw::DrawBox(int x, int y, int h, Map_Window& w, std::int32_t c) {
    w.ScreenLine(x - h, y + h, x + h, y + h, c);
    w.ScreenLine(x - h, y + h, x - h, y - h, c);
    w.ScreenLine(x + h, y + h, x + h, y - h, c);
    w.ScreenLine(x - h, y - h, x + h, y - h, c);
}

// The rectangle is created at the first call with equal corners, which HasMarkedRectangle reads as
// nothing marked.
Q7Rect& MarkedRectangle()
{
    static Q7Rect marked(0, 0, 0, 0);
    return marked;
}

bool HasMarkedRectangle()
{
    const Q7Rect& m = MarkedRectangle();
    return m.IsValid() && m.corner2.IsValid() && !(m.corner1 == m.corner2);
}

namespace {
// Only two opposite corners are projected; the sides take their x and y from these, so the box is
// upright on screen and the corners may come in either order.
void DrawMarkedRectangle(Map_Window& w)
{
    const Map* map = CurrentMap();
    if (!map || !HasMarkedRectangle()) return;
    XYPoint a, b, pa, pb;
    map->ToMapXY(MarkedRectangle().corner1, a);
    map->ToMapXY(MarkedRectangle().corner2, b);
    w.WorldToScreen(pa, a);
    w.WorldToScreen(pb, b);
    const std::int32_t c = mapcolours::kDragBox;
    w.ScreenLine(pa.x, pa.y, pb.x, pa.y, c);
    w.ScreenLine(pb.x, pa.y, pb.x, pb.y, c);
    w.ScreenLine(pb.x, pb.y, pa.x, pb.y, c);
    w.ScreenLine(pa.x, pb.y, pa.x, pa.y, c);
}
}  // namespace

void MapDraw::DrawPointOfInterest(int directive, const XYPoint& at, std::int32_t colour) {
    if (Map_Window* w = Map_Window::BeingDrawn()) DrawPointOfInterest(directive, w, colour, at);
}

void MapDraw::DrawPointOfInterest(int directive, Map_Window* window, std::int32_t colour, const XYPoint& at) {
    if (!window) return;
    Map_Window& w = *window;
    const int s = MarkerSize(w.UnitsPerPixel());
    // Boxes and the star use at least 4, so they stop shrinking when zoomed out, while the cross
    // goes on down to 1. Size 1 gives a box half size of 10 and a star tip at 15; size 6 gives 15
    // and 22.
    const int v = std::max(s, 4);
    XYPoint p;
    w.WorldToScreen(p, at);
    const int x = p.x, y = p.y;
    switch (directive) {
        case 0: {
            const int half = v * 10 / 4;
            UnitBoxAt(w, SelectedUnitId(), half, mapcolours::kSelectionBox);
            for (std::uint16_t id : SelectedUnitIds()) UnitBoxAt(w, id, half, mapcolours::kMultiSelectionBox);
            return;
        }
        case 2: {
            // At the smallest size the cross becomes two diagonals over a 2 by 2 pixel patch.
            if (s == 1) {
                w.ScreenLine(x, y, x + 1, y + 1, colour);
                w.ScreenLine(x, y + 1, x + 1, y, colour);
                return;
            }
            const UI_DISPLAY* d = Kit().display;
            // The arms grow with the display in whole multiples of 480 lines: 1080 lines give 2,
            // so size 4 makes arms of 8 pixels.
            const int dd = (d ? d->lines / 480 : 1) * s;
            w.ScreenLine(x + dd, y, x - dd, y, colour);
            w.ScreenLine(x, y + dd, x, y - dd, colour);
            return;
        }
        case 3: Octagon(w, x, y, 3, 1, colour); return;
        case 5: Octagon(w, x, y, 6, 2, colour); return;
        case 4:
            w.ScreenLine(x - 2, y + 1, x, y - 2, colour);
            w.ScreenLine(x, y - 2, x + 2, y + 1, colour);
            w.ScreenLine(x - 2, y + 1, x + 2, y + 1, colour);
            return;
        case 6: {
            // The star is skipped when its position is outside the window's world rectangle. It
            // also ignores the caller's colour.
            if (!w.WorldRect().Contains(at)) return;
            const int f = v * 15 / 4;
            const std::int32_t c = kStarColour;
            w.ScreenLine(x - v, y - v, x, y - f, c);
            w.ScreenLine(x + v, y - v, x, y - f, c);
            w.ScreenLine(x + v, y - v, x + f, y, c);
            w.ScreenLine(x + v, y + v, x + f, y, c);
            w.ScreenLine(x + v, y + v, x, y + f, c);
            w.ScreenLine(x - v, y + v, x, y + f, c);
            w.ScreenLine(x - v, y + v, x - f, y, c);
            w.ScreenLine(x - v, y - v, x - f, y, c);
            return;
        }
        case 7:
            // Outside the editor builds this directive drops into the default case and is reported
            // as unknown.
            if (EditorBuildSelected()) {
                DrawMarkedRectangle(w);
                return;
            }
            [[fallthrough]];
        default: {
            ThreadSafe guard(GlobalUILock());
            PostGameMessage("MapDraw::DrawPointOfInterest: unknown directive");
        }
    }
}

// Equal bearings, or no radials, give the full circle whatever the bearings are. The result simply
// hands back the range and end bearing passed in.
MapDraw::RingResult MapDraw::DrawRangeRing(Map_Window& w, std::int32_t start, std::int32_t end, std::int32_t range,
                                           std::int32_t colour, bool radials, const XYPoint& centreXY) {
    RingResult result{range, end};
    LatLonPoint centre;
    ToGeo(centreXY, centre);
    std::int64_t s = start, e = end;
    if (start != end && radials) {
        // An end before the start means the sweep passes north: 350 to 10 degrees becomes 350 to
        // 370.
        if (e < s) e += kDeg360;
        XYPoint c;
        w.WorldToScreen(c, centreXY);
        const XYPoint a = ScreenAt(w, centre, range, s), b = ScreenAt(w, centre, range, e);
        w.ScreenLine(c.x, c.y, a.x, a.y, colour);
        w.ScreenLine(c.x, c.y, b.x, b.y, colour);
    } else {
        s = 0;
        e = kDeg360;
    }
    Arc(w, centre, range, s, e, colour, true);
    return result;
}

// The equal bearings make this a full circle even though radials are asked for. Without a map or a
// display position the result is all zeros.
MapDraw::RingResult MapDraw::DrawUnitRangeRing(Map_Window& w, std::uint16_t unitId, std::int32_t range) {
    LatLonPoint at;
    const Map* map = CurrentMap();
    if (!map || !GetDisplayPosition(unitId, at)) return {};
    XYPoint xy;
    map->ToMapXY(at, xy);
    return DrawRangeRing(w, 0, 0, range, 3, true, xy);
}

void MapDraw::DrawRangeSector(Map_Window& w, std::int32_t colour, const XYPoint& centreXY, std::int32_t rangeA,
                              std::int32_t start, std::int32_t rangeB, std::int32_t end) {
    LatLonPoint centre;
    ToGeo(centreXY, centre);
    std::int64_t s = start, e = end;
    // Equal bearings are widened by one unit into a sliver in that direction, where DrawRangeRing
    // would draw a whole circle.
    if (e == s) e += 1;
    if (e < s) e += kDeg360;
    // The two straight sides run from one range to the other, not from the centre.
    for (std::int64_t b : {s, e}) {
        const XYPoint p = ScreenAt(w, centre, rangeA, b), q = ScreenAt(w, centre, rangeB, b);
        w.ScreenLine(p.x, p.y, q.x, q.y, colour);
    }
    // Without the date-line test each chord is drawn as computed, even with both ends off the map.
    Arc(w, centre, rangeB, s, e, colour, false);
    Arc(w, centre, rangeA, s, e, colour, false);
}

void MapDraw::DrawUnitRangeSector(Map_Window& w, std::uint16_t unitId, std::int32_t colour, std::int32_t rangeA,
                                  std::int32_t start, std::int32_t rangeB, std::int32_t end) {
    LatLonPoint at;
    const Map* map = CurrentMap();
    if (!map || !GetDisplayPosition(unitId, at)) return;
    XYPoint xy;
    map->ToMapXY(at, xy);
    DrawRangeSector(w, colour, xy, rangeA, start, rangeB, end);
}

// With west at 170 and east at -170 the difference is 340 degrees, so the shorter way crosses the
// date line and the corners stay. West 20 and east 10 are exchanged. Equal longitudes are
// exchanged too and return true.
bool SortCornersWestToEast(LatLonPoint& east, LatLonPoint& west) {
    const std::int64_t w = west.longitude, e = east.longitude;
    const std::int64_t d = std::llabs(w - e);
    const std::int64_t half = kDeg360 / 2;
    if ((w >= e && d <= half) || (w < e && d >= half)) {
        const LatLonPoint t = east;
        east = west;
        west = t;
        return true;
    }
    return false;
}

// With one end on the map at 170 degrees and the other off it at -170, the outer end moves to 190
// and the segment spans 20 degrees instead of 340. The moved longitude may lie beyond 180 degrees,
// so it suits drawing rather than storing. Without a current map the answer is false.
bool MakeSegmentDrawable(LatLonPoint& a, LatLonPoint& b) {
    const Map* map = CurrentMap();
    const bool aIn = map && map->Contains(a), bIn = map && map->Contains(b);
    if (aIn == bIn) return aIn;
    const LatLonPoint& in = aIn ? a : b;
    LatLonPoint& out = aIn ? b : a;
    if (in.longitude > kDeg90 && out.longitude < -kDeg90)
        out.longitude = static_cast<std::int32_t>(out.longitude + kDeg360);
    else if (in.longitude < -kDeg90 && out.longitude > kDeg90)
        out.longitude = static_cast<std::int32_t>(out.longitude - kDeg360);
    return true;
}
