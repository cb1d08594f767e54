#pragma once
// The base of every mission of a side: its members (one MissionUnitRec each), the aircraft references
// that fly for it, its emission plan, start window, networks and target types, and a shared parameter
// set. Behaviour that differs between the mission kinds is a virtual operation; the kinds override
// them. The side's MissionRecList builds missions back from their records through a factory that the
// kinds register into by kind code.
//
// Each member's step is also recorded (steppedUnits, the latest few) for whoever watches the pass.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Arena/Components/Attacks.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/MissionUnitRec.h"
#include "MISSION/PlaneRecRef.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/FormatVersion.h"
#include "common/IDListOfFileMgr.h"
#include "common/IDRecList.h"
#include "common/PropertySet.h"
#include "common/TreeListBase.h"
#include "database/SmartPointer.h"
#include "common/dialog_list_member.h"

class Contact;
class GameEvent;
class Network;
class PlaneRec;
class Unit;
class LatLonPoint;
class Side;
class MissionRec;
struct MissionSettings;

/// Mission kind codes stored in files.
enum class MissionKind : std::uint16_t {
    NoMission = 1, Plotted = 2, Patrol = 3, Transit = 4, Recon = 5, Strike = 6, Intercept = 7, Ferry = 8, GroundRecon = 9
};

/// A unit's alert mark (bit 0x8 of its state word flags2): threatened this pass; an alerted unit
/// holds back the reloads of part-empty mounts.
inline constexpr std::uint32_t kUnitAlerted = 0x8;
void SetUnitAlert(Unit& unit);
void ClearUnitAlert(Unit& unit);

class MissionRec : public TreeList<MissionRec> {
public:
    static constexpr const char* kListTypeName = "MissionRec";

    /// Mission flag word (stored in files and change records).
    static constexpr std::uint32_t kActive = 0x1, kRadarPassive = 0x2, kRadarActive = 0x4, kRadarIntermittent = 0x8,
                                   kEnded = 0x10, kLaunchHold = 0x80, kWaitingStart = 0x100, kReplan = 0x200,
                                   kSonarPassive = 0x400, kSonarActive = 0x800, kSonarIntermittent = 0x1000,
                                   kEcmOff = 0x2000, kEcmOn = 0x4000, kEcmIntermittent = 0x8000,
                                   kMaintainCoverage = 0x10000, kStrikeOption = 0x20000000, kWeaponsFree = 0x80000000;
    /// Bits a settings block may set; ApplySettings keeps the others.
    static constexpr std::uint32_t kSettingsBits = 0xa000fc0e, kKeptBits = 0x5fff03f1;
    /// Member numbers of the mission's change tracker.
    enum Member : std::uint32_t {
        kUnits = 0, kAircraft = 1, kCurrentNetwork = 2, kFlags = 4, kSpare = 5, kPlanFirst = 6, kFollowOn = 18, kMembers = 19
    };
    static constexpr std::size_t kPlanValues = 12;
    /// Resource text of an unknown mission kind in a file or change record.
    static constexpr std::uint32_t kUnknownKindText = 0x7B00DA;

    /// The reading form: weapons free, no name, no side, the default pursuit radius and the kind's
    /// default parameters.
    MissionRec();
    /// A new mission of a side: weapons free as the side's Plotted mission is (not when the side has
    /// none; always without a side).
    MissionRec(std::uint16_t createCode, const char* name, Side* side);
    ~MissionRec() override;

    // Change records.
    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    template <class Io>
    void ClientMembers(Io& io);
    int Playback(ByteReader& r, bool forward) override;
    void BindTracker(TrackSet mask) override;
    /// A kind's own members after the common ones in its change record.
    virtual void RecordKindMembers(ByteWriter&) {}
    virtual bool PlaybackKindMembers(ByteReader&, bool) { return true; }

