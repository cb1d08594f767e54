#pragma once
// Least forms of a unit's attack records and damage model: what the unit record reads and writes of
// them and what rebuilding the mounts' allocation counts needs. The weapons subsystem grows them.
#include <cstdint>
#include <vector>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/IDListTraits.h"
#include "common/TreeListBase.h"

/// Attacks waiting to be fired at one target (the id is the target's).
class PendingAttack : public TreeList<PendingAttack> {
public:
    static constexpr const char* kListTypeName = "PendingAttack";
    struct AttackRec {
        std::uint16_t targetContactId = 0;
        std::uint16_t mountId = 0;
        std::uint16_t weaponEntryId = 0;
        std::uint16_t weaponCount = 0;
        // Kept while the unit plays; the records store only the four values above.
        std::uint16_t sensorId = 0;       ///< guiding sensor, 0 none
        std::int32_t targetLatitude = 0;  ///< target position last known
        std::int32_t targetLongitude = 0;
        std::int32_t launchCourse = -1;   ///< fixed launch course, -1 when the launch takes the bearing
        std::uint32_t attackFlags = 0;
        bool changed = false;             ///< the count was cut when the record was added
    };
    /// Weapons allocated and attacking units (1 while any record waits).
    std::uint32_t WeaponsAllocated() const;
    std::uint32_t Attackers() const { return attacks.empty() ? 0 : 1; }
    explicit PendingAttack(std::uint16_t id = 0) : TreeList<PendingAttack>(id) {}

    /// Id, u16 record count, each record's four u16.
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);

    std::vector<AttackRec> attacks;
};

/// Weapons in flight against one target (the id is the target's).
class ActualAttack : public TreeList<ActualAttack> {
public:
    static constexpr const char* kListTypeName = "ActualAttack";
    explicit ActualAttack(std::uint16_t id = 0) : TreeList<ActualAttack>(id) {}

    /// Id, u16 weapon count, the weapon unit ids.
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);

    std::uint32_t WeaponsInFlight() const { return static_cast<std::uint32_t>(weaponIds.size()); }
    std::uint32_t Attackers() const { return weaponIds.empty() ? 0 : 1; }

    std::vector<std::uint16_t> weaponIds;
};

/// What a unit asks its mounts to plan against: a contact (id not 0) or a point at a range and
/// bearing from the unit, with the target's type bits, course and speed when known.
struct AttackTarget {
    std::uint32_t targetType = 0;
    std::uint16_t contactId = 0;
    std::int32_t range = 0;    ///< 1/4096 nautical mile
    std::int32_t bearing = 0;  ///< angle units
    std::uint32_t mask = 0;    ///< engagement mask
    // Filled by the unit from the contact or the point.
    std::int32_t latitude = 0, longitude = 0;
    std::int32_t course = -1;
    std::int32_t speed = -1;
};

/// One weapon entry of a unit's magazines as the loadout planning sees it.
struct VirtualMount {
    std::uint16_t unitId = 0;
    std::uint16_t mountId = 0;
    std::uint16_t weaponId = 0;
    std::uint16_t count = 0;       ///< weapons available
    std::uint32_t allocated = 0;   ///< of those, promised
};

template <>
struct IDListTraits<PendingAttack> : IDListDefaultTraits<PendingAttack> {
    static constexpr std::size_t kMinRecordBytes = 4;
};
template <>
struct IDListTraits<ActualAttack> : IDListDefaultTraits<ActualAttack> {
    static constexpr std::size_t kMinRecordBytes = 4;
};
