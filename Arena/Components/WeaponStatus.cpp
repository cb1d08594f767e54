// Weapon: what the status window shows and what sensors see of it.
#include <algorithm>

#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Vessel.h"
#include "Arena/Entities/WorldAccessors.h"
#include "gameui/UnitStatusRecord.h"

namespace {

constexpr std::int32_t kDegree = 245760;

}  // namespace

void Weapon::GetStatus(UnitStatusRecord& r)
{
    Unit::GetStatus(r);
    r.className = typeCode.substr(0, 32);
    r.name = name.substr(0, 32);
    r.speed = std::to_string(speed.Get());
    std::string line = std::to_string(static_cast<long long>(altitude.Get())) + "m";
    if (IsMapLoaded() && IsOverLand()) line += ", " + std::to_string(static_cast<long long>(GetAltitudeAGL())) + "m AGL";
    line += " (band " + std::to_string(Q7Position::GetAltitudeBand()) + ")";
    r.altitude = line.substr(0, 32);
    r.course = std::to_string(GetCourse() / kDegree);
    r.runTime = std::to_string(std::max(0, GetEndurance()));
    r.timeToGo = StatusTimeText(timeToGo);
    r.kindCode = 12;
}

std::int16_t Weapon::GetPassiveSonarSignature(std::int32_t bearing, std::int32_t elevation)
{
    double value = 0;
    std::int32_t v = QuerySignatureExtension(4, elevation / kDegree, bearing / kDegree, value)
                         ? static_cast<std::int32_t>(value)
                         : passiveSonarSignature.ForAspect(Vessel::AspectOfBearing(bearing));
    const Propulsion* p = CurrentPropulsion();
    if (weaponType == weapon::kTorpedo && p && p->setting >= 2) v += 20;
    return static_cast<std::int16_t>(v);
}

std::int16_t Weapon::GetActiveSonarSignature(std::int32_t bearing, std::int32_t elevation)
{
    double value = 0;
    if (QuerySignatureExtension(5, elevation / kDegree, bearing / kDegree, value)) return static_cast<std::int16_t>(value);
    return activeSonarSignature.ForAspect(Vessel::AspectOfBearing(bearing));
}

std::int16_t Weapon::GetVisualSignature(std::int32_t bearing, std::int32_t elevation)
{
    double value = 0;
    if (QuerySignatureExtension(2, elevation / kDegree, bearing / kDegree, value)) return static_cast<std::int16_t>(value);
    const std::int16_t v = visualSignature.ForAspect(Vessel::AspectOfBearing(bearing));
    return static_cast<std::int16_t>(IsInAltitudeBand() ? v + 90 : v);
}
