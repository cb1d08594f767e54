#pragma once
// A unit standing for several others that move and fight together: a surface task group, an air
// group or a base. Its members stay ordinary units of the world; the group keeps their ids (one
// AssetRec each), a station for each in its formation, three threat axes, the guide whose network
// it shares, and the air stations it plans. Orders given to it pass to its members.
#include <array>
#include <functional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Arena/Entities/AssetRec.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Formation/Axis.h"
#include "Arena/Formation/Formation.h"
#include "Arena/Formation/StationRecord.h"
#include "MISSION/AirFacility.h"
#include "MISSION/PlaneManRec.h"
#include "common/IDListOf.h"

class GameEvent;

/// A network contact as the threat-axis evaluation weighs it.
struct AxisContact {
    std::uint16_t id = 0;
    LatLonPoint position{};
    std::uint32_t category = 0;   ///< category word
    std::int32_t threat = 0;      ///< first threat value
    std::uint16_t sideId = 0;     ///< 0 = unknown
    bool uncertain = false;       ///< has an area of uncertainty
};

class Group : public Unit {
public:
    static constexpr std::uint32_t kGroupMembersText = 8061421;
    /// The group's own tracker words, after Unit's.
    enum GroupMember : std::uint32_t {
        kMemberList = kMembers, kAxis0 = kMembers + 1, kFormation = kMembers + 4, kAirStations = kMembers + 5,
        kSpeedReduction = kMembers + 6, kGuide = kMembers + 7, kRelayoutTime = kMembers + 8,
        kReplan = kMembers + 9, kCounter = kMembers + 10, kGroupMembers = kMembers + 11,
    };
    static constexpr std::uint16_t kNoLimit = 65535;

    /// A new group of that letter, named from the resource text and the world's group counter.
    explicit Group(char letter = 'G', std::uint32_t nameText = kGroupMembersText);
    ~Group() override;

    char GroupType() const override { return TypeLetter(); }

    // Unit slots.
    void BindTracker(TrackSet mask) override;
    void RecordChanges(ByteWriter& w) override;
    int PlaybackChanges(ByteReader& r, bool forward) override;
    /// The clients' delta: the unit's, then the group's words 38-48 (word 48 the world's group counter).
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    std::uint16_t SetSpeed(std::uint16_t speed, double altitude, bool refresh) override;
    void SensorsChanged() override;
    std::uint16_t CountWeapons(std::uint32_t targetType) const override;
    std::uint16_t GetWeaponRange(std::uint32_t targetType, int flag) const override;
    std::uint16_t GetMinWeaponRange(std::uint32_t) const override { return kNoLimit; }
    std::uint16_t GetMaxSensorRange(std::uint32_t targetType) const override;
    int GetNavigationDomain() const override { return 2; }
    void UpdateMovement(std::uint32_t seconds) override;
    void ClearPath() override;
    void UpdateFormation(int relayout) override;
    void Write(ByteWriter& w) override;
    bool Read(ByteReader& r) override;
    double GetSensorHeight() const override { return 0.0; }
    void UpdateDataBlock() override;
    void GetStatus(UnitStatusInfo& record) override;
    std::uint8_t GetEmissionState(std::uint16_t sensorKind) override;
    std::uint32_t GetDamageCapacity() override;
    bool CanReach(const LatLonPoint& target, std::uint16_t speed, double altitude, bool notBingo) override;
    bool CanReachWithFlags(const LatLonPoint& target, std::uint16_t speed, double altitude) override;
    bool CanDetectTargetType(std::uint32_t type) override;
    void MoveTo(const LatLonPoint& p) override;
    std::int32_t GetFuelForRange(std::int32_t range, int setting, double altitude) override;
    void RebuildFromDatabase() override { RecomputeSettingSpeeds(); }
    /// The largest member answer; a group among the members answers 0 (no nested group queries).
    std::uint16_t GetAircraftCapacity(std::uint32_t sizeClass, int flag) override;
    /// The sum of the member answers, groups among them counting 0.
    std::uint16_t GetFreeAircraftSpace(std::uint32_t planeFlags) override;

