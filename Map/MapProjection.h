#pragma once
// A scenario map's projection between geographic points and map coordinates (both in angle units),
// with the longitude bookkeeping that lets boxes and segments cross the 180-degree meridian.
#include <cstdint>

#include "Math/LatLonPoint.h"
#include "Math/Q7Rect.h"
#include "Math/XYPoint.h"
#include "Math/XYRect.h"

class MapProjection {
public:
    virtual void LatLon_to_XY(const LatLonPoint& in, XYPoint& out) const = 0;
    /// Leaves `out` untouched for an invalid map point (x = 0x7FFFFFFF).
    virtual void XY_to_LatLon(const XYPoint& in, LatLonPoint& out) const = 0;
    /// The geographic box seen through a map rectangle, within the map boundary.
    virtual Q7Rect VisibleLatLonRect(const XYRect& view, const Q7Rect& boundary) const = 0;
    virtual void DrawMeridian(LatLonPoint from, LatLonPoint to) const = 0;
    virtual void DrawParallel(LatLonPoint from, LatLonPoint to) const = 0;
    virtual void AlignLongitude(const LatLonPoint& reference, const LatLonPoint& in, LatLonPoint& out) const = 0;
    virtual bool RectContains(Q7Rect box, LatLonPoint point) const;
    virtual Q7Rect SpanRect(LatLonPoint a, LatLonPoint b) const = 0;
    virtual bool RectsOverlap(Q7Rect box1, const Q7Rect& box2) const = 0;
    virtual bool CrossesDateLine(const LatLonPoint& a, const LatLonPoint& b) const = 0;
    virtual void FirstRectCrossing(Q7Rect box, LatLonPoint start, LatLonPoint end, LatLonPoint& out) const = 0;
    virtual std::int32_t GetOriginLatitude() const = 0;
    virtual bool MatchesParity(std::int32_t value) const = 0;
    virtual ~MapProjection() = default;

protected:
    /// Shared by both projections: the box test with the box's longitudes unwrapped across 180 degrees.
    static bool UnwrappedContains(Q7Rect box, LatLonPoint point);
    static bool BoxesOverlap(const Q7Rect& box1, const Q7Rect& box2);
    /// Unwraps across 180 degrees, runs the box's first crossing, wraps the result back.
    static void UnwrappedFirstCrossing(Q7Rect box, LatLonPoint start, LatLonPoint end, bool unwrap, LatLonPoint& out);
};
