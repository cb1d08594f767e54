// The orders a mission gives its members: altitude, throttle level and the emission state of radar,
// sonar and ECM, with the parameter lookups that choose them. Each order is a recorded event so that a
// replay and a client see the same change.
#include <algorithm>
#include <string>

#include "Arena/Entities/Propulsion.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/EventTypes.h"
#include "MISSION/MissionRec.h"
#include "navigation/PathOrderEvents.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "sensors/SensorStateEvent.h"

namespace {
using Rec = MissionUnitRec;
// Indexed by the class constants of MissionRec, so the order here has to follow their values; the
// names become part of the parameter keys.
constexpr const char* kClassNames[4] = {"None", "Surface", "Sub", "Air"};
// Values for the sensorType of a SensorStateEvent.
constexpr std::uint32_t kRadar = 1, kSonar = 5, kEcm = 7;

/// Letter rule: air for planes and air groups, sub for submarines, surface for the rest.
int LetterClass(char letter)
{
    if (letter == 'A' || letter == 'P') return MissionRec::kAirClass;
    return letter == 'U' ? MissionRec::kSubClass : MissionRec::kSurfaceClass;
}

/// Class-index rule: only the letters with a class of their own; the rest count as none.
int IndexClass(char letter)
{
    switch (letter) {
    case 'A': case 'P': return MissionRec::kAirClass;
    case 'B': case 'F': case 'G': case 'S': return MissionRec::kSurfaceClass;
    case 'U': return MissionRec::kSubClass;
    default: return MissionRec::kNoClass;
    }
}

/// Task rule of a target type set.
int TaskTargetClass(std::uint32_t bits)
{
    // Bit 0x10 is dropped first, so 0x12 is judged as 0x2 and gives the submarine class. The tests
    // are for exact values: a mix such as 0x6 matches none of them, has no bit of 0x7e0 and ends
    // as kNoClass.
    const std::uint32_t t = bits & ~0x10u;
    if (t == 0x1) return MissionRec::kSurfaceClass;
    if (t == 0x2 || t == 0x800) return MissionRec::kSubClass;
    if (t == 0x4 || t == 0x8 || t == 0x2000) return MissionRec::kAirClass;
    return (t & 0x7e0) ? MissionRec::kSurfaceClass : MissionRec::kNoClass;
}

/// The index of the unit's current propulsion setting, -1 without propulsion.
int CurrentSetting(Unit& u)
{
    const Propulsion* p = u.propulsion.First();
    return p ? p->setting.Get() : -1;
}
}  // namespace

// Differs from TaskTargetClass in its leftovers: whatever is not exactly one of the listed values
// counts as surface, never as none. 0x800 is a submarine there and surface here, and 0x6 is none
// there and surface here, so swapping the two changes which parameter key is read.
int MissionRec::ExactTargetClass(std::uint32_t bits)
{
    const std::uint32_t t = bits & ~0x10u;
    if (t == 0x2) return kSubClass;
    if (t == 0x4 || t == 0x8 || t == 0x2000) return kAirClass;
    return kSurfaceClass;
}

// Builds the key under which a parameter is stored per class: base "StandardAltitude" with classes
// 3 and 2 gives "StandardAltitude[Air][Sub]". A negative target class leaves the second bracket
// out, while class 0 still writes "[None]". The mask with 3 keeps the index inside the four names.
std::string MissionRec::ClassKey(const char* base, int unitClass, int targetClass)
{
    std::string key = std::string(base) + "[" + kClassNames[unitClass & 3] + "]";
    if (targetClass >= 0) key += std::string("[") + kClassNames[targetClass & 3] + "]";
    return key;
}

// Gives the fallback both when the mission has no parameter set and when the set lacks the key.
// The value is put back after a failed lookup, so the result does not depend on what the lookup
// left in it.
std::int32_t MissionRec::IntegerParameter(const std::string& key, std::int32_t missing)
{
    std::int32_t v = missing;
    if (parameters && !parameters->GetInteger(key, v)) v = missing;
    return v;
}

double MissionRec::RealParameter(const std::string& key, double missing)
{
    double v = missing;
    if (parameters && !parameters->GetReal(key, v)) v = missing;
    return v;
}

// ---- Lookups ---------------------------------------------------------------------------------------

std::int32_t MissionRec::GetStandardThrottle(Unit& u)
{
    // Letters B and F are not listed here and get level 1 without a lookup, although LetterClass
    // would count them as surface.
    int c = kNoClass;
    switch (u.TypeLetter()) {
    case 'A': case 'P': c = kAirClass; break;
    case 'G': case 'S': c = kSurfaceClass; break;
    case 'U': c = kSubClass; break;
    default: return 1;
    }
    return IntegerParameter(ClassKey("StandardThrottle", c), 1);
}

