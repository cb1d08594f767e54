#pragma once
// Base of every simulated object of the world: a Platform with its identity in the world's unit list,
// name and database class, state flags, attacks, jamming records, emission schedules, speed limits and
// TADIL J identity. The unit classes (ships, submarines, aircraft, facilities, weapons, groups) derive
// from it and replace its virtual operations; the world tick drives them.
#include <array>
#include <cstdint>
#include <vector>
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
class StationRecord;
struct UnitStatusInfo;
class Network;
class GameEvent;
class Contact;
class DetectionAttempt;
class AnnexWeapon;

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
    /// Per-target work against another unit (its target in phase 2, a partner in phase 3): the
    /// one-way sensing step by default (ArenaSensing.cpp).
    virtual void Engage(Unit& other);
    /// Two sensing units in phase 3: the mutual sensing step by default (ArenaSensing.cpp).
    virtual void DetectTargets(Unit& other);
    /// True for units that never join a data-link network; false by default.
    virtual bool IsNetworkExcluded() const { return false; }
    /// A facility or base that can be used (known to every side that looks at it); false for others.
    virtual bool IsFacilityUsable() const { return false; }
    /// Links this unit with the attempt's target through their comms and brings the two into one
    /// network (merging networks); options bit 0x1 forces the link. True when linked (UnitLinks.cpp).
    virtual bool LinkWithUnit(DetectionAttempt& attempt, std::uint16_t options);
    /// Links a weapon this unit guides through a passive comm pair; false for a unit that is no weapon.
    virtual bool LinkWeapon(Unit& weapon);
    /// Moves the unit to a start position when that is a legal point for it; otherwise it stays.
    virtual void MoveToStartPosition(const LatLonPoint& position);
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
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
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
    /// Horizon in nautical miles for a sensor height in metres: trunc(1.3 * sqrt(3.28 * h)), 0 for no
    /// height, at most 65535.
    static std::uint16_t HorizonFor(double heightMetres);
    virtual int GetNavigationDomain() const { return 0; }
    /// Hands the unit to another side: attacks dropped, network left, missions moved to "none".
    virtual void SetSide(std::uint16_t side, bool detachFromGroup, bool refresh);
    /// Drops every comm link (the linked units get networks of their own, a linked sonobuoy goes) and
    /// leaves the network joined through another unit; a unit without a network gets one of its own.
    void LeaveNetwork();
    virtual void MarkRemoved();
    virtual void ClearPath();
    virtual void UpdateDataBlock();
    virtual std::uint8_t GetEmissionState(std::uint16_t sensorKind);
    /// The damage model's percent, 100 without a model.
    virtual std::uint32_t GetDamagePercent() { return damageModel ? damageModel->GetDamagePercent() : 100; }
    virtual std::uint32_t GetDamageCapacity() { return damageModel ? damageModel->GetCapacity() : 0; }
    /// Draws one critical hit of that severity and damage kind and queues it; units without a table
    /// take none.
    virtual void ApplyCriticalHit(std::uint8_t, std::uint32_t) {}
    /// One speed point lost (hit) or given back; only vessels keep them.
    virtual void ApplySpeedHit(bool) {}
    virtual std::uint32_t GetDamageLevel() { return GetDamagePercent(); }
    /// Rebuilds the equipment from the unit's database record (the editor after a database change).
    virtual void RebuildFromDatabase() {}
    /// Refills the magazines from the database record.
    virtual void RebuildMagazines() {}
    /// A buddy store was loaded: aircraft become able to supply fuel.
    virtual void OnBuddyStoreLoaded() {}
    // Movement step and attacks (UnitMovement.cpp).
    /// Mount upkeep of one step: empty mounts reload, partly empty ones are topped up when idle.
    void UpdateMountsForStep(std::uint32_t seconds);
    virtual void ReloadMount(Mount& mount);
    /// Adds the record (cut to the weapons still free); false when none are.
    virtual bool AddPendingAttack(const PendingAttack::AttackRec& record);
    virtual void RemovePendingAttack(const PendingAttack::AttackRec& record);
    bool IsAttackingTarget(std::uint16_t id);
    // Attacks (UnitAttacks.cpp).
    /// The loaded sonobuoy that best fits `mode` (low four bits: the least sensor level; 0x2 passive or
    /// active; 0x20 prefer the most capable): its weapon database id, 0 when none; the carrying unit,
    /// mount and weapon entry through the out arguments (each may be null).
    virtual std::uint16_t FindSonobuoy(std::uint32_t mode, Unit** unit, Mount** mount, Mount::WeaponEntry** entry);
    /// Means against the target class: a plane asked about submarines (2, or 18 with the torpedo bit)
    /// answers 0x2 when a mount holds sonobuoys and 0x4 with a dipping sonar; other units and classes
    /// 1 when the unit has weapons for the class, else 0.
    virtual std::uint32_t GetSubmarineSearchMeans(std::uint32_t targetClass) const;
    /// The aircraft's attack role word: a plane keeps its ordnance-check bit and takes the others, an
    /// air group hands the word to every member; other units ignore it.
    virtual void SetAttackRole(std::uint32_t role) { (void)role; }
    /// Fires the records handed over by the launch event, grouped by target. Fired and failed records
    /// leave the list; partly launched ones, added back as pending attacks, stay for a later try.
    virtual void ProcessPendingAttacks(std::vector<PendingAttack::AttackRec>& records);
    /// Defends against the incoming weapon with the mounts, then the jammers: the number the first
    /// successful mount shot down. The countermeasure percents only grow.
    virtual std::uint32_t PointDefense(Unit& weapon, std::uint32_t& ecm, std::uint32_t& acoustic, std::uint32_t& ircm);
    /// What the unit takes off a weapon's chance to hit it before any modifier, tenths: none here.
    virtual std::int32_t GetBaseEvasion() { return 0; }
    /// Defensive evasion, tenths, against a weapon with `attackFlags`, with the reason bits of what earned
    /// it: here the base alone; planes and weapons add their speed, height and size (`AddEvasionModifiers`).
    virtual std::int32_t GetEvasion(std::uint32_t attackFlags, bool surprised, std::uint32_t& reasons);
    /// The speed, sea-skimming and small-radar-signature bonuses added to `value` (reason bits 1 fast,
    /// 2 or 4 low against a capable or other weapon, 8 small, 16 stealthy).
    std::int32_t AddEvasionModifiers(std::int32_t value, std::uint32_t attackFlags, std::uint32_t& reasons);
    /// The weapon joins (leaves) the actual attack on its target.
    virtual void AddActualAttack(Unit& weapon);
    virtual void RemoveActualAttack(Unit& weapon);
    /// Adds the unit's attacks on the contact to its engagement counters.
    virtual void CountEngagements(Contact& contact);
    /// Every mount's possible attacks on the target, in mount order.
    virtual void CollectMountAttacks(AttackTarget target, std::vector<PendingAttack::AttackRec>& out);
    /// One entry per weapon entry of every magazine.
    virtual void CollectVirtualMounts(std::vector<VirtualMount>& list);
    /// Altitudes (metres) the unit can attack the contact (the target types) from.
    virtual void GetAttackAltitudeRange(Contact& contact, double& low, double& high);
    virtual void GetAttackAltitudeRangeFor(std::uint32_t targetTypes, double& low, double& high);
    /// Whether the weapon's target altitude limits count from the launcher's altitude.
    static bool HasRelativeTargetAltitudes(const AnnexWeapon& weapon);
    /// Reaction to an incoming weapon; plain units do not evade.
    virtual bool EvadeThreat(Unit* threat) { (void)threat; return false; }
    /// Victory check and alerts of a destroyed unit; nothing for plain units.
    virtual void OnDestroyed() {}
    /// Flag 0x800000 while a critical hit of kind 7 is queued for the unit.
    virtual void UpdateCriticalFlag();
    /// One line per mount, then the magazines under their heading; at most `length` characters.
    std::string WriteWeaponsText(std::size_t length);
    /// One line per sensor: name, kind, arc and state.
    std::string WriteSensorTable();
    // Networks, emissions, damage conditions (UnitStatus.cpp).
    struct EmissionState {
        std::uint8_t radar = 0, sonar = 0, jammer = 0;
    };
    /// Which of radar, sonar and jammer are active now.
    EmissionState SaveEmissionState();
    /// Sets radars, sonars and jammers active or passive from `e`, and the unit's three emission flags.
    void RestoreEmissionState(const EmissionState& e);
    /// Moves the unit into `network` (none: out of any), joined through unit `linkUnitId`.
    void JoinNetwork(Network* network, std::uint16_t linkUnitId);
    virtual void UpdateSensorDamageFlag();
    virtual void UpdateWeaponDamageFlag();
    /// The damage conditions of the flags, joined by the separator text; `fireSeverity` for a fire.
    virtual std::string GetDamageText(std::uint32_t fireSeverity);
    /// Nautical miles beyond which `observer` makes no detection attempt on `target` (UnitSensing.cpp).
    static std::uint16_t MaxDetectionRange(Unit& target, Unit& observer);
    // Sensing (UnitSensing.cpp).
    /// One sensing step of this unit against `other`: jamming records, data links, detection and the
    /// realism options of this unit's side. True when a contact was made.
    virtual bool SenseUnit(Unit& other);
    /// This unit against `other` and `other` against this unit in one step. True when either made a
    /// contact.
    virtual bool SenseMutually(Unit& other);
    /// The unit's sensors (and the air crews' eyes above band 3) try the attempt's target: one merged
    /// report or none, given a reporting track number when the unit has a TADIL J block.
    virtual std::unique_ptr<Contact> AttemptDetection(DetectionAttempt& attempt);
    /// The network of `observer` gets a fully identified contact of `target`.
    static void IdentifyContact(Unit& observer, Unit& target);
    /// The unit fires at a contact of its network: the contact is marked and a hostile side becomes so.
    static void ReportContact(Unit& unit, std::uint16_t contactId);
    /// The data-link check of one unit against another (a group leader against a member).
    virtual void CheckDataLink(DetectionAttempt& attempt);
    /// TADIL J numbers from the unit's blocks not yet used in its network; 0 when none or no network.
    std::uint32_t FirstFreeCraftTrackNumber();
    std::uint32_t FirstFreeReportingTrackNumber();
    /// The first free craft number, now used in the network (0 when none).
    std::uint32_t AllocateCraftTrackNumber();
    /// Fills the status window's lines: name, label, side, course, emission, weather, light, damage.
    virtual void GetStatus(UnitStatusInfo& record);
    /// Damage without a direction (area effects, fires, flooding): the model sees bearing 0.
    void TakeDamage(std::uint32_t points, std::uint32_t kind);
    /// Damage from a hit coming from `direction` (radians); the model gets it relative to the unit's
    /// heading, in [0, 2pi).
    void TakeDirectedDamage(std::uint32_t points, std::uint32_t kind, float direction);
    /// A hit on a group (the weapon's class bits with it); true when it destroyed the group. A group or
    /// air group has no damage model of its own and takes nothing; a base spreads the hit over its
    /// facilities.
    virtual bool TakeGroupDamage(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    /// The hit direction relative to a heading (angle units), in [0, 2pi).
    static float RelativeHitBearing(float direction, std::int32_t heading);
    void RepairDamage(std::uint32_t points);
    void PassDamageModelMessage(std::uint32_t value, std::uint32_t a, std::uint32_t b);
    /// The jamming `jammer`'s active jammers put out (none while its jammer is off).
    static std::unique_ptr<ECMRec> BuildEcmRecord(Unit& jammer);
    /// Installs a model (its reference passes to the unit), releasing the previous one.
    void SetDamageModel(IDamageModel* model);
    /// Marks member 34 after the damage model reported a change of its state.
    void DamageModelChanged() { m_tracker.MarkChanged(m_bindMask, kDamageModel); }
    /// Marks the unit removed and queues its deletion `delay` ahead (minutes for a ship, else seconds).
    void ScheduleDeletion(std::uint32_t delay);
    const char* GetDataBlockLabel() const { return dataBlockLabel; }

    // Paths and formations (bodies in UnitPath.cpp).
    /// Replaces the path by the chain holding `first` (null: none), re-applies the speed at the current
    /// altitude and marks the paths for redrawing.
    virtual void SetPath(PathPoint* first);
    virtual void SetOrderedAltitude(double altitude_m);
    /// Groups re-form their formation; nothing for other units.
    virtual void UpdateFormation(int flag);
    /// A group's station record of the member; null for other units.
    virtual StationRecord* FindMemberStation(std::uint16_t memberId);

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

protected:
    /// Asks the group or mission for the next manoeuvre (not for a unit told to wait for none).
    void RequestManeuver();
    /// Course, move and leg test toward the first path point; false without a point or band.
    bool StepAlongPath(std::uint32_t seconds);
    /// Whether the leg crosses a coast line (or a threat zone the unit avoids).
    virtual bool LegBlocked(const LatLonPoint& from, const LatLonPoint& to);
    /// Draws the step's primary and secondary fuel; false when the engine ran out.
    bool DrawFuelForStep(const Propulsion& entry, std::uint32_t seconds);
    /// The altitude an entry's bands are read at: the unit's own (a snorkelling boat's air-breathing plant
    /// runs as on the surface).
    virtual double PlantAltitude(const Propulsion&) const { return altitude; }

public:
    // Values the detection models read of a unit (bodies in sensors/UnitSensorValues.cpp; the unit
    // kinds override them, until then the contact facts answer).
    virtual bool IsFlying();
    virtual std::uint32_t GetCategory();
    virtual std::int16_t GetRadarSignature(std::int32_t aspect, std::int32_t elevation);
    virtual std::int16_t GetActiveSonarSignature(std::int32_t aspect, std::int32_t elevation);
    virtual std::int16_t GetPassiveSonarSignature(std::int32_t aspect, std::int32_t elevation);
    virtual std::int16_t GetVisualSignature(std::int32_t aspect, std::int32_t elevation);
    virtual std::int16_t GetInfraredSignature(std::int32_t aspect, std::int32_t elevation);
    virtual std::uint16_t GetSelfNoise(bool /*towed*/) { return 0; }
    virtual std::uint16_t GetSpeedNoise() { return 0; }
    virtual bool LeavesContrail();
    virtual bool IsMagneticallyQuiet() { return false; }
    virtual std::uint8_t GetSizeClass();
    virtual std::uint16_t GetUnitValue();
    virtual std::uint16_t GetClassValue();
    /// Database weapon type of a weapon unit (256 sonobuoy, 2048 decoy), 0 for other units.
    virtual std::uint32_t GetWeaponType();
    /// Weather at the unit: precipitation code 0-9, cloud cover 0-3.
    virtual std::uint8_t GetPrecipitationCode() const { return weather.cellByte3; }
    virtual std::uint8_t GetCloudCover() const { return weather.cellByte2; }

    // Emission control the sensor and comm orders use (bodies in sensors/UnitSensorValues.cpp).
    /// A group hands a sensor order on to its members; plain units do nothing.
    virtual void PassSensorOrder(const GameEvent& order) { (void)order; }
    /// Comms-active mark (flag 0x100); groups pass the call to their members.
    virtual void SetCommsActive();
    virtual void SetCommsPassive();
    /// Per emitter group (0 radar, 1 sonar, 2 jammer, 3 comms).
    void SetIntermittentTiming(int group, std::uint16_t activeTime, std::int8_t activeSpread, std::uint16_t passiveTime,
                               std::int8_t passiveSpread);
    /// Some jamming record of another existing unit on another network touches one of the unit's
    /// sensors' search bands.
    bool IsJammed();
    /// Horizon value from the sensor height, then the sensor summaries.
    virtual void RefreshSensorValues();
    /// A group's members in order, its lead unit and the release of a member (none for plain units).
    virtual std::vector<std::uint16_t> GroupMemberIds() { return {}; }
    virtual std::uint16_t GroupLeaderId() { return 0; }
    virtual void RemoveGroupMember(std::uint16_t unitId) { (void)unitId; }
    // Group support.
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
    /// The altitude the unit was last ordered to (0 for units that take no altitude orders).
    virtual double GetOrderedAltitude() const { return 0.0; }
    /// The reserved readiness query an air group asks its members; false for every unit so far.
    virtual bool ReservedQueryB() { return false; }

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
    static constexpr IDListClientForm kClientForm = IDListClientForm::Split;
    static const char* ClientNoun() { return "unit"; }
    static constexpr std::size_t kMinRecordBytes = 3;
    static std::unique_ptr<Unit> ReadNew(ByteReader& r);
};
