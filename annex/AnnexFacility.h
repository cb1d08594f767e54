#pragma once
// Fixed facility class of the platform database ("facility.dat"): a building, site or airfield element.
#include <cstdint>
#include <string>

#include "annex/AnnexFields.h"
#include "annex/AnnexFormat.h"
#include "annex/AspectSignature.h"
#include "annex/AnnexArcEntry.h"

class AnnexFacility {
public:
    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    const char* Check() const;

    std::uint16_t id = 0;
    std::uint32_t sensorArmor = 0;   ///< before general armour, unlike the ship
    std::uint32_t generalArmor = 0;
    AnnexIdList airFacilities;
    AnnexArcList sensors;
    AnnexArcList mounts;
    AnnexIdList comms;
    AnnexIdList magazines;  ///< before fuel storage, unlike the ship
    AnnexIdList fuelStorage;
    AspectSignature visual, infrared, radar;
    std::uint32_t facilityFlags = 0;
    std::uint16_t textIndex = 0;
    std::string name;
    std::uint16_t damagePoints = 0;
    std::uint16_t mastHeight_10m = 0;
    std::uint8_t airThreat = 0, surfaceThreat = 0, subThreat = 0, strikeThreat = 0;
    std::uint8_t missileDefence = 0;
    std::uint32_t dataVersion = 0;
};
