#pragma once
// The records every attack goes through: an attack record (one attacker, mount, weapon entry and target:
// how many weapons and why or why not), the fixed table of attack status reasons, a target's needs during
// one allocation run, the weapon pools of an allocation, a mission's target, and a unit's per-target
// bookkeeping of attacks waiting to be fired and weapons in flight.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/IDListTraits.h"
#include "common/TreeListBase.h"

struct VirtualMount;

/// Attack status bits: set = the problem exists. Planning starts at kAttackStatusStart and clears one bit
/// per check passed, so 0 is "Attack OK".
namespace AttackStatus {
constexpr std::uint16_t kNoAmmo = 0x0001, kNotCapable = 0x0002, kNuclear = 0x0004, kTargetTooHigh = 0x0008,
                        kTargetTooLow = 0x0010, kTooHigh = 0x0020, kTooLow = 0x0040, kTooFast = 0x0080,
                        kTooSlow = 0x0100, kNotBol = 0x0200, kOutOfRange = 0x0400, kTooClose = 0x0800,
                        kNotIlluminated = 0x1000, kCannotAcquire = 0x2000, kBadLocation = 0x4000;
constexpr std::uint16_t kStart = 0x7FFF;
struct Row {
    std::uint16_t bit;
    const char* name;
};
/// The 16 rows in their fixed order; row 0 is the value before any check.
const Row* Table();
constexpr int kRows = 16;
/// Name of the first row 1..15 (table order, not bit order) whose bit is set; null when none.
const char* FirstReason(std::uint16_t status);
}  // namespace AttackStatus

/// Weapon type codes of the weapon record's type word.
namespace WeaponKind {
constexpr std::uint32_t kMissile = 0x1, kBomb = 0x2, kRocket = 0x4, kGun = 0x8, kTorpedo = 0x10, kDepthCharge = 0x20,
                        kSonobuoy = 0x100, kDecoy = 0x800, kMine = 0x1000;
}

/// One attack option or order. The stream holds the 17 values from time to impact to shot interval; the
/// rest are kept while the game plays.
struct AttackRec {
    std::uint32_t weaponType = 0;
    std::uint8_t shown = 0;  ///< listed or changed by the attack dialog
    std::uint32_t timeToImpact = 0;
    std::uint32_t readyDelay = 0;
    std::uint16_t attackerId = 0;
    std::uint16_t guidingUnitId = 0;
    std::uint16_t targetSensorId = 0;  ///< emitter an anti-radiation weapon homes on, 0 none chosen
    std::uint16_t targetId = 0;        ///< contact id, 0 for a point
    std::int32_t aimLatitude = 0x7FFFFFFF;
    std::int32_t aimLongitude = 0x7FFFFFFF;
    std::uint16_t mountId = 0;
    std::uint16_t weaponEntryId = 0;
    std::uint16_t weaponId = 0;
    std::uint8_t quantity = 0;
    std::uint16_t status = 0;
    std::uint16_t damageValue = 0;
    std::uint16_t interceptSpeed = 0;
    VirtualMount* pool = nullptr;  ///< the pool the record draws from during an allocation
    std::uint16_t shotInterval = 0;
    // Kept while the unit plays.
    std::uint16_t sensorId = 0;       ///< guiding sensor, 0 none
    std::int32_t launchCourse = -1;   ///< fixed launch course, -1 when the launch takes the bearing
    std::uint32_t attackFlags = 0;
    bool changed = false;             ///< the count was cut when the record was added

    /// Live: something to fire and no reason against it.
    bool Live() const { return quantity != 0 && status == 0; }
    void Write(ByteWriter& w) const;
    /// Reads the 17 values; the shot interval only from files of 3.7.0.0 on or a loaded session.
    void Read(ByteReader& r);
    bool SameValues(const AttackRec& o) const;
    /// Dialog text (63 characters at most): status prefix, then the weapon's label.
    std::string Label() const;
};
constexpr std::size_t kAttackRecMinBytes = 41;

/// u16 count, then the records.
void WriteAttackRecList(ByteWriter& w, const std::vector<AttackRec>& list);
/// False with a reason on the reader and the list untouched when the count overruns the bytes.
bool ReadAttackRecList(ByteReader& r, std::vector<AttackRec>& list);