std::int32_t MissionRec::GetInterceptBaseThrottle(char letter, std::uint32_t typeBits)
{
    // Aircraft against a type with any bit of 0x200c (0x4, 0x8 or 0x2000, the air types) take
    // level 3 whatever the parameters say. This is a bit test, so a mixed set such as 0x6
    // qualifies too.
    if ((letter == 'P' || letter == 'A') && (typeBits & 0x200c)) return 3;
    return IntegerParameter(ClassKey("InterceptBaseThrottle", IndexClass(letter), TaskTargetClass(typeBits)), 1);
}

std::int32_t MissionRec::GetSearchThrottle(Unit& u, MissionUnitRec& rec)
{
    return IntegerParameter(ClassKey("SearchThrottle", LetterClass(u.TypeLetter()), ExactTargetClass(rec.taskData)), 1);
}

// Works from the contact's own category, not from the mission's target types, and falls back to
// the standard altitude when there is no contact.
double MissionRec::GetInterceptAltitudeFor(Unit& u, MissionUnitRec& rec, Contact* contact)
{
    if (!contact) return GetStandardAltitude(u, rec);
    const char letter = u.TypeLetter();
    const bool surface = letter == 'B' || letter == 'F' || letter == 'G' || letter == 'S';
    const int uc = surface ? kSurfaceClass : letter == 'U' ? kSubClass : kAirClass;
    // For surface letters both limits stay 0, so the clamp turns every looked-up value into 0; the
    // others get their attack band against this contact.
    double lo = 0, hi = 0;
    if (!surface) u.GetAttackAltitudeRange(*contact, lo, hi);
    const auto clamp = [&](double v) { return std::min(std::max(v, lo), hi); };
    const std::uint32_t t = contact->category & ~0x10u;
    if (t == 0x2) return clamp(RealParameter(ClassKey("InterceptAltitude", uc, kSubClass), 0));
    // Against air types the contact's altitude is matched within the band. While that altitude is
    // unknown, the top of the band is used.
    if (t == 0x4 || t == 0x8 || t == 0x2000)
        return clamp((contact->detectionFlags & Contact::kAltitudeKnown) ? static_cast<double>(contact->altitude) : hi);
    return clamp(RealParameter(ClassKey("InterceptAltitude", uc, kSurfaceClass), 0));
}

namespace {
bool IsSurfaceLetter(char letter) { return letter == 'B' || letter == 'F' || letter == 'G' || letter == 'S'; }

/// Within the unit's altitudes at a propulsion setting (-1: the current one); a unit without any
/// band there keeps the value (the empty range would clamp it to the lowest real).
double ClampToPerformance(Unit& u, int setting, double v)
{
    // Setting -1 is resolved to the current one, which is -1 again for a unit without propulsion.
    if (setting == -1) setting = CurrentSetting(u);
    double low = 0, high = 0;
    u.GetPerformanceRange(setting, low, high);
    // An inverted range means no band. Without this exit a value of 500 with limits 1 and 0 would
    // come out as 0, the upper limit.
    if (low > high) return v;
    return std::min(std::max(v, low), high);
}

/// Surface units hold the surface (upper limit 0); the others their attack band against the types.
double ClampToBand(Unit& u, std::uint32_t typeBits, double v)
{
    double low = 0, high = 0;
    if (!IsSurfaceLetter(u.TypeLetter())) u.GetAttackAltitudeRangeFor(typeBits, low, high);
    return std::min(std::max(v, low), high);
}

int UnitClassOf(char letter)
{
    return IsSurfaceLetter(letter) ? MissionRec::kSurfaceClass : letter == 'U' ? MissionRec::kSubClass : MissionRec::kAirClass;
}
}  // namespace

// Mode 1 limits the value to what the unit can do at its current setting, mode 2 to its attack
// band against the contact, and mode 3 replaces it with the contact's known altitude. Where the
// contact or its altitude is missing, modes 2 and 3 leave the value as it came, as does any other
// mode.
double MissionRec::ApplyAltitudeMode(std::int32_t mode, Contact* contact, Unit& u, double value)
{
    if (mode == 1) return ClampToPerformance(u, -1, value);
    if (mode == 2 && contact) {
        double low = 0, high = 0;
        u.GetAttackAltitudeRange(*contact, low, high);
        return std::min(std::max(value, low), high);
    }
    if (mode == 3 && contact && (contact->detectionFlags & Contact::kAltitudeKnown)) return contact->altitude;
    return value;
}