    // The virtual operations of the kinds, in order (those the built kinds need so far).
    virtual void AttachDefaultParameters();
    virtual bool IsValid() { return true; }
    /// The kind's record after the kind code; false (reader failed) on damage.
    virtual bool ReadRecord(ByteReader& r);
    virtual void WriteRecord(ByteWriter& w);
    /// Applies the dialogs' settings: radius, the settable flags, the emission plan (blank sensors
    /// from the parameters), the parameter set, the follow-on mission and the start delay.
    virtual void ApplySettings(const MissionSettings& settings);
    virtual bool IsWeaponsFree() const;
    virtual void SetWeaponsFree(bool on);
    virtual void ReferencePointChanged(std::uint16_t) {}
    /// Called for every mission of a side once the side has been read.
    virtual void AfterLoad() {}
    virtual void UnitsChanged() {}
    virtual bool AcceptsUnit(std::uint16_t) { return true; }
    virtual std::uint32_t GetTargetClaimBit() { return 0; }
    /// The member's mission step; nothing while the mission waits for its start.
    virtual void StepUnit(std::uint16_t unitId);
    /// Timed action: 1 start now, 3 wait a random part of the start window.
    virtual void HandleAction(std::uint16_t action);
    /// No route for the member: "Awaiting Task" (unless it has no task) and a new step one execution
    /// unit on.
    virtual void PathRequestFailed(MissionUnitRec& rec);
    /// Before deletion: members go back to their home missions (mission 1 when that is a standing
    /// mission or this one), grouped members stay; every aircraft reference goes to mission 1.
    virtual void ReleaseUnits();
    virtual void BuildDescription();
    virtual void RefreshTargets(void*) {}
    virtual void UnitAdded(MissionUnitRec&) {}
    /// "Mission_AirGroupSize" of the parameters, 1..1000 (4 without a parameter set).
    virtual std::int32_t GetAirGroupSize();
    /// A firing member (task 6) whose unit has no pending or actual attacks left goes back to
    /// "Awaiting Task" with its orders cancelled and its emission plan to be applied again.
    virtual void OnUnitReleased(MissionUnitRec& rec);
    virtual void LaunchAircraft() { flags.SetBits(kLaunchHold); }
    /// False once the mission is disbanded; else the launch hold clears so that a replacement may go.
    virtual bool ReplaceReturningAircraft()
    {
        if (flags & kEnded) return false;
        ClearLaunchHold();
        return true;
    }
    virtual bool AllowsRedundantAttacks() { return false; }
    /// Whether the mission boards the target rather than attacking it (with a unit: that unit may);
    /// `handled` set means leave the target alone.
    virtual bool ShouldBoard(TargetUnitRec& record, std::uint32_t category, bool& handled, Unit* unit)
    {
        (void)record, (void)category, (void)handled, (void)unit;
        return false;
    }
    /// A plane's or air group's attack role from the target category bits; other units keep theirs.
    virtual void SetAircraftTargetRole(Unit& u, std::uint32_t category);
    virtual std::uint32_t GetClaimBit() { return 0; }
    /// The sensor's four plan values from the parameter set's keys that are present.
    virtual void LoadRadarIntermittence() { LoadIntermittence(0, "Radar"); }
    virtual void LoadSonarIntermittence() { LoadIntermittence(4, "Sonar"); }
    virtual void LoadECMIntermittence() { LoadIntermittence(8, "ECM"); }
    /// The mission ends (0x10): members and aircraft go to the named follow-on mission, else to
    /// NoMission; a group goes over once; planes and air groups lose their queued landings.
    virtual void Disband();
    /// A reference joined with a member: its launch task is cleared.
    virtual void OnPlaneRefAdded(PlaneRecRef& ref) { ref.SetLaunchTask(0, 0, 0); }
    /// The contacts of the mission's networks are looked at anew; the network list is rebuilt and emptied.
    virtual void ClearNetworkTracking() { ResetContactTimers(0); }

    // ---- The mission windows' edit copies (MissionEdit.cpp) ----
    // An edited unit record's task is its mark: 0 kept or chosen, 1 listed and not chosen again. An
    // edited reference's removed mark says it moved out of that list (or, from a dialog, was moved).
    static constexpr std::uint32_t kEditAircraftText = 0x7B0111, kEditAircraftEndText = 0x7B0112,
                                   kEditMarkedText = 0x7B0113, kNothingAssignedText = 0x7B0114,
                                   kNothingAssignedEndText = 0x7B0115;
    /// Fresh edit copies: settings (with a queued start's remaining delay), ungrouped members, aircraft.
    void BeginEdit();
    /// The copies go without being committed.
    void DropEdit();
    /// The mission list's entry: "[D]" before the name of a mission waiting for its start.
    dialog_list_member MakeListEntry();
    /// The displayed edited members not listed yet (each is marked listed) that the filter mission
    /// accepts, and a line for the aircraft; nothing for a mission deleted in the edit.
    std::optional<DialogList> GetUnitList(MissionRec* filter);
    /// The chosen units are kept (or added) in the edited list.
    void SetUnitList(DialogList list);
    /// Kept units and the displayed aircraft go to NoMission's edited lists.
    void DeleteInEdit(MissionRec& noMission);
    /// Fills the edited aircraft list once; false when the mission has no aircraft.
    bool BuildEditedAircraft();
    bool HasDisplayedAircraftInEdit();
    /// Copies of the displayed, unremoved edited references; null when there are none.
    std::unique_ptr<PlaneRecRefList> GetEditedAircraftList();
    /// The references the player moved from NoMission's edited list come into this mission's; the
    /// player is told when none did.
    void AssignEditedAircraft(std::unique_ptr<PlaneRecRefList> list, PlaneRecRefList* noMissionEdited);
    /// The references the player moved out go to NoMission's edited list; their launches are cancelled.
    void UnassignEditedAircraft(std::unique_ptr<PlaneRecRefList> list, PlaneRecRefList& noMissionEdited);
    // Commit steps, in the order the operations manager runs them.
    void ReturnAircraftForEdit(MissionRec& noMission);
    void TakeEditedAircraft(MissionRec& noMission);
    void ApplyEditedUnitRemovals(MissionRec& noMission);
    /// Called on NoMission: the units newly chosen for the mission join it; its edited settings apply.
    void ApplyEditedUnitAdditions(MissionRec& mission);
    void FinishEditedAircraft();

