#pragma once
// A weapon mount or magazine of a platform: its contents (weapon entries with counts), capacity in load
// units, rate of fire, hull arcs and the sensors that direct it; what the platform asks of it (ranges and
// counts against a target type) and its record. The weapons subsystem grows the firing side.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Arena/Components/Attacks.h"
#include "annex/WeaponRec.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/IDListOfFileMgr.h"
#include "common/TreeListBase.h"
#include "sensors/Sensor.h"

class Platform;
class Unit;
class LatLonPoint;
struct PointDefenceEngagement;

class Mount : public TreeList<Mount> {
public:
    static constexpr const char* kListTypeName = "Mount";
    static constexpr std::uint32_t kFlagLoadout = 0x1, kFlagMagazine = 0x2;
    explicit Mount(std::uint16_t id = 0) : TreeList<Mount>(id) {}

    /// Longest reach against the target type (weapon-range units), 0 when it cannot attack it.
    virtual std::uint16_t GetMaxRange(std::uint32_t targetType, int flag) const;
    virtual std::uint16_t GetMinRange(std::uint32_t targetType) const;
    virtual std::uint16_t CountWeapons(int mode, std::uint32_t targetType) const;

    /// One weapon entry of the mount's contents: the database's weapon record, live (its reserved count
    /// is rebuilt from the pending attacks after reading).
    using WeaponEntry = WeaponRec;
    static constexpr std::uint32_t kStateOperational = 2, kStateReloading = 5, kStateDown = 6, kStateDestroyed = 7;
    WeaponEntry* FindWeapon(std::uint16_t weaponEntryId);
    /// The next free id of the contents (one above the highest).
    std::uint16_t NextWeaponId() const;
    /// Sum of the entries' load units (16 bits, saturating).
    std::uint16_t LoadUnitsUsed() const;
    /// free capacity := capacity - load units used, 0 when they exceed it.
    void RecalculateFreeCapacity();

    /// The firing cycle of `seconds` of game time: rate r > 0 is seconds per shot, r < 0 units of 30 s
    /// per shot; the timer counts to the next ready shot. Then each entry's own clock. A magazine with
    /// nothing in transfer is left alone.
    void AdvanceCycle(std::uint32_t seconds);
    /// Game seconds until the mount can fire its queued shots.
    std::uint32_t GetReadyDelay() const;
    /// The director (fire-control channel) a weapon needs against a target: the mount's own directors
    /// first, then the owner's sensors. True with mountId (this mount's id, 0 for a unit sensor) and
    /// sensorId, or at once with both 0 for a weapon that needs none. `allocate` reserves the channel
    /// for the hold window (the intercept time unless skipped, at least 15 s; only its last 15 s for
    /// terminal illumination).
    bool FindDirector(std::uint16_t& mountId, std::uint16_t& sensorId, std::uint16_t weaponId, Unit& owner,
                      std::uint16_t targetId, bool allocate, std::uint16_t hold, bool skipIntercept);
    /// Starts a timed reload from the magazines: the mount's current weapon, else the weapon sharing
    /// most target bits (then the longer range). False when nothing can move.
    bool StartReload(Unit& owner, IDListOfFileMgr<Mount>& magazines, std::uint16_t sourceUnitId, std::uint32_t extraDelay);
    /// The director hold window FindDirector would ask for: start and end game seconds (tests, planning).
    static bool DirectorWindow(std::uint16_t weaponId, Unit& owner, std::uint16_t targetId, bool skipIntercept,
                               std::uint32_t& from, std::uint32_t& to, std::uint16_t& hold);
    /// Cuts an overfilled mount (unless flag 0x1 or free room) to its capacity; the report, empty when
    /// nothing was cut.
    std::string DiscardOverfill(const std::string& name);
    /// A launch takes one ready shot and restarts the timer (mounts without a rate fire freely).
    bool TakeShot();

    // Firing (Arena/Components/MountFire.cpp).
    /// Fires the record's weapons (at its target contact, else at its aim point) and lowers its quantity by
    /// what left. True when the record is finished: nothing left to fire, or its entry is gone or empty.
    bool FireAttack(AttackRec& rec);
    /// Weapons fired at the record's contact: as many as the ready shots, the entry's ready rounds and
    /// count and the record allow, along a path to the intercept point.
    std::uint8_t FireAtTarget(AttackRec& rec, WeaponRec& entry);
    /// Weapons fired at a point; `seekerState` other than 1 switches the weapon's seeker at launch.
    std::uint8_t FireAtPoint(const LatLonPoint& aim, WeaponRec& entry, std::uint8_t wanted, std::uint32_t seekerState,
                             std::uint32_t extra);
    /// Point-defence fire at the engagement's weapon in the sector (arc bit) it comes from.
    std::uint8_t FirePointDefense(PointDefenceEngagement& g, std::uint16_t sectorBit);
    /// Drops `count` buoys of the entry at `position` (a one-point path): sensor state 2 starts them
    /// active, and each joins the sonobuoy line `lineId` when it comes into play. False when none left.
    bool DeploySonobuoy(WeaponRec& entry, std::uint8_t count, const LatLonPoint& position, std::uint32_t sensorState,
                        std::uint16_t lineId);
    /// Shots the entry could fire now: the ready shots, the entry's ready rounds and count; a rack (flag
    /// 0x1) drops bombs, rockets, depth charges, sonobuoys and decoys whole (`whole` set).
    std::uint32_t ShotsAvailable(const WeaponRec& entry, bool& whole) const;