double MissionRec::GetStandardAltitude(Unit& u, MissionUnitRec&)
{
    const int c = IndexClass(u.TypeLetter());
    // Units without a class and surface units keep the altitude they were last ordered to.
    if (c == kNoClass || c == kSurfaceClass) return u.GetOrderedAltitude();
    const int t = TaskTargetClass(targetTypes);
    const double value = RealParameter(ClassKey("StandardAltitude", c, t), u.GetOrderedAltitude());
    // No contact is passed, so only mode 1 has an effect here; GetProsecuteAltitude uses the same
    // modes with the contact of the task.
    return ApplyAltitudeMode(IntegerParameter(ClassKey("StandardAltitudeMode", c, t), 0), nullptr, u, value);
}

double MissionRec::GetInterceptAltitude(Unit& u, MissionUnitRec&)
{
    const int c = UnitClassOf(u.TypeLetter());
    const double value = RealParameter(ClassKey("InterceptAltitude", c, ExactTargetClass(targetTypes)), 0);
    if (c == kSurfaceClass) return ClampToBand(u, targetTypes, value);
    // Limited by setting 0 and not by the current one, so the result does not change with the
    // throttle the unit happens to have.
    return ClampToPerformance(u, 0, value);
}

double MissionRec::GetInterceptEngagedAltitude(Unit& u, MissionUnitRec& rec, std::uint32_t typeBits)
{
    const int c = UnitClassOf(u.TypeLetter());
    double low = 0, high = 0;
    if (!IsSurfaceLetter(u.TypeLetter())) u.GetAttackAltitudeRangeFor(typeBits, low, high);
    const auto clamp = [&](double v) { return std::min(std::max(v, low), high); };
    const std::uint32_t t = typeBits & ~0x10u;
    if (t == 0x2) return clamp(RealParameter(ClassKey("InterceptEngagedAltitude", c, kSubClass), 0));
    if (t == 0x4 || t == 0x8 || t == 0x2000) {
        // The contact is looked up afresh in the unit's network by the record's task target. If
        // the network, the target or the contact is missing, the low end of the attack band is
        // returned.
        Network* network = FindNetwork(u.networkId);
        Contact* contact = network && rec.taskTarget ? network->FindContact(rec.taskTarget) : nullptr;
        return contact ? clamp(contact->altitude) : low;
    }
    return clamp(RealParameter(ClassKey("InterceptEngagedAltitude", c, kSurfaceClass), 0));
}

double MissionRec::GetInvestigateAltitude(Unit& u, MissionUnitRec&, std::uint32_t typeBits)
{
    // A fixed depth for submarines against the 0x7e0 types; neither the parameters nor the
    // performance limits are asked.
    if (u.TypeLetter() == 'U' && (typeBits & 0x7e0)) return -20;
    const double value =
        RealParameter(ClassKey("InvestigateAltitude", LetterClass(u.TypeLetter()), ExactTargetClass(typeBits)), u.GetOrderedAltitude());
    return ClampToPerformance(u, 1, value);
}

/// Submarine-and-air rule: other units stay where they are (-1).
static int SubOrAirClass(char letter)
{
    if (letter == 'A' || letter == 'P') return MissionRec::kAirClass;
    return letter == 'U' ? MissionRec::kSubClass : -1;
}

// This and the ready and shadow altitudes follow one pattern: look up a value by unit class alone,
// fall back to the ordered altitude, then limit the result to the current propulsion setting.
// Units other than submarines and aircraft keep their ordered altitude.
double MissionRec::GetCommAltitude(Unit& u)
{
    const int c = SubOrAirClass(u.TypeLetter());
    if (c < 0) return u.GetOrderedAltitude();
    return ClampToPerformance(u, -1, RealParameter(ClassKey("CommAltitude", c), u.GetOrderedAltitude()));
}

double MissionRec::GetReadyAltitude(Unit& u)
{
    const int c = SubOrAirClass(u.TypeLetter());
    if (c < 0) return u.GetOrderedAltitude();
    return ClampToPerformance(u, -1, RealParameter(ClassKey("ReadyAltitude", c), u.GetOrderedAltitude()));
}

double MissionRec::GetShadowAltitude(Unit& u, MissionUnitRec&)
{
    const int c = SubOrAirClass(u.TypeLetter());
    if (c < 0) return u.GetOrderedAltitude();
    return ClampToPerformance(u, -1, RealParameter(ClassKey("ShadowAltitude", c), u.GetOrderedAltitude()));
}