    // Aircraft references: each follows its host's entry. A missing host, list, entry or reference
    // ends an operation without effect.
    /// A reference for the entry (next free id); with a member unit, the reference is made its and a
    /// reference of a unit that is not a member is dropped again.
    PlaneRecRef* AddPlaneRef(std::uint16_t hostId, std::uint16_t entryId, std::uint16_t memberUnitId);
    /// Count, status and loadout from the entry; an entry without aircraft drops its reference.
    void RefreshPlaneRef(std::uint16_t hostId, std::uint16_t entryId);
    /// Lists the reference with the next free id; the entry joins this mission.
    PlaneRecRef* AdoptPlaneRef(std::unique_ptr<PlaneRecRef> ref);
    /// Takes the reference out (idle again); an entry without a station has its launch cancelled.
    std::unique_ptr<PlaneRecRef> DetachPlaneRef(std::uint16_t hostId, std::uint16_t entryId);
    PlaneRecRef* FindPlaneRef(std::uint16_t hostId, std::uint16_t entryId) { return aircraft.FindRef(hostId, entryId); }
    bool RemovePlaneRef(std::uint16_t hostId, std::uint16_t entryId);
    /// The entry's status changed: a ready entry releases the launch hold.
    void SetPlaneRefStatus(std::uint16_t entryId, std::uint16_t hostId, std::uint32_t status);
    void SetPlaneRefLoadout(std::uint16_t entryId, std::uint16_t hostId, std::uint16_t loadout);
    /// An aircraft of the entry became a unit.
    void PlaneLaunched(std::uint16_t entryId, std::uint16_t hostId);
    /// The new aircraft unit takes the reference's launch task; an emptied reference goes.
    void GiveLaunchTask(std::uint16_t entryId, std::uint16_t hostId, std::uint16_t unitId);
    /// The host moved `moved` aircraft of the old entry to a new one.
    void PlaneEntrySplit(std::uint16_t hostId, std::uint16_t oldEntry, std::uint16_t newEntry, std::uint8_t moved);
    /// The host merged the second entry into the first.
    void PlaneEntriesMerged(std::uint16_t hostId, std::uint16_t keptEntry, std::uint16_t mergedEntry);
    /// References of one host, entry and loadout (none marked removed) become the first of them.
    static void MergeDuplicatePlaneRefs(PlaneRecRefList& list);
    /// Aircraft of the references (of the working copies not marked removed while editing).
    std::uint32_t CountAircraft();
    /// The reference's aircraft become an entry of their own on this mission; null when it cannot.
    PlaneRec* ClaimPlaneRec(PlaneRecRef& ref);
    void ClearLaunchHold() { flags.ClearBits(~kLaunchHold); }
    // ---- Launches (MissionLaunch.cpp) ----
    /// n aircraft of the reference launch in groups of `groupSize`; a reference with more is split first
    /// (the rest an idle reference of a new entry). False when the split fails.
    bool LaunchPlanes(PlaneRecRef& ref, std::uint32_t n, std::uint32_t groupSize);
    /// Once per launch hold: ready references launch, with maintain-coverage only up to a third of the
    /// mission's aircraft in the air.
    void LaunchForCoverage();
    /// The member plane heads home: replaced (10) when grouped, its host grouped or the mission replaces
    /// it, else unreplaced (12).
    virtual void ReturnAircraft(std::uint16_t unitId);
    /// Return to base for the member (the second unit must exist); the launch hold clears.
    virtual bool SendUnitHome(std::uint16_t unitId, std::uint16_t secondUnitId);
    /// The entry keeps its loadout while the host can arm every aircraft with it, else takes the best
    /// for the mission's targets.
    void RearmForMission(PlaneRec& entry, std::uint16_t hostId);
    /// The registered set of that name id; the kind's default set when there is none.
    void UseParameterSet(std::uint32_t nameId);
    /// The first queued start action (1 or 3) of this mission, null when none is queued.
    GameEvent* FindStartEvent();

    /// Registry name of the default parameter set of a kind ("MissionDefault_Patrol" ...).
    static const char* DefaultSetName(std::uint16_t kind);

    std::uint16_t Id() const { return GetId(); }
    std::uint16_t SideId() const;
    bool IsWaiting() const { return (flags & kWaitingStart) != 0; }
    const std::string& Name() const;
    bool HasName() const { return name.has_value(); }
    /// A copy of the description, built first when there is none; empty without name and description.
    std::string GetDescriptionCopy();

    /// The member record of the unit, null when it is not a member.
    MissionUnitRec* FindUnitRec(std::uint16_t unitId) { return units.Find(unitId); }
    /// Joins the record as a member (zone waypoint cleared).
    MissionUnitRec* AddUnit(std::unique_ptr<MissionUnitRec> rec);
    /// Joins the record as it is (the Plotted mission's way).
    MissionUnitRec* AttachUnit(std::unique_ptr<MissionUnitRec> rec);
    /// A new member record for the unit (task 0).
    MissionUnitRec* AddNewUnit(std::uint16_t unitId);
    /// Takes the member's record out, reset for leaving this mission; null when it is not a member.
    std::unique_ptr<MissionUnitRec> RemoveUnit(std::uint16_t unitId);

    /// The base record after the kind code, the layout chosen by the file's version (newest while a
    /// recording plays); false (reader failed) on damage.
    bool ReadBaseRecord(ByteReader& r);
    /// The layout a kind's own record fields are read in (that of ReadBaseRecord).
    static FormatVersion RecordReadVersion();
    void WriteBaseRecord(ByteWriter& w);

