#pragma once
// The nine sensor kinds: each adds its detection model and its filter of state requests.
#include <cstdint>
#include <memory>
#include <string>

#include "sensors/Sensor.h"

class Map;
class SonarData;

class Radar : public Sensor {
public:
    Radar() = default;
    /// From the database record: a record without a maximum range takes one from its active
    /// detection differential; starts Passive.
    explicit Radar(std::uint16_t recordId);
    std::unique_ptr<Contact> AttemptDetection(DetectionAttempt& a) override;
    std::uint16_t GetSensorType() const override { return 1; }
    int GetRoleText(std::string& text) const override;
    std::uint16_t GetCapabilityValue(std::uint32_t mask, int flag) const override;

protected:
    std::uint32_t FilterRequest(std::uint32_t request) const override;
};

/// The maximum range (nautical miles) a radar record without one gets from its active detection
/// differential (tenths of decibels).
std::uint16_t RadarRangeFromDifferential(std::int16_t activeRD);

class VisualSensor : public Sensor {
public:
    VisualSensor() = default;
    explicit VisualSensor(std::uint16_t recordId);
    std::unique_ptr<Contact> AttemptDetection(DetectionAttempt& a) override;
    std::uint16_t GetSensorType() const override { return 2; }
    std::uint16_t GetRangeFor(std::uint32_t) const override { return 0; }

protected:
    std::uint32_t FilterRequest(std::uint32_t request) const override;
};

class IRSensor : public Sensor {
public:
    IRSensor() = default;
    explicit IRSensor(std::uint16_t recordId);
    std::unique_ptr<Contact> AttemptDetection(DetectionAttempt& a) override;
    std::uint16_t GetSensorType() const override { return 3; }
    std::uint16_t GetRangeFor(std::uint32_t) const override { return 0; }

protected:
    std::uint32_t FilterRequest(std::uint32_t request) const override;
};

class Sonar : public Sensor {
public:
    static constexpr std::uint32_t kBandMasks[5] = {0x8000000, 0x1000000, 0x10000000, 0x2000000, 0x4000000};
    static constexpr std::uint16_t kBandLimits[5] = {315, 110, 60, 25, 12};
    static constexpr const char* kBandNames[5] = {"VLF Sonar", "LF Sonar", "MF-LF Sonar", "MF Sonar", "HF Sonar"};

    Sonar() = default;
    /// From the database record of that type code: starts Off for code 17, else Passive.
    Sonar(std::uint16_t recordId, std::uint32_t code);
    std::unique_ptr<Contact> AttemptDetection(DetectionAttempt& a) override;
    std::uint16_t GetSensorType() const override { return state == sensor::kActive ? 5 : 4; }
    bool Read(ByteReader& r) override;
    std::uint16_t GetCapabilityValue(std::uint32_t mask, int flag) const override;
    std::uint16_t GetRangeFor(std::uint32_t mask) const override;
    void FillContact(Contact& c) override;
    bool IsSonar() const override { return true; }
    /// A dipping sonar follows its aircraft (Off while it moves on a path or flies above 50 m, on
    /// again when it hovers); then maxRange takes the predicted range.
    void RefreshRange() override;
    std::uint32_t CountConvergenceZones() const;
    /// bandIndex and bandLimit from searchFrequency.
    void DeriveBand();

    std::uint32_t bandIndex = 4;
    std::uint16_t bandLimit = 315;

protected:
    std::uint32_t FilterRequest(std::uint32_t request) const override;

private:
    /// The predicted range of GetCapabilityValue, with the owner's conditions.
    std::uint16_t PredictRange(int flag) const;
    /// The map's elevation under the owner (tens of metres), kept for the last place asked: a unit's
    /// sensor summaries ask it many times from one place, and the map never changes under a world.
    double ElevationUnder(const Unit& u, const Map& map) const;
    /// Under 18 m of water or over land (false without a map).
    bool ShallowUnder(const Unit& u) const;
    /// Deeper than the sonar data's bottom depth (true without a map).
    bool DeepWaterUnder(const Unit& u, const SonarData& data) const;

    mutable const Map* m_elevationMap = nullptr;
    mutable std::int32_t m_elevationLat = 0, m_elevationLon = 0;
    mutable double m_elevation = 0;
};

class ESMSensor : public Sensor {
public:
    ESMSensor() = default;
    explicit ESMSensor(std::uint16_t recordId);
    std::unique_ptr<Contact> AttemptDetection(DetectionAttempt& a) override;
    std::uint16_t GetSensorType() const override { return 6; }
    std::uint16_t GetCapabilityValue(std::uint32_t, int flag) const override { return flag ? maxRange.Get() : std::uint16_t{0}; }
    std::uint16_t GetRangeFor(std::uint32_t) const override { return 0; }

protected:
    std::uint32_t FilterRequest(std::uint32_t request) const override;
};

class ECMSensor : public Sensor {
public:
    ECMSensor() = default;
    explicit ECMSensor(std::uint16_t recordId);
    /// A jammer never detects.
    std::unique_ptr<Contact> AttemptDetection(DetectionAttempt& a) override;
    std::uint16_t GetSensorType() const override { return 7; }
    std::uint16_t GetRangeFor(std::uint32_t) const override { return 0; }

protected:
    std::uint32_t FilterRequest(std::uint32_t request) const override;
};

class SemiActiveRadarSensor : public Sensor {
public:
    enum Member : std::uint32_t { kFirstValue = 4, kSecondValue = 5, kSemiActiveMembers = 6 };
    SemiActiveRadarSensor() = default;
    /// From the database record; starts Off.
    explicit SemiActiveRadarSensor(std::uint16_t recordId);
    /// Always reports its target.
    std::unique_ptr<Contact> AttemptDetection(DetectionAttempt& a) override;
    std::uint16_t GetSensorType() const override { return 8; }
    std::uint16_t GetRangeFor(std::uint32_t) const override { return 0; }
    /// The two values lead the base record.
    bool Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    void BindTracker(TrackSet mask) override;

    Datatype<std::uint16_t> firstValue;
    Datatype<std::uint16_t> secondValue;

protected:
    std::uint32_t FilterRequest(std::uint32_t request) const override;
    void RecordMembers(ByteWriter& w) override;
    void PlaybackMembers(ByteReader& r, bool forward) override;
};

class MagneticAnomalySensor : public Sensor {
public:
    MagneticAnomalySensor() = default;
    explicit MagneticAnomalySensor(std::uint16_t recordId);
    std::unique_ptr<Contact> AttemptDetection(DetectionAttempt& a) override;
    std::uint16_t GetSensorType() const override { return 9; }

protected:
    std::uint32_t FilterRequest(std::uint32_t request) const override;
};

class LaserSensor : public Sensor {
public:
    LaserSensor() = default;
    /// From the database record; starts Active.
    explicit LaserSensor(std::uint16_t recordId);
    std::unique_ptr<Contact> AttemptDetection(DetectionAttempt& a) override;
    std::uint16_t GetSensorType() const override { return 16; }
    std::uint16_t GetRangeFor(std::uint32_t) const override { return 0; }

protected:
    std::uint32_t FilterRequest(std::uint32_t request) const override;
};
