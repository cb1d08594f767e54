#pragma once
// Missions that work inside an area of the side's reference points: patrol, transit, reconnaissance
// and ground reconnaissance. The zone is a set of point ids (iterated by ascending id); its box is
// derived and rebuilt whenever the points, a point's position or the pursuit radius change.
#include <cstdint>
#include <string>
#include <vector>

#include "MISSION/MissionRec.h"
#include "Math/Q7Rect.h"
#include "common/IDRecList.h"

class ReferencePoint;

class ZonedMission : public MissionRec {
public:
    static constexpr const char* kNoWaypointsText = " has no waypoints remaining!";
    /// Waypoint choice modes of "Mission_PatrolWaypointSelection" (any other value is random).
    static constexpr std::int32_t kSequential = 1, kCyclic = 2;

    /// Change-tracked members after the common ones: the zone list, the box's four coordinates, the
    /// threat zone id, the unvisited list (the kinds without one never change it).
    enum ZonedMember : std::uint32_t {
        kZonePoints = MissionRec::kMembers, kBoxFirst, kThreatZone = kBoxFirst + 4, kUnvisited, kZonedMembers
    };

    ZonedMission();
    ZonedMission(std::uint16_t createCode, const char* name, Side* side);

    void BindTracker(TrackSet mask) override;
    void RecordKindMembers(ByteWriter& w) override;
    bool PlaybackKindMembers(ByteReader& r, bool forward) override;
    /// After the common words: the zone list (client form), the box's four i32, the threat zone id (u16),
    /// the unvisited list (client form, ground reconnaissance only).
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    /// The ground reconnaissance's unvisited points; null for the other kinds.
    virtual IDRecList* UnvisitedList() { return nullptr; }

    bool ReadRecord(ByteReader& r) override;
    void WriteRecord(ByteWriter& w) override;
    void AfterLoad() override;
    /// The zoned words, in one order for the client writer and reader.
    template <class Io>
    void ZonedClientMembers(Io& io);
    bool GetRejoinPoint(MissionUnitRec& rec, const LatLonPoint& position, std::int32_t range, LatLonPoint& out) override
    {
        return SelectZoneWaypoint(rec, position, range, out);
    }

    /// The selected ids join the zone (any id); an empty selection only tells the player.
    virtual void AddReferencePoints(const std::vector<std::uint16_t>& ids);
    virtual void RemoveReferencePoints(const std::vector<std::uint16_t>& ids);
    /// Rebuilds the box from the points that exist, widened by the pursuit radius and clipped to the map.
    virtual void UpdateZoneBounds();

    /// The point the member steers to next; false (out invalid) when there is none for now.
    bool SelectZoneWaypoint(MissionUnitRec& rec, const LatLonPoint& position, std::int32_t arrivalRange, LatLonPoint& out);
    bool SelectRandomWaypoint(const LatLonPoint& position, std::int32_t arrivalRange, LatLonPoint& out);
    bool SelectNextWaypoint(MissionUnitRec& rec, const LatLonPoint& position, std::int32_t arrivalRange, LatLonPoint& out);
    bool SelectCyclicWaypoint(MissionUnitRec& rec, const LatLonPoint& position, std::int32_t arrivalRange, LatLonPoint& out);

    /// A message about this mission: the player's sees a staff window (sound, message log); another
    /// side's goes to the after-action log; the server sends it to the side's players.
    void PostMissionStaffMessage(const std::string& text);

    /// The zone's point of the id when it still exists on the side.
    ReferencePoint* FindZonePoint(std::uint16_t id) const;
    /// The i-th zone id in ascending order (0 past the end).
    std::uint16_t ZonePointAt(std::uint32_t index) const;
    std::vector<std::uint16_t> ZoneIds() const;
    /// Inside the box, edges included (a box across 180 degrees has its east edge west of its west edge).
    bool ZoneContains(const LatLonPoint& p) const;
    /// The zone id nearest the position (the lowest id on a tie); gone points are pruned on the way. 0 for none.
    std::uint16_t NearestZonePoint(const LatLonPoint& position);

    IDRecList zonePoints;
    Q7Rect zoneBox;
    /// Patrols and ground reconnaissance: the side's threat zone that mirrors the box (0: none).
    Datatype<std::uint16_t> threatZoneId;

