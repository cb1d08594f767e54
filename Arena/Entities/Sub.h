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

    void BuildFromDatabase(std::uint16_t recordId);
    void RebuildFromDatabase() override;
    void RebuildMagazines() override;

    void Write(ByteWriter& w) override;
    bool Read(ByteReader& r) override;
    bool CreateDamageModel(ByteReader& r) override;
    void BindTracker(TrackSet mask) override;
    void RecordChanges(ByteWriter& w) override;
    int PlaybackChanges(ByteReader& r, bool forward) override;

    bool IsSurfaced() const { return altitude > -0.1 && altitude < 0.1; }
    double GetSensorHeight() const override { return altitude + 20.0; }
    int GetNavigationDomain() const override { return 4; }
    std::int32_t GetTargetType() override { return IsSurfaced() ? 1 : 2; }
    void GetPerformanceRange(int setting, double& lowest, double& highest) const override;
    void UpdateNoiseLevels() override;
    std::uint16_t SetSpeed(std::uint16_t speed, double altitude, bool refresh) override;
    /// Changes depth; crossing the snorkel line chooses the plant again and switches the mast sensors.
    void SetAltitude(double x) override;
    /// Vertical rate in metres per second (the flag is not used).
    double GetTurnRate(bool climbing);
    void SetOrderedAltitude(double x);
    double GetOrderedAltitude() const { return orderedAltitude; }
    std::uint16_t GetSelfNoiseIncrement() override { return static_cast<std::uint16_t>(speed < 5 ? 0 : 2 * speed - 10); }
    std::uint16_t GetRadiatedNoiseIncrement() override;
    std::int16_t GetNoiseSignatureAt(std::int32_t bearing, std::int32_t elevation) override;
    std::uint32_t GetSizeClass();
    bool IsNonMagnetic() const { return (subFlags & kNonMagneticHull) != 0; }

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
};