double MissionRec::GetLongInterceptAltitude(Unit& u, MissionUnitRec&, std::uint32_t typeBits)
{
    const char letter = u.TypeLetter();
    const int c = letter == 'P' ? kAirClass : letter == 'U' ? kSubClass : kSurfaceClass;
    const double value = RealParameter(ClassKey("LongInterceptAltitude", c, ExactTargetClass(typeBits)), 0);
    if (c == kSurfaceClass) return 0;  // surface limits
    return ClampToPerformance(u, -1, value);
}

// The target class comes from the record's own task data, where GetStandardAltitude takes the
// mission's target types.
double MissionRec::GetProsecuteAltitude(Unit& u, MissionUnitRec& rec)
{
    const int c = IndexClass(u.TypeLetter());
    if (c == kNoClass || c == kSurfaceClass) return u.GetOrderedAltitude();
    const int t = TaskTargetClass(rec.taskData);
    const double value = RealParameter(ClassKey("ProsecuteAltitude", c, t), u.GetOrderedAltitude());
    Network* network = FindNetwork(u.networkId);
    Contact* contact = network && rec.taskTarget ? network->FindContact(rec.taskTarget) : nullptr;
    return ApplyAltitudeMode(IntegerParameter(ClassKey("ProsecuteAltitudeMode", c, t), 0), contact, u, value);
}

std::int32_t MissionRec::GetCommThrottle(Unit& u) { return IntegerParameter(ClassKey("CommThrottle", LetterClass(u.TypeLetter())), 1); }

std::int32_t MissionRec::GetReadyThrottle(Unit& u) { return IntegerParameter(ClassKey("ReadyThrottle", LetterClass(u.TypeLetter())), 1); }

std::int32_t MissionRec::GetDriftThrottle(Unit& u)
{
    return IntegerParameter(ClassKey("DriftThrottle", LetterClass(u.TypeLetter()), ExactTargetClass(targetTypes)), 1);
}

std::int32_t MissionRec::GetInterceptEngagedThrottle(Unit& u, MissionUnitRec& rec)
{
    return IntegerParameter(ClassKey("InterceptEngagedThrottle", LetterClass(u.TypeLetter()), ExactTargetClass(rec.taskData)), 1);
}

// ---- Orders ----------------------------------------------------------------------------------------

void MissionRec::SetUnitAltitude(Unit& u, double altitude) { ScheduleEvent(new SetAltEvent(u.GetId(), altitude)); }

// Turns a level into a speed the unit can make at the given altitude, orders it and returns it.
// Where a level yields no speed, lower ones are tried: with 0 at level 3 and 12 at level 2, 12 is
// ordered. A level above 3 that yields nothing goes straight to 3. A negative level orders speed
// 0.
std::uint16_t MissionRec::SetUnitThrottle(std::int32_t level, Unit& u, std::uint16_t unitId, double altitude)
{
    // Nothing is scheduled when the setting already matches, and the unit's present speed is
    // returned. A unit without propulsion has setting -1, so level -1 also ends here.
    if (level == CurrentSetting(u)) return u.speed;
    std::uint16_t speed = 0;
    if (level >= 0) {
        bool askedTop = false;
        for (;;) {
            speed = u.GetMaxSpeedAtAltitude(level, altitude, false);
            if (speed != 0 || level == 0) break;
            if (level <= 3) {
                --level;
            } else {
                if (askedTop) break;
                // Above flank the unit's highest setting is asked once.
                askedTop = true;
                level = 3;
            }
        }
    }
    ScheduleEvent(new SetSpeedEvent(unitId, speed));
    return speed;
}

// Sensor id 0 leaves the order addressed by sensor type alone. The variances travel as signed
// bytes, so only values up to 127 arrive unchanged.
void MissionRec::OrderSensorState(std::uint16_t standby, std::uint16_t unitId, std::uint32_t state, std::uint32_t sensorType,
                                  std::uint8_t standbyVariance, std::uint16_t active, std::uint8_t activeVariance)
{
    auto* e = new SensorStateEvent();
    e->unitId = unitId;
    e->sensorId = 0;
    e->requestedState = state;
    e->sensorType = sensorType;
    e->passiveTime = standby;
    e->passiveVariation = static_cast<std::int8_t>(standbyVariance);
    e->activeTime = active;
    e->activeVariation = static_cast<std::int8_t>(activeVariance);
    ScheduleEvent(e);
}

