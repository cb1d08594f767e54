// Infra-red, visual and laser detection: signatures against a 20 log R loss, weather and light.
#include <algorithm>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "common/GameErrors.h"
#include "gameui/Game2UI.h"
#include "sensors/Contact.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/SensorKinds.h"
#include "sensors/SensorServices.h"

namespace {
// Off when submerged, else Passive (requests 1-5).
std::uint32_t PassiveUnlessSubmerged(const Sensor& s) { return s.OwnerSubmerged() ? sensor::kOff : sensor::kPassive; }

// Fills in what a close look reveals: side, name, class, damage. Only VisualSensor calls it;
// IRSensor copies much the same fields itself, but gates them on its capabilities.
void Identify(Contact& c, Unit& s, Unit& t)
{
    c.SetSideIdentified(t.sideId);
    // Names are cut to 32 characters; a shorter one is copied whole.
    c.name = t.name.substr(0, 32);
    c.classId = t.databaseId;
    c.SetBDA(t.GetDamagePercent());
    c.SetDamageObserved((t.Flags() & 0x20) != 0);
    if (!IsPlayerUnit(s)) {
        c.SetSideIdentified(t.sideId);
        c.changeFlags |= 2;
    }
}
}  // namespace

// ---- IRSensor ----

IRSensor::IRSensor(std::uint16_t recordId)
{
    CopyFromDatabase(recordId);
    // Set after the database copy, so the sensor starts passive whatever the record brought along.
    state.SetRaw(sensor::kPassive);
}

std::uint32_t IRSensor::FilterRequest(std::uint32_t) const { return PassiveUnlessSubmerged(*this); }

// Gates run first, then the signal margin, and line of sight only for a target that is already
// loud enough. Identity needs a larger margin than mere detection.
std::unique_ptr<Contact> IRSensor::AttemptDetection(DetectionAttempt& a)
{
    Unit& s = a.Sensing();
    Unit& t = a.Target();
    if (!a.WithinHorizon() || s.GetSensorHeight() < 0 || t.GetSensorHeight() < 0) return nullptr;
    // The two limits use different measures: RangeNm() against maxRange, Range() against twice
    // minRange.
    if (state != sensor::kPassive || a.RangeNm() > maxRange || a.Range() < 2 * minRange) return nullptr;
    if (GetCoverageClass(s, t) == 0) return nullptr;
    // Loss per precipitation step; the clamp at the lookup keeps the index within the four
    // entries.
    static constexpr std::int32_t kWeather[4] = {0, -20, -44, -80};
    // Signature 150 and LogRange 40 give b = 70. With passiveRD 20 and precipitation 2, e = 70 -
    // 20 - 44 = 6: detected, but short of the 30 needed for identity.
    const std::int32_t b = t.GetInfraredSignature(a.AspectAngle(), a.ElevationAngle()) - 2 * a.LogRange();
    const std::int32_t e = b - passiveRD + kWeather[std::clamp(a.PrecipitationIntensity(), 0, 3)];
    if (e < 0 || !a.CheckLineOfSight()) return nullptr;

    auto report = NewReport(t, 3);
    report->historyBits = 0;
    // The strength is b, before weather and passiveRD are taken off, so it describes the target's
    // signal rather than this sensor's margin.
    report->detectionStrength = b;
    report->sensorBits = 8;
    report->AddReporter(s.GetId(), SensorGameTime(), 8);
    // Size guessed from signal alone: b = 70 gives 8. A classifying sensor with enough margin
    // replaces it below with the target's real size class.
    report->sizeClass = b >= 121 ? 16 : b >= 21 ? 8 : b >= -49 ? 4 : b >= -149 ? 2 : 1;
    if (e >= 30) {
        if (capabilities & sensor::kIffInfo) {
            report->SetSideIdentified(t.sideId);
            report->changeFlags |= 2;
        }
        if (capabilities & sensor::kClassification) {
            report->name = t.name.substr(0, 32);
            report->classId = t.databaseId;
            report->sizeClass = t.GetSizeClass();
            report->changeFlags |= 8;
            report->unitValue = t.GetUnitValue();
            report->SetBDA(t.GetDamagePercent());
            if (!IsPlayerUnit(s)) {
                report->SetSideIdentified(t.sideId);
                report->changeFlags |= 2;
            }
        }
    }
    FillMotion(*report, t);
    if (capabilities & sensor::kAltitudeInfo) report->SetFlags(0x10);
    if (capabilities & sensor::kRangeInfo) report->hasArea = 0;
    report->SetDamageObserved((t.Flags() & 0x20) != 0);
    FillContact(*report);
    return report;
}

