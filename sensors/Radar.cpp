// Radar: one-way radar equation in tenths of decibels against the target's radar signature.
#include <cmath>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/AIControl.h"
#include "annex/AnnexLists.h"
#include "common/Decibels.h"
#include "gameui/Game2UI.h"
#include "common/ResourceLoader.h"
#include "sensors/Contact.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/SensorKinds.h"
#include "sensors/SensorServices.h"

// Turns a detection differential into nautical miles. c starts as a quarter of -e; each 100 taken
// off it multiplies the result by ten, and the remainder counts linearly as c / 10. For e = -2000,
// c falls from 500 to 100 while m grows to 10000, so 100000 / 1850 is cut to 54. An e of zero or
// more gives 0.
std::uint16_t RadarRangeFromDifferential(std::int16_t e)
{
    double c = -static_cast<double>(e) * 0.25;
    double m = 1;
    while (c > 100) {
        m *= 10;
        c -= 100;
    }
    const double v = std::trunc(m * (c / 10) / 1850);
    // A huge differential saturates instead of wrapping round to an arbitrary range.
    if (!(v > 0)) return 0;
    return v >= 65535 ? 65535 : static_cast<std::uint16_t>(v);
}

Radar::Radar(std::uint16_t recordId)
{
    CopyFromDatabase(recordId);
    // Needs activeRD, so it must follow the copy; a range given by the record is kept.
    if (maxRange == 0) maxRange.SetRaw(RadarRangeFromDifferential(activeRD));
    state.SetRaw(sensor::kPassive);
}

std::uint32_t Radar::FilterRequest(std::uint32_t request) const
{
    // A radar cannot be passive, so that request switches it off. Damage and destruction do not
    // pass here, as SetState filters only requests 1 to 5.
    if (request == 1 || request == 3) return sensor::kOff;
    if ((request == 2 || request == 4) && OwnerSubmerged()) return sensor::kOff;
    return request;
}

int Radar::GetRoleText(std::string& text) const
{
    int role = 0;
    std::uint32_t id = 8061473;
    if (illuminateFrequency != 0) role = 1, id = 8061472;
    else if (capabilities & sensor::kAirSearch) role = 2, id = 8061471;
    else if (capabilities & sensor::kSurfaceSearch) role = 3, id = 8061470;
    text = ResourceLoader::Load(id).substr(0, 32);
    return role;
}

std::uint16_t Radar::GetCapabilityValue(std::uint32_t mask, int) const
{
    if ((mask & capabilities) == 0 || state != sensor::kActive) return 0;
    if (mask & sensor::kSurfaceSearch) {
        if (capabilities & sensor::kBackscatter) return maxRange;
        const Unit* u = OwnerUnit();
        // Surface search reaches at most 32 beyond the owner's horizonRange: with 20 and a
        // maxRange of 200 the answer is 52.
        const std::uint32_t horizon = (u ? u->horizonRange.Get() : 0u) + 32u;
        return static_cast<std::uint16_t>(std::min<std::uint32_t>(maxRange, horizon));
    }
    return (mask & (sensor::kAirSearch | sensor::kAirIntercept)) ? static_cast<std::uint16_t>(maxRange) : 0;
}