    // Rules the zoned kinds share (one implementation each).
    /// The base record; a helicopter contact (class bits 0xFE00 = 0x6000) takes "MissionTargetPriority_TypeHelo".
    TargetUnitRec ZonedTargetRecord(Contact& contact);
    /// A member given an attack: an idle one fires, an intercepting one awaits the outcome (unless the
    /// launch is an aircraft's); others apply their emissions.
    void ZonedAttackAssigned(std::uint16_t unitId, bool clearReady, Contact* contact, bool airLaunch);
    /// A firing or outcome-awaiting member with nothing left to wait for goes back to work.
    void ZonedUnitReleased(MissionUnitRec& rec);
    /// The mean of the contact's air, surface and subsurface threat values.
    static std::uint16_t AverageThreat(const Contact& contact);

protected:
    /// A gone point leaves the zone; box and description are rebuilt.
    void DropZonePoint(std::uint16_t id);
    /// The end of a sequential zone: disbands unless another member is still 5 nm or more away.
    bool ReachedZoneEnd(MissionUnitRec& rec, const LatLonPoint& position);
    void NoWaypointsLeft();
};

/// Patrol (kind 3): AAW (code 1), ASuW (2), ASW (3).
class PatrolMissionRec : public ZonedMission {
public:
    static constexpr std::uint32_t kPatrolFlags = 0x2402;
    static constexpr std::uint32_t kAawMask = 0x200C, kAsuwMask = 0x1, kAswMask = 0x2;
    static constexpr std::uint32_t kTypeText = 0x7B00CF, kFirstPointText = 0x7B00D3, kNextPointText = 0x7B00D4,
                                   kInvalidMiddleText = 0x7B00D5, kInvalidStartText = 0x7B00D6;
    static constexpr std::uint32_t kThreatMask = 0xF000;

    /// The reading form.
    PatrolMissionRec(std::uint16_t kind, Side* side);
    PatrolMissionRec(std::uint16_t createCode, const char* name, Side* side, const std::vector<std::uint16_t>& points);
    ~PatrolMissionRec() override;

    static std::uint32_t MaskOfCode(std::uint16_t createCode);

    bool ReadRecord(ByteReader& r) override;
    void WriteRecord(ByteWriter& w) override;
    bool IsValid() override;
    void ApplySettings(const MissionSettings& settings) override;
    void ReferencePointChanged(std::uint16_t id) override;
    bool AcceptsUnit(std::uint16_t unitId) override;
    void BuildDescription() override;
    std::int32_t GetAirGroupSize() override;
    std::uint32_t GetClaimBit() override { return 1; }
    void UpdateZoneBounds() override;
    /// The coverage launch, as the reconnaissance's (the base only holds launches).
    void LaunchAircraft() override { LaunchForCoverage(); }

    void StepJoinMission(Unit& u, MissionUnitRec& rec) override;
    void StepAwaitTask(Unit& u, MissionUnitRec& rec) override;
    void StepDriftLeg(Unit& u, MissionUnitRec& rec) override;
    void StepCommLeg(Unit& u, MissionUnitRec& rec) override;
    void StepDropSonobuoyLine(Unit& u, MissionUnitRec& rec) override;
    void StepWaiting(Unit& u, MissionUnitRec& rec) override;
    void StepSonarSearch(Unit& u, MissionUnitRec& rec) override;
    void EndTask(MissionUnitRec& rec) override;
    void PathRequestFailed(MissionUnitRec& rec) override;

    bool IsAttackableType(Contact& contact) override;
    bool IsTargetOfConcern(Contact& contact, Network& network, bool orderIllumination) override;
    std::uint8_t ClassifyContact(Contact& contact, Network& network) override;

    void EvaluateContact(Network& network, Contact& contact) override;
    std::uint16_t ChooseTaskForContact(Contact* contact) override;
    std::uint16_t ChooseTaskForContactChecked(Contact* contact) override;
    std::uint16_t TaskAfterEngagement(Contact* contact, Unit& u) override;
    std::uint16_t ChooseSearchTask(Contact* contact) override;
    std::uint16_t ChooseInvestigateTask(Contact* contact) override;
    bool CanUnitAttack(MissionUnitRec& rec, Unit& unit, Contact& contact) override;
    void UpdateNetworkTasks(Network& network) override;
    void SetAircraftTargetRole(Unit& u, std::uint32_t category) override;
    bool ShouldBoard(TargetUnitRec& record, std::uint32_t category, bool& handled, Unit* unit) override;
    TargetUnitRec MakeTargetRecord(Contact& contact) override { return ZonedTargetRecord(contact); }
    void OnAttackAssigned(std::uint16_t unitId, bool clearReady, Contact* contact, bool airLaunch) override;
    void OnUnitReleased(MissionUnitRec& rec) override;
    void ReevaluateContactTasks(Contact& contact);
    /// The free member that reaches the contact first intercepts it; its weapon count for the contact.
    std::uint16_t AssignInterceptor(Contact& contact);

protected:
    /// The common frame: true when the step proper runs (no pending path request, no path to follow).
    bool StepFrame(Unit& u, MissionUnitRec& rec, double altitude, std::int32_t throttle, std::uint32_t delay_s = 0);
    /// Drift and comm legs: a partway point toward the next waypoint, then the next task.
    void StepLeg(Unit& u, MissionUnitRec& rec, std::int32_t base, std::int32_t variance, std::uint16_t nextTask);
    void SendUnitTo(Unit& u, const LatLonPoint& p, double altitude);
    static std::int32_t ArrivalRange(const Unit& u);
};

