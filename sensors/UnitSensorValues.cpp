// What a plain unit answers to the detection models; ships, submarines, planes and weapons override.
#include "Arena/Entities/Unit.h"

#include <cmath>

#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"

namespace {
// Angles here run in 1/4096 arc-minute, so one degree is 60 * 4096 = 245760.
constexpr std::int32_t kDegree = 245760;

// The platform's bow, side or stern value by the aspect angle (0 to 180 degrees off the bow).
std::int16_t ByAspect(const AspectSignature& s, std::int32_t aspect)
{
    // Port and starboard count alike: -50 degrees becomes 50 and gives the side value. Exactly 45
    // and exactly 135 degrees both belong to the side.
    const std::int32_t a = aspect < 0 ? -aspect : aspect;
    if (a < 45 * kDegree) return s.bow;
    if (a <= 135 * kDegree) return s.side;
    return s.stern;
}
}  // namespace

// The qualified call reads the position's own band, so a GetAltitudeBand override in a derived
// class has no say here.
bool Unit::IsFlying() { return Q7Position::GetAltitudeBand() >= 6; }

std::int16_t Unit::GetRadarSignature(std::int32_t aspect, std::int32_t) { return ByAspect(radarSignature, aspect); }
std::int16_t Unit::GetVisualSignature(std::int32_t aspect, std::int32_t) { return ByAspect(visualSignature, aspect); }
std::int16_t Unit::GetInfraredSignature(std::int32_t aspect, std::int32_t) { return ByAspect(infraredSignature, aspect); }
std::int16_t Unit::GetActiveSonarSignature(std::int32_t, std::int32_t) { return 0; }
std::int16_t Unit::GetPassiveSonarSignature(std::int32_t aspect, std::int32_t elevation)
{
    // Zero from the contact facts means they have no value, and the unit's radiated noise stands
    // in.
    const std::uint16_t v = ContactFacts().PassiveSonarSignature(*this, aspect, elevation);
    return v ? static_cast<std::int16_t>(v) : radiatedNoise.Get();
}

std::uint32_t Unit::GetCategory() { return ContactFacts().Category(*this); }
std::uint8_t Unit::GetSizeClass() { return ContactFacts().SizeClass(*this); }
std::uint16_t Unit::GetUnitValue() { return ContactFacts().UnitValue(*this); }
std::uint16_t Unit::GetClassValue() { return ContactFacts().ClassValue(*this); }
std::uint32_t Unit::GetWeaponType() { return ContactFacts().WeaponType(*this); }

bool Unit::LeavesContrail()
{
    const char t = TypeLetter();
    // Both limits are exclusive, and letters other than P and W give no trail at any height.
    return (t == 'P' || t == 'W') && altitude > 2001.0 && altitude < 50001.0;
}

void Unit::SetCommsActive() { SetFlags(kFlagCommsOn); }
void Unit::SetCommsPassive() { ClearFlags(kFlagCommsOn); }

void Unit::SetIntermittentTiming(int group, std::uint16_t activeTime, std::int8_t activeSpread, std::uint16_t passiveTime,
                                 std::int8_t passiveSpread)
{
    // A group outside the schedules is ignored without notice.
    if (group < 0 || group >= static_cast<int>(emissionSchedules.size())) return;
    auto& v = emissionSchedules[static_cast<std::size_t>(group)].values;
    // Stored passive pair first, the reverse of the parameter order.
    v[0] = passiveTime;
    // The spread keeps its sign through the widening: -5 is stored as 0xFFFB, so a reader must
    // take it back as a signed 16-bit value.
    v[1] = static_cast<std::uint16_t>(static_cast<std::int16_t>(passiveSpread));
    v[2] = activeTime;
    v[3] = static_cast<std::uint16_t>(static_cast<std::int16_t>(activeSpread));
}

bool Unit::IsJammed()
{
    // A unit on no network never counts as jammed, whatever its list holds.
    if (networkId == 0) return false;
    std::uint32_t bands = 0;
    // Joins the search bands of all fitted sensors, with no look at whether they are switched on.
    for (const Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) bands |= s->searchFrequency;
    for (const ECMRec* e = ecmList.First(); e; e = IDListOf<ECMRec>::Next(e)) {
        // Skips a record naming the unit itself; one whose jammer is no longer found gives null
        // and is passed over.
        const Unit* jammer = e->GetId() != GetId() ? FindUnit(e->GetId()) : nullptr;
        if (jammer && jammer->networkId != networkId && (e->bandMask & bands)) return true;
    }
    return false;
}

void Unit::RefreshSensorValues()
{
    const double h = GetSensorHeight();
    // The root is cut to a whole number: height 150 gives 12. Zero or negative heights give 0 and
    // never reach the root.
    horizonRange = h > 0 ? static_cast<std::uint16_t>(std::sqrt(h)) : 0;
    SensorsChanged();
}