    // Fields, in the order of the record.
    Datatype<std::uint32_t> followOn;
    std::uint16_t kind = 0;
    std::uint16_t createCode = 0;
    Datatype<std::uint32_t> flags;
    std::uint16_t pursuitRadius = 0;
    Datatype<std::uint8_t> spare;
    /// Radar, sonar and ECM: standby duration, standby variance, active duration, active variance.
    Datatype<std::uint16_t> plan[kPlanValues];
    std::uint32_t startWindow_s = 0;
    std::optional<std::string> name;
    std::optional<std::string> description;
    MissionUnitRecList units;
    PlaneRecRefList aircraft;
    Datatype<std::uint16_t> currentNetwork;
    IDRecList networks;
    std::uint32_t targetTypes = 0;
    Side* side = nullptr;
    std::uint8_t editDeleted = 0;
    MissionUnitRecList editUnits;
    PlaneRecRefList editAircraft;
    SmartPointer<PropertySet> parameters;
    /// Not saved: the settings being edited, absent outside an edit.
    std::unique_ptr<MissionSettings> editSettings;

    // ---- Membership (MissionMembership.cpp) ----
    /// The records of the group's members move to the other mission (their aircraft to mission 1).
    void MoveGroupToMission(std::uint16_t groupId, MissionRec& to);
    /// Every member unit is deleted (the records stay until the units go).
    void DeleteAllUnits();
    /// Every member with a path is given that path again (so the planner routes it anew).
    void ReissueUnitPaths();
    /// The ship (else the facility) whose comms reach farthest, 0 for neither.
    std::uint16_t PickDefaultUnit(std::uint16_t excludeId);
    void SetUnitGroup(std::uint16_t unitId, std::uint16_t groupId);
    /// The member's record with its mark (0x8) set; null for a non-member.
    MissionUnitRec* GetMarkedUnitRec(std::uint16_t unitId);
    /// The networks of the members and of the aircraft's hosts (the current unit's when none).
    void CollectNetworks();
    /// The network's contacts are evaluated anew at once; 0: every network of the mission.
    void ResetContactTimers(std::uint16_t networkId);
    /// The member's network becomes current and is looked at now; true when it has a real task.
    bool RefreshUnitNetwork(std::uint16_t unitId);
    /// After a load: duplicate references and those whose entry is gone are dropped.
    void PrunePlaneRefs();
    /// "Returning" for a returning member, else the mission's name.
    std::string GetDisplayNameForUnit(std::uint16_t unitId);
    /// A null text changes nothing.
    void SetName(const char* text);
    /// Once per task: the member's queued sensor orders go and, while the mission is active, its radar,
    /// ECM and sonar follow the emission plan; a record whose unit flags are set is left alone.
    void StartUnitEmissions(MissionUnitRec& rec);
    /// The unit's aircraft entries without a mission (0 or 1) join this one (not the Plotted mission).
    void AdoptIdleAircraft(Unit& unit);

    // ---- Altitude, throttle and emission orders (MissionOrders.cpp) ----
    /// Unit and target class indices of the parameter keys.
    static constexpr int kNoClass = 0, kSurfaceClass = 1, kSubClass = 2, kAirClass = 3;
    /// Sensor order states.
    static constexpr std::uint32_t kStateActive = 2, kStatePassive = 3;
    /// "Base[Class]" or "Base[Class][Target]" (no target for a negative target class).
    static std::string ClassKey(const char* base, int unitClass, int targetClass = -1);
    /// Exact rule: a lone submarine bit is Sub, a lone air bit Air, anything else Surface.
    static int ExactTargetClass(std::uint32_t typeBits);
    std::int32_t IntegerParameter(const std::string& key, std::int32_t missing);
    double RealParameter(const std::string& key, double missing);
    std::int32_t GetStandardThrottle(Unit& u);
    /// Flank for aircraft against air targets, else the parameter.
    std::int32_t GetInterceptBaseThrottle(char typeLetter, std::uint32_t typeBits);
    std::int32_t GetSearchThrottle(Unit& u, MissionUnitRec& rec);
    /// Within the unit's attack band (surface units 0): the contact's altitude for known air contacts.
    double GetInterceptAltitudeFor(Unit& u, MissionUnitRec& rec, Contact* contact);
    void SetUnitAltitude(Unit& u, double altitude);
    /// Orders the level's speed (falling back a level while the speed there is 0); nothing when the
    /// unit already runs at that level. The speed ordered or kept.
    std::uint16_t SetUnitThrottle(std::int32_t level, Unit& u, std::uint16_t unitId, double altitude);
    /// Every sensor of the type; a standby duration makes it intermittent.
    void OrderSensorState(std::uint16_t standby, std::uint16_t unitId, std::uint32_t state, std::uint32_t sensorType,
                          std::uint8_t standbyVariance, std::uint16_t active, std::uint8_t activeVariance);
    virtual void SetRadarState(std::uint16_t unitId, std::uint16_t task);
    void SetECMState(std::uint16_t unitId, std::uint16_t task);
    virtual void SetSonarState(std::uint16_t unitId, MissionUnitRec& rec);
    virtual std::uint32_t ProsecuteSonarState(std::uint16_t unitId, MissionUnitRec& rec, Unit& u, bool compare);
    /// A member's radar goes active and its plan counts as applied.
    void SetRadarActive(std::uint16_t unitId);