// Reads four neighbouring plan values from the given start: standby time, its variance, active
// time, its variance. Radar starts at 0, sonar at 4 and ECM at 8, the same layout that
// LoadIntermittence fills.
void MissionRec::OrderPlan(std::uint16_t unitId, std::uint32_t sensorType, std::size_t first)
{
    OrderSensorState(plan[first], unitId, kStateActive, sensorType, static_cast<std::uint8_t>(plan[first + 1].Get()), plan[first + 2],
                     static_cast<std::uint8_t>(plan[first + 3].Get()));
}

// Gives a member its emission orders once: any bit set in its flags ends the call, and the mark
// set at the end blocks the next one. The mark is set for an inactive mission too, so after
// activation it has to be cleared before orders go out, as ApplySettings does.
void MissionRec::StartUnitEmissions(MissionUnitRec& rec)
{
    if (rec.flags != 0) return;
    const std::uint16_t unitId = rec.UnitId();
    // Has to come before the new orders, since it takes the unit's queued sensor changes out and
    // would take the new ones with them.
    RemoveUnitEvents(Code(EventType::SensorState), unitId);
    if (flags & kActive) {
        SetRadarState(unitId, rec.task);
        SetECMState(unitId, rec.task);
        SetSonarState(unitId, rec);
    }
    rec.flags = Rec::kEmissionsApplied;
}

void MissionRec::SetRadarState(std::uint16_t unitId, std::uint16_t task)
{
    // The first match wins: a firing task or the active flag beats passive, and passive beats
    // intermittent. With none of them set no order is given and the radar keeps its state.
    if (task == Rec::kTaskFiring || (flags & kRadarActive)) OrderSensorState(0, unitId, kStateActive, kRadar, 0, 0, 0);
    else if (flags & kRadarPassive) OrderSensorState(0, unitId, kStatePassive, kRadar, 0, 0, 0);
    else if (flags & kRadarIntermittent) OrderPlan(unitId, kRadar, 0);
}

void MissionRec::SetECMState(std::uint16_t unitId, std::uint16_t task)
{
    // Task 3 forces ECM on as firing does; the radar has no such case.
    if (task == Rec::kTaskFiring || task == 3 || (flags & kEcmOn)) OrderSensorState(0, unitId, kStateActive, kEcm, 0, 0, 0);
    else if (flags & kEcmOff) OrderSensorState(0, unitId, kStatePassive, kEcm, 0, 0, 0);
    else if (flags & kEcmIntermittent) OrderPlan(unitId, kEcm, 8);
}

void MissionRec::SetSonarState(std::uint16_t unitId, MissionUnitRec& rec)
{
    Unit* u = FindUnit(unitId);
    // Aircraft get no sonar order here, and a unit that no longer exists is skipped.
    if (!u || u->TypeLetter() == 'P' || u->TypeLetter() == 'A') return;
    // Task 9 is decided before the mission's sonar flags, so they have no say while it lasts.
    if (rec.task == 9) OrderSensorState(0, unitId, ProsecuteSonarState(unitId, rec, *u, true), kSonar, 0, 0, 0);
    else if (rec.task == 3 || rec.task == 19 || (flags & kSonarActive)) OrderSensorState(0, unitId, kStateActive, kSonar, 0, 0, 0);
    else if (flags & kSonarPassive) OrderSensorState(0, unitId, kStatePassive, kSonar, 0, 0, 0);
    else if (flags & kSonarIntermittent) OrderPlan(unitId, kSonar, 4);
}

// Groups stay passive. With compare set, passive is chosen only when the range for false is the
// larger: 10 for true against 20 for false gives passive, while 20 against 20 gives active.
// Without compare, any range for false is enough for passive.
std::uint32_t MissionRec::ProsecuteSonarState(std::uint16_t, MissionUnitRec& rec, Unit& u, bool compare)
{
    if (rec.isGroup) return kStatePassive;
    if (compare) return u.GetMaxSonarRange(true) < u.GetMaxSonarRange(false) ? kStatePassive : kStateActive;
    return u.GetMaxSonarRange(false) != 0 ? kStatePassive : kStateActive;
}

void MissionRec::SetRadarActive(std::uint16_t unitId)
{
    Rec* rec = units.Find(unitId);
    if (!rec) return;
    OrderSensorState(0, unitId, kStateActive, kRadar, 0, 0, 0);
    // Marks the member as done, so StartUnitEmissions does not replace this order with the
    // mission's plan until the mark is cleared.
    rec->flags = Rec::kEmissionsApplied;
}
