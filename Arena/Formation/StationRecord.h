#pragma once
// A group member's station (the sector it keeps relative to the group and one of its axes) and the
// air stations a group plans for aircraft that are not members yet. Only what the group code needs:
// the fields, the record, the change record, the kinds' defaults and the mid-point of the sector.
#include <cstdint>
#include <memory>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/IDListOfFileMgr.h"
#include "common/TreeListBase.h"

class StationRecord : public TreeList<StationRecord> {
public:
    static constexpr const char* kListTypeName = "StationRecord";
    static constexpr std::uint32_t kMembers = 10;
    static constexpr std::size_t kRecordBytes = 29;
    /// Station kinds the group code names.
    static constexpr std::uint16_t kDefault = 1, kScreen = 2, kAsw = 3, kAew = 4, kCap = 5, kEscort = 6,
                                   kClose = 7, kSprintDrift = 8, kReplenish = 9, kAssigned = 10,
                                   kAirIntercept = 12;
    /// States: unassigned, launching, flying, individually edited, stationary.
    static constexpr std::uint8_t kUnassigned = 'U', kLaunching = 'L', kFlying = 'F', kEdited = 'I', kStopped = 'S';

    explicit StationRecord(std::uint16_t unitId = 0) : TreeList<StationRecord>(unitId), state(kUnassigned) {}

    /// A new station of that kind with the kind's defaults.
    static std::unique_ptr<StationRecord> Create(std::uint16_t kind);
    /// The default station of a member by its type letter (an air-intercept station for aircraft).
    static std::unique_ptr<StationRecord> DefaultFor(char typeLetter);
    /// Takes every field of other but the id.
    void CopyFrom(const StationRecord& other);
    /// Steers the member onto its station (the station keeping grows it).
    virtual void Manoeuvre() {}

    /// Mid-bearing of the sector (bearings A clockwise of B), 0..360 degrees in angle units.
    std::int32_t MidBearing() const;
    std::int32_t MidRange() const { return (outerRange + innerRange) / 2; }

    /// kind u16, state u8, unit id u16, edited u8, outer, inner, bearing A, bearing B (i32 each),
    /// axis u16, value u32, active u8.
    void Write(ByteWriter& w);
    bool Read(ByteReader& r);

    void BindTracker(TrackSet mask) override;
    bool IsChanged(TrackSet mask) override { return m_tracker.IsChanged(mask); }
    void Record(ByteWriter& w) override;
    int Playback(ByteReader& r, bool forward) override;

    Datatype<std::uint16_t> kind;
    Datatype<std::uint8_t> state;
    Datatype<std::uint8_t> edited;
    Datatype<std::int32_t> outerRange;
    Datatype<std::int32_t> innerRange;
    Datatype<std::int32_t> bearingA;
    Datatype<std::int32_t> bearingB;
    Datatype<std::uint16_t> axisIndex;
    Datatype<std::uint32_t> value;
    Datatype<std::uint8_t> active;
    /// The station's orders include a sensor-state order: orders passed to the group skip the member.
    bool carriesSensorOrder = false;
};

template <>
struct IDListTraits<StationRecord> : IDListDefaultTraits<StationRecord> {
    static constexpr std::size_t kMinRecordBytes = StationRecord::kRecordBytes;
    static constexpr bool kSetHighestAfterRead = false;
    static std::unique_ptr<StationRecord> ReadNew(ByteReader& r)
    {
        auto e = std::make_unique<StationRecord>();
        if (!e->Read(r)) return nullptr;
        return e;
    }
};

/// A group's planned air stations, in the order they were added (several may share an id).
class Station {
public:
    IDListOfFileMgr<StationRecord> list;

    void Write(ByteWriter& w) { list.Write(w); }
    /// Replaces the list with the one read; every station read is no longer new.
    bool Read(ByteReader& r);
    StationRecord* Append(std::unique_ptr<StationRecord> s) { return list.Insert(std::move(s)); }
    std::size_t Count() const { return list.Count(); }
};
