#pragma once
// Base of every simulated object of the world: a Platform with its identity in the world's unit list,
// name and database class, state flags, attacks, jamming records, emission schedules, speed limits and
// TADIL J identity. The unit classes (ships, submarines, aircraft, facilities, weapons, groups) derive
// from it and replace its virtual operations; the world tick drives them.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Arena/Components/Attacks.h"
#include "Arena/Components/DamageModel.h"
#include "Arena/Entities/Platform.h"
#include "Arena/Entities/UnitInfo.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/IDListOfFileMgr.h"
#include "common/TreeListBase.h"
#include "common/Weather.h"
#include "sensors/Sensor.h"
#include "tadilj/TADILJUnitInformation.h"

class ISignatureExtension;

class Unit : public Platform, public TreeList<Unit>, public IUnitInfo2 {
public:
    static constexpr const char* kListTypeName = "Unit";
    using TrackSet = MemberChangeTracker::TrackSet;

    // State flags.
    static constexpr std::uint32_t kFlagPathPending = 0x1;
    static constexpr std::uint32_t kFlagRemoved = 0x40;
    static constexpr std::uint32_t kFlagLinkTransmitting = 0x80;
    static constexpr std::uint32_t kFlagCommsOn = 0x100;
    static constexpr std::uint32_t kFlagBingo = 0x200;
    static constexpr std::uint32_t kFlagSenses = 0x1000;      ///< looks for others
    static constexpr std::uint32_t kFlagDetectable = 0x2000;  ///< can be looked for
    static constexpr std::uint32_t kFlagMutual = 0x4000;      ///< engages others of its kind
    // Second flag word.
    static constexpr std::uint32_t kFlags2FastUpdate = 0x40000000;
    static constexpr std::uint32_t kFlags2Nuclear = 0x80000000;
    static constexpr std::uint16_t kDisplayJammer = 0x80;

    /// Unit tracker words (the classes continue from kMembers).
    enum Member : std::uint32_t {
        kEcm = 2, kJammer = 3, kNavigation = 4, kPending = 5, kActual = 6, kFuelCommitted = 7, kFuelReserve = 8,
        kFuelToReturn = 9, kReserveRange = 10, kPlatformPart = 11, kFlags = 12, kFlags2 = 13, kSchedules = 14,
        kDamageModel = 34, kSpeedPercent = 35, kMaxSpeedPercent = 36, kSide = 37, kMembers = 38,
    };

    explicit Unit(std::uint16_t id = 0, char typeLetter = ' ');
    ~Unit() override;

    // The world tick's operations.
    /// Moves the unit on by `seconds` of game time (tick phase 0).
    virtual void UpdateMovement(std::uint32_t seconds);
    /// Per-target work against another unit (its target in phase 2, a partner in phase 3).
    virtual void Engage(Unit& other);
    /// Detection of `other` by this unit's sensors (phase 3).
    virtual void DetectTargets(Unit& other);
    /// Raise and lower the session's fast-update counter (1-second sub-steps while non-zero).
    void BeginFastUpdate();
    void EndFastUpdate();

    char TypeLetter() const { return m_typeLetter; }
    /// 'G' group, 'A' air group, 'B' base, 0 for a unit that is no group.
    virtual char GroupType() const { return m_groupType; }
    void SetGroupType(char g) { m_groupType = g; }

    std::uint32_t Flags() const { return flags; }
    void SetFlags(std::uint32_t bits) { flags.SetBits(bits); }
    void ClearFlags(std::uint32_t bits) { flags.ClearBits(~bits); }
    bool IsRemoved() const { return (flags & kFlagRemoved) != 0; }

    // What plug-ins see (IUnknown, IUnitInfo, IUnitInfo2). The unit list owns the unit: the counts
    // stay 1 and Release never deletes it.
    plat::HRESULT QueryInterface(const plat::IID& iid, void** out) override;
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    std::uint32_t GetDatabaseId() override { return databaseId; }
    std::int32_t GetFuelPercent() override { return Platform::GetFuelPercent(); }
    std::uint32_t GetID() override { return GetId(); }
    const char* GetName() override { return name.c_str(); }
    std::uint8_t GetStoresFill() override { return 0; }
    std::int32_t GetPropulsionSetting() override { return Platform::GetPropulsionSetting(); }
    std::int32_t GetUnitTypeLetter() override { return GetUnitType(); }
    /// The type letter (' ' for the base class).
    std::int32_t GetUnitType() override { return static_cast<unsigned char>(m_typeLetter); }
    std::int32_t GetWeaponFlightFlag() override { return (flags & 0x10000000) ? 1 : 0; }
    double GetAltitude() override { return altitude; }
    std::uint8_t GetAltitudeBand() override;
    void GetContactInfo(std::uint32_t contactId, INetContactInfo** info) override;
    std::int32_t GetTargetType() override { return 0; }

