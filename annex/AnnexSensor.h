/*
 * Holds one sensor record as plain public fields, declared in the order in which Read and Write
 * move them through the byte stream.
 */
#pragma once
// Sensor of the platform database ("sensor.dat").
#include <cstdint>
#include <string>

#include "annex/AnnexFormat.h"

class ByteReader;
class ByteWriter;

class AnnexSensor {
public:
    // Overwrites the fields in place; a format without data versions leaves dataVersion as it was.
    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    // Null when sensorType is a known code, else a fixed text that the caller need not free.
    const char* Check() const;

    std::uint16_t id = 0;
    std::uint32_t searchFrequencies = 0;
    std::uint32_t illuminationFrequencies = 0;
    std::uint32_t sensorType = 0;  ///< SensorType
    std::int16_t searchSignal = 0;
    std::int16_t illuminationSignal = 0;
    std::int16_t activeDetectionDiff = 0;
    std::int16_t activeTrackingDiff = 0;
    std::int16_t passiveDetectionDiff = 0;
    std::uint8_t maxTracks = 0;
    std::uint16_t textIndex = 0;
    double maxAltitude = 0;  ///< i16 before format 3.10.0.14
    double minAltitude = 0;
    std::uint32_t searchType = 0;
    std::uint16_t maxRange_nm = 0;
    std::uint16_t minRange_yd = 0;
    std::uint16_t rangeAccuracy_yd = 0;
    std::uint8_t bearingAccuracy_10thDeg = 0;
    std::uint32_t ecmType = 0;
    std::string name;
    std::uint32_t dataVersion = 0;
};