    // The group's own operations.
    virtual void AddMember(std::uint16_t unitId, const StationRecord* templ);
    virtual void RemoveMember(std::uint16_t unitId);
    virtual void SetMemberStationKind(std::uint16_t unitId, std::uint16_t kind);
    virtual void LimitSettingSpeedsByMember(std::uint16_t unitId);
    virtual void RecomputeSettingSpeeds();
    /// The editors' repair after a rebuild: a member that names no group leaves, one that names another
    /// group moves there (a plain unit it names joins this group instead); then the values are recomputed.
    void VerifyMembers();
    virtual bool CheckMembersOnStation(bool relayout) { return formation.CheckOnStation(relayout); }
    StationRecord* FindMemberStation(std::uint16_t unitId) override { return formation.Find(unitId); }
    /// Schedules a clone of the order for every member whose station carries no sensor-state order.
    virtual void PassOrderToMembers(const GameEvent& order);
    /// Plans air stations (plan) and reassigns screen stations (reassign) after the make-up changed.
    virtual void PlanAirAssets(bool plan, bool reassign);
    using AircraftSummary = IDListOf<PlaneManRec>;
    virtual void PlanAswAirStations(AircraftSummary& summary);
    virtual void PlanAewStations(AircraftSummary& summary);
    virtual void PlanCapStations(AircraftSummary& summary);
    /// The best-armed goes back on its station (pulled in to a close escort's); the rest spread over axes 1 and 2.
    virtual void AssignCloseStations(std::vector<AssetRec*>& list);
    /// Screen stations ahead, and with three or more ships one astern.
    virtual void AssignSprintDriftStations(std::vector<AssetRec*>& list);
    virtual void SetMemberReplenishing(std::uint16_t unitId, bool on);
    virtual void ReleaseMemberStation(std::uint16_t unitId);
    virtual void UpdateAirStationNeeds();
    /// One summary per aircraft class among the members.
    void BuildAircraftSummary(AircraftSummary& summary);
    /// Air stations whose aircraft or launch is gone go back to waiting, or away.
    void CleanAirStations();
    // Air stations and the group's own aircraft (GroupAircraft.cpp).
    /// Hands the aircraft the group holds itself to members with room for them.
    virtual void UpdateAircraft();
    /// One launching air station per aircraft of a launch for the group; the entry takes the template.
    void CreateLaunchStations(PlaneRec& entry, const StationRecord& templ);
    /// The launched aircraft now flies: its launching station becomes its flying one.
    void MarkLaunchedAircraft(const PlaneRec& entry, std::uint16_t unitId);
    /// The air station that stands for a member's station: the one the member flies, else the last
    /// waiting one of the same kind and sector; null for none.
    StationRecord* FindMatchingAirStation(const StationRecord& station) { return FindAirStation(station); }
    /// Every waiting air station asks for an aircraft of its class and loadout.
    void RequestAircraftForOpenStations();
    /// The waiting air stations pick and launch their aircraft; the shortage flag then says whether
    /// any still waits.
    void AssignAirStations();
    /// Drops every air station with that unit id (aborted launches).
    void RemoveAirStationsOf(std::uint16_t unitId);
    /// Drops the first flying air station of that aircraft.
    void RemoveFlyingStationOf(std::uint16_t aircraftId);
    /// A landed station aircraft goes out again from its entry in 30 s: null then, else the member's station.
    virtual StationRecord* RelaunchFromStation(std::uint16_t unitId, PlaneRec* entry);
    /// Aircraft the group holds itself (not part of the record).
    PlaneRecList aircraft;

    /// Keeps the group on its guide's network, and checks it again in 30 s.
    void ScheduleNetworkCheck();

    // What the network check and the sensor orders ask of any unit.
    std::vector<std::uint16_t> GroupMemberIds() override;
    std::uint16_t GroupLeaderId() override { return guide; }
    void RemoveGroupMember(std::uint16_t unitId) override { RemoveMember(unitId); }
    void PassSensorOrder(const GameEvent& order) override { PassOrderToMembers(order); }

    /// Axis i (0..2) follows its tracked contact when the network holds it.
    void UpdateAxisTracking(std::uint32_t i, const std::vector<AxisContact>& contacts);
    /// Re-aims the unfixed threat axes 1 and 2 at the weight of the contacts (every 900 s).
    void EvaluateThreatAxes(const std::vector<AxisContact>& contacts);
    /// The contacts of the group's network in the evaluation's form.
    std::vector<AxisContact> NetworkContacts() const;

    // Stations (GroupStations.cpp).
    /// The first point of the group's path, else its position.
    LatLonPoint StationReference() const;
    /// The bearing of the axis of that index (0..2); -1 (true north less one unit) for any other.
    std::int32_t StationAxisBearing(std::uint16_t axisIndex) const;
    /// What a member proceeding to its station adds to the group's speed.
    std::int16_t StationSpeedMargin() const { return speedReduction; }
    /// The air station a member's station stands for: the filled one of its unit, else the last
    /// waiting one of its kind and sector.
    StationRecord* FindAirStation(const StationRecord& station);
    /// The air station being launched from that host's entry, null when none.
    const StationRecord* FindLaunchingStation(std::uint16_t hostId, std::uint16_t entryId) const;
    /// Re-aims the threat axes against the network's contacts.
    void EvaluateAxes() { EvaluateThreatAxes(NetworkContacts()); }

