// What a plain unit answers to the detection models; ships, submarines, planes and weapons override.
#include "Arena/Entities/Unit.h"

namespace {
constexpr std::int32_t kDegree = 245760;

// The platform's bow, side or stern value by the aspect angle (0 to 180 degrees off the bow).
std::int16_t ByAspect(const AspectSignature& s, std::int32_t aspect)
{
    const std::int32_t a = aspect < 0 ? -aspect : aspect;
    if (a < 45 * kDegree) return s.bow;
    if (a <= 135 * kDegree) return s.side;
    return s.stern;
}
}  // namespace

bool Unit::IsFlying() { return Q7Position::GetAltitudeBand() >= 6; }

std::int16_t Unit::GetRadarSignature(std::int32_t aspect, std::int32_t) { return ByAspect(radarSignature, aspect); }
std::int16_t Unit::GetVisualSignature(std::int32_t aspect, std::int32_t) { return ByAspect(visualSignature, aspect); }
std::int16_t Unit::GetInfraredSignature(std::int32_t aspect, std::int32_t) { return ByAspect(infraredSignature, aspect); }
std::int16_t Unit::GetActiveSonarSignature(std::int32_t, std::int32_t) { return 0; }
std::int16_t Unit::GetPassiveSonarSignature(std::int32_t, std::int32_t) { return radiatedNoise; }

bool Unit::LeavesContrail()
{
    const char t = TypeLetter();
    return (t == 'P' || t == 'W') && altitude > 2001.0 && altitude < 50001.0;
}