    /// "InvestigateAltitude" against the type bits, within the unit's cruise altitudes; a submarine
    /// against land or ship-sized targets (0x7e0) goes to periscope depth.
    double GetInvestigateAltitude(Unit& u, MissionUnitRec& rec, std::uint32_t typeBits);
    /// "StandardAltitude" by the mission's target types with its mode; surface units keep their altitude.
    double GetStandardAltitude(Unit& u, MissionUnitRec& rec);
    /// "InterceptAltitude" by the mission's target types, clamped.
    double GetInterceptAltitude(Unit& u, MissionUnitRec& rec);
    double GetInterceptEngagedAltitude(Unit& u, MissionUnitRec& rec, std::uint32_t typeBits);
    /// Submarines and aircraft read their key; other units keep their altitude.
    double GetCommAltitude(Unit& u);
    double GetReadyAltitude(Unit& u);
    double GetShadowAltitude(Unit& u, MissionUnitRec& rec);
    /// Surface units (air groups too) stay at 0.
    double GetLongInterceptAltitude(Unit& u, MissionUnitRec& rec, std::uint32_t typeBits);
    double GetProsecuteAltitude(Unit& u, MissionUnitRec& rec);
    std::int32_t GetCommThrottle(Unit& u);
    std::int32_t GetReadyThrottle(Unit& u);
    std::int32_t GetDriftThrottle(Unit& u);
    std::int32_t GetInterceptEngagedThrottle(Unit& u, MissionUnitRec& rec);
    /// Mode 1: within the unit's altitudes; 2: within its attack band against the contact; 3: the
    /// contact's known altitude; else the value.
    static double ApplyAltitudeMode(std::int32_t mode, Contact* contact, Unit& u, double value);

    // ---- Intercept and approach planning (MissionIntercept.cpp) ----
    /// Throttle level meaning the unit's highest setting.
    static constexpr std::int32_t kTopThrottle = 0x7fffffff;
    /// Aim, throttle level, altitude and time (seconds) for sending the member at the contact: a true
    /// intercept of a moving contact with known course and speed, else a point on the direct line. With
    /// keepOutside the aim stays outside the stand-off range and the shortest weapon range. False (time
    /// 0) without a contact or a plan.
    bool ComputeInterceptPoint(LatLonPoint& aim, Contact* contact, Unit& u, MissionUnitRec& rec, std::int32_t& level,
                               double& altitude, std::uint32_t& time_s, bool keepOutside);
    /// Where and how a chosen interceptor is sent.
    struct InterceptorChoice {
        std::uint16_t unitId = 0;
        LatLonPoint aim;
        std::int32_t level = 0;
        double altitude = 0;
    };
    /// Takes out of the candidates the member that would reach the contact soonest among those the
    /// mission lets attack it (ties and larger entries lose to the first smaller one). With legalLegOnly
    /// the leg to the aim must be one the unit may sail. Unit id 0 when none can.
    InterceptorChoice TakeQuickestInterceptor(std::vector<std::uint16_t>& candidates, Contact& contact, bool keepOutside,
                                              bool legalLegOnly);
    bool PlanFixedApproach(Contact& contact, Unit& u, std::int32_t& level, double& altitude, std::uint32_t& time_s,
                           LatLonPoint& aim, std::uint32_t category, bool keepOutside);
    bool PlanMovingIntercept(Contact& contact, Unit& u, std::int32_t& level, double& altitude, std::uint32_t& time_s,
                             LatLonPoint& aim, std::uint32_t category, bool keepOutside);
    /// An aircraft entry sent from its host against a position: Cruise, else lower levels, climbing
    /// through the altitude bands while it cannot reach and return.
    bool PlanAircraftApproach(std::int32_t& level, const PlaneRec& entry, Unit& host, std::uint32_t& time_s, LatLonPoint& position,
                              std::uint32_t category, double altitude);
    bool CanChangeThrottle(Unit& u, std::int32_t level);
    std::int32_t NextThrottleLevel(std::int32_t level, std::uint32_t category, Unit& u);
    static std::int32_t StepDownThrottleLevel(std::int32_t level);
    /// The next of the climb bands (2001, 7501, 20001, 50001 m) above the altitude; false above them.
    static bool NextAltitudeBand(double& altitude);
    /// Seconds to run `range` at `speed` knots; false when the fixed-point quotient overflows.
    static bool TimeAtSpeed(std::int32_t range, std::uint16_t speed, std::uint32_t& time_s);
    /// The distance run in one execution unit at `speed` knots.
    static std::int32_t ExecutionStep(std::uint16_t speed);
    /// The point (a + a random part below b) percent of the way from `from` toward `toward`.
    static void PointPartway(std::int32_t a, std::int32_t b, const LatLonPoint& toward, const LatLonPoint& from, LatLonPoint& out);
    /// A random point of the contact's area of uncertainty; its position without one.
    static LatLonPoint RandomPointOfContact(const Contact& contact);
    virtual std::int32_t GetStandoffRangeFor(const PlaneRec& entry, std::uint32_t categoryBits);
    /// The free member (in list order) with the shortest intercept time investigates the contact.
    virtual void AssignInvestigator(Contact& contact);
    /// Members free to investigate (filled by the kinds that investigate).
    std::vector<std::uint16_t> investigators;

