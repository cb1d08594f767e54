#pragma once
// The aircraft side of a ship, facility, base or group: its air facilities (runways, pads, hangars,
// catapults, elevators, parking) and its aircraft entries, each entry standing for N identical aircraft
// of one class with one loadout, status and mission. Every change of an entry's status, loadout, count
// or mission is reported to the entry's mission so that its reference follows.
#include <cstdint>
#include <memory>
#include <vector>

#include "Arena/Formation/StationRecord.h"
#include "Math/LatLonPoint.h"

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/IDListOfFileMgr.h"
#include "common/IDListTraits.h"
#include "common/IDNumRecList.h"
#include "common/IDRecList.h"
#include "common/TreeListBase.h"

class PlaneRecRef;
class PlaneRecRefList;
class Unit;

/// One runway, pad, hangar, catapult, elevator or parking area.
class AirFacility : public TreeList<AirFacility> {
public:
    static constexpr const char* kListTypeName = "AirFacility";
    /// Facility types.
    static constexpr std::uint32_t kRunway = 1, kRunwayArrest = 2, kPad = 3, kPadHaulDown = 4, kHangar = 5,
                                   kCatapult = 6, kElevator = 7, kOpenParking = 8;
    /// States set by critical hits.
    static constexpr std::uint32_t kOperational = 2, kDown = 6, kDestroyed = 7;
    enum Member : std::uint32_t {
        kState = 0, kSpareWord, kCapacity, kCapacity2, kCapacity3, kCapacity4, kUsableSize, kCuts, kAircraftList, kMembers
    };
    /// id, type, state, armour, database id, spare word, four capacities, two size classes, cuts, list count.
    static constexpr std::size_t kMinRecordBytes = 2 + 4 + 4 + 4 + 2 + 2 + 4 + 4 + 4 + 4 + 2;

    explicit AirFacility(std::uint16_t id = 0) : TreeList<AirFacility>(id) {}
    /// From the database record: the size word's low byte is the size class, its high byte a number of
    /// aircraft; a missing record leaves every member 0.
    static std::unique_ptr<AirFacility> FromDatabase(std::uint16_t recordId);
    /// Space one aircraft of that single size class takes; 0 for none or several classes.
    static std::uint32_t SizeSpace(std::uint32_t sizeClass);

    void Write(ByteWriter& w);
    /// Straight into the members; false (reader failed) on damage.
    bool Read(ByteReader& r);

    void BindTracker(TrackSet mask) override;
    bool IsChanged(TrackSet mask) override { return m_tracker.IsChanged(mask); }
    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    template <class Io>
    void ClientMembers(Io& io);
    int Playback(ByteReader& r, bool forward) override;

    std::uint32_t type = 0;
    Datatype<std::uint32_t> state;
    /// Hangars of level 3 or more are hardened structures.
    std::uint32_t armour = 0;
    std::uint16_t databaseId = 0;
    Datatype<std::uint16_t> spareWord;
    /// Aircraft space offered now (space units), then three copies kept with it.
    Datatype<std::uint8_t> capacity[4];
    std::uint32_t sizeClass = 0;
    /// The largest size class the facility serves now; damage lowers it.
    Datatype<std::uint32_t> usableSizeClass;
    Datatype<std::uint32_t> cuts;
    IDRecList aircraftList;
};

template <>
struct IDListTraits<AirFacility> : IDListDefaultTraits<AirFacility> {
    static constexpr std::size_t kMinRecordBytes = AirFacility::kMinRecordBytes;
    static std::unique_ptr<AirFacility> ReadNew(ByteReader& r)
    {
        auto e = std::make_unique<AirFacility>();
        if (!e->Read(r) || !r.ok()) return nullptr;
        return e;
    }
};

/// Aircraft of one class held by a host: count, space each, status, loadout and mission.
class PlaneRec : public TreeList<PlaneRec> {
public:
    static constexpr const char* kListTypeName = "PlaneRec";
    /// Status bits: all of kReadyBits make the entry ready (0x100 is "serviceable"); 0xF0 the readying
    /// group, 0x20 readying under way; kLaunchPending while a launch owns the entry.
    static constexpr std::uint32_t kReadyBits = 0x10F, kServiceable = 0x100, kReadyingGroup = 0xF0, kReadying = 0x20,
                                   kLaunchPending = 0x2000, kAllStatusBits = 0x3FFF;
    /// Default readying time when the loadout gives none.
    static constexpr std::uint32_t kDefaultReady_s = 1800;
    enum Member : std::uint32_t {
        kStatus = 0, kHost, kSpareWord, kCount, kLoadout, kLaunchPendingMember, kMission, kAirGroup, kStation,
        kReadyingStart, kSpareLong, kSubstitutions, kReadyTime, kMembers
    };
    /// id, status, class, host, spare, count, loadout, size, launch, mission, air group, station kind,
    /// readying start, spare long, substitution count, ready time, reserved.
    static constexpr std::size_t kMinRecordBytes = 2 + 4 + 2 + 2 + 2 + 1 + 2 + 1 + 1 + 2 + 2 + 1 + 4 + 4 + 2 + 4 + 6;

