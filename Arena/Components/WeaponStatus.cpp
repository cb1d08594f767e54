// Weapon: what the status window shows and what sensors see of it.
#include <algorithm>

#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Entities/UnitStatusInfo.h"

namespace {

// Course units in one degree: GetStatus divides by it, so a course of 22118400 is shown as 90, and
// the integer division drops any part of a degree.
constexpr std::int32_t kDegree = 245760;

}  // namespace

void Weapon::GetStatus(UnitStatusInfo& r)
{
    Unit::GetStatus(r);
    r.Set(UnitStatusInfo::kClass, typeCode.substr(0, 32));
    r.Set(UnitStatusInfo::kName, name.substr(0, 32));
    r.Set(UnitStatusInfo::kSpeed, std::to_string(speed.Get()));
    // The cast cuts the fraction off, so 120.9 is shown as "120m"; std::to_string on the double
    // itself would print six decimals.
    std::string line = std::to_string(static_cast<long long>(altitude.Get())) + "m";
    // Height above ground is added only with a map loaded and land below; the map test stands
    // first so that IsOverLand is not asked without a map.
    if (IsMapLoaded() && IsOverLand()) line += ", " + std::to_string(static_cast<long long>(GetAltitudeAGL())) + "m AGL";
    line += " (band " + std::to_string(Q7Position::GetAltitudeBand()) + ")";
    r.Set(UnitStatusInfo::kAltitude, line.substr(0, 32));
    r.Set(UnitStatusInfo::kCourse, std::to_string(GetCourse() / kDegree));
    r.Set(UnitStatusInfo::kFuel, std::to_string(std::max(0, GetEndurance())));
    r.Set(UnitStatusInfo::kEta, StatusTimeText(timeToGo));
    r.flags = 12;
}

std::int16_t Weapon::GetPassiveSonarSignature(std::int32_t bearing, std::int32_t elevation)
{
    const std::int16_t v = SignatureAt(*this, 4, passiveSonarSignature, bearing, elevation, 0);
    const Propulsion* p = CurrentPropulsion();
    // A torpedo running at setting 2 or above adds 20 to its signature; at setting 1, or with no
    // current propulsion, the plain value stands.
    return static_cast<std::int16_t>(weaponType == weapon::kTorpedo && p && p->setting >= 2 ? v + 20 : v);
}

std::int16_t Weapon::GetActiveSonarSignature(std::int32_t bearing, std::int32_t elevation)
{
    return SignatureAt(*this, 5, activeSonarSignature, bearing, elevation, 0);
}

std::int16_t Weapon::GetVisualSignature(std::int32_t bearing, std::int32_t elevation)
{
    return SignatureAt(*this, 2, visualSignature, bearing, elevation, IsInAltitudeBand() ? 90 : 0);
}
