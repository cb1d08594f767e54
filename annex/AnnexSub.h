#pragma once
// Submarine class of the platform database ("sub.dat"). Read-only after loading.
#include <cstdint>
#include <string>

#include "annex/AnnexFields.h"
#include "annex/AnnexFormat.h"
#include "annex/AspectSignature.h"
#include "annex/AnnexArcEntry.h"

class AnnexSub {
public:
    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    const char* Check() const { return nullptr; }
    /// Depth limit of units built from the class, metres below the surface as a negative value.
    std::int32_t DepthLimit_m() const { return static_cast<std::int32_t>(maxDepth_10m) * 10; }

    std::uint16_t id = 0;
    TypeCode typeCode{};
    std::int16_t maxDepth_10m = 0;  ///< negative below the surface (-45: 450 m)
    AspectSignature passiveSonar, activeSonar;
    std::uint16_t damagePoints = 0;
    AspectSignature visual, infrared, radar;
    AnnexIdList propulsion;
    AnnexArcList sensors;
    AnnexArcList mounts;
    AnnexIdList magazines;  ///< before comms and fuel, unlike the ship
    AnnexIdList comms;
    AnnexIdList fuelStorage;
    std::uint16_t length_dm = 0;
    std::uint32_t displacement_t = 0;
    std::uint16_t crew = 0;
    std::uint16_t textIndex = 0;
    std::uint16_t pictureIndex = 0;
    std::uint32_t subFlags = 0;
    std::string name;
    std::string modelNumber;
    std::uint8_t airThreat = 0, surfaceThreat = 0, subThreat = 0, strikeThreat = 0;
    std::uint32_t dataVersion = 0;
};
