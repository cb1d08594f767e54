#pragma once
// Pen of the main map window, as the projections and polygons draw on it. The map window installs
// its pen when it opens and removes it when it closes; without one every call does nothing.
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

protected:
    ~IMainMapPen() = default;
};

/// Installs (or with null removes) the main map window's pen. UI thread only.
void SetMainMapPen(IMainMapPen* pen);
bool MainMapWindowExists();

void MainMapMoveTo(const XYPoint& p);
/// Draws from the pen to `p` in a palette colour and moves the pen there.
void MapLineTo(const XYPoint& p, std::int32_t colour);
/// As MapLineTo; nothing without a main map window.
void MainMapLineTo(const XYPoint& p, std::int32_t colour);

/// Draws a point of interest on the main map in a palette colour; nothing without a main map window.
void DrawMapPoint(const XYPoint& p, std::int32_t colour);

class Map;
class LatLonPoint;
class XYRect;

/// Draws the segment between two positions on the main map, splitting it in halves (recursively) where
/// the projected line would bend; nothing without a main map window or a projection.
void MapDrawProjectedSegment(const Map& map, const XYRect& visible, const LatLonPoint& geoStart, const XYPoint& mapStart,
                             const LatLonPoint& geoEnd, const XYPoint& mapEnd, std::int32_t colour);
