#pragma once
// A group member's station: a sector between two bearings (measured from one of the group's axes) and
// a band of ranges from the group's position. The kinds decide how the member reaches and keeps it;
// a Station is a list of records, one per unit, ordered by unit id (a group's air stations may share
// ids). The record also holds the order events the station hands its unit when the unit takes it.
#include <cstdint>
#include <memory>

#include "Event/GameEvent.h"
#include "Math/LatLonPoint.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/IDListOfFileMgr.h"
#include "common/ListOf.h"
#include "common/TreeListBase.h"

class Group;
class PlaneRec;
class Unit;
class PlaneRecRef;
class PlaneRecList;

class StationRecord : public TreeList<StationRecord> {
public:
    static constexpr const char* kListTypeName = "StationRecord";
    static constexpr std::uint32_t kMembers = 11;
    /// Record bytes without the event list (files before 2.1.0.0 end there).
    static constexpr std::size_t kRecordBytes = 28;

    /// Station kinds.
    static constexpr std::uint16_t kFixed = 1, kSprintDrift = 2, kPlain = 3, kCap = 4, kRandom = 5, kDippingSonar = 6,
                                   kAew = 7, kSonoBuoy = 8, kAir = 9, kReplenishment = 10, kCapSurface = 11,
                                   kAirIntercept = 12;
    /// The names the group code gives some of them.
    static constexpr std::uint16_t kDefault = kPlain, kScreen = kSprintDrift, kAssigned = kReplenishment;
    /// States.
    static constexpr std::uint8_t kInStation = 'I', kOutOfStation = 'O', kProceeding = 'S', kUnfilled = 'U',
                                  kLaunching = 'L', kFilled = 'F';
    /// The names the group code gives them.
    static constexpr std::uint8_t kUnassigned = kUnfilled, kFlying = kFilled, kEdited = kInStation,
                                  kStopped = kProceeding;

    /// The plain station: kind 3, state 'I', everything else 0.
    explicit StationRecord(std::uint16_t unitId = 0);
    ~StationRecord() override = default;
    StationRecord(const StationRecord&) = delete;
    StationRecord& operator=(const StationRecord&) = delete;

    /// A new record of the kind's class (low byte of kind); null for a kind outside 1..12.
    static std::unique_ptr<StationRecord> Create(std::uint16_t kind);
    static bool IsKnownKind(std::uint16_t kind) { return kind >= kFixed && kind <= kAirIntercept; }

    /// Bounds (and the axis, spare byte, aircraft mark) and the source's events; kind, state and phase
    /// stay. Nothing for a null source.
    void CopyFrom(const StationRecord* source);
    void CopyFrom(const StationRecord& source) { CopyFrom(&source); }
    /// Appends clones of from's events to to's list; a null from is reported and copies nothing.
    static void CopyStationEventList(const StationRecord* from, StationRecord* to);
    /// Keeps a clone of the order (a sensor order replaces the earlier ones for the same sensor) and,
    /// with a unit, schedules the order for it; takes the event.
    void AddStationEvent(GameEvent* event);
    /// Schedules a clone of every kept order for the unit.
    void IssueStationEvents();
    /// The aircraft filling an air station leaves: the group's air station waits for a relief.
    bool RequestRelief();

    // Station keeping (per kind).
    virtual void GetStationPoint(const LatLonPoint& reference, std::int32_t axisBearing, LatLonPoint& out);
    virtual bool CheckOnStation(const LatLonPoint& reference, std::int32_t axisBearing);
    virtual void RequestManoeuvre();
    virtual void ProceedToStation();
    virtual void KeepStation();
    virtual void Manoeuvre();
    /// Air kinds pick an aircraft among the group members' entries and launch it to the station; the
    /// others cannot. False when the group is missing or no entry serves (the group's shortage flag set).
    virtual bool AssignAircraft(std::uint16_t aircraftClass, std::uint16_t loadout, std::uint16_t groupId);
    virtual int GetLoadoutTargetMask() const { return 0; }
    /// The entry is free for the mission: of that mission or mission 1, no launch pending, ready.
    static bool IsEntryAvailable(const PlaneRec& entry, std::uint16_t missionId);
    /// Scans the list for the best entry to fill the station; true when the scan found the wanted class
    /// with the wanted loadout (it stops there). Other classes serve by the kind's rule.
    virtual bool FindAircraftEntry(PlaneRecList& list, PlaneRec*& best, std::uint16_t aircraftClass,
                                   std::uint16_t loadout, std::uint16_t missionId);
    /// Splits one aircraft off the request's entry, gives it a copy of this station, queues its launch
    /// and marks the group's air station launching (host id, entry id).
    void LaunchToStation(PlaneRecList* list, PlaneRecRef& request);

    /// The plain rules, whatever the kind (the kinds that fall back on them).
    bool PlainCheckOnStation(const LatLonPoint& reference, std::int32_t axisBearing);
    void PlainGetStationPoint(const LatLonPoint& reference, std::int32_t axisBearing, LatLonPoint& out) const;
    void PlainManoeuvre();
    void PlainKeepStation();
    /// Schedules an OSMEvent for the unit due at once (time 1 while the clock is stopped).
    void RequestOsmNow() const;

