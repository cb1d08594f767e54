#pragma once
// Submarine (type letter 'U'): a Vessel with an ordered depth reached at a limited vertical rate, never
// below the sea floor or its hull's limit; battery charging and a recharge mode; propulsion and mast
// sensors chosen again when it crosses the 20-metre line; signatures by depth.
#include <cstdint>

#include "Arena/Entities/Vessel.h"

class Sub : public Vessel {
public:
    enum SubMember : std::uint32_t { kRecharging = 43, kSubMembers = 44 };
    static constexpr std::uint32_t kNonMagneticHull = 0x2, kAdvancedPropulsor = 0x40;
    static constexpr double kSnorkelDepth = -20.0;

    Sub();
    /// Built from the sub class `recordId`; the unit keeps that database id even when it is missing.
    Sub(std::uint16_t unitId, std::uint16_t recordId);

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

    bool IsSurfaced() const { return altitude > -0.1 && altitude < 0.1; }
    double GetSensorHeight() const override { return altitude + 20.0; }
    /// At snorkel depth an air-breathing plant draws air through the mast: its surface bands apply.
    double PlantAltitude(const Propulsion& e) const override;
    static double PlantAltitudeAt(const Propulsion& e, double x);
    int GetNavigationDomain() const override { return 4; }
    std::int32_t GetTargetType() override { return IsSurfaced() ? 1 : 2; }
    void GetPerformanceRange(int setting, double& lowest, double& highest) const override;
    /// The vessel's evasion; a boat that could not run from a missile goes deep to 50 m.
    bool EvadeThreat(Unit* threat) override;
    void UpdateNoiseLevels() override;
    std::uint16_t SetSpeed(std::uint16_t speed, double altitude, bool refresh) override;
    /// Changes depth; crossing the snorkel line chooses the plant again and switches the mast sensors.
    void SetAltitude(double x) override;
    /// Path without land test, battery charging, depth toward the ordered one, fuel, snorkel when the
    /// plant cannot run submerged.
    void UpdateMovement(std::uint32_t seconds) override;
    /// A boat's legs are not tested against land or threat zones.
    bool LegBlocked(const LatLonPoint&, const LatLonPoint&) override { return false; }
    /// Vertical rate in metres per second (the flag is not used).
    double GetTurnRate(bool climbing);
    void SetOrderedAltitude(double x);
    double GetOrderedAltitude() const { return orderedAltitude; }
    std::uint16_t GetSelfNoiseIncrement() override { return static_cast<std::uint16_t>(speed < 5 ? 0 : 2 * speed - 10); }
    std::uint16_t GetRadiatedNoiseIncrement() override;
    std::int16_t GetNoiseSignatureAt(std::int32_t bearing, std::int32_t elevation) override;
    /// Surfaced: the hull's signatures; below, only masts (-100, infrared 0) or nothing (-32000).
    std::int16_t GetRadarSignature(std::int32_t bearing, std::int32_t elevation) override;
    std::int16_t GetVisualSignature(std::int32_t bearing, std::int32_t elevation) override;
    std::int16_t GetInfraredSignature(std::int32_t bearing, std::int32_t elevation) override;
    std::uint8_t GetSizeClass() override;
    bool IsNonMagnetic() const { return (subFlags & kNonMagneticHull) != 0; }

    /// The vessel's lines, then altitude, plant and battery and air-independent endurance.
    void GetStatus(UnitStatusInfo& record) override;
    void ApplyCriticalHit(std::uint8_t severity, std::uint32_t damageKind) override;
    void RecomputeBatteryFigures();
    std::uint32_t GetBatteryCharge();
    std::uint32_t GetAIPEndurance();
    bool CanRechargeSubmerged();
    void StartBatteryRecharge();
    void StopBatteryRecharge();
    /// Where the four mast-sensor state changes of a snorkel-line crossing go (the sensor-state event
    /// when the sensors subsystem has it); by default the sensors of that kind are set at once.
    using SensorStateSink = std::function<void(Unit&, std::uint16_t sensorType, std::uint8_t state)>;
    static void SetSensorStateSink(SensorStateSink sink);

    Datatype<double> maxDepth;
    Datatype<double> orderedAltitude;
    std::uint32_t batteryCapacity = 0;
    std::uint32_t aipEndurance = 0;
    std::uint8_t rechargeNoticeShown = 0;
    Datatype<std::uint8_t> recharging;
    Datatype<std::uint32_t> subFlags;

private:
    std::uint32_t AirIndependentRate();

    bool m_reading = false;  ///< set while the record reads: the depth read is no crossing of the snorkel line
};