    explicit PlaneRec(std::uint16_t id = 0) : TreeList<PlaneRec>(id) {}
    /// A copy as a split makes it: status, readying start, class, host, spare word, loadout, size,
    /// mission, station copy and launch pending; not the air group, spare long, ready time or count.
    std::unique_ptr<PlaneRec> SplitCopy(std::uint16_t newId) const;

    /// The whole record; Read repairs a missing ready time and size. False (reader failed) on damage.
    void Write(ByteWriter& w) const;
    bool Read(ByteReader& r);

    void BindTracker(TrackSet mask) override;
    bool IsChanged(TrackSet mask) override { return m_tracker.IsChanged(mask); }
    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    int Playback(ByteReader& r, bool forward) override;

    /// status |= bits (or &= ~bits); the entry's mission is told.
    void SetStatusFlags(std::uint32_t bits);
    void ClearStatusFlags(std::uint32_t bits);
    /// Count := n; an entry with none left is no longer ready.
    void SetCount(std::uint8_t n);
    /// Launch pending and status bit 0x2000; clearing it drops the station copy of an entry that has
    /// aircraft.
    void SetLaunching(bool on);
    bool IsLaunching() const { return launchPending != 0; }
    bool IsReady() const { return (status & kReadyBits) == kReadyBits; }
    /// With move and another mission, the mission reference moves first.
    void SetMission(std::uint16_t id, bool move = false);
    void SetAirGroup(std::uint16_t id) { airGroupId = id; }
    /// Loads another loadout (weapons back to and from the host's magazines with logistics) and
    /// schedules the readying (ReadyAircraftEvent). The same loadout does nothing when the entry is
    /// ready or already has a ready time.
    void ChangeLoadout(std::uint16_t newLoadout, bool tellMission, std::uint16_t readyDelay, bool logistics);
    /// n aircraft are lost; true when the entry itself was deleted (it is then gone).
    bool DestroyAircraft(std::uint8_t n);
    /// n aircraft are damaged; an entry already damaged is destroyed instead. True when deleted.
    bool DamageAircraft(std::uint8_t n);

    /// 4: the class or its loadout carries a sonar; 2: the loadout carries sonobuoys.
    static constexpr std::uint32_t kAswSonar = 4, kAswSonobuoys = 2;
    std::uint32_t GetAswCapabilities() const;
    /// Runway class the aircraft class needs (1 small helo pad .. 128 very large runway; 0 none or an
    /// unknown class), from the class's first runway-length flag.
    std::uint8_t GetRunwayClass() const;
    std::uint8_t GetRunwaySize() const { return GetRunwayClass(); }
    /// Space units per aircraft of the class: 2, 3, 4 or 8; 0 without a class record.
    static std::uint8_t SizeOfClass(std::uint16_t classId);

    /// Nautical miles: the class's range, or the range the class lists for the entry's loadout; 0
    /// without a class.
    std::uint16_t GetRange() const;
    /// Tenths of a nautical mile: the longest reach of the loadout's weapons able to attack the mask
    /// (missiles, rockets and torpedoes their launch range, bombs and guns 20); 0 without loadout.
    std::uint16_t GetAttackRange(std::uint32_t targetMask) const;
    /// Weapons able to attack the mask on the class's own mounts and in the loadout.
    std::uint32_t CountAttackWeapons(std::uint32_t targetMask) const;
    /// The class's speed in the throttle row at the first of the row's first three altitude columns
    /// reaching the altitude; 0 above them or without a class.
    std::uint16_t GetSpeedAtAltitude(int throttleRow, double altitude_m) const;
    /// Ceiling: the largest of -20 and the row's four altitudes; floor 20 for helicopters and
    /// terrain-following classes, 31 for terrain avoidance, else 101 (-20 and 0 without a class).
    void GetAltitudeRange(int throttleRow, double& ceiling_m, double& floor_m) const;
    /// Whether an aircraft of the entry flying at that speed and altitude reaches the position from its
    /// host and comes back (the strike form flies the first half of the leg at the loadout's range and
    /// returns from half way).
    bool CanReachAndReturn(const LatLonPoint& position, std::uint16_t speed_kt, double altitude_m) const;
    bool CanStrikeAndReturn(const LatLonPoint& position, std::uint16_t speed_kt, double altitude_m) const;
    /// The host, found in the world.
    Unit* Host() const;