/// Transit (kind 4): the members pass the zone's points and the mission disbands at the end.
class TransitMissionRec : public ZonedMission {
public:
    static constexpr std::uint32_t kTransitFlags = 0x2402, kFiled = 0x20;
    static constexpr std::uint32_t kDescriptionText = 0x7B00F1, kFirstPointText = 0x7B00F2, kNextPointText = 0x7B00F3,
                                   kInvalidStartText = 0x7B00F5, kInvalidEndText = 0x7B00F6;
    TransitMissionRec(std::uint16_t kind, Side* side);
    TransitMissionRec(std::uint16_t createCode, const char* name, Side* side, const std::vector<std::uint16_t>& points);
    bool IsValid() override;
    void BuildDescription() override;
    std::uint32_t GetClaimBit() override { return 8; }
    void ApplySettings(const MissionSettings& settings) override;

    /// 1 nm, or 2 nm above time compression 60.
    static std::int32_t TransitArrivalRange();
    void StepAwaitTask(Unit& u, MissionUnitRec& rec) override;
    void PathRequestFailed(MissionUnitRec& rec) override;
    void AbandonRejoin(MissionUnitRec& rec) override;
    void ReturnAircraft(std::uint16_t unitId) override;
    void SetAircraftTargetRole(Unit& u, std::uint32_t category) override;
    void LaunchAircraft() override;
    bool IsTargetOfConcern(Contact& contact, Network& network, bool orderIllumination) override;
    TargetUnitRec MakeTargetRecord(Contact& contact) override { return ZonedTargetRecord(contact); }
    void EvaluateContact(Network& network, Contact& contact) override;
    std::uint16_t ChooseTaskForContactChecked(Contact* contact) override;
    std::uint16_t TaskAfterEngagement(Contact* contact, Unit& u) override;
    void UpdateNetworkTasks(Network& network) override;
    void OnAttackAssigned(std::uint16_t unitId, bool clearReady, Contact* contact, bool airLaunch) override
    {
        ZonedAttackAssigned(unitId, clearReady, contact, airLaunch);
    }
    void OnUnitReleased(MissionUnitRec& rec) override { ZonedUnitReleased(rec); }
    void ReevaluateContactTasks(Contact& contact);
    std::uint16_t AssignInterceptor(Contact& contact);
};

/// Reconnaissance (kind 5): code 7 reconnaissance (surface targets), code 6 electronic support.
class ReconMissionRec : public ZonedMission {
public:
    static constexpr std::uint32_t kReconFlags = 0x2402;
    static constexpr std::uint32_t kEsText = 0x7B00DE, kReconText = 0x7B00DF, kOtherText = 0x7B00E1, kFirstPointText = 0x7B00E2,
                                   kNextPointText = 0x7B00E3, kInvalidStartText = 0x7B00E4, kInvalidMiddleText = 0x7B00E5,
                                   kInvalidEndText = 0x7B00E6;
    ReconMissionRec(std::uint16_t kind, Side* side);
    ReconMissionRec(std::uint16_t createCode, const char* name, Side* side, const std::vector<std::uint16_t>& points);
    void AttachDefaultParameters() override;
    bool IsValid() override;
    void BuildDescription() override;
    std::uint32_t GetClaimBit() override { return 2; }
    void ApplySettings(const MissionSettings& settings) override;
    /// The unit keeps its attack role.
    void SetAircraftTargetRole(Unit&, std::uint32_t) override {}

    /// A member whose investigation arrives at its contact shadows it (task 7) unless it may engage it now.
    void StepUnit(std::uint16_t unitId) override;
    void StepAwaitTask(Unit& u, MissionUnitRec& rec) override;
    void StepShadow(Unit& u, MissionUnitRec& rec) override;
    void InvestigatePathIssued(MissionUnitRec& rec) override;
    void PathRequestFailed(MissionUnitRec& rec) override;
    bool IsTargetOfConcern(Contact& contact, Network& network, bool orderIllumination) override;
    std::uint8_t ClassifyContact(Contact& contact, Network& network) override;
    TargetUnitRec MakeTargetRecord(Contact& contact) override { return ZonedTargetRecord(contact); }
    void EvaluateContact(Network& network, Contact& contact) override;
    std::uint16_t ChooseInvestigateTask(Contact* contact) override;
    void UpdateNetworkTasks(Network& network) override;
    void LaunchAircraft() override { LaunchForCoverage(); }
    std::int32_t GetStandoffRange(Unit&, std::uint32_t) override { return 0; }
    std::int32_t GetStandoffRangeFor(const PlaneRec&, std::uint32_t) override { return 0; }

