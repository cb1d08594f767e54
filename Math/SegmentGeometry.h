#pragma once
// Straight-segment geometry on coordinate pairs taken as a flat plane (no wrap at 180 degrees).
#include "Math/LatLonPoint.h"
#include "Math/XYPoint.h"

/// Crossing of segment P1-P2 with Q1-Q2 in latitude/longitude, with a 1e-6 tolerance on the segment
/// parameters. On failure `out` is invalid.
bool SegmentIntersection(const LatLonPoint& p1, const LatLonPoint& p2, const LatLonPoint& q1,
                         const LatLonPoint& q2, LatLonPoint& out);

/// The same on map coordinates with exact bounds; on failure `out` is (0x7FFFFFFF, 0x7FFFFFFF).
bool XYSegmentIntersection(const XYPoint& p1, const XYPoint& p2, const XYPoint& q1, const XYPoint& q2,
                           XYPoint& out);

/// True when y >= x.
bool DoubleAtLeast(double x, double y);