    /// Mid bearing of the sector, 0..360 degrees.
    std::int32_t MidBearing() const;
    /// Range of the station point: the middle of the band.
    std::int32_t StationRange() const
    {
        return static_cast<std::int32_t>((std::int64_t{innerRange} + std::int64_t{outerRange}) / 2);
    }
    std::int32_t MidRange() const { return StationRange(); }
    std::uint16_t UnitId() const { return GetId(); }

    /// u16 unit, spare byte, state, kind byte, outer, inner, right, left (i32 each), u16 axis, i32 phase,
    /// aircraft byte, then the event list (files from 2.1.0.0 on).
    void Write(ByteWriter& w);
    bool Read(ByteReader& r);

    void BindTracker(TrackSet mask) override;
    bool IsChanged(TrackSet mask) override { return m_tracker.IsChanged(mask); }
    void Record(ByteWriter& w) override;
    int Playback(ByteReader& r, bool forward) override;
    /// The clients' delta in the record's order (word 10 the unit id, the kind's word 0 carries
    /// nothing: a new kind is a new record), then always the event list whole.
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    /// Word 10: the unit id's place in the clients' delta (the id itself is never marked).
    static constexpr std::uint32_t kUnitIdMember = 10;

    ListOf<GameEvent> events;
    Datatype<std::uint8_t> kind;
    Datatype<std::uint8_t> spareByte;
    Datatype<std::uint8_t> state;
    Datatype<std::int32_t> rightBearing;
    Datatype<std::int32_t> leftBearing;
    Datatype<std::int32_t> outerRange;
    Datatype<std::int32_t> innerRange;
    Datatype<std::uint16_t> axisIndex;
    Datatype<std::int32_t> phase;
    Datatype<std::uint8_t> aircraftStation;

    // The names the group code reads them by.
    Datatype<std::int32_t>& bearingA = rightBearing;
    Datatype<std::int32_t>& bearingB = leftBearing;
    Datatype<std::int32_t>& value = phase;
    Datatype<std::uint8_t>& active = aircraftStation;
    Datatype<std::uint8_t>& edited = spareByte;
    /// One of the kept orders is a sensor order: orders passed to the group skip the member.
    bool carriesSensorOrder = false;

protected:
    StationRecord(std::uint8_t kind, std::uint8_t state);
    Unit* FindStationUnit() const;
    /// The unit's group (a group, air group or base), null when none.
    Group* FindStationGroup(const Unit& u) const;
    /// The bearing of the group axis the record uses, -1 without one.
    std::int32_t AxisBearing(const Group& g) const;
    /// The keeping of the random and sprint-and-drift kinds: in station the next manoeuvre at once,
    /// out of station back to it.
    void ManoeuvreOrProceed();
    /// Starts a manoeuvre: the unit's path cleared and its queued OSMEvents dropped. Null (nothing
    /// done) when the unit or its group is missing.
    Group* BeginManoeuvre(Unit*& unit);

    /// The assignment shared by the air kinds.
    bool AssignAirStationAircraft(std::uint16_t aircraftClass, std::uint16_t loadout, std::uint16_t groupId);
    /// The next patrol leg point from the group's position (phase outside 0..3 flies leg 0); the phase
    /// moves on to the next leg.
    LatLonPoint NextPatrolLegPoint(const Group& g);

private:
    void RefreshSensorOrderMark();
};

template <>
struct IDListTraits<StationRecord> : IDListDefaultTraits<StationRecord> {
    /// A list record: the kind byte, then the record.
    static constexpr std::size_t kMinRecordBytes = StationRecord::kRecordBytes + 1;
    static constexpr bool kSetHighestAfterRead = false;
    static std::unique_ptr<StationRecord> ReadNew(ByteReader& r);
    static void WriteFull(StationRecord& e, ByteWriter& w)
    {
        w.u8(e.kind);
        e.Write(w);
    }
    static std::unique_ptr<StationRecord> NewTemporary() { return std::make_unique<StationRecord>(); }
};

/// Stations: u16 count, then per record its kind byte and its record.
class Station : public IDListOfFileMgr<StationRecord> {
public:
    Station() = default;
    /// The name the group code reaches the records by.
    IDListOfFileMgr<StationRecord>& list = *this;

    /// Replaces the list with the one read; every station read is no longer new. A bad kind or a
    /// damaged event list fails the read and leaves the list as it was.
    bool Read(ByteReader& r) override;
    StationRecord* Append(std::unique_ptr<StationRecord> s) { return Insert(std::move(s)); }
    /// The unit's record (made of that kind when missing) takes the bounds: outer the larger range.
    /// An existing record keeps its class and kind. Null for an unknown kind.
    StationRecord* SetStation(std::uint16_t kind, std::uint16_t unitId, std::int32_t rightBearing,
                              std::int32_t leftBearing, std::int32_t range1, std::int32_t range2);
};

/// A station point around the reference that the unit can legally reach, else the reference.
void FindLegalStationPoint(StationRecord& station, std::int32_t axisBearing, const LatLonPoint& reference,
                           LatLonPoint& out);

/// Bearing brought into 1..88473600 from above and 0..88473599 from below.
std::int32_t WrapStationBearing(std::int64_t bearing);
