#pragma once
// Ship class of the platform database ("ship.dat"): fixed figures, signatures and the ids of
// the equipment the class carries. Read-only after loading.
#include <cstdint>
#include <string>

#include "annex/AnnexFields.h"
#include "annex/AnnexFormat.h"
#include "annex/AspectSignature.h"
#include "annex/AnnexArcEntry.h"

class AnnexShip {
public:
    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    /// Null when the stored codes are usable, else what is wrong.
    const char* Check() const;
    /// Type code, model number and name, each followed by one blank when present.
    std::string FullTitle() const;

    std::uint16_t id = 0;
    std::uint32_t shipType = 0;  ///< ShipType
    TypeCode typeCode{};
    std::uint32_t generalArmor = 0;  ///< ArmorLevel, as the three below
    std::uint32_t engineeringArmor = 0;
    std::uint32_t bridgeArmor = 0;
    std::uint32_t sensorArmor = 0;
    std::uint16_t damagePoints = 0;
    AnnexIdList airFacilities;
    AspectSignature passiveSonar, activeSonar, visual, infrared, radar;
    AnnexIdList propulsion;
    AnnexArcList sensors;
    AnnexArcList mounts;
    AnnexIdList comms;
    AnnexIdList fuelStorage;
    AnnexIdList magazines;
    AnnexIdList spareIds;  ///< kept with the record; nothing consults it
    std::uint16_t length_dm = 0;
    std::uint32_t displacement_t = 0;
    std::uint16_t crew = 0;
    std::uint32_t shipFlags = 0;
    std::uint32_t shipFlags2 = 0;
    std::uint8_t maxSeaState = 0;
    std::uint8_t fuelTransferRate_tpm = 0;
    std::uint16_t troopCapacity = 0;
    std::uint32_t cargoCapacity = 0;
    std::uint16_t textIndex = 0;
    std::uint16_t pictureIndex = 0;
    std::string name;
    std::string modelNumber;
    std::uint8_t airThreat = 0, surfaceThreat = 0, subThreat = 0, strikeThreat = 0;
    std::uint8_t missileDefence = 0;
    std::uint32_t dataVersion = 0;  ///< present from annex version 1
};