std::unique_ptr<Contact> Radar::AttemptDetection(DetectionAttempt& a)
{
    Unit& s = a.Sensing();
    Unit& t = a.Target();
    if (s.GetSensorHeight() < 0 || t.GetSensorHeight() < 0) return nullptr;
    // The two range tests use different scales: nautical miles against maxRange, but Range()
    // against minRange doubled.
    if (state != sensor::kActive || a.RangeNm() > maxRange || a.Range() < 2 * minRange) return nullptr;
    if (t.GetCategory() & 0x800) return nullptr;
    const std::uint8_t c = GetCoverageClass(s, t);
    if (c < 1) return nullptr;
    const bool backscatter = (capabilities & sensor::kBackscatter) != 0;
    if (!backscatter && !a.WithinHorizon()) return nullptr;
    const std::int32_t p = c == 1 ? 0 : c == 2 ? -120 : -400;
    const std::uint32_t f = a.Tracking() ? illuminateFrequency : searchFrequency;
    const std::int32_t aspect = backscatter ? 90 * DetectionAttempt::kDegree : a.AspectAngle();
    const std::int16_t sig = t.GetRadarSignature(aspect, a.ElevationAngle());
    // Fourth-power loss with range, less the coverage penalty p. With class 2, a LogRange of 500
    // and a signature of 150 this is -120 - 2000 + 150 = -1970, which passes a differential of
    // -2000 by 30.
    std::int32_t signal = p - 4 * a.LogRange() + sig;
    const std::int32_t j = a.JammingLevel(f);
    if (j >= -32766 && j <= 32766) {
        std::int32_t e = -75;
        if (const AnnexSensor* rec = FindAnnexSensor(annexId); rec && (rec->ecmType & 0x80)) e = -25;
        if (passiveRD > 0) e += passiveRD;
        // e acts as a percentage change: -75 passes 10000 / 25 = 400 to ToDecibels, -25 passes
        // 133. The bounds keep the divisor at 1 or more and drop the term once passiveRD lifts e
        // to 0.
        if (e >= -99 && e <= -1) signal += 4 * (200 - ToDecibels(static_cast<std::uint32_t>(10000 / (e + 100))));
    }
    const std::int32_t r = a.Tracking() ? activeTrackRD : activeRD;
    if (signal - r < 0) return nullptr;
    if (!a.Tracking() && s.TypeLetter() != 'W') {
        const Contact* held = a.SideContact();
        // About one search in ten fails by chance while the side holds no contact or just an area
        // one; tracking skips the roll.
        if ((!held || held->Area() != nullptr) && RandomRoll(100) >= 90) return nullptr;
    }
    if (!backscatter && !a.CheckLineOfSight()) return nullptr;

    auto report = NewReport(t, 1);
    report->historyBits = 0;
    report->detectionStrength = sig;
    report->sensorBits = 2;
    report->AddReporter(s.GetId(), SensorGameTime(), 2);
    // Size is judged from the signature alone, so 240 gives 8 and 160 gives 4; a successful IFF
    // answer below replaces it with the true class.
    report->sizeClass = sig >= 285 ? 16 : sig >= 236 ? 8 : sig >= 151 ? 4 : sig >= -30 ? 2 : 1;
    if ((capabilities & sensor::kIffInfo) && SidesFriendly(s.sideId, t.sideId) && RandomRoll(100) < 80) {
        report->SetSideIdentified(t.sideId);
        report->classId = t.databaseId;
        report->name = t.name.substr(0, 32);
        report->sizeClass = t.GetSizeClass();
    }
    FillMotion(*report, t);
    if (capabilities & sensor::kAltitudeInfo) {
        report->SetFlags(0x10);
        report->altitude = t.altitude;
    }
    if (capabilities & sensor::kClassification) {
        if (t.TypeLetter() == 'S') report->name = ClassNameOr(t, "Unknown Ship");
        else if (t.TypeLetter() == 'U' && t.altitude >= 0) report->name = ClassNameOr(t, "Unknown Sub");
        report->classId = t.databaseId;
        // This assignment replaces earlier bits, so the side bit has to be added after it.
        report->changeFlags = 8;
        report->unitValue = t.GetUnitValue();
        if (IsAIControlled(s) || !IsPlayerUnit(s)) {
            report->SetSideIdentified(t.sideId);
            report->changeFlags |= 2;
        }
    }
    // In FillContact's argument order: no minimum range, range known, no range error, then the
    // maximum.
    report->SetSensorValues(0, 1, 0, maxRange);
    report->SetSensorFlags(1, 0);
    return report;
}
