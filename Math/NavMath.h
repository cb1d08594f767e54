#pragma once
// Navigation arithmetic of the simulation: ranges, bearings and points at range on the sphere measured
// in arc (1/4096 arc-minute = 1/4096 nm), with plane formulas at short range. Pure integer code.
#include <cstdint>

#include "Math/LatLonPoint.h"
#include "Math/Q7Rect.h"

/// Filled by the range-and-bearing operations.
struct RangeBearing {
    std::int32_t range = 0;    ///< 1/4096 nm
    std::int32_t bearing = 0;  ///< 1/4096 arc-minute clockwise from true north
};

class NavMath {
public:
    /// The whole world as a latitude/longitude box: (90N, 180W) to (90S, 180E).
    static Q7Rect WorldBox();

    static std::int32_t GreatCircleRange(const LatLonPoint& p, const LatLonPoint& q);
    /// True initial bearing at `q` toward `p`; 0 for a zero range.
    static std::int32_t GreatCircleBearing(const LatLonPoint& p, const LatLonPoint& q, std::int32_t range);
    /// From origin to target; the plane formula under one degree (its stored range carries +1), except
    /// near the poles or across a wide longitude difference, where the spherical form holds.
    static void RangeAndBearing(const LatLonPoint& origin, const LatLonPoint& target, RangeBearing& out);
    /// Above 89 degrees of latitude at either end, or longitudes more than 3 degrees apart, the plane
    /// formula is far off for short legs (two points 12 nm apart across the pole come out 18.8 nm apart,
    /// 90 degrees off course): short legs there take the spherical form.
    static bool NeedsSphericalForm(const LatLonPoint& a, const LatLonPoint& b);
    /// Haversine range and initial true bearing from `a` to `b` (exact range, no +1).
    static void SphericalRangeBearing(const LatLonPoint& a, const LatLonPoint& b, RangeBearing& out);
    /// Plane range and true bearing from `a` to `b`; stores the range + 1 and returns the range.
    static std::int32_t FlatRangeBearing(RangeBearing& out, const LatLonPoint& a, const LatLonPoint& b);
    /// Range and grid bearing from `origin` to `target` in the latitude/longitude plane (range + 1).
    static void FlatRangeBearingTo(const LatLonPoint& target, const LatLonPoint& origin, RangeBearing& out);

    /// Plane formula up to 10 nm, spherical beyond; longitude normalised, latitude held at the poles.
    static void PointAtRangeBearing(std::int32_t range, LatLonPoint& out, const LatLonPoint& start, std::int32_t bearing);
    static void FlatPointAtRangeBearing(std::int32_t range, LatLonPoint& out, const LatLonPoint& start, std::int32_t bearing);
    static void SphericalPointAtRangeBearing(LatLonPoint& out, std::int32_t range, const LatLonPoint& start, std::int32_t bearing);
    /// Displacement in the latitude/longitude grid by a grid bearing.
    static void FlatPointAtRangeBearingTo(std::int32_t range, LatLonPoint& out, const LatLonPoint& start, std::int32_t gridBearing);

    static std::int32_t Get_Bearing_From_Real_Angle(std::int32_t realAngle, const LatLonPoint& position);
    static std::int32_t Get_Real_Angle_From_Bearing(std::int32_t gridBearing, const LatLonPoint& position);
    /// True direction of grid bearing b minus that of grid bearing a (not normalised).
    static std::int32_t RealAngleDifference(std::int32_t a, std::int32_t b, const LatLonPoint& position);
};