/// Attacks accepted but not yet fired against one target (the id is the target's contact id).
class PendingAttack : public TreeList<PendingAttack> {
public:
    static constexpr const char* kListTypeName = "PendingAttack";
    using AttackRec = ::AttackRec;
    explicit PendingAttack(std::uint16_t id = 0) : TreeList<PendingAttack>(id) {}

    struct Totals {
        std::uint32_t otherDamage = 0;    ///< damage value x quantity of every weapon but missiles
        std::uint32_t missileDamage = 0;  ///< of missiles (type exactly 1)
        std::uint32_t missileCount = 0;
    };
    Totals GetTotals() const;
    void AddRecord(const AttackRec& rec) { attacks.push_back(rec); }
    /// Removes the first record with the same mount, entry and quantity; false when none matched.
    bool RemoveRecord(const AttackRec& rec);
    /// Weapons allocated (sum of quantities) and attacking units (1 while any record waits).
    std::uint32_t WeaponsAllocated() const;
    std::uint32_t Attackers() const { return attacks.empty() ? 0 : 1; }

    /// u16 id (files from 3.7.0.0 on or replays), the records, byte flag (3.7.0.0 on, or replays whose
    /// game format is 1.0.4.0 on).
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);

    // Change records (replay): member 0, the records, as the list now and the list last recorded (each
    // a record list); forward takes the first, backward the second. The attack code edits the records
    // as plain values: a frame first asks NoteChanges.
    void BindTracker(TrackSet mask) override;
    bool IsChanged(TrackSet mask) override;
    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    int Playback(ByteReader& r, bool forward) override;
    /// Marks, for the replay channel, records that differ from the last recorded ones.
    void NoteChanges();
    /// Marks, for the receivers in mask, records that differ from the ones they were last sent.
    void NoteClientChanges(TrackSet mask);

    std::uint8_t flag = 0;
    std::vector<AttackRec> attacks;

private:
    bool DiffersFromRecorded() const;
    std::vector<AttackRec> m_recorded;
    std::vector<AttackRec> m_clientSent;  ///< as the clients were last sent them
    TrackSet m_trackMask = 0;
};

/// One weapon in flight against a target: its unit id and what it is worth (1 against an air target,
/// else its warhead rating).
struct ActualAttackRec {
    std::uint16_t id = 0;
    std::uint16_t value = 0;
    bool missile = false;  ///< weapon type exactly 1 (not stored: recounted after reading)
};

/// Weapons in flight against one target (the id is the target unit's).
class ActualAttack : public TreeList<ActualAttack> {
public:
    static constexpr const char* kListTypeName = "ActualAttack";
    explicit ActualAttack(std::uint16_t id = 0) : TreeList<ActualAttack>(id) {}

    /// What a weapon unit is to the totals: missing (gone), missile or not, and its value.
    struct WeaponInfo {
        bool exists = false;
        bool missile = false;
        std::uint16_t rating = 0;  ///< warhead rating
    };
    using WeaponLookup = std::function<WeaponInfo(std::uint16_t weaponId)>;

    /// The entry for the weapon, made (and counted) when new.
    ActualAttackRec& AddAttacker(std::uint16_t weaponId, const WeaponInfo& info);
    void RemoveAttacker(std::uint16_t weaponId);
    /// Totals rebuilt from the entries; a weapon that is gone counts as other damage and asks again.
    void Recount(const WeaponLookup& lookup, bool airTargetNow);

    /// u16 id, u16 count, (u16 id, u16 value) each, byte air target. Files older than 2.1.2.0 hold no
    /// third field; from 2.1.2.0 to before 3.7.0.0 two u32 (missile damage, missile count) stand in
    /// its place, unless a recording of game format 1.0.4.0 on is being replayed.
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);

    // Change records (replay): the change map, then member 2 the weapons in flight (u16 count and
    // (u16 id, u16 value) each, as now and as last recorded), member 0 missile damage, member 1 missile
    // count, member 3 other damage (u32 new, u32 last recorded). A frame first asks NoteChanges.
    void BindTracker(TrackSet mask) override;
    bool IsChanged(TrackSet mask) override;
    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    int Playback(ByteReader& r, bool forward) override;
    /// Marks, for the replay channel, what differs from the last recorded values.
    void NoteChanges();
    /// Marks, for the receivers in mask, what differs from the values they were last sent.
    void NoteClientChanges(TrackSet mask);

    std::uint32_t WeaponsInFlight() const { return static_cast<std::uint32_t>(attackers.size()); }
    std::uint32_t Attackers() const { return attackers.empty() ? 0 : 1; }

    std::uint32_t otherDamage = 0;
    std::uint32_t missileDamage = 0;
    std::uint32_t missileCount = 0;
    std::uint8_t airTarget = 0;
    std::uint8_t needsRecount = 0;
    std::vector<ActualAttackRec> attackers;

