#pragma once
// Least form of a sensor made from its database record, until the sensor kinds exist: the record's
// figures the kinds keep, its database id and the starting state of its kind.
#include <cstdint>
#include <memory>

#include "sensors/Sensor.h"

class AnnexSensor;

class DatabaseSensorLeast : public Sensor {
public:
    std::uint16_t databaseId = 0;
    std::uint16_t arcs = 0;  ///< hull arcs it covers (MountArc bits)
    std::uint32_t searchFrequencies = 0, illuminationFrequencies = 0;
    std::int16_t searchSignal = 0, illuminationSignal = 0;
    std::int16_t activeDetectionDiff = 0, activeTrackingDiff = 0, passiveDetectionDiff = 0;
    std::uint8_t maxTracks = 0;
    std::uint32_t searchType = 0;
    std::uint16_t maxRange = 0, minRange = 0, rangeAccuracy = 0, bearingAccuracy = 0;
};

/// Starting state of a sensor of that database type; 0 for a type that makes no sensor (0, above 17).
std::uint8_t StartingSensorState(std::uint32_t sensorType);
/// A radar's maximum range (nautical miles) from its active detection differential when the record
/// stores none; saturates at 65535.
std::uint16_t RadarRangeFromDifferential(std::int16_t activeDetectionDiff);
/// The sensor for one record, or null when its type makes none.
std::unique_ptr<DatabaseSensorLeast> MakeSensorFromRecord(const AnnexSensor& rec);
