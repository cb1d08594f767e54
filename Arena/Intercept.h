#pragma once
// Pursuit solution: the course a pursuer must steer to meet a target on a steady course and speed.
#include <cstdint>

#include "Math/LatLonPoint.h"

/// Speeds in whole knots; courses in angle units (0..360 degrees). True when a solution was found: then
/// `course` is the pursuer's course, `time_s` the time to intercept and `meet` the meeting point. On
/// failure `meet` is unchanged and `time_s` is -1 when a solution needs more than 255 hours, else 0.
bool Intercept(std::int32_t pursuerSpeed, const LatLonPoint& targetPos, std::int32_t targetCourse,
               std::int32_t targetSpeed, const LatLonPoint& pursuerPos, std::int32_t& course,
               std::int32_t& time_s, LatLonPoint& meet);

/// Whether a solution exists at all, however long it takes; `course` is whatever Intercept left there.
bool InterceptPossible(const LatLonPoint& targetPos, std::int32_t targetCourse, std::int32_t targetSpeed,
                       const LatLonPoint& pursuerPos, std::int32_t& course, std::int32_t pursuerSpeed);
