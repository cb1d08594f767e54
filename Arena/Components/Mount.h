#pragma once
// A weapon mount or magazine of a platform: its contents (weapon entries with counts), capacity in load
// units, rate of fire, hull arcs and the sensors that direct it; what the platform asks of it (ranges and
// counts against a target type) and its record. The weapons subsystem grows the firing side.
#include <cstdint>
#include <functional>
#include <vector>

#include "Arena/Components/Attacks.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/IDListOfFileMgr.h"
#include "common/TreeListBase.h"
#include "sensors/Sensor.h"

class Platform;
class Unit;

class Mount : public TreeList<Mount> {
public:
    static constexpr const char* kListTypeName = "Mount";
    static constexpr std::uint32_t kFlagLoadout = 0x1, kFlagMagazine = 0x2;
    explicit Mount(std::uint16_t id = 0) : TreeList<Mount>(id) {}

    /// Longest reach against the target type (weapon-range units), 0 when it cannot attack it.
    virtual std::uint16_t GetMaxRange(std::uint32_t targetType, int flag) const;
    virtual std::uint16_t GetMinRange(std::uint32_t targetType) const;
    virtual std::uint16_t CountWeapons(int mode, std::uint32_t targetType) const;

    /// One weapon entry of the mount's contents: its id, the weapon class, the weapons it holds and how
    /// many of them are promised to pending attacks (rebuilt after reading, never stored).
    struct WeaponEntry {
        std::uint16_t id = 0;
        std::uint16_t count = 0;
        std::uint32_t allocated = 0;
        std::uint16_t weaponId = 0;
        std::uint16_t maxCount = 0;
        std::int8_t rateOfFire = 0;
        std::uint8_t loadSize = 1;
        /// ceil(count / load size): what the entry takes of the mount's capacity.
        std::uint16_t LoadUnits() const { return static_cast<std::uint16_t>((count + LoadSize() - 1) / LoadSize()); }
        std::uint32_t LoadSize() const { return loadSize < 2 ? 1u : loadSize; }
    };
    WeaponEntry* FindWeapon(std::uint16_t weaponEntryId);
    /// The next free id of the contents (one above the highest).
    std::uint16_t NextWeaponId() const;
    /// Sum of the entries' load units (16 bits, saturating).
    std::uint16_t LoadUnitsUsed() const;
    /// free capacity := capacity - load units used, 0 when they exceed it.
    void RecalculateFreeCapacity();

    /// The firing cycle of `seconds` of game time: rate r > 0 is seconds per shot, r < 0 units of 30 s
    /// per shot; the timer counts to the next ready shot.
    void AdvanceCycle(std::uint32_t seconds);
    /// A launch takes one ready shot and restarts the timer (mounts without a rate fire freely).
    bool TakeShot();

    /// Id, state, database id, capacity, flags, target types, max range, min range, count, then the
    /// weapon entries (u16 count; u16 id, u16 count, u16 weapon id, u16 maximum count, i8 rate of
    /// fire, u8 load size each), i8 rate of fire, u16 arcs, u16 free capacity, the sensors.
    void Write(ByteWriter& w);
    void Read(ByteReader& r);

    std::uint32_t state = 0;
    std::uint16_t databaseId = 0;
    std::uint16_t capacity = 0;
    std::uint32_t mountFlags = 0;
    std::uint32_t targetTypes = 0;
    std::uint16_t maxRange = 0;
    std::uint16_t minRange = 0;
    std::uint16_t count = 0;
    std::vector<WeaponEntry> weapons;
    std::uint32_t allocated = 0;
    std::int8_t rateOfFire = 0;
    std::uint16_t arcs = 0;
    std::uint16_t freeCapacity = 0;
    IDListOfFileMgr<Sensor> sensors;
    Platform* owner = nullptr;
    // Firing cycle (not stored: a loaded mount starts ready).
    std::int8_t timer = 0;
    std::int8_t readyShots = 0;
};

/// What the weapons code does with a unit's mount: plan the attacks it can make against a target,
/// check and launch an attack record, fire at an incoming weapon in one hull arc. The weapons
/// subsystem (and the server and client builds) install their own; the defaults plan from the
/// entries' database ranges and targets, launch by counting ready weapons off the entry (no weapon
/// unit is made) and shoot nothing down.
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