    // ---- The step (MissionStep.cpp) ----
    static constexpr std::uint32_t kExecutionUnitDefault_s = 15;
    /// Display name of a task, null for task 13 and unknown tasks.
    const char* GetUnitTaskName(std::uint16_t task) const;
    virtual void BeforeStep(Unit&) {}
    virtual void StepJoinMission(Unit& u, MissionUnitRec& rec) { StepAwaitTask(u, rec); }
    virtual void StepAwaitTask(Unit&, MissionUnitRec&) {}
    virtual void StepFiring(Unit& u, MissionUnitRec& rec) { StepAwaitTask(u, rec); }
    virtual void StepCommLeg(Unit&, MissionUnitRec&) {}
    virtual void StepDriftLeg(Unit&, MissionUnitRec&) {}
    virtual void StepDropSonobuoyLine(Unit&, MissionUnitRec&) {}
    virtual void StepOutOfRange(Unit&, MissionUnitRec&) {}
    virtual void StepShadow(Unit&, MissionUnitRec&) {}
    virtual void StepSonarSearch(Unit&, MissionUnitRec&) {}
    virtual void StepWaiting(Unit&, MissionUnitRec&) {}
    /// 19 becomes 3; in 3 the member evades until the contact no longer threatens it.
    virtual void StepEvade(Unit& u, MissionUnitRec& rec);
    virtual void StepAwaitEngagementOutcome(Unit& u, MissionUnitRec& rec);
    virtual void StepLongRangeIntercept(Unit& u, MissionUnitRec& rec);
    virtual void StepPeriscopeSweep(Unit& u, MissionUnitRec& rec);
    virtual void StepProsecute(Unit& u, MissionUnitRec& rec);
    /// Rejoin given up: task 1, stepped now.
    virtual void AbandonRejoin(MissionUnitRec& rec);
    /// Task 1 (unless no task), orders cancelled, stepped one execution unit on.
    virtual void EndTask(MissionUnitRec& rec);
    virtual void InvestigatePathIssued(MissionUnitRec&) {}
    virtual std::uint16_t ChooseTaskOnArrival(Unit& u, Contact* contact, const LatLonPoint& aim);
    virtual std::uint16_t ChooseTaskForContact(Contact* contact);
    virtual std::uint16_t ChooseTaskForContactChecked(Contact* contact);
    virtual std::uint16_t TaskAfterEngagement(Contact*, Unit&) { return MissionUnitRec::kTaskAwaiting; }
    virtual std::uint16_t ChooseSearchTask(Contact* contact);
    virtual std::uint16_t ChooseInvestigateTask(Contact*) { return MissionUnitRec::kTaskAwaiting; }
    /// The host's position for a plane or air group, else 10 nm away at a random bearing.
    virtual bool GetRejoinPoint(MissionUnitRec& rec, const LatLonPoint& position, std::int32_t range, LatLonPoint& out);
    virtual std::int32_t GetStandoffRange(Unit& u, std::uint32_t categoryBits);
    /// This mission's claim bit when the member works on the contact, else 0.
    virtual std::uint32_t GetContactClaimBit(std::uint16_t unitId, std::uint16_t contactId);
    virtual void UpdateNetworkTasks(Network&) {}
    /// A live contact, and weapons free or an auto-defence value against a hostile air threat.
    virtual bool IsContactEngageable(Contact& contact);
    /// The member evades a contact within `range` that threatens it (never its own weapon); whether it
    /// is evading.
    virtual bool EvadeContact(Contact* contact, MissionUnitRec& rec, Unit& u, std::int32_t range);

    // Steps of the movement tasks and the task changes other parts ask for.
    void StepIntercept(Unit& u, MissionUnitRec& rec, std::uint16_t throttle, const LatLonPoint* aim, double altitude);
    void StepInvestigate(Unit& u, MissionUnitRec& rec, std::uint16_t throttle, const LatLonPoint* aim, double altitude);
    void StepSearch(Unit& u, MissionUnitRec& rec);
    void StepIdentify(Unit& u, MissionUnitRec& rec, std::uint16_t throttle, const LatLonPoint* aim, double altitude);
    void StepSonarProsecute(Unit& u, MissionUnitRec& rec);
    /// A submarine search by an aircraft: a sonobuoy line along its path (2, buoy selector 35 over a
    /// small area) or its dipping sonar lowered (4, active unless passive hears farther over a wide
    /// area); 0 when it has neither and nothing changes.
    static std::uint16_t DeploySearchSonar(bool smallArea, Unit& u);
    void StepReturnToGroup(Unit& u, MissionUnitRec& rec);
    /// A computer side's submarine charges its batteries as its task allows; true while it charges.
    bool CheckBatteryCharge(std::uint16_t unitId);
    void OnRechargeChanged(bool on, std::uint16_t unitId);
    void BeginReplenishing(std::uint16_t unitId);
    void EndReplenishing(std::uint16_t unitId);
    /// The member leaves its group and boards the target (task 30); the side lists both.
    void BeginBoarding(std::uint16_t unitId, std::uint16_t targetId, std::uint32_t category);
    /// The boarding is over: on success the boarders go back to work and the target is captured (and
    /// joins the follow-on mission when there is one).
    void EndBoarding(std::uint16_t unitId, std::uint16_t targetId, bool success);
    void ClearUnitTask(std::uint16_t unitId);
    void DropContactTasks(std::uint16_t contactId);
    /// Every member with a task is stepped now, then the aircraft launch.
    void RestepAllUnits();
    /// A member step now (delay 0) or `delay` seconds on.
    static void StepLater(std::uint16_t unitId, std::uint32_t delay_s);
    static std::uint32_t ExecutionUnit();