    /// Releases the current signature plug-in, then (not for the base class ' ') creates one through
    /// the class-factory cache and hands it this unit; a missing or refusing plug-in leaves none.
    virtual void CreateSignatureExtension();
    /// The plug-in's value for that signature kind and aspect; false without a plug-in or an answer.
    bool QuerySignatureExtension(std::int32_t kind, std::int32_t elevation, std::int32_t bearing, double& value);

    // Change recording.
    bool IsChanged(std::uint32_t mask) override;
    /// Binds every member to the unit's tracker under `mask`; the platform part as child member 11.
    void BindTracker(TrackSet mask) override;
    void RecordChanges(ByteWriter& w) override;
    /// Returns the index shift k the classes add to their own members (38 + k, ...).
    int PlaybackChanges(ByteReader& r, bool forward) override;
    void Record(ByteWriter& w) override { RecordChanges(w); }
    int Playback(ByteReader& r, bool forward) override { return PlaybackChanges(r, forward); }
    virtual void PlaybackInterferenceLevel(ByteReader& r, bool forward);
    virtual void PlaybackSelfNoiseLevel(ByteReader& r, bool forward);
    virtual void ReadInterferenceLevel(ByteReader& r) { r.u16(); }
    virtual void ReadSelfNoiseLevel(ByteReader& r) { r.u16(); }

    // Records.
    /// Type letter, then the class record (here the common unit record alone).
    virtual void Write(ByteWriter& w);
    /// The class record after the type letter; false, the reader failed with the reason, on damage.
    virtual bool Read(ByteReader& r);
    void WriteUnit(ByteWriter& w);
    bool ReadUnit(ByteReader& r);

    // Speed, fuel and reach.
    std::uint16_t SetSpeed(std::uint16_t requested, double altitude, bool refresh) override;
    virtual std::int32_t GetFuelCapacity(std::uint32_t kind);
    virtual std::int32_t GetFuelSpace(std::uint32_t kind);
    virtual std::int32_t TakeFuel(std::int32_t amount, std::uint32_t kind, bool thousandths);
    virtual std::int32_t AddFuel(std::int32_t amount, std::uint32_t kind);
    virtual std::int32_t GetSpareFuel(std::uint32_t kind);
    virtual bool CanReach(const LatLonPoint& target, std::uint16_t speed, double altitude, bool notBingo);
    virtual bool CanReachWithFlags(const LatLonPoint& target, std::uint16_t speed, double altitude);
    virtual bool CanDetectTargetType(std::uint32_t type) { return GetMaxSensorRange(type) != 0; }
    virtual void MoveTo(const LatLonPoint& p);
    virtual std::int32_t GetFuelForRange(std::int32_t range, int setting, double altitude);
    virtual std::uint16_t GetMaxSpeedAtAltitude(int setting, double altitude, bool applyPercents);
    void ReduceSpeedPercent(std::int32_t delta);
    void ReduceMaxSpeedPercent(std::int32_t delta);
    void CapSpeedPercent(std::uint32_t percent);
    void CapMaxSpeedPercent(std::uint32_t percent);
    std::uint16_t GetMaxCommRange(bool includeFlagged);

    // Life cycle and the small slots.
    void SensorsChanged() override;
    virtual double GetSensorHeight() const { return 0.0; }
    virtual int GetNavigationDomain() const { return 0; }
    /// Hands the unit to another side: attacks dropped, network left, missions moved to "none".
    virtual void SetSide(std::uint16_t side, bool detachFromGroup, bool refresh);
    /// Leaves the unit's data-link network (taken out of its members, network id 0).
    void LeaveNetwork();
    virtual void MarkRemoved();
    virtual void ClearPath();
    virtual void UpdateDataBlock();
    virtual std::uint8_t GetEmissionState(std::uint16_t sensorKind);
    /// The damage model's percent, 100 without a model.
    virtual std::uint32_t GetDamagePercent() { return damageModel ? damageModel->GetDamagePercent() : 100; }
    virtual std::uint32_t GetDamageCapacity() { return damageModel ? damageModel->GetCapacity() : 0; }
    /// One speed point lost (hit) or given back; only vessels keep them.
    virtual void ApplySpeedHit(bool) {}
    virtual std::uint32_t GetDamageLevel() { return GetDamagePercent(); }
    /// Rebuilds the equipment from the unit's database record (the editor after a database change).
    virtual void RebuildFromDatabase() {}
    /// Refills the magazines from the database record.
    virtual void RebuildMagazines() {}
    /// A buddy store was loaded: aircraft become able to supply fuel.
    virtual void OnBuddyStoreLoaded() {}
    /// Installs a model (its reference passes to the unit), releasing the previous one.
    void SetDamageModel(IDamageModel* model);
    /// Marks member 34 after the damage model reported a change of its state.
    void DamageModelChanged() { m_tracker.MarkChanged(m_bindMask, kDamageModel); }
    /// Marks the unit removed and queues its deletion `delay` ahead (minutes for a ship, else seconds).
    void ScheduleDeletion(std::uint32_t delay);
    const char* GetDataBlockLabel() const { return dataBlockLabel; }

