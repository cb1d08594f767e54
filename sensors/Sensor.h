#pragma once
// Least form of a platform's sensor and communication device: what the unit model reads of them
// (state, kind, bands, ranges) and a small record of their own. The sensors subsystem grows them (the
// nine sensor kinds, detection, the full record).
#include <cstdint>
#include <vector>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/IDListTraits.h"
#include "common/TreeListBase.h"

class Platform;

class Sensor : public TreeList<Sensor> {
public:
    static constexpr const char* kListTypeName = "Sensor";
    /// States: 1 none, 2 active, 3 passive, 4 standby, 5 off, 6 damaged, 7 destroyed.
    static constexpr std::uint8_t kActive = 2, kPassive = 3;

    explicit Sensor(std::uint16_t id = 0) : TreeList<Sensor>(id) {}

    /// SensorType of the platform database (4 passive sonar, 5 active sonar, ...).
    virtual std::uint16_t GetSensorType() const { return sensorKind; }
    /// Accepts every state from 1 to 7.
    virtual bool SetState(std::uint8_t s);
    /// Range against a target class (1 surface, 2 air, 8 sub-surface); only while active or passive.
    virtual std::uint16_t RangeFor(std::uint32_t targetClass, bool alternate) const;
    virtual std::uint16_t DetectionRange(std::uint32_t targetClass) const { return RangeFor(targetClass, false); }

    /// Id, state, kind, range, target classes, band, second band, level, second level.
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);

    Datatype<std::uint8_t> state{kPassive};
    std::uint16_t sensorKind = 0;
    std::uint16_t range = 0;
    std::uint32_t targetClassMask = 0;
    std::uint32_t bandMask = 0;
    std::uint32_t secondBandMask = 0;
    std::int16_t level = 0;
    std::int16_t secondLevel = 0;
    bool primaryEnabled = true;
    bool secondaryEnabled = false;
    Platform* owner = nullptr;
};

/// Unaided eyesight every platform has: made once, thread-safely, never deleted.
const Sensor& DefaultEyeSensor();

class Comm : public TreeList<Comm> {
public:
    static constexpr const char* kListTypeName = "Comm";
    explicit Comm(std::uint16_t id = 0) : TreeList<Comm>(id) {}

    /// Id, state, type, flags, range, channels, database id.
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);

    std::uint8_t state = 3;
    std::uint16_t commType = 40;  // land line
    std::uint32_t commFlags = 0;
    std::uint16_t range = 0;
    std::uint8_t channels = 0;
    std::uint16_t databaseId = 0;
};

/// Jamming that one unit's jammers put on another: kept in the jammed unit's ECM list, keyed by the
/// jamming unit's id.
class ECMRec : public TreeList<ECMRec> {
public:
    static constexpr const char* kListTypeName = "ECMRec";
    explicit ECMRec(std::uint16_t jammingUnit = 0) : TreeList<ECMRec>(jammingUnit), jammingUnitId(jammingUnit) {}

    void AddBand(std::uint32_t band, std::int16_t level);
    /// Jamming unit id, range value, u16 band count, (u32 band, i16 level) each.
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);

    std::uint16_t jammingUnitId = 0;
    std::uint16_t rangeValue = 0;
    struct Band {
        std::uint32_t band = 0;
        std::int16_t level = 0;
    };
    std::vector<Band> bands;
};

template <>
struct IDListTraits<ECMRec> : IDListDefaultTraits<ECMRec> {
    static constexpr std::size_t kMinRecordBytes = 6;
    /// The record carries no id of its own: the jamming unit's id gives it back.
    static void AfterRead(ECMRec& e) { e.SetId(e.jammingUnitId); }
};