    /// The station the aircraft fly to once launched (a copy; null for none).
    void SetStation(const StationRecord* s);
    const StationRecord* Station() const { return station.get(); }

    Datatype<std::uint32_t> status;
    Datatype<std::uint32_t> readyingStart;
    std::uint16_t classId = 0;
    Datatype<std::uint16_t> hostId;
    Datatype<std::uint16_t> spareWord;
    Datatype<std::uint8_t> count;
    Datatype<std::uint16_t> loadoutId;
    /// Space units per aircraft.
    std::uint8_t spaceEach = 0;
    Datatype<std::uint16_t> missionId;
    std::unique_ptr<StationRecord> station;
    Datatype<std::uint8_t> launchPending;
    /// The air group the launch of this entry forms, 0 none.
    Datatype<std::uint16_t> airGroupId;
    Datatype<std::uint32_t> spareLong;
    Datatype<std::uint32_t> readyTime;
    /// Loadout weapon id -> weapon actually carried (0 none).
    IDNumRecList substitutions;

    // Not part of the record.
    /// The entry stays with its host when an aircraft of it is launched.
    bool keepOnLaunch = false;
    /// The plane unit the entry was made from on landing, 0 none.
    std::uint16_t planeUnitId = 0;
    /// Air stations a group makes for a launch of this entry.
    std::uint16_t launchCount = 0;

private:
    void ReportStatus();
    TrackSet m_bindMask = 0;
    /// The station as of the last change record.
    std::unique_ptr<StationRecord> m_recordedStation;
};

template <>
struct IDListTraits<PlaneRec> : IDListDefaultTraits<PlaneRec> {
    static constexpr std::size_t kMinRecordBytes = PlaneRec::kMinRecordBytes;
    static std::unique_ptr<PlaneRec> ReadNew(ByteReader& r)
    {
        auto e = std::make_unique<PlaneRec>();
        if (!e->Read(r) || !r.ok()) return nullptr;
        return e;
    }
};

class PlaneRecList : public IDListOfFileMgr<PlaneRec> {
public:
    /// A new entry of count aircraft; fromUnitId is the landing plane or group whose aircraft it
    /// receives (0: aircraft handed over, the entry is ready at once on the host's mission). Null when
    /// the class is missing from the database (reported).
    PlaneRec* AddAircraft(std::uint16_t hostId, std::uint16_t classId, std::uint8_t count, std::uint16_t loadout,
                          std::uint16_t fromUnitId);
    /// Makes the reference's aircraft an entry of their own (a copy of the entry when the reference has
    /// fewer aircraft than it); loads the reference's loadout or readies with a delay. False when the
    /// entry is missing (the reference's entry id becomes 0).
    bool SplitPlaneRec(PlaneRecRef& ref, bool tellMission, std::uint16_t readyDelay);
    /// The entry with the latest readying start receives the others; its id (0 when none).
    std::uint16_t MergePlaneRecs(const std::vector<PlaneRecRef*>& refs);
    /// After a load: entries of a missing class are removed and illegal loadouts cleared (reported).
    void ValidateLoadouts(Unit& host);
    /// The host's record keeps the highest entry id handed out, so that a reload numbers the next landed
    /// aircraft as the game would have: written after the list, read from files that have it.
    void WriteHighestId(ByteWriter& w) const;
    bool ReadHighestId(ByteReader& r);
};

/// After a scenario or saved game is read: every host's entries of a missing class go and illegal
/// loadouts are cleared (reported).
void ValidateAircraftLoadouts(IDListOfFileMgr<Unit>& units);

/// Of the references not yet given a launch target, the one whose entry carries most weapons able
/// to attack the mask (a later one wins ties) is launched whole as a list of its own (id 1, the
/// entry's count and loadout, no leg data) through LaunchAircraftFromList with the target station.
/// False when none resolves to an entry or the launch fails.
bool LaunchBestArmedAircraft(PlaneRecRefList& refs, const StationRecord* target, std::uint32_t targetMask);

/// Free space a host offers each size (used by the builders and units).
/// A landed aircraft's or handed-over entry: the list's next free id.
inline PlaneRec* AddAircraft(PlaneRecList& list, std::uint16_t hostId, std::uint16_t classId, std::uint8_t count,
                             std::uint16_t loadoutId, std::uint16_t fromUnitId)
{
    return list.AddAircraft(hostId, classId, count, loadoutId, fromUnitId);
}
