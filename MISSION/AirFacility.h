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

    /// The entry stays with its host when an aircraft of it is launched (not part of the record).
    bool keepOnLaunch = false;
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