// ---- VisualSensor ----

VisualSensor::VisualSensor(std::uint16_t recordId)
{
    CopyFromDatabase(recordId);
    state.SetRaw(sensor::kPassive);
}

std::uint32_t VisualSensor::FilterRequest(std::uint32_t) const { return PassiveUnlessSubmerged(*this); }

// Weather, light and cloud lower one margin, but the target's category decides how that margin
// counts. Each case either returns null or leaves `identified` and `size` for the report built at
// the end.
std::unique_ptr<Contact> VisualSensor::AttemptDetection(DetectionAttempt& a)
{
    Unit& s = a.Sensing();
    Unit& t = a.Target();
    if (!a.WithinThreeQuarterHorizon() || state != sensor::kPassive) return nullptr;
    if (s.GetSensorHeight() < 0 || t.GetSensorHeight() < 0) return nullptr;
    if (a.RangeNm() > maxRange || a.Range() < 2 * minRange) return nullptr;

    const std::int32_t p = std::clamp(a.PrecipitationIntensity(), 0, 3);
    const std::int32_t light = a.LightCondition();
    const std::int32_t cloud = t.GetCloudCover();
    static constexpr std::int32_t kPrecip[4] = {0, -25, -60, -120};
    // The losses add up: precipitation 1, light 4 and cloud 2 give -25 - 36 - 36 = -97.
    std::int32_t weather = kPrecip[p];
    if (light == 2) weather -= 96;
    else if (light == 4) weather -= 36;
    if (cloud == 1) weather -= 16;
    else if (cloud == 2) weather -= 36;
    else if (cloud == 3) weather -= 60;
    const std::int32_t margin = weather + t.GetVisualSignature(a.AspectAngle(), a.ElevationAngle()) - passiveRD - 2 * a.LogRange();

    bool identified = false;
    std::uint8_t size = 0;
    const std::int32_t nm = a.RangeNm();
    switch (t.GetCategory()) {
    case 1: {
        static constexpr std::int32_t kVisibility[4] = {10000, 7500, 5000, 2500};
        // Ends as a percentage of clear-weather visibility, with integer rounding at each step.
        // Precipitation 1, light 4, cloud 2: 75 * 66 / 100 = 49, then 49 * 66 / 100 = 32. The
        // floor of 10 keeps the worst weather from reaching zero.
        std::int32_t v = kVisibility[p];
        v = (v / 100) * (light == 2 ? 33 : light == 4 ? 66 : 100) / 100;
        v = v * (cloud == 1 ? 83 : cloud == 2 ? 66 : cloud == 3 ? 50 : 100) / 100;
        v = std::max(v, 10);
        if (s.TypeLetter() == 'P') {
            if (margin < 0) {
                // Too faint to identify, yet a moving target can still be noticed, farther out the
                // faster it goes (counted up to 35). With v = 32 and speed 20 the limit is 649 /
                // 100 = 6, so 5 nm passes and 6 does not; a target at speed 0 is never seen this
                // way.
                if (nm >= (v * std::min<std::int32_t>(t.speed, 35) + 9) / 100) return nullptr;
                size = 32;
            } else {
                identified = true;
            }
        } else {
            // Here v scales the three-quarter horizon: 32 percent of 20 gives 6, so 6 nm still
            // passes and 7 fails.
            if ((v * a.ThreeQuarterHorizon() + 9) / 100 < nm || margin < 0) return nullptr;
            identified = true;
        }
        break;
    }
    case 2: {
        if (nm > 6) return nullptr;
        // This case ignores the margin and rolls instead. At 3 nm in sea state 2, e = 30 - 9 - 10
        // = 11, so a roll below 11 detects. Where e falls to zero or less, the threshold stays at
        // 1.
        const std::int32_t e = 30 - nm * nm - 5 * a.SeaState();
        if (RandomRoll(100) >= std::max(e, 1)) return nullptr;
        size = 64;
        break;
    }
    default: {
        if (margin < 0) return nullptr;
        // A contrail makes the target visible without making it recognisable: margins 0 to 89 give
        // size 48 only, and identity needs more than 90. Without one, any margin above 0
        // identifies.
        const std::int32_t f = t.LeavesContrail() ? 90 : 0;
        if (margin > f) identified = true;
        else if (margin < f) size = 48;
        break;
    }
    }
    // Tested after the switch, so a category 2 target uses up its random roll even when the view
    // is blocked.
    if (!a.CheckLineOfSight()) return nullptr;

    auto report = NewReport(t, 2);
    report->historyBits = 0;
    report->detectionStrength = 0;
    report->sensorBits = 4;
    report->AddReporter(s.GetId(), SensorGameTime(), 4);
    if (identified) Identify(*report, s, t);
    // A size chosen in the switch wins; otherwise a target at or above zero altitude gets 2, and
    // one below keeps what NewReport gave it.
    if (size) report->sizeClass = size;
    else if (t.altitude >= 0) report->sizeClass = 2;
    FillMotion(*report, t);
    if (capabilities & sensor::kAltitudeInfo) report->SetFlags(0x10);
    report->SetSensorValues(0, 1, 0, maxRange);
    report->SetSensorFlags(1, 0);
    return report;
}

