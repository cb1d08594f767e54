/*
 * Tests boxes, points and segments on longitudes moved past 180 degrees where needed, so plain
 * comparisons work. Box and points arrive as copies, so the shifts stay local.
 */
#include "Map/MapProjection.h"

#include "Math/FixedPoint.h"

using namespace fixedpoint;

bool MapProjection::RectContains(Q7Rect box, LatLonPoint point) const { return UnwrappedContains(box, point); }

bool MapProjection::UnwrappedContains(Q7Rect box, LatLonPoint point) {
    // A box from 170 to -170 becomes 170 to 190; a point at -175 becomes 185 and lies inside.
    if (box.corner2.longitude < 0 && box.corner1.longitude > 0) {
        box.corner2.longitude = Shifted(box.corner2.longitude, kDeg360);
        if (point.longitude < 0) point.longitude = Shifted(point.longitude, kDeg360);
    }
    return box.corner2.latitude <= point.latitude && point.latitude <= box.corner1.latitude &&
           box.corner1.longitude <= point.longitude && point.longitude <= box.corner2.longitude;
}

// Longitudes are compared as they stand, so both boxes must already share one unwrapped range.
// Touching edges overlap.
bool MapProjection::BoxesOverlap(const Q7Rect& b1, const Q7Rect& b2) {
    return b2.corner1.latitude >= b1.corner2.latitude && b1.corner2.longitude >= b2.corner1.longitude &&
           b1.corner1.latitude >= b2.corner2.latitude && b2.corner2.longitude >= b1.corner1.longitude;
}

void MapProjection::UnwrappedFirstCrossing(Q7Rect box, LatLonPoint start, LatLonPoint end, bool unwrap, LatLonPoint& out) {
    if (unwrap) {
        // Moved without a sign test: `unwrap` is only for a box whose east edge is negative.
        box.corner2.longitude = Shifted(box.corner2.longitude, kDeg360);
        if (start.longitude < 0) start.longitude = Shifted(start.longitude, kDeg360);
        if (end.longitude < 0) end.longitude = Shifted(end.longitude, kDeg360);
    }
    Q7Rect::FirstCrossing(box, out, start, end);
    // 185 goes back to -175; an invalid result is left as it is.
    if (out.IsValid() && out.longitude > kDeg180) out.longitude = Shifted(out.longitude, -kDeg360);
}