    /// The speed of each throttle setting (the group plant's first band of the setting).
    std::uint16_t SettingSpeed(int setting) const;
    Propulsion* GroupPropulsion() { return propulsion.First(); }
    bool IsMember(std::uint16_t unitId) { return members.Find(unitId) != nullptr; }
    /// A walk over the members: while it lives the group counts as being walked, so that a walk
    /// coming round a membership cycle (made by a recording or a peer) stops instead of recursing.
    class MemberWalk : public std::vector<Unit*> {
    public:
        explicit MemberWalk(const Group& g) : m_group(g) { ++g.m_walks; }
        ~MemberWalk() { --m_group.m_walks; }
        MemberWalk(MemberWalk&& o) noexcept : std::vector<Unit*>(std::move(o)), m_group(o.m_group) { ++m_group.m_walks; }
        MemberWalk(const MemberWalk&) = delete;
        MemberWalk& operator=(const MemberWalk&) = delete;

    private:
        const Group& m_group;
    };
    /// Member units in list order (missing units skipped, and a group being walked that holds this one).
    MemberWalk MemberUnits() const;
    /// The member unit of that id; null when missing, or when it is a group being walked that holds this
    /// one (call it inside a MemberWalk of this group).
    Unit* WalkableMember(std::uint16_t unitId) const;
    /// True when this group holds the group `groupId`, directly or through member groups (or is it).
    bool Holds(std::uint16_t groupId) const;

    Formation formation{this};
    Station airStations;
    /// The air stations as the last change record left them (not saved): what a step back restores.
    std::string previousAirStations;
    std::array<Axis, 3> axes;
    Datatype<std::uint16_t> guide;
    IDListOfFileMgr<AssetRec> members;
    Datatype<std::int16_t> speedReduction;
    Datatype<std::uint32_t> relayoutTime;
    Datatype<std::uint8_t> replan;
    /// The world's group counter as this group last saw or set it (it travels in the record).
    Datatype<std::uint8_t> counter;
    /// Set when an air station found no aircraft to fill it (not saved).
    std::uint8_t airStationShortage = 0;
    /// The member's formation mode (a working value; nothing for a unit that is no member).
    void SetMemberMode(std::uint16_t unitId, std::uint8_t mode)
    {
        if (AssetRec* a = members.Find(unitId)) a->mode = mode;
    }

protected:
    mutable int m_walks = 0;
    /// Group members the subclasses add start here.
    static constexpr std::uint32_t kSubclassMembers = kGroupMembers;
    bool ReadGroupPart(ByteReader& r);
    void WriteGroupPart(ByteWriter& w);
    /// Reference point and station offset of a member, range units along x (ahead) and y.
    bool MemberStationOffset(std::uint16_t unitId, double& x, double& y) const;
    std::uint16_t ProjectedMemberRange(bool sensor, std::uint32_t type, int flag) const;
    /// Tracking axes follow their contacts; the formation is re-laid at most every 300 s for them.
    void UpdateTrackingAxes();

private:
    void BuildGroupPropulsion();
    void FillAsset(AssetRec& a, Unit& u);
    TrackSet m_mask = 0;
};

/// The aircraft entries a ship or facility holds; null for other units.
PlaneRecList* AircraftListOf(Unit& unit);
/// A new entry on the host like `from` (class, count, loadout, mission, remaining ready time, space),
/// its status cleared; the host's space is taken. Null when the host holds no aircraft.
PlaneRec* AddAircraftEntry(Unit& host, const PlaneRec& from);
/// Asks for an aircraft for a waiting air station: its wanted class (the station's id), loadout (its
/// value) and the group. Without one installed the station picks its aircraft itself (AssignAircraft).
using OpenAirStationRequest = std::function<void(StationRecord& station, std::uint16_t classId, std::uint32_t loadoutId,
                                                 std::uint16_t groupId)>;
void SetOpenAirStationRequest(OpenAirStationRequest request);
/// "ready/all" aircraft over the ships and facilities among the units.
std::string AircraftReadyText(const std::vector<Unit*>& units);

/// The world's group counter: +1 for each new group (modulo 256); 0 without a world.
std::uint8_t NextGroupCounter();

/// A group of the world (from `first` on) that holds itself through its members; 0 when none.
std::uint16_t FindMembershipCycle(Unit* first);
