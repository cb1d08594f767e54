#pragma once
// A group whose members are the fixed facilities of one land installation. It never moves, answers for
// its facilities where the rest of the game asks about "the base" (landing capacity, target type,
// where aircraft land) and takes its best communicator as guide.
#include <cstdint>

#include "Arena/Entities/Group.h"

class Base : public Group {
public:
    static constexpr std::uint32_t kCombinedMember = kSubclassMembers;
    static constexpr std::uint32_t kTargetBase = 0x400;

    /// The unit factory's base: named "BASE", stopped, detectable.
    Base();
    /// Built from an installation at P for a side: each facility of the installation comes into play
    /// through a queued new-unit event and joins the base.
    Base(std::uint16_t sideId, std::uint16_t unitId, const LatLonPoint& p, std::uint16_t installationRecord);

    void BindTracker(TrackSet mask) override;
    void RecordChanges(ByteWriter& w) override;
    int PlaybackChanges(ByteReader& r, bool forward) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    template <class Io>
    void ClientMembers(Io& io);
    std::uint16_t SetSpeed(std::uint16_t, double, bool) override { return 0; }
    void UpdateMovement(std::uint32_t seconds) override;
    void Write(ByteWriter& w) override;
    bool Read(ByteReader& r) override;
    void UpdateDataBlock() override;
    void GetStatus(UnitStatusInfo& record) override;
    std::uint16_t GetAircraftCapacity(std::uint32_t landing, int catapult) override;
    void RebuildFromDatabase() override;
    void RebuildMagazines() override;
    void MoveTo(const LatLonPoint&) override {}
    bool IsFacilityUsable() const override { return true; }
    std::int32_t GetTargetType() override { return static_cast<std::int32_t>(combinedTargetType.Get()); }

    void AddMember(std::uint16_t unitId, const StationRecord* templ) override;
    /// Hands the aircraft the base holds itself to the facility chosen for each class.
    void UpdateAircraft() override;
    void LimitSettingSpeedsByMember(std::uint16_t) override {}
    void RecomputeSettingSpeeds() override {}
    void PlanAswAirStations(AircraftSummary&) override {}

    virtual void UpdateFacilitySummary();
    /// Weapon damage on the base: one member facility whose target type the weapon can attack, drawn at
    /// random, takes it. Always false.
    bool ApplyDamageFromBearing(std::uint32_t points, std::uint32_t damageKind, std::uint32_t targetMask);
    /// A weapon's hit on the base is spread as above; the base itself is never destroyed by one.
    bool TakeGroupDamage(std::uint32_t points, std::uint32_t damageKind, std::uint32_t weaponClassBits) override
    {
        return ApplyDamageFromBearing(points, damageKind, weaponClassBits);
    }
    /// The member facility an aircraft of those plane flags should land on; 0 for none.
    std::uint16_t ChooseFacilityForAircraft(std::uint32_t planeFlags);
    /// The member with the longest comm range (the last among members that all have none).
    std::uint16_t ChooseCommsFacility();

    Datatype<std::uint16_t> installationId;
    Datatype<std::uint32_t> combinedTargetType;

private:
    void PlaceInstallation(const LatLonPoint& p, std::uint16_t installationRecord);
};
