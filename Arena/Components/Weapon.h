#pragma once
// A weapon in flight or in the water (missile, torpedo, sonobuoy, decoy, mine): a unit built from its
// weapon class record with its warheads, engines, fuel and damage model, what it is as a target and
// how it is drawn, and its flight.
#include <cstdint>
#include <optional>
#include <vector>

#include "Arena/Entities/Unit.h"
#include "annex/AspectSignature.h"
#include "common/LinkedList.h"
#include "common/ListOfFileMgr.h"

class AnnexWeapon;
class IAttackModel;
class DetectionAttempt;
class GameEvent;

/// One warhead of a weapon, from its warhead class record.
class Warhead : public LinkedList<Warhead> {
public:
    Warhead() = default;
    /// From the record; a missing record leaves every member 0.
    explicit Warhead(std::uint16_t annexId);

    /// u32 kind, u16 capacity, u16 number, u16 database id (read from files of 3.10.0.21 on).
    void Write(ByteWriter& w) const;
    bool Read(ByteReader& r);

    std::uint32_t kind = 0;  ///< DamageKind bits
    Datatype<std::uint16_t> databaseId;
    Datatype<std::uint16_t> capacity;  ///< damage points; for kind 0x2 the carried weapon's id
    Datatype<std::uint16_t> number;
};

template <>
struct ListOfTraits<Warhead> : ListOfDefaultTraits<Warhead> {
    static constexpr std::size_t kMinRecordBytes = 8;  ///< 10 from 3.10.0.21, with the record id
    static bool ReadRecord(Warhead& e, ByteReader& r) { return e.Read(r); }
};

namespace weapon {
// WeaponType values.
constexpr std::uint32_t kMissile = 1, kBomb = 2, kRocket = 4, kGun = 8, kTorpedo = 16, kDepthCharge = 32,
                        kAswContact = 64, kSensorPod = 128, kSonobuoy = 256, kDropTank = 512, kFerryTank = 1024,
                        kDecoy = 2048, kMine = 4096, kBuddyStore = 8192;
// TargetType bits.
constexpr std::uint32_t kTargetSurface = 0x1, kTargetSub = 0x2, kTargetAircraft = 0x4, kTargetMissile = 0x8,
                        kTargetTorpedo = 0x800, kTargetMine = 0x1000, kTargetAirToAir = 0x2000,
                        kTargetsAir = 0x200C, kTargetsSurfaceSubLand = 0x7E3;
// Map symbol bits of displayFlags (above the low nine bits).
constexpr std::uint16_t kSymbolMask = 0xFE00, kSymbolMissile = 0x7000, kSymbolTorpedo = 0x4000,
                        kSymbolSonobuoy = 0x9000, kSymbolMine = 0xC000;
/// Fates counted to the side's weapon status.
namespace fate {
constexpr std::uint8_t kLaunched = 0, kHit = 1, kMissed = 2, kShotDown = 3, kCrashed = 4, kNoTarget = 5,
                       kCircularRun = 6, kInvalidLocation = 7, kBadSpeedAltitude = 8, kBelowMinimum = 9,
                       kOutOfFuel = 10, kNoDirector = 11, kNoLineOfSight = 12, kNoDirectingUnit = 13,
                       kBrokenLink = 14, kFailedIllumination = 15;
}  // namespace fate
}  // namespace weapon

class Weapon : public Unit {
private:
    /// One intercept point on the target carrying the attack; false when none can be reached.
    bool SteerToIntercept(Unit& target);
    /// A straight-running torpedo within 0.1 nm of a target in front of it: 30 % a hit. True on a hit.
    bool RunStraight(Unit& candidate, DetectionAttempt& attempt);
    /// A wake-following torpedo within the candidate's wake turns onto the bearing to it.
    void RunInWake(Unit& candidate, DetectionAttempt& attempt);
    /// The comm link to the guiding unit; a broken one takes the weapon out of the network.
    void CheckLink(Unit& controller);
    /// A queued event of that type for this weapon, null when none.
    GameEvent* FindUnitEvent(std::uint8_t type);
    IAttackModel* m_attackModel = nullptr;  ///< one reference, released with the weapon

public:
    /// Change members after Unit's (43 is the attack model's own record).
    static constexpr std::uint32_t kMemberDetectionTime = 38, kMemberTarget = 39, kMemberAcquired = 40,
                                   kMemberCandidate = 41, kMemberCandidateSize = 42, kMemberAttackModel = 43,
                                   kMemberTimeToGo = 44, kMemberLaunchHeading = 45, kWeaponMembers = 46;

