#pragma once
// The pen of the map window being drawn: the projections, polygons, tiles and unit drawing put their lines
// and points on it. The map window installs itself at the start of every redraw; without a window being
// drawn every call does nothing.
#include <cstdint>

#include "Math/XYPoint.h"

class IMainMapPen {
public:
    virtual void MoveTo(const XYPoint& p) = 0;
    virtual void LineTo(const XYPoint& p, std::int32_t colour) = 0;
    /// A point of interest (the terrain grid's point layers); by default a line of length zero.
    virtual void DrawPoint(const XYPoint& p, std::int32_t colour) {
        MoveTo(p);
        LineTo(p, colour);
    }
    /// World units per pixel of the window (integer division; 0 when the window has no width). The
    /// tiles pick their detail level from it.
    virtual std::int32_t WorldUnitsPerPixel() const { return 0; }

protected:
    ~IMainMapPen() = default;
};

/// Installs (or with null removes) the pen of the map window being drawn. UI thread only.
void SetMainMapPen(IMainMapPen* pen);
IMainMapPen* MainMapPen();
bool MainMapWindowExists();

void MainMapMoveTo(const XYPoint& p);
/// Draws from the pen to `p` in a palette colour and moves the pen there.
void MapLineTo(const XYPoint& p, std::int32_t colour);
/// As MapLineTo; nothing without a map window being drawn.
void MainMapLineTo(const XYPoint& p, std::int32_t colour);
/// As MainMapLineTo through the display's line operation (the unit drawing's form).
void MainMapDisplayLineTo(const XYPoint& p, std::int32_t colour);

/// Draws a point of interest on the map window being drawn in a palette colour; nothing without one.
void DrawMapPoint(const XYPoint& p, std::int32_t colour);

class LatLonPoint;
class XYRect;

/// Chord length in map-plane units below which a curve piece is drawn straight, and the slope change
/// below which it is straight enough.
constexpr std::int32_t kCurveChord = 20480;
constexpr double kCurveSlope = 0.05;

/// Draws the geographic segment from A (map-plane A') to B (B') as a curve that follows the projection:
/// halves are split while the chord is long and bends, halves wholly outside the view only move the pen.
/// The pen is expected at A'. Nothing without a map window being drawn or a current map.
void DrawMapCurve(const XYRect& view, const LatLonPoint& a, const XYPoint& aMap, const LatLonPoint& b,
                  const XYPoint& bMap, std::int32_t colour);