private:
    struct Recorded {
        std::uint32_t otherDamage = 0, missileDamage = 0, missileCount = 0;
        std::vector<ActualAttackRec> attackers;
    };
    void TakeRecorded() { TakeValues(m_recorded); }
    bool SameAttackers() const { return SameAttackers(m_recorded); }
    void TakeValues(Recorded& r) const;
    bool SameAttackers(const Recorded& r) const;
    void MarkDifferences(const Recorded& r, TrackSet channels);
    Recorded m_recorded;
    Recorded m_clientSent;  ///< the values the clients were last sent
    TrackSet m_trackMask = 0;
};

/// A target's needs and what was allocated against it during one allocation run.
struct TargetRec {
    std::uint16_t targetId = 0;
    std::uint16_t missileThreshold = 0;
    std::uint16_t pointsNeeded = 0;
    std::uint16_t missilesAllocated = 0;
    std::uint16_t pointsAllocated = 0;
    std::uint16_t missilePoints = 0;
    std::uint32_t earliestImpact = 0;
    std::uint32_t airTarget = 0;         ///< category & 0x200c
    std::uint32_t underwaterTarget = 0;  ///< category & 0x802

    /// What a contact tells of its target (the engagement counters, category, size, identification).
    struct ContactFacts {
        std::uint16_t id = 0;
        std::uint32_t category = 0;
        std::uint16_t missilesEngaging = 0, otherPointsEngaging = 0, missilePointsEngaging = 0;
        std::uint16_t missileDefence = 0;  ///< of the identified class
        bool identified = false;
        std::uint32_t damageCapacity = 0;  ///< of the unit's damage model, or the class's points
        std::uint8_t size = 0;
        std::uint8_t detectionType = 0;
        std::uint32_t battleDamage = 0;
    };
    TargetRec() = default;
    explicit TargetRec(const ContactFacts& c);
    /// Points allocated plus the missile points beyond the threshold's share, 32 bits.
    std::uint32_t EffectiveDamage() const;
};

/// One attacker/mount/weapon pool of an allocation (or a unit's stores entry).
struct VirtualMount {
    std::uint16_t unitId = 0;
    std::uint16_t mountId = 0;
    std::uint16_t weaponId = 0;
    std::uint16_t created = 0;
    std::uint16_t count = 0;
    std::uint16_t capacity = 0;
    std::uint16_t allocated = 0;
    std::uint8_t missile = 0;
    std::uint8_t torpedo = 0;
    std::uint8_t aircraftGun = 0;

    bool Matches(const AttackRec& a) const
    {
        return unitId == a.attackerId && mountId == a.mountId && weaponId == a.weaponId;
    }
};

/// A mission's target with its own attack records.
struct TargetUnitRec {
    explicit TargetUnitRec(std::uint16_t id = 0) : targetId(id) {}
    std::uint16_t targetId = 0;
    std::uint16_t priority = 0;
    std::uint16_t missileDefence = 0;
    std::uint16_t damageCapacity = 0;
    std::uint16_t missilesEngaging = 0;
    std::uint16_t otherPoints = 0;
    std::uint16_t missilePoints = 0;
    std::uint8_t allocated = 0;
    std::vector<AttackRec> attacks;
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

/// Each record's pool (same attacker, mount, weapon) found or made with the record's quantity as its
/// count; the record's quantity becomes 0 and it points at its pool. The pools must outlive the links.
void PoolAttackRecords(std::vector<VirtualMount>& pools, std::vector<AttackRec>& records);

template <>
struct IDListTraits<PendingAttack> : IDListDefaultTraits<PendingAttack> {
    static constexpr std::size_t kMinRecordBytes = 3;
};
template <>
struct IDListTraits<ActualAttack> : IDListDefaultTraits<ActualAttack> {
    static constexpr std::size_t kMinRecordBytes = 4;
};