    /// Empty, for the unit factory before a record is read.
    Weapon();
    /// From the weapon class record (0 and a missing id give a weapon without database entry).
    Weapon(std::uint16_t recordId, std::uint16_t unitId);
    ~Weapon() override;

    /// Fills the weapon from the record of its databaseId; also run by RebuildFromDatabase.
    void BuildFromDatabase();
    /// Empties the equipment lists and builds again, keeping the unit's own name when it has one.
    void RebuildFromDatabase() override;
    /// The attack model the class record names (none without one, or when it cannot be made or
    /// refuses its Init); the built-in resolution needs none.
    virtual void LoadAttackModel();
    /// The external attack model, null when the built-in resolution decides alone.
    IAttackModel* AttackModel() const { return m_attackModel; }
    /// Takes over the caller's reference; releases the model held before.
    void SetAttackModel(IAttackModel* model);
    /// The ordered altitude, metres.
    double GetOrderedAltitude() const override { return orderedAltitude; }
    /// The altitude the flight heads for, kept inside the cruise-setting envelope when there is one.
    void SetOrderedAltitude(double altitude_m) override;
    /// 1 for missiles, 6 otherwise.
    int GetEngagementClass() const { return weaponType == weapon::kMissile ? 1 : 6; }
    std::int32_t GetTargetType() override { return static_cast<std::int32_t>(targetCategory); }

    /// The record of databaseId, null when there is none.
    const AnnexWeapon* ClassRecord() const;

    /// Status window lines: name and type, speed, altitude with its band, heading, run time, time to go.
    void GetStatus(UnitStatusInfo& record) override;
    /// Inside the altitudes where a contrail shows.
    bool IsInAltitudeBand() const { return altitude > 2001.0 && altitude < 50001.0; }
    // Signatures for a relative bearing and elevation: the signature plug-in first, else the aspect's
    // value; a torpedo at speed is louder, a weapon high up leaves a trail.
    std::int16_t GetPassiveSonarSignature(std::int32_t bearing, std::int32_t elevation) override;
    std::int16_t GetActiveSonarSignature(std::int32_t bearing, std::int32_t elevation) override;
    std::int16_t GetVisualSignature(std::int32_t bearing, std::int32_t elevation) override;

    /// A buoy leaves its sonobuoy line first.
    void MarkRemoved() override;

    // Flight (WeaponFlight.cpp).
    /// One flight step: seeker, steering, movement, location and altitude checks, fuel.
    void UpdateMovement(std::uint32_t seconds) override;
    /// Flies above the surface (everything but torpedoes, depth charges, mines, buoys).
    bool IsMissileLike() const;
    /// A missile dodges a little by itself (tenths).
    std::int32_t GetBaseEvasion() override { return weaponType == weapon::kMissile ? 5 : 0; }
    /// A weapon knows no surprise: its base and its speed, height and size.
    std::int32_t GetEvasion(std::uint32_t attackFlags, bool, std::uint32_t& reasons) override
    {
        return AddEvasionModifiers(GetBaseEvasion(), attackFlags, reasons);
    }
    /// What a unit is as a weapon's target: a weapon's own target category, else its category bits.
    static std::uint32_t TargetCategoryOf(Unit& u);
    /// Counts the fate to the weapon's side.
    void CountFate(std::uint8_t fate);
    /// Lets go of the target (the shooter's actual attack ends with it).
    void DropTarget();
    /// Takes `id` as its acquired target (dropping another one first); the shooter counts the weapon
    /// in its actual attack on it.
    void AcquireTarget(std::uint16_t id);
    /// Counts the fate, logs the self-destruction and leaves the world.
    void EndFlight(std::uint8_t fate);
    /// A new target for a weapon in flight: the first listed id the weapon's network holds as a contact
    /// (any unit of another side when it has no network) and the weapon can attack leaves the list and
    /// becomes the target; else a weapon that may be sent to a bearing-only-launch point (flag 0x20000)
    /// and a valid point drops its target and flies there. False when neither.
    bool Retarget(std::vector<std::uint16_t>& ids, const LatLonPoint& point);
    /// What Retarget would do, changing nothing: the listed target it would take, 0 for the point,
    /// none when neither.
    std::optional<std::uint16_t> RetargetChoice(const std::vector<std::uint16_t>& ids, const LatLonPoint& point);