    // ---- The side pass over this mission's networks (OperationsManager's pass) ----
    /// One network of the mission's list; true while networks remain.
    bool RunNetworkPass();
    /// The free members plan against the candidate targets, weapons are allocated and the allocated
    /// attacks leave in one launch order; candidates, pools and free units are emptied.
    virtual void RunAttackCycle(Network& network);
    /// Each candidate is planned by the free members within weapon reach of its farthest point; one no
    /// member planned goes to the engaged targets (attackable types) or is dropped.
    virtual void ReviewTargets(Network& network);
    /// The status bits a mission refuses in planned attacks: 0x401f, and out of range against torpedoes.
    static std::uint16_t PlanningOptions(std::uint32_t category);
    /// The unit's mount attacks on the target without those whose status has any of the options.
    virtual void PlanUnitAttacks(Unit& u, std::uint32_t category, std::uint16_t targetId, std::int32_t range, std::int32_t bearing,
                                 std::vector<AttackRec>& out, std::uint16_t options);
    /// True: the attack goes to the mission's list; a failed one stays with its target unless it can never work.
    virtual bool FilterAttack(AttackRec& attack, TargetUnitRec& target);
    virtual bool IsTargetSaturated(const TargetUnitRec& record, std::uint32_t category);
    bool IsContactSaturated(Contact* contact);
    void AssignFromAllocation(Network& network);
    /// The weapon allocation over the attack list and its pools; true when weapons were allocated.
    virtual bool AllocateAttacks();
    /// The target's failed attacks ask for closing in, illumination or another altitude; a target to
    /// close on goes to the engaged targets, the others are done.
    virtual void ResolveTargetAttacks(TargetUnitRec& record, std::uint32_t category, Contact* contact);
    /// The attack list's records for the target take weapons from their pools directly, without the
    /// allocation: the earliest arrivals (each pick strictly earlier), by weight (bombs, then missiles,
    /// then torpedoes), or the single earliest. The latest time to impact picked, 0 for none.
    virtual std::uint32_t AssignAttacksByTime(TargetUnitRec& record, Contact* contact);
    virtual std::uint32_t AssignAttacksByWeight(TargetUnitRec& record, Contact* contact);
    virtual std::uint32_t AssignOneAttack(TargetUnitRec& record, Contact* contact);
    /// One weapon of the record's pool goes to the target; the record's time to impact.
    std::uint32_t PickAttack(AttackRec& a, TargetUnitRec& record, Contact* contact, bool clearReady);
    /// A member given an attack: an idle one starts firing; the others apply their emissions again.
    virtual void OnAttackAssigned(std::uint16_t unitId, bool clearReady, Contact* contact, bool airLaunch);
    /// Members free to attack, the attacks planned and their pools (for the length of one cycle).
    std::vector<std::uint16_t> freeUnits;
    std::vector<AttackRec> attackList;
    std::vector<VirtualMount> attackMounts;
    /// Members evade the watched targets that threaten them (planes air-to-air missiles within 30 nm,
    /// ships and submarines torpedoes within 10 nm, surfaced submarines missiles within 30 nm).
    virtual void CheckThreats();

    // ---- Contact evaluation (ContactEvaluation.cpp) ----
    /// Engagement actions of the classification.
    enum Action : std::uint8_t { kIgnore = 0, kEngage = 1, kInvestigate = 2, kDrop = 3, kShadow = 4, kEvade = 5 };
    /// Classifies a due contact and files it: engage into the candidates, evade into the watched (a
    /// missile or torpedo into the candidates too).
    virtual void EvaluateContact(Network& network, Contact& contact);
    virtual std::uint8_t ClassifyContact(Contact& contact, Network& network);
    virtual bool IsTargetOfConcern(Contact& contact, Network& network, bool orderIllumination);
    bool IsMissileWorthEngaging(Contact& contact);
    /// Whether the contact threatens the unit: a weapon homing on it, within reach, or heading at it.
    bool IsContactThreatTo(Contact& contact, Unit& unit);
    /// Weapon range or detection reach against the category, in 1/4096 nm.
    std::int32_t GetThreatReach(std::uint32_t category, Unit& unit);
    /// An air contact with an area is lit by the unit's radar (a submarine keeps quiet).
    void IlluminateAirContact(Contact& contact, Unit& unit);
    /// Members of the network threatened by a hostile air or missile contact (and their groups) are
    /// alerted for this pass; the pass clears the mark first.
    void AlertThreatenedMembers(Network& network);
    virtual void SetReengageTime(Contact& contact, std::uint8_t action);
    virtual TargetUnitRec MakeTargetRecord(Contact& contact);
    void FillTargetRecord(std::uint32_t category, Contact& contact, TargetUnitRec& record);
    /// Keeps the list in descending priority, one record per target.
    static void InsertTargetByPriority(TargetUnitRec record, std::vector<TargetUnitRec>& list);
    void RestepOnContactChange(Network& network, Contact& contact);
    virtual bool IsAttackableType(Contact& contact);
    virtual bool CanUnitEngage(MissionUnitRec& rec, Unit& unit, Contact& contact);
    virtual bool CanUnitAttack(MissionUnitRec& rec, Unit& unit, Contact& contact);
    /// A contact whose unit is gone or destroyed; one the network dropped.
    static bool IsContactDestroyed(const Contact& contact);
    static bool IsContactLost(const Contact& contact);
    /// Whether the contact is due for evaluation (changed, or its re-engage delay is over).
    bool IsContactDue(const Contact& contact) const;
    /// Name of the assumed type of an unidentified contact ("Ship_Large", "LandSoft" ...).
    static const char* AssumedContactType(std::uint32_t category, std::uint8_t sizeClass);

