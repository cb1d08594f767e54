/*
 * Solves the pursuit triangle in fixed point. The target's speed is split across and along the
 * line to the pursuer; the lead angle cancels the part across, and the part along it gives the
 * closing speed, from which time, course and meeting point follow. Cases without a solution return
 * early, with time_s telling InterceptPossible which kind it was.
 */
#include "Arena/Intercept.h"

#include <limits>

#include "Math/Angle.h"
#include "Math/FixedPoint.h"
#include "Math/NavMath.h"
#include "Math/Sine.h"
#include "common/DiagnosticHandlers.h"
#include "common/LongMath.h"

using namespace fixedpoint;

namespace {
const char* const kSource = "Arena\\intrcept";
constexpr std::int64_t kMaxHours = 255;
}  // namespace

bool Intercept(std::int32_t pursuerSpeed, const LatLonPoint& targetPos, std::int32_t targetCourse,
               std::int32_t targetSpeed, const LatLonPoint& pursuerPos, std::int32_t& course,
               std::int32_t& time_s, LatLonPoint& meet) {
    if (pursuerSpeed <= 0) {
        time_s = 0;
        return false;
    }
    RangeBearing rb;
    rb.range = NavMath::GreatCircleRange(pursuerPos, targetPos);
    rb.bearing = NavMath::GreatCircleBearing(targetPos, pursuerPos, rb.range);
    if (rb.range < kDegree) NavMath::FlatRangeBearing(rb, pursuerPos, targetPos);
    const std::int64_t range = rb.range;
    const std::int64_t bearing = rb.bearing;

    // aspect is the angle at the target between its course and the line to the pursuer: 0 is
    // straight at it, 180 straight away. A target due north on course 90 has back 180 and aspect
    // 90.
    const std::int64_t back = bearing < kDeg180 ? bearing + kDeg180 : bearing - kDeg180;
    const std::int32_t aspect = NormalizeBearing(back - targetCourse);
    if (aspect >= kDeg90 && aspect <= kDeg270 && targetSpeed >= pursuerSpeed) {  // moving away, no faster
        time_s = 0;
        return false;
    }
    // Speeds in angle units per hour, 64-bit so that no speed can overflow.
    const std::int64_t vt = std::int64_t{targetSpeed} * kArcMinute;
    const std::int64_t vp = std::int64_t{pursuerSpeed} * kArcMinute;
    const std::int64_t cross = ShiftRightFloor(FixedSine(aspect) * vt, kFractionBits);
    // No lead angle can match this much sideways speed, even if the target approaches: aspect 60
    // at 30 knots gives about 26 against a pursuer's 20. Passing the test keeps the arc sine's
    // ratio below 1.
    if (cross >= vp || -cross >= vp) {
        time_s = 0;
        return false;
    }
    const std::int32_t lead = FixedArcSine(LongMath::LongDivLong_TableShiftLeft(vp, cross, true, kSource, 199));
    course = lead;
    // Aspect 90, target 10 and pursuer 20 knots: lead 30 degrees, closing speed about 17.3 knots.
    const std::int64_t closing = ShiftRightFloor(Sine::Int_cos(lead) * vp, kFractionBits) +
                                 ShiftRightFloor(Sine::Int_cos(aspect) * vt, kFractionBits);
    if (closing == 0) {
        ReportError("Intercept: closingSpeed == 0");
        time_s = 0;
        return false;
    }
    if (closing < 0) {
        ReportError("Intercept: closingSpeed < 0");
        time_s = 0;
        return false;
    }
    // Whole hours are compared, so 255.9 still passes. On this return course holds just the lead
    // angle, not a bearing to steer.
    if (range / closing > kMaxHours) {
        time_s = -1;
        return false;
    }
    const std::int64_t hours = LongMath::LongDivLong_TableShiftLeft(closing, range, true, kSource, 257);  // 2^23
    // The lead can be negative, so the sum is wrapped; exactly 360 stays 360.
    std::int64_t c = bearing + lead;
    if (c < 0)
        c += kDeg360;
    else if (c > kDeg360)
        c -= kDeg360;
    course = static_cast<std::int32_t>(c);
    std::int64_t run = ShiftRightFloor(hours * vp, kFractionBits);
    if (run > std::numeric_limits<std::int32_t>::max()) run = std::numeric_limits<std::int32_t>::max();
    time_s = static_cast<std::int32_t>(ShiftRightFloor(hours * 3600, kFractionBits));
    if (targetSpeed != 0)
        NavMath::PointAtRangeBearing(static_cast<std::int32_t>(run), meet, pursuerPos, course);
    else
        meet = targetPos;
    return true;
}

bool InterceptPossible(const LatLonPoint& targetPos, std::int32_t targetCourse, std::int32_t targetSpeed,
                       const LatLonPoint& pursuerPos, std::int32_t& course, std::int32_t pursuerSpeed) {
    std::int32_t time_s = 0;
    LatLonPoint meet;
    return Intercept(pursuerSpeed, targetPos, targetCourse, targetSpeed, pursuerPos, course, time_s, meet) ||
           time_s == -1;
}
