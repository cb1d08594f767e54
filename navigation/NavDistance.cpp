/*
 * Computes the great-circle range first, since that value decides whether the short-range formulas
 * are used; exactly one degree keeps it.
 */
#include "navigation/NavDistance.h"

#include "Math/FixedPoint.h"

std::int32_t NavDistance(const LatLonPoint& a, const LatLonPoint& b)
{
    const std::int32_t range = NavMath::GreatCircleRange(a, b);
    if (range >= fixedpoint::kDegree) return range;
    RangeBearing rb;
    if (NavMath::NeedsSphericalForm(a, b)) {
        NavMath::SphericalRangeBearing(a, b, rb);
        return rb.range;
    }
    return NavMath::FlatRangeBearing(rb, a, b);
}
