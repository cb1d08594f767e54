#pragma once
// A fixed facility on land: one building, site or airfield element built from its facility record,
// with its runways, pads, hangars and parking and the aircraft parked there, a target type chosen
// from its equipment, armour against critical hits and the height of its structure.
#include <cstdint>
#include <vector>

#include "Arena/Entities/Unit.h"
#include "MISSION/AirFacility.h"

class Facility : public Unit {
public:
    enum FacilityMember : std::uint32_t {
        kAirFacilityList = kMembers, kAircraftList = kMembers + 1, kFreeSpace = kMembers + 2,
        kCapacity = kMembers + 3, kTargetType = kMembers + 4, kReserved = kMembers + 5, kFacilityFlags = kMembers + 6,
        kFacilityMembers = kMembers + 7,
    };
    static constexpr std::uint32_t kRemovedFacility = 0x2, kNotUsable = 0x4, kHasRunwayOrParking = 0x8;
    static constexpr std::uint32_t kTargetRunway = 0x20, kTargetStructure = 0x40, kTargetHardened = 0x80,
                                   kTargetSoft = 0x100, kTargetHardenedTarget = 0x200;
    static constexpr std::uint32_t kTypeLineText = 0x7B01EB, kDestroyedText = 0x7B01EA;

    Facility();
    /// Built from the facility record (always with the built-in land line as comm 1).
    explicit Facility(std::uint16_t recordId);

    /// Runs the builder on the current lists (they are expected empty).
    void BuildFromDatabase(std::uint16_t recordId);
    virtual void ComputeTargetType();
    virtual void UpdateTopHeight();

    void BindTracker(TrackSet mask) override;
    void RecordChanges(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    template <class Io>
    void ClientMembers(Io& io);
    int PlaybackChanges(ByteReader& r, bool forward) override;
    void Write(ByteWriter& w) override;
    bool Read(ByteReader& r) override;
    void UpdateMovement(std::uint32_t seconds) override;
    void ClearPath() override {}
    void MarkRemoved() override;
    double GetSensorHeight() const override { return topHeight; }
    void UpdateDataBlock() override;
    void GetStatus(UnitStatusInfo& record) override;
    /// The damage model's percent; 0 while the facility has no model.
    std::uint32_t GetDamageLevel() override { return damageModel ? damageModel->GetDamagePercent() : 0; }
    /// The facility's own answer, or its base's when that is larger.
    std::uint16_t GetAircraftCapacity(std::uint32_t landing, int catapult) override;
    /// The facility's own answer alone (what its base asks: no query goes back to the base).
    std::uint16_t OwnAircraftCapacity(std::uint32_t landing, int catapult) const;
    std::uint16_t GetFreeAircraftSpace(std::uint32_t planeFlags) override;
    void RebuildFromDatabase() override;
    void RebuildMagazines() override;
    void SetLocation(const LatLonPoint& p) override;
    std::int32_t GetTargetType() override;

    bool IsFacilityUsable() const override { return (facilityFlags & kNotUsable) == 0; }
    /// Fixed installations of one side link up on first contact and merge their networks.
    bool LinkWithUnit(DetectionAttempt& attempt, std::uint16_t options) override;
    /// The victory check, then the loss alert.
    void OnDestroyed() override;
    void UseAircraftSpace(std::uint32_t spaces);
    void ReleaseAircraftSpace(std::uint32_t spaces);
    void RecountFreeSpace();
    /// Hands the damage to the damage model (none: nothing happens); false as for every unit.
    bool ApplyDamage(std::uint32_t points, std::uint32_t damageKind);
    /// A runway loses its surface and parked aircraft; anything else a system chosen at random.
    void ApplyCriticalHit(std::uint8_t value, std::uint32_t damageKind) override;
    /// The map symbol from what the facility holds, in the upper bits of the display flags.
    void SetMapSymbol();
    /// Altitude at the ground under the facility (map elevation, never below sea level).
    void StandOnGround();
    std::uint32_t CountAircraft() const;
    std::uint32_t CountReadyAircraft() const;
    /// Aircraft destroyed per entry by a hit on the parking: e starts at the roll (0..d-1); each entry adds
    /// its count and loses one aircraft for every d taken while e stays above d.
    static std::vector<std::uint16_t> ParkedAircraftHits(std::uint32_t d, std::uint32_t roll, const std::vector<std::uint16_t>& counts);

    IDListOfFileMgr<AirFacility> airFacilities;
    PlaneRecList aircraft;
    Datatype<std::uint32_t> facilityFlags;
    Datatype<std::uint32_t> targetType;
    Datatype<std::uint16_t> aircraftCapacity;
    std::uint32_t generalArmour = 0;
    std::uint32_t facilitySensorArmour = 0;
    Datatype<std::int16_t> reserved;
    double topHeight = 10.0;
    Datatype<std::uint16_t> freeSpace;

private:
    bool ReadDamageModelBlock(ByteReader& r);
    void WriteDamageModelBlock(ByteWriter& w);
    /// The runway model for a runway facility, else the facility model.
    IDamageModel* MakeBuiltInDamageModel(std::uint32_t capacity, std::uint32_t damage, std::uint32_t armour);
};
