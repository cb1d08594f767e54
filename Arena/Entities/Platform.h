#pragma once
// The equipped map object under every unit: propulsion, sensors, mounts, comms, magazines, fuel
// storages and path, emission levels per band, signatures, speed, course, network and group. It
// answers what needs only the equipment lists (emissions, ranges, endurance, fuel choice, altitude
// envelope) and writes its part of the unit record and change stream.
#include <array>
#include <cstdint>
#include <string>

#include "Arena/Components/Mount.h"
#include "Arena/Entities/FuelStorage.h"
#include "Arena/Entities/Position.h"
#include "Arena/Entities/Propulsion.h"
#include "annex/AspectSignature.h"
#include "common/IDListOfFileMgr.h"
#include "common/ListOfFileMgr.h"
#include "navigation/PathPoint.h"
#include "sensors/Sensor.h"

class Platform : public IndependentObject {
public:
    static constexpr std::uint32_t kMembers = 52;
    enum Member : std::uint32_t {
        kEmission = 3, kEmittingBands = 35, kPropulsion = 36, kSensors = 37, kMounts = 38, kComms = 39,
        kMagazines = 40, kFuel = 41, kPath = 42, kPropulsionId = 43, kPrimaryFuel = 44, kSecondaryFuel = 45,
        kSpeed = 46, kNetwork = 47, kNetworkLink = 48, kGroup = 49, kCourse = 50, kOrderedSpeed = 51,
    };

    Platform();
    ~Platform() override;

    // Slots 1-18.
    void RecordChanges(ByteWriter& w) override;
    int PlaybackChanges(ByteReader& r, bool forward) override;
    /// Marks the mounts' and magazines' members changed since their last record (before a frame).
    void NoteMountChanges();
    virtual std::uint16_t SetSpeed(std::uint16_t speed, double altitude, bool refresh) = 0;
    virtual void GetPerformanceRange(int setting, double& lowest, double& highest) const;
    virtual std::uint32_t GetCourse() const { return course; }
    virtual void UpdateEmissionLevels();
    virtual void UpdateNoiseLevels() {}
    virtual void SensorsChanged();
    virtual void SetWeaponDisplayRing(std::uint32_t targetType);
    virtual std::uint16_t CountWeapons(std::uint32_t targetType) const;
    virtual std::uint16_t GetWeaponRange(std::uint32_t targetType, int flag) const;
    virtual std::uint16_t GetMinWeaponRange(std::uint32_t targetType) const;
    virtual std::uint16_t GetMaxSensorRange(std::uint32_t targetType) const;
    virtual std::uint16_t GetRecordRating() const { return 0; }
    virtual std::int32_t GetEndurance();
    virtual std::int32_t GetFuelPercent();
    virtual std::uint16_t GetMaxSonarRange(bool active);
    void SetChangeTracking(std::uint32_t mode) override;

    std::int16_t GetMaxEmissionLevel(std::uint32_t mask) const;
    /// Adds to `ids` (once each) the sensors in state 2 emitting in `mask` at `minimum` or more.
    void CollectActiveEmitters(std::vector<std::uint16_t>& ids, std::uint32_t mask, std::int16_t minimum) const;
    void SetAllWeaponDisplayRings();
    void UpdateSensorSummary(std::uint32_t targetClass);
    /// What a read settles of the record once it is in: the plants for the ordered speed and the sensor
    /// sums. A unit built from its class settles the same way, so that its first record reads back to
    /// the same bytes.
    void SettleAsRead();

private:
    void RefreshSensorRanges();
    void SummarizeSensors(std::uint32_t targetClass);

public:
    bool SelectFuelStorages(const Propulsion* entry);
    void UpdateFuelAvailability();
    std::int16_t GetPropulsionSetting();
    double GetPowerFactor();
    void SetGroupId(std::uint16_t id) { groupId = id; }
    /// The current propulsion entry, null when none.
    Propulsion* CurrentPropulsion() { return propulsionId ? propulsion.Find(propulsionId) : nullptr; }
    FuelStorage* FuelStorageAt(std::uint16_t index);
    /// True bearing from the platform's location toward p (the plane formula under 60 nm).
    std::int32_t BearingTo(const Q7Position& p) const;

    /// The platform part of the unit record; false (reader failed) on damage.
    bool ReadPlatform(ByteReader& r);
    void WritePlatform(ByteWriter& w);
    /// Per-client change write of the platform part (the unit's word 11): the position part, then
    /// words 3-51 on mask (clears them).
    void WriteClientPlatform(ByteWriter& w, std::uint32_t mask);
    void ReadClientPlatform(ByteReader& r);
    /// A sensor list (its own or a mount's) holds a sensor the clients on mask were never sent: the id
    /// lists cannot carry it, so the unit must go whole.
    bool HoldsUnsentSensor(std::uint32_t mask);

    std::array<Datatype<std::int16_t>, 32> emissionLevel;
    Datatype<std::uint32_t> emittingBands;
    Datatype<std::uint32_t> course;
    ListOfFileMgr<PathPoint> previousPath;
    IDListOfFileMgr<Propulsion> propulsion;
    IDListOfFileMgr<Sensor> sensors;
    IDListOfFileMgr<Mount> mounts;
    IDListOfFileMgr<Comm> comms;
    IDListOfFileMgr<Mount> magazines;
    ListOfFileMgr<FuelStorage> fuelStorages;
    /// The tanks as the last change record left them (not saved): what a step back restores.
    std::string previousFuel;
    ListOfFileMgr<PathPoint> path;
    std::uint32_t sensorArmour = 0;
    Datatype<std::uint16_t> propulsionId;
    Datatype<std::uint16_t> primaryFuelIndex;
    Datatype<std::uint16_t> secondaryFuelIndex;
    Datatype<std::uint16_t> speed;
    Datatype<std::uint16_t> orderedSpeed;
    Datatype<std::uint16_t> networkId;
    Datatype<std::uint16_t> networkLinkUnitId;
    Datatype<std::uint16_t> groupId;
    Datatype<std::uint16_t> airRange, airRangeAlt, surfaceRange, surfaceRangeAlt, subsurfaceRange, subsurfaceRangeAlt;
    Datatype<std::uint16_t> surfaceDetectionRange, airDetectionRange, subsurfaceDetectionRange, passiveSonarRange;
    Datatype<std::uint16_t> surfaceRing, submarineRing, aircraftRing, missileRing;
    Datatype<std::uint16_t> reservedWord;
    Datatype<std::int16_t> radiatedNoise;
    AspectSignature visualSignature{}, infraredSignature{}, radarSignature{};

private:
    void SetOwners();
    Datatype<std::uint16_t>& WordMember(std::uint32_t member);
};

/// Set while the map display must redraw paths (a path was played back).
bool& PathsChanged();
