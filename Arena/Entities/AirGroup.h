#pragma once
// A group of aircraft flying together: only aircraft join, the first one's altitude, mission and
// performance become the group's, and while its members launch or form up the group sits on its guide.
#include <cstdint>

#include "Arena/Entities/Group.h"

class AirGroup : public Group {
public:
    static constexpr std::uint32_t kNameText = 8061336;
    static constexpr std::uint8_t kLaunching = 1, kFormingUp = 4;
    static constexpr std::uint32_t kFlagsMember = kSubclassMembers;
    static constexpr std::uint16_t kAirSpeedLimit = 32000;

    AirGroup();
    /// Files after 2.0.1.0 carry the flags byte, except those of exactly 2.0.2.0.
    static bool StoresFlagsByte(const FormatVersion& fileVersion);

    void BindTracker(TrackSet mask) override;
    void RecordChanges(ByteWriter& w) override;
    int PlaybackChanges(ByteReader& r, bool forward) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    template <class Io>
    void ClientMembers(Io& io);
    std::uint16_t SetSpeed(std::uint16_t speed, double altitude, bool refresh) override;
    void GetPerformanceRange(int setting, double& lowest, double& highest) const override;
    void SetWeaponDisplayRing(std::uint32_t targetType) override;
    std::uint16_t CountWeapons(std::uint32_t targetType) const override;
    void SetAttackRole(std::uint32_t role) override;
    std::uint16_t GetWeaponRange(std::uint32_t targetType, int flag) const override;
    std::uint16_t GetMinWeaponRange(std::uint32_t targetType) const override;
    std::uint16_t GetMaxSensorRange(std::uint32_t targetType) const override;
    bool CanDetectTargetType(std::uint32_t type) override;
    int GetNavigationDomain() const override { return 1; }
    void UpdateMovement(std::uint32_t seconds) override;
    void UpdateFormation(int relayout) override;
    void Write(ByteWriter& w) override;
    bool Read(ByteReader& r) override;
    std::int32_t GetFuelCapacity(std::uint32_t kind) override;
    std::int32_t GetFuelSpace(std::uint32_t kind) override;
    std::int32_t GetSpareFuel(std::uint32_t kind) override;
    std::int32_t TakeFuel(std::int32_t amount, std::uint32_t kind, bool thousandths) override;
    std::int32_t AddFuel(std::int32_t amount, std::uint32_t kind) override;
    void MoveTo(const LatLonPoint& p) override;
    void GetStatus(UnitStatusInfo& record) override;
    /// The largest low and the smallest high altitude over the members.
    void GetAttackAltitudeRange(Contact& contact, double& low, double& high) override;
    void GetAttackAltitudeRangeFor(std::uint32_t targetTypes, double& low, double& high) override;
    void SetOrderedAltitude(double altitude_m) override;
    double GetOrderedAltitude() const override;
    /// A changed altitude resets the setting speeds; sensors and the surface ring follow in any case.
    void SetAltitude(double x) override;

    void AddMember(std::uint16_t unitId, const StationRecord* templ) override;
    void RemoveMember(std::uint16_t unitId) override;
    void SetMemberStationKind(std::uint16_t unitId, std::uint16_t kind) override;
    void RecomputeSettingSpeeds() override;
    bool CheckMembersOnStation(bool relayout) override;
    void PassOrderToMembers(const GameEvent& order) override;
    void PlanAirAssets(bool, bool) override {}
    void SetMemberReplenishing(std::uint16_t, bool) override {}
    void ReleaseMemberStation(std::uint16_t unitId) override { RemoveMember(unitId); }
    StationRecord* RelaunchFromStation(std::uint16_t unitId, PlaneRec*) override
    {
        RemoveMember(unitId);
        return nullptr;
    }

    /// Launching on or off (the air operations call it when a launch starts and ends).
    void SetLaunching(bool launching);
    /// The guide's home unit, 0 without a guide.
    std::uint16_t GuideHome() const;
    /// True when every member is ready (with no member too).
    virtual bool AllMembersReady();

    Datatype<std::uint8_t> airFlags;

private:
    Unit* Guide() const { return guide ? FindUnitOf(guide) : nullptr; }
    static Unit* FindUnitOf(std::uint16_t id);
    void RefreshRings();
    /// Shares amount out among the members: each of the c not yet served is asked for ceil(A / c).
    template <class Ask>
    std::int32_t ShareOut(std::int32_t amount, Ask ask);
    /// Each member narrows the caller's range; the group keeps the largest low and smallest high.
    template <class Ask>
    void NarrowAltitudes(double& low, double& high, Ask ask);
};