// ---- LaserSensor ----

LaserSensor::LaserSensor(std::uint16_t recordId)
{
    CopyFromDatabase(recordId);
    state.SetRaw(sensor::kActive);
}

// Request 2 turns the laser on unless the owner is submerged, which is refused with a message to
// the player. Request 5 passes through unchanged and any other request means off.
std::uint32_t LaserSensor::FilterRequest(std::uint32_t request) const
{
    if (request == 2) {
        if (!OwnerSubmerged()) return sensor::kActive;
        if (Unit* u = OwnerUnit())
            PostGameMessage("Could not active laser sensor for " + ContactFacts().ClassName(*u) + " " + u->name +
                            " because unit is below surface altitude.");
        return sensor::kOff;
    }
    if (request == 5) return request;
    return sensor::kOff;
}

std::unique_ptr<Contact> LaserSensor::AttemptDetection(DetectionAttempt& a)
{
    Unit& s = a.Sensing();
    Unit& t = a.Target();
    // Unlike the two passive sensors, the laser works only for an attempt that is already
    // tracking.
    if (!a.Tracking() || !a.WithinThreeQuarterHorizon()) return nullptr;
    if (s.GetSensorHeight() < 0 || t.GetSensorHeight() < 0) return nullptr;
    if (state != sensor::kActive || a.RangeNm() > maxRange || GetCoverageClass(s, t) == 0) return nullptr;
    static constexpr std::int32_t kShare[4] = {100, 64, 36, 16};
    // Precipitation shortens the reach: maxRange 20 at intensity 2 gives 20 * 36 / 100 = 7, so a
    // target at 8 nm is lost.
    const std::int32_t reach = maxRange * kShare[std::clamp(a.PrecipitationIntensity(), 0, 3)] / 100;
    if (reach < a.RangeNm() || !a.CheckLineOfSight()) return nullptr;
    auto report = NewReport(t, 16);
    report->historyBits = 0;
    report->detectionStrength = 1;
    // Bit 16, the one ReportToSide prints as the laser designator.
    report->sensorBits = 0x10000;
    report->AddReporter(s.GetId(), SensorGameTime(), 0x10000);
    FillContact(*report);
    return report;
}
