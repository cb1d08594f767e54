#pragma once
// Least form of the aircraft facilities and embarked-aircraft entries of a ship or facility: what the
// unit model builds, stores and counts. The air-operations code grows them (launch, landing, readying).
#include <cstdint>
#include <memory>

#include "Arena/Formation/StationRecord.h"

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/IDListOfFileMgr.h"
#include "common/IDListTraits.h"
#include "common/TreeListBase.h"

/// One runway, pad, hangar, catapult, elevator or parking area.
class AirFacility : public TreeList<AirFacility> {
public:
    static constexpr const char* kListTypeName = "AirFacility";
    explicit AirFacility(std::uint16_t id = 0) : TreeList<AirFacility>(id) {}
    /// From the database record; a missing record leaves every member 0.
    static std::unique_ptr<AirFacility> FromDatabase(std::uint16_t recordId);
    /// Space one aircraft of that single size class takes; 0 for none or several classes.
    static std::uint32_t SizeSpace(std::uint32_t sizeBits);

    /// Id, type, database id, both sizes, four capacities, damage level, status, class value, last field.
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);

    std::uint32_t type = 0;
    std::uint16_t databaseId = 0;
    std::uint32_t sizes = 0;
    std::uint32_t sizesAlt = 0;
    std::uint8_t capacity[4] = {};
    std::uint8_t damageLevel = 0;
    std::uint8_t status = 0;
    std::uint32_t classValue = 0;
    std::uint32_t lastField = 0;
};

template <>
struct IDListTraits<AirFacility> : IDListDefaultTraits<AirFacility> {
    static constexpr std::size_t kMinRecordBytes = 32;
};

/// Aircraft of one class held by a host: count, space each, status and where they are going.
class PlaneRec : public TreeList<PlaneRec> {
public:
    static constexpr const char* kListTypeName = "PlaneRec";
    explicit PlaneRec(std::uint16_t id = 0) : TreeList<PlaneRec>(id) {}

    /// Id, status, host, class, loadout, count, space each, mission, ready time, launch count.
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);

    std::uint32_t status = 0;
    std::uint16_t hostId = 0;
    std::uint16_t classId = 0;
    std::uint16_t loadoutId = 0;
    std::uint16_t count = 0;
    std::uint16_t spaceEach = 0;
    std::uint16_t missionId = 0;
    std::uint32_t readyTime = 0;
    std::uint16_t launchCount = 0;

    /// Status bits: all of kReadyBits make the entry ready; kLaunchPending while a launch is queued.
    static constexpr std::uint32_t kReadyBits = 0x10F, kLaunchPending = 0x2000;
    /// Count := n; an entry with none left is no longer ready.
    void SetCount(std::uint16_t n);
    /// Launching flag; clearing it drops the station copy.
    void SetLaunching(bool on);
    bool IsReady() const { return (status & kReadyBits) == kReadyBits; }
    /// 4: the class or its loadout carries a sonar; 2: the loadout carries sonobuoys.
    static constexpr std::uint32_t kAswSonar = 4, kAswSonobuoys = 2;
    std::uint32_t GetAswCapabilities() const;
    void SetMission(std::uint16_t id) { missionId = id; }
    /// Runway class the aircraft class needs (1 small helo pad .. 128 very large runway; 0 none or an
    /// unknown class), from the class's first runway-length flag.
    std::uint8_t GetRunwayClass() const;

    // Not part of the record.
    /// The entry stays with its host when an aircraft of it is launched.
    bool keepOnLaunch = false;
    /// Set while a launch event works the entry.
    bool launching = false;
    /// The air group the launch of this entry forms, 0 none.
    std::uint16_t airGroupId = 0;
    /// The plane unit the entry was made from on landing, 0 none.
    std::uint16_t planeUnitId = 0;
    /// The station the aircraft fly to once launched (a copy; null for none). Not part of the record.
    void SetStation(const StationRecord* s);
    const StationRecord* Station() const { return station.get(); }
    std::unique_ptr<StationRecord> station;
};

template <>
struct IDListTraits<PlaneRec> : IDListDefaultTraits<PlaneRec> {
    static constexpr std::size_t kMinRecordBytes = 24;
};

using PlaneRecList = IDListOfFileMgr<PlaneRec>;

/// A launch request: host, entry, class, count and loadout; the split gives the new entry's id.
struct PlaneRecRef {
    std::uint16_t hostId = 0;
    std::uint16_t entryId = 0;
    std::uint16_t classId = 0;
    std::uint16_t count = 1;
    std::uint16_t loadoutId = 0;
};

/// Splits `count` aircraft of the request's entry off into a new entry (next free id, same class,
/// mission and readiness, the request's loadout); the request then names the new entry. An entry
/// holding exactly `count` serves whole. False when the entry is missing, launching or too small.
/// Host space does not change: the aircraft stay aboard.
bool SplitPlaneRec(PlaneRecList& list, PlaneRecRef& request, std::uint16_t count);

/// A landed aircraft's new entry: the list's next free id, not ready, recording the plane's unit id.
PlaneRec* AddAircraft(PlaneRecList& list, std::uint16_t hostId, std::uint16_t classId, std::uint16_t count,
                      std::uint16_t loadoutId, std::uint16_t planeUnitId);