    IDListOfFileMgr<ECMRec> ecmList;
    Datatype<std::uint16_t> horizonRange;
    std::string name;
    Datatype<std::uint16_t> databaseId;
    std::string typeCode;
    Datatype<std::uint8_t> jammerOn;
    Datatype<std::uint32_t> navigationFlags;
    Datatype<std::uint32_t> fuelCommitted;
    WeatherSample weather;
    Datatype<std::uint16_t> maxCommRange;
    Datatype<std::uint16_t> maxCommRangeFree;
    char dataBlockLabel[6] = {};
    char dataBlockCourse[6] = {};
    char dataBlockSpeed[5] = {};
    Datatype<std::uint32_t> fuelReserve;
    Datatype<std::uint32_t> fuelToReturn;
    Datatype<std::uint16_t> reserveRange;
    IDamageModel* damageModel = nullptr;  // one reference held; released by the destructor
    ISignatureExtension* signatureExtension = nullptr;  // one reference held
    Datatype<std::uint32_t> flags2;
    IDListOfFileMgr<PendingAttack> pendingAttacks;
    IDListOfFileMgr<ActualAttack> actualAttacks;
    Datatype<std::uint32_t> flags;
    struct EmissionSchedule {
        Datatype<std::uint8_t> intermittent;
        std::array<Datatype<std::uint16_t>, 4> values;  ///< passive time, its variation, active time, its variation
    };
    std::array<EmissionSchedule, 4> emissionSchedules;
    Datatype<std::uint8_t> speedPercent;
    Datatype<std::uint8_t> maxSpeedPercent;
    TADIL_J::TADILJUnitInformation tadilInfo;
    /// Target of the engagement pass (the world tick's phase 2).
    Datatype<std::uint16_t> targetId;

    // Group support.
    /// Re-lays the stations of a group (nothing for other units).
    virtual void UpdateFormation(bool) {}
    /// The unit an aircraft belongs to (0 for every other unit).
    virtual std::uint16_t GetHomeUnitId() const { return 0; }
    /// The loadout an aircraft carries (0 for every other unit).
    virtual std::uint16_t GetLoadoutId() const { return 0; }
    /// Whether the unit's aircraft list holds that entry (false for units without aircraft).
    virtual bool HoldsAircraftEntry(std::uint32_t) const { return false; }
    /// Aircraft of that size class the unit can hold (hosts only).
    virtual std::uint16_t GetAircraftCapacity(std::uint32_t sizeClass, int flag) { (void)sizeClass, (void)flag; return 0; }
    /// Room for an aircraft with those plane flags (hosts only).
    virtual std::uint16_t GetFreeAircraftSpace(std::uint32_t planeFlags) { (void)planeFlags; return 0; }

private:
    bool RebuildAllocations(ByteReader& r);

    char m_typeLetter;
    char m_groupType = 0;
    TrackSet m_bindMask = 0;  // the mask the unit's members are bound with
};

/// Creator of an empty unit of one class, by type letter.
using UnitCreator = std::function<std::unique_ptr<Unit>()>;
/// Each unit class registers its letter once at start-up; a null creator removes the letter.
void RegisterUnitClass(char letter, UnitCreator creator);
/// An empty unit of the class the letter names; null for a letter no class registered.
std::unique_ptr<Unit> UnitFactory(char letter);

/// The world's unit list reads each record through the factory by its type letter.
template <>
struct IDListTraits<Unit> : IDListDefaultTraits<Unit> {
    static constexpr std::size_t kMinRecordBytes = 3;
    static std::unique_ptr<Unit> ReadNew(ByteReader& r);
};
