/*
 * Forwards drawing calls to whichever pen is installed and turns geographic segments into curves
 * made of short lines. One shared pointer holds the pen, and while it is null the drawing
 * functions do nothing. A curve is split at its geographic midpoint until a piece is short,
 * straight enough or out of view.
 */
#include "Map/MainMapPen.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "Map/Map.h"
#include "Math/XYRect.h"

namespace {
// Drawn on by the UI thread only, under the global UI lock.
IMainMapPen* gPen = nullptr;
}  // namespace

// The pointer is only borrowed, so it has to be cleared or replaced before its pen is destroyed.
void SetMainMapPen(IMainMapPen* pen) { gPen = pen; }
IMainMapPen* MainMapPen() { return gPen; }
bool MainMapWindowExists() { return gPen != nullptr; }

void MainMapMoveTo(const XYPoint& p) {
    if (gPen) gPen->MoveTo(p);
}
void MapLineTo(const XYPoint& p, std::int32_t colour) {
    if (gPen) gPen->LineTo(p, colour);
}
void MainMapLineTo(const XYPoint& p, std::int32_t colour) {
    if (gPen) gPen->LineTo(p, colour);
}
void MainMapDisplayLineTo(const XYPoint& p, std::int32_t colour) {
    if (gPen) gPen->LineTo(p, colour);
}
void DrawMapPoint(const XYPoint& p, std::int32_t colour) {
    if (gPen) gPen->DrawPoint(p, colour);
}

namespace {
double Slope(const XYPoint& from, const XYPoint& to) {
    const double dx = double(to.x) - double(from.x);
    // The largest finite value, not infinity: the difference of two vertical slopes is then 0
    // instead of NaN.
    if (dx == 0) return std::numeric_limits<double>::max();
    return (double(to.y) - double(from.y)) / dx;
}

void Curve(const Map& map, const XYRect& view, const LatLonPoint& a, const XYPoint& aMap, const LatLonPoint& b,
           const XYPoint& bMap, std::int32_t colour) {
    if (std::llabs(std::int64_t(bMap.x) - aMap.x) <= kCurveChord &&
        std::llabs(std::int64_t(bMap.y) - aMap.y) <= kCurveChord) {
        MainMapLineTo(bMap, colour);
        return;
    }
    LatLonPoint m;
    LatLonPoint::Midpoint(a, m, b);
    // Rounding can put the midpoint on an end; splitting again would then recurse without end.
    if (m == a || m == b) {
        MainMapLineTo(bMap, colour);
        return;
    }
    XYPoint mMap;
    map.ToMapXY(m, mMap);
    // Slopes 0.50 and 0.53 pass as straight, while 0.50 and 0.60 lead to a split.
    if (std::fabs(Slope(aMap, bMap) - Slope(aMap, mMap)) <= kCurveSlope) {
        MainMapLineTo(bMap, colour);
        return;
    }
    // Either branch leaves the pen at the midpoint, where the second half has to start.
    if (view.Contains(mMap) || view.Contains(aMap) || XYRect::SegmentCrosses(view, mMap, aMap))
        Curve(map, view, a, aMap, m, mMap, colour);
    else
        MainMapMoveTo(mMap);
    if (view.Contains(mMap) || view.Contains(bMap) || XYRect::SegmentCrosses(view, bMap, mMap))
        Curve(map, view, m, mMap, b, bMap, colour);
    else
        MainMapMoveTo(bMap);
}
}  // namespace

void DrawMapCurve(const XYRect& view, const LatLonPoint& a, const XYPoint& aMap, const LatLonPoint& b,
                  const XYPoint& bMap, std::int32_t colour) {
    const Map* map = CurrentMap();
    if (!gPen || !map) return;
    Curve(*map, view, a, aMap, b, bMap, colour);
}