    /// A shadowing member (task 7) keeps its radar passive whatever the radar plan; other tasks as any mission.
    void SetRadarState(std::uint16_t unitId, std::uint16_t task) override;

    void ReevaluateContactTasks(Contact& contact);
    std::uint16_t ChooseShadowTask(Contact* contact);
    bool CanEngageNow(Contact& contact);
    /// Last detected longer ago than the age limit of its type (surface 2880 s, submarine 4320 s,
    /// aircraft 18 s); other types never go stale.
    static bool IsContactStale(const Contact& contact);
};

/// Ground reconnaissance (kind 9): one sortie at a time over the zone's points.
class GroundReconRec : public ZonedMission {
public:
    static constexpr std::uint32_t kGroundMask = 0x7E0;
    static constexpr std::uint32_t kDescriptionText = 0x7B00E0, kFirstPointText = 0x7B00E2, kNextPointText = 0x7B00E3,
                                   kInvalidStartText = 0x7B00E4, kInvalidMiddleText = 0x7B00E5;
    GroundReconRec(std::uint16_t kind, Side* side);
    GroundReconRec(std::uint16_t createCode, const char* name, Side* side, const std::vector<std::uint16_t>& points);
    bool ReadRecord(ByteReader& r) override;
    void WriteRecord(ByteWriter& w) override;
    bool IsValid() override;
    void BuildDescription() override;
    std::uint32_t GetClaimBit() override { return 1; }
    void ApplySettings(const MissionSettings& settings) override;
    void ReferencePointChanged(std::uint16_t id) override;

    /// Planes and air groups only.
    bool AcceptsUnit(std::uint16_t unitId) override;
    void SetAircraftTargetRole(Unit& u, std::uint32_t) override;
    void StepJoinMission(Unit& u, MissionUnitRec& rec) override;
    void StepAwaitTask(Unit& u, MissionUnitRec& rec) override;
    void StepAwaitEngagementOutcome(Unit& u, MissionUnitRec& rec) override { StepAwaitTask(u, rec); }
    void EndTask(MissionUnitRec& rec) override;
    void PathRequestFailed(MissionUnitRec& rec) override;
    void BeforeStep(Unit& u) override;
    std::uint16_t ChooseTaskOnArrival(Unit& u, Contact* contact, const LatLonPoint& aim) override;
    bool IsAttackableType(Contact&) override { return false; }
    std::uint16_t ChooseTaskForContactChecked(Contact*) override { return MissionUnitRec::kTaskAwaiting; }
    bool IsTargetOfConcern(Contact& contact, Network& network, bool orderIllumination) override;
    std::uint8_t ClassifyContact(Contact& contact, Network& network) override;
    void EvaluateContact(Network& network, Contact& contact) override;
    std::uint16_t ChooseInvestigateTask(Contact* contact) override;
    void UpdateNetworkTasks(Network& network) override;
    void SetSonarState(std::uint16_t, MissionUnitRec&) override {}
    std::uint32_t ProsecuteSonarState(std::uint16_t, MissionUnitRec&, Unit&, bool) override { return 5; }
    void OnAttackAssigned(std::uint16_t unitId, bool clearReady, Contact* contact, bool airLaunch) override
    {
        ZonedAttackAssigned(unitId, clearReady, contact, airLaunch);
    }
    void OnUnitReleased(MissionUnitRec& rec) override { ZonedUnitReleased(rec); }
    void LaunchAircraft() override;

    void ReevaluateContactTasks(Contact& contact);
    /// One aircraft of the ready reference whose entry flies farthest; false when none launched.
    bool LaunchLongestRange();
    /// A plane lands on its host; other units stay.
    static void ReturnPlaneToHost(Unit& u);

    IDRecList* UnvisitedList() override { return &unvisitedPoints; }
    /// Zone points not flown over yet (a copy of the zone when it runs empty).
    IDRecList unvisitedPoints;

private:
    void RefillUnvisited();
};

/// A new zoned mission of the create code (1-3 patrol, 4 transit, 5 ground recon, 6-7 recon); null for another code.
std::unique_ptr<MissionRec> NewZonedMission(std::uint16_t createCode, const char* name, Side* side,
                                            const std::vector<std::uint16_t>& points);
/// The re-engage times of the mission's target classes above 15 s become 15 s in its own set.
void ClampPatrolReengageTimes(MissionRec& mission);
/// The reading form's maker of a zoned kind (3, 4, 5, 9) for the mission factory; null for another kind.
MissionFactory ZonedMissionFactory(std::uint16_t kind);
