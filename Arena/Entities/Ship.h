#pragma once
// Surface ship (type letter 'S'): a Vessel built from a ship class of the platform database, with its
// air facilities, embarked aircraft and deck space, sensor height, ship type and built-in damage model.
#include <cstdint>

#include "Arena/Entities/Vessel.h"
#include "MISSION/AirFacility.h"

class AnnexShip;

class Ship : public Vessel {
public:
    enum ShipMember : std::uint32_t { kAirFacilities = 43, kAircraft = 44, kFreeSpace = 45, kShipMembers = 46 };

    Ship();
    /// Built from the ship class `recordId` (no equipment when the class is missing).
    Ship(std::uint16_t unitId, std::uint16_t recordId);

    void BuildFromDatabase(std::uint16_t recordId) override;
    void RebuildFromDatabase() override;
    void RebuildMagazines() override;

    void Write(ByteWriter& w) override;
    bool Read(ByteReader& r) override;
    bool CreateDamageModel(ByteReader& r) override;
    void BindTracker(TrackSet mask) override;
    void RecordChanges(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    template <class Io>
    void ClientMembers(Io& io);
    int PlaybackChanges(ByteReader& r, bool forward) override;

    double GetSensorHeight() const override { return sensorHeight; }
    int GetNavigationDomain() const override { return 2; }
    std::uint16_t GetRecordRating() const override;
    std::uint16_t GetSelfNoiseIncrement() override { return static_cast<std::uint16_t>(speed < 4 ? 0 : 2 * speed - 8); }
    std::uint16_t GetRadiatedNoiseIncrement() override;
    std::uint8_t GetRatingAgainst(char letter) const;
    bool HasShipFlags(std::uint32_t mask) const;
    std::uint8_t GetSizeClass() override;
    void MarkRemoved() override;
    void GetStatus(UnitStatusInfo& record) override;
    void ApplyCriticalHit(std::uint8_t severity, std::uint32_t damageKind) override;

    /// Largest size class the runways and pads take (landing), or with catapults too (launching only).
    std::uint16_t GetAircraftCapacity(std::uint32_t landing, int launching) override;
    /// Aircraft of the size in the plane flags that still fit.
    std::uint16_t GetFreeAircraftSpace(std::uint32_t planeFlags) override;
    // Refuelling and replenishment at sea, from the ship class's station flags.
    bool CanSupplyFuel(char letter) const;
    bool CanReceiveFuelFrom(std::uint16_t unitId) const;
    bool CanReplenishAtSea() const { return HasShipFlags(0x3F0000); }
    bool CanReceiveFuel(char letter) const { return letter == 'S' && HasShipFlags(0xDC0C); }
    bool CanReplenishOthers() const { return HasShipFlags(0xDC00000); }

    void UseAircraftSpace(std::uint16_t n);
    void ReleaseAircraftSpace(std::uint16_t n);
    void RecomputeFreeAircraftSpace();
    std::uint32_t CountReadyAircraft() const;
    std::uint32_t CountAircraft() const;
    std::int32_t GetTargetType() override { return 1; }

    IDListOfFileMgr<AirFacility> airFacilities;
    PlaneRecList aircraft;
    Datatype<double> sensorHeight;
    Datatype<std::uint16_t> aircraftSpace;
    std::uint32_t shipType = 0;
    Datatype<std::uint16_t> freeAircraftSpace;
    const AnnexShip* classRecord = nullptr;
};

/// Registers 'S' and 'U' with the unit factory.
void RegisterVesselClasses();
