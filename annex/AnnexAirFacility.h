#pragma once
// One element of aircraft handling ("airfacil.dat"): runway, pad, hangar and the like.
#include <cstdint>

#include "annex/AnnexFormat.h"

class ByteReader;
class ByteWriter;

class AnnexAirFacility {
public:
    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    const char* Check() const;
    /// AircraftSize bits of the aircraft it accepts.
    std::uint8_t AcceptedSizes() const { return static_cast<std::uint8_t>(sizeAndCapacity & 0xFF); }
    /// Number of aircraft it takes.
    std::uint8_t Capacity() const { return static_cast<std::uint8_t>(sizeAndCapacity >> 8); }

    std::uint16_t id = 0;
    std::uint32_t type = 0;  ///< AirFacilityType
    std::uint16_t sizeAndCapacity = 0;  ///< low byte sizes, high byte capacity
    std::uint32_t dataVersion = 0;
};