    /// Id, u32 state, u32 spare, the entries (u16 count, weapon records), i8 rate, i8 timer, i8 ready
    /// shots, the directors, database id, arcs, capacity, free capacity, in transfer, u32 flags. Files
    /// before 3.7.0.0 (recordings before 1.0.7.0) hold the queued shots before the in-transfer count.
    void Write(ByteWriter& w);
    void Read(ByteReader& r);

    // Change records (replay). The firing, reload and store code sets plain values: a frame first asks
    // NoteChanges to mark what differs from the last recorded values. Members: 0 state (u32 new, u32
    // last recorded), 1 the contents, 2 timer and 3 ready shots (byte pairs), 4 the directors' list,
    // 5 free capacity, 6 queued shots, 7 in transfer (u16 pairs). The contents: u16 n, then per entry
    // 'N' and its whole record (an entry added since), or 'C', u16 id, its change map and pairs of
    // 0 fire timer, 1 rounds ready (bytes), 2 count, 3 reserve value, 4 reserved count (u16).
    static constexpr std::uint32_t kMembers = 8;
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

    std::uint32_t state = 0;
    std::uint32_t spare = 0;
    std::uint16_t currentWeapon = 0;  ///< weapon last fired, 0 none
    std::uint16_t inTransfer = 0;     ///< weapons promised to reloads under way
    std::uint16_t databaseId = 0;
    std::uint16_t capacity = 0;
    std::uint32_t mountFlags = 0;
    std::uint32_t targetTypes = 0;
    std::uint16_t maxRange = 0;
    std::uint16_t minRange = 0;
    std::uint16_t count = 0;  ///< figures of a mount without entries (not stored)
    std::vector<WeaponEntry> weapons;
    std::uint32_t allocated = 0;  ///< queued shots: weapons of pending attacks
    std::int8_t rateOfFire = 0;
    std::uint16_t arcs = 0;
    std::uint16_t freeCapacity = 0;
    IDListOfFileMgr<Sensor> sensors;
    Platform* owner = nullptr;
    std::int8_t timer = 0;
    std::int8_t readyShots = 0;

private:
    /// The values of the last change record (or of the start of tracking).
    struct RecordedEntry {
        std::uint16_t id = 0;
        std::int8_t fireTimer = 0;
        std::uint8_t roundsReady = 0;
        std::uint16_t count = 0, reserveValue = 0, reservedCount = 0;
    };
    struct Recorded {
        std::uint32_t state = 0;
        std::int8_t timer = 0, readyShots = 0;
        std::uint16_t freeCapacity = 0, queued = 0, inTransfer = 0;
        std::vector<RecordedEntry> entries;
    };
    void TakeRecorded() { TakeValues(m_recorded); }
    bool DiffersFromRecorded() const { return Differs(m_recorded); }
    void TakeValues(Recorded& r) const;
    bool Differs(const Recorded& r) const;
    void MarkDifferences(const Recorded& r, TrackSet channels);
    void RecordContents(ByteWriter& w);
    bool PlaybackContents(ByteReader& r, bool forward);
    std::uint16_t Queued() const { return static_cast<std::uint16_t>(std::min<std::uint32_t>(allocated, 0xFFFF)); }

    Recorded m_recorded;
    /// The values the clients were last sent (their own snapshot: frames and updates run apart).
    Recorded m_clientSent;
    TrackSet m_trackMask = 0;
};

/// What the weapons code does with a unit's mount: plan the attacks it can make against a target,
/// check and launch an attack record, fire at an incoming weapon in one hull arc. The weapons
/// subsystem (and the server and client builds) install their own; the defaults evaluate every
/// entry against the target, fire through Mount::FireAttack and defend through
/// Mount::FirePointDefense.
struct MountFiring {
    std::function<void(Unit& owner, Mount& mount, const AttackTarget& target, std::vector<PendingAttack::AttackRec>& out)> plan;
    std::function<bool(Unit& owner, Mount& mount, const PendingAttack::AttackRec& rec)> checkLaunch;
    /// Weapons that left the mount.
    std::function<std::uint16_t(Unit& owner, Mount& mount, PendingAttack::AttackRec& rec)> launch;
    /// Weapons of `incoming` shot down.
    std::function<std::uint32_t(Unit& owner, Mount& mount, Unit& incoming, std::uint16_t arc)> defend;
};
/// Installs the firing operations (empty members keep the defaults).
void SetMountFiring(MountFiring firing);
const MountFiring& GetMountFiring();
