/*
 * Turns a database record into a sensor: the type picks the starting state, the record's figures
 * are copied over, and a radar without a stored maximum range gets a derived one.
 */
#include "sensors/SensorLeast.h"

#include <cmath>

#include "annex/AnnexSensor.h"

std::uint8_t StartingSensorState(std::uint32_t t)
{
    switch (t) {
    case 8: return 5;        // semi-active: off until a weapon needs it
    case 16: return 2;       // laser designator
    case 17: return 5;       // active-only sonar
    default: return (t >= 1 && t <= 17) ? 3 : 0;
    }
}

// Whole hundreds of c become powers of ten and the rest scales linearly, the loop leaving c at 100
// or less. For -2000, c starts at 500, the loop ends with m 10000 and c 100, and 10000 * 10 / 1850
// truncates to 54. A zero or positive differential gives 0.
std::uint16_t RadarRangeFromDifferential(std::int16_t e)
{
    double c = -static_cast<double>(e) * 0.25;
    double m = 1;
    while (c > 100) {
        m *= 10;
        c -= 100;
    }
    const double v = std::trunc(m * (c / 10) / 1850);
    if (!(v > 0)) return 0;
    return v >= 65535 ? 65535 : static_cast<std::uint16_t>(v);
}

std::unique_ptr<DatabaseSensorLeast> MakeSensorFromRecord(const AnnexSensor& rec)
{
    const std::uint8_t start = StartingSensorState(rec.sensorType);
    if (start == 0) return nullptr;
    auto s = std::make_unique<DatabaseSensorLeast>();
    s->databaseId = rec.id;
    s->sensorKind = static_cast<std::uint16_t>(rec.sensorType);
    s->searchFrequencies = rec.searchFrequencies;
    s->illuminationFrequencies = rec.illuminationFrequencies;
    s->searchSignal = rec.searchSignal;
    s->illuminationSignal = rec.illuminationSignal;
    s->activeDetectionDiff = rec.activeDetectionDiff;
    s->activeTrackingDiff = rec.activeTrackingDiff;
    s->passiveDetectionDiff = rec.passiveDetectionDiff;
    s->maxTracks = rec.maxTracks;
    s->searchType = rec.searchType;
    s->maxRange = rec.maxRange_nm;
    s->minRange = rec.minRange_yd;
    s->rangeAccuracy = rec.rangeAccuracy_yd;
    s->bearingAccuracy = rec.bearingAccuracy_10thDeg;
    if ((rec.sensorType == 1 || rec.sensorType == 10) && s->maxRange == 0)
        s->maxRange = RadarRangeFromDifferential(rec.activeDetectionDiff);
    // Must follow the derived maximum, or such a radar would start with range 0.
    s->range = s->maxRange;
    s->bandMask = rec.searchFrequencies;
    s->state.SetRaw(start);
    return s;
}