    // Seeker (WeaponSeeker.cpp).
    /// The seeker against the world's unit pass and the flight step's candidates.
    void Engage(Unit& other) override { EngageCandidate(other); }
    /// What the seeker does with one candidate; true when it was detected or is the weapon's target.
    bool EngageCandidate(Unit& candidate);
    /// The target's kind is one the weapon attacks; an anti-radiation weapon also needs a rating for
    /// the kind and, while `flying`, an emitting target.
    bool CanEngage(Unit& target, bool flying);
    /// The seeker's reach against the candidate, whole nm, by its altitude band; -1 without sensors.
    std::int32_t SeekerReachNm(Unit& candidate);
    /// The searching seeker's step: its target, else every unit it could attack, goes through Engage;
    /// a candidate left over, else its best contact, is taken through a SetTargetEvent.
    void RunSeeker();
    /// Every unit of the world the seeker could attack goes through Engage.
    void EngageCandidates();
    /// The seeker's contacts are the jammers it hears (its jamming list); a contact's signal is the
    /// strongest level the jammer puts out in the bands of the weapon's own sensors.
    std::int32_t ContactSignal(const ECMRec& rec) const;
    /// The contact of the strongest signal (the first of equals), only the target's own while a
    /// target is set; 0 when none.
    std::uint16_t BestContact() const;
    /// The best contact becomes the candidate target; false when there is none.
    bool TakeBestContact();
    /// The seeker switches on: sensors active, searching.
    void SwitchSeekerOn();
    /// One leg of the search pattern: the state's turn and one point 15 seconds of flight ahead.
    void NextSearchLeg();
    /// A directed weapon reserves a director on its shooter; false when the weapon ended.
    bool CheckDirector();

    // Records.
    void Write(ByteWriter& w) override;
    bool Read(ByteReader& r) override;
    void BindTracker(TrackSet mask) override;
    void RecordChanges(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    template <class Io>
    void ClientMembers(Io& io);
    int PlaybackChanges(ByteReader& r, bool forward) override;

    std::uint32_t weaponType = 0;      ///< WeaponType
    std::uint32_t legalTargets = 0;    ///< TargetType bits the weapon can attack
    std::uint32_t targetCategory = 0;  ///< what the weapon is as a target (a TargetType value)
    AspectSignature passiveSonarSignature{}, activeSonarSignature{};
    ListOfFileMgr<Warhead> warheads;
    Datatype<std::uint8_t> terminalTrajectory;
    Datatype<double> cruiseAltitude;  ///< metres
    Datatype<std::uint8_t> surfaceHitNear, surfaceHitFar;  ///< percent
    Datatype<std::int8_t> airToAirNear, airToAirFar;       ///< air hit chance is 30 + this, percent
    Datatype<std::uint32_t> weaponFlags;                   ///< WeaponFlags
    Datatype<std::uint16_t> climbRate;                     ///< m/s; diving is twice as fast
    Datatype<double> performanceLow, performanceHigh;      ///< cruise-setting altitude envelope, metres
    Datatype<double> orderedAltitude;                      ///< metres
    Datatype<std::int32_t> launchHeading;                  ///< -1 until the first move
    Datatype<std::uint16_t> shooterId;                     ///< the unit that fired it
    Datatype<std::uint16_t> directorId;                    ///< the unit whose sensor guides it, 0 the shooter
    Datatype<std::uint16_t> aircraftEntryId;               ///< the director's aircraft entry, when one guides
    Datatype<std::uint16_t> directorSensorId;              ///< guiding sensor (or homed-on emitter)
    Datatype<std::uint8_t> acquired;                       ///< 1 while the seeker holds targetId
    Datatype<std::uint16_t> candidateTargetId;             ///< the seeker's next target
    Datatype<std::int16_t> candidateSize;                  ///< its contact size
    Datatype<std::uint32_t> lastDetectionTime;             ///< game time the target or director was last held
    Datatype<std::uint32_t> timeToGo;                      ///< seconds to the aim point
    Datatype<double> targetAltitude;                       ///< metres, of the aim point
    /// The sonobuoy line the buoy joined, 0 none. Not stored: the line keeps its buoys' ids, and a buoy
    /// read back finds its line through them.
    std::uint16_t lineId = 0;
    /// 1 while the weapon homes by itself on its target rather than being guided by its launcher. Set
    /// when it is fired; the flight reads its seeker state, so this is not stored.
    std::uint8_t homing = 0;
    /// The third and fourth values of the launch (the launcher's own use and a guidance value).
    std::uint16_t launchValue = 0, guidanceValue = 0;
};

/// The intercept figures of a weapon class from a temporary weapon that belongs to no world.
void ComputeWeaponInterceptInfo(AnnexWeapon& record);

/// Start-up choice of the database editor: launch altitudes are kept as the record holds them.
void SetWeaponEditorBuild(bool editor);

/// Reads the external damage-model and attack-model tables of weapons into the weapon records.
void LoadExternalWeaponModels();