    /// Target lists (not saved: rebuilt by the next passes).
    std::vector<TargetUnitRec> candidateTargets, engagedTargets, watchedTargets;
    /// Game time each contact is next due for evaluation (not saved: a loaded mission looks again).
    std::map<std::uint16_t, std::uint32_t> contactDue;

    /// The members StepUnit advanced lately, in order (kept short).
    std::vector<std::uint16_t> steppedUnits;
    /// Times the mission started (action 1).
    std::uint32_t settingsApplied = 0;

private:
    void OrderPlan(std::uint16_t unitId, std::uint32_t sensorType, std::size_t first);
    void InitDefaults();
    void LoadIntermittence(std::size_t first, const char* sensor);
};

/// NoMission (id 1): holds every unit on no other mission.
class NoMissionRec : public MissionRec {
public:
    /// The reading form.
    explicit NoMissionRec(Side* side);
    NoMissionRec(const char* name, Side* side);
    bool ReadRecord(ByteReader& r) override { return ReadBaseRecord(r); }
    void WriteRecord(ByteWriter& w) override { WriteBaseRecord(w); }
    /// An idle member: re-armed at its next path point; a player's unit reports it is waiting (and is
    /// released), a computer side's plane lands, an air group returns, a submarine comes to periscope depth.
    void StepAwaitTask(Unit& u, MissionUnitRec& rec) override;
    bool ReplaceReturningAircraft() override { return true; }
    /// The edited aircraft list's counts go to NoMission's references (home mission 1); the list empties.
    void ApplyEditedAircraft();
};

/// Plotted (id 2): units following player-drawn paths.
class PlottedMissionRec : public MissionRec {
public:
    static constexpr std::uint32_t kPlottedDescriptionText = 0x7B00DC;
    explicit PlottedMissionRec(Side* side);
    PlottedMissionRec(const char* name, Side* side);
    bool ReadRecord(ByteReader& r) override { return ReadBaseRecord(r); }
    void WriteRecord(ByteWriter& w) override { WriteBaseRecord(w); }
    void BuildDescription() override;
    /// A member whose path is done goes back to NoMission (a group too, but an air group on station).
    void StepAwaitTask(Unit& u, MissionUnitRec& rec) override;
    void CheckThreats() override;
};

/// Builds the mission of a kind in its reading form for a side.
using MissionFactory = std::unique_ptr<MissionRec> (*)(Side* side);

template <>
struct IDListTraits<MissionRec> : IDListDefaultTraits<MissionRec> {
    static constexpr IDListClientForm kClientForm = IDListClientForm::Split;
    static const char* ClientNoun() { return "mission"; }
    static constexpr bool kSetHighestAfterRead = false;
    static constexpr bool kHasFilteredRead = false;
    /// The shortest record, the oldest layout's: kind, id, code, u16 flags, radius, spare, radar plan,
    /// network, three list counts, mask and two one-byte string lengths.
    static constexpr std::size_t kMinRecordBytes = 2 + 2 + 2 + 2 + 2 + 1 + 8 + 2 + 6 + 4 + 2;
    static const char* InvalidCodeText() { return "Invalid update code in MissionRecList::Playback()"; }
    static std::unique_ptr<MissionRec> ReadNew(ByteReader& r);
    static void WriteFull(MissionRec& e, ByteWriter& w)
    {
        w.u16(e.kind);
        e.WriteRecord(w);
    }
    /// A change entry names no kind: no temporary can consume it.
    static std::unique_ptr<MissionRec> NewTemporary() { return nullptr; }
};

/// The missions of one side, by id.
class MissionRecList : public IDListOfFileMgr<MissionRec> {
public:
    explicit MissionRecList(Side* side = nullptr) : m_side(side) {}
    Side* GetSide() const { return m_side; }
    void SetSide(Side* side);

    /// A kind's class joins the factory (a later registration of the kind replaces the earlier).
    static void RegisterKind(std::uint16_t kind, MissionFactory factory);
    static bool IsKindRegistered(std::uint16_t kind);
    /// A new mission of a registered kind for the side (its reading form); null for another kind.
    static std::unique_ptr<MissionRec> MakeKind(std::uint16_t kind, Side* side);
    /// The kind's mission for the side (a kind of 3 to 9 without a class of its own: the common
    /// mission); null, with the reader failed, for any other kind without a class.
    static std::unique_ptr<MissionRec> Create(std::uint16_t kind, Side* side, ByteReader& r);

    /// u16 count, then each mission: kind and record. False, with the reader failed, on damage; the
    /// missions read before the damage stay.
    bool Read(ByteReader& r) override;
    /// Removed ids, removed missions, then 'N'/'C' entries; false (reader failed) on damage.
    bool Playback(ByteReader& r, bool forward);

private:
    /// Kind code, then the kind's mission read from its record; null (reader failed) on damage.
    std::unique_ptr<MissionRec> ReadMission(ByteReader& r);
    Side* m_side = nullptr;
};
